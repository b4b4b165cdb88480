// JPEG: libjpeg behind the reader's error exit, size checks and memory limit.
#include "fuzz/fuzz_target.h"
#include "fuzz/jpeg_make.h"

namespace {

std::vector<std::string> seeds() {
  return {zolkfuzz::jpegMake(16, 8, 1, false, 75), zolkfuzz::jpegMake(17, 9, 3, false, 90), zolkfuzz::jpegMake(8, 8, 3, true, 50),
          zolkfuzz::jpegMake(1, 1, 1, true, 100)};
}

// Whether a frame header (SOFn marker) of the input declares more pixels or rows than the
// target decodes. Entropy-coded data never hold a marker byte pair, so every match is a frame
// header.
bool tooLarge(const uint8_t* d, size_t n) {
  for (size_t i = 0; i + 8 < n; ++i) {
    if (d[i] != 0xFF || (d[i + 1] & 0xF0) != 0xC0 || d[i + 1] == 0xC4 || d[i + 1] == 0xC8 || d[i + 1] == 0xCC) continue;
    const uint64_t h = uint64_t{d[i + 5]} << 8 | d[i + 6], w = uint64_t{d[i + 7]} << 8 | d[i + 8];
    if (w * h > zolkfuzz::kPixelsMax || h > zolkfuzz::kRowsMax) return true;
  }
  return false;
}

}  // namespace

ZOLK_FUZZ_TARGET(jpeg, seeds) {
  if (tooLarge(data, size)) return;
  zolkfuzz::readWith("JPEG", zolkfuzz::scratchFile("in.jpg", data, size));
}
