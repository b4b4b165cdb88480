// Text drawing on SDL's offscreen driver: labels in the built-in font and in "Arial" land with
// their baselines where the metrics say (every pixel computed from the glyphs), the glyph
// texture draws exactly the pixels of the glyph lists, every projection puts a widget's text at
// the same place, engraving, "...", vertical labels, outline glyphs, tables and list release.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gw/font.h"
#include "gw/font_internal.h"
#include "gw/text.h"
#include "plat/font.h"
#include "plat/gl.h"
#include "plat/platform.h"
#include "plat/window.h"
#include "support_glyphs.h"
#include "support_log.h"

namespace {

// Powers of two: every projection of an integer point is exact.
constexpr int kW = 256, kH = 128;

using gwtest::Mask;
using gwtest::expectedBuiltin;
using gwtest::expectedFace;
using gwtest::lowestRow;

plat::LResult quietProc(plat::Window* w, uint32_t m, plat::WParam wp, plat::LParam lp) {
  return plat::defWindowProc(w, m, wp, lp);
}

class TextGl : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(plat::init(plat::kBackendSdl), 1);
    ASSERT_STREQ(plat::videoDriver(), "offscreen") << "SDL fell back to another driver";
    win_ = plat::windowCreate(nullptr, "text", 0, 0, kW, kH, plat::kWinVisible, quietProc, nullptr);
    ASSERT_NE(win_, nullptr);
    ASSERT_TRUE(plat::glMakeCurrent(win_));
    gwFontWindowOpsSet(gwFontWindowOpsStandIns());  // fonts use the context made current here
    glViewport(0, 0, kW, kH);
    builtin_ = gwFontCreateStock(nullptr, nullptr, kGwFontSourceBuiltin);
    arial_ = gwFontCreate(nullptr, nullptr, kGwFontSourceFace, "Arial", -12, 0, kGwFontCharset);
    ASSERT_TRUE(builtin_ && builtin_->built == 1);
    ASSERT_TRUE(arial_ && arial_->built == 1);
  }
  void TearDown() override {
    gwFontAtlasEnable(1);
    gwFontRelease(builtin_);
    gwFontRelease(arial_);
    plat::shutdown();
  }

  // A projection of window pixels from the top-left corner, y downwards.
  static void yDownProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kW, kH, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  static void clear() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
  }
  std::vector<uint8_t> picture() {
    std::vector<uint8_t> px(size_t(kW) * kH * 4);
    EXPECT_TRUE(plat::glReadWindow(win_, px.data()));
    return px;
  }
  Mask lit(const std::vector<uint8_t>& px, int r = -1, int g = 0, int b = 0) { return gwtest::lit(px, kW, kH, r, g, b); }

  plat::Window* win_ = nullptr;
  gwFont* builtin_ = nullptr;
  gwFont* arial_ = nullptr;
};

TEST_F(TextGl, ReadyLandsOnItsBaselineInBothFonts) {
  plat::FontSpec spec;
  spec.faceName = "Arial";
  spec.height = -12;
  plat::FontRaster arial;
  ASSERT_EQ(plat::fontRasterize(spec, arial), 1);

  // A label box of 100 x 24 at (20, 30) from the top-left; the text 4 right of its left edge
  // and 6 up from its bottom edge: the glyphs stand on row 30 + 24 - 6 - 1 = 47.
  const gwTextBox box{kGwSelectorPlain, 20, 30, 100, 24};
  constexpr int kBase = 47, kPen = 24;
  for (int texture : {1, 0}) {
    gwFontAtlasEnable(texture);
    for (const gwFont* font : {builtin_, arial_}) {
      clear();
      gwTextBoxDraw(font, box, 4, 6, "Ready", -1, 0, nullptr);
      const Mask got = lit(picture());
      const Mask want = font == builtin_ ? expectedBuiltin("Ready", kPen, kBase) : expectedFace(arial, "Ready", kPen, kBase);
      EXPECT_EQ(got, want) << (font == builtin_ ? "built-in" : "Arial") << " texture " << texture;
      // "Read" stands on the baseline; "y" reaches as far below it as its metrics say.
      const float readWidth = gwTextWidth(font, "Read");
      EXPECT_EQ(lowestRow(got, kPen, kPen + int(readWidth)), kBase);
      EXPECT_EQ(lowestRow(got, kPen + int(readWidth), kW), kBase - int(font->chars['y'].bottom));
    }
  }
  EXPECT_EQ(builtin_->chars['y'].bottom, -2.0f);
}

