// The image view's keyboard and cross-hair without a display: the line snap, the jumps and
// bookmarks, moves with Shift, cross-hair steps, Lock, the keypad zoom and the object tools.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <utility>
#include <vector>

#include "app/app.h"
#include "graph/board.h"
#include "gw/gw.h"
#include "gw/input.h"
#include "gw/key.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/input.h"
#include "plat/loop.h"
#include "plat/platform.h"
#include "plat/window.h"
#include "sobj/object.h"
#include "sobj/set.h"
#include "graph_support.h"
#include "support_view.h"
#include "view/graph.h"
#include "view/imagegeom.h"
#include "view/imageinput.h"
#include "view/imageview.h"

namespace {

uint32_t gMods = 0;
uint32_t fakeMods() { return gMods; }

TEST(ImageSnap, HorizontalDiagonalAndVertical) {
  struct Case {
    float dx, dy, ex, ey;
  };
  const Case cases[] = {
      {10, 4, 10, 0},     // ay <= ax / 2
      {10, 12, 7, 7},     // diagonal, d = trunc(10 * 0.7071)
      {10, 25, 0, 25},    // vertical
      {-10, 12, -7, 7},   // the signs follow the difference
      {10, -12, 7, -7},
      {0, 0, 0, 0},       // nothing to snap: a zero difference stays on the start
      {10, 5, 10, 0},     // ay = ax / 2 still horizontal
      {10, 20, 7, 7},     // ay = 2 ax still diagonal
      {10.9f, 4.2f, 10.9f, 0},  // the free coordinate is kept as it is
  };
  const float start[2] = {100.0f, 50.0f};
  for (const Case& c : cases) {
    const float cross[2] = {start[0] + c.dx, start[1] + c.dy};
    float out[2];
    __drawImageSnapPoint(start, cross, 1, out);
    EXPECT_FLOAT_EQ(out[0], start[0] + c.ex) << c.dx << "," << c.dy;
    EXPECT_FLOAT_EQ(out[1], start[1] + c.ey) << c.dx << "," << c.dy;
    __drawImageSnapPoint(start, cross, 0, out);
    EXPECT_FLOAT_EQ(out[0], cross[0]);
    EXPECT_FLOAT_EQ(out[1], cross[1]);
  }
}

TEST(ImageScale, SettingAnAxis) {
  GeomParams p;
  __drawImageScaleSet(&p, 0, 2.6);
  EXPECT_EQ(p.scaledX, 1u);
  EXPECT_EQ(p.scaling, 1u);
  EXPECT_EQ(p.magX, 3);
  EXPECT_DOUBLE_EQ(p.factorX, 1.0 / 2.6);
  __drawImageScaleSet(&p, 1, 0.5);
  EXPECT_EQ(p.magY, 1);
  EXPECT_DOUBLE_EQ(p.factorY, 2.0);
  // One within float noise of 1 is 1; the scaled flag follows the other axis.
  __drawImageScaleSet(&p, 0, 1.0000000000000002);
  EXPECT_EQ(p.scaledX, 0u);
  EXPECT_DOUBLE_EQ(p.scaleX, 1.0);
  EXPECT_EQ(p.scaling, 1u);
  __drawImageScaleSet(&p, 1, -3.0);
  EXPECT_EQ(p.scaledY, 0u);
  EXPECT_EQ(p.scaling, 0u);
}

class ImageKeys : public viewtest::NullWindowTest {
 protected:
  void SetUp() override {
    viewtest::NullWindowTest::SetUp();
    if (HasFatalFailure()) return;
    cell_ = __cell_draw_create(&rig_->board);
    ASSERT_EQ(__cell_draw_gliph_build(cell_, win_), 1);  // 200 x 200
    Port* p = rig_->port(cell_, viewtest::makeSource(&rig_->board, viewtest::gradient(100, 60), 100, 60));
    ASSERT_EQ(__port_connect(p, cell_), 1);
    g_ = __drawImageCurrent(cell_);
    ASSERT_NE(g_, nullptr);
    gMods = 0;
    gwModReaderSet(fakeMods);
  }
  void TearDown() override {
    gwModReaderSet(nullptr);
    viewtest::NullWindowTest::TearDown();
  }
  int key(uint32_t word, uint32_t repeat = 0) {
    const gwInputEvent rec{word, 0, repeat};
    DrawKindHead* k = __drawKindOf(__drawActive(cell_));
    return k && k->event ? k->event(cell_, &rec, 0) : -1;
  }
  static uint32_t special(uint32_t code, uint32_t mods = 0) { return gwKeyWordOf(code) | mods; }

