// The board windows: the main board window with its command buttons, tab strip, status line
// and log button; the "Tools" window built the same way without the buttons; the exit dialog,
// the log viewer, key routing, the texture probe, and the small GUI operations panels use.
#pragma once

#include <cstdint>
#include <string>

#include "app/board_start.h"
#include "graph/board.h"
#include "graph/guictrl.h"
#include "graph/status_codes.h"

struct gWgt;
struct gwWindow;
struct gwInputEvent;
struct PlugIfaceInstance;

// Window kinds (also the status-line part). Start-up builds the first two; the others exist
// in the records, the panel flags and the titles only.
enum BoardWindowKind : int {
  kBoardMain = 0,
  kBoardTools = 1,
  kBoardSecond = 2,
  kBoardScematic = 3,
};

constexpr const char* kBoardTitleTools = "Tools";
constexpr const char* kBoardTitleScematic = "Scematic Tools";
constexpr const char* kBoardTitleNumbered = "%s [%d]";
constexpr int kBoardInstanceTitleMax = 100;
constexpr const char* kMsgNoGuiGroup = "GUIBoardStart(): can`t init gui grp";
constexpr const char* kMsgNoDisplay = "zolk32: cannot open the board window (no display: set DISPLAY or SDL_VIDEODRIVER)";
constexpr const char* kFmtDisplayUnreachable = "zolk32: cannot open the board window: the display %s cannot be opened (%s)";
constexpr const char* kFmtNoGlConfig =
    "zolk32: cannot open the board window on the display %s: it offers no visual or OpenGL configuration of the kind "
    "asked (8-bit red, green and blue, double-buffered, OpenGL 2.1): %s";
constexpr const char* kFmtStartFailed = "zolk32: cannot open the board window on the display %s: %s";
constexpr const char* kMsgWindowNotMade = "the window was not made (the log says why)";

// Gives a window the program's icon (the board windows and the options windows have it).
void GUIBoardIconSet(gwWindow* win);

// The panel flag of a board window kind (guiCtrl flag words).
uint32_t GUIBoardPanelFlag(int kind);

// The status line's colours (its codes: graph/status_codes.h) and the texts of its codes.
constexpr uint32_t kStatusColorError = 0x0400007F;
constexpr uint32_t kStatusColorCancel = 0x04007F7F;
const char* GUIBoardStatusText(int code);

// Exit dialog texts.
constexpr const char* kExitDialogTitle = "Close all windows?..";
constexpr const char* kExitDialogText = "ZOLK   EXIT?..";

// Texture probe lines.
constexpr const char* kMsgMaxTexture = "# Max texture size %d.";
constexpr const char* kMsgProxying = "# Proxying %d x %d, level 0 texture:";
constexpr const char* kMsgProxySucceeded = "\t [%d] succeeded.";
constexpr const char* kMsgProxyFailed = "\t failed.";
constexpr const char* kMsgSubpixel = "# Subbitmapel bits: %d";
constexpr const char* kMsgAuxBuffers = "# Aux buffers: %d";
constexpr const char* kMsgReadBuffers = "# Read buffers: %d";
constexpr const char* kMsgDrawBuffers = "# Draw buffers: %d";
constexpr const char* kMsgSelect8Default = "%% Select 8bit texture (default)...";
constexpr const char* kMsg16Failed = "$ 16bit texture allocation failed, select 8bit texture...";
constexpr const char* kMsgSelect8 = "%% Select 8bit texture...";

// Cursors loaded by the main window, in table order (the draw area picks from them).
constexpr int kBoardCursors = 21;
void* GUIBoardCursor(int index);

// A descriptor of a widget placed in the current group, with the board's usual shade.
struct gWgtDesc;
gWgtDesc GUIBoardDesc(uint32_t kind, float w, float h, const char* text, uint32_t color, uint32_t align);

