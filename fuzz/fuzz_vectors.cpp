// Binary vector files: records of a 16-bit row number and a row of samples. The input's text up
// to the first NUL is written as both the service file and the script file (none is left when
// that text is empty) and the rest as the records.
#include <cstring>

#include "fuzz/fuzz_target.h"

namespace {

// Records of rows of `per` samples of `bytes` bytes each, numbered from 0.
std::string records(int rows, int per, int bytes) {
  std::string s;
  for (int r = 0; r < rows; ++r) {
    s += static_cast<char>(r & 0xff);
    s += static_cast<char>(r >> 8);
    for (int i = 0; i < per * bytes; ++i) s += static_cast<char>(r * 31 + i * 7 + 1);
  }
  return s;
}

std::string withSide(const std::string& side, const std::string& data) { return side + '\0' + data; }

std::vector<std::string> seeds() {
  return {
      // The side file the save road leaves: rows of 3 16-bit samples, a frame each.
      withSide("  3  1\n 0 0\n FRAMES=4\n BITPIX=16 \n", records(4, 3, 2)),
      withSide("  2  1\n 0 0\n BITPIX=-32 \n", records(3, 2, 4)),
      withSide("  5 7\n 0 0\n BITPIX=8 ; UNSIGNED=1 \n", records(2, 5, 1)),
      withSide("  2 1\n 0 0\n BITPIX=32 ; BYTESWAP=1 ; FRAMECUR=1 \n", records(3, 2, 4)),
      withSide("SELECT ( URL = \"in.bvc\" ) { SIZEX=2; BITPIX=-64; FRAMES=3 }", records(3, 2, 8)),
      withSide("SELECT(URL=\"IN.BVC\"){ SIZEX=4; BITPIX=16; BSCALE=0.5; BZERO=10; MIN=0; MAX=9 }", records(2, 4, 2)),
      // The last record cut short, and more frames asked for than there are records.
      withSide("  3  1\n 0 0\n FRAMES=9\n BITPIX=16 \n", records(3, 3, 2).substr(0, 21)),
      // A row longer than the file, rows that cannot hold, a row number only.
      withSide("  2147483647 1\n 0 0\n BITPIX=-64 \n", records(2, 2, 8)),
      withSide("SELECT ( URL = \"in.bvc\" ) { SIZEX=1073741824; FRAMES=2147483647; BITPIX=32 }", records(2, 1, 4)),
      withSide("  1 1\n 0 0\n BITPIX=16 \n", records(1, 0, 2)),
      // No side file: one curve of everything after the first row number; an odd byte over.
      withSide("", records(3, 4, 2)),
      withSide("", records(2, 3, 2) + 'x'),
  };
}

}  // namespace

ZOLK_FUZZ_TARGET(vectors, seeds) {
  const auto* nul = size ? static_cast<const uint8_t*>(std::memchr(data, 0, size)) : nullptr;
  const size_t text = nul ? static_cast<size_t>(nul - data) : size;
  if (text) {
    zolkfuzz::scratchFile("in.%bvc", data, text);
    zolkfuzz::scratchFile("in.fs", data, text);
  } else {
    zolkfuzz::scratchRemove("in.%bvc");
    zolkfuzz::scratchRemove("in.fs");
  }
  const size_t rest = nul ? size - text - 1 : 0;
  zolkfuzz::readWith("Vectors [Binary]", zolkfuzz::scratchFile("in.bvc", nul ? nul + 1 : data, rest));
}
