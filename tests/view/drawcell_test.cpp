// The draw cell without a display: what it accepts, its view states, and what its events do
// to the view fields.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/board/board_gui.h"
#include "app/panel/ctrl.h"
#include "app/panel/gui.h"
#include "app/wgt/ruler.h"
#include "graph/cell.h"
#include "gw/gw.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/platform.h"
#include "proc/slice/slice_stat.h"
#include "support_view.h"
#include "util/list.h"
#include "view/drawarea.h"
#include "view/drawcurve.h"
#include "view/graph.h"
#include "view/imagegeom.h"
#include "view/imageview.h"

namespace {

TEST(DrawCell, TypeAcceptance) {
  struct Case {
    uint32_t offered, accepted;
  };
  const Case cases[] = {
      {0x403200, 0x403200},    // 8-bit unsigned PIXEL with 0x200
      {0x405200, 0x405200},    // 16-bit
      {0x2403200, 0x403200},   // SPECTROGRAM dropped, PIXEL kept
      {0x603200, 0},           // COMPLEX refused even with PIXEL
      {0x403A00, 0},           // byte-swapped
      {0x403002, 0},           // bit 2
      {0x403000, 0},           // PIXEL without 0x200
      {0x402200, 0},           // PIXEL not unsigned
      {0x420200, 0},           // PIXEL of 32-bit
      {0x100000, 0x900000},    // 64-bit float becomes a curve
      {0x800000 | 0x40000, 0}, // a 32-bit float curve
      {0x101000, 0},           // unsigned with the float
      {0x2000, 0},
      {0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(__cell_draw_TypeAccept(nullptr, c.offered), c.accepted) << std::hex << c.offered;
}

// The draw cell feeds nobody: its query slot is the shared callback that answers 0.
TEST(DrawCell, FeedsNobodyThroughTheSharedZeroAnswer) {
  using Query = uint32_t (*)(Cell*, Cell*);
  viewtest::ViewRig rig;
  CellDraw* cell = __cell_draw_create(&rig.board);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->query, static_cast<Query>(__cb_return_zero));
  EXPECT_EQ(cell->query(cell, cell), 0u);
}

using DrawCellNull = viewtest::NullWindowTest;

// A view with a curve and an 8 x 8 picture on one port: its cell and the two layers.
void curveAndPicture(viewtest::ViewRig* rig, gwWindow* win, CellDraw** cellOut, DrawLayer** curveOut,
                     DrawLayer** pictureOut) {
  CellDraw* cell = __cell_draw_create(&rig->board);
  ASSERT_EQ(__cell_draw_gliph_build(cell, win), 1);
  Port* p = rig->port(cell, viewtest::makeCurveSource(&rig->board));
  ASSERT_NE(p, nullptr);
  Cell* image = viewtest::makeSource(&rig->board, viewtest::gradient(8, 8), 8, 8);
  image->stream = &rig->stream;
  ASSERT_EQ(__port_createAndPinAdd(rig->conn, p, image, cell, 0), p);
  ASSERT_EQ(__port_connect(p, cell), 1);
  DrawLayer* curve = nullptr;
  DrawLayer* picture = nullptr;
  for (Pin* pin = p->pins; pin; pin = pin->portNext) (pin->data.type == kPinImage ? picture : curve) = &pin->data;
  ASSERT_TRUE(curve && picture);
  *cellOut = cell, *curveOut = curve, *pictureOut = picture;
}


TEST_F(DrawCellNull, ReenteringAViewStateRestoresTheGliphAndTheZoom) {
  CellDraw* cell = __cell_draw_create(&rig_->board);
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(__cell_draw_gliph_build(cell, win_), 1);
  ASSERT_NE(cell->gliph, nullptr);
  EXPECT_EQ(cell->gliph->x, 40.0f);
  EXPECT_EQ(cell->gliph->w, 200.0f);
  Port* a = rig_->port(cell, viewtest::makeCurveSource(&rig_->board));
  Port* b = rig_->port(cell, viewtest::makeCurveSource(&rig_->board));
  ASSERT_TRUE(a && b);
  ASSERT_EQ(__port_connect(a, cell), 1);
  EXPECT_EQ(cell->saved.zoom, 1.0f);
  EXPECT_EQ(cell->saved.saved, 1u);
  // The user zooms and moves the view of A.
  cell->saved.zoom = 2.5f;
  gWgtMoveTo(cell->gliph, 7.0f, 9.0f);
  ASSERT_EQ(__port_connect(b, cell), 1);
  // First visit of B: the creation position and zoom 1.
  EXPECT_EQ(cell->saved.zoom, 1.0f);
  EXPECT_EQ(cell->gliph->x, 40.0f);
  EXPECT_EQ(cell->gliph->y, 40.0f);
  ASSERT_EQ(__port_connect(a, cell), 1);
  EXPECT_EQ(cell->saved.zoom, 2.5f);
  EXPECT_EQ(cell->gliph->x, 7.0f);
  EXPECT_EQ(cell->gliph->y, 9.0f);
  // Back to B once more: B's own state, as it was left.
  ASSERT_EQ(__port_connect(b, cell), 1);
  EXPECT_EQ(cell->saved.zoom, 1.0f);
  EXPECT_EQ(cell->gliph->x, 40.0f);
}

// A cell per opened file: what its build adds to the window must go with it, or every file
// opened and closed leaves widgets behind.
// The cell's slots are the draw cell's own operations and the shared callbacks.
TEST_F(DrawCellNull, TheCellsSlots) {
  CellDraw* cell = __cell_draw_create(&rig_->board);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->accept, __cell_draw_TypeAccept);
  EXPECT_EQ(cell->panel, __cell_draw_gliph);
  EXPECT_EQ(cell->query, static_cast<CellQueryFn>(__cb_return_zero));
  EXPECT_EQ(cell->destroy, __cell_draw_destroy);
  EXPECT_EQ(cell->notify, __cell_draw_command);
  EXPECT_EQ(cell->viewSwitch, __cell_draw_StateSelect);
}

TEST_F(DrawCellNull, TheCellTakesItsGliphAndStatisticsListWithItWhenFreed) {
  auto count = [this] {
    int n = 0;
    for (auto* e = win_->widgets.first; e; e = e->next) ++n;
    return n;
  };
  const int before = count();
  CellDraw* cell = __cell_draw_create(&rig_->board);
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(__cell_draw_gliph_build(cell, win_), 1);
  gWgt* gliph = cell->gliph;
  gWgt* list = cell->statList;
  ASSERT_NE(gWgtValid(gliph), nullptr);
  ASSERT_NE(gWgtValid(list), nullptr);
  EXPECT_GT(count(), before);
  // Closing a file takes its cells off the board's list and frees them.
  ListRemoveData(&rig_->board.cells, cell);
  __cell_free(cell);
  EXPECT_EQ(gWgtValid(gliph), nullptr);
  EXPECT_EQ(gWgtValid(list), nullptr);
  EXPECT_EQ(count(), before);
}

// The value lines of the statistics list are the vector objects' to write: the hand-over gives
// them the cell's list and the values it carries, and only with something counted.
TEST_F(DrawCellNull, TheStatisticsHandOverHasTheObjectsWriteTheValueLines) {
  static std::vector<std::pair<gWgt*, const SliceStatValues*>> asked;
  asked.clear();
  DrawSobjOps ops = __drawSobjStandIns();
  ops.statText = [](gWgt* list, const SliceStatValues* v) {
    asked.emplace_back(list, v);
    return 1;
  };
  const DrawSobjOps before = __drawSobj();
  ASSERT_EQ(__drawSobjOpsSet(ops), 1);
  CellDraw* cell = __cell_draw_create(&rig_->board);
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(__cell_draw_gliph_build(cell, win_), 1);
  ASSERT_NE(gWgtValid(cell->statList), nullptr);
  SliceStatValues values{};
  values.count = 16;
  values.interval = 2.0;
  SliceStat stat{};
  stat.count = 16;
  stat.values = &values;
  stat.desc = &kSliceStatDesc;
  const CellHandover event{CellEventCode::Statistics, &stat};
  __cell_draw_input_event(cell, &event);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, cell->statList);
  EXPECT_EQ(asked[0].second, &values);
  values.count = 0;  // nothing counted: the lines are left as they are
  __cell_draw_input_event(cell, &event);
  EXPECT_EQ(asked.size(), 1u);
  __drawSobjOpsSet(before);
  ListRemoveData(&rig_->board.cells, cell);
  __cell_free(cell);
}

