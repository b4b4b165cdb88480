// The five resampling kernels of the geometry plug-in. Each is a complete process operation:
// it maps the request into the source, pulls that area through the stages before it,
// reserves its destination block and fills it.
#pragma once

#include <cstdint>

#include "flow/cellblock.h"
#include "proc/geom/geom_params.h"
#include "proc/stage_io.h"

// Source samples one pull brings at most (8 MiB of doubles): a larger source area, such as a
// reduction's, is pulled in parts whose areas stay within it.
constexpr uint64_t kGeomPullSamples = uint64_t{1} << 20;

// What a kernel reads through its plug-in instance.
struct GeomKernelArgs {
  ProcStageIO io;
  const GeomParams* geom = nullptr;   // the convertor cell's geometry
  int32_t srcSize[2] = {0, 0};        // full source width and height (data description)
  const double* substrate = nullptr;  // the instance's substrate; none: the exclusion value
  uint64_t pullMax = kGeomPullSamples;
};

// 0 filled, -1 the request maps to no source pixel, -2 not taken or no input, -7 no block.
using GeomKernelFn = int (*)(GeomKernelArgs* args, CellAreaRequest* request);

int __geom_nearest(GeomKernelArgs* args, CellAreaRequest* request);
int __geom_bilinear(GeomKernelArgs* args, CellAreaRequest* request);
int __geom_bicubic(GeomKernelArgs* args, CellAreaRequest* request);
int __geom_bicubic_averaging(GeomKernelArgs* args, CellAreaRequest* request);
int __geom_bicubic_accurate(GeomKernelArgs* args, CellAreaRequest* request);

// A resampling mode; the number is kept with each entry and read by nothing.
struct GeomMode {
  const char* name;
  int32_t number;
  GeomKernelFn process;
};

// The default mode (used while smoothing is off) and the selectable ones, NULL-terminated.
inline constexpr GeomMode kGeomModeDefault = {"Nearest Neighbour", 0, __geom_nearest};
inline constexpr GeomMode kGeomModes[] = {
    {"Bilinear", 3, __geom_bilinear},
    {"Bicubic [Accurate]", 1, __geom_bicubic_accurate},
    {"Bicubic [Averaging]", 1, __geom_bicubic_averaging},
    {"Bicubic", 2, __geom_bicubic},
};
inline constexpr const GeomMode* kGeomModeList[] = {&kGeomModes[0], &kGeomModes[1], &kGeomModes[2], &kGeomModes[3],
                                                    nullptr};
