// JPEG: libjpeg behind the reader's error exit, size checks and memory limit.
#include "fuzz/fuzz_target.h"
#include "fuzz/jpeg_make.h"

namespace {

std::vector<std::string> seeds() {
  return {zolkfuzz::jpegMake(16, 8, 1, false, 75), zolkfuzz::jpegMake(17, 9, 3, false, 90), zolkfuzz::jpegMake(8, 8, 3, true, 50),
          zolkfuzz::jpegMake(1, 1, 1, true, 100)};
}

}  // namespace

ZOLK_FUZZ_TARGET(jpeg, seeds) {
  zolkfuzz::readWith("JPEG", zolkfuzz::scratchFile("in.jpg", data, size));
}
