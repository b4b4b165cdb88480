// Building a board window: geometry, the command column, the tab strip, the log button, the
// status line, the draw area and the title; the cursors and the icon of the main window.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "app/board/board_gui.h"
#include "graph/services.h"
#include "app/panel/ctrl.h"
#include "app/panel/gui.h"
#include "app/wgt/tab.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "gw/wkind.h"
#include "plat/core/limits.h"
#include "plat/input.h"
#include "plat/platform.h"
#include "plat/window.h"
#include "util/log.h"

namespace {

constexpr uint32_t kStyleMain = 0x12481E30;
constexpr uint32_t kStyleSecondary = 0x12001730;
constexpr uint32_t kBoardColor = 0x04564C4C;
// file-local: the board's command buttons, not the control cells' (app/panel/ctrl.cpp)
constexpr uint32_t kButtonColor = 0x047D7373;
constexpr uint32_t kLogButtonColor = 0x04675F5F;
constexpr uint32_t kStatusColor = 0x04000000;
// Or-ed onto each row's virtual key when the shortcut is bound.
constexpr uint32_t kKeyCtrl = 0xC0000;

// One row of the command column: a button, or a separator (no label).
struct ColumnRow {
  const char* label = nullptr;
  gWgtCallback command = nullptr;
  uint32_t shortcut = 0;  // virtual key with Ctrl, 0 none
  float height = 0.0f;    // separators
  uint32_t color = 0;     // separators
  // Inactive rows are greyed out by setting active to 0; the table gives them no command.
  bool inactive = false;
};

// Rows from top to bottom of the command column; a row without a label is a separator of the given
// height and colour.
const ColumnRow kColumn[] = {
    {.label = "Open File", .command = __cb_board_open_file, .shortcut = 0x4F},
    {.label = "Save As...", .command = __cb_board_save_as, .shortcut = 0x53},
    {.label = "Close", .command = __cb_board_close, .shortcut = 0x57},
    {.label = "Close All", .command = __cb_board_close_all},
    {.label = "Reset               F10", .command = __cb_board_reset},
    {.height = 3.0f, .color = 0x045A625A},
    {.label = "Setting", .inactive = true},
    {.height = 3.0f, .color = 0x045A625A},
    {.label = "Exit", .command = __cb_board_exit},
    {.height = 5.0f, .color = 0x04555910},
    {.label = "Help", .inactive = true},
    {.height = 5.0f, .color = 0x04555910},
};

// Separators are added with the frame style cleared and then restored, so only the buttons get
// frames. A button that fails to be added is skipped.
void columnAdd(gwWindow* win) {
  for (const ColumnRow& r : kColumn) {
    if (!r.label) {
      gWgtStyleDefaultClear(win, kGwStyleFrameMask);
      gWgtDesc d = GUIBoardDesc(kGwKindPushButtonSideBox, 100.0f, r.height, nullptr, r.color, 0);
      gWgtAdd(win, nullptr, &d, 0);
      gWgtStyleDefaultSet(win, kGwStyleFrameMask);
      continue;
    }
    gWgtDesc d = GUIBoardDesc(kGwKindSideButton, 98.0f, 15.0f, r.label, kButtonColor, kGwAlignSideButton);
    gWgt* b = gWgtAdd(win, nullptr, &d, 0);
    if (!b) continue;
    if (r.command) gWgtSetCallback(b, r.command, nullptr);
    if (r.inactive) b->active = 0;
    if (r.shortcut) gWgtKeyBind(b, kKeyCtrl | r.shortcut, kGwAccelPress);
  }
}

// The cursors of the main window: the program's own shapes where the platform has them.
struct CursorRow {
  uint32_t id;
  plat::SystemCursor shape;  // kCursorCount: none of the platform's
  uint32_t fallback = kGwCursorArrow;  // the toolkit's, when neither loads
};
// The position in this table is the index GUIBoardCursor takes. cursorsLoad reads only shape and
// fallback.
constexpr CursorRow kCursorTable[kBoardCursors] = {
    {0x66, plat::kCursorCount},  {0xA1, plat::kCursorCount},  {0xA4, plat::kCursorCount},
    {0x68, plat::kCursorCount, kGwCursorCross},
    {0xB1, plat::kCursorCount, kGwCursorCross},
    {0x6A, plat::kCursorCount, kGwCursorCross},
    {0x9E, plat::kCursorSizeAll}, {0x70, plat::kCursorCount},  {0x6F, plat::kCursorSizeWE},
    {0x6D, plat::kCursorSizeNS}, {0x6E, plat::kCursorSizeNWSE}, {0x6C, plat::kCursorSizeNESW},
    {0xAD, plat::kCursorCount},  {0xA7, plat::kCursorCount},  {0xA8, plat::kCursorCount},
    {0xA9, plat::kCursorCount},  {0xAB, plat::kCursorCount},  {0xAC, plat::kCursorCount},
    {0xAA, plat::kCursorCount},  {0xAE, plat::kCursorCount},  {0xA6, plat::kCursorCount},
};
// Filled by cursorsLoad when the main window starts; null before that and after
// GUIBoardCursorsFree.
void* GUIBoardCursors[kBoardCursors];

// Uses the platform's system cursor when the row names one and it loads. Otherwise it uses the
// toolkit cursor the row falls back to: the arrow unless the row asks for the cross.
void cursorsLoad() {
  for (int i = 0; i < kBoardCursors; ++i) {
    const CursorRow& r = kCursorTable[i];
    void* c = r.shape != plat::kCursorCount ? plat::cursorSystem(r.shape) : nullptr;
    if (!c) c = gwCursorGet(r.fallback);
    GUIBoardCursors[i] = c;
  }
}

void screenSize(int* w, int* h) {
  plat::windowScreenSize(nullptr, w, h);
  // A screen size that is not positive falls back to 1024 by 768.
  if (*w <= 0 || *h <= 0) {
    *w = 1024;
    *h = 768;
  }
}

}  // namespace

