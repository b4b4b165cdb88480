// Widgets drawn by their painters on SDL's offscreen driver: the raised frame's corner points,
// labels on their baselines in the built-in font and in "Arial", the one pixel more of widgets
// without frame bits, picking of the bare rectangle, a single widget redrawn at once, queued
// redraws flushed by chain or by the whole window, widgets drawn over what a window shows, a
// label's text kept in its box, a field's plain look after Enter, a disabled button's text and a
// lit slider thumb's look.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gw/edit.h"
#include "gw/font.h"
#include "gw/glsetup.h"
#include "gw/key.h"
#include "gw/gw.h"
#include "gw/layout.h"
#include "gw/slider.h"
#include "gw/text.h"
#include "gw/wclass.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "gw/wkind.h"
#include "plat/clipboard.h"
#include "plat/font.h"
#include "plat/gl.h"
#include "plat/platform.h"
#include "support_glwindow.h"
#include "support_glyphs.h"
#include "support_gw.h"

namespace {

using gwtest::Mask;

constexpr int kW = 256, kH = 128;

// A descriptor placed at (x, y) of a group without direction.
gWgtDesc desc(uint32_t kind, float x, float y, float w, float h, const char* text = nullptr) {
  gWgtDesc d = gwtest::desc(kind, w, h, text);
  d.x = x;
  d.y = y;
  return d;
}

class WidgetsGl : public zolktest::OffscreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startToolkit());
    win_ = gwWindowCreate(0, 0, kW, kH, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
    ASSERT_NE(win_, nullptr);
    gwWindowPainterSet(win_, nullptr, 0x04000000);  // black: every drawn pixel is lit
    // A group without direction: widgets stand where their descriptors say.
    gwGrpFlagsSet(win_, 0);
  }
  void open() { ASSERT_EQ(gwWindowOpen(win_, "widgets", kGwStyleShown), 1); }
  gWgt* add(const gWgtDesc& d) { return gWgtAdd(win_, nullptr, &d, 0); }
  std::vector<uint8_t> picture(bool repaint = true) {
    std::vector<uint8_t> px(size_t(kW) * kH * 4);
    EXPECT_TRUE(gwWindowMakeCurrent(win_));
    if (repaint) gwWindowPaint(win_);
    EXPECT_TRUE(plat::glReadWindow(win_->hwnd, px.data()));
    return px;
  }
  const uint8_t* at(const std::vector<uint8_t>& px, int x, int row) { return &px[(size_t(row) * kW + x) * 4]; }
  // Pixels brighter than the background: the 7-bit black of the scheme reads as 1 of 255.
  static Mask ink(const std::vector<uint8_t>& px) {
    Mask m;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint8_t* p = &px[(size_t(y) * kW + size_t(x)) * 4];
        if (p[0] > 2 || p[1] > 2 || p[2] > 2) m.insert({x, y});
      }
    return m;
  }
  bool red(const std::vector<uint8_t>& px, int x, int row) {
    const uint8_t* p = at(px, x, row);
    return p[0] == 255 && p[1] == 0 && p[2] == 0;
  }
  // A corner point lights one pixel of the 2 x 2 around it (which one is the rasteriser's choice).
  bool redAround(const std::vector<uint8_t>& px, int x, int y) {
    return red(px, x - 1, y - 1) || red(px, x, y - 1) || red(px, x - 1, y) || red(px, x, y);
  }
};