  CellDraw* cell_ = nullptr;
  ImageGeometry* g_ = nullptr;
};

TEST_F(ImageKeys, JumpsAndBookmarks) {
  // 100 x 60 centred in 200 x 200: origin (50, 70).
  ASSERT_EQ(g_->originX, 50);
  ASSERT_EQ(g_->originY, 70);
  cell_->saved.scrollX = 7;
  cell_->saved.scrollY = 9;
  struct Step {
    uint32_t word;
    int32_t sx, sy;
  };
  const Step steps[] = {
      {'1' | kGwKeyCtrl, -50, -70},             // first corner at the gliph's
      {'2' | kGwKeyCtrl, 50, -70},              // -50 + 200 - 100
      {'3' | kGwKeyCtrl, 50, 70},
      {'4' | kGwKeyCtrl, -50, 70},
      {'5' | kGwKeyCtrl, 0, 0},                 // centred
      {'0' | kGwKeyCtrl, 7, 9},                 // back to before the first jump
      {'0' | kGwKeyCtrl, -50, -70},             // the slot is empty: the origin alone
      {'6' | kGwKeyShift, -50, -70},            // bookmark 1 stored here
      {'5' | kGwKeyCtrl, 0, 0},
      {'6' | kGwKeyCtrl, -50, -70},             // and jumped back to
  };
  for (const Step& s : steps) {
    EXPECT_EQ(key(s.word), 1) << std::hex << s.word;
    EXPECT_EQ(cell_->saved.scrollX, s.sx) << std::hex << s.word;
    EXPECT_EQ(cell_->saved.scrollY, s.sy) << std::hex << s.word;
  }
  // An empty bookmark is not this key's: with no peer view nobody takes it.
  EXPECT_EQ(key('9' | kGwKeyCtrl), 0);
}

TEST_F(ImageKeys, MovesWithShiftAndLock) {
  struct Case {
    uint32_t word, repeat;
    int32_t dx, dy;
  };
  const Case cases[] = {
      {special(kGwKeyRight, kGwKeyShift | kGwKeyAlt), 0, 50, 0},  // half the shown width
      {special(kGwKeyDown, kGwKeyShift | kGwKeyAlt), 0, 0, 30},
      {special(kGwKeyPageUp, kGwKeyShift), 0, 0, -30},             // pages always half
      {special(kGwKeyLeft, kGwKeyShift), 0, -1, 0},
      {special(kGwKeyRight, kGwKeyShift | kGwKeyCtrl), 3, 40, 0},  // 10 * 3 + 10
      {special(kGwKeyUp, kGwKeyShift), 2, 0, -3},
  };
  for (const Case& c : cases) {
    const int32_t px = g_->panX, py = g_->panY, ox = g_->originX;
    EXPECT_EQ(key(c.word, c.repeat), 1);
    EXPECT_EQ(g_->panX - px, c.dx) << std::hex << c.word;
    EXPECT_EQ(g_->panY - py, c.dy) << std::hex << c.word;
    EXPECT_EQ(g_->originX - ox, c.dx);
    EXPECT_EQ(cell_->axes.x.origin, g_->originX);
  }
  // Lock: the geometry keys are taken and change nothing.
  ASSERT_EQ(g_->head.geometry, &g_->defaults.geom);
  g_->defaults.words.lock = 1;
  const int32_t px = g_->panX;
  const double sx = g_->head.geometry->scaleX;
  for (uint32_t w : {special(kGwKeyRight, kGwKeyShift | kGwKeyAlt), special(kGwKeyPadAdd), special(9)})
    EXPECT_EQ(key(w), 1);
  EXPECT_EQ(g_->panX, px);
  EXPECT_EQ(g_->head.geometry->scaleX, sx);
  g_->defaults.words.lock = 0;
  g_->panX = INT32_MAX;
  EXPECT_EQ(key(special(kGwKeyRight, kGwKeyShift)), 1);
  EXPECT_EQ(g_->panX, INT32_MAX);  // already at the limit
}

TEST_F(ImageKeys, CrossHairSteps) {
  g_->crossX = 20.5f;
  g_->crossY = 30.5f;
  EXPECT_EQ(key(special(kGwKeyRight)), 1);
  EXPECT_FLOAT_EQ(g_->crossX, 21.5f);
  EXPECT_EQ(key(special(kGwKeyLeft, kGwKeyCtrl)), 1);
  EXPECT_FLOAT_EQ(g_->crossX, 11.5f);
  EXPECT_EQ(key(special(kGwKeyDown), 4), 1);  // 1 * (4 + 1)
  EXPECT_FLOAT_EQ(g_->crossY, 35.5f);
  EXPECT_EQ(key(special(kGwKeyPageUp, kGwKeyCtrl), 1000), 1);  // at most the gliph's width
  EXPECT_FLOAT_EQ(g_->crossY, 35.5f - 200.0f);
  EXPECT_EQ(g_->crossShown, 1u);
  // The read-out follows: the cross-hair's pixel column rounds up.
  EXPECT_FLOAT_EQ(cell_->cursor.px, 12.0f);
}

TEST_F(ImageKeys, KeypadZoomAndF9) {
  GeomParams* p = g_->head.geometry;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(key(special(kGwKeyPadAdd)), 1);
  EXPECT_DOUBLE_EQ(p->scaleX, 1.01);
  EXPECT_DOUBLE_EQ(p->scaleY, 1.01);
  EXPECT_EQ(key(special(kGwKeyPadAdd, kGwKeyShift | kGwKeyAlt)), 1);  // X alone by 0.1
  EXPECT_DOUBLE_EQ(p->scaleX, 1.11);
  EXPECT_DOUBLE_EQ(p->scaleY, 1.01);
  EXPECT_EQ(key(special(kGwKeyPadSubtract, kGwKeyCtrl), 2), 1);  // Y by 3 * 0.01
  EXPECT_DOUBLE_EQ(p->scaleY, 0.98);
  // F9 returns both to 1.
  EXPECT_EQ(key(special(9)), 1);
  EXPECT_DOUBLE_EQ(p->scaleX, 1.0);
  EXPECT_DOUBLE_EQ(p->scaleY, 1.0);
  EXPECT_EQ(p->scaledX, 0u);
  EXPECT_EQ(p->scaling, 0u);
  // At 512 plus does nothing.
  __drawImageScaleSet(p, 0, 512.0);
  EXPECT_EQ(key(special(kGwKeyPadAdd)), 1);
  EXPECT_DOUBLE_EQ(p->scaleX, 512.0);
  EXPECT_DOUBLE_EQ(p->scaleY, 1.0);
}

// Keypad plus and minus with Alt (and Ctrl) but no Shift are not the graph's: a graph of the
// same stream hands them on to the image, which zooms by its own rule (Alt: X alone, with Ctrl
// both axes). With Shift or without Alt the graph keeps them.
TEST_F(ImageKeys, KeypadZoomWithAltInTheGraphOfTheStreamZoomsTheImage) {
  GeomParams* p = g_->head.geometry;
  ASSERT_NE(p, nullptr);
  CellDraw* graph = __cell_draw_create(&rig_->board);
  ASSERT_NE(graph, nullptr);
  graph->gliphW = 400;
  graph->gliphH = 208;
  Port* port = rig_->port(graph, graphtest::makeCurve(&rig_->board, graphtest::ramp(50)));
  ASSERT_NE(port, nullptr);
  ASSERT_EQ(__port_connect(port, graph), 1);
  ASSERT_NE(__drawGraphCursorCurve(graph), nullptr);
  graphtest::load(graph);
  // The image is the peer view of the stream: a view of its input, marked as a peer.
  rig_->stream.input = __drawActive(cell_)->source;
  cell_->flags |= kCellPeer;
  ASSERT_EQ(__cell_peerFind(graph), static_cast<Cell*>(cell_));
  struct Step {
    uint32_t key, mods;
    bool x, y;  // the image's axes it zooms
  };
  const Step steps[] = {
      {kGwKeyPadAdd, kGwKeyLAlt, true, false},
      {kGwKeyPadSubtract, kGwKeyRAlt, true, false},
      {kGwKeyPadAdd, kGwKeyLAlt | kGwKeyLCtrl, true, true},
      {kGwKeyPadSubtract, kGwKeyRAlt | kGwKeyRCtrl, true, true},
      {kGwKeyPadAdd, kGwKeyLShift | kGwKeyLAlt, false, false},  // the graph's zoom step
      {kGwKeyPadAdd, kGwKeyLCtrl, false, false},                // the graph's Y zoom
      {kGwKeyPadSubtract, 0, false, false},
  };
  for (const Step& k : steps) {
    const gwInputEvent e{gwKeyWordOf(k.key) | k.mods, 0, 0};
    const double sx = p->scaleX, sy = p->scaleY;
    EXPECT_EQ(__drawGraphEvent(graph, &e, 0), 1) << std::hex << e.key;
    EXPECT_EQ(p->scaleX != sx, k.x) << std::hex << e.key;
    EXPECT_EQ(p->scaleY != sy, k.y) << std::hex << e.key;
  }
  // Handed on already, the event goes no further.
  const gwInputEvent handed{gwKeyWordOf(kGwKeyPadAdd) | kGwKeyLAlt, 0, 0};
  const double sx = p->scaleX;
  EXPECT_EQ(__drawGraphEvent(graph, &handed, 1), 0);
  EXPECT_EQ(p->scaleX, sx);
}

// A step takes off only the float noise just above the 0.0001 grid: the digits of a scale set
// finer than the grid stay, and ten steps of 0.1 from 1 land on 2 exactly.
TEST_F(ImageKeys, KeypadZoomKeepsTheDigitsOfAFineScale) {
  GeomParams* p = g_->head.geometry;
  ASSERT_NE(p, nullptr);
  __drawImageScaleSet(p, 0, 0.33333);
  __drawImageScaleSet(p, 1, 0.33333);
  EXPECT_EQ(key(special(kGwKeyPadAdd)), 1);
  EXPECT_DOUBLE_EQ(p->scaleX, 0.34333);
  EXPECT_DOUBLE_EQ(p->scaleY, 0.34333);
  EXPECT_EQ(key(special(kGwKeyPadSubtract)), 1);
  EXPECT_DOUBLE_EQ(p->scaleX, 0.33333);
  __drawImageScaleSet(p, 0, 1.0);
  __drawImageScaleSet(p, 1, 1.0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(key(special(kGwKeyPadAdd, kGwKeyShift)), 1);
  EXPECT_EQ(p->scaleX, 2.0);
  EXPECT_EQ(p->scaleY, 2.0);
}

TEST_F(ImageKeys, F9AfterAStretchPutsEachAxisBackByItsOwnScale) {
  GeomParams* p = g_->head.geometry;
  ASSERT_NE(p, nullptr);
  // The cross-hair off the picture's middle, so that a zoom about it moves the picture.
  g_->crossX = 70.5f;
  g_->crossY = 90.5f;
  const int32_t x0 = g_->originX, y0 = g_->originY;
  struct Case {
    uint32_t mods;  // of the keypad plus, pressed five times with Shift
    double sx, sy;
  };
  const Case cases[] = {
      {kGwKeyAlt, 1.5, 1.0},   // X alone
      {kGwKeyCtrl | kGwKeyAlt, 1.5, 1.5},  // both
  };
  for (const Case& k : cases) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(key(special(kGwKeyPadAdd, kGwKeyShift | k.mods)), 1);
    ASSERT_DOUBLE_EQ(p->scaleX, k.sx);
    ASSERT_DOUBLE_EQ(p->scaleY, k.sy);
    EXPECT_EQ(key(special(9)), 1);
    EXPECT_DOUBLE_EQ(p->scaleX, 1.0);
    EXPECT_DOUBLE_EQ(p->scaleY, 1.0);
    // Back where it was: the rows of an X stretch never moved.
    EXPECT_NEAR(g_->originX, x0, 1) << k.mods;
    EXPECT_NEAR(g_->originY, y0, k.sy == 1.0 ? 0 : 1) << k.mods;
  }
  // A Y stretch alone is left to the keypad.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(key(special(kGwKeyPadAdd, kGwKeyShift | kGwKeyCtrl)), 1);
  EXPECT_EQ(key(special(9)), 1);
  EXPECT_DOUBLE_EQ(p->scaleY, 1.5);
}

TEST_F(ImageKeys, ObjectToolsStartAndEnd) {
  EXPECT_EQ(key(special(7)), 1);
  EXPECT_EQ(cell_->input.active, 1u);
  EXPECT_EQ(cell_->input.kind, static_cast<uint32_t>(kSobjRect));
  EXPECT_EQ(cell_->input.mode, 3u);
  EXPECT_EQ(cell_->selLineShown, 1u);
  // A second tool key while drawing changes nothing.
  EXPECT_EQ(key(special(7, kGwKeyShift)), 1);
  EXPECT_EQ(cell_->input.kind, static_cast<uint32_t>(kSobjRect));
  EXPECT_EQ(key(special(kGwKeyEscape)), 1);
  EXPECT_EQ(cell_->input.active, 0u);
  EXPECT_EQ(cell_->selLineShown, 0u);
  EXPECT_EQ(key(special(7, kGwKeyShift)), 1);
  EXPECT_EQ(cell_->input.kind, static_cast<uint32_t>(kSobjEllipse));
  // A rectangle whose start is its end makes nothing and ends the drawing.
  EXPECT_EQ(__drawImageObjectCommit(cell_, 1), 0);
  EXPECT_EQ(cell_->input.active, 0u);
}

// The object table's creation, capturing what the view hands it.
std::vector<SobjInput> gMade;
int32_t gOrigin[2] = {0, 0};
gWgt* captureCreate(Cell*, const SobjInput* in, const int32_t origin[2]) {
  gMade.push_back(*in);
  gOrigin[0] = origin[0];
  gOrigin[1] = origin[1];
  static gWgt made{};
  return &made;
}

// The gliph's button operation as the toolkit runs it: press, moves with the button held
// (the cross-hair tracker), release; window points.
void drag(CellDraw* c, const std::vector<std::pair<int, int>>& path) {
  gWgt* gl = c->gliph;
  auto at = [&](int x, int y) {
    gwInput().x = x;
    gwInput().y = y;
  };
  at(path[0].first, path[0].second);
  gl->pressed = 1;
  ASSERT_NE(gl->press, nullptr);
  gl->press(gl, gl->user);
  for (const auto& p : path) {
    at(p.first, p.second);
    const int32_t pos[2] = {p.first, p.second};
    gl->mouse(gl, pos);
  }
  gl->pressed = 0;
  ASSERT_NE(gl->command, nullptr);
  gl->command(gl, gl->user);
}

TEST_F(ImageKeys, ObjectsDrawnWithTheMouse) {
  DrawSobjOps ops = __drawSobj();
  ops.createFromInput = captureCreate;
  ASSERT_EQ(__drawSobjOpsSet(ops), 1);
  gMade.clear();
  const float gx = cell_->gliph->x, gy = cell_->gliph->y;
  auto win = [&](float x, float y) { return std::make_pair(static_cast<int>(gx + x), static_cast<int>(gy + y)); };
  cell_->saved.scrollX = 3;
  cell_->saved.scrollY = -2;
  // F7 with the cross-hair at the drag's start, then a drag: one rectangle, made at the release,
  // in gliph points less the scroll with the picture's origin handed over.
  const float start[2] = {60.0f, 80.0f};
  __drawImageCursorReadout(cell_, start);
  EXPECT_EQ(key(special(7)), 1);
  drag(cell_, {win(60, 80), win(90, 100), win(120, 110)});
  ASSERT_EQ(gMade.size(), 1u);
  EXPECT_EQ(gMade[0].kind, kSobjRect);
  EXPECT_FLOAT_EQ(gMade[0].x0, 57.0f);
  EXPECT_FLOAT_EQ(gMade[0].y0, 82.0f);
  EXPECT_FLOAT_EQ(gMade[0].x1, 117.0f);
  EXPECT_FLOAT_EQ(gMade[0].y1, 112.0f);
  EXPECT_EQ(gMade[0].forceNew, 1u);
  EXPECT_EQ(gOrigin[0], g_->originX);
  EXPECT_EQ(gOrigin[1], g_->originY);
  EXPECT_EQ(cell_->input.active, 0u);  // a rectangle finishes at once
  // A click without a drag makes nothing.
  __drawImageCursorReadout(cell_, start);
  EXPECT_EQ(key(special(7)), 1);
  drag(cell_, {win(60, 80)});
  EXPECT_EQ(gMade.size(), 1u);
  EXPECT_EQ(cell_->input.active, 0u);
  // A line: each click adds a segment from where the last ended; Escape ends it.
  const float a[2] = {70.0f, 90.0f};
  __drawImageCursorReadout(cell_, a);
  EXPECT_EQ(key(special(5)), 1);
  drag(cell_, {win(100, 90)});
  drag(cell_, {win(100, 120)});
  ASSERT_EQ(gMade.size(), 3u);
  EXPECT_FLOAT_EQ(gMade[1].x0, 67.0f);
  EXPECT_FLOAT_EQ(gMade[1].x1, 97.0f);
  EXPECT_EQ(gMade[1].forceNew, 1u);
  EXPECT_FLOAT_EQ(gMade[2].x0, 97.0f);
  EXPECT_FLOAT_EQ(gMade[2].y0, 92.0f);
  EXPECT_FLOAT_EQ(gMade[2].y1, 122.0f);
  EXPECT_EQ(gMade[2].forceNew, 0u);  // extends the line
  EXPECT_EQ(cell_->input.active, 1u);
  EXPECT_EQ(key(special(kGwKeyEscape)), 1);
  EXPECT_EQ(cell_->input.active, 0u);
  __drawSobjOpsSet(__drawSobjStandIns());
}

std::vector<std::pair<int32_t, int32_t>> gMoves;
void captureMove(SobjSet*, int32_t dx, int32_t dy) { gMoves.emplace_back(dx, dy); }

// The wheel pans the picture; while an object is being edited it moves the cross-hair and
// the object instead, the picture staying where it is. Sideways (right button, Ctrl or the
// middle button) it moves along X first; with the middle button both steps go with the Y one.
TEST_F(ImageKeys, TheWheelMovesTheObjectBeingEdited) {
  DrawSobjOps ops = __drawSobj();
  ops.move = captureMove;
  ASSERT_EQ(__drawSobjOpsSet(ops), 1);
  struct Case {
    bool editing;
    int delta;
    uint32_t keys;
    int32_t pan[2];   // the pan's change
    float cross[2];   // the cross-hair's change
    std::vector<std::pair<int32_t, int32_t>> moves;
  };
  const Case cases[] = {
      {false, 120, 0, {0, 1}, {0, 0}, {}},
      {false, -240, 0x8, {-2, -2}, {0, 0}, {}},
      {false, 120, 0x4, {0, 10}, {0, 0}, {}},
      {true, 120, 0, {0, 0}, {0, 1}, {{0, 1}}},
      {true, -120, 0x4 | 0x8, {0, 0}, {-10, -10}, {{-10, 0}, {0, -10}}},
      {true, 240, 0x10, {0, 0}, {2, 2}, {{2, 2}}},
  };
  SobjSet& set = cell_->saved.objects;
  SobjRecord current{};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.editing << " " << k.delta << " keys " << k.keys);
    set.editing = k.editing ? 1 : 0;
    set.current = k.editing ? &current : nullptr;
    gMoves.clear();
    const int32_t pan[2] = {g_->panX, g_->panY};
    const float cross[2] = {g_->crossX, g_->crossY};
    __cb_image_wheel(cell_->gliph, k.delta, k.keys);
    EXPECT_EQ(g_->panX - pan[0], k.pan[0]);
    EXPECT_EQ(g_->panY - pan[1], k.pan[1]);
    EXPECT_FLOAT_EQ(g_->crossX - cross[0], k.cross[0]);
    EXPECT_FLOAT_EQ(g_->crossY - cross[1], k.cross[1]);
    EXPECT_EQ(gMoves, k.moves);
    EXPECT_EQ(cell_->axes.y.origin, g_->originY);
  }
  set.editing = 0;
  set.current = nullptr;
  __drawSobjOpsSet(__drawSobjStandIns());
}

