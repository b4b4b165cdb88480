/*
 * Fills the graph's processing service table with the convertor, bitmap and slice constructors and
 * their helpers, hooks the board's 16-bit texture probe, then installs the geometry and
 * convolution plug-ins, each with its init, free and global-init entry points.
 */
#include "app/board/board_gui.h"
#include "graph/services.h"
#include "app/plugin/plugin.h"
#include "proc/cell/bitmap_cell.h"
#include "proc/cell/conv_cell.h"
#include "proc/cell/conv_plug.h"
#include "proc/cell/geom_plug.h"
#include "proc/cell/proc_cells.h"
#include "proc/cell/slice_cell.h"
#include "proc/rgba_mask.h"

namespace {
// Adapts the typed geometry initialiser to the service table's void-pointer slot.
void geomParamsInit(void* geometry) { __geom_params_init(static_cast<GeomParams*>(geometry)); }
// The board's start-up probe decides whether 16-bit output can reach the textures.
uint32_t texture16() { return GUIBoardTextureFlag() ? 1u : 0u; }
}  // namespace

void ProcCellsRegister() {
  __graphServicesSet(GraphProcServices{
      .convCreate = __cell_conv_create,
      .bitmapCreate = __cell_conv_bitmap_create,
      .sliceCreate = __cell_2Dto1D_create,
      .chainDataReset = __cell_chain_data_reset,
      .convMethodNop = __conv_method_nop,
      .geomParamsInit = geomParamsInit,
  });
  // The hook is a function, so the probe is asked each time the hook is called.
  __procTexture16HookSet(texture16);
  PlugIfaceBuiltinInstall(&PlugIfaceDescGeometry, __geom_plug_init, __geom_plug_free, __geom_plug_global_init);
  PlugIfaceBuiltinInstall(&PlugIfaceDescConvolution, __convolver_init, __convolver_free, __convolver_plug_global_init);
}
