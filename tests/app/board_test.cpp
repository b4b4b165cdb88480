// The board windows on the platform's null back-end: geometry and titles, the command column
// and its clicks, the Save As menu, the status line, key routing, resizing the draw area,
// hiding the "Tools" window, and panels placed on the tab strip.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/board/board_gui.h"
#include "app/board_start.h"
#include "graph/board.h"
#include "app/hooks.h"
#include "app/panel/ctrl.h"
#include "app/panel/gui.h"
#include "app/plugin/plugin.h"
#include "app/wgt/tab.h"
#include "gw/edit.h"
#include "gw/glsetup.h"
#include "gw/gw.h"
#include "gw/input.h"
#include "gw/key.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "gw/wkind.h"
#include "plat/dialog.h"
#include "plat/loop.h"
#include "plat/null/null.h"
#include "plat/platform.h"
#include "plat/timer.h"
#include "plat/window.h"
#include "support_descriptors.h"
#include "support_log.h"
#include "util/log.h"

namespace {

std::vector<int> gSaves;
int gOpens = 0;
void fakeOpen() { ++gOpens; }
void fakeSave(int32_t kind) { gSaves.push_back(kind); }

void drain() {
  plat::Msg m;
  while (plat::peekMessage(&m, plat::kPeekRemove)) {
    if (m.message == plat::kMsgQuit) break;
    plat::dispatchMessage(m);
  }
}

// Every widget of a window, in drawing order.
std::vector<gWgt*> widgetsOf(gwWindow* win) {
  std::vector<gWgt*> out;
  for (gwIListElem* e = win->widgets.first; e; e = e->next) out.push_back(reinterpret_cast<gWgt*>(e));
  return out;
}

gWgt* widgetByText(gwWindow* win, const std::string& text) {
  for (gWgt* w : widgetsOf(win))
    if (w->text.str && text == w->text.str.c_str()) return w;
  return nullptr;
}

std::string textOf(const gWgt* w) { return w && w->text.str ? w->text.str.c_str() : ""; }

class BoardUi : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(plat::init(plat::kBackendNull), 1);
    plat::null::setScreenSize(800, 600);
    ASSERT_NE(gwInit(nullptr), nullptr);
    GUIBoardServicesInstall();
    GUIBoardStatusReset();
    AppState.instance = 1;
    AppState.ctx.env.exitDialog = 0;
    AppIoHooks io = __appIoHooksStandIns();
    io.openData = fakeOpen;
    io.saveAs = fakeSave;
    ASSERT_EQ(__appIoHooksSet(io), 1);
    gOpens = 0;
    gSaves.clear();
  }
  void TearDown() override {
    AppGuiRunning = 0;
    for (BoardWindow& w : AppState.board.windows) w = BoardWindow{};
    AppState.board.mainWindow = nullptr;
    AppState.mainNative = nullptr;
    gwExit();
    plat::shutdown();
    __board_free(&AppState.board);
    __appIoHooksSet(__appIoHooksStandIns());
  }
  void build() {
    ASSERT_EQ(GUIBoardStart(&AppState.board, kBoardMain), 1);
    ASSERT_EQ(GUIBoardStart(&AppState.board, kBoardTools), 1);
    AppGuiRunning = 1;
    drain();
  }
  gwWindow* main() { return AppState.board.windows[kBoardMain].window; }
  gwWindow* tools() { return AppState.board.windows[kBoardTools].window; }
  // A press of the widget the way the toolkit's pointer and shortcut routing hand it over (its
  // hit test renders the window, which this back-end cannot; the e2e tests click for real).
  void click(gWgt* w) {
    ASSERT_NE(w, nullptr);
    gWgtMouseHandler(w->window, w, 0);
    drain();
  }
  int key(gwWindow* win, uint32_t word) {
    gwInputEvent k;
    k.key = word;
    return __cb_board_key(win, &k);
  }
  zolktest::LogCapture log_;
};

