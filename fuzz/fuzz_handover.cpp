// The hand-over frame as the running instance checks what a second start sent: the tag, the
// length, the NUL and the cap. A frame it takes is exactly the frame of its text; a line a
// sender would send comes out of its frame unchanged.
// fuzz-link: zolk_plat_core
#include <cstdlib>
#include <cstring>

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
  return out;
}

}  // namespace

ZOLK_FUZZ_TARGET(handover, seeds) {
  std::string text;
  if (plat::handoverFrameCheck(data, size, &text)) {
    const std::vector<char> again = plat::handoverFrame(text.c_str());
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
  }
  // The same bytes as a line to send.
  const auto line = zolkfuzz::cString(data, size);
  const size_t len = std::strlen(line.get());
  const std::vector<char> frame = plat::handoverFrame(line.get());
  if (len == 0 || len >= plat::kHandoverCap) {
    if (!frame.empty()) std::abort();
    return;
  }
  if (!plat::handoverFrameCheck(frame.data(), frame.size(), &text) || text != line.get()) std::abort();
}
