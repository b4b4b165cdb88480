#include "plat/core/handover.h"

#include <cstring>

namespace plat {

namespace {

// The frame of bytes that end with their NUL; words get their mark before them.
std::vector<char> frameOf(const char* bytes, size_t size, bool words) {
  std::vector<char> frame;
  const size_t whole = size + (words ? 1 : 0);
  if (whole > kHandoverCap) return frame;
  frame.resize(kHandoverHeadSize + whole);
  std::memcpy(frame.data(), kHandoverTag, 4);
  for (int i = 0; i < 4; ++i) frame[4 + size_t(i)] = char((whole >> (8 * i)) & 0xFF);
  char* at = frame.data() + kHandoverHeadSize;
  if (words) *at++ = '\0';  // the words' mark: no line begins with a NUL
  std::memcpy(at, bytes, size);
  return frame;
}

}  // namespace

uint32_t handoverFrameHead(const unsigned char* head) {
  if (!head || std::memcmp(head, kHandoverTag, 4) != 0) return 0;
  const uint32_t size = uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16 | uint32_t(head[7]) << 24;
  if (size < 2 || size > kHandoverCap) return 0;  // a character (or the words' mark) and a NUL
  return size;
}

int handoverFramePayload(const char* payload, size_t size) {
  if (!payload || size < 2 || size > kHandoverCap || payload[size - 1] != 0) return kHandoverNone;
  // Words: the mark, then words each ended by its NUL; the last NUL ends the last word.
  if (payload[0] == 0) return kHandoverWords;
  return std::memchr(payload, 0, size - 1) == nullptr ? kHandoverLine : kHandoverNone;
}

int handoverFrameCheck(const void* bytes, size_t n, std::string* payload) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  if (!p || n < kHandoverHeadSize) return kHandoverNone;
  const uint32_t size = handoverFrameHead(p);
  // Nothing may follow the payload: the server reads the sender's end of data next.
  if (size == 0 || n - kHandoverHeadSize != size) return kHandoverNone;
  const char* body = reinterpret_cast<const char*>(p + kHandoverHeadSize);
  const int form = handoverFramePayload(body, size);
  if (form != kHandoverNone && payload) payload->assign(body, size);
  return form;
}

std::vector<char> handoverFrame(const char* line) {
  if (!line || !*line) return {};
  return frameOf(line, std::strlen(line) + 1, false);
}

std::vector<char> handoverFrameWords(const std::string& words) {
  // Each word is followed by its NUL: anything else is no list of words.
  if (words.empty() || words.back() != 0) return {};
  return frameOf(words.data(), words.size(), true);
}

}  // namespace plat