TEST_F(TextGl, TheGlyphTextureDrawsThePixelsOfTheGlyphLists) {
  std::string all;
  for (int c = 0x20; c <= 0xFF; ++c) all += char(c);
  // Fractional places, a run that starts left of the window, engraving, blending, every corner.
  struct Run {
    gwTextBox box;
    float dx, dy;
    int from, count;
  };
  const Run runs[] = {
      {{kGwSelectorPlain, 3.5f, 2.25f, 200, 20}, 0.75f, 5, 0, 40},
      {{kGwSelectorPlain, -5, 22, 200, 20}, 0, 5, 40, 40},
      {{0x90000, 7.3f, 50, 230, 20}, 2, 4.6f, 80, 40},
      {{0x30000, 1, 62, 230, 20}, 1, 3, 120, 40},
      {{0x84000, 2, 2, 230, 20}, 0, 6, 160, 64},
  };
  const int8_t shade[3] = {0, 60, 127};
  for (const gwFont* font : {builtin_, arial_}) {
    std::vector<uint8_t> frames[2];
    for (int texture : {0, 1}) {
      gwFontAtlasEnable(texture);
      clear();
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      for (const Run& r : runs) {
        glColor4f(1.0f, 0.5f, 0.25f, r.from % 80 ? 0.5f : 1.0f);
        gwTextBoxDraw(font, r.box, r.dx, r.dy, all.c_str() + r.from, r.count, r.from == 40, r.from % 80 ? shade : nullptr);
      }
      glDisable(GL_BLEND);
      frames[texture] = picture();
    }
    EXPECT_GT(lit(frames[0]).size(), 1000u);
    EXPECT_TRUE(frames[0] == frames[1]) << (font == builtin_ ? "built-in" : "Arial");
  }

  // The texture stands in only where it gives the same fragments: not under a depth test.
  const auto* bytes = reinterpret_cast<const uint8_t*>("Ab");
  glWindowPos2f(10, 10);
  EXPECT_EQ(__gwFontAtlasDraw(builtin_->atlas, bytes, 2), 1);
  glEnable(GL_DEPTH_TEST);
  EXPECT_EQ(__gwFontAtlasDraw(builtin_->atlas, bytes, 2), 0);
  glDisable(GL_DEPTH_TEST);
  // It moves the raster position as the bitmaps do and keeps the raster colour.
  glColor3f(0, 1, 0);
  glWindowPos2f(10.5f, 10);
  glColor3f(1, 0, 0);
  ASSERT_EQ(__gwFontAtlasDraw(builtin_->atlas, bytes, 2), 1);
  GLfloat raster[4], rasterColor[4], color[4];
  glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
  glGetFloatv(GL_CURRENT_RASTER_COLOR, rasterColor);
  glGetFloatv(GL_CURRENT_COLOR, color);
  EXPECT_EQ(raster[0], 10.5f + builtin_->chars['A'].advance + builtin_->chars['b'].advance);
  EXPECT_EQ(rasterColor[1], 1.0f);
  EXPECT_EQ(color[0], 1.0f);
}

