// The draw area without a display: hosting of draw cells, the window's layout on resize and
// the rulers' origins and labels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graph/board.h"
#include "area/area.h"
#include "area/lens.h"
#include "area/rulers.h"
#include "gw/gw.h"
#include "gw/input.h"
#include "gw/key.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/platform.h"
#include "tests/view/support_view.h"
#include "view/imagegeom.h"
#include "view/imageinput.h"

namespace {

class AreaNull : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(plat::init(plat::kBackendNull), 1);
    ASSERT_NE(gwInit(nullptr), nullptr);
    DrawAreaRegister();
  }
  void TearDown() override {
    __board_free(&board_);
    gwExit();
    plat::shutdown();
  }
  gwWindow* open(int w, int h) {
    gwWindow* win = gwWindowCreate(0, 0, w, h, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
    if (!win || gwWindowOpen(win, "area", kGwStyleShown) != 1) return nullptr;
    return win;
  }
  Board board_{};
};

TEST_F(AreaNull, TenDrawCellsAtMost) {
  CellDrawArea* area = __cell_draw_area_create(&board_, nullptr);
  ASSERT_NE(area, nullptr);
  std::vector<CellDraw*> cells;
  for (int i = 0; i < 11; ++i) cells.push_back(__cell_draw_create(&board_));
  // Slot 0 and slot 11 take the first free one.
  EXPECT_EQ(__drawAreaCellAttach(area, cells[0], 0), 1);
  EXPECT_EQ(area->slots[0], cells[0]);
  EXPECT_EQ(__drawAreaCellAttach(area, cells[1], 11), 1);
  EXPECT_EQ(area->slots[1], cells[1]);
  EXPECT_EQ(__drawAreaCellAttach(area, cells[2], 7), 1);
  EXPECT_EQ(area->slots[6], cells[2]);
  for (int i = 3; i < 10; ++i) EXPECT_EQ(__drawAreaCellAttach(area, cells[i], 0), 1) << i;
  EXPECT_EQ(area->current, cells[0]);
  EXPECT_EQ(area->axesInUse, &cells[0]->axes);
  // The eleventh is refused and changes nothing.
  CellDraw* before[kAreaSlots];
  std::copy(std::begin(area->slots), std::end(area->slots), before);
  EXPECT_EQ(__drawAreaCellAttach(area, cells[10], 3), 0);
  EXPECT_TRUE(std::equal(std::begin(area->slots), std::end(area->slots), before));
  EXPECT_EQ(cells[10]->area, nullptr);
  // Detaching the current cell leaves no current cell; the lowest occupied slot stands next.
  __drawAreaCellDetach(area, cells[0]);
  EXPECT_EQ(area->current, nullptr);
  EXPECT_EQ(area->axesInUse, &area->axes);
  EXPECT_EQ(cells[0]->area, nullptr);
  EXPECT_EQ(__drawAreaCellCurrent(area), cells[1]);
}

