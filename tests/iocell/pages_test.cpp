// The Input, Output and Global pages of the I/O cell's panel built through the panel framework
// in a window of the null back-end, with clicks and edits delivered the way the toolkit
// delivers them (a two-state button flips, then its command runs; Enter runs an edit's
// callback).
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "app/board/board_gui.h"
#include "app/panel/gui.h"
#include "gw/gw.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "io/cell/cellio.h"
#include "io/cell/panel_ops.h"
#include "io/cell/panel_pages.h"
#include "io/cell/save.h"
#include "io/registry.h"
#include "io/settings.h"
#include "plat/platform.h"
#include "support_iocell.h"
#include "support_log.h"
#include "util/name_marks.h"
#include "util/xstr.h"

using namespace iocelltest;

namespace {

std::string textOf(const gWgt* w) { return w && w->text.str ? std::string(w->text.str.c_str()) : std::string(); }
std::string titleOf(const gui* g) { return g && g->title ? std::string(g->title.c_str()) : std::string(); }

void click(gWgt* w) {
  ASSERT_NE(w, nullptr);
  if (w->style & kGwStyleToggle) w->pressed = !w->pressed;
  ASSERT_NE(w->command, nullptr);
  w->command(w, w->user);
}

void enter(gWgt* w, const char* text) {
  ASSERT_NE(w, nullptr);
  gWgtSetText(w, text);
  ASSERT_NE(w->enter, nullptr);
  w->enter(w, w->user);
}

class PagesTest : public RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    ASSERT_EQ(plat::init(plat::kBackendNull), 1);
    ASSERT_NE(gwInit(nullptr), nullptr);
    win_ = gwWindowCreate(10, 10, 400, 700, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
    ASSERT_NE(win_, nullptr);
    ASSERT_EQ(gwWindowOpen(win_, "io", kGwStyleShown), 1);
  }
  void TearDown() override {
    __guiCtrl_list_free(&AppState.board);
    RoadTest::TearDown();
    gwExit();
    plat::shutdown();
  }
  // Opens a raw file described by its service file and builds the cell's panel.
  CellIO* open(const char* name, const char* side, size_t bytes) {
    file(std::string(name) + ".%dat", side);
    Stream* s = openOne(file(std::string(name) + ".dat", std::string(bytes, '\x02')));
    CellIO* in = s ? __cell_io(s->input) : nullptr;
    if (!in) return nullptr;
    slot_ = __guiCtrl_attach_new(&AppState.board, in, win_, 0);
    return slot_ ? in : nullptr;
  }
  gWgt* w(int page, int index) {
    if (!slot_ || !slot_->groupArray || !slot_->groupArray[page]) return nullptr;
    return slot_->groupArray[page]->widgets[index];
  }
  gwWindow* win_ = nullptr;
  guiCtrl* slot_ = nullptr;
};