TEST_F(BoardUi, TheMainWindowFitsTheScreenAndTheToolsWindowStandsBesideItsColumn) {
  build();
  int32_t at[2] = {0, 0};
  gwWindowPosGet(main(), at);
  EXPECT_EQ(main()->width, 780);
  EXPECT_EQ(main()->height, 600);
  EXPECT_EQ(at[0], 10);
  EXPECT_EQ(at[1], 0);
  EXPECT_EQ(AppState.mainNative, main()->hwnd);
  EXPECT_EQ(plat::windowTitle(main()->hwnd), "ZOLK LAB (Test only, v. 0.35b) ");
  EXPECT_EQ(plat::windowTitle(tools()->hwnd), "Tools");
  EXPECT_TRUE(plat::windowIsVisible(main()->hwnd));
  EXPECT_FALSE(plat::windowIsVisible(tools()->hwnd));
  EXPECT_GT(plat::null::windowIcon(main()->hwnd), 0);
  EXPECT_GT(plat::null::windowIcon(tools()->hwnd), 0);
  const BoardWindow& rec = AppState.board.windows[kBoardMain];
  EXPECT_GE(rec.leftWidth, 90);
  EXPECT_GE(rec.bottomHeight, 14);
  EXPECT_EQ(AppState.board.windows[kBoardTools].leftWidth, rec.leftWidth);
  gwWindowPosGet(tools(), at);
  EXPECT_EQ(at[0], 10 + rec.leftWidth + 20);
  EXPECT_EQ(at[1], 600 - 563);
}

TEST_F(BoardUi, TheTitleNumbersLaterInstancesUpTo100) {
  const struct {
    int instance;
    const char* title;
  } cases[] = {{1, "ZOLK LAB (Test only, v. 0.35b) "},
               {2, "ZOLK LAB (Test only, v. 0.35b)  [2]"},
               {250, "ZOLK LAB (Test only, v. 0.35b)  [100]"}};
  for (const auto& c : cases) {
    AppState.instance = c.instance;
    Board board;
    ASSERT_EQ(GUIBoardStart(&board, kBoardMain), 1);
    EXPECT_EQ(plat::windowTitle(board.mainWindow->hwnd), c.title) << c.instance;
    gwWindowClose(board.mainWindow);
    drain();
    for (BoardWindow& w : board.windows) w = BoardWindow{};
    board.mainWindow = nullptr;
    __board_free(&board);
  }
  AppState.instance = 1;
}

TEST_F(BoardUi, TheCommandColumnHasItsButtonsInOrderWithTheirShortcuts) {
  build();
  std::vector<std::string> labels;
  for (gWgt* w : widgetsOf(main()))
    if (w->kind == kGwKindSideButton) labels.push_back(textOf(w));
  const std::vector<std::string> want{"Open File", "Save As...", "Close", "Close All", "Reset               F10",
                                      "Setting", "Exit", "Help", "Options"};
  EXPECT_EQ(labels, want);
  EXPECT_FALSE(widgetByText(main(), "Setting")->active);
  EXPECT_FALSE(widgetByText(main(), "Help")->active);
  EXPECT_TRUE(widgetByText(main(), "Exit")->active);
  EXPECT_EQ(widgetByText(main(), "Open File")->shortcut, gwKeyNormalize(0xC0000 | 'O'));
  EXPECT_EQ(widgetByText(main(), "Save As...")->shortcut, gwKeyNormalize(0xC0000 | 'S'));
  EXPECT_EQ(widgetByText(main(), "Close")->shortcut, gwKeyNormalize(0xC0000 | 'W'));
  EXPECT_EQ(textOf(AppState.board.windows[kBoardMain].status), "Ready");
  EXPECT_EQ(textOf(AppState.board.windows[kBoardMain].logButton), "L");
  EXPECT_EQ(AppState.board.windows[kBoardTools].logButton, nullptr);
  EXPECT_NE(AppState.board.windows[kBoardTools].status, nullptr);
  EXPECT_EQ(widgetByText(tools(), "Open File"), nullptr);
}

