// Building a font's glyph lists and metrics: from a font table, or from the glyphs and
// metrics of the platform's font service.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gw/font.h"
#include "gw/font_internal.h"
#include "plat/font.h"
#include "util/log.h"

namespace {


// Only characters 33 to 126 and 192 to 255 count, so space and control codes never set the top
// gap.
bool printable(int ch) { return (ch >= 33 && ch <= 126) || (ch >= 192 && ch <= 255); }

// Logs the message first, then the pending GL error code only when glGetError reports one, which
// also clears that error.
void logBuildFailure(const char* what) {
  __clibLog("%s", what);
  const GLenum gl = glGetError();
  if (gl != GL_NO_ERROR) __clibLog(kMsgFontGlCodes, 0, int(gl));
}

// Largest glyph side a table may ask for.
constexpr int32_t kMaxGlyphSide = 256;

bool glyphUsable(const gwFontGlyph& g) {
  // Sides must lie in 0..256. A glyph with ink needs row data; one with a zero side needs none. So
  // width 10, height 0, null rows is usable.
  if (g.width < 0 || g.height < 0 || g.width > kMaxGlyphSide || g.height > kMaxGlyphSide) return false;
  return g.rows || g.width == 0 || g.height == 0;
}

// The stock font of the font's source (a source that is no stock font takes the default).
plat::FontSpec stockSpec(const gwFont* font) {
  plat::FontSpec spec;
  // A non-stock source, for example a face or a table, is rasterised as the default stock font.
  spec.stockId = gwFontSourceIsStock(font->source) ? int(font->source) : int(kGwFontSourceAnsiVar);
  return spec;
}

// The face of the font, or when it has none or it cannot be had, its stock font.
bool rasterizeFor(gwFont* font, plat::FontRaster& raster) {
  if (font->face && *font->face) {
    // A successful face rasterisation records the face as the font's source. On failure this falls
    // through to the stock font.
    if (plat::fontRasterize(gwFontHandleCreate(font), raster)) {
      font->source = kGwFontSourceFace;
      return true;
    }
  }
  return plat::fontRasterize(stockSpec(font), raster) != 0;
}

plat::FontSpec faceSpec(const char* face, int32_t height, int32_t width) {
  plat::FontSpec spec;
  // A null face becomes an empty name, so the spec never holds a null pointer.
  spec.faceName = face ? face : "";
  spec.height = height;
  spec.width = width;
  return spec;
}

}  // namespace

plat::FontSpec gwFontHandleCreate(const gwFont* font) {
  // A font without a parameter block asks for height and width 0.
  return faceSpec(font->face, font->params ? font->params->height : 0, font->params ? font->params->width : 0);
}

void gwFontPrefetch(const char* face, int32_t height, int32_t width) {
  // Nothing is prefetched for a null or empty face name.
  if (face && *face) plat::fontPrefetch(faceSpec(face, height, width));
}

static gwGlyphBitmap __gwGlyphBlank(float move) {
  // A single zero byte makes a 1x1 bitmap that draws nothing but still moves the pen by move.
  // Being static, the pointer stays valid after return.
  static const uint8_t kBlankRow = 0;
  return gwGlyphBitmap{1, 1, 0.0f, 0.0f, move, &kBlankRow};
}

static void __gwFontCompileLists(uint32_t base, const gwGlyphBitmap* glyphs, int first, int last) {
  // Sets byte-packed unpacking for the whole loop and restores the caller's pixel store when the
  // scope ends.
  gwPixelStore store;
  for (int i = first; i <= last; ++i) {
    const gwGlyphBitmap& g = glyphs[i];
    // Character i's list is base + i, so the caller picks base so that characters land on their
    // lists. FontBitmaps passes listBase - first, so with first 32, character 32 gets listBase.
    glNewList(base + uint32_t(i), GL_COMPILE);
    glBitmap(g.width, g.height, g.xOrigin, g.yOrigin, g.move, 0.0f, g.rows);
    glEndList();
  }
}

