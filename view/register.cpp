#include "view/register.h"

#include "graph/services.h"
#include "view/drawarea.h"
#include "view/drawcurve.h"
#include "view/imagegeom.h"

namespace {

CellDraw* cellOfView(DrawViewState* view) {
  DrawLayer* a = view ? view->active : nullptr;
  return a && a->pin ? __cell_draw_of(a->pin->consumer) : nullptr;
}

// The slot the default chain calls: the draw cell of the draw area, made (attached, with its
// gliph when the area already has its window) when the area has none. Every chain of the area
// gets its own port on that one cell, so that switching streams swaps the port's view state
// in and out of the gliph: one source shown at a time, each keeping its own view.
Cell* drawCreate(Board* board, Cell* areaCell, int) {
  CellDrawArea* area = __cell_draw_area_of(areaCell);
  if (CellDraw* shown = __drawAreaCellCurrent(area)) {
    __drawAreaCellMakeCurrent(area, shown);
    return shown;
  }
  CellDraw* c = __cell_draw_create(board);
  if (!c) return nullptr;
  if (area) {
    __drawAreaCellAttach(area, c, 0);
    if (area->panelWindow) __cell_draw_gliph_build(c, area->panelWindow);
  }
  return c;
}

void texRelease(DrawViewState*, void* textures) {
  auto* set = static_cast<ImageTexSet*>(textures);
  if (set && __drawGuiRunning()) __drawImageTexRelease(set->holder, set);
}

void texFilterAll(DrawViewState* view, int resampled) {
  CellDraw* c = cellOfView(view);
  if (ImageGeometry* g = c ? __drawImageOf(__drawActive(c)) : nullptr) __drawImageTexFilterAll(c, g, resampled);
}

}  // namespace

void DrawViewRegister() {
  __graphServicesSet(GraphDrawServices{
      .create = drawCreate,
      .texRelease = texRelease,
      .texFilterAll = texFilterAll,
      .curveViewFree = Filter1DViewFree,
      .layerKindInit = __drawLayerKindInit,
      .layerSlotsImage = __drawLayerSlotsImage,
      .layerSlotsGraph = __drawLayerSlotsGraph,
      .layerKindFree = __drawLayerKindFree,
      .viewStateFree = __drawViewStateFree,
  });
}
