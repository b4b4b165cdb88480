// The views and the draw areas fill their service slots at start; the processing cells fill
// the slots the views and the input cells call.
#include <cstddef>

#include "proc/cell/bitmap_cell.h"
#include "proc/cell/bitmap_panel.h"
#include "proc/cell/cellcodes.h"
#include "proc/cell/conv_cell.h"
#include "proc/cell/conv_panel.h"
#include "proc/cell/geom_plug.h"
#include "view/drawcell.h"
#include "view/imagegeom.h"
#include "view/procslots.h"
#include "view/register.h"

#include "area/area.h"
#include "io/cell/cellio.h"

// The cells up a pin's source chain write their geometry and colour records over the head of
// the view's kind record.
static_assert(offsetof(DrawKindHead, geometry) == offsetof(CellDescRecord, geometry));
static_assert(offsetof(DrawKindHead, rgba) == offsetof(CellDescRecord, rgba));

namespace {
constexpr DrawProcOps kProcOps = {
    .scaleXShow = __cell_conv_scale_x_show,
    .scaleYShow = __cell_conv_scale_y_show,
    .angleShow = __cell_conv_angle_show,
    .smoothToggle = __cell_conv_smooth_toggle,
    .pixelSize = __conv_pixel_size,
};

// The range's owner is the bitmap convertor; its stream leads to the input cell.
CellIO* inputOf(void* owner) {
  Cell* bitmap = static_cast<Cell*>(owner);
  Stream* s = bitmap ? bitmap->stream : nullptr;
  CellIO* io = s ? __cell_io(s->input) : nullptr;
  return io && io->type == kIoModeInput ? io : nullptr;
}

constexpr RangeInputHooks kRangeHooks = {
    .displayRange = [](void* owner) -> double* {
      CellIO* io = inputOf(owner);
      return io ? &io->in.desc.displayLow : nullptr;
    },
    .rangeSelect =
        [](void* owner) {
          if (CellIO* io = inputOf(owner)) __cell_input_RangeSelect(&io->in);
        },
    .setRange =
        [](void* owner, const double* pair) {
          if (CellIO* io = inputOf(owner)) __cell_input_SetRange(io, pair);
        },
};
static_assert(offsetof(FrmDataDesc, displayHigh) == offsetof(FrmDataDesc, displayLow) + sizeof(double));

// A source delivers through an image pin the picture its view lays out: the processing stages
// place their output in the displayed box of the scaled and rotated data.
int pinSize(Pin* pin, int32_t* width, int32_t* height) {
  const ImageGeometry* g = pin ? __drawImageOf(&pin->data) : nullptr;
  if (!g || g->shownW <= 0 || g->shownH <= 0) return 0;
  *width = g->shownW;
  *height = g->shownH;
  return 1;
}

void wireInputCells() {
  IOCellProcHooksSet({
      .rangeSet = __cell_conv_bitmap_range_set,
      .rangePanelRefresh = __range_panel_refresh,
      .convPlugRefresh = __cell_conv_plug_refresh,
      .rangeGet = __cell_conv_bitmap_range_get,
      .pinSize = pinSize,
      .pixelMap = __cell_conv_pixel_map,
      .passesInput = __cell_conv_passes_input,
  });
  __rangeInputHooksSet(kRangeHooks);
}
}  // namespace

void ZolkWireView() {
  DrawViewRegister();
  DrawAreaRegister();
  __drawProcOpsSet(kProcOps);
  wireInputCells();
}
