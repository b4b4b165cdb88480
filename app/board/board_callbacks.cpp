// What the board windows do: the command buttons, key routing, resizing the draw area, closing
// and destroying, the hand-over of command lines, and the exit confirmation dialog.
#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "app/app.h"
#include "app/board/board_gui.h"
#include "app/hooks.h"
#include "gw/key.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "gw/wkind.h"
#include "plat/loop.h"
#include "plat/window.h"

// Declared here for __cb_board_destroy, which frees the cursors after the timer is stopped.
void GUIBoardCursorsFree();

namespace {

// The key itself sits in the low 16 bits of a key word, apart from the kGwKeyModMask bits. Only
// this part is matched against the key tables, so Ctrl+Tab still matches Tab.
constexpr uint32_t kKeyLowMask = 0xFFFF;
// file-local: a short name for the toolkit's key word (gw/key.h), in a switch
constexpr uint32_t kKeyF4 = gwKeyWordOf(kGwKeyF4), kKeyF9 = gwKeyWordOf(kGwKeyF9), kKeyF10 = gwKeyWordOf(kGwKeyF10),
                   kKeyEnter = gwKeyWordOf(kGwKeyEnter);
// Taken only with Ctrl, where it goes to the window's children.
constexpr uint32_t kKeySpace = 0x20;

// Keys the draw area of the window takes, with any modifiers. F9 goes with F10: both put the
// view back, and the pointer need not stand on the picture for either.
constexpr uint32_t kForwardAny[] = {gwKeyWordOf(kGwKeyTab), gwKeyWordOf(kGwKeyPageUp), gwKeyWordOf(kGwKeyPageDown),
                                    gwKeyWordOf(kGwKeyLeft), gwKeyWordOf(kGwKeyUp), gwKeyWordOf(kGwKeyRight),
                                    gwKeyWordOf(kGwKeyDown), gwKeyWordOf(kGwKeyF2), gwKeyWordOf(kGwKeyF3),
                                    kKeyF9, kKeyF10, gwKeyWordOf(kGwKeyPadAdd), gwKeyWordOf(kGwKeyPadSubtract),
                                    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'C', 'E', 'G', 'M', 'O',
                                    'P', 'R', 'T', 'V', 0xBB, 0xBD, 0xDC};
// ... and only without modifiers.
constexpr uint32_t kForwardPlain[] = {'B', 'D', 'F', 'I', 'Q', 'S'};

// The one open exit dialog, null when none. GUIExitDialog opens nothing while this still resolves
// to a window, and the close query, Ok and Cancel clear it.
gwWindow* gExitDialog = nullptr;

// Resolved through the toolkit on each call. Every caller checks for null before using it.
gwWindow* mainWindow() { return gwWindowFromHandle(AppState.board.mainWindow); }

bool listed(const uint32_t* keys, size_t n, uint32_t low) {
  for (size_t i = 0; i < n; ++i)
    if (keys[i] == low) return true;
  return false;
}

// Not taken (0) when there is no record, no draw area, or no key handler. Also not taken when the
// area is hidden for keys or is itself the sender, so a key the area passed up never comes back to
// it.
int forward(BoardWindow* rec, gwWindow* from, const gwInputEvent* key) {
  gwWindow* area = rec ? gwWindowFromHandle(rec->areaWindow) : nullptr;
  if (!area || area == from || (area->state & kGwStateNotShownForKeys) || !area->onKeyDown) return 0;
  return area->onKeyDown(area, key) ? 1 : 0;
}

// Rounded away from zero to an even number.
int32_t evenAway(int32_t v) { return (v % 2 == 0) ? v : v + (v > 0 ? 1 : -1); }

// The selector picks the corner the group places the button in. The callback is set only when
// gWgtAdd made a button, and null comes back otherwise.
gWgt* dialogButton(gwWindow* win, uint32_t selector, const char* label, gWgtCallback fn) {
  gwGrpSelectorSet(win, selector);
  gwGrpGetDefault(win, selector);
  gwGrpFlagsSet(win, kGwGrpDefaultFlags);
  gwGrpPosSet(win, selector, 10.0f, 8.0f);
  gWgtDesc d = GUIBoardDesc(kGwKindTextButton, 80.0f, -1.0f, label, 0x04625A5A, kGwAlignCaptionLeft);
  gWgt* b = gWgtAdd(win, nullptr, &d, 0);
  if (b) gWgtSetCallback(b, fn, nullptr);
  return b;
}

}  // namespace

// ---------------------------------------------------------------- exit dialog callbacks