TEST_F(WidgetsGl, ARaisedFrameMarksItsCornersInRedAndASunkenOneDoesNot) {
  gWgt* raised = add(desc(kGwKindFrameColour, 10, 10, 40, 20));
  ASSERT_NE(raised, nullptr);
  EXPECT_EQ(raised->x, 10);
  EXPECT_EQ(raised->paint, gwFramePaintColour);
  open();
  auto px = picture();
  for (auto [x, y] : {std::pair{10, 10}, {49, 10}, {49, 29}, {10, 29}})
    EXPECT_TRUE(redAround(px, x, y)) << x << "," << y;
  EXPECT_EQ(gwtest::lit(px, kW, kH, 255, 0, 0).size(), 4u) << "four points, nothing else red";
  // Frame bits: the exact rectangle (its bevel on the edge, nothing outside).
  const Mask m = ink(px);
  EXPECT_TRUE(m.count({20, 10}));
  EXPECT_FALSE(m.count({20, 9}));
  EXPECT_FALSE(m.count({50, 20}));

  gWgtUnlink(raised, 1);
  ASSERT_NE(add(desc(kGwKindPanelFrameColour, 10, 10, 40, 20)), nullptr);
  px = picture();
  EXPECT_TRUE(gwtest::lit(px, kW, kH, 255, 0, 0).empty());
  EXPECT_FALSE(ink(px).empty());
}

TEST_F(WidgetsGl, ALabelStandsOnTheBaselineItsFontsMetricsGive) {
  plat::FontSpec spec;
  spec.faceName = "Arial";
  spec.height = -12;
  plat::FontRaster raster;
  ASSERT_EQ(plat::fontRasterize(spec, raster), 1);
  open();
  gwFont* arial = gwFontCreate(win_, nullptr, kGwFontSourceFace, "Arial", -12, 0, kGwFontCharset);
  ASSERT_TRUE(arial && arial->built);
  for (gwFont* font : {win_->font, arial}) {
    SCOPED_TRACE(font == arial ? "Arial" : "built-in");
    gWgtSetCurrent(win_, font);
    // A label 18 high at (20, 30): text 2 in (the class's offset), the line centred, the
    // baseline the font's descent above the line's bottom.
    gWgt* label = add(desc(kGwKindLabel, 20, 30, -1, 18, "Ready"));
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->font, font);
    EXPECT_EQ(label->w, gwTextWidth(font, "Ready") + 2.0f);
    EXPECT_EQ(label->h, 18);
    EXPECT_EQ(label->text.x, 2);
    const float line = font->lineHeight;
    const float base = std::max(1.0f, std::ceil((18 - line) * 0.5f)) + font->descent;
    EXPECT_EQ(label->text.y, std::round(base));
    if (font != arial) {
      EXPECT_EQ(label->text.y, 6) << "11 high, 2 below the baseline";
    }
    const int row = 30 + 18 - int(label->text.y) - 1;
    const Mask got = ink(picture());
    const Mask want = font == arial ? gwtest::expectedFace(raster, "Ready", 22, row) : gwtest::expectedBuiltin("Ready", 22, row);
    EXPECT_EQ(got, want);
    EXPECT_EQ(gwtest::lowestRow(got, 22, 22 + int(gwTextWidth(font, "Read"))), row);
    gWgtUnlink(label, 1);
  }
}

TEST_F(WidgetsGl, WidgetsWithoutFrameBitsArePaintedOnePixelLarger) {
  gWgt* fill = add(desc(kGwKindLabelFill, 20, 20, 30, 10, ""));  // a filled label: no frame bits
  ASSERT_NE(fill, nullptr);
  ASSERT_EQ(fill->style & kGwStyleFrameMask, 0u);
  open();
  const auto px = picture();
  const Mask m = ink(px);
  // 19 .. 50 across, 19 .. 31 down (one pixel taller still).
  EXPECT_EQ(m.size(), size_t(32 * 13));
  EXPECT_TRUE(m.count({19, 19}) && m.count({50, 31}));
}