TEST_F(DrawCellNull, APortOfOneKindLeavesTheOtherGroupEmptyAndHidden) {
  CellDraw* cell = __cell_draw_create(&rig_->board);
  ASSERT_EQ(__cell_draw_gliph_build(cell, win_), 1);
  Port* p = rig_->port(cell, viewtest::makeCurveSource(&rig_->board));
  ASSERT_EQ(__port_connect(p, cell), 1);
  EXPECT_EQ(cell->image.first, nullptr);
  EXPECT_EQ(cell->image.allHidden, 1u);
  EXPECT_NE(cell->curve.first, nullptr);
  EXPECT_EQ(cell->curve.allHidden, 0u);
  EXPECT_EQ(__drawActive(cell), &p->pins->data);
  // Switching to none after that empties the view; with nothing shown it changes nothing.
  EXPECT_EQ(__cell_draw_StateSelect(cell, nullptr), 1);
  EXPECT_EQ(__drawActive(cell), nullptr);
  EXPECT_EQ(cell->port, nullptr);
  EXPECT_EQ(__cell_draw_StateSelect(cell, nullptr), 1);
}

TEST_F(DrawCellNull, EventsThatChangeNothing) {
  CellDraw* cell = __cell_draw_create(&rig_->board);
  Port* p = rig_->port(cell, viewtest::makeSource(&rig_->board, viewtest::gradient(8, 8), 8, 8));
  ASSERT_EQ(__port_connect(p, cell), 1);
  const DrawSavedBlock before = cell->saved;
  for (int32_t code : {0, 8, 23, 27, 28, 30}) {
    CellEvent ev{static_cast<CellEventCode>(code)};
    __cell_draw_command(cell, __drawActive(cell), &ev, kLevelNow);
    EXPECT_EQ(__drawActive(cell), &p->pins->data) << code;
    EXPECT_EQ(cell->saved.zoom, before.zoom) << code;
    EXPECT_EQ(cell->saved.scrollX, before.scrollX) << code;
    EXPECT_EQ(cell->saved.scrollY, before.scrollY) << code;
    EXPECT_EQ(cell->saved.saved, before.saved) << code;
  }
  // A stream switch to the active layer keeps it; a detached pin that was the only layer
  // changes nothing.
  CellEvent three{CellEventCode::StreamSwitch};
  __cell_draw_command(cell, __drawActive(cell), &three, kLevelNow);
  CellEvent two{CellEventCode::PinDetached};
  __cell_draw_command(cell, __drawActive(cell), &two, kLevelNow);
  EXPECT_EQ(__drawActive(cell), &p->pins->data);
  // A detached pin without a layer empties the view.
  __cell_draw_command(cell, nullptr, &two, kLevelNow);
  EXPECT_EQ(__drawActive(cell), nullptr);
}