int gUpdated = 0;
int countUpdate(SobjSet*) { return ++gUpdated, 0; }

// F3 takes the sub-pixel shift off; the picture's data is asked for again and the current
// object is laid out again over it.
TEST_F(ImageKeys, F3ResetsTheShiftAndRefreshesThePictureAndTheObject) {
  DrawSobjOps ops = __drawSobj();
  ops.updateCurrent = countUpdate;
  ASSERT_EQ(__drawSobjOpsSet(ops), 1);
  gUpdated = 0;
  DrawLayer* layer = __drawActive(cell_);
  ASSERT_NE(layer, nullptr);
  ASSERT_NE(layer->pin, nullptr);
  layer->pin->dirty = 0;
  g_->shiftX = 0.25f;
  g_->shiftY = -0.5f;
  EXPECT_EQ(key(special(3)), 1);
  EXPECT_EQ(g_->shiftX, 0.0f);
  EXPECT_EQ(g_->shiftY, 0.0f);
  EXPECT_EQ(gUpdated, 1);
  // Marked stale, or pulled again already by the notice: either way a fresh pull was asked for.
  auto* src = static_cast<viewtest::BitmapSource*>(layer->source);
  const int pulls = src->pulls;
  g_->shiftX = 0.25f;
  layer->pin->dirty = 0;
  EXPECT_EQ(key(special(3)), 1);
  EXPECT_TRUE(layer->pin->dirty == 1 || src->pulls > pulls);
  __drawSobjOpsSet(__drawSobjStandIns());
}

