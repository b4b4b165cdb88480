#include "plat/core/handover.h"

#include <cstring>

namespace plat {

uint32_t handoverFrameHead(const unsigned char* head) {
  if (!head || std::memcmp(head, kHandoverTag, 4) != 0) return 0;
  const uint32_t size = uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16 | uint32_t(head[7]) << 24;
  if (size < 2 || size > kHandoverCap) return 0;  // text of at least one character and its NUL
  return size;
}

int handoverFrameText(const char* text, size_t size) {
  if (!text || size < 2) return 0;
  return text[size - 1] == 0 && std::memchr(text, 0, size - 1) == nullptr ? 1 : 0;
}

int handoverFrameCheck(const void* bytes, size_t n, std::string* text) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  if (!p || n < kHandoverHeadSize) return 0;
  const uint32_t size = handoverFrameHead(p);
  // Nothing may follow the text: the server reads the sender's end of data next.
  if (size == 0 || n - kHandoverHeadSize != size) return 0;
  const char* body = reinterpret_cast<const char*>(p + kHandoverHeadSize);
  if (!handoverFrameText(body, size)) return 0;
  if (text) text->assign(body, size - 1);
  return 1;
}

std::vector<char> handoverFrame(const char* line) {
  std::vector<char> frame;
  if (!line || !*line) return frame;
  const size_t size = std::strlen(line) + 1;
  if (size > kHandoverCap) return frame;
  frame.resize(kHandoverHeadSize + size);
  std::memcpy(frame.data(), kHandoverTag, 4);
  for (int i = 0; i < 4; ++i) frame[4 + size_t(i)] = char((size >> (8 * i)) & 0xFF);
  std::memcpy(frame.data() + kHandoverHeadSize, line, size);
  return frame;
}

}  // namespace plat
