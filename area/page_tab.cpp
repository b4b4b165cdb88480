// The data-list tab page: one tab per opened source of the board's current project along the
// top of the area window; a click makes that source's stream current. The board's data list
// tells the area when entries are selected or removed.
#include <cstring>

#include "app/app.h"
#include "graph/board.h"
#include "app/panel/gui.h"
#include "app/wgt/tab.h"
#include "area/page.h"
#include "area/player_page.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "io/cell/cellio.h"
#include "io/iofile.h"
#include "util/log.h"
#include "util/name_marks.h"
#include "view/graph.h"

namespace {

// file-local: the page tabs look like the panel tab strip's, whose numbers are app/panel/ctrl.cpp's own
constexpr uint32_t kTabTextStyle = 0x44083;
// file-local: the page tabs look like the panel tab strip's, whose numbers are app/panel/ctrl.cpp's own
constexpr float kTabHeight = 13.0f, kTabCreation = 120.0f;
constexpr float kTabArrows = 16.0f;
constexpr uint32_t kTabColor = 0x47D7373;
constexpr const char* kFnTabClick = "__cb_wgt_tab_mouse_button";

gWgt* tabOf(CellDrawArea* a) {
  gui* g = __drawAreaPage(a, kPageTab);
  return g ? gWgtValid(g->widgets[0]) : nullptr;
}

// Each project keeps its sources in a tab group of its own; a group id is a 32-bit word, too
// narrow for the bank's address itself, so it is made from the address.
uint32_t groupOf(const Bank* bank) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bank) >> 4) | 1u; }

XStr __drawTabLabel(void* user, int32_t, XStr* work) {
  const Clt* c = static_cast<const Clt*>(user);
  const char* url = c ? c->url.text.c_str() : nullptr;
  const size_t len = url ? std::strlen(url) : 0;
  __xstrAssign(work, len ? __nameMarked(url + (c->url.nameOffset <= len ? c->url.nameOffset : 0)).c_str() : kInfoNone);
  return *work;
}

int32_t __drawTabState(void* user) {
  const Clt* c = static_cast<const Clt*>(user);
  const CellIO* io = c && c->stream ? __cell_io(c->stream->input) : nullptr;
  return io && io->type == kIoModeInput && io->in.file && io->in.file->temporary ? 1 : 0;
}

// Tabs made before the window's font was built measured their labels as empty: once the font
// measures them, they take their widths and the strip is laid out again.
void labelsMeasure(gWgt* tab, const wgtTabDesc& current) {
  wgtTabCtrl* c = wgtTabCtrlOf(tab);
  wgtTabGroup* g = c ? c->current : nullptr;
  bool resized = false;
  int32_t index = 0;
  for (ListNode* n = g ? g->tabs.first : nullptr; n; n = n->next, ++index) {
    wgtTabObj* t = wgtTabOf(n);
    if (!t) continue;
    if (!t->font) t->font = tab->font;
    const float before = t->width;
    wgtTabLabelUpdate(tab, t, index);
    resized = resized || t->width != before;
  }
  if (resized) wgtTabObjAlloc(tab, &current, 1);
}

void __drawTabAdd(Board* b, gWgt* tab) {
  Bank* k = b ? b->bank : nullptr;
  Clt* c = k && k->clts ? k->clt : nullptr;
  if (!c || !tab) return;
  // The strip was made before the window had its width.
  __drawTabRelayout(tab);
  wgtTabDesc d;
  d.state = __drawTabState(c);
  d.label = __drawTabLabel;
  d.stateOf = __drawTabState;
  d.user = c;
  d.group = groupOf(k);
  if (wgtTabObjAlloc(tab, &d, 1) > 0) labelsMeasure(tab, d);
}

// The source is still one of the board's (a tab may outlive a source that went another way).
Stream* liveStream(Board* b, const Clt* clt) {
  for (ListNode* n = b ? b->banks : nullptr; n; n = n->next) {
    const Bank* k = static_cast<const Bank*>(n->data);
    for (ListNode* m = k ? k->clts : nullptr; m; m = m->next)
      if (m->data == clt) return clt->stream;
  }
  return nullptr;
}

