// BMP: the headers, the palette, the masks and every row decoder (RLE included).
#include "fuzz/fuzz_target.h"

namespace {

std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string le16(uint16_t v) { return {char(v), char(v >> 8)}; }

// A bitmap with the 40-byte header; extra (palette or masks) sits between header and pixels.
std::string bmp(int32_t w, int32_t h, uint16_t bits, uint32_t comp, const std::string& extra, const std::string& px) {
  const uint32_t off = 14 + 40 + static_cast<uint32_t>(extra.size());
  return "BM" + le32(off + static_cast<uint32_t>(px.size())) + le32(0) + le32(off) + le32(40) +
         le32(static_cast<uint32_t>(w)) + le32(static_cast<uint32_t>(h)) + le16(1) + le16(bits) + le32(comp) +
         le32(static_cast<uint32_t>(px.size())) + le32(2835) + le32(2835) + le32(0) + le32(0) + extra + px;
}

std::string palette(int n) {
  std::string p;
  for (int i = 0; i < n; ++i) p += std::string{char(i * 3), char(i * 5), char(i * 7), 0};
  return p;
}

std::vector<std::string> seeds() {
  const std::string core = "BM" + le32(26 + 6 + 8) + le32(0) + le32(26 + 6) + le32(12) + le16(2) + le16(2) + le16(1) +
                           le16(1) + std::string("\0\0\0\xff\xff\xff", 6) + std::string("\x80\0\0\0\x40\0\0\0", 8);
  return {
      bmp(3, 2, 24, 0, "", std::string("\1\2\3\4\5\6\7\10\11\0\0\0\12\13\14\15\16\17\20\21\22\0\0\0", 24)),
      bmp(4, -3, 8, 0, palette(256), std::string(12, '\x05')),
      bmp(5, 3, 8, 1, palette(16), std::string("\x03\x01\x00\x02\x02\x01\x00\x00\x00\x03\x04\x05\x06\x00\x00\x01", 16)),
      bmp(6, 2, 4, 2, palette(16), std::string("\x04\x12\x00\x00\x00\x04\x34\x56\x00\x01", 10)),
      bmp(2, 2, 16, 3, le32(0xF800) + le32(0x7E0) + le32(0x1F), std::string(8, '\x5a')),
      bmp(2, 2, 32, 3, le32(0xFFC00000) + le32(0x3FF000) + le32(0xFFC) + le32(3), std::string(16, '\x33')),
      bmp(9, 2, 1, 0, palette(2), std::string("\xAA\x80\0\0\x55\x00\0\0", 8)),
      core,
  };
}

// Whether the headers (core or Windows form) declare more pixels or rows than the target
// decodes; false when the input is too short to say.
bool tooLarge(const uint8_t* d, size_t n) {
  if (n < 26) return false;
  auto le = [d](size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(d[at + static_cast<size_t>(i)]) << (8 * i);
    return v;
  };
  uint64_t w = 0, h = 0;
  if (le(14, 4) == 12) {
    w = le(18, 2), h = le(20, 2);
  } else {
    const int64_t sw = static_cast<int32_t>(le(18, 4)), sh = static_cast<int32_t>(le(22, 4));
    w = static_cast<uint64_t>(sw < 0 ? -sw : sw), h = static_cast<uint64_t>(sh < 0 ? -sh : sh);
  }
  return w * h > zolkfuzz::kPixelsMax || h > zolkfuzz::kRowsMax;
}

}  // namespace

ZOLK_FUZZ_TARGET(bmp, seeds) {
  if (tooLarge(data, size)) return;
  zolkfuzz::readWith("BMP", zolkfuzz::scratchFile("in.bmp", data, size));
}