static void __gwGlyphsFromRaster(const plat::FontRaster& raster, gwGlyphBitmap out[256]) {
  for (int ch = 0; ch < plat::kFontChars; ++ch) {
    const plat::Glyph& g = raster.glyphs[ch];
    gwGlyphBitmap& b = out[ch];
    // A glyph with no width or no rows keeps only its advance, as a blank.
    if (!g.width || !g.rows) {
      b = __gwGlyphBlank(float(g.advance));
      continue;
    }
    b.width = g.width;
    b.height = g.rows;
    // glBitmap places the bitmap at the pen minus its origin. For left 1, top 10, rows 12: the
    // left edge is at pen+1 and the bottom row 2 pixels below the baseline.
    b.xOrigin = float(-g.left);
    b.yOrigin = float(g.rows - g.top);
    b.move = float(g.advance);
    b.rows = raster.glyphBits(ch);
  }
}

void __gwFontTextMetrics(gwFont* font, const plat::FontMetrics& tm) {
  font->charset = tm.charset;
  // Character codes are clamped to the 256 glyphs, and the default character keeps only its low
  // byte.
  font->first = std::min(tm.firstChar, 255);
  font->last = std::min(tm.lastChar, 255);
  font->defaultChar = tm.defaultChar & 0xFF;
  font->descent = float(tm.descent);
  font->internalLeading = float(tm.internalLeading);
  font->avgWidth = float(tm.avgWidth);
  font->cellHeight = float(tm.cellHeight);
}

gwCharMetrics __gwCharMetricsOf(const plat::Glyph& g, float unit) {
  gwCharMetrics m;
  // A zero advance falls back to the ink width. Right bearing is what remains of the advance:
  // advance 8, left 1, width 6 gives 1.
  m.advance = float(g.advance ? g.advance : g.width) * unit;
  m.leftBearing = float(g.left) * unit;
  m.rightBearing = float(g.advance - g.left - g.width) * unit;
  m.top = float(g.top) * unit;
  m.bottom = float(g.top - g.rows) * unit;
  // Height covers the ink whether it sits above the baseline or extends below it.
  m.height = float(std::max(std::abs(g.top), g.rows)) * unit;
  return m;
}

// Font metrics as the classic text metrics give them, per-character metrics from the glyphs.
void __gwFontMetricsFromRaster(gwFont* font, const plat::FontRaster& raster) {
  const plat::FontMetrics& tm = raster.metrics;
  // Empty rows above the ink of the printable glyphs: the smallest count is the top gap.
  int topGap = -1;
  for (int ch = 0; ch < plat::kFontChars; ++ch) {
    const plat::Glyph& g = raster.glyphs[ch];
    if (!printable(ch) || g.width == 0) continue;
    // Rows between the ascent line and this glyph's top, never negative.
    const int gap = std::max(0, tm.ascent - g.top);
    topGap = topGap < 0 ? gap : std::min(topGap, gap);
  }
  // With no printable glyph that has ink, the gap is 0.
  if (topGap < 0) topGap = 0;

  __gwFontTextMetrics(font, tm);
  font->lineHeight = float(tm.cellHeight);
  // The excess of top gap over external leading is taken off the line height, but only if the
  // result still exceeds the descent. Cell 20, leading 0, gap 3 gives 17 when descent is 4.
  if (tm.externalLeading < topGap) {
    const int lh = tm.cellHeight - (topGap - tm.externalLeading);
    if (lh > tm.descent) font->lineHeight = float(lh);
  }
  font->topGap = float(std::max(topGap, tm.externalLeading));
  // Measures all 256 here. FontBitmaps narrows the range to the requested characters afterwards.
  font->measuredFirst = 0;
  font->measuredLast = plat::kFontChars - 1;
  // Always from the glyphs: a raster either carries every character's glyph metrics or fails
  // whole (plat::fontRasterize), so there is no case for metrics from text extents
  // (gwFontMetricsFromExtents, the fallback where glyph metrics can't be had) and it is not built.
  gwFontMetricsFromGlyphs(font, raster);
}

