// The draw area's pages on the null back-end, built by the area's panel builder as the
// framework asks for them: what a value typed into a page's field does (lens size and zoom,
// grid spacing), the read-outs written into the coordinate and mode pages, and the
// information page for an empty board and for a stream whose input has a header.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app.h"
#include "graph/board.h"
#include "graph/cell.h"
#include "app/panel/gui.h"
#include "app/wgt/ruler.h"
#include "app/wgt/tab.h"
#include "area/page.h"
#include "area/player.h"
#include "area/player_page.h"
#include "area/readout.h"
#include "area/rulers.h"
#include "gw/gw.h"
#include "gw/input.h"
#include "gw/key.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "io/cell/cellio.h"
#include "io/registry.h"
#include "plat/platform.h"
#include "util/name_marks.h"

namespace {

std::string textOf(const gWgt* w) { return w && w->text.str ? std::string(w->text.str.c_str()) : std::string(); }

void enter(gWgt* w, const char* text) {
  ASSERT_NE(w, nullptr);
  gWgtSetText(w, text);
  ASSERT_NE(w->enter, nullptr);
  w->enter(w, w->user);
}

void click(gWgt* w) {
  ASSERT_NE(w, nullptr);
  if (w->style & kGwStyleToggle) w->pressed = !w->pressed;
  ASSERT_NE(w->command, nullptr);
  w->command(w, w->user);
}

class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(plat::init(plat::kBackendNull), 1);
    ASSERT_NE(gwInit(nullptr), nullptr);
    DrawAreaRegister();
    win_ = gwWindowCreate(0, 0, 700, 500, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
    ASSERT_NE(win_, nullptr);
    ASSERT_EQ(gwWindowOpen(win_, "area", kGwStyleShown), 1);
    area_ = __cell_draw_area_create(&board_, nullptr);
    ASSERT_NE(area_, nullptr);
  }
  void TearDown() override {
    __guiCtrl_list_free(&board_);
    __board_free(&board_);
    gwExit();
    plat::shutdown();
  }
  // The area's panel as the control cell builds it: the board window's pages (request 0),
  // then the area window's pages and the window (request -1), here in one window.
  void build(uint32_t flags = 0) {
    ctrl_ = __guiCtrl_attach_new(&board_, area_, win_, flags);
    ASSERT_NE(ctrl_, nullptr);
    __cell_draw_area_gliph(ctrl_, win_, kPanelHosted);
    ASSERT_NE(area_->canvas, nullptr);
  }
  gWgt* page(int32_t slot, int index) {
    gui* g = __drawAreaPage(area_, slot);
    return g ? g->widgets[index] : nullptr;
  }

  Board board_{};
  gwWindow* win_ = nullptr;
  CellDrawArea* area_ = nullptr;
  guiCtrl* ctrl_ = nullptr;
};

TEST_F(Pages, EveryPageIsBuiltInItsSlot) {
  build();
  for (int32_t slot : {kPageLens, kPageGrid, kPageInfo, kPageTab, kPageCoord, kPageMode})
    EXPECT_NE(__drawAreaPage(area_, slot), nullptr) << slot;
  for (int32_t slot : {1, 4, kPagePlayer}) EXPECT_EQ(__drawAreaPage(area_, slot), nullptr) << slot;
  EXPECT_EQ(std::string(__drawAreaPage(area_, kPageInfo)->title.c_str()), "I");
  // A page asked for again by its own request is found, not made twice.
  gui* lens = __drawAreaPage(area_, kPageLens);
  __cell_draw_area_gliph(ctrl_, win_, 1);
  EXPECT_EQ(__drawAreaPage(area_, kPageLens), lens);
}