TEST_F(PagesTest, InputPageShowsTheDescriptionAndTakesEdits) {
  CellIO* in = open("p", "  64  32\n  0  0\n  BITPIX=16\n", 64 * 32 * 2);
  ASSERT_NE(in, nullptr);
  ASSERT_NE(slot_->groupArray, nullptr);
  for (int page = 0; page < kIoPages; ++page) ASSERT_NE(slot_->groupArray[page], nullptr) << page;
  EXPECT_EQ(titleOf(slot_->groupArray[kIoPageInput]), "Input");
  EXPECT_EQ(textOf(w(kIoPageInput, kInName)), __nameMarked("p.dat"));
  EXPECT_EQ(textOf(w(kIoPageInput, kInPath)), __nameMarked(tempDir()));
  EXPECT_EQ(textOf(w(kIoPageInput, kInAxisX)), "64");
  EXPECT_EQ(textOf(w(kIoPageInput, kInAxisY)), "32");
  EXPECT_EQ(textOf(w(kIoPageInput, kInBlocks)), "2048");
  EXPECT_EQ(textOf(w(kIoPageInput, kInScale)), "1");
  EXPECT_EQ(textOf(w(kIoPageInput, kInStatus)), "Ready...");
  EXPECT_TRUE(w(kIoPageInput, kInSize1)->pressed);
  EXPECT_TRUE(w(kIoPageInput, kIn2D)->pressed);
  EXPECT_FALSE(w(kIoPageInput, kIn2D)->active);

  // "16 Bit" on 16-bit data keeps the button pressed and reads nothing.
  click(w(kIoPageInput, kInSize1));
  EXPECT_TRUE(w(kIoPageInput, kInSize1)->pressed);
  EXPECT_EQ(in->in.desc.edited, 0);
  // 0 in "Axis X:" shows "Bad value" and keeps SIZEX.
  enter(w(kIoPageInput, kInAxisX), "0");
  EXPECT_EQ(textOf(w(kIoPageInput, kInStatus)), "Bad value");
  EXPECT_EQ(textOf(w(kIoPageInput, kInAxisX)), "64");
  EXPECT_EQ(in->in.desc.core.sizeX, 64);
  // A new width re-reads: Y follows and the status is ready again.
  enter(w(kIoPageInput, kInAxisX), "16");
  EXPECT_EQ(textOf(w(kIoPageInput, kInStatus)), "Ready...");
  EXPECT_EQ(textOf(w(kIoPageInput, kInAxisY)), "128");
  // "32 Bit" re-reads with that size: its button alone is pressed.
  click(w(kIoPageInput, kInSize2));
  EXPECT_EQ(in->in.desc.core.type & kDtElemMask, kDtInt32);
  EXPECT_TRUE(w(kIoPageInput, kInSize2)->pressed);
  EXPECT_FALSE(w(kIoPageInput, kInSize1)->pressed);
  // Scaling factor: the field shows the factor in force; max and min follow it.
  enter(w(kIoPageInput, kInScale), "0.5");
  EXPECT_EQ(in->in.desc.core.scale, 0.5);
  EXPECT_EQ(textOf(w(kIoPageInput, kInScale)), "0.5");
  EXPECT_EQ(textOf(w(kIoPageInput, kInMax)), "16843009");  // 0x02020202 * 0.5
  // "Default" reads the description as validated and refreshes the page.
  click(w(kIoPageInput, kInDefault));
  EXPECT_EQ(textOf(w(kIoPageInput, kInAxisX)), "64");
  EXPECT_TRUE(w(kIoPageInput, kInSize1)->pressed);
}

TEST_F(PagesTest, InputSwitchesAndLockOnEightBitData) {
  CellIO* in = open("b", "  16  16\n  0  0\n  BITPIX=8\n", 16 * 16);
  ASSERT_NE(in, nullptr);
  // "Byteswap" on 8-bit data is off and a click leaves it released.
  EXPECT_FALSE(w(kIoPageInput, kInSwap)->active);
  click(w(kIoPageInput, kInSwap));
  EXPECT_FALSE(w(kIoPageInput, kInSwap)->pressed);
  EXPECT_EQ(in->in.desc.core.type & kDtSwapped, 0u);
  // "Lock known" (pressed after validation) keeps off exactly the widgets of the flags the
  // description carries; released, it switches them on.
  const uint32_t flags = in->in.desc.setFlags;
  ASSERT_TRUE(flags & kSetSizeX);
  auto lockedOff = [&](bool locked) {
    EXPECT_EQ(w(kIoPageInput, kInLock)->pressed, locked ? 1 : 0);
    EXPECT_EQ(w(kIoPageInput, kInAxisX)->active, locked ? 0 : 1);
    EXPECT_EQ(w(kIoPageInput, kInScale)->active, locked && (flags & kSetBscale) ? 0 : 1);
    EXPECT_EQ(w(kIoPageInput, kInSize0)->active, locked && (flags & kSetType) ? 0 : 1);
  };
  ASSERT_EQ(in->in.desc.validated, 1);
  lockedOff(true);
  click(w(kIoPageInput, kInLock));
  EXPECT_EQ(in->in.desc.validated, 0);
  lockedOff(false);
  click(w(kIoPageInput, kInLock));
  lockedOff(true);
  EXPECT_FALSE(w(kIoPageInput, kInSwap)->active);
}

