// The "geometry" plug-in: instances, mode selection, substrate, and the stage that runs the
// selected resampling kernel for the convertor.
#include "proc/cell/geom_plug.h"

#include <cfloat>
#include <cstdlib>

#include "io/desc.h"
#include "proc/cell/conv_cell.h"
#include "proc/cell/conv_panel.h"
#include "proc/geom/bspline.h"
#include "util/log.h"

// The stage's process operation (the instance, a CellAreaRequest).
static int __geom_plug_process(void* instance, void* request);

namespace {

// The number of live geometry instances: init adds one and free takes one off, never going below
// zero.
int32_t gInstanceCount = 0;

// A half-open test, 0 <= i < count, so a count of 0 or less rejects every index.
bool inRange(int32_t i, int32_t count) { return i >= 0 && i < count; }

}  // namespace

int32_t __geom_plug_group_count() { return kGeomGroupCount; }
int32_t __geom_plug_instance_count() { return gInstanceCount; }

// Succeeds once any instance exists, or when the table has at least one group; the table shown has
// one.
int __geom_plug_global_init(void*) {
  if (gInstanceCount > 0) return 1;
  return kGeomGroupCount > 0 ? 1 : 0;
}

// A bad group index keeps the current group, and falls back to group 0 only when the current one
// is bad too. For example, group -1 with a stored group of 5 and one group ends at group 0. The
// default mode is taken again from the group on every call.
int __geom_plug_mode_select(GeomInstance* local, int32_t group, int32_t mode) {
  if (!local) return 0;
  const int32_t groups = kGeomGroupCount;
  if (groups <= 0) return 0;
  const int32_t oldGroup = local->group, oldMode = local->mode;
  const GeomMode* oldSelected = local->selected;
  if (inRange(group, groups))
    local->group = group;
  else if (!inRange(local->group, groups))
    local->group = 0;
  const GeomGroup& g = kGeomGroups[local->group];
  local->defaultMode = g.defaultMode;
  // With no mode list the result only says whether a mode was selected before; the indices are not
  // compared.
  if (!g.modes) {
    local->selected = nullptr;
    return oldSelected != nullptr;
  }
  if (inRange(mode, g.modeCount))
    local->mode = mode;
  else if (!inRange(local->mode, g.modeCount))
    local->mode = 0;
  // A group with a list but a count of 0 leaves no selected mode, so chooseKernel falls back to
  // the default mode.
  local->selected = g.modeCount > 0 ? g.modes[local->mode] : nullptr;
  // The result compares indices, not mode pointers. The first call from init starts from calloc's
  // zeroed group 0, mode 0 and selects 0, 0, so it returns 0.
  return (local->group != oldGroup || local->mode != oldMode) ? 1 : 0;
}

namespace {

// The kernel for the cell's smoothing bit: the selected mode's, else the default mode's.
void chooseKernel(GeomInstance* local, const Cell* cell) {
  // Smoothing on uses the selected mode; smoothing off, or no selected mode, uses the group's
  // default mode. __geom_nearest runs when that mode is missing or has no process op.
  const PlugIfaceFilter* f = PlugIfaceFilterOf(const_cast<Cell*>(cell));
  const bool smooth = f && (f->modeFlags & kConvSmoothing);
  const GeomMode* m = (smooth && local->selected) ? local->selected : local->defaultMode;
  local->kernel = (m && m->process) ? m->process : __geom_nearest;
}

}  // namespace

int __geom_plug_init(PlugIfaceOps* ops, Cell* cell) {
  if (!ops) return 0;
  // calloc zeroes group and mode, so the mode selection below starts from valid indices.
  auto* local = static_cast<GeomInstance*>(std::calloc(1, sizeof(GeomInstance)));
  if (!local) {
    __clibLog("%s", kMsgGeomNoLocal);
    return 0;
  }
  // Prepares the B-spline tables before any kernel can be chosen or run.
  __bspline_tables_init();
  __geom_plug_mode_select(local, 0, 0);
  local->substrateOn = 0;
  local->initFromData = 0;
  local->substrate = kExcludeValue;
  local->lastSubstrate = 0.0;
  chooseKernel(local, cell);
  ops->process = __geom_plug_process;
  ops->select = __geom_plug_process_select;
  ops->current = __geom_plug_group_get;
  ops->panel = __geom_plug_panel;
  ops->local = local;
  ops->localSize = sizeof(GeomInstance);
  ++gInstanceCount;
  return 1;
}