// ---- building and status ----
// A display to open the board on: a real one, or a driver the user chose by name. SDL falls
// back to its offscreen driver by itself when there is none, and nobody would see the board.
bool GUIBoardDisplayPresent();
// Why the board window could not be opened, in one line for whoever started the program: the
// display named and what it lacks, or that there is none.
std::string GUIBoardStartFailureText();
void GUIBoardStatusSet(int part, int code, int mode, const char* text);
void GUIBoardStatusPrintf(int part, int code, int mode, const char* format, ...) __attribute__((format(printf, 4, 5)));
// Forgets what the status line showed last (tests; a new board).
void GUIBoardStatusReset();
// Keeps the part's message over plain "Ready" resets (code 0 without text) until another
// message shows or the user acts again (GUIBoardStatusRelease: buttons, keys, hand-overs).
void GUIBoardStatusHold(int part);
void GUIBoardStatusRelease();
void GUIBoardTextureProbe(gwWindow* win);
// What the probe found, logged and decided: the proxy sizes (a maximum below 1: the probe did
// not run) and the GL subpixel bits, aux, read and draw buffers. Sets the texture flag.
struct gwTextureLimits;
void GUIBoardTextureReport(const gwTextureLimits& probed, const int32_t gl[4]);
// 1 when 16-bit textures are to be used (the processing cells read it), else 0.
int32_t GUIBoardTextureFlag();
void GUIBoardLayout(Board* board, int kind);
void GUIBoardPanelShow(gWgt* tab);
// Shows (1), hides (0) or toggles (-1) a secondary board window; 1 when it changed.
int __board_windowShow(BoardWindow* record, int show);
// Gives the keyboard back to the main board window after another window went away.
void GUIBoardFocusMain(gwWindow* gone);
// The services the graph asks the board and the panels for.
void GUIBoardServicesInstall();

// ---- callbacks ----
int __cb_board_open_file(gWgt* w, void* user);
int __cb_board_save_as(gWgt* w, void* user);
int __cb_board_close(gWgt* w, void* user);
int __cb_board_close_all(gWgt* w, void* user);
int __cb_board_reset(gWgt* w, void* user);
int __cb_board_exit(gWgt* w, void* user);
int __cb_board_tab_select(gWgt* w, void* user);
XStr __cb_board_tab_label(void* user, int32_t index, XStr* work);
int GUILogView(gWgt* w, void* user);
int __cb_board_key(gwWindow* win, const gwInputEvent* key);
void __cb_board_resize(gwWindow* win);
int __cb_board_close_query(gwWindow* win, void* user);
int __cb_tools_close_query(gwWindow* win, void* user);
void __cb_board_destroy(gwWindow* win, void* user);
void __cb_tools_destroy(gwWindow* win, void* user);
void __cb_board_copydata(gwWindow* win, const void* data);
void __cb_board_paint(gwWindow* win);

// The Save As menu (made on first use) and the save kind of its items (1-based; 0 outside).
struct gwMenu;
gwMenu* GUIBoardSaveAsMenu();
// Frees the cached popup menus (the main window's destroy does).
void GUIBoardMenusFree();
int GUIBoardSaveAsKind(int item);

// ---- exit dialog ----
void GUIExitDialog();
gwWindow* GUIExitDialogWindow();

// ---- small operations ----
// An edit field's value through the toolkit's reader (f32 clamped to its range, i32 rounded
// and clamped, u32 rounded with negatives 0); with report, the reader's error text on the
// main status line, else "Ready". The reader's result.
int GUIEditValueGet(gWgt* w, double* out, int report);
int GUIEditValueGetF32(gWgt* w, float* out, int report);
int GUIEditValueGetI32(gWgt* w, int32_t* out, int report);
int GUIEditValueGetU32(gWgt* w, uint32_t* out, int report);
void GUIWgtArrayStateSet(gWgt** widgets, int count, int32_t state);
void GUIWgtEnableLabel(gWgt* w);
void GUIWindowRedraw(gwWindow* win, int code);
void GUIWgtPlugModeName(gWgt* w, PlugIfaceInstance* instance);
void GUIWgtPlugName(gWgt* w, PlugIfaceInstance* instance);

// Places a panel group on a tab strip below it: a tab per group (label from the slot's title),
// a new tab's group hidden and moved below the strip. 1 when the tab is new.
int GUIPanelTabPlace(gWgt* tab, gui* group, void* user);
