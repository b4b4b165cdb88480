// Panels on the tab strip of a board window: placing a panel group below the strip, showing
// the current tab's panel, and showing or hiding a secondary board window.
#include "app/app.h"
#include "app/board/board_gui.h"
#include "app/panel/ctrl.h"
#include "app/panel/gui.h"
#include "app/wgt/tab.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/window.h"

namespace {

// Returned by the tab label callback when neither a title, a hosted cell's title nor a slot label
// gives any text, so a tab never gets an empty label.
constexpr auto kBlankLabel = xstrStatic(" ");

// Moves a panel group down (or up, for a negative dy) as one piece: the group's y and lastY, each
// of its rows, each widget in it, the gui's own y and its frame. Nothing happens without a gwGrp
// or when dy is 0. Example: a group at y 5 and a target top of 33 gives dy 28, and every widget
// moves down by 28.
void groupMove(gui* g, float dy) {
  gwGrp* group = g->group;
  if (!group || dy == 0.0f) return;
  group->y += dy;
  group->lastY += dy;
  for (ListNode* n = group->rows.first; n; n = n->next)
    if (auto* r = static_cast<gwGrpRow*>(n->data)) r->y += dy;
  // The lambda captures nothing, so dy reaches it through the user pointer.
  gwGrpForEachWidget(group, [](gWgt* w, void* d) { gWgtShift(w, 0.0f, *static_cast<float*>(d)); }, &dy);
  g->y += dy;
  if (g->frame) gWgtShift(g->frame, 0.0f, dy);
}

}  // namespace

// Hides or shows a panel group and its frame.
static void GUIPanelGroupShow(gui* g, int show) {
  if (!g) return;
  if (gwGrp* group = g->group) {
    // GUIBoardPanelShow reads this shown flag, together with kGuiHiddenByTab, to decide whether
    // the current panel still has to be shown.
    group->shown = show ? 1 : 0;
    gwGrpForEachWidget(group, [](gWgt* w, void* s) { w->visible = *static_cast<int*>(s); }, &show);
  }
  if (gWgt* f = gWgtValid(g->frame)) f->visible = show ? 1 : 0;
  // The flag marks a group that the tab strip hid, as opposed to one that was hidden for another
  // reason.
  if (show)
    g->flags &= ~kGuiHiddenByTab;
  else
    g->flags |= kGuiHiddenByTab;
}

// Adds a tab whose user data is user and whose label comes from __cb_board_tab_label. The group is
// hidden and moved only when wgtTabObjAlloc reports a new tab (1). Any other result returns 0 and
// leaves the group where it was, so repeated layouts do not move it twice.
int GUIPanelTabPlace(gWgt* tab, gui* g, void* user) {
  if (!tab || !g || !g->group) return 0;
  wgtTabDesc d;
  d.label = __cb_board_tab_label;
  d.user = user;
  if (wgtTabObjAlloc(tab, &d, 0) != 1) return 0;
  GUIPanelGroupShow(g, 0);
  // The group's top goes 3 units below the strip's outer bottom. Example: a strip at y 10 with an
  // outer height of 20 gives a top of 33.
  const float top = 3.0f + tab->y + tab->outerH;
  groupMove(g, top - g->group->y);
  return 1;
}

// Hides the previously selected tab's panel and then shows the current one. The previous panel is
// not hidden when it is the same gui as the current one or shares its group, because hiding it
// would hide the current panel's widgets too. The current panel is shown unless its group is
// already shown and was not hidden by the tab.
void GUIBoardPanelShow(gWgt* tab) {
  const wgtTabObj* cur = wgtTabCurrent(tab);
  const wgtTabObj* prev = wgtTabPrevious(tab);
  gui* now = cur ? static_cast<gui*>(cur->user) : nullptr;
  gui* before = prev ? static_cast<gui*>(prev->user) : nullptr;
  if (before && before != now && (!now || before->group != now->group)) GUIPanelGroupShow(before, 0);
  if (now && !(now->group && now->group->shown && !(now->flags & kGuiHiddenByTab))) GUIPanelGroupShow(now, 1);
}

