// Open paths (PolyLine, Curve): the outline at unit steps along each segment, samples at a fixed
// spacing along the whole path, and the stepped line of the object build. Points are f32 (x, y)
// pairs relative to the object's first vertex; blocks carry their element size in floats (2).
#pragma once

#include <cstdint>

#include "sobj/style.h"
#include "util/block.h"

constexpr const char* kSobjRenderPolyline = "render polyline";

// Unit-step points of one segment from (0, 0) towards (dx, dy), replacing the block's contents:
// n = integer part of the longer component, (0, 0) first, the end point not written.
// Returns the points written (0 also when the block cannot be reserved).
uint32_t __sobj_segment_points(DataBlockE* block, float dx, float dy);

// PolyLine trace: the vertices relative to the first into the path (parallel areas cleared),
// and the unit-step points of every segment into the point block. 1, or 0 when there are fewer
// than 2 vertices or a block could not be reserved (what was written stays).
int __sobj_polyline_trace(const DataBlockE* vertices, DataBlock3* path, DataBlockE* points);

// Samples of one segment from (0, 0) towards (dx, dy) at the style's spacing, replacing the
// block's contents. Returns the samples written.
uint32_t __sobj_segment_samples(DataBlockE* block, float dx, float dy, const SobjStyle* style);

// PolyLine and Curve fill: samples along the path at the style's spacing, continuing across the
// vertices; with the path's parallel areas present, the samples of segment i go to the second
// area's entry i. 1, or 0 for a path of fewer than 2 points or a block that could not grow.
int __sobj_path_fill(DataBlockE* out, DataBlock3* path, const SobjStyle* style);

// Appends points from (x0, y0) towards (x0 + dx, y0 + dy), one every |step| units along the
// major axis (step 0 counts as 1), each followed by `extra` records left as they are. The count
// grows by exactly the records written. Returns the number of points written; a block that
// cannot grow takes what fits.
uint32_t __sobj_stepped_line(DataBlockMask* block, float x0, float y0, float dx, float dy, int32_t step,
                             uint32_t extra);
