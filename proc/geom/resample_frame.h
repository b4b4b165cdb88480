// The frame that the five resampling kernels share: entry, source box, pull, reservation,
// description of the destination block and the invalid-value mark. Only the filling differs:
// the sampler's loops (resample_fill.inc), compiled once per vector level.
#pragma once

#include <cmath>
#include <cstdint>

#include "flow/workbuf.h"
#include "proc/geom/resample.h"
#include "util/numconv.h"

namespace geomframe {

// An index that no block reaches: positions that are not numbers or lie far outside.
constexpr int64_t kFar = INT64_MIN / 4;

// Positions beyond this are outside every block; the bound also keeps the float conversion
// in range.
constexpr double kIndexBound = 2147483520.0;

// Largest integer not above the position rounded to single precision; |p| < kIndexBound.
inline int32_t floorSingle(double p) {
  const float f = static_cast<float>(p);
  const int32_t t = static_cast<int32_t>(f);
  return t - (f < static_cast<float>(t) ? 1 : 0);
}

// The integer part of a position, or kFar for positions that are not numbers or lie far out.
inline int64_t sampleIndex(double p) {
  if (!(p > -kIndexBound && p < kIndexBound)) return kFar;
  return floorSingle(p);
}

// The delivered source block, positions relative to its origin.
struct Src {
  const double* S = nullptr;
  int64_t W = 0, H = 0;    // size; W is the row stride
  int64_t bx = 0, by = 0;  // origin in source pixels
  bool empty = true;
};

inline Src srcOf(const CellDataBlock* b) {
  Src s;
  s.bx = b->x0, s.by = b->y0;
  s.W = b->fullW, s.H = b->fullH;
  s.S = static_cast<const double*>(b->data);
  // A block that holds fewer samples than it claims is read as holding none.
  s.empty = s.W <= 0 || s.H <= 0 || !__stage_block_holds(b, uint64_t(s.W) * uint64_t(s.H));
  return s;
}

// trunc plus 1 unless the product is whole.
inline int64_t ceilTrunc(double p) {
  const int64_t t = satTrunc<int32_t>(p);
  return (static_cast<double>(t) != p && p == p && t < INT32_MAX) ? t + 1 : t;
}

// Everything a fill needs: the source, the substrate, the geometry and the block to write.
struct FillJob {
  Src s;
  double sub = 0.0;
  const GeomParams* g = nullptr;
  double Wf = 0.0, Hf = 0.0;  // full source size
  int64_t placeX = 0, placeY = 0;
  int64_t W = 0, H = 0;       // the request's size; W is the row stride of out
  double* out = nullptr;
  double k = 0.0;             // 0.5 where samples sit at pixel centres
  bool stream = false;        // write past the caches (kStageStreamFrom)
};

// Fills every pixel of the job (W, H >= 1; a source that holds samples).
using FillFn = void (*)(const FillJob& job);

enum class GeomFillMode { Nearest, Bilinear, Bicubic, BicubicAveraging, BicubicAccurate };

// The mode's fill at the vector level in use (dconv/simd.h).
FillFn fillFor(GeomFillMode mode);

// The source box of the request with its margin, as a pull request. Two samples before and
// three after the box cover the 4x4 neighbourhood of any pixel of the request, so tiles of one
// image join without seams. False when the box maps to no source pixel.
inline bool sourcePull(const GeomKernelArgs* a, const CellAreaRequest* req, CellAreaRequest* pull) {
  const GeomParams* g = a->geom;
  int64_t x0, y0, w, h;
  if (g->transform) {
    int32_t rect[4] = {req->placeX, req->placeY, req->width, req->height};
    const int ok = g->order ? __geom_src_box_sr(g, rect, a->srcSize) : __geom_src_box_rs(g, rect, a->srcSize);
    if (!ok) return false;
    x0 = rect[0], y0 = rect[1], w = rect[2], h = rect[3];
  } else {
    x0 = satTrunc<int32_t>(req->x * g->factorX);
    y0 = satTrunc<int32_t>(req->y * g->factorY);
    w = ceilTrunc(req->width * g->factorX);
    h = ceilTrunc(req->height * g->factorY);
  }
  if (x0 > 0) {
    const int64_t d = x0 < 2 ? x0 : 2;
    x0 -= d, w += d;
  }
  if (y0 > 0) {
    const int64_t d = y0 < 2 ? y0 : 2;
    y0 -= d, h += d;
  }
  w += 3, h += 3;
  *pull = CellAreaRequest{satNarrow<int32_t>(x0), satNarrow<int32_t>(y0), satNarrow<int32_t>(x0),
                          satNarrow<int32_t>(y0), satNarrow<int32_t>(w),  satNarrow<int32_t>(h), req->clip};
  return true;
}

// The destination block: ready, placed at the request, holding the request's size.
inline void describeBlock(CellDataBlock* dst, const CellAreaRequest* req) {
  if (!dst->changed) dst->changed = 1;
  if (!dst->ready) dst->ready = 1;
  dst->x0 = req->x, dst->y0 = req->y;
  dst->fullW = req->width, dst->fullH = req->height;
  dst->request = *req;
  dst->regionX = 0, dst->regionY = 0, dst->regionW = req->width, dst->regionH = req->height;
}

// Without rotation the block is marked only when the exclusion value is the substrate and
// shows in a corner.
inline void markCorners(CellDataBlock* dst, const double* out, int64_t W, int64_t H, double sub) {
  dst->invalidFlag = 0;
  if (sub != kExcludeValue) return;
  const double corners[4] = {out[0], out[W - 1], out[(H - 1) * W], out[(H - 1) * W + W - 1]};
  for (double cv : corners) {
    if (cv == kExcludeValue) {
      dst->invalidValue = kExcludeValue;
      dst->invalidFlag = 1;
      return;
    }
  }
}

// The frame: pull the source box, reserve and describe the destination, fill it and mark it.
inline int run(GeomKernelArgs* a, CellAreaRequest* req, double k, FillFn fill) {
  const GeomParams* g = a->geom;
  CellAreaRequest pull;
  if (!sourcePull(a, req, &pull)) return kStageNoSource;
  CellDataBlock* sb = a->io.chainRun ? a->io.chainRun(a->io.user, &pull) : nullptr;
  if (!sb) return kStageNotMine;

  CellDataBlock* dst = a->io.dst;
  if (!dst || ImageBufferAlloc(dst, req->width, req->height, 1) < kBlockNew) return kStageNoBlock;
  describeBlock(dst, req);

  FillJob job;
  job.sub = a->substrate ? *a->substrate : kExcludeValue;
  job.s = srcOf(sb);
  job.g = g;
  job.Wf = a->srcSize[0], job.Hf = a->srcSize[1];
  job.placeX = req->placeX, job.placeY = req->placeY;
  job.W = req->width, job.H = req->height;
  job.out = static_cast<double*>(dst->data);
  job.k = k;
  job.stream = static_cast<uint64_t>(job.W) * static_cast<uint64_t>(job.H) * sizeof(double) >= kStageStreamFrom;

  // Rotated blocks are always marked as holding invalid values, whatever the substrate:
  // the consumers rely on the mark to know that corners may be substrate.
  if (g->rotated) {
    dst->invalidValue = job.sub;
    dst->invalidFlag = 1;
  }
  if (job.W <= 0 || job.H <= 0) {
    if (!g->rotated) dst->invalidFlag = 0;
    return kStageFilled;
  }
  if (job.s.empty) {
    for (int64_t n = 0; n < job.W * job.H; ++n) job.out[n] = job.sub;
  } else {
    fill(job);
  }
  if (!g->rotated) markCorners(dst, job.out, job.W, job.H, job.sub);
  return kStageFilled;
}

}  // namespace geomframe