// The image layer made active again after a curve layer of the same view had the gliph gets
// its mouse, wheel and hover moves back, also when a selection line was shown.
TEST_F(ImageKeys, AnImageLayerActiveAgainTakesTheMouseBack) {
  gWgt* gl = cell_->gliph;
  DrawLayer* image = __drawActive(cell_);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(cell_->port, nullptr);
  Cell* curves = viewtest::makeCurveSource(&rig_->board);
  curves->stream = &rig_->stream;
  ASSERT_NE(__port_createAndPinAdd(rig_->conn, cell_->port, curves, cell_, 0), nullptr);
  DrawLayer* curve = nullptr;
  for (Pin* p = cell_->port->pins; p; p = p->portNext)
    if (p->data.type == kPinCurve) curve = &p->data;
  ASSERT_NE(curve, nullptr);
  // A view state left for none leaves the gliph without input operations; the image layer
  // made active again gives them back.
  {
    ASSERT_EQ(__cell_draw_StateSelect(cell_, nullptr), 1);
    EXPECT_EQ(gl->mouse, nullptr);
    EXPECT_EQ(gl->press, nullptr);
    EXPECT_EQ(gl->command, nullptr);
    EXPECT_EQ(gl->wheel, nullptr);
    CellEvent activate{CellEventCode::StreamSwitch};
    __cell_draw_command(cell_, image, &activate, kLevelMark);
    ASSERT_EQ(__drawActive(cell_), image);
    EXPECT_EQ(gl->mouse, __cb_image_cursor);
    EXPECT_EQ(gl->command, __cb_image_mouse);
    EXPECT_EQ(gl->wheel, __cb_image_wheel);
  }
  for (bool line : {false, true}) {
    SCOPED_TRACE(line ? "with a selection line" : "without");
    CellEvent activate{CellEventCode::StreamSwitch};
    __cell_draw_command(cell_, curve, &activate, kLevelMark);
    ASSERT_EQ(__drawActive(cell_), curve);
    EXPECT_EQ(gl->mouse, __cb_graph_mouse);
    cell_->selLineShown = line ? 1 : 0;
    __cell_draw_command(cell_, image, &activate, kLevelMark);
    ASSERT_EQ(__drawActive(cell_), image);
    EXPECT_EQ(gl->mouse, __cb_image_cursor);
    EXPECT_EQ(gl->wheel, __cb_image_wheel);
    EXPECT_NE(gl->flags & kGwDragHoverMoves, 0u);
  }
}