// The program's icon: a dark "Z" on the board's colour, drawn here rather than read from a file.
void GUIBoardIconSet(gwWindow* win) {
  constexpr int kSize = 32;
  // A 32 by 32 RGBA image, 4 bytes per pixel, built on the stack.
  uint8_t px[kSize * kSize * 4];
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      uint8_t* p = &px[(y * kSize + x) * 4];
      // The Z's bars are the top and bottom 6 rows. Its diagonal is the pixels within 3 of the
      // line from the top-right to the bottom-left corner. Example: (16, 15) gives (31 - 15) - 16
      // = 0, so it is on the diagonal.
      const bool bar = y < 6 || y >= kSize - 6;
      const bool diagonal = std::abs((kSize - 1 - y) - x) < 4;
      const bool border = x < 2 || y < 2 || x >= kSize - 2 || y >= kSize - 2;
      // Ink is drawn only at least 4 pixels inside the edge, which leaves the board colour around
      // the letter. The outer 2 pixels are a darker border.
      const bool ink = (bar || diagonal) && x >= 4 && x < kSize - 4 && y >= 4 && y < kSize - 4;
      p[0] = ink ? 40 : border ? 70 : 172;
      p[1] = ink ? 40 : border ? 60 : 152;
      p[2] = ink ? 110 : border ? 60 : 152;
      p[3] = 255;
    }
  // Without a window or a native handle, the pixels are built but not used.
  if (win && win->hwnd) plat::windowSetIcon(win->hwnd, px, kSize, kSize);
}

// Indexes outside 0 to 20 give null.
void* GUIBoardCursor(int index) { return index >= 0 && index < kBoardCursors ? GUIBoardCursors[index] : nullptr; }

void GUIBoardCursorsFree() {
  // System cursors are shared: nothing to destroy, only to forget.
  for (void*& c : GUIBoardCursors) c = nullptr;
}