// The dialog's painter (clear to white), close query (forget the dialog, allow) and buttons.
static void __cb_exit_paint(gwWindow*) {
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Forgets the dialog only when it is the recorded one. Returning 1 lets the close go on.
static int __cb_exit_close_query(gwWindow* win, void*) {
  if (win == gExitDialog) gExitDialog = nullptr;
  return 1;
}

// Refused while a message box is up. The dialog is forgotten before it closes, so its close query
// and a later exit request both see none open.
static int __cb_exit_ok(gWgt*, void*) {
  if (AppState.GUIMessageBoxActive) return 0;
  gwWindow* dlg = gwWindowFromHandle(gExitDialog);
  gExitDialog = nullptr;
  if (!dlg) return 0;
  // Closing this window ends the program.
  gwWindowStyleSet(dlg, kGwStyleEndsProgram);
  gwWindowClose(dlg);
  return 1;
}

// The dialog stays recorded when the close was refused or its handle still resolves, so the next
// exit request can close it.
static int __cb_exit_cancel(gWgt*, void*) {
  gwWindow* dlg = gwWindowFromHandle(gExitDialog);
  if (dlg && gwWindowClose(dlg) && !gwWindowFromHandle(dlg)) gExitDialog = nullptr;
  return 1;
}

// ---------------------------------------------------------------- buttons

int __cb_board_open_file(gWgt*, void*) {
  GUIBoardStatusRelease();
  __appIoHooks().openData();
  return 1;
}

// Needs banks and a current bank, else it does nothing but still reports the click as handled.
int __cb_board_close(gWgt*, void*) {
  GUIBoardStatusRelease();
  Board* b = &AppState.board;
  if (b->banks && b->bank) __clt_closeCurrent(b->bank, b->bank->clt, kGraphRedraw);
  return 1;
}

int __cb_board_close_all(gWgt*, void*) {
  GUIBoardStatusRelease();
  Board* b = &AppState.board;
  if (b->banks) __board_closeAll(b);
  return 1;
}

// Sends the main window an F10, the same as pressing the key. Returns 0 without banks, without a
// main window, or before the main loop runs.
int __cb_board_reset(gWgt*, void*) {
  GUIBoardStatusRelease();
  Board* b = &AppState.board;
  gwWindow* main = mainWindow();
  if (!b->banks || !main || !AppGuiRunning.load()) return 0;
  gwInputEvent key;
  key.key = kKeyF10;
  if (main->onKeyDown) main->onKeyDown(main, &key);
  return 1;
}

// With exitDialog off the main window closes at once. With it on, a request while the dialog is
// open closes the dialog, so the request works as a toggle.
int __cb_board_exit(gWgt*, void*) {
  gwWindow* main = mainWindow();
  if (AppState.GUIMessageBoxActive || !main || !main->hwnd) return 0;
  if (!AppState.ctx.env.exitDialog) {
    gwWindowClose(main);
    return 1;
  }
  AppNotify(0, &AppState.tick, 0);
  if (gwWindow* dlg = gwWindowFromHandle(gExitDialog)) {
    if (gwWindowClose(dlg)) gExitDialog = nullptr;
  } else {
    GUIExitDialog();
  }
  return 1;
}

// ---------------------------------------------------------------- keys and size

int __cb_board_key(gwWindow* win, const gwInputEvent* key) {
  if (!win || !key) return 0;
  auto* rec = static_cast<BoardWindow*>(win->user);
  const uint32_t word = key->key;
  // For example, Alt+F4 gives low kKeyF4 with mods kGwKeyAlt and asks for exit, while plain F4
  // toggles the board's windows.
  const uint32_t low = word & kKeyLowMask;
  const uint32_t mods = word & kGwKeyModMask;
  if (low) GUIBoardStatusRelease();
  // A word with no key part (a modifier alone) is reported as taken and goes no further.
  if (low == 0) return 1;
  if (low == kKeyF4) {
    if (mods & kGwKeyAlt) {
      __cb_board_exit(nullptr, nullptr);
      return 1;
    }
    if (!rec || !rec->board) return 0;
    __board_wndToggle(rec->board);
    return 1;
  }
  // Alt+Enter goes to the children, while plain Enter is left untaken.
  if (low == kKeyEnter) return (mods & kGwKeyAlt) ? gwWindowChildDispatch(win, word) : 0;
  if (low == kKeySpace && (mods & kGwKeyCtrl)) return gwWindowChildDispatch(win, word);
  // Keys in kForwardAny go to the draw area with any modifiers. Letters in kForwardPlain go there
  // only when no modifier is held.
  if (listed(kForwardAny, std::size(kForwardAny), low) ||
      (!mods && listed(kForwardPlain, std::size(kForwardPlain), low)))
    return forward(rec, win, key);
  return 0;
}

void __cb_board_resize(gwWindow* win) {
  auto* rec = win ? static_cast<BoardWindow*>(win->user) : nullptr;
  gwWindow* area = rec ? gwWindowFromHandle(rec->areaWindow) : nullptr;
  // A minimized, maximized or non-child area keeps its size.
  if (!area || !area->hwnd || (area->state & (kGwStateMinimized | kGwStateMaximized)) ||
      !(area->style & kGwStyleChild))
    return;
  // The area fills the window less the left column and the bottom row, rounded away from zero to
  // an even number. A width of 803 with leftWidth 200 gives 603, which becomes 604.
  const int32_t w = evenAway(win->width - rec->leftWidth);
  const int32_t h = evenAway(win->height - rec->bottomHeight);
  if (w != area->width || h != area->height) plat::windowResize(area->hwnd, w, h);
}

// ---------------------------------------------------------------- closing

int __cb_board_close_query(gwWindow* win, void*) {
  // With exitDialog on, the close is refused and the dialog opens instead. The program then ends
  // through the dialog's Ok, which closes a window styled to end the program.
  if (AppState.GUIMessageBoxActive) return 0;
  if (!win) return 1;
  if (AppState.ctx.env.exitDialog) {
    GUIExitDialog();
    return 0;
  }
  AppTimerStop(&AppState.tick, 0);
  return 1;
}

// The tools window is hidden and disabled rather than closed: returning 0 keeps it alive, and
// focus returns to the main window.
int __cb_tools_close_query(gwWindow* win, void*) {
  if (!win) return 1;
  gwWindowShow(win, 0);
  if (win->hwnd) plat::windowEnable(win->hwnd, false);
  GUIBoardFocusMain(win);
  return 0;
}

// AppGuiRunning drops first so drawing stops. The timer is stopped before the cursors and menus it
// might use are freed.
void __cb_board_destroy(gwWindow*, void*) {
  AppGuiRunning = 0;
  AppTimerStop(&AppState.tick, 0);
  GUIBoardCursorsFree();
  GUIBoardMenusFree();
}

void __cb_tools_destroy(gwWindow*, void*) { AppGuiRunning = 0; }

// The receiver's 1 or 0 result is not used here.
void __cb_board_copydata(gwWindow*, const void* data) {
  GUIBoardStatusRelease();
  __CmdCopyDataCall(&AppState.ctx, static_cast<const AppCopyData*>(data));
}

void __cb_board_paint(gwWindow* win) { gwWindowClearPaint(win); }

// ---------------------------------------------------------------- exit dialog

gwWindow* GUIExitDialogWindow() { return gwWindowFromHandle(gExitDialog); }

// The toolkit's modal loop for a window, counted in AppState.modalDepth: handed-over lines wait.
static int GUIModalLoop(gwWindow* win) {
  // While modalDepth is above zero, handed-over lines wait in the queue. The flush comes after the
  // decrement, so it runs them only when no outer modal loop is still up.
  ++AppState.modalDepth;
  const int r = gwModalLoop(win, nullptr);
  --AppState.modalDepth;
  AppHandoverFlush();
  return r;
}

void GUIExitDialog() {
  if (gwWindowFromHandle(gExitDialog)) return;
  gwWindow* main = mainWindow();
  if (!main) return;
  constexpr int32_t kW = 214, kH = 58;
  int32_t at[2] = {0, 0}, size[2] = {0, 0};
  gwWindowPosGet(main, at);
  gwWindowSizeGet(main, size);
  // The dialog is centred on the main window but never above or left of its corner. A main window
  // at x 100 and 800 wide gives 100 + 293 = 393, and one narrower than 214 gives 100.
  const int32_t x = at[0] + std::max(0, (size[0] - kW) / 2);
  const int32_t y = at[1] + std::max(0, (size[1] - kH) / 2);
  gwWindow* dlg = gwWindowCreate(x, y, kW, kH, main, nullptr, 0x72622030);
  if (!dlg) return;
  // Recorded before any callback can run, so Ok and the close query find it.
  gExitDialog = dlg;
  gwWindowPainterSet(dlg, __cb_exit_paint, 0x047F7F7F);
  gwWindowCloseQuerySet(dlg, __cb_exit_close_query);
  // The frame and the label stand where they are put: a group that places nothing.
  gwGrpSelectorSet(dlg, kGwSelectorPlain);
  gwGrpGetDefault(dlg, kGwSelectorPlain);
  gwGrpFlagsSet(dlg, 0);
  gWgtDesc frame = GUIBoardDesc(kGwKindPushButtonSideBox, 204.0f, 48.0f, nullptr, 0x047D7373, 0);
  frame.x = frame.y = 2.0f;
  gWgtAdd(dlg, nullptr, &frame, 0);
  gWgtDesc label = GUIBoardDesc(kGwKindLabel, -1.0f, -1.0f, kExitDialogText, 0x04212429, 0);
  label.x = 20.0f;
  label.y = 18.0f;
  gWgtAdd(dlg, nullptr, &label, 0);
  // Enter presses Ok.
  if (gWgt* ok = dialogButton(dlg, kGwSelectorTopRight, "Ok", __cb_exit_ok)) gWgtKeyBind(ok, kKeyEnter, kGwAccelPress);
  dialogButton(dlg, kGwSelectorBottomRight, "Cancel", __cb_exit_cancel);
  AppNotify(0, &AppState.tick, 0);
  // A dialog that could not open is forgotten and its window closed, so a later request can try
  // again.
  if (!gwWindowOpen(dlg, kExitDialogTitle, 0)) {
    gExitDialog = nullptr;
    gwWindowClose(dlg);
    return;
  }
  // Blocks until the dialog closes, then gives focus back to the main window.
  GUIModalLoop(dlg);
  GUIBoardFocusMain(nullptr);
}