TEST_F(PagesTest, OutputPageTypesScalingAndSource) {
  CellIO* in = open("p", "  64  32\n  0  0\n  BITPIX=16\n", 64 * 32 * 2);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(titleOf(slot_->groupArray[kIoPageOutput]), "Output");
  // Each page has its own status line: a bad value on the Input page leaves Output's ready.
  enter(w(kIoPageInput, kInAxisX), "0");
  EXPECT_EQ(textOf(w(kIoPageInput, kInStatus)), "Bad value");
  EXPECT_EQ(textOf(w(kIoPageOutput, kOutStatus)), "Ready...");
  // "64-IEEE" releases "Unsigned" and switches it off; "8 Bit" then switches "Byteswap" off.
  if (!w(kIoPageOutput, kOutUnsigned)->pressed) click(w(kIoPageOutput, kOutUnsigned));
  EXPECT_TRUE(w(kIoPageOutput, kOutUnsigned)->pressed);
  click(w(kIoPageOutput, kOutSize5));
  EXPECT_FALSE(w(kIoPageOutput, kOutUnsigned)->pressed);
  EXPECT_FALSE(w(kIoPageOutput, kOutUnsigned)->active);
  EXPECT_TRUE(w(kIoPageOutput, kOutSize5)->pressed);
  click(w(kIoPageOutput, kOutSize0));
  EXPECT_FALSE(w(kIoPageOutput, kOutSwap)->active);
  EXPECT_TRUE(w(kIoPageOutput, kOutUnsigned)->active);
  EXPECT_FALSE(w(kIoPageOutput, kOutSize5)->pressed);
  // 0 in "Scaling factor:" shows "Bad value" and keeps the old factor.
  enter(w(kIoPageOutput, kOutScale), "0");
  EXPECT_EQ(textOf(w(kIoPageOutput, kOutStatus)), "Bad value");
  EXPECT_EQ(textOf(w(kIoPageOutput, kOutScale)), "1");
  // "User" pressed relabels itself "Auto"; a typed factor releases it.
  click(w(kIoPageOutput, kOutUser));
  EXPECT_EQ(textOf(w(kIoPageOutput, kOutUser)), "Auto");
  enter(w(kIoPageOutput, kOutScale), "4");
  EXPECT_EQ(in->rec.scale, 4.0);
  EXPECT_FALSE(w(kIoPageOutput, kOutUser)->pressed);
  EXPECT_EQ(textOf(w(kIoPageOutput, kOutUser)), "User");
  EXPECT_EQ(textOf(w(kIoPageOutput, kOutStatus)), "Ready...");
  // "Input" as the source: its button pressed and the source described.
  click(w(kIoPageOutput, kOutSrcInput));
  EXPECT_TRUE(w(kIoPageOutput, kOutSrcInput)->pressed);
  EXPECT_EQ(textOf(w(kIoPageOutput, kOutSourceText)), "64Bits IEEE-754, Channels 1, Layers 1");
  // "Slice tools" without a slice cell leaves the source as it was, and says why.
  zolktest::LogCapture log;
  click(w(kIoPageOutput, kOutSrcSlice));
  EXPECT_TRUE(hasLine(log.lines(), "***Can`t connect to source..."));
  EXPECT_FALSE(w(kIoPageOutput, kOutSrcSlice)->pressed);
  EXPECT_TRUE(w(kIoPageOutput, kOutSrcInput)->pressed);
}

// While a save runs the page edits nothing: every editing widget, the type's byte order and
// signedness among them, is off; after it they are on again as the output type allows.
TEST_F(PagesTest, OutputPageEditsNothingWhileSaving) {
  CellIO* in = open("s", "  64  32\n  0  0\n  BITPIX=16\n", 64 * 32 * 2);
  ASSERT_NE(in, nullptr);
  gui* g = slot_->groupArray[kIoPageOutput];
  click(w(kIoPageOutput, kOutSize1));  // 16-bit: both type bits may be edited
  const int editing[] = {kOutFormatNext, kOutSrcInput, kOutSize1, kOutSwap, kOutUnsigned, kOutUser, kOutScale,
                         kOutAxisX1};
  for (const uint32_t saving : {1u, 0u}) {
    in->saveInProgress = saving;
    __io_panel_OutputRefresh(g, in, 0);
    for (int i : editing) EXPECT_EQ(w(kIoPageOutput, i)->active != 0, saving == 0) << "widget " << i << " saving " << saving;
  }
}

// A typed text is read through the calculator: when it is no number the board's status line
// says why (the page's own line keeps its code), and a number puts "Ready" back.
TEST_F(PagesTest, AnEditThatIsNoNumberSaysWhyOnTheBoard) {
  ASSERT_NE(open("n", "  64  32\n  0  0\n  BITPIX=16\n", 64 * 32 * 2), nullptr);
  gWgt* board = iopanel::add(win_, kGwKindEdit, 200.0f, "");
  ASSERT_NE(board, nullptr);
  AppState.board.windows[kBoardMain].status = board;
  GUIBoardStatusReset();
  AppGuiRunning = 1;
  struct Case {
    int widget;
    const char* typed;
    bool number;
  };
  const Case cases[] = {{kOutScale, "2*", false}, {kOutScale, "3", true}, {kOutZero, "1/0", false}, {kOutZero, "-2", true}};
  for (const Case& c : cases) {
    enter(w(kIoPageOutput, c.widget), c.typed);
    const std::string said = textOf(board);
    if (c.number) {
      EXPECT_EQ(said, "Ready") << c.typed;
    } else {
      EXPECT_FALSE(said.empty()) << c.typed;
      EXPECT_NE(said, "Ready") << c.typed;
    }
  }
  EXPECT_EQ(textOf(w(kIoPageOutput, kOutStatus)), "Ready...");
  AppGuiRunning = 0;
  AppState.board.windows[kBoardMain].status = nullptr;
}

