// The draw area's pages as the panel framework builds them: which request makes which page in
// which layout group, the widget helpers the pages share, and the refreshes the draw cells ask
// for after a view change.
#include <cstring>

#include "app/app.h"
#include "graph/guictrl.h"
#include "app/panel/gui.h"
#include "app/panel/wgtput.h"
#include "area/page.h"
#include "area/player_page.h"
#include "gw/edit.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"

namespace {

// Layout groups of the pages: the bottom row of the area window, the top-left corner (the
// board's tab strip for pages made in a board window), or the window's current one.
constexpr uint32_t kGroupBottom = kGwSelectorBottomLeft;
constexpr uint32_t kGroupTop = kGwSelectorPlain;
constexpr uint32_t kGroupCurrent = 0;

struct PageRow {
  int32_t slot;
  int32_t widgets;
  GuiCreateFn create;
  GuiUpdateFn update;
};

constexpr PageRow kPages[] = {
    {.slot = kPageLens, .widgets = kLensWidgets, .create = __drawLensPageCreate, .update = __drawLensPageUpdate},
    {.slot = kPageGrid, .widgets = kGridWidgets, .create = __drawGridPageCreate, .update = __drawGridPageUpdate},
    {.slot = kPageInfo, .widgets = kInfoWidgets, .create = __drawInfoPageCreate, .update = __drawInfoPageUpdate},
    {.slot = kPageTab, .widgets = kTabWidgets, .create = __drawTabPageCreate, .update = __drawTabPageUpdate},
    {.slot = kPageCoord, .widgets = kCoordWidgets, .create = __drawCoordPageCreate, .update = __drawCoordPageUpdate},
    {.slot = kPageMode, .widgets = kModeWidgets, .create = __drawModePageCreate, .update = __drawModePageUpdate},
    {.slot = kPagePlayer, .widgets = kPlayerPageWidgets, .create = __playerPageCreate, .update = __playerPageUpdate},
};

const PageRow* rowOf(int32_t slot) {
  for (const PageRow& r : kPages)
    if (r.slot == slot) return &r;
  return nullptr;
}

void build(gwWindow* win, guiCtrl* ctrl, int32_t slot, uint32_t group, int32_t request) {
  const PageRow* r = rowOf(slot);
  if (!r) return;
  __gui_group_create(win, ctrl, group, __gui_key(__cell_draw_area_gliph), r->widgets, slot, kAreaPageCount, request,
                     r->create, r->update);
}

}  // namespace

int __drawAreaPagesBuild(guiCtrl* ctrl, gwWindow* win, int32_t request) {
  if (!ctrl || !__gui_owner_test(ctrl, __cell_draw_area_gliph)) return 1;
  switch (request) {
    case kPanelWhole:
      // These three go to the tab strip of the board's column, which places its pages from the
      // top: a page measured from the bottom would land that far up from the column's foot.
      build(win, ctrl, kPageLens, kGroupTop, request);
      build(win, ctrl, kPageInfo, kGroupTop, request);
      build(win, ctrl, kPageGrid, kGroupTop, request);
      return 1;
    case kPanelHosted:
      build(win, ctrl, kPageCoord, kGroupBottom, request);
      build(win, ctrl, kPageMode, kGroupBottom, request);
      // The frame player's page: the first area of the board only.
      if (ctrl->flags & kPlayerPageSlotFlag) build(win, ctrl, kPagePlayer, kGroupBottom, request);
      build(win, ctrl, kPageTab, kGroupTop, request);
      return 0;
    case pageMessage(kPageLens):
    case pageMessage(kPageGrid):
    case pageMessage(kPageInfo):
    case pageMessage(kPageTab):
    case pageMessage(kPageCoord):
    case pageMessage(kPageMode):
      build(win, ctrl, request - 1, kGroupCurrent, request);
      return 1;
    case pageMessage(kPagePlayer):
      if (ctrl->flags & kPlayerPageSlotFlag) build(win, ctrl, kPagePlayer, kGroupCurrent, request);
      return 1;
    default:
      return 1;
  }
}