// Runs of four glyphs or more go through the run texture: drawn again (from the texture),
// under clip planes that cut through them (which cut a bitmap's raster position only), too
// wide for a page, and after small pages filled up and were emptied, they give the pixels of
// the glyph lists.
TEST_F(TextGl, RunsFromTheRunTextureGiveThePixelsOfTheGlyphLists) {
  std::string wide(200, 'W');
  std::vector<std::string> many;
  for (int i = 0; i < 60; ++i) many.push_back("run " + std::to_string(i * 7919));
  const double planes[2][4] = {{1, 0, 0, -100}, {0, 1, 0, -40}};  // x >= 100, y >= 40 (y down)
  const auto scene = [&](const gwFont* font) {
    yDownProjection();
    clear();
    for (int pass = 0; pass < 2; ++pass) {
      glColor3f(1.0f, pass ? 0.5f : 1.0f, 0.25f);
      for (int i = 0; i < 6; ++i) {
        glRasterPos2f(3.25f + 17.5f * float(i), 12.0f + 9.75f * float(i) + 3.0f * float(pass));
        gwFontDrawBytes(font, i % 2 ? "Label 12  [W=3.5]" : "abc", i % 2 ? 17 : 3);
      }
    }
    glClipPlane(GL_CLIP_PLANE0, planes[0]);
    glClipPlane(GL_CLIP_PLANE1, planes[1]);
    glEnable(GL_CLIP_PLANE0);
    glEnable(GL_CLIP_PLANE1);
    for (int i = 0; i < 8; ++i) {
      glRasterPos2f(60.0f + 13.0f * float(i), 30.0f + 11.0f * float(i));  // some raster positions clipped
      gwFontDrawBytes(font, "Clipped run", 11);
    }
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE1);
    glRasterPos2f(-40.5f, 120.0f);
    gwFontDrawBytes(font, wide.c_str(), int(wide.size()));
    for (size_t i = 0; i < many.size(); ++i) {
      glRasterPos2f(float(i % 6) * 42.0f, 100.0f + float(i % 3) * 9.0f);
      gwFontDrawBytes(font, many[i].c_str(), int(many[i].size()));
    }
    return picture();
  };
  for (int small : {0, 1}) {
    if (small) __gwFontAtlasRunLimits(64, 2);  // a few runs fill the pages
    gwFont* font = gwFontCreate(nullptr, nullptr, kGwFontSourceFace, "Arial", -12, 0, kGwFontCharset);
    ASSERT_TRUE(font && font->built == 1 && font->atlas);
    std::vector<uint8_t> frames[3];
    for (int texture : {0, 1, 2}) {
      gwFontAtlasEnable(texture != 0);
      frames[texture] = scene(font);  // 2: every run drawn from the texture again
    }
    __gwFontAtlasRunLimits(1024, 4);
    gwFontRelease(font);
    EXPECT_GT(lit(frames[0]).size(), 1500u);
    EXPECT_TRUE(frames[0] == frames[1]) << "first drawing, small pages " << small;
    EXPECT_TRUE(frames[0] == frames[2]) << "drawn again, small pages " << small;
  }
}

TEST_F(TextGl, EveryProjectionPutsTheTextAtTheSameScreenPlace) {
  // One screen rectangle, left 30, top 40, 120 x 30, given from each corner of the window.
  constexpr float L = 30, T = 40, w = 120, h = 30;
  const gwTextBox boxes[] = {
      {0x24000, L, T, w, h},
      {0x30000, kW - L - w, T, w, h},
      {0x84000, L, kH - T - h, w, h},
      {0x90000, kW - L - w, kH - T - h, w, h},
  };
  Mask first;
  for (const gwTextBox& box : boxes) {
    clear();
    gwTextBoxDraw(builtin_, box, 5, 8, "Corner", -1, 0, nullptr);
    const Mask m = lit(picture());
    if (first.empty()) {
      first = m;
      EXPECT_EQ(m, expectedBuiltin("Corner", 35, 40 + 30 - 8 - 1));
    } else {
      EXPECT_EQ(m, first) << std::hex << box.style;
    }
  }
  // Style 0 keeps the caller's projection: the text starts at the box's point, moved by the
  // offsets in window pixels (right and up): (30, 64) of a y-down projection, 5 right, 2 up.
  yDownProjection();
  clear();
  gwTextBoxDraw(builtin_, gwTextBox{0, 30, 64, 0, 0}, 5, 2, "Corner", -1, 0, nullptr);
  EXPECT_EQ(lit(picture()), first);
}

TEST_F(TextGl, EngravedTextHasItsShadeOnePixelRightAndDownAndCutTextEndsInDots) {
  const gwTextBox box{kGwSelectorPlain, 10, 10, 200, 40};
  const int8_t shade[3] = {0, 127, 0};
  clear();
  glColor3f(1, 0, 0);
  gwTextBoxDraw(arial_, box, 4, 10, "Engraved", -1, 0, shade);
  const auto px = picture();
  const Mask text = lit(px, 255, 0, 0);
  const Mask shadow = lit(px, 0, 255, 0);
  Mask want;
  for (const auto& [x, y] : text) want.insert({x + 1, y + 1});
  Mask shifted;  // the shade where the text does not cover it
  for (const auto& p : want) {
    if (!text.count(p)) shifted.insert(p);
  }
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(shadow, shifted);
  // The colour is the caller's again.
  GLfloat c[4];
  glGetFloatv(GL_CURRENT_COLOR, c);
  EXPECT_EQ(c[0], 1.0f);
  EXPECT_EQ(c[1], 0.0f);

  clear();
  gwTextBoxDraw(builtin_, box, 4, 10, "Cut text", 3, 1, nullptr);
  const Mask cut = lit(picture());
  clear();
  gwTextBoxDraw(builtin_, box, 4, 10, "Cut...", -1, 0, nullptr);
  EXPECT_EQ(cut, lit(picture()));
}