TEST_F(BoardUi, PressesRunTheButtons) {
  build();
  click(widgetByText(main(), "Open File"));
  EXPECT_EQ(gOpens, 1);
  // From its own shortcut Save As saves at once (without fonts there is no menu either way).
  gWgt* save = widgetByText(main(), "Save As...");
  gwKeyDown().key = gwKeyNormalize(0xC0000 | 'S');
  gwInput().keyPress = save;
  __cb_board_save_as(save, nullptr);
  gwInput().keyPress = nullptr;
  EXPECT_EQ(gSaves, std::vector<int>{0});
  // Close and Close All need banks; Reset needs them too.
  click(widgetByText(main(), "Close All"));
  click(widgetByText(main(), "Close"));
  EXPECT_EQ(__cb_board_reset(nullptr, nullptr), 0);
  // Setting and Help do nothing: they are inactive.
  click(widgetByText(main(), "Help"));
  // Exit with the dialog switch off closes the main window, which ends the GUI.
  click(widgetByText(main(), "Exit"));
  EXPECT_EQ(gwWindowFromHandle(AppState.board.mainWindow), nullptr);
  EXPECT_EQ(AppGuiRunning.load(), 0);
  EXPECT_EQ(gOpens, 1);
}

TEST_F(BoardUi, TheSaveAsMenuItemsAskForTheirKindOfSave) {
  const int kinds[] = {0, 5, 8, 8, 7, 7, 5, 5, 0};
  for (int item = 0; item <= 8; ++item) EXPECT_EQ(GUIBoardSaveAsKind(item), kinds[item]) << item;
}

// Labels the panels set through the board: plug-in names (or "[noname]"), the enable state, and
// the state word of a row of widgets.
TEST_F(BoardUi, LabelsNameThePlugInsAndTheEnableState) {
  build();
  gWgtDesc d = GUIBoardDesc(kGwKindLabel, 60.0f, 13.0f, "x", kGwColorClassDefault, kGwAlignFit | kGwAlignEllipsis);
  gWgt* w = gWgtAdd(main(), nullptr, &d, 0);
  gWgt* other = gWgtAdd(main(), nullptr, &d, 0);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(other, nullptr);
  PlugIfaceDesc desc;
  desc.longName = "Long name";
  PlugIfaceInstance inst;
  inst.desc = &desc;
  inst.ops.current = [](void* local) -> const char* { return static_cast<const char*>(local); };
  char mode[] = "bicubic";
  inst.ops.local = mode;
  GUIWgtPlugName(w, &inst);
  EXPECT_EQ(textOf(w), "Long name");
  GUIWgtPlugModeName(w, &inst);
  EXPECT_EQ(textOf(w), "bicubic");
  desc.longName = nullptr;
  inst.ops.current = nullptr;
  for (PlugIfaceInstance* i : {&inst, static_cast<PlugIfaceInstance*>(nullptr)}) {
    GUIWgtPlugName(w, i);
    EXPECT_EQ(textOf(w), "[noname]");
    GUIWgtPlugModeName(w, i);
    EXPECT_EQ(textOf(w), "[noname]");
  }
  w->pressed = 1;
  GUIWgtEnableLabel(w);
  EXPECT_EQ(textOf(w), "Enable");
  w->pressed = 0;
  GUIWgtEnableLabel(w);
  EXPECT_EQ(textOf(w), "Disable");
  gWgt* row[] = {w, other};
  other->active = 1;
  GUIWgtArrayStateSet(row, 2, 0);
  EXPECT_EQ(w->active, 0);
  EXPECT_EQ(other->active, 0);
}

TEST_F(BoardUi, TheStatusLineShowsCodesTextsAndColours) {
  build();
  gWgt* status = AppState.board.windows[kBoardMain].status;
  const uint32_t plain = status->color;
  struct Case {
    int code;
    const char* text;
    const char* shown;  // null: the call is ignored
    uint32_t color;     // 0: the widget's own
  };
  const Case cases[] = {
      {3, "/tmp/m 31.fits", "Can`t open /tmp/m 31.fits...", kStatusColorError},
      {5, "x", "Bad value: x...", kStatusColorError},
      {8, nullptr, "Output: user has cancelled...", kStatusColorCancel},
      {0, nullptr, "Ready", 0},
      {0, nullptr, nullptr, 0},  // the same code in the same part shows once
      {-5, "alone", "alone", kStatusColorError},
      {-2, "calm", "calm", 0},
      {-2, "calm again", "calm again", 0},  // code -2 shows every time
      {9, "x", nullptr, 0},
      {-1, "x", nullptr, 0},
      {-3, nullptr, nullptr, 0},
      {3, "100% done %s %n", "Can`t open 100% done %s %n...", kStatusColorError},
  };
  for (const Case& c : cases) {
    const std::string before = textOf(status);
    GUIBoardStatusSet(kBoardMain, c.code, kStatusModeMark, c.text);
    if (!c.shown) {
      EXPECT_EQ(textOf(status), before) << c.code;
      continue;
    }
    EXPECT_EQ(textOf(status), c.shown) << c.code;
    EXPECT_EQ(status->color, c.color ? c.color : plain) << c.code;
  }
  // A long name is cut, never overrun.
  const std::string longName(600, 'n');
  GUIBoardStatusSet(kBoardMain, 7, kStatusModeNow, longName.c_str());
  EXPECT_EQ(textOf(status), "Can`t write " + std::string(260 - 12, 'n'));
}