TEST_F(AreaNull, TheCanvasFollowsTheWindow) {
  gwWindow* win = open(600, 400);
  ASSERT_NE(win, nullptr);
  CellDrawArea* area = __cell_draw_area_create(&board_, nullptr);
  ASSERT_EQ(__drawAreaWindowBuild(area, win), 1);
  ASSERT_NE(area->canvas, nullptr);
  EXPECT_EQ(area->marginH, 16.0f);
  EXPECT_EQ(area->marginV, 80.0f);
  EXPECT_EQ(area->canvas->x, 15.0f);
  EXPECT_EQ(area->canvas->y, 32.0f);
  EXPECT_EQ(area->canvas->w, 584.0f);
  EXPECT_EQ(area->canvas->h, 320.0f);
  EXPECT_EQ(area->rulers[kRulerH]->w, 584.0f);
  EXPECT_EQ(area->rulers[kRulerV]->h, 320.0f);
  EXPECT_EQ(area->rulers[kRulerH2]->visible, 0);
  // The window calls the area's own callbacks.
  EXPECT_EQ(win->onResize, __drawAreaLayoutCb);
  EXPECT_EQ(win->onDoubleClick, __drawAreaPlacement);
  EXPECT_EQ(win->onKeyDown, static_cast<gwWindowKeyFn>(__drawAreaKeyCb));
  EXPECT_EQ(win->onKeyUp, static_cast<gwWindowKeyFn>(__drawAreaInputCb));
  // A draw cell hosted later gets its gliph on the canvas.
  CellDraw* cell = __cell_draw_create(&board_);
  ASSERT_EQ(__drawAreaCellAttach(area, cell, 0), 1);
  ASSERT_EQ(__cell_draw_gliph_build(cell, win), 1);
  EXPECT_EQ(cell->gliph->x, 18.0f);
  EXPECT_EQ(cell->gliph->y, 35.0f);
  EXPECT_EQ(cell->gliphW, 579);
  EXPECT_EQ(cell->gliphH, 316);
  struct Case {
    int w, h;
    float canvasW, canvasH;
  };
  const Case cases[] = {{800, 500, 784.0f, 420.0f}, {10, 50, 1.0f, 1.0f}, {16, 80, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    win->width = c.w;
    win->height = c.h;
    EXPECT_EQ(__drawAreaLayout(win, nullptr), 1);
    EXPECT_EQ(area->canvas->w, c.canvasW) << c.w;
    EXPECT_EQ(area->canvas->h, c.canvasH) << c.h;
  }
  win->width = 800;
  win->height = 500;
  __drawAreaLayout(win, nullptr);
  EXPECT_EQ(cell->gliphW, 779);
  EXPECT_EQ(cell->gliphH, 416);
}

TEST(Rulers, OriginsAndPixelLabels) {
  AxisStatePair pair;
  __drawAxisStateInit(&pair);
  auto texts = [](const AxisRecord& axis, double origin, double length, bool vertical = false) {
    const RulerOrigin o = __drawRulerOrigin(origin, axis.step, length, vertical && (axis.flags & kAxisReversed));
    std::vector<std::string> out;
    for (const RulerLabel& l : __drawRulerLabels(axis, o, length, vertical, false, nullptr, nullptr))
      out.push_back(std::to_string(int(l.at)) + ":" + l.text);
    return out;
  };
  // A fresh pair: pixel labels every 100 pixels.
  EXPECT_EQ(texts(pair.x, 0.0, 350.0), (std::vector<std::string>{"0:0", "100:100", "200:200", "300:300"}));
  // An origin of -250 moves by two whole steps: the first tick at 50 reads 300.
  const RulerOrigin o = __drawRulerOrigin(-250.0, 100.0, 500.0, false);
  EXPECT_EQ(o.n, 2);
  EXPECT_EQ(o.o, -50.0);
  EXPECT_EQ(texts(pair.x, -250.0, 260.0), (std::vector<std::string>{"50:300", "150:400", "250:500"}));
  // An origin beyond the ruler draws nothing; a label step of 0 draws no labels.
  EXPECT_TRUE(__drawRulerOrigin(-10.0, 100.0, 80.0, true).o < 80.0);
  EXPECT_TRUE(__drawRulerOrigin(450.0, 100.0, 40.0, true).none);
  AxisRecord none = pair.x;
  none.labelStep.pixels = 0;
  EXPECT_TRUE(texts(none, 0.0, 300.0).empty());
  // A reversed vertical axis is always reduced and counts down.
  AxisRecord rev = pair.y;
  rev.flags |= kAxisReversed;
  EXPECT_EQ(texts(rev, 130.0, 250.0, true), (std::vector<std::string>{"30:100", "130:0", "230:-100"}));
}

TEST(Rulers, ValueLabels) {
  struct Case {
    double v;
    const char* h;
    const char* v8;
  };
  const Case cases[] = {
      {1.0, "1", "1"},        {0.25, "0.25", "0.25"},  {1.5, "1.5", "1.5"},     {12.0, "12", "12"},
      {-3.25, "-3.25", "-3.25"}, {-1.0, "-1", "-1"},   {123.456, "123.46", "123.456"},
      {0.1, "0.1", "0.1"},    {1e10, "10000000000", "1e+10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(__drawRulerLabelValueH(c.v), c.h) << c.v;
    EXPECT_EQ(__drawRulerLabelValueV(c.v), c.v8) << c.v;
  }
  EXPECT_EQ(__drawRulerLabelPixels(-2147483648LL - 100), "-2147483748");
}

TEST_F(AreaNull, PaintersFollowTheMasters) {
  gwWindow* win = open(600, 400);
  ASSERT_NE(win, nullptr);
  CellDrawArea* area = __cell_draw_area_create(&board_, nullptr);
  ASSERT_EQ(__drawAreaWindowBuild(area, win), 1);
  EXPECT_EQ(area->rulers[kRulerH]->draw, __drawRulerHPaint);
  EXPECT_EQ(area->rulers[kRulerV2]->draw, __drawRulerVPaint);
  area->axes.gridMaster = 1;
  __drawAreaRulerPaintersSet(area);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(area->rulers[i]->draw, i >= kRulerV ? __drawRulerVPaintGrid : __drawRulerHPaintGrid) << i;
}

// The cursor button in the ruler corner: held down, it shows the cursor; its release is
// heard wherever the pointer is, and it never moves. Its symbol has its own colour pair.
TEST_F(AreaNull, TheCursorButton) {
  gwWindow* win = open(600, 400);
  ASSERT_NE(win, nullptr);
  CellDrawArea* area = __cell_draw_area_create(&board_, nullptr);
  // Whatever corner the pages were built in last, the button stands top-left.
  gwGrpSelectorSet(win, kGwSelectorBottomLeft);
  ASSERT_EQ(__drawAreaWindowBuild(area, win), 1);
  gWgt* b = area->cursorButton;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->style & kGwSelectorMask, 0x24000u);
  EXPECT_TRUE(b->style & kGwStyleCommandOnRelease);
  EXPECT_FALSE(b->style & kGwStyleToggle) << "a held button, not a two-state one";
  EXPECT_EQ(b->flags & 0x8000u, 0x8000u);
  EXPECT_EQ(b->flags & (kGwDragX | kGwDragY), 0u);
  EXPECT_TRUE(b->text.align & kGwAlignOwnTextColors);
  EXPECT_EQ(b->color, 0x4343434u);
  EXPECT_EQ(b->text.baseColor, 0x440407Fu);
  EXPECT_EQ(b->text.baseShade, 0x420207Fu);
  EXPECT_EQ(b->x, 0.0f);
  EXPECT_EQ(b->y, 17.0f);  // top margin less 15
  EXPECT_EQ(b->cursor, b->cursorAlt);
  // With a current draw cell: pressed, the cursor changes; released, the default comes back.
  CellDraw* cell = __cell_draw_create(&board_);
  ASSERT_EQ(__drawAreaCellAttach(area, cell, 0), 1);
  ASSERT_NE(b->command, nullptr);
  b->pressed = 1;
  b->command(b, b->user);
  EXPECT_NE(b->cursor, b->cursorAlt);
  b->pressed = 0;
  b->command(b, b->user);
  EXPECT_EQ(b->cursor, b->cursorAlt);
}

// A double click on the window's background toggles it maximised and back.
TEST_F(AreaNull, PlacementTogglesMaximised) {
  gwWindow* win = open(600, 400);
  ASSERT_NE(win, nullptr);
  CellDrawArea* area = __cell_draw_area_create(&board_, nullptr);
  ASSERT_EQ(__drawAreaWindowBuild(area, win), 1);
  ASSERT_NE(win->onDoubleClick, nullptr);
  EXPECT_FALSE(win->state & kGwStateMaximized);
  win->onDoubleClick(win);
  EXPECT_TRUE(win->state & kGwStateMaximized);
  win->onDoubleClick(win);
  EXPECT_FALSE(win->state & kGwStateMaximized);
}

// The keys that work the axis switches of the pair in use (here the area's own, without a
// draw cell), each switch mirrored in the record's saved flags, and D for whole-number
// read-outs on X.
TEST_F(AreaNull, AxisSwitchKeys) {
  gwWindow* win = open(600, 400);
  ASSERT_NE(win, nullptr);
  CellDrawArea* area = __cell_draw_area_create(&board_, nullptr);
  ASSERT_EQ(__drawAreaWindowBuild(area, win), 1);
  AxisRecord& x = area->axes.x;
  AxisRecord& y = area->axes.y;
  struct Step {
    uint32_t key;
    bool xOn, yOn;
    uint32_t ySaved;
  };
  // From both off: '+' turns both on, again both off; '\\' and '-' toggle one each. X going
  // off while Y is on with nothing saved leaves Y's switch saved.
  const Step steps[] = {
      {0xBB, true, true, 0x2},  {0xBB, false, false, 0},  {0xBD, false, true, 0x2}, {0xBB, true, true, 0x2},
      {0xDC, false, true, 0x2}, {0xDC, true, true, 0x2},
  };
  x.flags = y.flags = x.savedFlags = y.savedFlags = 0;
  for (const Step& s : steps) {
    EXPECT_EQ(__drawAreaKeyCb(win, s.key), 1) << std::hex << s.key;
    EXPECT_EQ((x.flags & 0x2u) != 0, s.xOn) << std::hex << s.key;
    EXPECT_EQ((y.flags & 0x2u) != 0, s.yOn) << std::hex << s.key;
    EXPECT_EQ(x.savedFlags & 0x2u, x.flags & 0x2u) << "mirrored";
    EXPECT_EQ(y.savedFlags, s.ySaved) << std::hex << s.key;
  }
  // Y's saved flags 0 while it is on, X switched off: Y's switch is saved again.
  x.flags = y.flags = 0x2;
  x.savedFlags = 0x2;
  y.savedFlags = 0;
  EXPECT_EQ(__drawAreaKeyCb(win, 0xDC), 1);
  EXPECT_EQ(y.savedFlags, 0x2u);
  // With a modifier the keys are not the switches.
  EXPECT_EQ(__drawAreaKeyCb(win, 0xBB | kGwKeyLCtrl), 0);
  EXPECT_EQ(y.flags & 0x2u, 0x2u);
  const uint32_t whole = x.flags & 0x1000u;
  EXPECT_EQ(__drawAreaKeyCb(win, 'D'), 1);
  EXPECT_NE(x.flags & 0x1000u, whole);
  EXPECT_EQ(__drawAreaKeyCb(win, 'D'), 1);
  EXPECT_EQ(x.flags & 0x1000u, whole);
  EXPECT_EQ(__drawAreaKeyCb(win, 'Q'), 0);
}

// Fonts belong to one window's context: two area windows get one each, a third none.
TEST_F(AreaNull, TwoAreaWindowsHaveFontsAThirdNone) {
  gwWindow* wins[3];
  for (gwWindow*& w : wins) ASSERT_NE(w = open(300, 200), nullptr);
  gwFont* first = __drawAreaFontGet(wins[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(__drawAreaFontGet(wins[0]), first) << "cached for its window";
  gwFont* second = __drawAreaFontGet(wins[1]);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(__drawAreaFontGet(wins[2]), nullptr);
  __drawAreaFontsRelease(wins[0], nullptr);
  EXPECT_NE(__drawAreaFontGet(wins[2]), nullptr) << "released slots are free again";
  __drawAreaFontsRelease(wins[2], nullptr);
}

// Below zoom 1 the lens's square is kept within the canvas room the area window has in its
// board window, which the column on the left and the row at the foot take from.
TEST_F(AreaNull, ASmallZoomKeepsTheLensWithinTheBoardWindowsCanvasRoom) {
  gwWindow* parent = open(500, 400);
  ASSERT_NE(parent, nullptr);
  board_.windows[0].window = parent;
  board_.windows[0].leftWidth = 120;
  board_.windows[0].bottomHeight = 90;
  gwWindow* win = gwWindowCreate(120, 0, 380, 310, parent, nullptr, kGwStyleChild | kGwStyleShown);
  ASSERT_NE(win, nullptr);
  ASSERT_EQ(gwWindowOpen(win, "area", kGwStyleShown), 1);
  CellDrawArea* area = __cell_draw_area_create(&board_, nullptr);
  ASSERT_EQ(__drawAreaWindowBuild(area, win), 1);
  CellDraw* cell = __cell_draw_create(&board_);
  ASSERT_EQ(__drawAreaCellAttach(area, cell, 0), 1);
  ASSERT_EQ(__cell_draw_gliph_build(cell, win), 1);
  ASSERT_EQ(area->marginH, 16.0f);
  ASSERT_EQ(area->marginV, 80.0f);
  EXPECT_EQ(__drawLensMaxSize(area, 1.0f), 800);
  // Across 500 - 16 - 120 - 1 = 363, down 400 - 80 - 90 + 1 = 231.
  EXPECT_EQ(__drawLensMaxSize(area, 0.5f), 231);
  board_.windows[0].bottomHeight = 0;
  EXPECT_EQ(__drawLensMaxSize(area, 0.5f), 321);
  board_.windows[0].leftWidth = 200;
  EXPECT_EQ(__drawLensMaxSize(area, 0.5f), 283);
  board_.windows[0] = BoardWindow{};
}

// The first horizontal ruler dragged into the canvas floats and shows its partner in its place;
// let go near the partner it snaps back onto it and hides it. The vertical pair likewise.
TEST_F(AreaNull, ARulerDraggedOffFloatsAndSnapsBack) {
  gwWindow* win = open(600, 400);
  ASSERT_NE(win, nullptr);
  CellDrawArea* area = __cell_draw_area_create(&board_, nullptr);
  ASSERT_EQ(__drawAreaWindowBuild(area, win), 1);
  for (bool vertical : {false, true}) {
    gWgt* R = area->rulers[vertical ? kRulerV : kRulerH];
    gWgt* Q = area->rulers[vertical ? kRulerV2 : kRulerH2];
    const uint32_t fixed = vertical ? kRulerFixedV : kRulerFixedH;
    const uint32_t floating = vertical ? kRulerFloatV : kRulerFloatH;
    ASSERT_EQ(R->kind, fixed);
    ASSERT_NE(R->moved, nullptr) << vertical;
    ASSERT_NE(R->command, nullptr) << vertical;
    const float qx = Q->x, qy = Q->y;
    // Dragged well into the canvas.
    (vertical ? R->x : R->y) += 80.0f;
    R->moved(R);
    EXPECT_EQ(R->kind, floating) << vertical;
    EXPECT_EQ(Q->visible, 1) << vertical;
    // Let go there: it stays floating.
    R->command(R, R->user);
    EXPECT_EQ(R->kind, floating) << vertical;
    // Let go 4 pixels beyond the partner's far edge, a little aside: back onto the partner.
    (vertical ? R->x : R->y) = (vertical ? Q->x + Q->w : Q->y + Q->h) + 4.0f;
    (vertical ? R->y : R->x) += 7.0f;
    win->repaint = kGwRedrawNone;
    R->command(R, R->user);
    // The whole window is repainted: the canvas alone would be painted over the picture.
    EXPECT_EQ(win->repaint, kGwRedrawWhole) << vertical;
    EXPECT_EQ(R->x, qx) << vertical;
    EXPECT_EQ(R->y, qy) << vertical;
    EXPECT_EQ(R->kind, fixed) << vertical;
    EXPECT_EQ(Q->visible, 0) << vertical;
  }
}

uint32_t gMods = 0;
uint32_t fakeMods() { return gMods; }

// The area's window with a draw cell showing a picture, and a selection line being drawn.
class AreaKeys : public viewtest::NullWindowTest {
 protected:
  void SetUp() override {
    viewtest::NullWindowTest::SetUp();
    if (HasFatalFailure()) return;
    DrawAreaRegister();
    area_ = __cell_draw_area_create(&rig_->board, nullptr);
    ASSERT_NE(area_, nullptr);
    ASSERT_EQ(__drawAreaWindowBuild(area_, win_), 1);
    cell_ = __cell_draw_create(&rig_->board);
    ASSERT_EQ(__drawAreaCellAttach(area_, cell_, 0), 1);
    ASSERT_EQ(__cell_draw_gliph_build(cell_, win_), 1);
    Port* p = rig_->port(cell_, viewtest::makeSource(&rig_->board, viewtest::gradient(100, 60), 100, 60));
    ASSERT_EQ(__port_connect(p, cell_), 1);
    g_ = __drawImageCurrent(cell_);
    ASSERT_NE(g_, nullptr);
    gMods = 0;
    gwModReaderSet(fakeMods);
    DrawLineSnap = 1;
    // A line from (100, 50) whose end follows the cross-hair, 10 right and 4 down of it.
    cell_->selLineShown = 1;
    cell_->input.active = 1;
    cell_->input.rubber = 1;
    cell_->input.startX = 100.0f;
    cell_->input.startY = 50.0f;
    g_->crossX = 110.5f;
    g_->crossY = 54.5f;
    __drawImageLineSnap(cell_);
  }
  void TearDown() override {
    gwModReaderSet(nullptr);
    DrawLineSnap = 1;
    viewtest::NullWindowTest::TearDown();
  }
  int down(uint32_t word) { return __drawAreaKeyCb(win_, word); }
  int up(uint32_t word) { return __drawAreaInputCb(win_, word); }

  CellDrawArea* area_ = nullptr;
  CellDraw* cell_ = nullptr;
  ImageGeometry* g_ = nullptr;
};

TEST_F(AreaKeys, ShiftSnapsTheLineOnceAndTheKeysHeldWithItReachThePicture) {
  ASSERT_FLOAT_EQ(cell_->input.cursorY, 54.0f);
  // The Shift press snaps the line and disarms the snap.
  gMods = kGwKeyLShift;
  EXPECT_EQ(down(kGwKeyLShift), 1);
  EXPECT_EQ(DrawLineSnap, 0u);
  EXPECT_FLOAT_EQ(cell_->input.cursorY, 50.0f);
  // Its repeats are taken and change nothing.
  g_->crossY = 60.5f;
  EXPECT_EQ(down(kGwKeyLShift), 1);
  EXPECT_EQ(DrawLineSnap, 0u);
  EXPECT_FLOAT_EQ(cell_->input.cursorY, 50.0f);
  // Shift+Right moves the picture.
  const int32_t px = g_->panX;
  EXPECT_EQ(down(kGwKeyLShift | gwKeyWordOf(kGwKeyRight)), 1);
  EXPECT_EQ(g_->panX, px + 1);
  // The release arms the snap again and lets the line follow the cross-hair.
  gMods = 0;
  g_->crossY = 54.5f;
  EXPECT_EQ(up(kGwKeyLShift), 1);
  EXPECT_EQ(DrawLineSnap, 1u);
  EXPECT_FLOAT_EQ(cell_->input.cursorY, 54.0f);
  // 'R' inverts the snap and arms it while the rubber band is on.
  DrawLineSnap = 0;
  EXPECT_EQ(down('R'), 1);
  EXPECT_EQ(cell_->snapInvert, 1u);
  EXPECT_EQ(DrawLineSnap, 1u);
  EXPECT_FLOAT_EQ(cell_->input.cursorY, 50.0f);
}

// The wheel over a ruler scrolls the picture by a pixel a notch, ten with Ctrl; less than a
// notch scrolls nothing.
TEST_F(AreaKeys, TheWheelOverARulerScrollsThePicture) {
  for (int vertical : {0, 1}) {
    gWgt* r = area_->rulers[vertical ? kRulerV : kRulerH];
    ASSERT_NE(r->wheel, nullptr) << vertical;
    int32_t& pan = vertical ? g_->panY : g_->panX;
    const int32_t before = pan;
    r->wheel(r, 240, 0x8);
    EXPECT_EQ(pan, before + 20) << vertical;
    r->wheel(r, 119, 0);
    EXPECT_EQ(pan, before + 20) << vertical;
    r->wheel(r, -120, 0);
    EXPECT_EQ(pan, before + 19) << vertical;
    EXPECT_EQ((vertical ? cell_->axes.y.origin : cell_->axes.x.origin), double(vertical ? g_->originY : g_->originX));
  }
}

TEST_F(AreaKeys, WithoutASelectionLineShiftIsOnlyTaken) {
  cell_->selLineShown = 0;
  gMods = kGwKeyLShift;
  EXPECT_EQ(down(kGwKeyLShift), 1);
  EXPECT_EQ(DrawLineSnap, 1u);
  EXPECT_FLOAT_EQ(cell_->input.cursorY, 54.0f);
  gMods = 0;
  EXPECT_EQ(up(kGwKeyLShift), 0) << "goes to the cursor shape, which has no use for it";
  EXPECT_EQ(down(0), 1);
  EXPECT_EQ(up(0), 1);
}

}  // namespace
