// Fonts without a display: the built-in table (its checks, its glyphs, and that it is what its
// generator makes from the font), table validation by registration, sources, creation, reuse and
// reference-counted slots, and the metrics taken from a rasterised face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "gw/font.h"
#include "gw/font_internal.h"
#include "plat/font.h"
#include "support_run.h"
#include "support_tmpdir.h"

namespace {

const gwFontTable& builtin() { return *gwFontBuiltinTable(); }

bool ink(const gwFontGlyph& g, int column, int rowFromBottom) {
  return (g.rows[rowFromBottom * ((g.width + 7) / 8) + column / 8] >> (7 - column % 8)) & 1;
}

// Characters with ink: printable Windows-1251 (not the no-break space or the soft hyphen, which
// show nothing) and the hand-drawn symbols.
bool drawable(int c) {
  if (c >= 0x21 && c <= 0xFF) return c != 0x7F && c != 0x98 && c != 0xA0 && c != 0xAD;
  for (int s : {0x03, 0x04, 0x09, 0x0A, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x17, 0x1E, 0x1F}) {
    if (c == s) return true;
  }
  return false;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FontTable, TheBuiltInTableIsValidAndEveryPrintableGlyphHasInk) {
  const gwFontTable& t = builtin();
  ASSERT_EQ(gwFontTableValid(&t), 1);
  EXPECT_EQ(std::memcmp(t.tag, "TNFG", 4), 0);
  EXPECT_EQ(t.charset, 204);
  EXPECT_EQ(t.glyphFirst, 0);
  EXPECT_EQ(t.glyphLast, 255);
  EXPECT_EQ(t.first, 30);
  EXPECT_EQ(t.last, 255);
  EXPECT_EQ(t.metricsMode, 1);
  const float fm[] = {t.maxAdvance, t.lineHeight, t.avgWidth, t.descent, t.ascent, t.topGap, t.internalLeading};
  const float want[] = {11, 11, 5, 2, 9, 2, 2};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(fm[i], want[i]) << i;

  for (int c = 0; c < 256; ++c) {
    const gwFontGlyph& g = t.glyphs[c];
    ASSERT_EQ(g.width, 8) << c;
    ASSERT_EQ(g.height, 13) << c;
    ASSERT_EQ(g.yOrigin, 2) << c;
    EXPECT_EQ(float(g.xMove), g.metrics.advance) << c;
    int left = 8, right = -1, top = -1, bottom = 13;
    for (int r = 0; r < 13; ++r) {
      for (int x = 0; x < 8; ++x) {
        if (!ink(g, x, r)) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::max(top, r);
        bottom = std::min(bottom, r);
      }
    }
    EXPECT_EQ(right >= 0, drawable(c)) << "glyph 0x" << std::hex << c;
    if (right < 0) continue;
    // The metrics describe the ink: bearings, rows above and below the baseline (row 2).
    EXPECT_EQ(g.metrics.leftBearing, float(left)) << c;
    EXPECT_EQ(g.metrics.rightBearing, g.metrics.advance - float(right + 1)) << c;
    EXPECT_EQ(g.metrics.top, float(top + 1 - 2)) << c;
    EXPECT_EQ(g.metrics.bottom, float(bottom - 2)) << c;
    EXPECT_EQ(g.metrics.height, g.metrics.top - g.metrics.bottom) << c;
    EXPECT_GT(g.metrics.rightBearing, 0.0f) << "glyph 0x" << std::hex << c << " touches the next one";
  }
  // Capitals stand on the baseline at one height; descenders go two rows below it.
  for (const char* s = "ABEHKMNORSTXZ\xC0\xC1\xC2\xCA\xCC\xCD\xCE\xD0\xDF"; *s; ++s) {
    const gwCharMetrics& m = t.glyphs[uint8_t(*s)].metrics;
    EXPECT_EQ(m.bottom, 0.0f) << *s;
    EXPECT_EQ(m.top, 7.0f) << *s;
  }
  for (const char* s = "gpqy\xF0\xF3"; *s; ++s) EXPECT_EQ(t.glyphs[uint8_t(*s)].metrics.bottom, -2.0f) << *s;
  EXPECT_EQ(t.glyphs[' '].metrics.advance, t.glyphs[0xA0].metrics.advance);
  EXPECT_GT(t.glyphs[' '].metrics.advance, 0.0f);
}

// 0x88 is the sigma of the statistics labels (not the euro sign): a small letter on the
// baseline, a round body with its bar running on to the right at the top, "o" and a bar.
TEST(FontTable, TheSigmaByteDrawsASigma) {
  const gwFontGlyph& g = kGwBuiltinFontTable.glyphs[0x88];
  const gwFontGlyph& o = kGwBuiltinFontTable.glyphs[uint8_t('o')];
  const uint8_t want[13] = {0x00, 0x00, 0x30, 0x48, 0x48, 0x48, 0x3e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  for (int row = 0; row < 6; ++row) EXPECT_EQ(g.rows[row], o.rows[row]) << "row " << row << " from the bottom";
  for (int row = 0; row < 13; ++row) EXPECT_EQ(g.rows[row], want[row]) << "row " << row << " from the bottom";
  EXPECT_EQ(g.metrics.bottom, 0.0f);
  EXPECT_EQ(g.metrics.top, 5.0f) << "as tall as the small letters";
}

// The committed table is the generator's output: FreeType (through Pillow) renders the same
// glyphs from the Debian font today.
TEST(FontTable, TheCommittedTableIsWhatTheGeneratorMakes) {
  zolktest::TempDir dir;
  const std::string out = dir.file("font_table.cpp");
  int rc = -1;
  zolktest::spawnCapture({ZOLK_PYTHON, std::string(ZOLK_SOURCE_DIR) + "/tools/fontgen/fontgen.py", out}, &rc);
  ASSERT_EQ(rc, 0) << "the generator did not run";
  const std::string made = readFile(out);
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made, readFile(std::string(ZOLK_SOURCE_DIR) + "/gw/font_table.cpp"));
}

TEST(FontTable, OnlyRegisteredTablesAreReadAndTheyMustHoldTogether) {
  // A stray address is refused without being read (a read would fault or trip the sanitizer).
  EXPECT_EQ(gwFontTableValid(reinterpret_cast<const gwFontTable*>(uintptr_t(0x1234))), 0);
  EXPECT_EQ(gwFontTableValid(nullptr), 0);
  EXPECT_EQ(gwFontTableCheck(gwFontSource(0x1234)), nullptr);

  gwFontTable copy = builtin();
  EXPECT_EQ(gwFontTableValid(&copy), 0) << "a good table that nobody registered";
  ASSERT_EQ(gwFontTableRegister(&copy), 1);
  EXPECT_EQ(gwFontTableValid(&copy), 1);
  EXPECT_EQ(gwFontTableCheck(reinterpret_cast<gwFontSource>(&copy)), &copy);

  struct Case {
    const char* what;
    void (*spoil)(gwFontTable&);
  };
  const Case cases[] = {
      {"tag", [](gwFontTable& t) { t.tag[3] = 'X'; }},
      {"no glyphs", [](gwFontTable& t) { t.glyphs = nullptr; }},
      {"glyph range reversed", [](gwFontTable& t) { t.glyphFirst = 10, t.glyphLast = 9; }},
      {"glyph past 255", [](gwFontTable& t) { t.glyphLast = 256; }},
      {"first below 0", [](gwFontTable& t) { t.first = -1; }},
      {"mode 2", [](gwFontTable& t) { t.metricsMode = 2; }},
      {"advance over 200", [](gwFontTable& t) { t.maxAdvance = 201; }},
      {"line height NaN", [](gwFontTable& t) { t.lineHeight = std::nanf(""); }},
      {"descent below 0", [](gwFontTable& t) { t.descent = -1; }},
      {"average over maximum", [](gwFontTable& t) { t.avgWidth = 12; }},
      {"ascent over line height", [](gwFontTable& t) { t.ascent = 12; }},
      {"top gap below 0", [](gwFontTable& t) { t.topGap = -0.5f; }},
      {"leading over 200", [](gwFontTable& t) { t.internalLeading = 300; }},
  };
  for (const Case& c : cases) {
    copy = builtin();
    c.spoil(copy);
    EXPECT_EQ(gwFontTableValid(&copy), 0) << c.what;
  }
  gwFontTableUnregister(&copy);
  copy = builtin();
  EXPECT_EQ(gwFontTableValid(&copy), 0);
  EXPECT_EQ(gwFontTableValid(gwFontBuiltinTable()), 1);
}

TEST(FontTable, SourcesNameTablesStockFontsOrFaces) {
  struct Case {
    gwFontSource source;
    int table, stock;
  };
  const Case cases[] = {{0, 0, 0},   {1, 1, 0},   {2, 1, 0},  {9, 1, 0},   {10, 0, 1},
                        {17, 0, 1},  {18, 1, 0},  {0x10000, 1, 0}, {kGwFontSourceSized, 0, 0},
                        {0xFFFFFFFFu, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(gwFontSourceIsTable(c.source), c.table) << c.source;
    EXPECT_EQ(gwFontSourceIsStock(c.source), c.stock) << c.source;
  }
  EXPECT_EQ(gwFontTableCheck(1), gwFontBuiltinTable());
  EXPECT_EQ(gwFontTableCheck(5), nullptr);  // a table id without a table
  EXPECT_EQ(gwFontTableCheck(12), nullptr);
  EXPECT_EQ(gwFontTableCheck(reinterpret_cast<gwFontSource>(gwFontBuiltinTable())), gwFontBuiltinTable());
}

// Without a GL context fonts are made unbuilt; the record still takes what it was asked for.
TEST(FontRecord, CreationReuseAndCharset) {
  gwFontWindowOpsSet(gwFontWindowOpsStandIns());
  gwFont* f = gwFontCreate(nullptr, nullptr, kGwFontSourceFace, "Arial", -12, 0, 300);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->charset, 204);
  EXPECT_EQ(f->kind, kGwFontBitmap);
  EXPECT_EQ(f->built, 0);
  EXPECT_STREQ(f->face, "Arial");
  ASSERT_NE(f->params, nullptr);
  EXPECT_EQ(f->params->height, -12);

  // The same request gives the same font; a sized request matches the face without case.
  EXPECT_EQ(gwFontCreate(nullptr, f, kGwFontSourceFace, "Arial", -12, 0, 204), f);
  gwFont* sized = gwFontCreate(nullptr, nullptr, kGwFontSourceSized, "Arial", -12, 0, 204);
  ASSERT_NE(sized, nullptr);
  EXPECT_EQ(gwFontCreate(nullptr, sized, kGwFontSourceSized, "ARIAL", -12, 0, 204), sized);
  EXPECT_STREQ(sized->face, "Arial");
  // Another height resets the record in place.
  EXPECT_EQ(gwFontCreate(nullptr, sized, kGwFontSourceSized, "DejaVu Sans", -16, 0, 204), sized);
  EXPECT_STREQ(sized->face, "DejaVu Sans");
  EXPECT_EQ(sized->params->height, -16);
  // A sized font needs a face.
  EXPECT_EQ(gwFontCreate(nullptr, nullptr, kGwFontSourceSized, nullptr, -12, 0, 204), nullptr);
  // A table asked of gwFontCreate gives the stock font.
  gwFont* table = gwFontCreate(nullptr, nullptr, kGwFontSourceBuiltin, nullptr, 0, 0, 204);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->source, kGwFontSourceFace);