// A question that cannot be shown (too few descriptors free for the dialogs) answers as dismissed,
// and the status line says so in the error colour; the log keeps what was asked.
TEST_F(BoardUi, AQuestionThatCannotBeShownSaysWhyOnTheStatusLine) {
  build();
  plat::ScriptedDialogs dialogs;
  dialogs.install();
  gWgt* status = AppState.board.windows[kBoardMain].status;
  __clibLog("%s", "before");  // the log's file is open before the count
  int answer = 0;
  bool set = false;
  {
    const zolktest::FreeDescriptors left(1);
    set = left.set();
    answer = GUIMessageBox(nullptr, "Replace the file?", "Save As", plat::kMbOkCancel);
  }
  ASSERT_TRUE(set);
  EXPECT_EQ(answer, plat::kIdCancel);
  EXPECT_TRUE(dialogs.calls().empty());
  const std::string said = "\"Save As\": the message box cannot be shown: too many open files: 1 free of the " +
                           std::to_string(plat::kDialogDescriptorsFirst) + " descriptors a dialog needs";
  EXPECT_EQ(textOf(status), said);
  EXPECT_EQ(status->color, kStatusColorError);
  const std::vector<std::string> lines = log_.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Replace the file?"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), said), lines.end());
}

TEST_F(BoardUi, AFormattedStatusIsBoundedAndLetsTheSameCodeShowAgain) {
  build();
  gWgt* status = AppState.board.windows[kBoardMain].status;
  GUIBoardStatusSet(kBoardMain, 0, kStatusModeMark, nullptr);
  GUIBoardStatusPrintf(kBoardMain, -2, kStatusModeMark, "%d of %s", 3, "7%");
  EXPECT_EQ(textOf(status), "3 of 7%");
  GUIBoardStatusSet(kBoardMain, 0, kStatusModeMark, nullptr);
  EXPECT_EQ(textOf(status), "Ready");
  GUIBoardStatusPrintf(kBoardMain, -3, kStatusModeMark, "%s", std::string(300, 'x').c_str());
  EXPECT_EQ(textOf(status), std::string(129, 'x'));
  EXPECT_EQ(status->color, kStatusColorError);
  GUIBoardStatusPrintf(kBoardMain, -3, kStatusModeMark, "%s", "");
  EXPECT_EQ(textOf(status), std::string(129, 'x'));
  GUIBoardStatusPrintf(kBoardMain, 0, kStatusModeMark, "%s", "not below -1");
  EXPECT_EQ(textOf(status), std::string(129, 'x'));
  // The graph's formatted messages take the same way: the whole line to the log, a bounded one
  // to the status line, and an empty one leaves the line as it was.
  StatusLogPrintf("%s", std::string(300, 'y').c_str());
  EXPECT_EQ(textOf(status), std::string(129, 'y'));
  EXPECT_EQ(log_.lines().back(), std::string(300, 'y'));
  StatusLogPrintf("%s", "");
  EXPECT_EQ(textOf(status), std::string(129, 'y'));
  // Before the GUI runs nothing is shown.
  AppGuiRunning = 0;
  GUIBoardStatusSet(kBoardMain, 3, kStatusModeMark, "f");
  EXPECT_EQ(textOf(status), std::string(129, 'y'));
}