int gResets = 0;
int countReset(SobjSet*) { return ++gResets, 1; }

// Escape ends the editing of the objects, but not while a button is held on the gliph.
TEST_F(ImageKeys, EscapeEndsTheEditingUnlessAButtonIsHeld) {
  DrawSobjOps ops = __drawSobj();
  ops.editReset = countReset;
  ASSERT_EQ(__drawSobjOpsSet(ops), 1);
  gResets = 0;
  cell_->gliph->pressed = 1;
  EXPECT_EQ(key(special(kGwKeyEscape)), 0);
  EXPECT_EQ(gResets, 0);
  cell_->gliph->pressed = 0;
  EXPECT_EQ(key(special(kGwKeyEscape)), 1);
  EXPECT_EQ(gResets, 1);
  __drawSobjOpsSet(__drawSobjStandIns());
}

// A picture scrolled wholly off the gliph is drawn once more and then skipped until it comes
// back; past each of the four edges, and not while its last column or row is still on it.
TEST_F(ImageKeys, APictureOffTheGliphIsDrawnOnceMoreThenSkipped) {
  DrawLayer* layer = __drawActive(cell_);
  ASSERT_NE(layer, nullptr);
  const float size[2] = {200.0f, 200.0f};
  // Where the picture's corner lies without scroll (a cell without a draw area counts the
  // gliph's own place too), and its 100 x 60 size.
  ASSERT_EQ(cell_->area, nullptr);
  const int32_t bx = g_->originX + static_cast<int32_t>(cell_->gliph->x);
  const int32_t by = g_->originY + static_cast<int32_t>(cell_->gliph->y);
  const struct {
    int32_t sx, sy;
    bool off;
  } cases[] = {{200 - bx + 1, 0, true},  {200 - bx, 0, false}, {-bx - 100 - 1, 0, true}, {-bx - 100, 0, false},
               {0, 200 - by + 1, true},  {0, 200 - by, false}, {0, -by - 60 - 1, true},  {0, -by - 60, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.sx << "," << k.sy);
    cell_->saved.scrollX = k.sx;
    cell_->saved.scrollY = k.sy;
    if (k.off) {
      EXPECT_EQ(__drawImageCheck(cell_, layer, size), 2);
      EXPECT_EQ(__drawImageCheck(cell_, layer, size), 1);
      EXPECT_EQ(__drawImageCheck(cell_, layer, size), 1);
    } else {
      EXPECT_GE(__drawImageCheck(cell_, layer, size), 2);
    }
    cell_->saved.scrollX = cell_->saved.scrollY = 0;
    EXPECT_GE(__drawImageCheck(cell_, layer, size), 2);  // back in view
    EXPECT_EQ(g_->head.outside, 0u);
  }
}

// Zoom about the cross-hair: a cross-hair on the centring point keeps the centring; elsewhere
// the centring's distance from it grows by the factor.
TEST_F(ImageKeys, ZoomAboutTheCrossHair) {
  const int32_t cx = g_->centringX, cy = g_->centringY;
  g_->crossX = static_cast<float>(cx + g_->panX);
  g_->crossY = static_cast<float>(cy + g_->panY);
  __drawImageZoomXY(cell_, 2.0);
  EXPECT_EQ(g_->centringX, cx);
  EXPECT_EQ(g_->centringY, cy);
  g_->crossX += 10.0f;
  g_->crossY -= 4.0f;
  __drawImageZoomXY(cell_, 2.0);
  EXPECT_EQ(g_->centringX, cx - 10);
  EXPECT_EQ(g_->centringY, cy + 4);
  EXPECT_EQ(g_->originX, g_->layoutX + g_->centringX + g_->panX);
  EXPECT_EQ(cell_->axes.x.origin, g_->originX);
  EXPECT_EQ(cell_->axes.y.origin, g_->originY);
}