// Picks the label in this order: the group's own title; for the head group of a slot, the title of
// the cell that the slot's control hosts; then the slot's label; otherwise a blank. Text that has
// to be copied goes into the caller's work string, and that string is returned only when it is not
// empty.
XStr __cb_board_tab_label(void* user, int32_t, XStr* work) {
  const gui* g = static_cast<const gui*>(user);
  if (!g) return XStr(kBlankLabel);
  if (g->title && *g->title.c_str()) return g->title;
  // An options panel is named after the cell it opens ("Proccessing", "Convertor"): every such
  // tab would read "Options" otherwise.
  if (g->owner && g == &g->owner->head)
    if (CellCtrl* c = __cell_ctrl(g->owner->cell); c && c->host && c->host->cell)
      if (const char* hosted = c->host->cell->title; hosted && *hosted) {
        __xstrAssign(work, hosted);
        if (*work) return *work;
      }
  // A slot shows its label ("Options") when its group has no title of its own.
  if (g->owner && g == &g->owner->head && g->owner->label) {
    __xstrAssign(work, reinterpret_cast<const char*>(g->owner->label));
    if (*work) return *work;
  }
  return XStr(kBlankLabel);
}

// Selecting a tab counts as a user action, so a held status message is released. The panel of the
// new tab is then shown and the window painted at once, rather than waiting for the next repaint.
int __cb_board_tab_select(gWgt* w, void*) {
  if (!w) return 0;
  GUIBoardStatusRelease();
  GUIBoardPanelShow(w);
  GUIWindowRedraw(w->window, kStatusModeNow);
  return 1;
}

// Walks every control slot of the board. A slot takes part only when it carries every bit of the
// window kind's panel flag and kGuiTabStrip. Its head, and each of its groups that has all of
// those bits, becomes a tab when it belongs to this window and has a gwGrp. Out-of-range kinds, a
// missing strip or window, and an empty slot list all return without change.
void GUIBoardLayout(Board* board, int kind) {
  if (!board || kind < 0 || kind >= kBoardWindows) return;
  BoardWindow& rec = board->windows[kind];
  gWgt* tab = gWgtValid(rec.tab);
  if (!tab || !rec.window || !board->guiCtrls) return;
  const uint32_t mask = GUIBoardPanelFlag(kind) | kGuiTabStrip;
  int added = 0;
  for (ListNode* n = board->guiCtrls; n; n = n->next) {
    auto* slot = static_cast<guiCtrl*>(n->data);
    if (!slot || (slot->flags & mask) != mask) continue;
    if (slot->head.window == rec.window && slot->head.group) added |= GUIPanelTabPlace(tab, &slot->head, &slot->head);
    for (ListNode* m = slot->groups; m; m = m->next) {
      auto* g = static_cast<gui*>(m->data);
      if (g && g->window == rec.window && g->group && (g->flags & mask) == mask) added |= GUIPanelTabPlace(tab, g, g);
    }
  }
  // When no new tab was added, the strip's visibility and the shown panel are left as they were.
  if (!added) return;
  tab->visible = 1;
  GUIBoardPanelShow(tab);
  // The strip and the moved groups need the whole window repainted.
  rec.window->repaint = kGwRedrawWhole;
}

// A negative show toggles from what the platform reports as visible. The call returns 0 without a
// record, window or native handle, and also when the window is already in the wanted state.
int __board_windowShow(BoardWindow* rec, int show) {
  gwWindow* win = rec ? gwWindowFromHandle(rec->window) : nullptr;
  if (!win || !win->hwnd) return 0;
  const bool shown = plat::windowIsVisible(win->hwnd);
  const bool want = show < 0 ? !shown : show != 0;
  if (want == shown) return 0;
  if (want) {
    // The window is enabled before it is shown and disabled only after it is hidden, so a hidden
    // window takes no input. Its keyboard then goes back to the main window.
    plat::windowEnable(win->hwnd, true);
    gwWindowShow(win, 1);
  } else {
    gwWindowShow(win, 0);
    plat::windowEnable(win->hwnd, false);
    GUIBoardFocusMain(win);
  }
  return 1;
}

void GUIBoardFocusMain(gwWindow* gone) {
  // Without a desktop that picks the next window, the keys would go nowhere.
  gwWindow* main = gwWindowFromHandle(AppState.board.mainWindow);
  // Nothing is done when the main window is the one going away, has no native handle or is not
  // visible.
  if (main && main != gone && main->hwnd && plat::windowIsVisible(main->hwnd)) plat::windowSetForeground(main->hwnd);
}
