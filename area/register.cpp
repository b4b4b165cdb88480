// Start-up of the draw areas: the graph's slots for making them and for their data-list
// entries, and the operations the draw cells call on their area.
#include "graph/services.h"
#include "area/area.h"
#include "area/page.h"
#include "area/player.h"
#include "area/readout.h"
#include "area/rulers.h"
#include "gw/window.h"

namespace {

Cell* areaNew(Board* board, int kind, int) { return __cell_draw_area_new(board, kind); }

int tabRemove(Cell* area, Clt* clt, int code) { return __drawTabRemove(__cell_draw_area_of(area), clt, code); }
int tabSelect(Cell* area, int code) { return __drawTabSelect(__cell_draw_area_of(area), code); }
void modePageRefresh(Cell* cell) {
  if (CellDraw* c = __cell_draw_of(cell)) __drawModePageRefresh(c->area);
}

void invalidate(CellDrawArea* area, const DrawCursor* cursor) {
  if (area && area->panelWindow) area->panelWindow->repaint = kGwRedrawWhole;
  __drawCoordUpdate(area, cursor);
}

// file-local: the operation table this file registers
constexpr DrawAreaOps kOps = {
    .invalidate = invalidate,
    .lensNotify = __drawLensNotify,
    .pages = __drawAreaPagesRefresh,
    .gridPage = __drawGridPageRefresh,
    .playerToggle = __playerToggleView,  // the image keys start playback through the area
};

}  // namespace

void DrawAreaRegister() {
  __graphServicesSet(GraphAreaServices{
      .create = areaNew,
      .tabRemove = tabRemove,
      .tabSelect = tabSelect,
      .modePageRefresh = modePageRefresh,
  });
  __drawAreaOpsSet(kOps);
}