void gwFontMetricsFromGlyphs(gwFont* font, const plat::FontRaster& raster) {
  float maxAdvance = 0.0f;
  int tallest = 0;
  for (int ch = font->measuredFirst; ch <= font->measuredLast; ++ch) {
    // Unit 1, so metrics stay in pixels.
    font->chars[ch] = __gwCharMetricsOf(raster.glyphs[ch], 1.0f);
    maxAdvance = std::max(maxAdvance, font->chars[ch].advance);
    tallest = std::max(tallest, raster.glyphs[ch].rows);
  }
  font->maxAdvance = maxAdvance;
  // Reads lineHeight, so it must be set before this call, as __gwFontMetricsFromRaster does.
  // Without any rows, the raster's own ascent is used.
  font->ascent = tallest > 0 ? std::min(font->lineHeight, float(tallest)) : float(raster.metrics.ascent);
  font->metricsMode = 1;
}

// Compiles the lists of a rasterised font and takes its metrics.
int FontBitmaps(gwFont* font, const plat::FontRaster& raster, int first, int count, uint32_t listBase) {
  // The range must be non-empty and fit within 256 glyphs, for example first 32 with count 224.
  if (first < 0 || count <= 0 || first + count > plat::kFontChars) return 0;
  gwGlyphBitmap glyphs[plat::kFontChars];
  __gwGlyphsFromRaster(raster, glyphs);
  __gwFontCompileLists(listBase - uint32_t(first), glyphs, first, first + count - 1);
  // The atlas and the extra glyphs are made once per font. An existing one is kept as it is.
  if (!font->atlas) font->atlas = __gwFontAtlasMake(glyphs, first, first + count - 1);
  if (!font->extra) {
    const plat::FontMetrics& m = raster.metrics;
    bool present[plat::kFontChars];
    for (int ch = 0; ch < plat::kFontChars; ++ch) present[ch] = raster.glyphs[ch].present;
    font->extra = __gwFontExtraMake(plat::FontFace{m.file, m.faceIndex, m.family, m.emHeight, m.emWidth}, present);
  }
  __gwFontMetricsFromRaster(font, raster);
  font->measuredFirst = first;
  font->measuredLast = first + count - 1;
  return 1;
}

int gwFontTableBuild(gwFont* font, const gwFontTable* table, uint32_t listBase) {
  // List base 0 is treated as a failed allocation.
  if (!font || !listBase || !gwFontTableValid(table)) return 0;
  const gwFontTable& t = *table;
  gwGlyphBitmap glyphs[plat::kFontChars];
  for (int i = t.glyphFirst; i <= t.glyphLast; ++i) {
    const gwFontGlyph& g = t.glyphs[i - t.glyphFirst];
    // One unusable glyph fails the whole build before any list is compiled.
    if (!glyphUsable(g)) return 0;
    // Table glyphs have their pen at the bitmap's left edge (xOrigin 0).
    glyphs[i] = g.width && g.height ? gwGlyphBitmap{g.width, g.height, 0.0f, float(g.yOrigin), float(g.xMove), g.rows}
                                    : __gwGlyphBlank(float(g.xMove));
  }
  __gwFontCompileLists(listBase, glyphs, t.glyphFirst, t.glyphLast);
  for (int i = t.glyphFirst; i <= t.glyphLast; ++i) font->chars[i] = t.glyphs[i - t.glyphFirst].metrics;
  if (!font->atlas) font->atlas = __gwFontAtlasMake(glyphs, t.glyphFirst, t.glyphLast);
  if (!font->extra) {
    // No face: names' other characters come from fontconfig's choice, at the table's em.
    bool present[plat::kFontChars] = {};
    // Codes below 0x20 stay not present, so a name's control characters never map to the table's
    // glyphs.
    for (int i = std::max(t.glyphFirst, 0x20); i <= t.glyphLast; ++i)
      present[i] = t.glyphs[i - t.glyphFirst].width > 0 && t.glyphs[i - t.glyphFirst].height > 0;
    // Em height is the line height less internal leading, rounded and at least 1: 16 and 3 give
    // 13.
    const int em = std::max(1, int(std::lround(t.lineHeight - t.internalLeading)));
    font->extra = __gwFontExtraMake(plat::FontFace{{}, 0, {}, em, 0}, present);
  }
  font->charset = t.charset;
  font->measuredFirst = t.glyphFirst;
  font->measuredLast = t.glyphLast;
  font->first = t.first;
  font->last = t.last;
  font->defaultChar = ' ';
  font->metricsMode = t.metricsMode;
  font->maxAdvance = t.maxAdvance;
  font->lineHeight = t.lineHeight;
  font->avgWidth = t.avgWidth;
  font->descent = t.descent;
  font->ascent = t.ascent;
  font->topGap = t.topGap;
  font->internalLeading = t.internalLeading;
  // A table font's cell height equals its line height.
  font->cellHeight = t.lineHeight;
  // The source now refers to the table itself, so gwFontSourceIsTable selects the table path on a
  // later build.
  font->source = reinterpret_cast<gwFontSource>(table);
  return 1;
}