// A save or a re-read of the current source rewrites the player page along with the tab
// states and the information page: a re-read can change the frame count.
TEST_F(Pages, ASaveOrAReReadRewritesThePlayerPage) {
  build(kPlayerPageSlotFlag);
  gWgt* step = page(kPagePlayer, kPlStep);
  ASSERT_NE(step, nullptr);
  for (CellEventCode code : {CellEventCode::Saved, CellEventCode::Reread}) {
    gWgtSetText(step, "stale");
    AppGuiRunning.store(1);
    __drawAreaPagesRefresh(area_, nullptr, cellEventWord(code));
    AppGuiRunning.store(0);
    EXPECT_EQ(textOf(step), "1") << cellEventWord(code);  // no source in view: the step shows 1
  }
}

// Every command of the pages, the player's slider and the rulers' pair synchronisation is the
// named function a reader finds, not an unnamed copy beside it.
TEST_F(Pages, EachWidgetRunsItsNamedCommand) {
  build(kPlayerPageSlotFlag);
  const struct {
    int32_t slot;
    int index;
    gWgtCallback command;
    bool onEnter;
  } rows[] = {
      {kPageGrid, kGridColor, __cb_grid_color, false},
      {kPageGrid, kGridBold, __cb_grid_bold, false},
      {kPageGrid, kGridStipple, __cb_grid_stipple, false},
      {kPageGrid, kGridBlend, __cb_grid_blend, false},
      {kPageGrid, kGridMaster, __cb_grid_master, false},
      {kPageGrid, kGridH, __cb_grid_x, false},
      {kPageGrid, kGridV, __cb_grid_y, false},
      {kPageGrid, kGridDouble, __cb_grid_double, false},
      {kPageGrid, kRuleMaster, __cb_rule_master, false},
      {kPageGrid, kRuleH, __cb_rule_x, false},
      {kPageGrid, kRuleV, __cb_rule_y, false},
      {kPageGrid, kGridSpacingX, __cb_grid_spacing, true},
      {kPageGrid, kGridSpacingY, __cb_grid_spacing, true},
      {kPageGrid, kGridStepX, __cb_grid_spacing, true},
      {kPageGrid, kGridStepY, __cb_grid_spacing, true},
      {kPageGrid, kGridFreeX, __cb_grid_cursor_opt, false},
      {kPageGrid, kGridFreeY, __cb_grid_cursor_opt, false},
      {kPageGrid, kGridBoundsLock, __cb_grid_bounds_lock, false},
      {kPageCoord, kCoordRound, __cb_coord_rounding, false},
      {kPageMode, kModeRound, __cb_value_rounding, false},
      {kPageMode, kModeToggle, __cb_mode_toggle, false},
      {kPagePlayer, kPlFirst, __cb_player_first, false},
      {kPagePlayer, kPlBack, __cb_player_back, false},
      {kPagePlayer, kPlPlay, __cb_player_play, false},
      {kPagePlayer, kPlPause, __cb_player_pause, false},
      {kPagePlayer, kPlForward, __cb_player_forward, false},
      {kPagePlayer, kPlLast, __cb_player_last, false},
      {kPagePlayer, kPlLoop, __cb_player_loop, false},
      {kPagePlayer, kPlBackwards, __cb_player_backwards, false},
      {kPagePlayer, kPlReturn, __cb_player_return, false},
      {kPagePlayer, kPlStepOn, __cb_player_stepOn, false},
      {kPagePlayer, kPlValueOn, __cb_player_valueOn, false},
      {kPagePlayer, kPlLensOn, __cb_player_lensOn, false},
      {kPagePlayer, kPlMode, __cb_player_mode, false},
      {kPagePlayer, kPlStep, __cb_player_step_edit, true},
      {kPagePlayer, kPlFirstField, __cb_player_first_edit, true},
      {kPagePlayer, kPlLastField, __cb_player_last_edit, true},
      {kPagePlayer, kPlPeriod, __cb_player_period_edit, true},
  };
  for (const auto& r : rows) {
    const gWgt* w = page(r.slot, r.index);
    ASSERT_NE(w, nullptr) << r.slot << " " << r.index;
    EXPECT_EQ(r.onEnter ? w->enter : w->command, r.command) << r.slot << " " << r.index;
  }
  const wgtRulerData* slider = wgtRulerDataOf(page(kPagePlayer, kPlSlider));
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->state, __playerSliderState);
  EXPECT_EQ(slider->set, __playerSliderSet);
  EXPECT_EQ(slider->get, __playerSliderGet);
  EXPECT_EQ(area_->rulers[kRulerH]->command, __cb_ruler_h_sync);
  EXPECT_EQ(area_->rulers[kRulerV]->command, __cb_ruler_v_sync);
}