// The whole build runs only for a slot the draw cell's builder owns; a slot another builder has
// claimed gets nothing from it.
TEST_F(DrawCellNull, TheGliphIsBuiltOnlyForASlotTheCellOwns) {
  CellDraw* cell = __cell_draw_create(&rig_->board);
  ASSERT_NE(cell, nullptr);
  guiCtrl other{};
  other.cell = cell;
  other.head.key = __gui_key(__cell_ctrl_options_panel);
  __cell_draw_gliph(&other, win_, kPanelWhole);
  EXPECT_EQ(cell->gliph, nullptr);
  EXPECT_EQ(cell->panelWindow, nullptr);
  guiCtrl own{};
  own.cell = cell;
  __cell_draw_gliph(&own, win_, kPanelWhole);
  ASSERT_NE(cell->gliph, nullptr);
  EXPECT_EQ(cell->panelWindow, win_);
  EXPECT_EQ(own.head.window, win_);
  EXPECT_EQ(own.head.key, __gui_key(__cell_draw_gliph));
}

// A view refresh calls the panel builder again for each panel group as it was built, once each:
// the slot's own group first, a negative message going on with the numbered parts only, a zero
// one ending the walk.
TEST_F(DrawCellNull, AViewRefreshBuildsEachPanelGroupAgainOnce) {
  GUIBoardServicesInstall();  // the board's services, as in the program
  CellDraw* cell = __cell_draw_create(&rig_->board);
  ASSERT_NE(cell, nullptr);
  static std::vector<int32_t> calls;
  cell->panel = [](guiCtrl*, gwWindow*, int32_t message) { calls.push_back(message); };
  struct Case {
    int32_t own, part;  // the messages of the slot's group and of one further group (0: none)
    std::vector<int32_t> want;
  };
  const Case cases[] = {
      {0, 3, {0}},
      {kPanelHosted, 3, {kPanelHosted, 3}},
      {2, 0, {2}},
      {2, 3, {2, 3}},
  };
  for (const Case& t : cases) {
    guiCtrl slot{};
    slot.cell = cell;
    slot.head.owner = &slot;
    slot.head.window = win_;
    slot.head.message = t.own;
    if (t.part) {
      gui* g = __gui_create(&slot.groups, &slot);
      ASSERT_NE(g, nullptr);
      g->window = win_;
      g->message = t.part;
    }
    cell->gui = &slot;
    calls.clear();
    __drawViewRefresh(cell, kLevelMark);
    EXPECT_EQ(calls, t.want) << t.own << " " << t.part;
    cell->gui = nullptr;
    __guiCtrl_clear(&slot);
  }
}

