// Hosting of draw cells by a draw area, and the area's operations the draw cells call.
#include "view/drawarea.h"

#include "gw/wgt.h"

namespace {

constexpr DrawAreaOps kNoOps{};
const DrawAreaOps* gOps = &kNoOps;
DrawPlayerToggleFn gPlayerToggle = nullptr;

void useOwn(CellDrawArea* area) {
  area->axesInUse = &area->axes;
  area->rangeInUse = area->ownRange;
}

}  // namespace

const DrawAreaOps& __drawAreaOps() { return *gOps; }
void __drawAreaOpsSet(const DrawAreaOps* ops) { gOps = ops ? ops : &kNoOps; }

void __drawPlayerToggleSet(DrawPlayerToggleFn fn) { gPlayerToggle = fn; }
void __drawPlayerToggle(CellDraw* cell) {
  if (gPlayerToggle) gPlayerToggle(cell);
}

void __drawGridPageRefreshOf(CellDrawArea* area) {
  if (area && gOps->gridPage) gOps->gridPage(area);
}

void __drawViewInvalidate(CellDrawArea* area, const DrawCursor* cursor) {
  if (area && gOps->invalidate) gOps->invalidate(area, cursor);
}

void __drawAreaCellMakeCurrent(CellDrawArea* area, CellDraw* cell) {
  if (!area) return;
  area->current = cell;
  if (!cell) {
    useOwn(area);
    return;
  }
  area->axesInUse = &cell->axes;
  area->rangeInUse = cell->range ? cell->range : cell->ownRange;
}

int __drawAreaCellAttach(CellDrawArea* area, CellDraw* cell, int slot) {
  if (!area || !cell) return 0;
  int at = -1;
  if (slot >= 1 && slot <= kAreaSlots && !area->slots[slot - 1]) at = slot - 1;
  for (int i = 0; at < 0 && i < kAreaSlots; ++i)
    if (!area->slots[i]) at = i;
  if (at < 0) return 0;
  if (!area->current) __drawAreaCellMakeCurrent(area, cell);
  cell->area = area;
  area->slots[at] = cell;
  // A new source in the area shows the lens until the user has worked its switch.
  if (!area->lens.userSet) area->lens.on = 1;
  if (area->canvas) {
    const float size[2] = {area->canvas->w, area->canvas->h};
    __drawGliphSizeSet(cell, size);
  }
  return 1;
}

void __drawAreaCellDetach(CellDrawArea* area, CellDraw* cell) {
  if (!area || !cell) return;
  if (area->current == cell) __drawAreaCellMakeCurrent(area, nullptr);
  for (CellDraw*& s : area->slots)
    if (s == cell) s = nullptr;
  if (cell->area == area) cell->area = nullptr;
}

CellDraw* __drawAreaCellCurrent(CellDrawArea* area) {
  if (!area) return nullptr;
  if (area->current) return area->current;
  for (CellDraw* s : area->slots)
    if (s) return s;
  return nullptr;
}
