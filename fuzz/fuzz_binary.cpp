// Raw binary data with its side files: the input's text up to the first NUL is written as
// both the service file and the script file, the rest as the data.
#include <cstring>

#include "fuzz/fuzz_target.h"

namespace {

std::vector<std::string> seeds() {
  const std::string data(200, '\x42');
  return {
      std::string("  10  5  \n  100.0  10.0 \n  BSCALE=2.0 \n  BITPIX=16 \n  UNSIGNED=1 \n") + '\0' + data,
      std::string("// script\nSELECT ( URL = \"in.raw\" )\n{\n  SIZEX=4; SIZEY=5\n  BITPIX=-64\n  MIN=1; MAX=9\n}\n") +
          '\0' + data,
      std::string("SELECT(URL=\"IN.RAW\"){ DATATYPES=1064960; FRAMES=3; FRAMECUR=7 }") + '\0' + data,
      std::string(" 0 0\n BYTESWAP=1 ; CHANNELS=3 ; LAYERS=2 \n") + '\0' + data,
      // Sizes that cannot hold: refused, or the shown size said.
      std::string("SELECT ( URL = \"in.raw\" ) { SIZEX=1; SIZEY=2147483647; BITPIX=16; }") + '\0' + data,
      std::string("SELECT ( URL = \"in.raw\" ) { LAYERS=2147483647; SIZEZ=2147483647; BITPIX=16; }") + '\0' + data,
      std::string("SELECT ( URL = \"in.raw\" ) { SIZEX=2147483647; SIZEY=2147483647; BITPIX=-64; }") + '\0' + data,
  };
}

}  // namespace

ZOLK_FUZZ_TARGET(binary, seeds) {
  const auto* nul = size ? static_cast<const uint8_t*>(std::memchr(data, 0, size)) : nullptr;
  const size_t text = nul ? static_cast<size_t>(nul - data) : size;
  zolkfuzz::scratchFile("in.%raw", data, text);
  zolkfuzz::scratchFile("in.fs", data, text);
  const size_t rest = nul ? size - text - 1 : 0;
  zolkfuzz::readWith("Binary", zolkfuzz::scratchFile("in.raw", nul ? nul + 1 : data, rest));
}
