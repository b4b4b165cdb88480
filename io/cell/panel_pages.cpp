/*
 * Builds the I/O cell's three panel pages and holds the widget helpers they share.
 * `__cell_io_PanelCreate` picks which pages to build from the message, and `buildPage` hands each
 * page's create and update functions to the panel framework. The options window also chains a
 * close query that saves every input cell's description before the window's own query decides. The
 * Global page pairs its buttons with rows of the settings table by index, applies clicks through
 * `__io_SettingClick`, and relabels them from `g_ioSettings`. The `iopanel` helpers wrap widget
 * calls with validity checks and redraw marks, and `refreshStart` decides whether a page has an
 * input cell to show or is switched off.
 */
#include "io/cell/panel_pages.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "graph/graph_env.h"
#include "app/board/board_gui.h"
#include "app/panel/gui.h"
#include "app/panel/wgtput.h"
#include "gw/color.h"
#include "gw/edit.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "io/cell/panel_ops.h"
#include "io/settings.h"
#include "util/name_marks.h"
#include "util/xstr.h"

// Declared ahead because `buildPage`'s update table refers to it before its definition.
static void __io_panel_GlobalUpdate(gwWindow* win, guiCtrl* slot, gui* g, int32_t message);

namespace {

// The text color of every status other than Ready.
constexpr uint32_t kStatusErrorColor = 0x0439407D;
constexpr uint32_t kGroupFlagsStanding = kGwSelectorPlain;
constexpr float kGlobalButtonWidth = 70.0f;
constexpr float kPageWidth = 300.0f;
constexpr float kSeparatorHeight = 3.0f;

// Indexed by the page constants, in the same order as `buildPage`'s tables.
const char* const kPageTitles[kIoPages] = {"Global", "Input", "Output"};

void titleIfNone(gui* g, int page) {
  if (g && __xstrLen(g->title) == 0) __xstrAssign(&g->title, kPageTitles[page]);
}

// The three tables are indexed by page; `kWidgets` is the widget-slot count the framework
// allocates for that page.
void buildPage(gwWindow* win, guiCtrl* slot, int page, uint32_t flags, int32_t message) {
  static constexpr GuiCreateFn kCreate[kIoPages] = {__io_panel_GlobalCreate, __io_panel_InputCreate,
                                                    __io_panel_OutputCreate};
  static constexpr GuiUpdateFn kUpdate[kIoPages] = {__io_panel_GlobalUpdate, __io_panel_InputUpdate,
                                                    __io_panel_OutputUpdate};
  static constexpr int32_t kWidgets[kIoPages] = {kGlobalWidgets, kInWidgets, kOutWidgets};
  __gui_group_create(win, slot, flags, __gui_key(__cell_io_PanelCreate), kWidgets[page], page, kIoPages, message,
                     kCreate[page], kUpdate[page]);
}

// The settings row of a Global page button.
const IOSettingRow* rowOf(gui* g, gWgt* w, int* index) {
  // The widget's slot index is the row index, limited by both the table's count and
  // `kGlobalWidgets`. The result is null for a widget that is not a settings button.
  int count = 0;
  const IOSettingRow* rows = __io_SettingsRows(&count);
  for (int i = 0; g && g->widgets && i < count && i < kGlobalWidgets; ++i)
    if (g->widgets[i] == w) {
      if (index) *index = i;
      return &rows[i];
    }
  return nullptr;
}

// The label operation of a setting's button.
void relabel(gWgt* w, const IOSettingRow& row) {
  // A pointer to member, so one switch serves every row of `g_ioSettings`.
  const int32_t v = g_ioSettings.*row.field;
  switch (row.label) {
    case IOSettingLabel::Project:
      __io_label_Project(w, v);
      return;
    case IOSettingLabel::Include:
      __io_label_Include(w, v);
      return;
    case IOSettingLabel::DosUnix:
      __io_label_DosUnix(w, v);
      return;
    case IOSettingLabel::Unsigned:
      __io_label_Unsigned(w, v);
      return;
    case IOSettingLabel::Enable:
      // By the button's own state: a backup button keeps its state over a refresh.
      GUIWgtEnableLabel(w);
      return;
  }
}

// The setting is applied first so that `relabel` reads its new value.
int globalClick(gWgt* w, void* user) {
  gui* g = static_cast<gui*>(user);
  if (const IOSettingRow* row = rowOf(g, w, nullptr)) {
    __io_SettingClick(row, w->pressed);
    relabel(w, *row);
  }
  return 1;
}

// The options window's close: every input cell's description is kept for "Last" first; the
// window's own close query (the control cell's) then decides.
gwWindowQueryFn gOwnClose = nullptr;

// Descriptions are saved before the own query runs, so they are saved even when that query refuses
// the close. Without an own query, closing is allowed.
int closeQuery(gwWindow* win, void* user) {
  __board_descSaveAll(__graphBoard());
  return gOwnClose ? gOwnClose(win, user) : 1;
}

void closeQueryChain(gwWindow* win) {
  // The guard keeps a second call from storing `closeQuery` as its own predecessor, which would
  // make it call itself.
  if (!win || win->onCloseQuery == closeQuery) return;
  gOwnClose = win->onCloseQuery;
  gwWindowCloseQuerySet(win, closeQuery);
}

}  // namespace