// The bottom pages grow once the window's font is built (after the window was made): the
// next layout gives them their room under the canvas, even, and the lens stands on it.
TEST_F(Pages, TheCanvasMakesRoomForTheBottomPagesAsTheyGrow) {
  build();
  gui* coord = __drawAreaPage(area_, kPageCoord);
  ASSERT_NE(coord, nullptr);
  const float first = area_->marginB;
  EXPECT_GE(first, coord->height + 2.0f);
  const struct {
    float pages, margin;
  } cases[] = {{first + 7.0f, first + 10.0f}, {first + 20.0f, first + 22.0f}};
  for (const auto& k : cases) {
    coord->height = k.pages;
    ASSERT_EQ(__drawAreaLayout(win_, nullptr), 1);
    EXPECT_EQ(area_->marginB, k.margin) << k.pages;
    EXPECT_EQ(area_->canvas->y + area_->canvas->h, win_->height - k.margin) << k.pages;
    EXPECT_EQ(area_->lensWidget->y, k.margin + 2.0f) << k.pages;
  }
}

TEST_F(Pages, LensFieldsKeepTheSquareOnScreen) {
  build();
  gWgt* size = page(kPageLens, kLensSize);
  gWgt* zoom = page(kPageLens, kLensZoom);
  gWgt* shown = page(kPageLens, kLensShown);
  EXPECT_EQ(textOf(size), "24");
  EXPECT_EQ(textOf(zoom), "6");
  EXPECT_EQ(textOf(shown), "144");
  struct Case {
    const char* typed;
    const char* size;
    const char* shown;
  };
  // At zoom 6: 7 is too small on screen (ceiling(70/6) = 12), 100 too large (floor(500/6) - 1
  // made even); a text that reads as no number puts the size back.
  const Case cases[] = {{"7", "12", "72"}, {"100", "82", "492"}, {"x", "82", "492"}, {"-4", "82", "492"},
                        {"30", "30", "180"}};
  for (const Case& c : cases) {
    enter(size, c.typed);
    EXPECT_EQ(textOf(size), c.size) << c.typed;
    EXPECT_EQ(textOf(shown), c.shown) << c.typed;
  }
  EXPECT_EQ(area_->lens.size, 30);
  // The lens widget follows: its side is the shown size, at the window's right edge.
  EXPECT_EQ(area_->lensWidget->w, 180.0f);
  EXPECT_EQ(area_->lensWidget->x, 700.0f - area_->marginR - 4.0f - 180.0f);
  // Zoom 0.2 at size 30 would show 6 pixels: the size grows to 350 and the zoom stays 0.2.
  enter(zoom, "0.2");
  EXPECT_EQ(textOf(zoom), "0.2");
  EXPECT_EQ(textOf(size), "350");
  enter(zoom, "2.5");
  EXPECT_EQ(textOf(zoom), "1.4");  // 350 x 2.5 is beyond 500: 500 / 350
  enter(zoom, "0");
  EXPECT_EQ(textOf(zoom), "1.4");
}

TEST_F(Pages, LensSwitches) {
  build();
  gWgt* on = page(kPageLens, kLensOn);
  gWgt* values = page(kPageLens, kLensValues);
  EXPECT_EQ(on->pressed, 0);
  // Values switched on with the lens off switch the lens on too, as the user's choice.
  click(values);
  EXPECT_EQ(area_->lens.values, 1u);
  EXPECT_EQ(area_->lens.on, 1u);
  EXPECT_EQ(area_->lens.userSet, 1u);
  EXPECT_EQ(on->pressed, 1);
  click(on);
  EXPECT_EQ(area_->lens.on, 0u);
  // The draw cells' notice pushes the state into the toggle, only while the GUI runs.
  area_->lens.on = 1;
  __drawLensNotify(area_);
  EXPECT_EQ(on->pressed, 0);
  AppGuiRunning.store(1);
  __drawLensNotify(area_);
  AppGuiRunning.store(0);
  EXPECT_EQ(on->pressed, 1);
}