// The save's steps that pick a file type or a source rewrite the Output page at once (a type
// picked in the save dialog shows before OK); the Input page keeps what it shows. Nothing is
// rewritten while the GUI loop does not run or the page's window is still being made.
TEST_F(PagesTest, SaveStepsRewriteTheOutputPageAlone) {
  CellIO* in = open("r", "  64  32\n  0  0\n  BITPIX=16\n", 64 * 32 * 2);
  ASSERT_NE(in, nullptr);
  const IOFilterRecord* filter = IOFormatSaveFilter();
  uint32_t text = 0;
  for (uint32_t i = 0; i < filter->entries; ++i)
    if (filter->byEntry[i] && std::string(filter->byEntry[i]->name) == "Text") text = i + 1;
  ASSERT_GT(text, 0u);
  struct Case {
    const char* step;
    int running;
    uint32_t windowState;
    bool rewritten;
  };
  const Case cases[] = {
      {"file type", 1, 0, true},
      {"source", 1, 0, true},
      {"file type", 0, 0, false},
      {"source", 0, 0, false},
      {"file type", 1, kGwStateNew, false},
      {"source", 1, kGwStateNew, false},
  };
  const uint32_t state = win_->state;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.step << " running " << c.running << " state " << c.windowState);
    enter(w(kIoPageInput, kInAxisX), "0");
    ASSERT_EQ(textOf(w(kIoPageInput, kInStatus)), "Bad value");
    in->rec.outFormat = IOFormatAt(0);
    __output_Param(in)->sourceKind = 0;
    gWgtSetText(w(kIoPageOutput, kOutFormat), "stale");
    gWgtSetText(w(kIoPageOutput, kOutSourceText), "stale");
    w(kIoPageOutput, kOutSrcInput)->pressed = 0;
    AppGuiRunning = c.running;
    win_->state = state | c.windowState;
    if (std::string(c.step) == "file type")
      __output_FormatSelect(in->stream, text);
    else
      ASSERT_EQ(__output_SetSource(in->stream, kSourceInput, 1), kSourceInput);
    AppGuiRunning = 0;
    win_->state = state;
    char source[128];
    __io_panel_OutputSourceText(in, source, sizeof source);
    EXPECT_EQ(textOf(w(kIoPageOutput, kOutFormat)), c.rewritten ? in->rec.outFormat->name : "stale");
    EXPECT_EQ(textOf(w(kIoPageOutput, kOutSourceText)), c.rewritten ? source : "stale");
    if (c.step == std::string("source")) {
      EXPECT_EQ(w(kIoPageOutput, kOutSrcInput)->pressed != 0, c.rewritten);
    }
    EXPECT_EQ(textOf(w(kIoPageInput, kInStatus)), "Bad value");
  }
}

namespace {
int gOwnCloses = 0;
int ownClose(gwWindow*, void*) { return ++gOwnCloses, 0; }
}  // namespace