  gwFont* outline = gwFontCreateOutline(nullptr, nullptr, "Arial", -12, 0, 1, 0.5f, 0.0f, 1000);
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->charset, 204);
  EXPECT_EQ(outline->kind, kGwFontOutline);
  EXPECT_EQ(outline->source, kGwFontSourceSized);
  EXPECT_EQ(outline->params->format, 1);
  EXPECT_EQ(outline->params->deviation, 0.5f);

  for (gwFont* x : {f, sized, table, outline}) gwFontRelease(x);
}

TEST(FontRecord, SlotsCountReferencesAndKeepFontsOfOtherWindows) {
  gwFontWindowOpsSet(gwFontWindowOpsStandIns());
  auto* w1 = reinterpret_cast<gwWindow*>(uintptr_t(0x1000));
  auto* w2 = reinterpret_cast<gwWindow*>(uintptr_t(0x2000));
  gwFont* a = gwFontCreateStock(w1, nullptr, kGwFontSourceBuiltin);
  gwFont* b = gwFontCreateStock(w1, nullptr, kGwFontSourceAnsiVar);
  gwFont* other = gwFontCreateStock(w2, nullptr, kGwFontSourceBuiltin);
  ASSERT_TRUE(a && b && other);

  gwFont* slot = nullptr;
  gwFont* slot2 = nullptr;
  gwFontAttach(&slot, a);
  gwFontAttach(&slot2, a);
  EXPECT_EQ(slot, a);
  EXPECT_EQ(a->refs, 2);
  // A font of another window leaves the slot as it is.
  EXPECT_EQ(gwFontSelect(&slot, other), 1);
  EXPECT_EQ(slot, a);
  EXPECT_EQ(gwFontSelect(&slot, a), 1);
  EXPECT_EQ(a->refs, 2);
  // Another font of the same window takes the slot; the old one loses its reference.
  EXPECT_EQ(gwFontSelect(&slot, b), 0);
  EXPECT_EQ(slot, b);
  EXPECT_EQ(b->refs, 1);
  EXPECT_EQ(a->refs, 1);
  // Attaching to a full slot selects.
  gwFontAttach(&slot2, b);
  EXPECT_EQ(slot2, b);
  EXPECT_EQ(b->refs, 2);  // a went with its last reference

  gwFontSlotRelease(&slot);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(b->refs, 1);
  gwFontSlotRelease(&slot2);  // frees b
  gwFontRelease(other);
  gwFontRelease(nullptr);
  gwFontSlotRelease(nullptr);
}