// A view given to the area shows the lens until the user has worked its switch, and the
// switch says so: one press on it then hides the lens.
TEST_F(Pages, AViewGivenToTheAreaShowsTheLensAndItsSwitch) {
  build();
  gWgt* on = page(kPageLens, kLensOn);
  ASSERT_NE(on, nullptr);
  AppGuiRunning.store(1);
  for (uint32_t userSet : {0u, 1u}) {
    area_->lens.on = 0;
    area_->lens.userSet = userSet;
    on->pressed = 0;
    CellDraw* view = __cell_draw_create(&board_);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(__drawAreaCellAttach(area_, view, 0), 1);
    EXPECT_EQ(area_->lens.on, userSet ? 0u : 1u) << userSet;
    EXPECT_EQ(on->pressed, userSet ? 0 : 1) << userSet;
    click(on);
    EXPECT_EQ(area_->lens.on, userSet ? 1u : 0u) << userSet;
    __drawAreaCellDetach(area_, view);
  }
  AppGuiRunning.store(0);
}

TEST_F(Pages, GridSpacingTypedIntoTheFields) {
  build();
  struct Case {
    int field;
    const char* typed;
    const char* shown;
  };
  // A value is read as unsigned: rounded to the nearest, a negative one as 0.
  const Case cases[] = {{kGridSpacingX, "-5", "40"},   {kGridSpacingY, "43.9", "44"}, {kGridSpacingX, "37", "40"},
                        {kGridSpacingX, "801", "800"}, {kGridSpacingY, "102", "100"}, {kGridSpacingY, "800", "800"},
                        {kGridStepX, "43", "40"},      {kGridStepY, "abc", "60"}};
  for (const Case& c : cases) {
    gWgt* f = page(kPageGrid, c.field);
    enter(f, c.typed);
    EXPECT_EQ(textOf(f), c.shown) << c.typed;
  }
  EXPECT_EQ(area_->axes.x.spacing, 800);
  EXPECT_EQ(area_->axes.y.spacing, 800);
  EXPECT_EQ(area_->axes.x.curveSpacing, 40);
  EXPECT_EQ(area_->axes.y.curveSpacing, 60);
}

TEST_F(Pages, GridAndRuleSwitches) {
  build();
  gWgt* grid = page(kPageGrid, kGridMaster);
  click(grid);  // both axes off: both come on
  EXPECT_EQ(area_->axes.gridMaster, 1u);
  EXPECT_EQ(page(kPageGrid, kGridH)->pressed, 1);
  EXPECT_EQ(page(kPageGrid, kGridV)->pressed, 1);
  EXPECT_EQ(area_->rulers[kRulerH]->draw, __drawRulerHPaintGrid);
  click(page(kPageGrid, kGridH));
  click(page(kPageGrid, kGridV));  // the last axis off: the master goes off
  EXPECT_EQ(area_->axes.gridMaster, 0u);
  EXPECT_EQ(grid->pressed, 0);
  EXPECT_EQ(area_->rulers[kRulerH]->draw, __drawRulerHPaint);
  click(page(kPageGrid, kRuleV));
  EXPECT_EQ(area_->axes.ruleMaster, 1u);
  EXPECT_EQ(page(kPageGrid, kRuleMaster)->pressed, 1);
  EXPECT_EQ(area_->axes.x.ruleOn, 0u);
  click(page(kPageGrid, kGridColor));
  click(page(kPageGrid, kGridBold));
  EXPECT_FLOAT_EQ(area_->axes.y.gridColor[0], 0.85f);
}