gWgtDesc GUIBoardDesc(uint32_t kind, float w, float h, const char* text, uint32_t color, uint32_t align) {
  // Zero-initialised, so every field not set below is 0 or null. Every board widget is placed in
  // the current group with the default shade.
  gWgtDesc d{};
  d.version = kGwDescVersion;
  d.kind = kind;
  d.style = kGwStyleInGroup;
  d.width = w;
  d.height = h;
  d.text = text;
  d.color = color;
  d.shade = kGwShadeDefault;
  d.align = align;
  return d;
}

bool GUIBoardDisplayPresent() {
  // Returns false before the platform is initialised, and true on a real display. A headless start
  // counts only on the SDL backend with SDL_VIDEODRIVER set to a non-empty name.
  if (!plat::isInitialized()) return false;
  if (!plat::isHeadless()) return true;
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  return plat::backend() == plat::kBackendSdl && chosen && *chosen;
}

std::string GUIBoardStartFailureText() {
  const plat::StartFailure& f = plat::startFailure();
  // Names the display from the failure record, or else the video driver when the platform is up,
  // or else nothing.
  const std::string display = !f.display.empty() ? f.display : plat::isInitialized() ? plat::videoDriver() : "";
  const char* format = nullptr;
  std::string detail = f.detail;
  switch (f.kind) {
    case plat::kStartDisplayUnreachable:
      format = kFmtDisplayUnreachable;
      break;
    case plat::kStartNoGlConfig:
      format = kFmtNoGlConfig;
      break;
    case plat::kStartOtherFailure:
      format = kFmtStartFailed;
      break;
    case plat::kStartNoDisplay:
      return kMsgNoDisplay;
    case plat::kStartNoFailure:
      // The platform started on a display nobody sees, or the window itself was not made.
      if (!GUIBoardDisplayPresent()) return kMsgNoDisplay;
      format = kFmtStartFailed;
      detail = kMsgWindowNotMade;
      break;
  }
  // With descriptors or address space nearly spent, what the start saw of the display (no
  // visual, no connection, a driver that fell back) says nothing about it: the limit is the reason.
  const std::string spent = plat::startLimitSpent(plat::startLimitsNow());
  if (!spent.empty()) {
    format = kFmtStartFailed;
    detail = spent + (detail.empty() ? "" : " (" + detail + ")");
  }
  char line[1024];
  // Each format takes the display and then the detail. The no-display cases returned earlier with
  // kMsgNoDisplay.
  std::snprintf(line, sizeof line, format, display.c_str(), detail.c_str());
  return line;
}

uint32_t GUIBoardPanelFlag(int kind) {
  // Each kind's flag has the bit 0x2000 in common plus one bit of its own; kBoardSecond and
  // unknown kinds get only the common bit.
  switch (kind) {
    case kBoardMain:
      return 0x82000;
    case kBoardTools:
      return 0x102000;
    case kBoardScematic:
      return 0x202000;
    default:
      return 0x2000;
  }
}