TEST_F(BoardUi, TheTextureProbeLogsWhatItFoundAndChoosesTheTextureDepth) {
  struct Case {
    gwTextureLimits lim;
    std::vector<std::string> lines;
    int32_t flag;
  };
  const std::vector<std::string> gl = {"# Subbitmapel bits: 4", "# Aux buffers: 0", "# Read buffers: 1029",
                                       "# Draw buffers: 1029"};
  auto with = [&](std::vector<std::string> head, const char* last) {
    head.insert(head.end(), gl.begin(), gl.end());
    head.push_back(last);
    return head;
  };
  const Case cases[] = {
      // No maximum: the probe did not run.
      {{0, 0, 0, 0, 0},
       with({"# Max texture size 1024.", "# Proxying 1024 x 1024, level 0 texture:"},
            "$ 16bit texture allocation failed, select 8bit texture..."),
       0},
      {{16384, 16384, 0, 16384, 8192},
       with({"# Max texture size 16384.", "# Proxying 16384 x 16384, level 0 texture:", "# proxy RGB16 allocation...",
             "\t [16384] succeeded.", "# proxy RGBA16 allocation...", "\t failed.", "# proxy RGB8 allocation...",
             "\t [16384] succeeded.", "# proxy RGBA8 allocation...", "\t [8192] succeeded."},
            "% Select 8bit texture (default)..."),
       1},
      {{4096, 2048, 2048, 4096, 4096},
       with({"# Max texture size 4096.", "# Proxying 4096 x 4096, level 0 texture:", "# proxy RGB16 allocation...",
             "\t [2048] succeeded.", "# proxy RGBA16 allocation...", "\t [2048] succeeded.",
             "# proxy RGB8 allocation...", "\t [4096] succeeded.", "# proxy RGBA8 allocation...",
             "\t [4096] succeeded."},
            "% Select 8bit texture..."),
       0},
  };
  const int32_t got[4] = {4, 0, 1029, 1029};
  for (const Case& c : cases) {
    zolktest::LogCapture log;
    GUIBoardTextureReport(c.lim, got);
    EXPECT_EQ(log.lines(), c.lines);
    EXPECT_EQ(GUIBoardTextureFlag(), c.flag);
  }
}

// A reader's warning stays over the "Ready" its open ends with, until the user acts again
// or another message comes.
TEST_F(BoardUi, AKeptMessageOutlivesTheReadyOfItsWork) {
  build();
  gWgt* status = AppState.board.windows[kBoardMain].status;
  StatusLogKeep("\"cut.fits\": Fits data are shorter than NAXISn declare");
  const std::string kept = textOf(status);
  EXPECT_EQ(kept, "\"cut.fits\": Fits data are shorter than NAXISn declare");
  GUIBoardStatusSet(kBoardMain, 0, kStatusModeNow, nullptr);
  EXPECT_EQ(textOf(status), kept);
  // Other parts and real messages are not held back; a message ends the hold.
  GUIBoardStatusSet(kBoardMain, 3, kStatusModeNow, "b.fits");
  EXPECT_EQ(textOf(status), "Can`t open b.fits...");
  GUIBoardStatusSet(kBoardMain, 0, kStatusModeNow, nullptr);
  EXPECT_EQ(textOf(status), "Ready");
  // The user's next action (a key in the board, a button) lets it go.
  StatusLogKeep("kept");
  EXPECT_EQ(key(main(), 'Z'), 0);
  GUIBoardStatusSet(kBoardMain, 0, kStatusModeNow, nullptr);
  EXPECT_EQ(textOf(status), "Ready");
  StatusLogKeep("kept");
  click(widgetByText(main(), "Close All"));
  GUIBoardStatusSet(kBoardMain, 0, kStatusModeNow, nullptr);
  EXPECT_EQ(textOf(status), "Ready");
}