// An image layer made active over curves of the same view sets the graph's zoom again from its
// zoom code: the curves stay drawn behind the picture with the ratio of the gliph as it is now.
TEST_F(DrawCellNull, AnImageLayerOverCurvesSetsTheGraphZoomAgain) {
  CellDraw* cell = nullptr;
  DrawLayer *curve = nullptr, *picture = nullptr;
  curveAndPicture(rig_.get(), win_, &cell, &curve, &picture);
  if (HasFatalFailure()) return;
  CellEvent toCurve{CellEventCode::StreamSwitch};
  __cell_draw_command(cell, curve, &toCurve, kLevelNow);
  ASSERT_EQ(__drawActive(cell), curve);
  const GraphZoomRatio fresh = cell->graph.ratio;
  cell->graph.ratio = GraphZoomRatio{5.0, 0.2, 12345};  // left from another gliph size
  CellEvent toImage{CellEventCode::StreamSwitch};
  __cell_draw_command(cell, picture, &toImage, kLevelNow);
  ASSERT_EQ(__drawActive(cell), picture);
  ASSERT_NE(cell->curve.lastCurrent, nullptr);
  EXPECT_EQ(cell->graph.ratio.visible, fresh.visible);
  EXPECT_DOUBLE_EQ(cell->graph.ratio.pxPerSample, fresh.pxPerSample);
}

