// Start-up of the draw areas: the graph's slots for making them and for their data-list
// entries, and the operations the draw cells call on their area.
#include "app/graph/services.h"
#include "area/area.h"
#include "area/readout.h"
#include "area/rulers.h"
#include "gw/window.h"

namespace {

Cell* areaNew(Board* board, int kind, int) { return __cell_draw_area_new(board, kind); }

// The data-list tab comes with the area's pages; until then no area has entries to change.
int tabRemove(Cell*, Clt*, int) { return 0; }
int tabSelect(Cell*, int) { return 0; }
void modePageRefresh(Cell*) {}

void invalidate(CellDrawArea* area, const DrawCursor* cursor) {
  if (area && area->panelWindow) area->panelWindow->repaint = kGwRedrawWhole;
  __drawCoordUpdate(area, cursor);
}

constexpr DrawAreaOps kOps = {
    .invalidate = invalidate,
    .lensNotify = nullptr,
    .pages = nullptr,
};

}  // namespace

void DrawAreaRegister() {
  GraphServices* s = GraphServicesGet();
  s->__cell_draw_area_new = areaNew;
  s->__drawTabRemove = tabRemove;
  s->__drawTabSelect = tabSelect;
  s->__drawModePageRefresh = modePageRefresh;
  __drawAreaOpsSet(&kOps);
  __drawAxisResetFnSet(__drawAxisResetCb);
}