// F10 returns the view to neutral: scale 1, no rotation, the stored pan, no scroll, the
// picture centred and the cross-hair in the gliph's middle. With Lock on it changes nothing.
TEST_F(ImageKeys, F10TheNeutralViewAndLock) {
  GeomParams* p = g_->head.geometry;
  ASSERT_NE(p, nullptr);
  auto disturb = [&] {
    __drawImageScaleSet(p, 0, 2.0);
    __drawImageScaleSet(p, 1, 0.5);
    __geom_angle_set(p, 30.0);
    g_->panX = 17;
    g_->panY = -9;
    cell_->saved.scrollX = 5;
    cell_->saved.scrollY = 6;
    g_->crossX = 3.5f;
    g_->crossY = 4.5f;
  };
  disturb();
  g_->defaults.words.lock = 1;
  EXPECT_EQ(key(special(10)), 1);
  EXPECT_DOUBLE_EQ(p->scaleX, 2.0);
  EXPECT_DOUBLE_EQ(p->angle, 30.0);
  EXPECT_EQ(g_->panX, 17);
  EXPECT_EQ(cell_->saved.scrollX, 5);
  EXPECT_FLOAT_EQ(g_->crossX, 3.5f);
  g_->defaults.words.lock = 0;
  EXPECT_EQ(key(special(10)), 1);
  EXPECT_DOUBLE_EQ(p->scaleX, 1.0);
  EXPECT_DOUBLE_EQ(p->scaleY, 1.0);
  EXPECT_EQ(p->scaling, 0u);
  EXPECT_DOUBLE_EQ(p->angle, 0.0);
  EXPECT_EQ(p->rotated, 0u);
  EXPECT_EQ(g_->panX, cell_->panX);
  EXPECT_EQ(g_->panY, cell_->panY);
  EXPECT_EQ(cell_->saved.scrollX, 0);
  EXPECT_EQ(cell_->saved.scrollY, 0);
  // 100 x 60 centred in 200 x 200, the cross-hair in the middle.
  EXPECT_EQ(g_->shownW, 100);
  EXPECT_EQ(g_->centringX, 50);
  EXPECT_EQ(g_->centringY, 70);
  EXPECT_FLOAT_EQ(g_->crossX, 100.5f);
  EXPECT_FLOAT_EQ(g_->crossY, 100.5f);
  EXPECT_EQ(cell_->axes.x.origin, g_->originX);
}

// A layer set up on a source with data starts with the cross-hair in the gliph's middle; one
// made before its data, at its first corner.
TEST_F(ImageKeys, TheCrossHairStartsInTheMiddleOnlyOverData) {
  EXPECT_FLOAT_EQ(g_->crossX, 100.5f);
  EXPECT_FLOAT_EQ(g_->crossY, 100.5f);
  CellDraw* early = __cell_draw_create(&rig_->board);
  ASSERT_EQ(__cell_draw_gliph_build(early, win_), 1);
  viewtest::BitmapSource* empty = viewtest::makeSource(&rig_->board, {}, 0, 0);
  empty->desc = nullptr;
  Port* p = rig_->port(early, empty);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(__port_connect(p, early), 1);
  ImageGeometry* g = __drawImageCurrent(early);
  ASSERT_NE(g, nullptr);
  EXPECT_FLOAT_EQ(g->crossX, 0.5f);
  EXPECT_FLOAT_EQ(g->crossY, 0.5f);
}

// While an object is being drawn the gliph shows the drawing cross, also after the space bar's
// pan mode; when the drawing ends its own cursor comes back.
TEST_F(ImageKeys, TheGliphShowsTheDrawingCursorWhileAnObjectIsDrawn) {
  gWgt* gl = cell_->gliph;
  void* own = gl->cursorAlt;
  void* cross = gwCursorGet(kGwCursorCross);
  ASSERT_NE(cross, nullptr);
  ASSERT_NE(own, cross);
  EXPECT_EQ(gl->cursor, own);
  EXPECT_EQ(key(special(7)), 1);
  EXPECT_EQ(gl->cursor, cross);
  EXPECT_EQ(key(' '), 1);
  const gwInputEvent up{' ', 0, 0};
  EXPECT_EQ(__drawImageCursorShape(cell_, &up), 1);
  EXPECT_EQ(gl->cursor, cross);
  EXPECT_EQ(key(special(kGwKeyEscape)), 1);
  EXPECT_EQ(cell_->input.active, 0u);
  EXPECT_EQ(gl->cursor, own);
  EXPECT_EQ(__drawImageCursorShape(cell_, &up), 1);
  EXPECT_EQ(gl->cursor, own);
}

TEST_F(ImageKeys, SpaceBarPanMode) {
  gWgt* gl = cell_->gliph;
  void* own = gl->cursorAlt;
  void* pan = plat::cursorSystem(plat::kCursorSizeAll);  // the board has loaded no cursors here
  ASSERT_NE(pan, nullptr);
  ASSERT_NE(pan, own);
  EXPECT_EQ(gl->mouse, __cb_image_cursor);
  EXPECT_EQ(key(' '), 1);
  EXPECT_EQ(gl->mouse, __drawImagePanMotion);
  EXPECT_EQ(gl->command, nullptr);
  EXPECT_EQ(gl->cursor, pan);
  // The release of the key gives the tracker, the button operation and the cursor back.
  const gwInputEvent up{' ', 0, 0};
  EXPECT_EQ(__drawImageCursorShape(cell_, &up), 1);
  EXPECT_EQ(gl->mouse, __cb_image_cursor);
  EXPECT_EQ(gl->command, __cb_image_mouse);
  EXPECT_EQ(gl->cursor, own);
}

void noPaint(gWgt*) {}

// While an object is being drawn the objects already there take no clicks (the presses go to
// the gliph and add to the drawing); when the drawing ends they take them again.
gWgt* objectWidget(gwWindow* win) {
  gWgtItem it{};
  it.d.version = kGwDescVersion;
  it.d.kind = kSobjWidgetClass;
  it.d.style = kGwStyleFree;
  it.d.width = it.d.height = 20.0f;
  it.d.paint = noPaint;
  it.drawable = it.active = it.visible = 1;
  return gWgtCreate(win, nullptr, &it, kGwAddNotPlaced);
}