// A new size of the gliph sets the curves behind a picture to it, but the picture keeps its
// axes: the rulers go on labelling its pixels from its edge at the grid's spacing, and the
// cross-hair stays where it was.
TEST_F(DrawCellNull, AResizeUnderAPictureLeavesItsAxesAndCrossHairAlone) {
  CellDraw* cell = nullptr;
  DrawLayer *curve = nullptr, *picture = nullptr;
  curveAndPicture(rig_.get(), win_, &cell, &curve, &picture);
  if (HasFatalFailure()) return;
  CellEvent toCurve{CellEventCode::StreamSwitch};
  __cell_draw_command(cell, curve, &toCurve, kLevelNow);
  CellEvent toImage{CellEventCode::StreamSwitch};
  __cell_draw_command(cell, picture, &toImage, kLevelNow);
  ASSERT_EQ(__drawActive(cell), picture);
  ASSERT_NE(cell->curve.lastCurrent, nullptr);
  const AxisRecord x = cell->axes.x, y = cell->axes.y;
  const float px = cell->cursor.px, py = cell->cursor.py;
  for (const float w : {700.0f, 300.0f}) {
    const float size[2] = {w, 0.75f * w};
    __drawGliphSizeSet(cell, size);
    EXPECT_DOUBLE_EQ(cell->axes.x.step, x.step) << w;
    EXPECT_DOUBLE_EQ(cell->axes.x.origin, x.origin) << w;
    EXPECT_EQ(cell->axes.x.mode, x.mode) << w;
    EXPECT_DOUBLE_EQ(cell->axes.y.step, y.step) << w;
    EXPECT_DOUBLE_EQ(cell->axes.y.origin, y.origin) << w;
    EXPECT_EQ(cell->cursor.px, px) << w;
    EXPECT_EQ(cell->cursor.py, py) << w;
  }
}

// The gliph's size: a side of exactly 0 becomes 10, the area's layout takes 5 and 4 off the size
// it gives, and the cell keeps the size in whole pixels.
TEST_F(DrawCellNull, TheGliphSizeFromItsRectangleAndFromTheArea) {
  CellDraw* cell = __cell_draw_create(&rig_->board);
  ASSERT_NE(cell, nullptr);
  const float rect[4] = {5.0f, 6.0f, 0.0f, 0.0f};
  gWgt* g = __drawGliphCreate(win_, cell, rect);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->w, 10.0f);
  EXPECT_EQ(g->h, 10.0f);
  EXPECT_EQ(cell->gliphW, 10);
  EXPECT_EQ(cell->gliphX0, 5.0f);
  EXPECT_EQ(cell->gliphY0, 6.0f);
  struct Case {
    float w, h;
    int32_t wantW, wantH;
  };
  for (const Case t : {Case{105.0f, 84.0f, 100, 80}, Case{105.75f, 84.5f, 100, 80}, Case{6.0f, 5.0f, 1, 1}}) {
    const float size[2] = {t.w, t.h};
    __drawGliphSizeSet(cell, size);
    EXPECT_EQ(g->w, t.w - 5.0f) << t.w;
    EXPECT_EQ(g->h, t.h - 4.0f) << t.h;
    EXPECT_EQ(cell->gliphW, t.wantW) << t.w;
    EXPECT_EQ(cell->gliphH, t.wantH) << t.h;
  }
}

// Below level 3 nothing happens; any level but 6 only marks the window for a later repaint.
TEST_F(DrawCellNull, TheRedrawLevels) {
  CellDraw* cell = __cell_draw_create(&rig_->board);
  __drawGliphRedraw(cell, kLevelAll);  // no gliph yet: nothing
  ASSERT_EQ(__cell_draw_gliph_build(cell, win_), 1);
  struct Case {
    int32_t level;
    uint32_t repaint;
  };
  for (const Case t : {Case{0, 0}, Case{2, 0}, Case{3, kGwRedrawWhole}, Case{5, kGwRedrawWhole}, Case{7, kGwRedrawWhole}}) {
    win_->repaint = 0;
    __drawGliphRedraw(cell, t.level);
    EXPECT_EQ(win_->repaint, t.repaint) << t.level;
  }
}

