// DSV descriptors: "Key: value" lines naming a raw data file beside them.
#include "fuzz/fuzz_target.h"

namespace {

std::vector<std::string> seeds() {
  return {
      "File Name: \"data.raw\"\nData Format: 8 4\nCamera: north dome\n",
      "Data Format: 0x4 010\nFile Name: data.raw\n\nExposure : 12 s\n",
      "File Name: sub\\data.raw\nData Format: 2147483647 -1\n",
  };
}

}  // namespace

ZOLK_FUZZ_TARGET(dsv, seeds) {
  static const std::string raw(64, '\x11');
  zolkfuzz::scratchFile("data.raw", raw.data(), raw.size());
  zolkfuzz::readWith("DSV", zolkfuzz::scratchFile("in.dsv", data, size));
}
