// Files that ask for far more work than their data can give: pictures whose declared size
// rests on padding, and progressive JPEGs that repeat a scan. The work-measuring fuzz target
// starts from them and the readers' tests check that each is refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/jpeg_make.h"

namespace zolkfuzz {

// One marker segment of a JPEG stream; a scan's segment runs on over its coded data.
struct JpegSegment {
  size_t start;
  size_t end;
  int marker;
};

// The segments after the start-of-image marker, up to and with the end-of-image marker.
inline std::vector<JpegSegment> jpegSegments(const std::string& s) {
  std::vector<JpegSegment> out;
  auto at = [&s](size_t i) -> size_t { return i < s.size() ? static_cast<uint8_t>(s[i]) : 0; };
  size_t i = 2;
  while (i + 1 < s.size() && at(i) == 0xFF) {
    const int m = static_cast<int>(at(i + 1));
    if (m == 0xD9) {
      out.push_back({i, i + 2, m});
      break;
    }
    size_t end = i + 2 + (at(i + 2) << 8 | at(i + 3));
    if (m == 0xDA)
      while (end + 1 < s.size() && !(at(end) == 0xFF && at(end + 1) && (at(end + 1) & 0xF8) != 0xD0)) ++end;
    out.push_back({i, end, m});
    i = end;
  }
  return out;
}

// s with its scan number `scan` (from 0) followed by `times` copies of itself.
inline std::string jpegRepeatScan(const std::string& s, int scan, int times) {
  int n = 0;
  for (const JpegSegment& g : jpegSegments(s)) {
    if (g.marker != 0xDA || n++ != scan) continue;
    std::string out = s.substr(0, g.end);
    for (int k = 0; k < times; ++k) out += s.substr(g.start, g.end - g.start);
    return out + s.substr(g.end);
  }
  return s;
}

// s with its frame header declaring width x height.
inline std::string jpegDeclare(std::string s, uint16_t width, uint16_t height) {
  for (const JpegSegment& g : jpegSegments(s)) {
    if (g.marker < 0xC0 || g.marker > 0xC2) continue;
    s[g.start + 5] = static_cast<char>(height >> 8), s[g.start + 6] = static_cast<char>(height);
    s[g.start + 7] = static_cast<char>(width >> 8), s[g.start + 8] = static_cast<char>(width);
  }
  return s;
}

// s with `count` APP1 segments of the largest size, all zeros, after its start marker.
inline std::string jpegPadded(const std::string& s, int count) {
  std::string pad;
  for (int k = 0; k < count; ++k) pad += std::string("\xff\xe1\xff\xff", 4) + std::string(65533, '\0');
  return s.substr(0, 2) + pad + s.substr(2);
}

inline std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
inline std::string le16(uint16_t v) { return {char(v), char(v >> 8)}; }

// A run-length bitmap (8 or 4 bits) of w x h with `colors` zero palette entries, then `gap`
// bytes before the codes.
inline std::string bmpRle(int32_t w, int32_t h, int bits, const std::string& codes, uint32_t colors = 256,
                          size_t gap = 0) {
  const uint32_t off = 14 + 40 + 4 * colors + static_cast<uint32_t>(gap);
  return "BM" + le32(off + static_cast<uint32_t>(codes.size())) + le32(0) + le32(off) + le32(40) +
         le32(static_cast<uint32_t>(w)) + le32(static_cast<uint32_t>(h)) + le16(1) + le16(static_cast<uint16_t>(bits)) +
         le32(bits == 8 ? 1 : 2) + le32(static_cast<uint32_t>(codes.size())) + le32(0) + le32(0) + le32(colors) +
         le32(0) + std::string(4 * colors + gap, '\0') + codes;
}

// A smooth 4096 x 4096 gray progressive image with one of its scans repeated: the library's
// own progression (a repeat it calls inconsistent), or a DC and a full AC scan of every bit
// (which it takes again without a word).
inline std::string jpegScansRepeated(bool complete, int times) {
  if (!complete) return jpegRepeatScan(jpegMakeScans(4096, 4096, 1, true, 75, {}, true), 1, times);
  const std::vector<jpeg_scan_info> scans = {{1, {0, 0, 0, 0}, 0, 0, 0, 0}, {1, {0, 0, 0, 0}, 1, 63, 0, 0}};
  return jpegRepeatScan(jpegMakeScans(4096, 4096, 1, false, 75, scans, true), 1, times);
}

struct Bomb {
  const char* name;
  std::string bytes;
  const char* format;
};

// Pictures declaring 16384 x 16384 on a few bytes of coded data, padded: JPEGs with five
// 64 KiB segments, bitmaps of 1 MiB with a gap before the codes or zeros after them (or
// zeros as the codes: each an end of line).
inline std::vector<Bomb> paddedBombs() {
  const std::string eob("\0\1", 2);
  const size_t mib = size_t{1} << 20;
  return {
      {"prog_padded.jpg", jpegPadded(jpegDeclare(jpegMake(16, 16, 3, true), 16384, 16384), 5), "JPEG"},
      {"base_padded.jpg", jpegPadded(jpegDeclare(jpegMake(16, 16, 3, false), 16384, 16384), 5), "JPEG"},
      {"rle8_gap.bmp", bmpRle(16384, 16384, 8, eob, 1, mib - 60), "BMP"},
      {"rle8_tail.bmp", bmpRle(16384, 16384, 8, eob + std::string(mib - 60, '\0'), 1), "BMP"},
      {"rle4_lines.bmp", bmpRle(16384, 16384, 4, std::string(mib - 118, '\0'), 16), "BMP"},
  };
}

// Progressive JPEGs of 4096 x 4096 that repeat a scan a thousand times.
inline std::vector<Bomb> scanBombs() {
  return {
      {"scans_repeated.jpg", jpegScansRepeated(false, 1000), "JPEG"},
      {"scans_complete.jpg", jpegScansRepeated(true, 1000), "JPEG"},
  };
}

inline std::vector<Bomb> bombs() {
  std::vector<Bomb> all = paddedBombs();
  for (Bomb& b : scanBombs()) all.push_back(std::move(b));
  return all;
}

}  // namespace zolkfuzz