TEST_F(BoardUi, EditValuesAreReadWithTheirErrorsOnTheStatusLine) {
  build();
  gWgt* status = AppState.board.windows[kBoardMain].status;
  auto field = [&](const char* text) {
    gWgtDesc d{};
    d.version = kGwDescVersion;
    d.kind = 6;
    d.style = kGwStyleInGroup;
    d.width = 120.0f;
    d.height = -1.0f;
    d.color = kGwColorClassDefault;
    d.text = text;
    return gWgtAdd(main(), nullptr, &d, 0);
  };
  gWgt* f = field("2*3.6");
  ASSERT_NE(f, nullptr);
  double v = 0.0;
  float x = 0.0f;
  int32_t i = 0;
  uint32_t u = 9;
  EXPECT_EQ(GUIEditValueGet(f, &v, 1), 1);
  EXPECT_EQ(v, 7.2);
  EXPECT_EQ(GUIEditValueGetI32(f, &i, 0), 1);
  EXPECT_EQ(i, 7);
  gWgt* big = field("1e300");
  EXPECT_EQ(GUIEditValueGetF32(big, &x, 0), 1);
  EXPECT_EQ(x, 3.4028234663852886e38f);
  gWgt* negative = field("-5");
  EXPECT_EQ(GUIEditValueGetU32(negative, &u, 0), 1);
  EXPECT_EQ(u, 0u);
  EXPECT_EQ(textOf(status), "Ready");
  // A text that does not read: the reader's words in the error colour.
  gWgt* bad = field("1/0");
  EXPECT_EQ(GUIEditValueGet(bad, &v, 1), 0);
  EXPECT_NE(textOf(status), "Ready");
  EXPECT_FALSE(textOf(status).empty());
  EXPECT_EQ(status->color, kStatusColorError);
  EXPECT_EQ(GUIEditValueGet(f, &v, 1), 1);
  EXPECT_EQ(textOf(status), "Ready");
  // Texts that end where an operand is due leave the calculator without words of its own:
  // the line still says why the value was refused.
  for (const char* incomplete : {"2*", "(1+", "-", "3-("}) {
    SCOPED_TRACE(incomplete);
    v = 5.0;
    EXPECT_EQ(GUIEditValueGet(field(incomplete), &v, 1), 0);
    EXPECT_EQ(v, 5.0);
    EXPECT_NE(gWgtEditErrorText(), nullptr);
    EXPECT_NE(textOf(status), "Ready");
    EXPECT_FALSE(textOf(status).empty());
    EXPECT_EQ(status->color, kStatusColorError);
    EXPECT_EQ(GUIEditValueGet(f, &v, 1), 1);
  }
}

TEST_F(BoardUi, F4TogglesTheToolsWindowAndClosingItOnlyHidesIt) {
  build();
  EXPECT_EQ(key(main(), 0x0400), 1);
  EXPECT_TRUE(plat::windowIsVisible(tools()->hwnd));
  EXPECT_EQ(key(main(), 0x0400), 1);
  EXPECT_FALSE(plat::windowIsVisible(tools()->hwnd));
  EXPECT_EQ(key(main(), 0x0400), 1);
  plat::null::close(tools()->hwnd);
  drain();
  ASSERT_NE(gwWindowFromHandle(AppState.board.windows[kBoardTools].window), nullptr);
  EXPECT_FALSE(plat::windowIsVisible(tools()->hwnd));
  EXPECT_EQ(AppGuiRunning.load(), 1);
  EXPECT_EQ(key(main(), 0x0400), 1);
  EXPECT_TRUE(plat::windowIsVisible(tools()->hwnd));
}

// What the exit dialog showed while its modal loop ran, and what a second Exit press did.
struct ExitSeen {
  std::string title;
  std::vector<std::string> texts;
  int32_t modalDepth = 0;
  bool closedBySecondPress = false;
};
ExitSeen gExitSeen;

void inTheDialog(plat::Window* win, uintptr_t id, uint32_t, void*) {
  plat::timerKill(win, id);
  gwWindow* dlg = GUIExitDialogWindow();
  if (!dlg) return;
  gExitSeen.title = plat::windowTitle(dlg->hwnd);
  for (gWgt* w : widgetsOf(dlg)) gExitSeen.texts.push_back(textOf(w));
  gExitSeen.modalDepth = AppState.modalDepth;
  // The Exit button again closes the dialog.
  __cb_board_exit(nullptr, nullptr);
  gExitSeen.closedBySecondPress = GUIExitDialogWindow() == nullptr;
}