int __cb_wgt_tab_mouse_button(gWgt* w, void* user) {
  auto* a = static_cast<CellDrawArea*>(user);
  wgtTabCtrl* ctrl = wgtTabCtrlOf(w);
  wgtTabGroup* g = ctrl ? ctrl->current : nullptr;
  wgtTabObj* t = g ? wgtTabOf(g->current) : nullptr;
  if (!a || !t || !t->user || ctrl->owner != a) return 0;
  try {
    Stream* s = liveStream(a->board, static_cast<const Clt*>(t->user));
    if (s && s->clt == t->user) {
      // The source also becomes its project's current one (which switches the views to its
      // stream): otherwise the picture would change while the pages, Close and Tab still
      // acted on the source shown before.
      Clt* clt = s->clt;
      if (clt->bank && clt->bank->clt != clt)
        __bank_cltSet(clt);
      else
        __clt_streamSet(s);
      return 1;
    }
  } catch (...) {
    __clibError(kFnTabClick, kClibException);
  }
  wgtTabRemove(w, g->current);
  gWgtSetState(w, kGwStateRedraw);
  return 1;
}

// After the data list changed: the window and the pages that show the board follow.
int listChanged(CellDrawArea* a, int code) {
  if (a->panelWindow) a->panelWindow->repaint = kGwRedrawWhole;
  __playerPageRefresh(a);
  __drawInfoPageRefresh(a);
  if (a->current) __drawGraphPanelRefresh(a->current);
  if (code == kRepaintLevel) {
    gwRedrawAll();
    return 0;
  }
  return 1;
}

}  // namespace

void __drawTabPageCreate(gwWindow* win, gui* g, gWgt** w) {
  if (!g || !w) return;
  CellDrawArea* a = __drawAreaOfPage(g);
  gwGrpFlagsSet(win, 17);
  __gui_frame_margins_set(g->group, areapage::kMarginsLeft);
  g->flags |= kGuiNoFrame;
  gwGrpSpacingXSet(win, 2.0f);
  gwGrpSpacingYSet(win, 0.0f);
  gWgt* tab = wgtTabCreate(win, kTabTextStyle, kTabHeight, kTabCreation, a);
  w[0] = tab;
  if (!tab) return;
  gWgtSetCallback(tab, __cb_wgt_tab_mouse_button, a);
  gWgtColorSet(tab, kTabColor);
  __drawTabRelayout(tab);
}

void __drawTabPageUpdate(gwWindow*, guiCtrl* ctrl, gui* g, int32_t) {
  CellDrawArea* a = __cell_draw_area_of(ctrl ? ctrl->cell : nullptr);
  if (a && g && g->widgets) __drawTabAdd(a->board, gWgtValid(g->widgets[0]));
}

void __drawTabRefill(CellDrawArea* a) {
  if (!AppGuiRunning.load()) return;
  if (gWgt* tab = tabOf(a)) __drawTabAdd(a->board, tab);
}

void __drawTabRelayout(gWgt* tab) {
  if (!(tab = gWgtValid(tab)) || !tab->window) return;
  wgtTabPosSet(tab, tab->window->width - kTabArrows - tab->x);
}

void __drawTabStatesRefresh(CellDrawArea* a) {
  if (!AppGuiRunning.load()) return;
  gWgt* tab = tabOf(a);
  if (!tab) return;
  wgtTabUpdateAll(tab);
  gWgtSetState(tab, kGwStateRedraw);
}

int __drawTabSelect(CellDrawArea* a, int code) {
  if (!AppGuiRunning.load()) return 0;
  gWgt* tab = tabOf(a);
  if (!tab || !wgtTabClear(tab)) return 0;
  return gWgtShown(tab) && code >= kNotifyLevel ? listChanged(a, code) : 1;
}

int __drawTabRemove(CellDrawArea* a, Clt* clt, int code) {
  if (!AppGuiRunning.load()) return 0;
  gWgt* tab = tabOf(a);
  if (!tab || !clt || !wgtTabRemoveByData(tab, 0, clt)) return 0;
  if (!gWgtShown(tab) || code < kNotifyLevel) return 1;
  const wgtTabCtrl* c = wgtTabCtrlOf(tab);
  if (c && c->current)
    gWgtSetState(tab, kGwStateRedraw);
  else if (a->panelWindow)
    a->panelWindow->repaint = kGwRedrawWhole;
  return listChanged(a, code);
}
