// The "geometry" plug-in: the stage every convertor attaches at creation. It resamples the
// source through the convertor's geometry with the mode of its group, and fills destination
// samples without a source with its substrate.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/plugin/plugin.h"
#include "proc/geom/resample.h"

// A group of resampling modes: its default mode (used while smoothing is off) and the
// NULL-terminated list of selectable ones.
struct GeomGroup {
  const char* name;
  uint32_t zero;
  const GeomMode* defaultMode;
  const GeomMode* const* modes;
  int32_t modeCount;
};

// Lists of modes and groups end with a null entry. (Counted by size: with the null-pointer
// sanitizer a comparison of an object's address with null is not a constant expression.)
template <typename T, size_t N>
constexpr int32_t geomCountBeforeEnd(const T (&)[N]) {
  return static_cast<int32_t>(N) - 1;
}
// The plug-in's parameters; the instance keeps a copy, which every operation reads and writes.
struct GeomInstance {
  uint32_t substrateOn;  // 0: samples without a source are excluded
  double substrate;      // kExcludeValue while off
  int32_t group;
  int32_t mode;  // index in the group's list
  const GeomMode* defaultMode;
  const GeomMode* selected;  // null when the group has no list
  uint32_t initFromData;     // the substrate was taken from the data's minimum
  double lastSubstrate;      // the last finite substrate given
  GeomKernelFn kernel;       // the process op in use: the selected mode's, or the default's
};

constexpr const char* kMsgGeomNoLocal = "$can`t init conv local...";

// The groups, NULL-terminated (by name).
inline constexpr GeomGroup kGeomGroups[] = {
    {"Scale, Rotate, Flipping", 0, &kGeomModeDefault, kGeomModeList, geomCountBeforeEnd(kGeomModeList)},
    {nullptr, 0, nullptr, nullptr, 0},
};
inline constexpr int32_t kGeomGroupCount = geomCountBeforeEnd(kGeomGroups);

int __geom_plug_global_init(void* argument);
int __geom_plug_init(PlugIfaceOps* ops, Cell* cell);
void __geom_plug_free(PlugIfaceOps* ops);
// 1 when the group or the mode changed; an index out of range keeps the current one.
int __geom_plug_mode_select(GeomInstance* local, int32_t group, int32_t mode);
// Chooses the process op from the cell's smoothing bit and the selected mode.
int __geom_plug_process_select(PlugIfaceInstance* instance);
// The same choice, with the smoothing bit read from the cell that holds the geometry block.
int __geom_plug_process_reselect(PlugIfaceInstance* instance, const GeomParams* params);
const char* __geom_plug_group_get(void* local);
// 1 when the substrate changed; a value that is not finite and inside the double range
// turns the substrate off.
int __geom_plug_substrate_set(GeomInstance* local, double value);

int32_t __geom_plug_group_count();
int32_t __geom_plug_instance_count();
// The parameters of a geometry instance, or null.
GeomInstance* __geom_plug_local(PlugIfaceInstance* instance);

// The convertor's geometry instance chooses its process op again (and refreshes its panel).
void __cell_conv_plug_update(Cell* cell);
// Refreshes the geometry instance's panel when its substrate is on and the panel exists.
void __cell_conv_plug_refresh(Cell* cell);
