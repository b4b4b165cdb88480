// Hosting of draw cells by a draw area, and the area's operations the draw cells call.
#include "view/drawarea.h"

#include <cmath>

#include "gw/wgt.h"
#include "gw/window.h"
#include "util/numconv.h"
#include "util/slots.h"

namespace {

// Without the area the draw cells have no window, pages or player to tell.
// file-local: the stand-ins of this file's slot table
constexpr DrawAreaOps kStandIns = {
    .invalidate = slots::quiet<&DrawAreaOps::invalidate>,
    .lensNotify = slots::quiet<&DrawAreaOps::lensNotify>,
    .pages = slots::quiet<&DrawAreaOps::pages>,
    .gridPage = slots::quiet<&DrawAreaOps::gridPage>,
    .playerToggle = slots::quiet<&DrawAreaOps::playerToggle>,
};

constinit slots::Table<DrawAreaOps> gOps{kStandIns, "__drawAreaOpsSet"};

void useOwn(CellDrawArea* area) {
  area->axesInUse = &area->axes;
  area->rangeInUse = area->ownRange;
}

}  // namespace

const DrawAreaOps& __drawAreaOps() { return gOps(); }
int __drawAreaOpsSet(const DrawAreaOps& ops) { return gOps.set(ops); }
const DrawAreaOps& __drawAreaOpsStandIns() { return gOps.standIns(); }

void __drawGridPageRefreshOf(CellDrawArea* area) {
  if (area) gOps().gridPage(area);
}

void __drawViewInvalidate(CellDrawArea* area, const DrawCursor* cursor) {
  if (area) gOps().invalidate(area, cursor);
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
  // A new source in the area shows the lens until the user has worked its switch, and the
  // switch on the lens page shows it too.
  if (!area->lens.userSet) {
    area->lens.on = 1;
    gOps().lensNotify(area);
  }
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

int __drawAreaLensCover(const CellDrawArea* area, IRect* out) {
  const gWgt* w = area ? gWgtValid(area->lensWidget) : nullptr;
  const gwWindow* win = w ? w->window : nullptr;
  if (!win || !area->lens.on || !gWgtShown(w) || !out) return 0;
  // The lens stands from the window's bottom edge: its square, its frame one pixel around it
  // and, with the values shown, the strip below it.
  const float below = 1.0f + (area->lens.values ? area->lens.strip : 0.0f);
  const float height = static_cast<float>(win->height);
  *out = IRect{satTrunc<int32_t>(std::floor(w->x)), satTrunc<int32_t>(std::floor(height - (w->y + w->h + 1.0f))),
               satTrunc<int32_t>(std::ceil(w->x + w->w + 2.0f)), satTrunc<int32_t>(std::ceil(height - (w->y - below)))};
  return out->empty() ? 0 : 1;
}
