/*
 * Writes RGBA pixels as a PNG file without compressing them. Each row gets a leading filter byte,
 * and the rows are wrapped in stored deflate blocks inside a zlib stream. The stream is then
 * framed as IHDR, IDAT and IEND chunks, each with its length and CRC. The whole file is built in
 * memory and written with one fwrite.
 */
#include "png.h"

#include <cstdio>
#include <vector>

namespace {

// Table-driven CRC, computed over each chunk's type and data as PNG requires. The table is filled
// on the first call; entry 1 serves as the filled marker because entry 0 always stays zero.
uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
  static uint32_t table[256];
  if (!table[1])
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// The length field counts only the data, but the CRC covers the four type bytes too, so type and
// data are joined in body before both are appended.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  be32(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  be32(out, crc32(body.data(), body.size()));
}

}  // namespace

bool writePng(const std::string& path, const uint8_t* rgba, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> raw;
  raw.reserve((row + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), rgba + row * static_cast<size_t>(y), rgba + row * static_cast<size_t>(y + 1));
  }
  std::vector<uint8_t> z{0x78, 0x01};
  // Adler-32 sums over the uncompressed bytes; their packed value closes the zlib stream after the
  // last block.
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521u;
    b = (b + a) % 65521u;
  }
  // A stored block holds at most 65535 bytes. For 200x200 pixels a row is 801 bytes and the data
  // 160200, giving blocks of 65535, 65535 and 29130, with only the last flagged final. Each length
  // is written little-endian, followed by its one's complement.
  for (size_t off = 0; off < raw.size() || off == 0; off += 65535) {
    const size_t n = std::min<size_t>(65535, raw.size() - off);
    z.push_back(off + n >= raw.size() ? 1 : 0);
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<long>(off), raw.begin() + static_cast<long>(off + n));
    if (off + n >= raw.size()) break;
  }
  be32(z, (b << 16) | a);
  std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  be32(ihdr, static_cast<uint32_t>(width));
  be32(ihdr, static_cast<uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // A failed open, a short write or a failing close all return false; the file may then be left
  // partly written.
  return std::fclose(f) == 0 && ok;
}