// A view state entered again checks its layers, but not one that is disabled.
TEST_F(DrawCellNull, ASwitchSkipsADisabledLayer) {
  CellDraw* cell = __cell_draw_create(&rig_->board);
  ASSERT_EQ(__cell_draw_gliph_build(cell, win_), 1);
  Port* p = rig_->port(cell, viewtest::makeCurveSource(&rig_->board));
  ASSERT_NE(p, nullptr);
  Cell* off = viewtest::makeCurveSource(&rig_->board);
  off->stream = &rig_->stream;
  ASSERT_EQ(__port_createAndPinAdd(rig_->conn, p, off, cell, 1), p);
  Port* q = rig_->port(cell, viewtest::makeCurveSource(&rig_->board));
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(__port_connect(p, cell), 1);
  ASSERT_EQ(__port_connect(q, cell), 1);
  static int checked[2];
  checked[0] = checked[1] = 0;
  for (Pin* pin = p->pins; pin; pin = pin->portNext) {
    const bool disabled = pin->data.disabled != 0;
    pin->data.prepare = disabled ? +[](Cell*, DrawLayer*, DrawViewState*) { ++checked[1]; return 3; }
                                 : +[](Cell*, DrawLayer*, DrawViewState*) { ++checked[0]; return 0; };
  }
  ASSERT_EQ(__port_connect(p, cell), 1);
  EXPECT_GE(checked[0], 1);
  EXPECT_EQ(checked[1], 0);
}

// A curve view entered after the view was emptied gives the gliph back its graph mouse, moves
// without a button included (the marker follows the pointer), and no wheel.
TEST_F(DrawCellNull, ACurveViewAfterAnEmptyViewTakesTheMouseBack) {
  CellDraw* cell = __cell_draw_create(&rig_->board);
  ASSERT_EQ(__cell_draw_gliph_build(cell, win_), 1);
  Port* p = rig_->port(cell, viewtest::makeCurveSource(&rig_->board));
  ASSERT_EQ(__port_connect(p, cell), 1);
  gWgt* g = cell->gliph;
  EXPECT_EQ(g->mouse, __cb_graph_mouse);
  EXPECT_TRUE(g->flags & kGwDragHoverMoves);
  ASSERT_EQ(__cell_draw_StateSelect(cell, nullptr), 1);
  EXPECT_EQ(g->mouse, nullptr);
  EXPECT_EQ(g->flags, 0u);
  CellEvent activate{CellEventCode::StreamSwitch};
  __cell_draw_command(cell, &p->pins->data, &activate, kLevelMark);
  ASSERT_EQ(__drawActive(cell), &p->pins->data);
  EXPECT_EQ(g->mouse, __cb_graph_mouse);
  EXPECT_EQ(g->wheel, nullptr);
  EXPECT_EQ(g->flags & (kGwDragHoverMoves | kGwDragMouse), kGwDragHoverMoves | kGwDragMouse);
}

// A view reset puts the X scale of the curve view back to 1, also the one its last curve keeps
// for the next time the view state is entered.
TEST_F(DrawCellNull, AViewResetPutsTheCurveScalesBackToOne) {
  CellDraw* cell = __cell_draw_create(&rig_->board);
  ASSERT_EQ(__cell_draw_gliph_build(cell, win_), 1);
  Port* p = rig_->port(cell, viewtest::makeCurveSource(&rig_->board));
  ASSERT_EQ(__port_connect(p, cell), 1);
  DrawCurve* k = __drawCurveOf(cell->curve.lastCurrent);
  ASSERT_NE(k, nullptr);
  ASSERT_EQ(cell->curve.current, cell->curve.lastCurrent);
  k->scale = 3.0f;
  cell->scaleXf = 3.0f;
  cell->viewScale = 2.0;
  __drawViewReset(cell);
  EXPECT_EQ(cell->scaleXf, 1.0f);
  EXPECT_EQ(k->scale, 1.0f);
  EXPECT_EQ(cell->viewScale, 0.0);
  // Without a current curve (an image layer is active) the cell's float stays; the last
  // curve's own scale still goes back.
  cell->curve.current = nullptr;
  k->scale = 4.0f;
  cell->scaleXf = 4.0f;
  __cell_draw_scale_reset(cell);
  EXPECT_EQ(cell->scaleXf, 4.0f);
  EXPECT_EQ(k->scale, 1.0f);
}

