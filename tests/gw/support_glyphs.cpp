/*
 * Turns rendered pictures and glyph metrics into sets of lit pixels that can be compared directly.
 * Coordinates are (x, row from the top).
 */
#include "support_glyphs.h"

#include <algorithm>
#include <cstdlib>

#include "gw/font.h"
#include "plat/font.h"

namespace gwtest {

Mask lit(const std::vector<uint8_t>& px, int width, int height, int r, int g, int b) {
  Mask m;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Four bytes per pixel, row-major: pixel (x, y) starts at byte (y * width + x) * 4, and
      // alpha is ignored.
      const uint8_t* p = &px[(size_t(y) * size_t(width) + size_t(x)) * 4];
      // A tolerance of one per channel absorbs rounding in colour conversion; with r < 0 the g and
      // b arguments are ignored.
      const bool on = r < 0 ? (p[0] | p[1] | p[2]) != 0
                            : std::abs(p[0] - r) <= 1 && std::abs(p[1] - g) <= 1 && std::abs(p[2] - b) <= 1;
      if (on) m.insert({x, y});
    }
  }
  return m;
}

Mask expectedBuiltin(const char* s, int x, int baseRow) {
  const gwFontTable& t = *gwFontBuiltinTable();
  Mask m;
  for (; *s; ++s) {
    const gwFontGlyph& g = t.glyphs[uint8_t(*s)];
    for (int j = 0; j < g.height; ++j) {
      for (int i = 0; i < g.width; ++i) {
        // The leftmost column reads bit 7, so i = 0 tests the highest bit of the row byte; row j
        // lies j rows above baseRow + yOrigin.
        if ((g.rows[j] >> (7 - i)) & 1) m.insert({x + i, baseRow + g.yOrigin - j});
      }
    }
    x += g.xMove;
  }
  return m;
}

Mask expectedFace(const plat::FontRaster& r, const char* s, int x, int baseRow) {
  Mask m;
  for (; *s; ++s) {
    const int c = uint8_t(*s);
    const plat::Glyph& g = r.glyphs[c];
    for (int y = 0; y < g.rows; ++y) {
      for (int i = 0; i < g.width; ++i) {
        // Bitmap row y lands at baseRow - top + 1 + y, so a glyph with top 1 starts on the
        // baseline row itself.
        if (r.pixel(c, i, y)) m.insert({x + g.left + i, baseRow - g.top + 1 + y});
      }
    }
    x += g.advance;
  }
  return m;
}

int lowestRow(const Mask& m, int x0, int x1) {
  int row = -1;
  for (const auto& [x, y] : m) {
    // Only columns in the half-open range [x0, x1) count.
    if (x >= x0 && x < x1) row = std::max(row, y);
  }
  return row;
}

}  // namespace gwtest
