// Curves: a uniform cubic B-spline through the vertices with the first and last vertex doubled,
// each span cut into 1 to 32 straight pieces by a flatness rule. The point sequences here are
// what the previews and the Curve painter draw as line strips.
#pragma once

#include <cstdint>

#include "util/block.h"

struct SobjPoint {
  float x;
  float y;
};

// Receives the points of a strip (or of a point line) in order.
using SobjPointSink = void (*)(void* ctx, float x, float y);

constexpr uint32_t kCurveMaxSegments = 32;

// How many straight pieces approximate a span whose chord runs from a to b and whose middle
// sample is m: 7 times the fourth root of m's distance from the chord, rounded up, 1..32.
uint32_t __sobj_curve_segments(SobjPoint a, SobjPoint m, SobjPoint b);

// The strip of the curve through n control points (f32 pairs, n >= 2): the raw first point, each
// span's start and inner points, the end of the last span and the raw last point. Returns the
// number of points sent (at most 32n - 29).
uint32_t __sobj_curve_strip(const float* points, uint32_t n, SobjPointSink sink, void* ctx);

// The curve being entered: the entered points (n >= 2) followed by the cursor point.
uint32_t __sobj_curve_preview(const float* entered, uint32_t n, SobjPoint cursor, SobjPointSink sink, void* ctx);

// Curve trace: the curve as vertices relative to the first vertex into the path (parallel areas
// cleared). 1 when the path holds vertices, else 0.
int __sobj_curve_trace(const DataBlockE* vertices, DataBlock3* path);

// The pixels of a straight line from the origin towards (dx, dy): 0 nothing; 1 one segment to
// (dx, dy) (axis-aligned or diagonal lines); 2 single points, sent to the sink, the end point
// not included.
int __sobj_line_points(float dx, float dy, SobjPointSink sink, void* ctx);