void __cell_io_PanelCreate(guiCtrl* slot, gwWindow* win, int32_t message) {
  // Only slots owned by this function are handled.
  if (!slot || !__gui_owner_test(slot, __cell_io_PanelCreate)) return;
  // The slot keeps the first window it is given, and a null `win` falls back to it.
  if (!slot->head.window) slot->head.window = win;
  if (!win) win = slot->head.window;
  switch (message) {
    case kIoPanelBuildGlobal:
      buildPage(win, slot, kIoPageGlobal, 0, message);
      break;
    case kIoPanelBuildInput:
      buildPage(win, slot, kIoPageInput, 0, message);
      break;
    case kIoPanelBuildOutput:
      buildPage(win, slot, kIoPageOutput, 0, message);
      break;
    // The options window builds Input, then Output, then Global. Input and Global get the standing
    // selector flags.
    case kPanelOptions:
      buildPage(win, slot, kIoPageInput, kGroupFlagsStanding, message);
      buildPage(win, slot, kIoPageOutput, 0, message);
      buildPage(win, slot, kIoPageGlobal, kGroupFlagsStanding, message);
      closeQueryChain(win);
      break;
    // Both messages build all three pages without flags.
    case kIoPanelBuildAll:
    case kPanelLookUp:
      buildPage(win, slot, kIoPageInput, 0, message);
      buildPage(win, slot, kIoPageOutput, 0, message);
      buildPage(win, slot, kIoPageGlobal, 0, message);
      break;
    default:
      break;
  }
}

void __io_panel_Status(gWgt* field, int code) {
  const char* text = __io_panel_StatusText(code);
  // An unknown code or an invalid widget leaves the field untouched.
  if (!text || !(field = gWgtValid(field))) return;
  // What the field shows already stays (each page has its own line).
  if (field->text.str && std::strcmp(field->text.str.c_str(), text) == 0) return;
  // Ready restores the default color, and every other status uses the error color.
  if (code == kIoStatusReady)
    gWgtColorReset(field);
  else
    gWgtColorSet(field, kStatusErrorColor);
  iopanel::text(field, text);
  // The line is as wide as its text: a shorter text repainted alone would leave the end of the
  // longer one beside it.
  if (field->window) gwWindowRedrawAll(field->window);
}

// ---------------------------------------------------------------- Global page

void __io_panel_GlobalCreate(gwWindow* win, gui* g, gWgt** widgets) {
  titleIfNone(g, kIoPageGlobal);
  iopanel::rowsStart(win);
  int count = 0;
  const IOSettingRow* rows = __io_SettingsRows(&count);
  for (int i = 0; i < count && i < kGlobalWidgets; ++i) {
    // A header goes above the first row and above the first output row.
    if (i == 0 || i == kIoSettingsInputRows) {
      iopanel::add(win, kGwKindLabel, -1.0f, i == 0 ? kIoSettingsInputHeader : kIoSettingsOutputHeader);
      iopanel::rowEnd(win);
    }
    iopanel::add(win, kGwKindLabel, -1.0f, rows[i].caption);
    // A setting with more than two values gets a text button; a two-valued setting gets a toggle.
    const uint32_t kind = rows[i].values > 2 ? kGwKindTextButton : kGwKindFlatToggle;
    widgets[i] = iopanel::add(win, kind, kGlobalButtonWidth, rows[i].createLabel, globalClick, g);
    iopanel::rowEnd(win);
  }
}

static void __io_panel_GlobalUpdate(gwWindow*, guiCtrl*, gui* g, int32_t) { __io_panel_GlobalRefresh(g); }

void __io_panel_GlobalRefresh(gui* g) {
  if (!g || !g->widgets) return;
  int count = 0;
  const IOSettingRow* rows = __io_SettingsRows(&count);
  for (int i = 0; i < count && i < kGlobalWidgets; ++i) {
    gWgt* w = g->widgets[i];
    // The last two widgets are backup buttons. Their pressed state is their own and is not forced
    // from the setting.
    const bool backup = i >= kGlobalWidgets - 2;
    if (rows[i].values == 2 && !backup) iopanel::pressed(w, g_ioSettings.*rows[i].field);
    relabel(w, rows[i]);
  }
}

void __io_label_Project(gWgt* w, int32_t value) { iopanel::text(w, kIoLabelsProject[value ? 1 : 0]); }
void __io_label_Include(gWgt* w, int32_t value) { iopanel::text(w, kIoLabelsInclude[value ? 1 : 0]); }
// A value outside 0..2 shows label 0.
void __io_label_DosUnix(gWgt* w, int32_t value) {
  iopanel::text(w, kIoLabelsDosUnix[value >= 0 && value <= 2 ? value : 0]);
}
void __io_label_Unsigned(gWgt* w, int32_t value) { iopanel::text(w, kIoLabelsUnsigned[value ? 1 : 0]); }