TEST_F(TextGl, FittedRunsDrawTheirSliceAtTheirOffsets) {
  clear();
  const gwTextRun run{3, 4, "xxReadyxx", 2, 5, 0};
  gwTextFitDrawAt(builtin_, &run, 20, 60);
  EXPECT_EQ(lit(picture()), expectedBuiltin("Ready", 23, 60 - 4 - 1));

  clear();
  const int8_t colours[2][3] = {{0, 0, 127}, {127, 127, 127}};
  glColor3f(1, 0, 0);
  gwTextFitDrawShade(builtin_, &run, 20, 60, colours);
  const auto px = picture();
  EXPECT_EQ(lit(px, 255, 255, 255), expectedBuiltin("Ready", 23, 55));
  EXPECT_FALSE(lit(px, 0, 0, 255).empty());
  GLfloat c[4];
  glGetFloatv(GL_CURRENT_COLOR, c);
  EXPECT_EQ(c[1], 0.0f);  // the caller's red
}

TEST_F(TextGl, AVerticalMinusKeepsItsDigitOnTheFirstLine) {
  yDownProjection();
  // Line one at x 1: "-" then "1", standing on row 19; line two at x 4: "2" on row 33.
  Mask text = expectedBuiltin("-1", 1, 19);
  const Mask two = expectedBuiltin("2", 4, 33);
  text.insert(two.begin(), two.end());
  // A number: "-1." on the first line at x 0, "5" at x 3 one step and one pixel further down.
  Mask number = expectedBuiltin("-1.", 0, 19);
  const Mask five = expectedBuiltin("5", 3, 34);
  number.insert(five.begin(), five.end());
  for (int texture : {1, 0}) {
    gwFontAtlasEnable(texture);
    glListBase(builtin_->listBase);
    clear();
    gwTextDrawVertical("-12", 3, 20, 14);
    EXPECT_EQ(lit(picture()), text) << "texture " << texture;
    GLint base = -1;
    glGetIntegerv(GL_LIST_BASE, &base);
    EXPECT_EQ(GLuint(base), builtin_->listBase);
    clear();
    gwNumberDrawVertical("-1.5", 4, 20, 14);
    EXPECT_EQ(lit(picture()), number) << "texture " << texture;
  }
}

TEST_F(TextGl, StockFontsBuildFromTheirFaces) {
  for (gwFontSource id = kGwFontSourceStockFirst; id <= kGwFontSourceStockLast; ++id) {
    gwFont* f = gwFontCreateStock(nullptr, nullptr, id);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->built, 1) << id;
    EXPECT_GT(f->chars['W'].advance, 0.0f) << id;
    EXPECT_GT(f->lineHeight, f->descent) << id;
    clear();
    gwTextBoxDraw(f, gwTextBox{kGwSelectorPlain, 4, 4, 200, 30}, 2, 8, "Stock", -1, 0, nullptr);
    EXPECT_GT(lit(picture()).size(), 20u) << id;
    gwFontRelease(f);
  }
}

