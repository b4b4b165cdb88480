// The board and the panel framework fill the graph's service slots.
#include "app/board/board_gui.h"
#include "graph/services.h"
#include "app/panel/ctrl.h"
#include "app/panel/gui.h"
#include "gw/window.h"

namespace {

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
  s->__guiCtrl_list_free = __guiCtrl_list_free;
  s->__cell_ctrl_FindByPanel = findByPanel;
  s->__cell_ctrl_panelHost = __cell_ctrl_panelHost;
  s->__cell_ctrl_create = ctrlCreate;
  s->__cell_ctrl_pos_set = ctrlPosSet;
}
