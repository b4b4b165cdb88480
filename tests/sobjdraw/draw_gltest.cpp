// Object drawing on SDL's offscreen driver: colours of line objects by scheme and fill mode with
// the inverse drawing computed by hand, the GL state after every draw operation, labels on
// their box, and a screenshot of mixed objects for the eye (sobjdraw_objects.png in the build).
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <new>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/wgt/mlist.h"
#include "gw/font.h"
#include "gw/font_internal.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/gl.h"
#include "sobj/draw/draw.h"
#include "sobj/draw/stat_text.h"
#include "sobj/host.h"
#include "support_window.h"

// Allocations counted while a test asks: drawing a frame must allocate nothing. The library's
// own operator delete releases with free, so only new is replaced.
namespace {
bool gCountNews = false;
long gNews = 0;
}  // namespace

void* operator new(std::size_t n) {
  if (gCountNews) ++gNews;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

namespace {

using sobjdrawtest::kH;
using sobjdrawtest::kW;
using sobjdrawtest::RGB;

int frame(const SobjRecord*, SobjDrawFrame* f) {
  *f = SobjDrawFrame{0, 0, kW, kH, 0, 0, kW, kH, 0, 0};
  return 1;
}

class DrawGl : public sobjdrawtest::WindowGl {
 protected:
  void SetUp() override {
    WindowGl::SetUp();
    if (HasFatalFailure()) return;
    gwFontWindowOpsSet(gwFontWindowOpsStandIns());
    font_ = gwFontCreateStock(nullptr, nullptr, kGwFontSourceBuiltin);
    ASSERT_TRUE(font_ && font_->built == 1);
    __sobjDrawFrameSet(frame);
    __sobj_counters_reset();
    set_.editing = 1;
    set_.enabled = 1;
  }
  void TearDown() override {
    for (auto& [w, o] : objects_) {
      __sobj_release(o);
      delete w;
    }
    __sobjDrawFrameSet(__sobjDrawFrameStandIn());
    gwFontRelease(font_);
    WindowGl::TearDown();
  }

  // An object of the set with a widget record the draw operations read.
  gWgt* make(int32_t kind, std::vector<float> pts, const SobjBandStyle* band = nullptr) {
    SobjRecord* o = __sobj_create(kind);
    DataBlockE data;
    data.count = static_cast<uint32_t>(pts.size() / 2);
    data.data = pts.data();
    data.elemSize = 2;
    SobjInput in;
    in.kind = kind;
    in.data = &data;
    in.components = 2;
    in.x0 = pts[0];
    in.y0 = pts[1];
    in.x1 = pts[pts.size() - 2] + 1;
    in.y1 = pts.back();
    EXPECT_EQ(__sobj_rebuild(o, &in, band), 1);
    o->set = &set_;
    auto* w = new gWgt{};
    w->user = o;
    w->window = window_;
    w->font = font_;
    o->widget = w;
    objects_.push_back({w, o});
    return w;
  }
  static SobjRecord* obj(gWgt* w) { return static_cast<SobjRecord*>(w->user); }

  static void paint(gWgt* w) {
    projection();
    __sobj_draw_func(obj(w))(w);
    glLoadIdentity();
  }

  gwFont* font_ = nullptr;
  SobjSet set_;
  std::vector<std::pair<gWgt*, SobjRecord*>> objects_;
};

constexpr SobjBandStyle kNoBand = {0, 1, 0, 0, 2};

TEST_F(DrawGl, LineColoursBySchemeAndFillMode) {
  gWgt* w = make(kSobjPolyLine, {20, 40, 200, 40}, &kNoBand);
  ASSERT_EQ(obj(w)->bandStyle.widthLess1, 0u);
  struct Case {
    const char* what;
    bool current;
    uint32_t editing;
    int pressed;
    RGB colour;
  } cases[] = {
      {"not current", false, 1, 0, {255, 0, 102}},
      {"current, flag 1", true, 1, 0, {153, 230, 255}},
      {"current, flag 0", true, 0, 0, {255, 204, 102}},
      {"current, pressed", true, 1, 1, {230, 255, 255}},
  };
  for (const Case& c : cases) {
    set_.current = c.current ? obj(w) : nullptr;
    set_.editing = c.editing;
    w->pressed = c.pressed;
    clear();
    paint(w);
    EXPECT_GE(count(picture(), c.colour), 170) << c.what;
  }
  // Fill mode 1 with the default band: nothing inverted, the pixels keep the shape colour.
  set_.current = nullptr;
  w->pressed = 0;
  gWgt* banded = make(kSobjPolyLine, {20, 80, 200, 80});
  ASSERT_EQ(obj(banded)->bandStyle.widthLess1, 8u);
  set_.fillMode = 1;
  clear();
  paint(banded);
  std::vector<uint8_t> px = picture();
  EXPECT_GE(count(px, {255, 0, 102}, 0, 76, kW, 84), 170);
  EXPECT_GE(count(px, {230, 0, 77}), 170 * 7) << "the band in its own colour";

  // Fill mode 0: the band (0.9, 0, 0.3) over black stays itself; the shape (1, 0, 0.4) over the
  // band becomes (1 - 0.9, 0, 0.4 * (1 - 0.3)) = (0.1, 0, 0.28): (26, 0, 71).
  set_.fillMode = 0;
  clear();
  paint(banded);
  px = picture();
  EXPECT_GE(count(px, {26, 0, 71}, 0, 76, kW, 84), 170);
  EXPECT_GE(count(px, {230, 0, 77}), 170 * 7);
}

// A frame of Point objects draws them all in one GL state: a colour changed between two draws
// makes llvmpipe keep one more state, a 64 KiB block, in the frame until the next one starts,
// and Point objects one after another then each kept one (the heap of a frame of 200 grew by
// 12 MiB). Drawn over black, the plus signs keep their colours: (1, 0.4, 0.4), the selected ones
// (0.3, 1, 1), 16 pixels each besides the crossing, which the inverse drawing covers twice.
TEST_F(DrawGl, PointObjectsOfAFrameShareOneRendererState) {
  constexpr int kObjects = 200, kSelectedEvery = 10;
  std::vector<gWgt*> points;
  for (int i = 0; i < kObjects; ++i) {
    const float x = static_cast<float>(6 + 12 * (i % 20)), y = static_cast<float>(6 + 12 * (i / 20));
    points.push_back(make(kSobjPoint, {x, y}));
    obj(points.back())->selected = i % kSelectedEvery == 0 ? -1 : 0;
  }
  const auto heap = [] {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
  };
  // The first frame lets the driver compile its shaders; a frame's storage is let go when the next
  // frame starts.
  clear();
  for (gWgt* w : points) paint(w);
  glFinish();
  clear();
  paint(points[1]);
  glFinish();
  const double one = heap();
  clear();
  for (gWgt* w : points) paint(w);
  glFinish();
  const double perObject = (heap() - one) / kObjects;
  EXPECT_LT(perObject, 16 * 1024.0) << "bytes the renderer keeps for each Point object of a frame";
  const std::vector<uint8_t> px = picture();
  EXPECT_EQ(count(px, {255, 102, 102}), 16 * (kObjects - kObjects / kSelectedEvery));
  EXPECT_EQ(count(px, {77, 255, 255}), 16 * (kObjects / kSelectedEvery));
  expectStateBack("Point frame");
}

// A bent PolyLine's band is its segments' quads (in edit mode 0 each offset along the first
// segment's normal): the space inside the bend stays empty (drawn as one polygon the quads
// filled it), and in fill mode 3 each quad is outlined.
TEST_F(DrawGl, BentPolyLineBandIsItsSegmentsQuads) {
  gWgt* w = make(kSobjPolyLine, {30, 20, 150, 20, 200, 110});
  ASSERT_EQ(obj(w)->bandStyle.widthLess1, 8u);
  ASSERT_EQ(obj(w)->image.band.count, 8u);
  const RGB band = {230, 0, 77};
  for (int fill : {1, 3}) {
    set_.fillMode = fill;
    clear();
    paint(w);
    const std::vector<uint8_t> px = picture();
    EXPECT_GE(count(px, band, 40, 12, 140, 28), fill == 1 ? 100 * 7 : 2 * 100) << "first segment, fill " << fill;
    EXPECT_GE(count(px, band, 155, 30, 195, 100), fill == 1 ? 60 * 4 : 100) << "second segment, fill " << fill;
    EXPECT_EQ(count(px, band, 80, 40, 130, 60), 0) << "inside the bend, fill " << fill;
  }
  expectStateBack("bent band");
}

// A Rect with its default band and no slice-cell owner: the band's region is the ring around
// it, so the inside is inverted once, by the shape (not current: (1, 0, 0.4) over black).
TEST_F(DrawGl, RectBandIsCutOutOfItsFill) {
  gWgt* w = make(kSobjRect, {60, 30, 140, 90});
  ASSERT_NE(obj(w)->bandStyle.widthLess1, 0u);
  ASSERT_EQ(obj(w)->owner, nullptr);
  clear();
  paint(w);
  const std::vector<uint8_t> px = picture();
  EXPECT_GE(count(px, {255, 0, 102}, 62, 32, 138, 88), 70 * 50) << "the inside, inverted once";
  EXPECT_GE(count(px, {153, 102, 204}, 50, 20, 150, 100), 8 * 60) << "the ring in the area band colour";
}

TEST_F(DrawGl, StateIsBackAfterEveryOperation) {
  const SobjBandStyle band = {4, 3, 2, 0, 2};
  std::vector<gWgt*> all = {
      make(kSobjPoint, {10, 10, 30, 12}),         make(kSobjPolyLine, {10, 30, 60, 50, 90, 30}),
      make(kSobjCurve, {10, 60, 40, 90, 80, 60}), make(kSobjRect, {100, 10, 140, 40}, &band),
      make(kSobjEllipse, {150, 10, 200, 50}),     make(kSobjPolygon, {100, 60, 140, 100, 90, 110}),
  };
  set_.mode = 1;
  set_.labelMode = 3;
  for (int fill : {0, 1, 2, 3}) {
    set_.fillMode = fill;
    for (gWgt* w : all) {
      set_.current = obj(w);
      obj(w)->selected = -1;
      clear();
      paint(w);
      expectStateBack((std::string(__sobj_kind_name(obj(w)->kind)) + " fill " + std::to_string(fill)).c_str());
    }
  }
  // Fill mode 3 on a Rect: outlines only, then GL_FILL again.
  set_.fillMode = 3;
  set_.current = nullptr;
  set_.labelMode = 0;
  clear();
  paint(all[3]);
  const std::vector<uint8_t> px = picture();
  const uint8_t* inside = &px[(size_t(25) * kW + 120) * 4];
  EXPECT_EQ(inside[0] + inside[1] + inside[2], 0) << "the Rect's inside stays empty in outline mode";
  expectStateBack("Rect outline");
}

// The pick pass: 1 when the object's picking draw reaches window point (x, y) (y from the top).
int hits(gWgt* w, int x, int y) {
  if (!plat::glPickBegin(plat::glCurrentWindow())) return -1;
  GLint viewport[4] = {0, 0, kW, kH};
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPickMatrix(x + 0.5, kH - y - 0.5, 1, 1, viewport);
  glOrtho(0, kW, kH, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  plat::glPickName(1);
  w->window->picking = 1;
  __sobj_draw_func(static_cast<SobjRecord*>(w->user))(w);
  w->window->picking = 0;
  glLoadIdentity();
  uint32_t name = 0;
  return plat::glPickEnd(&name) ? 1 : 0;
}

TEST_F(DrawGl, PickPassPicksWhatShows) {
  // A Rect drawn right to left and upwards is picked inside its box, and only there.
  gWgt* back = make(kSobjRect, {100, 50, 60, 20});
  EXPECT_EQ(hits(back, 80, 30), 1);
  EXPECT_EQ(hits(back, 110, 30), 0);
  EXPECT_EQ(hits(back, 80, 55), 0);
  // One that reaches beyond the view's right edge is picked inside the view.
  gWgt* edge = make(kSobjRect, {230, 60, 300, 90});
  EXPECT_EQ(hits(edge, 250, 70), 1);
  // Drawn from beyond the right edge back into the view: its first corner lies outside, and it
  // is still picked where it shows.
  gWgt* fromOutside = make(kSobjRect, {300, 95, 200, 120});
  EXPECT_EQ(hits(fromOutside, 240, 100), 1);
  // Line kinds through their strip; a point of the polyline away from it misses.
  gWgt* line = make(kSobjPolyLine, {10, 100, 100, 100});
  EXPECT_EQ(hits(line, 50, 100), 1);
  EXPECT_EQ(hits(line, 50, 110), 0);
  expectStateBack("pick pass");
}

TEST_F(DrawGl, LinePointsOfTheObjectBeingEntered) {
  clear();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kW, kH, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(10.5f, 10.5f, 0);
  glColor3f(1, 1, 1);
  DrawLinePoints(20, 7);  // a slanted line: single points, the end not included
  glLoadIdentity();
  const std::vector<uint8_t> px = picture();
  const int n = count(px, {255, 255, 255});
  EXPECT_GE(n, 19);
  EXPECT_LE(n, 21);
}

TEST_F(DrawGl, StatisticsLinesWrittenAndLaidOut) {
  // The list's own record, as the draw cell's statistics list keeps it.
  wgtMListCtrl ctrl{};
  ctrl.font = font_;
  gWgt widget{};
  widget.kind = kWgtKindMList;
  widget.user = &ctrl;
  gWgt* list = &widget;
  std::vector<const char*> names(kStatLines, "n");
  ASSERT_EQ(wgtMListSetRows(list, 0, names.data(), kStatLines - 1), 1);
  const wgtMListCtrl* c = &ctrl;
  SliceStatValues v{};
  v.count = 7;
  v.mean = 2.5;
  v.gaussProb = 40;
  EXPECT_EQ(__stat_TextUpdate(list, &v), 0) << "a list of 24 lines is left alone";
  EXPECT_EQ(c->rows[0].cells[1].text, nullptr);
  ASSERT_EQ(wgtMListSetRows(list, 0, names.data(), kStatLines), 1);
  ASSERT_EQ(__stat_TextUpdate(list, &v), 1);
  EXPECT_STREQ(c->rows[0].cells[1].text.c_str(), "7");
  EXPECT_STREQ(c->rows[8].cells[1].text.c_str(), "2.5");
  EXPECT_STREQ(c->rows[24].cells[1].text.c_str(), "Ok (40%)");
  EXPECT_GT(c->rows[24].cells[1].width, c->rows[0].cells[1].width);
  EXPECT_EQ(__stat_TextUpdate(nullptr, &v), 0);
  wgtMListRowsFree(&ctrl);
}

// Label boxes stay inside the gliph: one that would cross the right edge ends exactly there; an
// anchor left of the gliph shows none.
TEST_F(DrawGl, LabelBoxKeptInsideTheGliph) {
  set_.labelMode = 2;
  gWgt* nearEdge = make(kSobjRect, {200, 20, 250, 40});
  clear();
  paint(nearEdge);
  std::vector<uint8_t> px = picture();
  int right = -1, rows = 0;
  for (int y = 0; y < kH; ++y) {
    bool any = false;
    for (int x = 0; x < kW; ++x) {
      const uint8_t* p = &px[(size_t(y) * kW + x) * 4];
      if (p[0] == 255 && p[1] == 255 && std::abs(p[2] - 191) <= 1) {
        right = std::max(right, x);
        any = true;
      }
    }
    rows += any;
  }
  EXPECT_EQ(right, kW - 1);
  EXPECT_GT(rows, 8);
  gWgt* leftOut = make(kSobjRect, {-60, 20, -50, 40});
  clear();
  paint(leftOut);
  EXPECT_EQ(count(picture(), {255, 255, 191}), 0);
}

TEST_F(DrawGl, LabelOnItsBoxAndScreenshot) {
  gWgt* line = make(kSobjPolyLine, {20, 20, 120, 20});
  gWgt* rect = make(kSobjRect, {140, 20, 200, 60});
  gWgt* el = make(kSobjEllipse, {30, 60, 90, 100});
  make(kSobjPoint, {220, 100, 230, 110});
  set_.labelMode = 2;
  set_.current = obj(rect);
  clear();
  for (auto& [w, o] : objects_) paint(w);
  const std::vector<uint8_t> px = picture();
  EXPECT_GE(count(px, {255, 255, 191}), 3 * 200) << "three label boxes in (1, 1, 0.749)";
  save("sobjdraw_objects.ppm");
  (void)line;
  (void)el;
}

// A label drawn as one quad from the font's textures gives the pixels of its box rectangle and
// the glyph lists over it, at fractional places, with one and two lines, with text that runs
// past its box, over a picture that is not uniform, and with the clip planes of the gliph
// (a box they cut is drawn the long way, the same as before).
TEST_F(DrawGl, LabelQuadGivesTheBoxAndGlyphListPixels) {
  make(kSobjRect, {10.3f, 8.7f, 60.1f, 30.2f});
  make(kSobjPolyLine, {20.5f, 60.25f, 90.75f, 70.5f, 120.0f, 64.0f});
  make(kSobjCurve, {130.6f, 40.4f, 170.0f, 20.0f, 200.3f, 55.9f});
  make(kSobjEllipse, {150.0f, 80.0f, 190.5f, 100.5f});
  make(kSobjRect, {200.0f, 90.0f, 250.0f, 110.0f});  // its label is cut by the lower plane
  const auto draw = [&](int atlas, int mode) {
    gwFontAtlasEnable(atlas);
    set_.labelMode = mode;
    projection();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);  // a ramp under the labels: a pixel the quad leaves alone keeps its own
    glColor3f(0.1f, 0.2f, 0.9f);
    glVertex2f(0, 0);
    glColor3f(0.9f, 0.1f, 0.2f);
    glVertex2f(kW, 0);
    glColor3f(0.3f, 0.8f, 0.1f);
    glVertex2f(kW, kH);
    glColor3f(0.6f, 0.6f, 0.6f);
    glVertex2f(0, kH);
    glEnd();
    const double planes[4][4] = {{0, 1, 0, 0}, {0, -1, 0, kH - 10}, {1, 0, 0, 0}, {-1, 0, 0, kW}};
    for (int i = 0; i < 4; ++i) glClipPlane(GL_CLIP_PLANE0 + i, planes[i]);
    for (auto& [w, o] : objects_) paint(w);
    gwFontAtlasEnable(1);
    return picture();
  };
  for (int mode : {2, 3}) {
    const std::vector<uint8_t> lists = draw(0, mode);
    const size_t before = __gwFontAtlasLabels(font_->atlas);
    const std::vector<uint8_t> quads = draw(1, mode);
    EXPECT_GT(__gwFontAtlasLabels(font_->atlas), before) << "label mode " << mode << ": the quads were drawn";
    const std::vector<uint8_t> again = draw(1, mode);  // from the kept textures
    int differ = 0, differAgain = 0;
    for (size_t i = 0; i < lists.size(); ++i) {
      differ += lists[i] != quads[i];
      differAgain += lists[i] != again[i];
    }
    EXPECT_EQ(differ, 0) << "label mode " << mode;
    EXPECT_EQ(differAgain, 0) << "label mode " << mode;
    EXPECT_GE(count(quads, {255, 255, 191}), 4 * 150) << "label mode " << mode;
  }
  expectStateBack("labels");
}


// The shape before the edit is drawn around its own centre, and neither it nor the statistics
// marker's circle allocates while the frame is drawn.
TEST_F(DrawGl, EditCopyAndMarkerOutlinesDrawWithoutAllocating) {
  gWgt* w = make(kSobjEllipse, {150, 30, 190, 70});
  SobjRecord* o = obj(w);
  float before[4] = {40, 30, 80, 70};
  o->editCopy.data = before;
  o->editCopy.count = 2;
  o->editCopy.elemSize = 2;
  o->marker[0] = 200;
  o->marker[1] = 100;
  o->marker[2] = 12.0f;
  set_.current = o;
  set_.moved = 1;
  // The first frame lets the GL driver compile its shaders for this state (with allocations of its
  // own); the second is counted.
  clear();
  paint(w);
  clear();
  gNews = 0;
  gCountNews = true;
  paint(w);
  glFinish();
  gCountNews = false;
  o->editCopy.data = nullptr;
  o->editCopy.count = 0;
  EXPECT_EQ(gNews, 0);
  const std::vector<uint8_t> px = picture();
  // The edit copy's outline in (0.7, 0.6, 1.0) over black: its ends lie 20 pixels either side of
  // the centre (60, 50).
  const RGB copy{178, 153, 255};
  EXPECT_GT(count(px, copy, 38, 28, 83, 73), 80);
  EXPECT_GT(count(px, copy, 78, 45, 83, 56), 0);
  EXPECT_GT(count(px, copy, 38, 45, 43, 56), 0);
  EXPECT_EQ(count(px, copy, 55, 45, 66, 56), 0);
  expectStateBack("edit copy");
}

// A Curve's inner vertices are pickable while it is current, whatever the editing mode.
TEST_F(DrawGl, CurveInnerVerticesArePickableInEveryMode) {
  gWgt* w = make(kSobjCurve, {20, 20, 60, 90, 100, 20, 140, 90});
  SobjRecord* o = obj(w);
  o->image.path.count = 0;  // only the vertices can be hit
  set_.current = o;
  for (uint32_t mode : {0u, 1u, 6u}) {
    set_.mode = mode;
    EXPECT_EQ(hits(w, 60, 90), 1) << mode;
    EXPECT_EQ(hits(w, 80, 60), 0) << mode;
  }
  set_.current = nullptr;
  EXPECT_EQ(hits(w, 60, 90), 0);
}

}  // namespace