TEST_F(TextGl, OutlineGlyphsStandUprightAtTheirPixelSize) {
  for (int format : {1, 0}) {
    gwFont* outline = gwFontCreateOutline(nullptr, nullptr, "Arial", -12, 0, format, 0, 0, kGwFontCharset);
    ASSERT_NE(outline, nullptr);
    ASSERT_EQ(outline->built, 2) << format;
    // Em units: a capital is about two thirds of an em wide.
    EXPECT_NEAR(outline->chars['H'].advance, 0.72f, 0.05f);
    for (uint32_t style : {0x24000u, 0x90000u}) {
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      const bool left = style & kGwSelectorLeft, bottom = style & kGwSelectorBottom;
      glOrtho(left ? 0 : kW, left ? kW : 0, bottom ? 0 : kH, bottom ? kH : 0, -1, 1);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      clear();
      gwTextBoxDraw(outline, gwTextBox{style, 20, 20, 100, 40}, 10, 10, "L", -1, 0, nullptr);
      const Mask m = lit(picture());
      ASSERT_FALSE(m.empty()) << format << " " << style;
      int x0 = kW, x1 = -1, y0 = kH, y1 = -1;
      for (const auto& [x, y] : m) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      // About 0.69 em tall at 12.7 pixels to the em, standing on the baseline 10 up from the
      // box's bottom edge, and upright: the bar of the "L" at the bottom, its stem at the left.
      EXPECT_NEAR(y1 - y0 + 1, 9, 1) << format << " " << style;
      const int baseRow = (bottom ? kH - 20 : 60) - 10;
      EXPECT_NEAR(y1, baseRow, 1) << format << " " << style;
      int bottomRow = 0, topRow = 0;
      for (const auto& [x, y] : m) bottomRow += y == y1, topRow += y == y0;
      EXPECT_GT(bottomRow, topRow) << format << " " << style;
      EXPECT_TRUE(m.count({x0, y0}) || m.count({x0 + 1, y0})) << format << " " << style;
    }
    gwFontRelease(outline);
  }
}

// A face that cannot be had: the failure is logged and the font stays unbuilt; realised with the
// fall-back it becomes "Arial".
TEST_F(TextGl, AnOutlineFontWithoutAFaceIsLoggedAndFallsBackToArial) {
  zolktest::LogCapture log;
  gwFont* f = gwFontCreateOutline(nullptr, nullptr, "", -12, 0, 1, 0, 0, kGwFontCharset);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->built, 0);
  EXPECT_NE(log.text().find("error: wglUseFontOutlines()"), std::string::npos) << log.text();
  EXPECT_EQ(gwFontRealize(f, 0), nullptr);
  EXPECT_EQ(gwFontRealize(f, 1), f);
  EXPECT_EQ(f->built, 2);
  EXPECT_STREQ(f->face, "Arial");
  EXPECT_NEAR(f->chars['H'].advance, 0.72f, 0.05f);
  gwFontRelease(f);
}

TEST_F(TextGl, TablesBuildTheirGlyphsAndListsGoWithTheFont) {
  // A registered table of two glyphs.
  static const uint8_t kBox[3] = {0xE0, 0xA0, 0xE0};
  static gwFontGlyph glyphs[2] = {
      {kBox, 3, 3, 0, 4, {4, 1, 0, 3, 3, 0}},
      {kBox, 3, 3, 1, 5, {5, 2, 0, 3, 2, -1}},
  };
  static gwFontTable table = {{'T', 'N', 'F', 'G'}, 204, 'A', 'B', 'A', 'B', 1, 5, 6, 4, 1, 3, 0, 0, glyphs};
  ASSERT_EQ(gwFontTableRegister(&table), 1);
  gwFont* f = gwFontCreateStock(nullptr, nullptr, reinterpret_cast<gwFontSource>(&table));
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->built, 1);
  EXPECT_EQ(f->chars['B'].bottom, -1.0f);
  EXPECT_EQ(f->lineHeight, 6.0f);
  EXPECT_EQ(f->cellHeight, 6.0f);
  EXPECT_EQ(f->source, reinterpret_cast<gwFontSource>(&table));
  clear();
  gwTextBoxDraw(f, gwTextBox{kGwSelectorPlain, 10, 10, 50, 20}, 0, 5, "AB", -1, 0, nullptr);
  const Mask m = lit(picture());
  EXPECT_EQ(m.size(), 16u);  // two rings of eight pixels
  EXPECT_TRUE(m.count({10, 24}) && m.count({14, 25}));  // "B" one row lower

  const GLuint base = f->listBase;
  EXPECT_TRUE(glIsList(base + 'A'));
  gwFontRelease(f);
  EXPECT_FALSE(glIsList(base + 'A'));

  // A glyph that claims pixels but has none refuses the build, and its lists go.
  glyphs[1].rows = nullptr;
  gwFont* bad = gwFontCreateStock(nullptr, nullptr, reinterpret_cast<gwFontSource>(&table));
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->built, 0);
  EXPECT_EQ(bad->listBase, 0u);
  gwFontRelease(bad);
  glyphs[1].rows = kBox;
  gwFontTableUnregister(&table);
}

}  // namespace