void __geom_plug_free(PlugIfaceOps* ops) {
  if (!ops) return;
  if (gInstanceCount > 0) --gInstanceCount;
  std::free(ops->local);
  ops->local = nullptr;
}

GeomInstance* __geom_plug_local(PlugIfaceInstance* instance) {
  // Checking the descriptor keeps another plug-in's parameters from being read as a GeomInstance.
  if (!instance || instance->desc != &PlugIfaceDescGeometry) return nullptr;
  return static_cast<GeomInstance*>(instance->param);
}

int __geom_plug_process_select(PlugIfaceInstance* instance) {
  const PlugIfaceFilter* f = instance ? PlugIfaceFilterOf(instance->cell) : nullptr;
  return __geom_plug_process_reselect(instance, f ? static_cast<const GeomParams*>(f->geometry) : nullptr);
}

int __geom_plug_process_reselect(PlugIfaceInstance* instance, const GeomParams* params) {
  GeomInstance* local = __geom_plug_local(instance);
  if (!local) return 0;
  // The smoothing bit belongs to the cell whose Filter part holds the block; a block of no cell
  // of this instance has none, and the default mode's kernel runs.
  const PlugIfaceFilter* f = PlugIfaceFilterOf(instance->cell);
  // The cell is passed only when the block is that cell's own geometry; any other block gets a
  // null cell and the default mode's kernel.
  chooseKernel(local, f && params && f->geometry == params ? instance->cell : nullptr);
  return 1;
}

const char* __geom_plug_group_get(void* local) {
  const auto* l = static_cast<const GeomInstance*>(local);
  const int32_t groups = kGeomGroupCount;
  if (groups <= 0) return nullptr;
  // A missing instance or a bad group index shows group 0's name.
  return kGeomGroups[(l && inRange(l->group, groups)) ? l->group : 0].name;
}

int __geom_plug_substrate_set(GeomInstance* local, double value) {
  if (!local) return 0;
  const double old = local->substrate;
  const uint32_t oldOn = local->substrateOn;
  // The bounds reject both infinities, and NaN fails both comparisons. So setting 5.0 while off
  // turns the substrate on and returns 1, and setting 5.0 again returns 0.
  if (value > -DBL_MAX && value < DBL_MAX) {
    local->substrateOn = 1;
    local->substrate = value;
    local->lastSubstrate = value;
  } else {
    local->substrateOn = 0;
    local->substrate = kExcludeValue;
  }
  return (local->substrate != old || local->substrateOn != oldOn) ? 1 : 0;
}

static int __geom_plug_process(void* instance, void* request) {
  auto* inst = static_cast<PlugIfaceInstance*>(instance);
  CellConv* c = inst ? __cell_conv_of(inst->cell) : nullptr;
  if (!c) return kStageNotMine;
  GeomInstance* local = __geom_plug_local(inst);
  GeomKernelArgs args;
  args.io = __cell_conv_stage_io(inst);
  args.geom = &c->geom;
  if (const FrmDataDesc* d = __cell_conv_desc(c)) {
    args.srcSize[0] = d->core.sizeX;
    args.srcSize[1] = d->core.sizeY;
  }
  args.substrate = local ? &local->substrate : nullptr;
  // Without parameters or a chosen kernel, the nearest-sample kernel runs.
  const GeomKernelFn kernel = (local && local->kernel) ? local->kernel : __geom_nearest;
  return kernel(&args, static_cast<CellAreaRequest*>(request));
}

void __cell_conv_plug_update(Cell* cell) {
  CellConv* c = __cell_conv_of(cell);
  PlugIfaceInstance* inst = c ? c->filter.geometryInstance : nullptr;
  if (!inst) return;
  // Passes the cell's own geometry block, so the choice reads this cell's smoothing bit.
  __geom_plug_process_reselect(inst, &c->geom);
  // A null window makes the panel refresh itself rather than build. This happens only while a
  // panel slot shows this stage.
  if (gui* g = __cell_conv_stage_panel(inst); g && inst->ops.panel) inst->ops.panel(nullptr, inst, g);
}

void __cell_conv_plug_refresh(Cell* cell) {
  CellConv* c = __cell_conv_of(cell);
  PlugIfaceInstance* inst = c ? c->filter.geometryInstance : nullptr;
  const GeomInstance* local = __geom_plug_local(inst);
  // Nothing to refresh while the substrate is off or the stage has no panel op.
  if (!local || !local->substrateOn || !inst->ops.panel) return;
  if (gui* g = __cell_conv_stage_panel(inst)) inst->ops.panel(nullptr, inst, g);
}
