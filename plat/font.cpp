// Stock fonts and the raster's accessors; the FreeType work is in plat/ft.
#include "plat/font.h"

namespace plat {

namespace {

// Stock fonts come from fixed files so that every machine draws the same pixels.
struct StockFont {
  int id;
  const char* file;
  int height;
};

#define ZOLK_DEJAVU "/usr/share/fonts/truetype/dejavu/"
constexpr StockFont kStockFonts[] = {
    {kFontOemFixed, ZOLK_DEJAVU "DejaVuSansMono.ttf", -12},
    {kFontAnsiFixed, ZOLK_DEJAVU "DejaVuSansMono.ttf", -13},
    {kFontAnsiVar, ZOLK_DEJAVU "DejaVuSans.ttf", -11},
    {kFontSystem, ZOLK_DEJAVU "DejaVuSans-Bold.ttf", 16},
    {kFontDeviceDefault, ZOLK_DEJAVU "DejaVuSans-Bold.ttf", 16},
    {kFontSystemFixed, ZOLK_DEJAVU "DejaVuSansMono.ttf", 15},
    {kFontGuiDefault, ZOLK_DEJAVU "DejaVuSans.ttf", -11},
};
#undef ZOLK_DEJAVU

}  // namespace

const char* fontStockFile(int stockId, int* height) {
  if (stockId < kFontStockFirst || stockId > kFontStockLast) return nullptr;
  if (stockId == 15) stockId = kFontAnsiVar;  // 15 is the default palette, not a font
  for (const StockFont& s : kStockFonts) {
    if (s.id == stockId) {
      if (height) *height = s.height;
      return s.file;
    }
  }
  return nullptr;
}

bool FontRaster::pixel(int ch, int x, int y) const {
  const Glyph& g = glyphs[ch & 0xFF];
  if (x < 0 || y < 0 || x >= g.width || y >= g.rows) return false;
  const uint8_t* row = bits.data() + g.offset + size_t(g.rows - 1 - y) * size_t(g.pitch);
  return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

}  // namespace plat
