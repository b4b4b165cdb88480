// Profile sampling: the samples under a line object's trace, each optionally averaged with its
// neighbours across the object's band.
#pragma once

#include <cstdint>

#include "proc/slice/slice_stat.h"
#include "util/rect.h"

// How many source pixels the request reaches beyond the object's corners.
constexpr int32_t kProfileMargin = 3;

// The trace of a line object and its band.
struct SliceProfileShape {
  const float* points = nullptr;  // count (x, y) pairs
  uint32_t count = 0;
  float offX = 0.0f, offY = 0.0f;  // added to every point
  // Band: without runs one step (steps[0], steps[1]) serves every point; with runs, step i is
  // used by runs[i] trace points in turn (skipped points count; runs of 0 are passed over; the
  // last step stays after the last run).
  bool band = false;
  const float* steps = nullptr;
  const uint32_t* runs = nullptr;
  uint32_t runCount = 0;
  int32_t forward = 0;   // the point and forward - 1 steps along the step vector
  int32_t backward = 0;  // backward steps against it
};

// The source rectangle a profile reads: the two corners in either order, widened by the
// margin, clamped to the image. Empty when nothing of it lies in the image.
IRect __slice_profile_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t height);

// Samples the trace over the delivered block: for every trace point inside the block whose
// sample is not the exclusion value, the value (or its band mean) into values and the offset
// point into xy (pairs). Both must hold shape->count entries. Returns how many were written.
uint32_t __slice_profile_sample(const SliceSamples* src, const SliceProfileShape* shape, double* values, float* xy);