// The application is told before the dialog opens: the test's way into the dialog's loop,
// which takes only the dialog's messages.
void dialogTimer(uintptr_t, void*, uintptr_t) {
  if (gwWindow* dlg = GUIExitDialogWindow()) plat::timerSet(dlg->hwnd, 77, 10, inTheDialog);
}

TEST_F(BoardUi, TheExitDialogAsksInAModalLoopAndASecondPressClosesIt) {
  build();
  AppState.ctx.env.exitDialog = 1;
  gExitSeen = ExitSeen{};
  const AppNotifyFn saved = AppState.tick.notify;
  AppState.tick.notify = dialogTimer;
  plat::null::clockUseReal(true);
  __cb_board_exit(nullptr, nullptr);  // returns when the dialog's loop ends
  plat::null::clockUseReal(false);
  AppState.tick.notify = saved;
  EXPECT_EQ(gExitSeen.title, "Close all windows?..");
  EXPECT_EQ(gExitSeen.texts, (std::vector<std::string>{"", "ZOLK   EXIT?..", "Ok", "Cancel"}));
  EXPECT_EQ(gExitSeen.modalDepth, 1);
  EXPECT_TRUE(gExitSeen.closedBySecondPress);
  EXPECT_EQ(AppState.modalDepth, 0);
  EXPECT_EQ(gwWindowFromHandle(AppState.board.mainWindow), main());
  // The main window's close box asks too; with the switch off it closes.
  AppState.ctx.env.exitDialog = 0;
  EXPECT_EQ(__cb_board_close_query(main(), nullptr), 1);
}

std::vector<uint32_t> gForwarded;
int recordKey(gwWindow*, const gwInputEvent* k) {
  gForwarded.push_back(k->key);
  return 1;
}

TEST_F(BoardUi, KeysOfTheDrawAreaAreForwardedToIt) {
  build();
  gwWindow* area = gwWindowCreate(0, 0, 100, 100, main(), nullptr, kGwStyleChild | kGwStyleShown);
  ASSERT_NE(area, nullptr);
  gwWindowOpen(area, "area", kGwStyleChild | kGwStyleShown);
  area->onKeyDown = recordKey;
  AppState.board.windows[kBoardMain].areaWindow = area;
  constexpr uint32_t kCtrl = 0xC0000, kShift = 0x30000, kAlt = 0x300000;
  const struct {
    uint32_t word;
    int consumed;
    bool forwarded;
  } cases[] = {
      {0x0200, 1, true},          {0x0A00 | kShift, 1, true}, {'0' | kCtrl, 1, true},  {'V' | kAlt, 1, true},
      {0xBB, 1, true},            {'B', 1, true},             {'B' | kCtrl, 0, false}, {'S' | kShift, 0, false},
      {'Z', 0, false},            {0x1B00, 0, false},         {kCtrl, 1, false},       {0x0100, 0, false},
      {0x0900, 1, true},          {0x0900 | kAlt, 1, true},   {0x0800, 0, false},      {0x0B00, 0, false},
  };
  for (const auto& c : cases) {
    gForwarded.clear();
    EXPECT_EQ(key(main(), c.word), c.consumed) << std::hex << c.word;
    EXPECT_EQ(!gForwarded.empty(), c.forwarded) << std::hex << c.word;
  }
  // A hidden draw area takes nothing.
  gwWindowShow(area, 0);
  gForwarded.clear();
  EXPECT_EQ(key(main(), 0x0200), 0);
  EXPECT_TRUE(gForwarded.empty());
}

TEST_F(BoardUi, TheDrawAreaFollowsTheWindowInEvenSizes) {
  build();
  gwWindow* area = gwWindowCreate(100, 0, 100, 100, main(), nullptr, kGwStyleChild | kGwStyleShown);
  ASSERT_NE(area, nullptr);
  gwWindowOpen(area, "area", kGwStyleChild | kGwStyleShown);
  BoardWindow& rec = AppState.board.windows[kBoardMain];
  rec.areaWindow = area;
  const int sizes[][2] = {{301, 302}, {300, 300}, {99, 100}};
  for (const auto& s : sizes) {
    // What the toolkit does on a new size before it calls the window's size callback.
    main()->width = rec.leftWidth + s[0];
    main()->height = rec.bottomHeight + s[0];
    __cb_board_resize(main());
    drain();
    EXPECT_EQ(area->width, s[1]) << s[0];
    EXPECT_EQ(area->height, s[1]) << s[0];
  }
}