TEST_F(WidgetsGl, PickingHitsTheBareRectangleAndOneWidgetRedrawsAtOnce) {
  // A label with a command draws only its text, but its whole rectangle is hit.
  gWgtDesc d = desc(kGwKindLabelBox, 20, 20, 100, 20, "Ready");
  d.align = kGwAlignFit;  // keeps its width (a label's class would take it from the text)
  gWgt* label = add(d);
  gWgtSetCallback(label, [](gWgt*, void*) { return 0; }, nullptr);
  ASSERT_EQ(label->interactive, 1);
  open();
  EXPECT_EQ(gwPickHit(win_, 115, 38), label);
  EXPECT_EQ(gwPickHit(win_, 125, 38), nullptr);
  EXPECT_EQ(win_->picking, 0);

  const Mask before = ink(picture());
  gWgtSetText(label, "Done");
  gWgtRedrawNow(label);
  const Mask after = ink(picture(false));
  EXPECT_NE(after, before);
  EXPECT_EQ(after, ink(picture())) << "the single widget's picture equals a whole repaint";
}

// A custom widget painting its rectangle in the colour its user word points at.
void paintRect(gWgt* w) {
  glColor3ubv(static_cast<const GLubyte*>(w->user));
  glRectf(w->x, w->y, w->x + w->w, w->y + w->h);
}

TEST_F(WidgetsGl, AFlushDrawsOnlyTheQueuedChainsAHideRepaintsTheWholeWindow) {
  GLubyte colourA[3] = {255, 0, 0}, colourB[3] = {255, 0, 0};
  gWgtDesc d = desc(600, 10, 10, 20, 20);
  d.paint = paintRect;
  gWgt* a = add(d);
  d.x = 50;
  gWgt* b = add(d);
  d.x = 90;
  gWgt* up = add(d);  // anchored at the bottom-left corner, y upwards
  ASSERT_TRUE(a && b && up);
  a->user = colourA;
  b->user = up->user = colourB;
  up->style = (up->style & ~kGwSelectorMask) | kGwSelectorBottom | kGwSelectorLeft;
  open();
  auto is = [&](const std::vector<uint8_t>& px, int x, int row, GLubyte r, GLubyte g) {
    const uint8_t* p = at(px, x, row);
    return p[0] == r && p[1] == g;
  };
  std::vector<uint8_t> px = picture();
  EXPECT_TRUE(is(px, 20, 20, 255, 0));
  EXPECT_TRUE(is(px, 100, kH - 20, 255, 0)) << "y counted upwards from the bottom edge";
  EXPECT_FALSE(is(px, 100, 20, 255, 0));
  EXPECT_EQ(gwWidgetsDraw(win_), 0) << "nothing pending";

  // Both turn green; only a is queued: the flush draws a alone.
  colourA[0] = colourB[0] = 0;
  colourA[1] = colourB[1] = 255;
  gWgtSetState(a, kGwStateRedraw);
  EXPECT_EQ(win_->repaint, kGwRedrawListed);
  gwWindowRedraw(win_);
  EXPECT_EQ(win_->repaint, kGwRedrawNone);
  px = picture(false);
  EXPECT_TRUE(is(px, 20, 20, 0, 255));
  EXPECT_TRUE(is(px, 60, 20, 255, 0)) << "b was not queued";

  // Hiding b cannot be drawn alone: the whole window, a and up with their new colour, b gone.
  gWgtSetState(b, kGwStateHide);
  EXPECT_EQ(win_->repaint, kGwRedrawWhole);
  EXPECT_EQ(gwWidgetsDraw(win_), 1);
  EXPECT_EQ(win_->repaint, kGwRedrawNone);
  px = picture(false);
  EXPECT_TRUE(is(px, 20, 20, 0, 255));
  EXPECT_FALSE(ink(px).count({60, 20})) << "b is hidden";
  EXPECT_TRUE(is(px, 100, kH - 20, 0, 255));

  // Drawn over what is shown at once: the widgets in their colour now, b still hidden.
  colourA[1] = colourB[1] = 0;
  colourA[2] = colourB[2] = 255;
  gwWindowRedrawFront(win_);
  px = picture(false);
  EXPECT_EQ(at(px, 20, 20)[2], 255);
  EXPECT_EQ(at(px, 100, kH - 20)[2], 255);
  EXPECT_FALSE(ink(px).count({60, 20}));
}