TEST_F(Pages, CursorOptionsOfTheCurrentDrawCell) {
  build();
  // Without a current draw cell the options do nothing.
  click(page(kPageGrid, kGridFreeX));
  CellDraw* cell = __cell_draw_create(&board_);
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(__drawAreaCellAttach(area_, cell, 0), 1);
  gWgt* freeX = page(kPageGrid, kGridFreeX);
  freeX->pressed = 0;
  click(freeX);
  click(page(kPageGrid, kGridFreeY));
  click(page(kPageGrid, kGridBoundsLock));
  EXPECT_EQ(cell->graph.freeX, 1u);
  EXPECT_EQ(cell->axes.cursorFollow, 1u);
  EXPECT_EQ(cell->graph.boundsLock, 1u);
  // The page shows the cell's options again when it is brought up to date.
  cell->graph.freeX = 0;
  __cell_draw_area_gliph(ctrl_, win_, 3);
  EXPECT_EQ(freeX->pressed, 0);
  EXPECT_EQ(page(kPageGrid, kGridFreeY)->pressed, 1);
}

TEST_F(Pages, ReadOutsWriteThePages) {
  build();
  gWgt* x = page(kPageCoord, kCoordX);
  gWgt* y = page(kPageCoord, kCoordY);
  gWgt* v = page(kPageMode, kModeValue1);
  DrawCursor cur;
  cur.x = 0.5;
  cur.y = -0.5;
  cur.value = 2.7;
  __drawCoordUpdate(area_, &cur);
  EXPECT_EQ(textOf(x), "1");
  EXPECT_EQ(textOf(y), "0");
  EXPECT_EQ(textOf(v), "2.7");
  // The rounding switches rewrite the fields at once.
  click(page(kPageCoord, kCoordRound));
  EXPECT_EQ(textOf(x), "0.5");
  click(page(kPageMode, kModeRound));
  EXPECT_EQ(textOf(v), "2.");
  cur.value = -DBL_MAX;
  __drawValueUpdate(area_, &cur);
  EXPECT_EQ(textOf(v), "");
  // The Z field and the second and third values stay hidden; the mode reads "View mode"
  // without a current draw cell.
  EXPECT_EQ(page(kPageCoord, kCoordZ)->hidden, 1);
  EXPECT_EQ(page(kPageMode, kModeValue2)->hidden, 1);
  EXPECT_EQ(textOf(page(kPageMode, kModeToggle)), kModeView);
}

TEST_F(Pages, ModeSwitchOfAStream) {
  build();
  Stream stream;
  CellDraw* cell = __cell_draw_create(&board_);
  ASSERT_NE(cell, nullptr);
  cell->stream = &stream;
  ASSERT_EQ(__drawAreaCellAttach(area_, cell, 0), 1);
  gWgt* mode = page(kPageMode, kModeToggle);
  __drawModePageRefresh(area_);
  EXPECT_EQ(textOf(mode), kModeView);
  click(mode);
  EXPECT_EQ(stream.filter, 1);
  EXPECT_EQ(stream.filterCopy, 1);
  EXPECT_EQ(textOf(mode), kModeWork);
  // A locked stream keeps its mode and the switch goes back.
  stream.lock = 1;
  click(mode);
  EXPECT_EQ(stream.filter, 1);
  EXPECT_EQ(mode->pressed, 1);
  EXPECT_EQ(textOf(mode), kModeWork);
  cell->stream = nullptr;
}

