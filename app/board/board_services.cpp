// The board and the panel framework fill the graph's service slots.
#include "app/board/board_gui.h"
#include "app/graph/services.h"
#include "app/panel/ctrl.h"
#include "app/panel/gui.h"
#include "gw/window.h"

namespace {

void listFree(ListNode** list) {
  if (!list) return;
  ListNode* slots = *list;
  *list = nullptr;
  // The board's cells are gone by now: nothing is left to unbind.
  for (ListNode* n = slots; n; n = n->next) __guiCtrl_destroy(nullptr, static_cast<guiCtrl*>(n->data));
  ListFreeNodes(&slots);
}

Cell* findByPanel(Board* board, CellPanelFn builder, uint32_t flags) {
  return __cell_ctrl_FindByPanel(board, nullptr, __gui_key(builder), flags, nullptr);
}

Cell* ctrlCreate(Board* board, int, int kind) { return __cell_ctrl_create(board, nullptr, kind); }

void ctrlPosSet(Cell*, int x, int y) { __cell_ctrl_pos_set(x, y); }

}  // namespace

void GUIBoardServicesInstall() {
  GraphServices* s = GraphServicesGet();
  s->GUIBoardStatusSet = GUIBoardStatusSet;
  s->GUIBoardStatusHold = GUIBoardStatusHold;
  s->GUIBoardLayout = GUIBoardLayout;
  s->gwRedrawAll = gwRedrawAll;
  s->__board_windowShow = __board_windowShow;
  s->__guiCtrl_attach = __guiCtrl_attach;
  s->__cell_panel_refresh = __cell_panel_refresh;
  s->__guiCtrl_listFree = listFree;
  s->__cell_ctrl_FindByPanel = findByPanel;
  s->__cell_ctrl_panelHost = __cell_ctrl_panelHost;
  s->__cell_ctrl_create = ctrlCreate;
  s->__cell_ctrl_pos_set = ctrlPosSet;
}