TEST_F(WidgetsGl, WindowsMadeBeforeTheFirstOpensDrawTheGlyphsOfItsTableFont) {
  ASSERT_NE(win_->font, nullptr);
  ASSERT_EQ(win_->font->kind, kGwFontBitmap);
  gwWindow* next = gwWindowCreate(0, 0, kW, kH, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
  ASSERT_NE(next, nullptr);
  ASSERT_NE(next->font, nullptr);
  EXPECT_EQ(next->font->kind, kGwFontShared);
  EXPECT_EQ(next->font->listsOwner, win_->font);
  EXPECT_EQ(next->font->listBase, win_->font->listBase);
  EXPECT_EQ(next->font->window, next);
  open();  // opening a window ends the carrying
  gwWindow* later = gwWindowCreate(0, 0, kW, kH, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->font->kind, kGwFontBitmap);
  EXPECT_NE(later->font->listBase, win_->font->listBase);
  // The lists outlive the window that made them while a window draws them.
  gwWindowPainterSet(next, nullptr, 0x04000000);
  gWgtDesc d = desc(kGwKindLabel, 20, 30, -1, 18, "Ready");
  gwGrpFlagsSet(next, 0);
  ASSERT_NE(gWgtAdd(next, nullptr, &d, 0), nullptr);
  ASSERT_EQ(gwWindowOpen(next, "next", kGwStyleShown), 1);
  gwWindowClose(win_);
  win_ = next;
  const Mask got = ink(picture());
  EXPECT_EQ(got, gwtest::expectedBuiltin("Ready", 22, 30 + 18 - 6 - 1));
}

// Buttons are painted as seen from the bottom-left corner and mirrored back for the other
// corners, so that on the screen every corner's button is shaded the same way round: a button
// lighter at its top, a side button lighter at its left.
TEST_F(WidgetsGl, AButtonIsShadedTheSameWayRoundWhateverItsCorner) {
  open();
  auto sum = [](const uint8_t* p) { return int(p[0]) + p[1] + p[2]; };
  for (uint32_t kind : {0x24u, 0x30u}) {
    for (uint32_t corner : {0x24000u, 0x30000u, 0x84000u, 0x90000u}) {
      SCOPED_TRACE(testing::Message() << std::hex << "kind " << kind << " corner " << corner);
      gwGrpSelect(win_, corner);
      gwGrpFlagsSet(win_, 0);
      gWgt* b = add(desc(kind, 30, 30, 56, 20));
      ASSERT_NE(b, nullptr);
      ASSERT_EQ(b->style & kGwSelectorMask, corner);
      const auto px = picture();
      const Mask m = ink(px);
      ASSERT_FALSE(m.empty());
      int x0 = kW, x1 = -1, y0 = kH, y1 = -1;
      for (const auto& [x, y] : m) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      EXPECT_EQ(x1 - x0 + 1, 56);
      EXPECT_EQ(y1 - y0 + 1, 20);
      // Inside the one-pixel ring of the frame.
      const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
      if (kind == kGwKindTextButtonWide) {
        EXPECT_GT(sum(at(px, cx, y0 + 2)), sum(at(px, cx, y1 - 2)));
      } else {
        EXPECT_GT(sum(at(px, x0 + 2, cy)), sum(at(px, x1 - 2, cy)));
      }
      gWgtUnlink(b, 1);
    }
  }
}

// A label whose text grows past its box (one that widens only when made) draws none of it over
// its neighbour, and drawn alone after a shorter text it shows no trace of the longer one.
TEST_F(WidgetsGl, ALabelsTextStaysInItsBoxAndLeavesNoTraceWhenItShrinks) {
  gWgtDesc d = desc(kGwKindLabelBox, 20, 20, 40, 18, "ab");
  d.align = kGwAlignWiden;
  gWgt* label = add(d);
  ASSERT_NE(label, nullptr);
  open();
  const float right = label->x + label->w;
  gWgtSetText(label, "abcdefghijklmnop");
  gWgtRedrawNow(label);
  const Mask wide = ink(picture(false));
  for (const auto& [x, y] : wide) EXPECT_LE(x, int(right)) << x << "," << y;
  gWgtSetText(label, "ab");
  gWgtRedrawNow(label);
  const Mask shrunk = ink(picture(false));
  EXPECT_EQ(shrunk, ink(picture())) << "the field drawn alone equals a whole repaint";
}

// Enter ends the editing: the field is drawn again in its plain look, none of the sunken frame
// of its editing look left around it.
TEST_F(WidgetsGl, AFieldLeftWithEnterShowsItsPlainLookAgain) {
  gWgtDesc d = desc(kGwKindEdit, 40, 40, 60, 14, "12");
  d.style &= ~kGwStyleFrameMask;
  gWgt* field = add(d);
  ASSERT_NE(field, nullptr);
  field->style &= ~kGwStyleFrameMask;
  ASSERT_NE(field->edit, nullptr);
  open();
  const Mask plain = ink(picture());
  gWgtEditActivate(field);
  ASSERT_EQ(field->pressed, 1);
  gWgtRedrawNow(field);
  ASSERT_NE(ink(picture(false)), plain) << "the editing look differs";
  gwKeyDown() = gwInputEvent{.key = 0, .ch = 13, .repeat = 0};
  gWgtEditChar(field);
  EXPECT_EQ(field->pressed, 0);
  EXPECT_EQ(ink(picture(false)), plain);
}

// A disabled button's text is greyed, in its body's darkest shade under the engraving, whatever
// the body drew last: a frame's outline ends in a darker colour.
TEST_F(WidgetsGl, ADisabledButtonsTextIsNoDarkerThanItsBody) {
  gwWindowPainterSet(win_, nullptr, 0x04564C4C);  // a panel's ground: the engraving is light
  open();
  auto sum = [](const uint8_t* p) { return int(p[0]) + p[1] + p[2]; };
  struct Case {
    uint32_t kind;
    bool framed;
  };
  for (const Case c : {Case{kGwKindTextButton, true}, Case{kGwKindTextButton, false}, Case{kGwKindPushButton, true},
                       Case{kGwKindPushButtonSide, true}}) {
    SCOPED_TRACE(testing::Message() << std::hex << "kind " << c.kind << " framed " << c.framed);
    gWgt* b = add(desc(c.kind, 30, 30, 40, 20, "DDD"));
    ASSERT_NE(b, nullptr);
    if (!c.framed) b->style &= ~kGwStyleFrameMask;
    // The body alone, then the disabled button with its text.
    gWgtSetText(b, "");
    auto px = picture();
    int darkest = 3 * 255;
    for (int y = 32; y < 48; ++y)
      for (int x = 32; x < 68; ++x) darkest = std::min(darkest, sum(at(px, x, y)));
    gWgtSetText(b, "DDD");
    gWgtDisable(b);
    px = picture();
    int textDarkest = 3 * 255;
    for (int y = 32; y < 48; ++y)
      for (int x = 32; x < 68; ++x) textDarkest = std::min(textDarkest, sum(at(px, x, y)));
    EXPECT_GE(textDarkest, darkest - 24);
    gWgtUnlink(b, 1);
  }
}

// A slider's thumb takes its lit word as the button body's mode: lit, it looks the same until its
// slider is pressed, and then keeps the body of an unpressed one, a shade darker than unlit.
TEST_F(WidgetsGl, ALitThumbChangesItsLookOnlyWhileItsSliderIsPressed) {
  open();
  gWgt* s = add(desc(kGwSliderH1, 20, 40, 106, -1));
  ASSERT_NE(s, nullptr);
  gWgt* th = gwSliderThumb(s);
  ASSERT_NE(th, nullptr);
  gwSliderValue range{};
  range.type = kGwSliderIntPair;
  range.ip[1] = 100;
  ASSERT_EQ(gwSliderControl(s, kGwSliderSetRange, &range), 1);
  ASSERT_EQ(gwSliderControl(s, kGwSliderSetup, nullptr), 1);
  // The thumb's own pixels, its body and grip.
  auto thumb = [&](int pressed, int lit) {
    s->pressed = pressed;
    th->hover = lit;
    const auto px = picture();
    std::vector<uint8_t> out;
    for (int y = int(th->y); y < int(th->y + th->h); ++y)
      for (int x = int(th->x); x < int(th->x + th->w); ++x) out.insert(out.end(), at(px, x, y), at(px, x, y) + 3);
    return out;
  };
  const auto plain = thumb(0, 0), lit = thumb(0, 1), pressed = thumb(1, 0), pressedLit = thumb(1, 1);
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(lit, plain);
  EXPECT_NE(pressed, plain);
  EXPECT_NE(pressedLit, pressed);
  auto sum = [](const std::vector<uint8_t>& v) {
    long n = 0;
    for (uint8_t c : v) n += c;
    return n;
  };
  EXPECT_LT(sum(pressedLit), sum(pressed));
}

// Whatever shading it draws its gradients with, every painter of the built-in classes, thumbs
// included, leaves the shading flat for what is drawn after it.
TEST_F(WidgetsGl, EveryPainterLeavesTheShadingFlat) {
  open();
  std::vector<gWgt*> widgets;
  for (const gwClass* c = gwClassSetByFlags(kGwClassFamilyDefault)->classes; c->kind; ++c) {
    gWgt* w = add(desc(c->kind, 10, 10, 40, 14, "Ab"));
    ASSERT_NE(w, nullptr) << std::hex << c->kind;
    for (gWgt* m = w; m; m = m->chainNext) widgets.push_back(m);
  }
  ASSERT_TRUE(gwWindowMakeCurrent(win_));
  for (gWgt* w : widgets) {
    ASSERT_NE(w->paint, nullptr);
    for (int hover : {0, 1}) {
      w->hover = hover;
      glShadeModel(GL_SMOOTH);
      w->paint(w);
      GLint model = 0;
      glGetIntegerv(GL_SHADE_MODEL, &model);
      EXPECT_EQ(model, GL_FLAT) << std::hex << w->kind << (w->chainPrev ? " (thumb)" : "") << " hover " << hover;
    }
    w->hover = 0;
  }
}

}  // namespace

// The scroll step of a field: narrowed by a narrow character typed, started again from the font by
// Ctrl+Enter, and narrowed by a paste as by the characters it put in.
TEST_F(WidgetsGl, TheScrollStepFollowsTypingCtrlEnterAndPaste) {
  gWgt* field = add(desc(kGwKindEdit, 40, 40, 60, 14, "12"));
  ASSERT_NE(field, nullptr);
  open();
  gWgtEditActivate(field);
  const int fromFont = field->scrollStep;
  ASSERT_GT(fromFont, 1);
  auto press = [&](uint32_t ch) {
    gwKeyDown() = gwInputEvent{.key = 0, .ch = ch, .repeat = 0};
    gWgtEditChar(field);
  };
  press('i');
  const int narrowed = field->scrollStep;
  EXPECT_LT(narrowed, fromFont);
  press(10);  // Ctrl+Enter
  EXPECT_EQ(field->text.caret, 0);
  EXPECT_EQ(field->scrollStep, fromFont);
  gWgtEditActivate(field);
  if (!plat::clipboardSetUtf8("ii")) GTEST_SKIP() << "no clipboard on this driver";
  press(22);  // Ctrl+V
  EXPECT_EQ(field->scrollStep, narrowed);
}