// A period typed while the player counts time rewrites every time code that counts it: the
// frame's as well as the first and last frames'.
TEST_F(Pages, APeriodTypedInTimeModeRewritesTheFramesTimeCode) {
  build(kPlayerPageSlotFlag);
  CellIO io{};
  io.type = kIoModeInput;
  io.in.desc.core.frames = 10;
  io.in.lastFrame = 9;
  io.in.curFrame = 6;
  io.in.step = 1;
  io.in.period = 40;
  io.in.displayMode = kPlayerShowTime;
  Stream stream;
  stream.input = &io;
  io.stream = &stream;
  CellDraw* cell = __cell_draw_create(&board_);
  ASSERT_NE(cell, nullptr);
  cell->stream = &stream;
  ASSERT_EQ(__drawAreaCellAttach(area_, cell, 0), 1);
  AppGuiRunning.store(1);
  __playerPageRefresh(area_);
  AppGuiRunning.store(0);
  EXPECT_EQ(textOf(page(kPagePlayer, kPlFrame)), "00:00:00:240");
  enter(page(kPagePlayer, kPlPeriod), "100");
  EXPECT_EQ(io.in.period, 100u);
  EXPECT_EQ(textOf(page(kPagePlayer, kPlPeriod)), "100");
  EXPECT_EQ(textOf(page(kPagePlayer, kPlFrame)), "00:00:00:600");
  EXPECT_EQ(textOf(page(kPagePlayer, kPlLastField)), "00:00:00:900");
  cell->stream = nullptr;
}

