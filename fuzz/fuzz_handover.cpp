// The hand-over frame as the running instance checks what a second start sent: the tag, the
// length, the payload's form and the cap. A frame it takes is exactly the frame of its line or
// its words; a line or words a sender would send come out of their frame unchanged.
// fuzz-link: zolk_plat_core
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "plat/core/handover.h"

namespace {

std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

std::vector<std::string> seeds() {
  std::vector<std::string> out;
  for (const char* line : {"/open a.fits", " ", "/exitdlg off /exit", "\"/tmp/x y/m 31.fits\" b.fits"}) {
    const std::vector<char> f = plat::handoverFrame(line);
    out.emplace_back(f.begin(), f.end());
  }
  // Lengths at the edges with short texts: a frame at the cap is all length, and the fuzzer's
  // time is better spent on heads than on copying 64 KiB texts.
  for (uint32_t n : {0u, 1u, plat::kHandoverCap, plat::kHandoverCap + 1, 0xFFFFFFFFu})
    out.push_back("DMC0" + le32(n) + std::string("x\0", 2));
  out.push_back("DMC0" + le32(6) + std::string("hello\0more", 10));
  out.push_back("DMC0" + le32(6) + std::string("he\0lo\0", 6));
  for (const std::string& words : {std::string("it's.fits\0", 10), std::string("/open\0say \"hi\" there.fits\0", 27),
                                  std::string("\0", 1)}) {
    const std::vector<char> f = plat::handoverFrameWords(words);
    out.emplace_back(f.begin(), f.end());
  }
  return out;
}

}  // namespace

ZOLK_FUZZ_TARGET(handover, seeds) {
  std::string payload;
  const int form = plat::handoverFrameCheck(data, size, &payload);
  if (form != plat::kHandoverNone) {
    const std::vector<char> again =
        form == plat::kHandoverLine ? plat::handoverFrame(payload.c_str()) : plat::handoverFrameWords(payload.substr(1));
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
  }
  // The same bytes as words to send: each ends with its NUL, the last one added.
  if (size > 0) {
    std::string words(reinterpret_cast<const char*>(data), size);
    words += '\0';
    const std::vector<char> frame = plat::handoverFrameWords(words);
    if (words.size() + 1 > plat::kHandoverCap) {
      if (!frame.empty()) std::abort();
    } else if (plat::handoverFrameCheck(frame.data(), frame.size(), &payload) != plat::kHandoverWords ||
               payload != std::string(1, '\0') + words) {
      std::abort();
    }
  }
  // The same bytes as a line to send.
  const auto line = zolkfuzz::cString(data, size);
  const size_t len = std::strlen(line.get());
  const std::vector<char> frame = plat::handoverFrame(line.get());
  if (len == 0 || len >= plat::kHandoverCap) {
    if (!frame.empty()) std::abort();
    return;
  }
  if (plat::handoverFrameCheck(frame.data(), frame.size(), &payload) != plat::kHandoverLine ||
      payload != std::string(line.get()) + '\0')
    std::abort();
}