TEST_F(ImageKeys, ObjectsTakeNoClicksWhileAnObjectIsDrawn) {
  gWgt* objects[2] = {};
  for (gWgt*& o : objects) ASSERT_NE(o = objectWidget(win_), nullptr);
  SobjSet& set = cell_->saved.objects;
  set.first = objects[0];
  set.last = objects[1];
  for (uint32_t tool : {special(5), special(7), special(5, kGwKeyAlt)}) {
    EXPECT_EQ(key(tool), 1);
    ASSERT_EQ(cell_->input.active, 1u);
    for (gWgt* o : objects) EXPECT_EQ(o->noPick, 1) << tool;
    EXPECT_EQ(key(special(kGwKeyEscape)), 1);
    for (gWgt* o : objects) EXPECT_EQ(o->noPick, 0) << tool;
  }
  set.first = set.last = nullptr;
}

// A view left while an object is being drawn ends the drawing: the objects it kept take clicks
// again when they are shown once more, and the new view starts with no drawing under way. So
// does a view emptied when its source goes.
TEST_F(ImageKeys, LeavingTheViewEndsTheDrawingAndGivesTheObjectsBack) {
  Port* first = cell_->port;
  ASSERT_NE(first, nullptr);
  Port* other = rig_->port(cell_, viewtest::makeSource(&rig_->board, viewtest::gradient(40, 30), 40, 30));
  ASSERT_NE(other, nullptr);
  gWgt* objects[2] = {};
  for (gWgt*& o : objects) ASSERT_NE(o = objectWidget(win_), nullptr);
  enum Leave { kOtherView, kNoView, kEmptied };
  for (Leave leave : {kOtherView, kNoView, kEmptied}) {
    SCOPED_TRACE(leave == kOtherView ? "another view" : leave == kNoView ? "no view" : "emptied");
    // A view state once left for none comes back without its layer: the emptied one is new.
    Port* shown = leave == kEmptied
                      ? rig_->port(cell_, viewtest::makeSource(&rig_->board, viewtest::gradient(30, 20), 30, 20))
                      : first;
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(__port_connect(shown, cell_), 1);
    SobjSet& set = cell_->saved.objects;
    set.first = objects[0];
    set.last = objects[1];
    EXPECT_EQ(key(special(5)), 1);
    ASSERT_EQ(cell_->input.active, 1u);
    const CellEvent released{CellEventCode::PortReleased};
    ASSERT_EQ(leave == kOtherView ? __port_connect(other, cell_)
              : leave == kNoView  ? __cell_draw_StateSelect(cell_, nullptr)
                                  : __cell_draw_command(cell_, nullptr, &released, kLevelMark),
              1);
    EXPECT_EQ(cell_->input.active, 0u);
    EXPECT_EQ(cell_->selLineShown, 0u);
    for (gWgt* o : objects) EXPECT_EQ(o->noPick, 0);
    cell_->saved.objects.first = cell_->saved.objects.last = nullptr;
    if (DrawSavedBlock* kept = __drawPortSaved(first, 0)) kept->objects.first = kept->objects.last = nullptr;
  }
}