// Built as the options window's panel, closing the window keeps every input cell's
// description for "Last" and still asks the window's own close query.
TEST_F(PagesTest, OptionsWindowCloseKeepsTheDescriptions) {
  CellIO* in = open("p", "  64  32\n  0  0\n  BITPIX=16\n", 64 * 32 * 2);
  ASSERT_NE(in, nullptr);
  gwWindow* options = gwWindowCreate(10, 10, 400, 700, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
  ASSERT_NE(options, nullptr);
  ASSERT_EQ(gwWindowOpen(options, "options", kGwStyleShown), 1);
  gwWindowCloseQuerySet(options, ownClose);
  guiCtrl* host = __guiCtrl_create();
  ASSERT_NE(host, nullptr);
  ASSERT_EQ(__guiCtrl_bind(host, in), 1);
  __cell_io_PanelCreate(host, options, kPanelOptions);
  ASSERT_NE(host->groupArray, nullptr);
  in->in.desc.core.sizeX = 16;  // as a re-read would leave it
  ASSERT_NE(in->in.desc.panelCore.sizeX, 16);
  ASSERT_NE(options->onCloseQuery, nullptr);
  EXPECT_EQ(options->onCloseQuery(options, options->user), 0);
  EXPECT_EQ(gOwnCloses, 1);
  EXPECT_EQ(in->in.desc.panelCore.sizeX, 16);
  __guiCtrl_unbind(host, nullptr);
  __guiCtrl_destroy(&AppState.board, host);
}

TEST_F(PagesTest, GlobalPageButtonsFollowTheSettings) {
  ASSERT_NE(open("p", "  64  32\n  0  0\n  BITPIX=16\n", 64 * 32 * 2), nullptr);
  EXPECT_EQ(titleOf(slot_->groupArray[kIoPageGlobal]), "Global");
  int count = 0;
  const IOSettingRow* rows = __io_SettingsRows(&count);
  int dos = -1;
  for (int i = 0; i < count; ++i)
    if (rows[i].values == 3) dos = i;
  ASSERT_GE(dos, 0);
  gWgt* b = w(kIoPageGlobal, dos);
  EXPECT_EQ(textOf(b), "As input");
  std::string seen;
  for (int i = 0; i < 3; ++i) {
    click(b);
    seen += textOf(b) + ";";
  }
  EXPECT_EQ(seen, "DOS;UNIX;As input;");
  // A two-state row stores its new state and relabels itself.
  gWgt* project = w(kIoPageGlobal, 0);
  EXPECT_EQ(textOf(project), "Use current");
  click(project);
  EXPECT_EQ(g_ioSettings.projectNew, 1);
  EXPECT_EQ(textOf(project), "Create new");
}

// An "Enable"/"Disable" button says what it shows pressed: the two backup buttons keep their
// state over a refresh, so a setting changed elsewhere (another cell's page) does not relabel them.
TEST_F(PagesTest, EnableButtonsAreLabelledByTheirOwnState) {
  ASSERT_NE(open("e", "  64  32\n  0  0\n  BITPIX=16\n", 64 * 32 * 2), nullptr);
  int count = 0;
  const IOSettingRow* rows = __io_SettingsRows(&count);
  struct Case {
    int32_t IOGlobalSettings::*field;
    int32_t value;
    int pressed;
    const char* text;
  };
  const Case cases[] = {
      {&IOGlobalSettings::serviceDosExt, 0, 0, "Disable"}, {&IOGlobalSettings::serviceDosExt, 1, 1, "Enable"},
      {&IOGlobalSettings::backupData, 1, 0, "Disable"},     {&IOGlobalSettings::backupServices, 1, 0, "Disable"},
  };
  gui* g = slot_->groupArray[kIoPageGlobal];
  for (const Case& c : cases) {
    int row = -1;
    for (int i = 0; i < count; ++i)
      if (rows[i].field == c.field) row = i;
    ASSERT_GE(row, 0);
    __io_SettingsDefaults();
    __io_panel_GlobalRefresh(g);
    g_ioSettings.*c.field = c.value;
    __io_panel_GlobalRefresh(g);
    gWgt* b = w(kIoPageGlobal, row);
    EXPECT_EQ(b->pressed, c.pressed) << rows[row].caption << " = " << c.value;
    EXPECT_EQ(textOf(b), c.text) << rows[row].caption << " = " << c.value;
  }
  // A click stores the state and labels the button by it.
  int backup = -1;
  for (int i = 0; i < count; ++i)
    if (rows[i].field == &IOGlobalSettings::backupData) backup = i;
  gWgt* b = w(kIoPageGlobal, backup);
  click(b);
  EXPECT_EQ(g_ioSettings.backupData, b->pressed);
  EXPECT_EQ(textOf(b), b->pressed ? "Enable" : "Disable");
}

TEST_F(PagesTest, LabelOperationsShowTheTextOfEachValue) {
  ASSERT_NE(open("l", "  64  32\n  0  0\n  BITPIX=16\n", 64 * 32 * 2), nullptr);
  gWgt* b = w(kIoPageGlobal, 0);
  ASSERT_NE(b, nullptr);
  struct Case {
    void (*op)(gWgt*, int32_t);
    int32_t value;
    const char* text;
  };
  const Case cases[] = {
      {__io_label_Project, 1, "Create new"},  {__io_label_Project, 0, "Use current"},
      {__io_label_Include, 1, "Exclude"},     {__io_label_Include, 0, "Include"},
      {__io_label_DosUnix, 0, "DOS"},         {__io_label_DosUnix, 1, "UNIX"},
      {__io_label_DosUnix, 2, "As input"},    {__io_label_DosUnix, 7, "DOS"},
      {__io_label_Unsigned, 1, "Use Minimum"}, {__io_label_Unsigned, 0, "Average"},
  };
  for (const Case& c : cases) {
    c.op(b, c.value);
    EXPECT_EQ(textOf(b), c.text) << c.value;
  }
}

}  // namespace