gwFont* gwFontBuild(gwFont* font) {
  if (!font || !__gwFontHasContext(font->window)) return nullptr;
  // A font that is already built is returned unchanged, without rebuilding its lists.
  if (font->built) return font;
  if (font->kind != kGwFontBitmap) return nullptr;
  // These two sources cannot be built without both a face name and a parameter block.
  if ((font->source == kGwFontSourceSized || font->source == 0xFFFFFFFFu) && (!font->face || !font->params)) {
    return nullptr;
  }
  return gwFontBuildLists(font) ? font : nullptr;
}

uint32_t gwFontBuildLists(gwFont* font) {
  if (!font || !__gwFontMakeCurrent(font->window)) return 0;
  if (gwFontSourceIsTable(font->source)) {
    const uint32_t base = glGenLists(plat::kFontChars);
    if (!base) return 0;
    const gwFontTable* table = gwFontTableCheck(font->source);
    if (!gwFontTableBuild(font, table, base)) {
      // Undoes everything a failed table build may have made, including GL objects of the atlas
      // and extra glyphs.
      glDeleteLists(base, plat::kFontChars);
      if (font->atlas) __gwFontAtlasFree(font->atlas, 1);
      font->atlas = nullptr;
      __gwFontExtraFree(font->extra, 1);
      font->extra = nullptr;
      return 0;
    }
    font->listBase = base;
  // Registers the font so that __gwFontOfListBase can find it by its list base.
  __gwFontListed(font);
    font->built = 1;
    return base;
  }

  plat::FontRaster raster;
  // Rasterising before glGenLists means a raster failure leaves no lists to delete.
  if (!rasterizeFor(font, raster)) return 0;
  const uint32_t base = glGenLists(plat::kFontChars);
  if (!base || !FontBitmaps(font, raster, 0, plat::kFontChars, base)) {
    logBuildFailure(kMsgFontBitmapsFailed);
    // Only lists that were actually generated are deleted. FontBitmaps may fail on a valid base.
    if (base) glDeleteLists(base, plat::kFontChars);
    return 0;
  }
  // Every character outside the measured ones takes the default character's advance.
  const float fallback = font->chars[font->defaultChar].advance;
  for (int ch = 0; ch < plat::kFontChars; ++ch) {
    if (ch < font->measuredFirst || ch > font->measuredLast) font->chars[ch].advance = fallback;
  }
  font->listBase = base;
  __gwFontListed(font);
  font->built = 1;
  return base;
}