// ---------------------------------------------------------------- shared

namespace iopanel {

gWgt* add(gwWindow* win, uint32_t kind, float width, const char* text, gWgtCallback command, void* user) {
  return __gui_wgt_put(win, {.kind = kind, .width = width, .text = text}, user, command);
}

// The text is fitted to the width, with an ellipsis when it is too long.
gWgt* boxLabel(gwWindow* win, float width, const char* text) {
  return __gui_wgt_put(
      win, {.kind = kGwKindLabelBox, .width = width, .text = text, .align = kGwAlignFit | kGwAlignEllipsis});
}

// The callback is registered as the enter handler, not as the command.
gWgt* edit(gwWindow* win, float width, const char* text, gWgtCallback enter, void* user) {
  return __gui_wgt_put(win, {.kind = kGwKindEdit, .width = width, .text = text}, user, nullptr, enter);
}

// A page-wide push button 3 high serves as a rule and ends its own row.
void separator(gwWindow* win) {
  __gui_wgt_put(win, {.kind = kGwKindPushButton, .width = kPageWidth, .height = kSeparatorHeight});
  rowEnd(win);
}

// Widgets then run left to right, each row ending below the previous one, with 2 of spacing both
// ways.
void rowsStart(gwWindow* win) {
  gwGrpFlagsSet(win, kGwGrpHorizontal | kGwGrpNextBelow);
  gwGrpSpacingXSet(win, 2.0f);
  gwGrpSpacingYSet(win, 2.0f);
}

void rowEnd(gwWindow* win) { gwGrpRowEnd(win); }

CellIO* cellOf(gui* g) {
  guiCtrl* slot = g ? g->owner : nullptr;
  CellIO* c = slot ? __cell_io(slot->cell) : nullptr;
  // Only input-mode cells are returned; for any other cell the handlers do nothing.
  return c && c->type == kIoModeInput ? c : nullptr;
}

gWgt* wgt(gui* g, int index) { return g && g->widgets ? g->widgets[index] : nullptr; }

Clicked clicked(void* user) {
  gui* g = static_cast<gui*>(user);
  return Clicked{g, cellOf(g)};
}

// The status line is reset to Ready before the check, so a page that is switched off also shows
// "Ready...".
CellIO* refreshStart(gui* g, CellIO* cell, int32_t message, int widgets, int statusIndex) {
  if (!g || !g->widgets) return nullptr;
  __io_panel_Status(g->widgets[statusIndex], kIoStatusReady);
  if (cell && cell->type == kIoModeInput && message != kPanelLookUp) return cell;
  // Without a usable cell, every widget slot of the page is disabled.
  for (int i = 0; i < widgets; ++i) enabled(g->widgets[i], 0);
  return nullptr;
}

void redraw(gui* g) {
  // Only marks the window as pending, unlike the immediate full redraw in `__io_panel_Status`.
  if (g && g->window) gwWindowRedrawPending(g->window);
}

void number(gWgt* w, double value) {
  char buffer[64];
  __io_panel_Number(value, buffer, sizeof buffer);
  text(w, buffer);
}

void integer(gWgt* w, int64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
  text(w, buffer);
}

void pressed(gWgt* w, int on) {
  if (!(w = gWgtValid(w))) return;
  // The widget is marked for redraw only when `gWgtCheckSet`'s result differs from the requested
  // state.
  if (gWgtCheckSet(w, on ? 1 : 0) != (on ? 1 : 0)) gWgtSetState(w, kGwStateRedraw);
}

void enabled(gWgt* w, int on) {
  if (on)
    gWgtEnable(w);
  else
    gWgtDisable(w);
}

void text(gWgt* w, const char* s) {
  if (!(w = gWgtValid(w))) return;
  gWgtSetText(w, s ? s : "");
  gWgtSetState(w, kGwStateRedraw);
}

// For example, "/a/b.fits" gives "b.fits", a path without a slash gives itself, and null gives "".
std::string nameOf(const char* path) {
  const char* slash = path ? std::strrchr(path, '/') : nullptr;
  return slash ? slash + 1 : path ? path : "";
}

// For example, "/a/b" gives "/a", "/b" gives "/", and "b" gives "".
std::string dirOf(const char* path) {
  const char* slash = path ? std::strrchr(path, '/') : nullptr;
  if (!slash) return {};
  return std::string(path, slash == path ? 1 : static_cast<size_t>(slash - path));
}

// An empty part shows as empty text; anything else shows in its marked form from `__nameMarked`.
void pathText(gWgt* w, const std::string& part) { text(w, part.empty() ? "" : __nameMarked(part).c_str()); }

// Through the calculator; the board's status line says why a text is no number.
int value(gWgt* w, double* out) { return gWgtValid(w) && GUIEditValueGet(w, out, 1); }

// `v` stays 0 when the text is no number; `op` decides from `isNumber` whether to use it.
int edited(gWgt* w, CellIO* cell, EditOp op) {
  double v = 0.0;
  const int isNumber = value(w, &v);
  return op(cell, isNumber, v);
}

}  // namespace iopanel