// "Bind src" sets the bind flag of both axes, of this view and of the view bound to the source,
// and puts back on switching off what each axis had before; an axis that had it keeps its
// saved word as it was.
TEST_F(DrawCellNull, BindSrcSetsTheAxisFlagsAndPutsThemBack) {
  CellDraw* cell = __cell_draw_create(&rig_->board);
  CellDraw* peer = __cell_draw_create(&rig_->board);
  ASSERT_TRUE(cell && peer);
  Port* p = rig_->port(cell, viewtest::makeCurveSource(&rig_->board));
  ASSERT_EQ(__port_connect(p, cell), 1);
  ASSERT_NE(cell->stream, nullptr);
  cell->stream->draw = peer;
  constexpr uint32_t kOther = 0x100;  // a saved word's other bits are left alone
  struct Case {
    bool xSet, ySet;
  };
  for (const Case t : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    for (CellDraw* d : {cell, peer}) {
      d->axes.bindSrc = 0;
      d->axes.x.flags = t.xSet ? kAxisBind : 0;
      d->axes.y.flags = t.ySet ? kAxisBind : 0;
      d->axes.x.savedFlags = d->axes.y.savedFlags = kAxisBind | kOther;
    }
    __drawBindSync(cell);
    for (CellDraw* d : {cell, peer}) {
      const char* who = d == cell ? "cell" : "peer";
      EXPECT_EQ(d->axes.bindSrc, 1u) << who << t.xSet << t.ySet;
      EXPECT_TRUE(d->axes.x.flags & kAxisBind) << who << t.xSet << t.ySet;
      EXPECT_TRUE(d->axes.y.flags & kAxisBind) << who << t.xSet << t.ySet;
      EXPECT_EQ(d->axes.x.savedFlags, t.xSet ? kAxisBind | kOther : kOther) << who << t.xSet << t.ySet;
      EXPECT_EQ(d->axes.y.savedFlags, t.ySet ? kAxisBind | kOther : kOther) << who << t.xSet << t.ySet;
    }
    __drawBindSync(cell);
    for (CellDraw* d : {cell, peer}) {
      const char* who = d == cell ? "cell" : "peer";
      EXPECT_EQ(d->axes.bindSrc, 0u) << who;
      EXPECT_EQ((d->axes.x.flags & kAxisBind) != 0, t.xSet) << who << t.xSet << t.ySet;
      EXPECT_EQ((d->axes.y.flags & kAxisBind) != 0, t.ySet) << who << t.xSet << t.ySet;
    }
  }
  cell->stream->draw = nullptr;
}

TEST_F(DrawCellNull, ImageLayoutFollowsTheGeometry) {
  CellDraw* cell = __cell_draw_create(&rig_->board);
  ASSERT_EQ(__cell_draw_gliph_build(cell, win_), 1);  // 200 x 200
  Port* p = rig_->port(cell, viewtest::makeSource(&rig_->board, viewtest::gradient(100, 60), 100, 60));
  ASSERT_EQ(__port_connect(p, cell), 1);
  ImageGeometry* g = __drawImageCurrent(cell);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->shownW, 100);
  EXPECT_EQ(g->shownH, 60);
  EXPECT_EQ(g->originX, 50);  // centred: 100 - 50
  EXPECT_EQ(g->originY, 70);
  EXPECT_EQ(cell->axes.x.origin, 50.0);
  // A quarter turn of a 100 x 60 picture shows 60 x 100, its box 20 left and above.
  __geom_angle_set(g->head.geometry, 90.0);
  __drawImageGeometry(g, 100, 60);
  EXPECT_EQ(g->shownW, 60);
  EXPECT_EQ(g->shownH, 100);
  EXPECT_EQ(g->layoutX, 20);
  EXPECT_EQ(g->layoutY, -20);
  // The processing stages find the pivot within the displayed box.
  EXPECT_DOUBLE_EQ(g->head.geometry->centreX, 30.0);
  EXPECT_DOUBLE_EQ(g->head.geometry->centreY, 50.0);
  // Zooming by 2 about a cross-hair at the centring point leaves the centring alone.
  g->crossX = static_cast<float>(g->centringX + g->panX);
  const int32_t centring = g->centringX;
  __drawImageZoomX(cell, 2.0);
  EXPECT_EQ(g->centringX, centring);
}

}  // namespace