// Removing every object (Shift+Delete, the event that detaches them) or the selected vertices
// ends a line being drawn: the next click starts nothing from its last point. The objects take
// clicks again, the window is marked for a paint without the rubber line, and the gliph still
// follows the pointer without a button.
TEST_F(ImageKeys, RemovingObjectsOrVerticesEndsTheLineBeingDrawn) {
  DrawSobjOps ops = __drawSobj();
  ops.createFromInput = captureCreate;
  ASSERT_EQ(__drawSobjOpsSet(ops), 1);
  gWgt* objects[2] = {};
  for (gWgt*& o : objects) ASSERT_NE(o = objectWidget(win_), nullptr);
  const float gx = cell_->gliph->x, gy = cell_->gliph->y;
  auto at = [&](float x, float y) { return std::make_pair(static_cast<int>(gx + x), static_cast<int>(gy + y)); };
  struct Case {
    const char* name;
    uint32_t key;        // a key, or
    CellEventCode code;  // the event the view gets
  };
  const Case cases[] = {
      {"Shift+Delete", special(kGwKeyDelete, kGwKeyShift), CellEventCode::None},
      {"objects detached", 0, CellEventCode::ObjectsDetach},
      {"vertices deleted", 0, CellEventCode::PointsDelete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SobjSet& set = cell_->saved.objects;
    set.first = objects[0];
    set.last = objects[1];
    gMade.clear();
    const float a[2] = {70.0f, 90.0f};
    __drawImageCursorReadout(cell_, a);
    EXPECT_EQ(key(special(5)), 1);
    drag(cell_, {at(100, 90)});
    ASSERT_EQ(gMade.size(), 1u);
    ASSERT_EQ(cell_->input.active, 1u);
    win_->repaint = 0;
    if (c.key) {
      EXPECT_EQ(key(c.key), 1);
    } else {
      const CellEvent ev{c.code};
      EXPECT_EQ(__cell_draw_command(cell_, __drawActive(cell_), &ev, kLevelMark), 1);
    }
    EXPECT_EQ(cell_->input.active, 0u);
    EXPECT_EQ(cell_->input.extending, 0u);
    EXPECT_EQ(cell_->selLineShown, 0u);
    EXPECT_EQ(win_->repaint, kGwRedrawWhole);
    EXPECT_NE(cell_->gliph->flags & kGwDragHoverMoves, 0u);
    for (gWgt* o : objects) EXPECT_EQ(o->noPick, 0);
    drag(cell_, {at(100, 120)});
    EXPECT_EQ(gMade.size(), 1u);
    EXPECT_EQ(cell_->input.active, 0u);
  }
  cell_->saved.objects.first = cell_->saved.objects.last = nullptr;
  __drawSobjOpsSet(__drawSobjStandIns());
}

// A tool key with Alt starts at the pointer; a pointer off the picture gives the nearest point
// (a coordinate outside goes to the middle) and the pointer is moved there.
TEST_F(ImageKeys, AnAltToolKeyOffThePictureMovesThePointer) {
  gWgt* gl = cell_->gliph;
  // 100 x 60 centred in the 200 x 200 gliph: x 50..150, y 70..130.
  struct Case {
    float x, y;
    bool moved;
    float wantX, wantY;
  };
  const Case kCases[] = {
      {80.0f, 90.0f, false, 80.0f, 90.0f},
      {10.0f, 90.0f, true, 100.0f, 90.0f},
      {120.0f, 190.0f, true, 120.0f, 100.0f},
      {5.0f, 5.0f, true, 100.0f, 100.0f},
  };
  for (const Case& c : kCases) {
    plat::cursorWarp(-7, -9);
    gwInput().x = static_cast<int32_t>(gl->x + c.x);
    gwInput().y = static_cast<int32_t>(gl->y + c.y);
    EXPECT_EQ(key(special(5, kGwKeyAlt)), 1);
    EXPECT_FLOAT_EQ(cell_->input.cursorX, c.wantX) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(cell_->input.cursorY, c.wantY) << c.x << "," << c.y;
    int want[2] = {-7, -9};
    if (c.moved) {
      want[0] = static_cast<int>(gl->x + c.wantX);
      want[1] = static_cast<int>(gl->y + c.wantY);
      plat::windowClientToScreen(win_->hwnd, &want[0], &want[1]);
    }
    int at[2] = {};
    plat::cursorPos(&at[0], &at[1]);
    EXPECT_EQ(at[0], want[0]) << c.x << "," << c.y;
    EXPECT_EQ(at[1], want[1]) << c.x << "," << c.y;
    EXPECT_EQ(key(special(kGwKeyEscape)), 1);
  }
}

TEST_F(ImageKeys, SnapInvertWithTheRubberBand) {
  cell_->input.startX = 100.0f;
  cell_->input.startY = 50.0f;
  // The cross-hair sits half a pixel into the gliph point it marks.
  g_->crossX = 110.5f;
  g_->crossY = 54.5f;
  __drawImageLineSnap(cell_);
  EXPECT_FLOAT_EQ(cell_->input.cursorY, 54.0f);  // free without Shift
  gMods = kGwKeyLShift;
  __drawImageLineSnap(cell_);
  EXPECT_FLOAT_EQ(cell_->input.cursorY, 50.0f);  // snapped with it
  gMods = 0;
  EXPECT_EQ(key('R'), 1);
  EXPECT_EQ(cell_->snapInvert, 1u);
  __drawImageLineSnap(cell_);
  EXPECT_FLOAT_EQ(cell_->input.cursorY, 50.0f);  // inverted: snapped without Shift
  gMods = kGwKeyLShift;
  __drawImageLineSnap(cell_);
  EXPECT_FLOAT_EQ(cell_->input.cursorY, 54.0f);
}

TEST_F(ImageKeys, AStepsTheFillModeOfACurrentObject) {
  SobjSet& set = cell_->saved.objects;
  EXPECT_EQ(key('A'), 1);
  EXPECT_EQ(set.fillMode, 0);  // no current object: nothing
  SobjRecord current{};
  set.current = &current;
  for (int want : {1, 2, 3, 0}) {
    EXPECT_EQ(key('A' | kGwKeyLShift), 1);
    EXPECT_EQ(set.fillMode, want);
  }
  set.current = nullptr;
}

TEST_F(ImageKeys, CrossHairToggleAndCursorReadout) {
  // The cross-hair starts on: it follows the pointer.
  EXPECT_EQ(g_->crossSetting, 1u);
  struct Case {
    uint32_t shown, setting;  // before C
    bool held;                // a button holds the tracking cross-hair
    uint32_t wantShown, wantSetting;
  };
  const Case cases[] = {
      {1, 0, false, 0, 0},  // shown by the keys while set off: hidden, still off
      {0, 0, false, 1, 1},  // off: on, and shown
      {0, 1, false, 0, 0},  // on under the mouse: off
      {1, 1, false, 0, 0},  // on, shown by the keys: off
      {0, 0, true, 0, 1},   // held: the setting alone changes
      {1, 1, true, 1, 0},
      {1, 0, true, 1, 0},   // held, and nothing to hide by setting: nothing changes
  };
  for (const Case& k : cases) {
    g_->crossShown = k.shown;
    g_->crossSetting = k.setting;
    cell_->gliph->pressed = k.held ? 1 : 0;
    EXPECT_EQ(key('C'), 1);
    EXPECT_EQ(g_->crossShown, k.wantShown) << k.shown << k.setting << k.held;
    EXPECT_EQ(g_->crossSetting, k.wantSetting) << k.shown << k.setting << k.held;
  }
  cell_->gliph->pressed = 0;
  // The window point is clamped into the gliph.
  const float far[2] = {5000.0f, -20.0f};
  EXPECT_EQ(__drawImageCursorReadout(cell_, far), 1);
  EXPECT_FLOAT_EQ(g_->crossX, 200.5f);
  EXPECT_FLOAT_EQ(g_->crossY, 0.5f);
  EXPECT_EQ(__drawImageCursorReadout(cell_, far), 0);  // unchanged
}

// Ctrl+W and Alt+W close sources, but only once the key handler has returned: the close is a
// posted call that the message loop runs (it frees the very view that took the key).
TEST_F(ImageKeys, CtrlWAndAltWCloseAfterTheHandlerReturns) {
  auto drain = [] {
    plat::Msg m;
    while (plat::peekMessage(&m, plat::kPeekRemove)) plat::dispatchMessage(m);
  };
  Board& board = rig_->board;
  ASSERT_EQ(key('W' | kGwKeyLCtrl), 1);  // no sources: taken, nothing posted
  drain();
  Bank* bank = __bank_create();
  ASSERT_NE(bank, nullptr);
  ASSERT_EQ(__board_bankAdd(&board, bank), 1);
  for (const char* url : {"a.fits", "b.fits", "c.fits"}) ASSERT_NE(__bank_cltAddUrl(bank, url), nullptr);
  ASSERT_EQ(__board_cltCount(&board), 3);
  const struct {
    uint32_t word;
    int left;  // sources once the posted close has run
  } cases[] = {{'W' | kGwKeyLCtrl, 2}, {'W' | kGwKeyRCtrl, 1}, {'W', 1}, {'W' | kGwKeyLShift, 1},
               {'W' | kGwKeyLAlt, 0}};
  for (const auto& k : cases) {
    const int before = __board_cltCount(&board);
    key(k.word);
    EXPECT_EQ(__board_cltCount(&board), before) << std::hex << k.word;  // nothing closed inside the handler
    drain();
    EXPECT_EQ(__board_cltCount(&board), k.left) << std::hex << k.word;
  }
  EXPECT_EQ(board.banks, nullptr);
}

}  // namespace