// The frame field counts from the first frame of the range: a first frame typed below the frame
// shown renumbers it at once, in frames and in time.
TEST_F(Pages, AFirstFrameTypedBelowTheFrameShownRenumbersIt) {
  build(kPlayerPageSlotFlag);
  const struct {
    uint32_t mode;
    const char* typed;
    const char* before;
    const char* after;
  } cases[] = {
      {kPlayerShowFrames, "5", "7", "3"},
      {kPlayerShowTime, "00:00:00:160", "00:00:00:240", "00:00:00:080"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    CellIO io{};
    io.type = kIoModeInput;
    io.in.desc.core.frames = 20;
    io.in.lastFrame = 19;
    io.in.curFrame = 6;
    io.in.step = 1;
    io.in.period = 40;
    io.in.displayMode = c.mode;
    Stream stream;
    stream.input = &io;
    io.stream = &stream;
    CellDraw* cell = __cell_draw_create(&board_);
    ASSERT_NE(cell, nullptr);
    cell->stream = &stream;
    __drawAreaCellMakeCurrent(area_, cell);
    AppGuiRunning.store(1);
    __playerPageRefresh(area_);
    AppGuiRunning.store(0);
    EXPECT_EQ(textOf(page(kPagePlayer, kPlFrame)), c.before);
    enter(page(kPagePlayer, kPlFirstField), c.typed);
    EXPECT_EQ(io.in.firstFrame, 4);
    EXPECT_EQ(io.in.curFrame, 6);
    EXPECT_EQ(textOf(page(kPagePlayer, kPlFrame)), c.after);
    __drawAreaCellMakeCurrent(area_, nullptr);
    cell->stream = nullptr;
  }
}

void info(FrmHeader*, int item, char* buffer, size_t size) {
  if (item == 1) std::snprintf(buffer, size, "none");
}

TEST_F(Pages, InformationPage) {
  build();
  auto at = [&](int i) { return textOf(page(kPageInfo, i)); };
  // An empty board: zeros, the stream block hidden.
  for (int i : {kInfoLoaded, kInfoSources, kInfoBanks, kInfoClts, kInfoClt, kInfoBank, kInfoStreams, kInfoStream,
                kInfoFrames})
    EXPECT_EQ(at(i), "0") << i;
  for (int i = kInfoHdrLine; i <= kInfoSizes; ++i) EXPECT_EQ(page(kPageInfo, i)->hidden, 1) << i;

  Bank* bank = __bank_create();
  ASSERT_EQ(__board_bankAdd(&board_, bank), 1);
  Clt* clt = __bank_cltAddUrl(bank, "/data/star.fits");
  ASSERT_NE(clt, nullptr);
  Stream* stream = __stream_create();
  ASSERT_EQ(__clt_streamAdd(clt, stream), 1);
  CellIO* io = __cell_io_create(&board_, stream, kIoModeInput);
  ASSERT_NE(io, nullptr);
  stream->input = io;
  IOFormatIface format{};
  format.name = "Fits";
  format.info = info;
  io->in.format = &format;
  io->in.header = static_cast<FrmHeader*>(std::calloc(1, sizeof(FrmHeader)));
  io->in.header->type = 0x402000;  // 8-bit PIXEL
  io->in.header->bits = 8;
  io->in.header->kind = 2;
  FrmDescCore& d = io->in.desc.core;
  d.type = 0x402000;
  d.bits = 8;
  d.sizeX = 64;
  d.sizeY = 0;
  d.frames = 3;
  struct Case {
    int32_t x, y;
    const char* text;
  };
  const Case cases[] = {{640, 1, "X: 640"}, {0, 1, "XY: 0 x 1"}, {0, 0, "Axis: unknow"}};
  for (const Case& c : cases) {
    io->in.header->sizeX = c.x;
    io->in.header->sizeY = c.y;
    __drawInfoPageRefresh(area_);
    EXPECT_EQ(at(kInfoHdrSizes), c.text);
  }
  EXPECT_EQ(at(kInfoLoaded), "1");
  EXPECT_EQ(at(kInfoSources), "1");
  EXPECT_EQ(at(kInfoName), __nameMarked("star.fits"));  // a name, shown decoded as UTF-8
  EXPECT_EQ(at(kInfoFrames), "3");
  EXPECT_EQ(at(kInfoPackText), "none");
  EXPECT_EQ(at(kInfoCopy), kInfoOriginal);
  // The kind bit PIXEL: grey, and both sizes although SIZEY is 0.
  EXPECT_EQ(at(kInfoGrey), kInfoGreyText);
  EXPECT_EQ(at(kInfoSizes), "XY: 64 x 0");
  EXPECT_EQ(page(kPageInfo, kInfoHdrLine)->hidden, 0);
  // Without an information operation and read from the file itself, the header block hides.
  format.info = nullptr;
  __drawInfoPageRefresh(area_);
  EXPECT_EQ(page(kPageInfo, kInfoHdrLine)->hidden, 1);
  EXPECT_EQ(page(kPageInfo, kInfoType)->hidden, 0);
  // "next" on the only stream and "previous" on the first do nothing.
  click(page(kPageInfo, kInfoStreamNext));
  click(page(kPageInfo, kInfoStreamPrev));
  EXPECT_EQ(clt->streamIndex, 1);
  io->in.format = nullptr;
  // With every source closed no name is left over the zeros.
  __board_closeAll(&board_);
  __drawInfoPageRefresh(area_);
  EXPECT_EQ(at(kInfoName), kInfoNone);
  EXPECT_EQ(at(kInfoLoaded), "0");
}

// The strip's tabs: their labels as shown (the names decoded) and the source each stands for,
// in order; "*" marks the current one.
std::string tabsOf(const gWgt* tab) {
  const wgtTabCtrl* c = wgtTabCtrlOf(tab);
  std::string said;
  for (const ListNode* n = c && c->current ? c->current->tabs.first : nullptr; n; n = n->next) {
    const wgtTabObj* t = wgtTabOf(n);
    said += std::string(said.empty() ? "" : " ") + (n == c->current->current ? "*" : "") + __nameMarksResolved(t->label.c_str());
  }
  return said;
}

TEST_F(Pages, DataListTabListsTheSourcesAndAClickBringsOneUp) {
  build();
  gWgt* tab = page(kPageTab, 0);
  ASSERT_NE(tab, nullptr);
  Bank* bank = __bank_create();
  ASSERT_EQ(__board_bankAdd(&board_, bank), 1);
  AppGuiRunning.store(1);
  // Selecting in the data list with an empty strip changes nothing.
  EXPECT_EQ(__drawTabSelect(area_, 6), 0);
  Clt* clts[3] = {};
  const char* names[3] = {"/data/a.fits", "/data/bb.fits", "/data/ccc.fits"};
  for (int i = 0; i < 3; ++i) {
    clts[i] = __bank_cltAddUrl(bank, names[i]);
    ASSERT_NE(clts[i], nullptr);
    Stream* s = __stream_create();
    ASSERT_EQ(__clt_streamAdd(clts[i], s), 1);
    // Each opened source comes up in turn: the view refresh adds its tab.
    ASSERT_EQ(__bank_cltSet(clts[i]), 1);
    __drawTabRefill(area_);
  }
  EXPECT_EQ(tabsOf(tab), "a.fits bb.fits *ccc.fits");
  // A click on the first tab: that source is the one its project shows now, so that the pages,
  // Close and Tab act on it; the strip marks it once the views refresh.
  wgtTabCtrl* c = wgtTabCtrlOf(tab);
  ListNode* first = c->current->tabs.first;
  c->current->previous = c->current->current;
  c->current->current = first;
  ASSERT_NE(tab->command, nullptr);
  EXPECT_EQ(tab->command(tab, tab->user), 1);
  EXPECT_EQ(bank->clt, clts[0]);
  EXPECT_EQ(bank->cltIndex, 1);
  __drawTabRefill(area_);
  EXPECT_EQ(tabsOf(tab), "*a.fits bb.fits ccc.fits");
  // Removing data that no tab carries refreshes nothing.
  Clt stray{};
  EXPECT_EQ(__drawTabRemove(area_, &stray, 6), 0);
  // A tab whose source went another way goes at its click.
  wgtTabDesc d;
  d.user = &stray;
  d.group = c->current->id;
  ASSERT_EQ(wgtTabObjAlloc(tab, &d, 1), 1);
  tab->command(tab, tab->user);
  EXPECT_EQ(bank->clt, clts[0]);
  __drawTabRefill(area_);
  EXPECT_EQ(tabsOf(tab), "*a.fits bb.fits ccc.fits");
  // A source closed takes its tab along.
  __clt_close(clts[1], 0);
  EXPECT_EQ(tabsOf(tab), "*a.fits ccc.fits");
  AppGuiRunning.store(0);
}

// A selection in the data list or an entry gone rewrites the pages that show the current
// source: the player page among them, whatever view switch may follow.
TEST_F(Pages, DataListChangesRewriteThePlayerPage) {
  build(kPlayerPageSlotFlag);
  gWgt* step = page(kPagePlayer, kPlStep);
  ASSERT_NE(step, nullptr);
  Bank* bank = __bank_create();
  ASSERT_EQ(__board_bankAdd(&board_, bank), 1);
  AppGuiRunning.store(1);
  Clt* clts[2] = {};
  for (int i = 0; i < 2; ++i) {
    clts[i] = __bank_cltAddUrl(bank, i ? "/data/b.fits" : "/data/a.fits");
    ASSERT_NE(clts[i], nullptr);
    ASSERT_EQ(__clt_streamAdd(clts[i], __stream_create()), 1);
  }
  const struct {
    const char* what;
    int (*change)(CellDrawArea*, Clt*);
    int result;
  } rows[] = {
      {"select", [](CellDrawArea* a, Clt*) { return __drawTabSelect(a, 3); }, 1},
      {"remove", [](CellDrawArea* a, Clt* c) { return __drawTabRemove(a, c, 3); }, 1},
      {"select, repaint", [](CellDrawArea* a, Clt*) { return __drawTabSelect(a, 6); }, 0},
  };
  for (const auto& r : rows) {
    for (Clt* c : clts) {
      ASSERT_EQ(__bank_cltSet(c), 1);
      __drawTabRefill(area_);
    }
    gWgtSetText(step, "stale");
    EXPECT_EQ(r.change(area_, clts[1]), r.result) << r.what;
    EXPECT_EQ(textOf(step), "1") << r.what;  // no source in view: the step shows 1
  }
  AppGuiRunning.store(0);
}

TEST_F(Pages, DataListTabWithoutTheGuiLoop) {
  build();
  // The strip is never touched while the GUI loop does not run.
  EXPECT_EQ(__drawTabSelect(area_, 6), 0);
  EXPECT_EQ(__drawTabRemove(area_, nullptr, 6), 0);
}

}  // namespace