// The first call on a board makes the main window whatever the kind is, because the main window is
// simply the board's first window. The order is: the window and its callbacks, the plain group
// with the command column and options control, the tab strip, the bottom group with the log button
// and status line, the measured left width and bottom height, the draw area, the panel layout and
// finally the titled window.
int GUIBoardStart(Board* board, int kind) {
  if (!board || kind < 0 || kind >= kBoardWindows) return 0;
  BoardWindow& rec = board->windows[kind];
  const bool main = !board->mainWindow;
  int sw = 0, sh = 0;
  screenSize(&sw, &sh);
  int32_t x, y, w, h;
  uint32_t style;
  gwWindow* parent = nullptr;
  if (main) {
    // Example: a 1920 by 1080 screen gives a 860 by 698 window at x 530, y 0.
    w = std::min(sw - 20, 860);
    h = std::min(sh, 698);
    x = std::max(0, (sw - w) / 2);
    y = 0;
    style = kStyleMain;
  } else {
    parent = board->mainWindow;
    const BoardWindow& m = board->windows[kBoardMain];
    int32_t at[2] = {0, 0};
    gwWindowPosGet(parent, at);
    // The window goes right of the main window's left column, plus 20, offset by the parent's x.
    // When the main record has no window, it uses an eighth of the parent's width plus 10.
    // Example: leftWidth 110 and parent x 530 give x 660, y 517, and 668 by 538 on a 1920 by 1080
    // screen.
    const int32_t left = std::max(0, (m.window ? m.leftWidth + 20 : parent->width / 8 + 10) + at[0]);
    x = left;
    y = std::max(0, sh - 563);
    w = std::min(668, sw - 25 - left);
    h = std::min(538, sh - 25);
    style = kStyleSecondary;
  }
  // The record is passed as the window's user data.
  gwWindow* win = gwWindowCreate(x, y, w, h, parent, &rec, style);
  if (!win) return 0;
  if (main) board->mainWindow = win;
  rec.board = board;
  rec.window = win;
  win->onResize = __cb_board_resize;
  win->onKeyDown = __cb_board_key;
  GUIBoardIconSet(win);
  if (main) {
    // Only the main window probes textures, loads cursors and records the native handle for the
    // application.
    GUIBoardTextureProbe(win);
    gwWindowSizeClamp(win, 760, 698);
    gwWindowCloseQuerySet(win, __cb_board_close_query);
    gwWindowDestroyCallbackSet(win, __cb_board_destroy);
    win->onCopyData = __cb_board_copydata;
    cursorsLoad();
    AppState.mainNative = win->hwnd;
  } else {
    gwWindowCloseQuerySet(win, __cb_tools_close_query);
    gwWindowDestroyCallbackSet(win, __cb_tools_destroy);
    gwWindowSizeClamp(win, 250, 388);
  }

  gWgtStyleDefaultClear(win, kGwStyleFrameMask);
  gwWindowPainterSet(win, __cb_board_paint, kBoardColor);
  gwGrpSelectorSet(win, kGwSelectorPlain);
  gwGrp* group = gwGrpGetDefault(win, kGwSelectorPlain);
  // On failure the window stays created and recorded in rec, and the call returns 0.
  if (!group) {
    __clibLog("%s", kMsgNoGuiGroup);
    return 0;
  }
  // Clears the alignment of the open row, or of the row template when none is open.
  if (group->row)
    group->row->flags &= ~(kGwRowAlignMask | kGwRowCrossMask);
  else
    group->tmpl.align = 0;
  gwGrpFlagsSet(win, kGwGrpDefaultFlags);
  gwGrpPosSet(win, kGwSelectorPlain, 2.0f, 0.0f);
  gwGrpSpacingYSet(win, 0.0f);

  float left = 0.0f;
  if (main) {
    gWgtStyleDefaultSet(win, kGwStyleFrameMask);
    columnAdd(win);
    // The main window's options control: tabs on, and its host marked with the kind's panel flag
    // and 0x1000. It is attached to this window as a button form without a hosted build, and its
    // head gets the key of the panel creator.
    if (Cell* ctrl = __cell_ctrl_create(board, nullptr, kCtrlOptions)) {
      CellCtrl* c = __cell_ctrl(ctrl);
      c->options |= kCtrlOptionTabs;
      const uint32_t flag = GUIBoardPanelFlag(kind);
      c->host->flags |= flag | 0x1000;
      __guiCtrl_attach_new(board, ctrl, win, flag | kGuiButtonForm | kGuiNoHostedBuild);
      c->host->head.key = __gui_key(__graphServices().io.panelCreator());
    }
    // The column's right edge: group x, content width and both margins, plus 2.
    left = group->x + group->contentW + group->p.marginL + group->p.marginR + 2.0f;
  } else {
    left = static_cast<float>(board->windows[kBoardMain].window ? board->windows[kBoardMain].leftWidth : 0);
  }

  gWgtStyleDefaultClear(win, kGwStyleFrameMask);
  // The left width is never below 90 units.
  left = std::max(left, 90.0f);
  gwGrpSpacingYSet(win, 10.0f);
  gWgt* tab = wgtTabCreate(win, 0x44083, 13.0f, 20.0f, board);
  gwGrpRowEnd(win);
  if (tab) {
    // The strip is made 3 wide and grows with its tabs: it starts at the column's left edge,
    // not where the column's row centres so narrow a widget.
    gWgtMoveTo(tab, group->x + group->p.marginL, std::max(tab->y, 2.0f));
    gWgtSetCallback(tab, __cb_board_tab_select, &rec);
    gWgtColorSet(tab, kWgtTabColor);
    // The strip stays hidden until GUIBoardLayout adds a tab.
    tab->visible = 0;
    // The tabs start 17 units left of the left edge.
    wgtTabPosSet(tab, left - 17.0f);
    rec.tab = tab;
  }

  gwGrpSelectorSet(win, kGwSelectorBottomLeft);
  gwGrpGetDefault(win, kGwSelectorBottomLeft);
  gwGrpFlagsSet(win, 0x11);
  gwGrpPosSet(win, kGwSelectorBottomLeft, 2.0f, 0.0f);
  // The first bottom-left group is forced to (2, 0) whatever its position was.
  if (gwLayout* l = win->layout)
    if (gwGrp* first = gwLayoutListOf(l, kGwSelectorBottomLeft)->head) {
      first->x = 2.0f;
      first->y = 0.0f;
    }
  gwGrpSpacingXSet(win, 10.0f);
  if (main) {
    gWgtDesc d = GUIBoardDesc(kGwKindTextButton, 10.0f, 13.0f, "L", kLogButtonColor, kGwAlignCaption);
    if (gWgt* b = gWgtAdd(win, nullptr, &d, 0)) {
      gWgtSetCallback(b, GUILogView, nullptr);
      rec.logButton = b;
    }
  }
  // The status label spans the window width less 28 and starts with the text of code 0.
  gWgtDesc st = GUIBoardDesc(kGwKindLabelBox, static_cast<float>(win->width - 28), 13.0f,
                       GUIBoardStatusText(0), kStatusColor, 3);
  rec.status = gWgtAdd(win, nullptr, &st, 0);
  // The bottom row is closed, and aligned first when it asks for that, before the bottom height is
  // measured below.
  if (gwGrp* bottom = gwGrpGet(win, kGwSelectorBottomLeft);
      bottom && (bottom->p.flags & kGwGrpDirMask) && bottom->row) {
    if (bottom->row->flags & kGwRowAlignOnClose) __gwGrpRowAlign(bottom);
    __gwGrpRowClose(bottom);
  }

  gwGrpSelectorSet(win, kGwSelectorPlain);
  // Sums each bottom-left group's content height and margins. Example: one group 13 high with no
  // margins gives a bottomHeight of 17, and the minimum is 14.
  float bottomH = 0.0f;
  if (gwLayout* l = win->layout)
    for (gwGrp* g = gwLayoutListOf(l, kGwSelectorBottomLeft)->head; g; g = g->next)
      bottomH += g->contentH + g->p.marginT + g->p.marginB;
  rec.leftWidth = static_cast<int32_t>(left);
  rec.bottomHeight = static_cast<int32_t>(std::max(4.0f + bottomH, 14.0f));

  // The draw area is made before the layout, which then places the panels attached so far.
  __graphServices().area.create(board, kind, 2);
  GUIBoardLayout(board, kind);

  // Tools and Scematic windows have fixed titles. Other kinds take the main title, with the
  // instance number when more than one instance runs, capped at 100. Example: instance 3 gives
  // "<main title> [3]".
  char title[kBoardInstanceTitleMax];
  const char* text = kAppMainTitle;
  if (kind == kBoardTools) {
    text = kBoardTitleTools;
  } else if (kind == kBoardScematic) {
    text = kBoardTitleScematic;
  } else if (AppState.instance > 1) {
    std::snprintf(title, sizeof title, kBoardTitleNumbered, kAppMainTitle, std::min(AppState.instance, 100));
    text = title;
  }
  gwWindowOpen(win, text, 0);
  return 1;
}