// A face rasterised by hand, to pin how the text metrics become the font's.
plat::FontRaster raster(int ascent, int descent, int externalLeading, int tallTop) {
  plat::FontRaster r;
  r.metrics.ascent = ascent;
  r.metrics.descent = descent;
  r.metrics.cellHeight = ascent + descent;
  r.metrics.emHeight = ascent + descent - 2;
  r.metrics.internalLeading = 2;
  r.metrics.externalLeading = externalLeading;
  r.metrics.avgWidth = 6;
  r.metrics.firstChar = 32;
  r.metrics.lastChar = 300;
  r.metrics.defaultChar = 0x1F;
  for (plat::Glyph& g : r.glyphs) g.advance = 5;
  // The one printable glyph with ink; the others are not printable, so they do not count for
  // the gap above the ink.
  r.glyphs['A'] = plat::Glyph{7, 0, tallTop, 7, std::max(tallTop, 1), 1, 0, true};
  r.glyphs[0x90] = plat::Glyph{6, 1, 5, 4, 8, 1, 0, true};
  r.glyphs[0x01] = plat::Glyph{6, 0, ascent + 4, 5, 1, 1, 0, false};
  return r;
}

TEST(FontRecord, MetricsFromARasterisedFace) {
  struct Case {
    int ascent, descent, externalLeading, tallTop;
    float lineHeight, topGap, fontAscent;
  };
  // The font's ascent is the tallest black box (8 rows of 0x90 at least), not above the line.
  const Case cases[] = {
      // Two empty rows above the tallest printable ink shorten the line by two.
      {11, 3, 0, 9, 12, 2, 9},
      // External leading covers the gap: the line keeps the cell.
      {11, 3, 2, 9, 14, 2, 9},
      // Ink over the cell: no gap.
      {11, 3, 0, 12, 14, 0, 12},
      // A shortened line must stay above the descent.
      {4, 3, 0, 0, 7, 4, 7},
  };
  for (const Case& c : cases) {
    gwFont f{};
    __gwFontMetricsFromRaster(&f, raster(c.ascent, c.descent, c.externalLeading, c.tallTop));
    EXPECT_EQ(f.lineHeight, c.lineHeight) << c.ascent << "/" << c.tallTop;
    EXPECT_EQ(f.topGap, c.topGap) << c.ascent << "/" << c.tallTop;
    EXPECT_EQ(f.ascent, c.fontAscent) << c.ascent << "/" << c.tallTop;
    EXPECT_EQ(f.cellHeight, float(c.ascent + c.descent));
    EXPECT_EQ(f.descent, float(c.descent));
    EXPECT_EQ(f.last, 255);
    EXPECT_EQ(f.metricsMode, 1);
    EXPECT_EQ(f.maxAdvance, 7.0f);
    const gwCharMetrics& g = f.chars[0x90];
    EXPECT_EQ(g.advance, 6.0f);
    EXPECT_EQ(g.leftBearing, 1.0f);
    EXPECT_EQ(g.rightBearing, 1.0f);
    EXPECT_EQ(g.top, 5.0f);
    EXPECT_EQ(g.bottom, -3.0f);
    EXPECT_EQ(g.height, 8.0f);
  }
}

}  // namespace
