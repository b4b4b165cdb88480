// The board and the panel framework fill the graph's service slots.
#include "app/board/board_gui.h"
#include "graph/services.h"
#include "app/panel/ctrl.h"
#include "app/panel/gui.h"
#include "gw/window.h"

namespace {

// The graph's slot passes a Cell, which __cell_ctrl_pos_set does not take, so the cell is dropped.
void ctrlPosSet(Cell*, int x, int y) { __cell_ctrl_pos_set(x, y); }

}  // namespace

void GUIBoardServicesInstall() {
  // Members not named in this designated initialiser are value-initialised in the struct handed to
  // the graph.
  __graphServicesSet(GraphShellServices{
      .statusSet = GUIBoardStatusSet,
      .statusHold = GUIBoardStatusHold,
      .layout = GUIBoardLayout,
      .redrawAll = gwRedrawAll,
      .windowShow = __board_windowShow,
      .ctrlAttach = __guiCtrl_attach,
      .panelRefresh = __cell_panel_refresh,
      .ctrlListFree = __guiCtrl_list_free,
      .ctrlPanelHost = __cell_ctrl_panelHost,
      .ctrlPosSet = ctrlPosSet,
  });
}