int32_t __drawAreaPageWidgets(int32_t slot) {
  const PageRow* r = rowOf(slot);
  return r ? r->widgets : 0;
}

gui* __drawAreaPage(CellDrawArea* a, int32_t slot) {
  guiCtrl* ctrl = a ? a->gui : nullptr;
  if (!ctrl || !ctrl->groupArray || slot < 0 || static_cast<uint32_t>(slot) >= ctrl->groupCount) return nullptr;
  gui* g = ctrl->groupArray[slot];
  return g && g->widgets ? g : nullptr;
}

CellDrawArea* __drawAreaOfPage(gui* g) {
  guiCtrl* ctrl = g ? g->owner : nullptr;
  return ctrl ? __cell_draw_area_of(ctrl->cell) : nullptr;
}

void __drawAreaPagesRefresh(CellDrawArea* a, CellDraw* c, int32_t what) {
  if (!a) return;
  const bool current = c && a->current == c;
  switch (what) {
    case kPagesViewRefresh:
      __drawModePageRefresh(a);
      if (!current) return;
      __drawTabRefill(a);
      __playerPageRefresh(a);
      __drawInfoPageRefresh(a);
      return;
    case cellEventWord(CellEventCode::DescChanged):
    case cellEventWord(CellEventCode::Reread):
      __drawInfoCurrentShow(a);
      if (what == cellEventWord(CellEventCode::Reread)) {
        // A re-read can change the frame count: the player's range fields follow it.
        __drawInfoFramesShow(a);
        __playerPageRefresh(a);
      }
      return;
    case cellEventWord(CellEventCode::Saved):
      __drawTabStatesRefresh(a);
      __playerPageRefresh(a);
      __drawInfoPageRefresh(a);
      return;
    default:
      return;
  }
}

namespace areapage {

gWgt* put(gwWindow* win, const Spec& s, gui* page, int (*command)(gWgt*, void*), int (*enter)(gWgt*, void*)) {
  const guiWgtSpec spec{.kind = s.kind,
                        .width = s.width,
                        .height = s.height,
                        .text = s.text,
                        .align = s.align,
                        .color = s.color,
                        .shade = s.shade,
                        .valueType = s.valueType};
  return __gui_wgt_put(win, spec, page, command, enter);
}

gWgt* caption(gwWindow* win, float width, const char* t, gui* page, int (*command)(gWgt*, void*)) {
  return put(win,
             {.kind = kGwKindFlatToggle,
              .width = width,
              .text = t,
              .align = kGwAlignCaption,
              .color = kColorCaption,
              .shade = kShadeCaption},
             page, command);
}

gWgt* step(gwWindow* win, const char* glyph, gui* page, int (*command)(gWgt*, void*)) {
  return put(win, {.kind = kGwKindTextButtonRepeat, .width = 10.0f, .text = glyph, .align = kGwAlignStep}, page,
             command);
}

void rowEnd(gwWindow* win) { gwGrpRowEnd(win); }

bool text(gWgt* w, const char* s) {
  if (!(w = gWgtValid(w))) return false;
  if (!s) s = "";
  if (w->text.str && std::strcmp(w->text.str.c_str(), s) == 0) return false;
  gWgtSetText(w, s);
  gWgtSetState(w, kGwStateRedraw);
  return true;
}

void pressed(gWgt* w, uint32_t on) {
  if (!(w = gWgtValid(w))) return;
  if (gWgtCheckSet(w, on ? 1 : 0) != (on ? 1 : 0)) gWgtSetState(w, kGwStateRedraw);
}

void shown(gWgt* w, int on) {
  if (!(w = gWgtValid(w))) return;
  if ((w->hidden == 0) == (on != 0)) return;
  w->hidden = on ? 0 : 1;
  if (w->window) w->window->repaint = kGwRedrawWhole;
}

}  // namespace areapage