// A cell whose panel is one framed group with one label, on the main window's tab strip.
void labelCreate(gwWindow* win, gui*, gWgt** widgets) {
  gWgtDesc d{};
  d.version = kGwDescVersion;
  d.kind = 3;
  d.style = kGwStyleInGroup;
  d.width = d.height = -1.0f;
  d.text = "panel";
  d.color = kGwColorClassDefault;
  widgets[0] = gWgtAdd(win, nullptr, &d, 0);
}
void labelPanel(guiCtrl* slot, gwWindow* win, int32_t message) {
  if (!__gui_owner_test(slot, labelPanel)) return;
  if (!slot->head.window) slot->head.window = win;
  if (gui* g = __gui_group_create(win, slot, kGwSelectorPlain, __gui_key(labelPanel), 1, 0, 1, message, labelCreate, nullptr))
    __xstrAssign(&g->title, slot->cell && slot->cell->title ? slot->cell->title : "");
}

TEST_F(BoardUi, PanelsOnTheTabStripShowOneAtATime) {
  build();
  gWgt* tab = AppState.board.windows[kBoardMain].tab;
  ASSERT_NE(tab, nullptr);
  EXPECT_FALSE(tab->visible);
  Cell a, b;
  a.panel = b.panel = labelPanel;
  a.title = "first";
  b.title = "second";
  const uint32_t flags = GUIBoardPanelFlag(kBoardMain) | kGuiTabStrip | 0x1000;
  guiCtrl* sa = __guiCtrl_attach_new(&AppState.board, &a, main(), flags);
  guiCtrl* sb = __guiCtrl_attach_new(&AppState.board, &b, main(), flags);
  ASSERT_NE(sa, nullptr);
  ASSERT_NE(sb, nullptr);
  GUIBoardLayout(&AppState.board, kBoardMain);
  EXPECT_TRUE(tab->visible);
  wgtTabCtrl* c = wgtTabCtrlOf(tab);
  ASSERT_NE(c->current, nullptr);
  EXPECT_EQ(c->current->count, 2u);
  // Both stand below the strip; the current tab's panel alone is shown.
  ASSERT_NE(sa->groups, nullptr);
  ASSERT_NE(sb->groups, nullptr);
  gui* ga = static_cast<gui*>(sa->groups->data);
  gui* gb = static_cast<gui*>(sb->groups->data);
  for (gui* g : {ga, gb}) {
    ASSERT_NE(g->group, nullptr);
    EXPECT_GE(g->group->y, tab->y + tab->outerH);
  }
  ASSERT_NE(wgtTabCurrent(tab), nullptr);
  gui* current = static_cast<gui*>(wgtTabCurrent(tab)->user);
  ASSERT_TRUE(current == ga || current == gb);
  gui* other = current == ga ? gb : ga;
  EXPECT_EQ(current->group->shown, 1);
  EXPECT_EQ(other->group->shown, 0);
  EXPECT_TRUE(other->flags & kGuiHiddenByTab);
  // Laying out again adds nothing.
  GUIBoardLayout(&AppState.board, kBoardMain);
  EXPECT_EQ(c->current->count, 2u);
  // Selecting the other tab swaps them.
  wgtTabDesc d;
  d.user = other;
  EXPECT_EQ(wgtTabObjAlloc(tab, &d, 1), 2);
  __cb_board_tab_select(tab, nullptr);
  EXPECT_EQ(other->group->shown, 1);
  EXPECT_EQ(current->group->shown, 0);
  EXPECT_FALSE(other->flags & kGuiHiddenByTab);
  XStr work = nullptr;
  EXPECT_STREQ(__cb_board_tab_label(other, 0, &work).c_str(), other == ga ? "first" : "second");
  EXPECT_STREQ(__cb_board_tab_label(nullptr, 0, &work).c_str(), " ");
  __xstrClear(&work);
  __guiCtrl_remove(&AppState.board, sa);
  __guiCtrl_remove(&AppState.board, sb);
}

}  // namespace
