// The frame that the five resampling kernels share: entry, source box, pull, reservation,
// description of the destination block and the invalid-value mark. Only the filling differs:
// the sampler's loops (resample_fill.inc), compiled once per vector level.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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
  int64_t W = 0, H = 0;       // the size of the part of the request to fill
  int64_t stride = 0;         // doubles from one row of out to the next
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
  dst->stepX = req->stepX > 1 ? req->stepX : 1;
  dst->stepY = req->stepY > 1 ? req->stepY : 1;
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

inline uint64_t samplesOf(const CellAreaRequest& r) {
  return static_cast<uint64_t>(r.width > 0 ? r.width : 0) * static_cast<uint64_t>(r.height > 0 ? r.height : 0);
}

// A part of the output (rows r0..r1, columns c0..c1 of the request) and the source area it
// pulls; a part without rows lies wholly outside the source and takes the substrate.
struct Part {
  int64_t r0 = 0, r1 = 0, c0 = 0, c1 = 0;
  CellAreaRequest pull;
  bool rows = false;
};

// The request's columns c0..c1 (and rows r0..r1) as a request of their own.
inline CellAreaRequest subRequest(const CellAreaRequest* req, int64_t r0, int64_t r1, int64_t c0, int64_t c1) {
  CellAreaRequest r = *req;
  r.x = satNarrow<int32_t>(req->x + c0), r.placeX = satNarrow<int32_t>(req->placeX + c0);
  r.y = satNarrow<int32_t>(req->y + r0), r.placeY = satNarrow<int32_t>(req->placeY + r0);
  r.width = satNarrow<int32_t>(c1 - c0), r.height = satNarrow<int32_t>(r1 - r0);
  return r;
}

// The source rows output row r of an unrotated request reads: its sample row, with the two
// rows before and after that the interpolating samplers reach and the whole box's margin
// holds, cut to the source. False when the row reads no source row at all.
inline bool rowTaps(const GeomKernelArgs* a, const CellAreaRequest* req, double k, int64_t r, int64_t* lo,
                    int64_t* hi) {
  const GeomParams* g = a->geom;
  const double t = (static_cast<double>(req->placeY + r) + 0.5) * g->factorY;
  const int64_t j = sampleIndex((g->flipY ? a->srcSize[1] - t : t) - k);
  if (j == kFar) return false;
  const int64_t reach = k > 0.0 ? 2 : 0;
  *lo = std::max<int64_t>(j - reach, 0);
  *hi = std::min<int64_t>(j + reach, int64_t{a->srcSize[1]} - 1);
  return *lo <= *hi;
}

// Unrotated: the sample rows of consecutive output rows, grouped while they follow one another
// and their rows stay within the bound; a reduction so reads only the rows it samples. The
// columns are cut only when one group of rows is wider than the bound.
inline void scaledParts(const GeomKernelArgs* a, const CellAreaRequest* req, double k, const CellAreaRequest& box,
                        uint64_t most, std::vector<Part>& parts) {
  const int64_t W = req->width, H = req->height;
  const uint64_t rowsEach = k > 0.0 ? 5 : 1;
  const uint64_t across = std::max<uint64_t>(1, (static_cast<uint64_t>(box.width) * rowsEach + most - 1) / most);
  const int64_t cw = std::max<int64_t>(1, (W + static_cast<int64_t>(across) - 1) / static_cast<int64_t>(across));
  for (int64_t c0 = 0; c0 < W; c0 += cw) {
    const int64_t c1 = std::min(W, c0 + cw);
    const CellAreaRequest cols = subRequest(req, 0, H, c0, c1);
    CellAreaRequest colBox;
    if (!sourcePull(a, &cols, &colBox)) colBox = box;
    const uint64_t width = static_cast<uint64_t>(std::max(colBox.width, 1));
    for (int64_t r = 0; r < H;) {
      Part p;
      p.r0 = r, p.c0 = c0, p.c1 = c1;
      int64_t lo = 0, hi = -1;
      for (; r < H; ++r) {
        int64_t a0, a1;
        // A row that reads nothing takes the substrate in any part.
        if (!rowTaps(a, req, k, r, &a0, &a1)) continue;
        if (hi < lo) {
          lo = a0, hi = a1;
          continue;
        }
        const int64_t nlo = std::min(lo, a0), nhi = std::max(hi, a1);
        if (a0 > hi + 1 || a1 < lo - 1 || static_cast<uint64_t>(nhi - nlo + 1) * width > most) break;
        lo = nlo, hi = nhi;
      }
      p.r1 = r;
      if (hi >= lo) {
        p.rows = true;
        p.pull = colBox;
        p.pull.y = p.pull.placeY = satNarrow<int32_t>(lo);
        p.pull.height = satNarrow<int32_t>(hi - lo + 1);
      }
      parts.push_back(p);
    }
  }
}

// Rotated: tiles of the output, halved until the source area one of them can reach (with the
// margin) stays within the bound.
inline void rotatedParts(const GeomKernelArgs* a, const CellAreaRequest* req, uint64_t most,
                         std::vector<Part>& parts) {
  const GeomParams* g = a->geom;
  const int64_t W = req->width, H = req->height;
  const double f = std::max(std::fabs(g->factorX), std::fabs(g->factorY));
  const double c = std::fabs(g->cosine), sn = std::fabs(g->sine);
  auto reach = [&](int64_t tw, int64_t th) {
    const double across = f * (c * tw + sn * th) + 6.0, down = f * (sn * tw + c * th) + 6.0;
    return across * down;
  };
  int64_t tw = W, th = H;
  while ((tw > 1 || th > 1) && !(reach(tw, th) <= static_cast<double>(most))) {
    if (tw >= th)
      tw = (tw + 1) / 2;
    else
      th = (th + 1) / 2;
  }
  for (int64_t r0 = 0; r0 < H; r0 += th)
    for (int64_t c0 = 0; c0 < W; c0 += tw) {
      Part p;
      p.r0 = r0, p.r1 = std::min(H, r0 + th), p.c0 = c0, p.c1 = std::min(W, c0 + tw);
      const CellAreaRequest tile = subRequest(req, p.r0, p.r1, p.c0, p.c1);
      p.rows = sourcePull(a, &tile, &p.pull);
      parts.push_back(p);
    }
}

inline void fillSubstrate(const FillJob& job) {
  for (int64_t r = 0; r < job.H; ++r) std::fill(job.out + r * job.stride, job.out + r * job.stride + job.W, job.sub);
}

// The frame: pull the source box, reserve and describe the destination, fill it and mark it.
// A source box larger than the pull bound comes in parts, each pulled and filled in turn.
inline int run(GeomKernelArgs* a, CellAreaRequest* req, double k, FillFn fill) {
  const GeomParams* g = a->geom;
  CellAreaRequest box;
  if (!sourcePull(a, req, &box)) return kStageNoSource;
  const uint64_t most = a->pullMax ? a->pullMax : kGeomPullSamples;
  std::vector<Part> parts;
  // A request the destination block cannot hold fails at its reservation, after one pull.
  const bool holds = samplesOf(*req) <= kBlockMaxBytes / sizeof(double);
  if (req->width > 0 && req->height > 0 && holds && samplesOf(box) > most) {
    if (g->rotated)
      rotatedParts(a, req, most, parts);
    else
      scaledParts(a, req, k, box, most, parts);
  } else {
    Part whole;
    whole.r1 = req->height > 0 ? req->height : 0;
    whole.c1 = req->width > 0 ? req->width : 0;
    whole.pull = box;
    whole.rows = true;
    parts.push_back(whole);
  }

  FillJob job;
  job.sub = a->substrate ? *a->substrate : kExcludeValue;
  job.g = g;
  job.Wf = a->srcSize[0], job.Hf = a->srcSize[1];
  job.k = k;
  CellDataBlock* dst = a->io.dst;
  bool reserved = false;
  size_t waiting = 0;  // parts before the first delivery: the substrate once the block exists
  auto partJob = [&](const Part& p) {
    FillJob j = job;
    j.placeX = req->placeX + p.c0, j.placeY = req->placeY + p.r0;
    j.W = p.c1 - p.c0, j.H = p.r1 - p.r0;
    j.out = job.out + p.r0 * job.stride + p.c0;
    return j;
  };
  for (size_t n = 0; n < parts.size(); ++n) {
    Part& p = parts[n];
    CellDataBlock* sb = p.rows && a->io.chainRun ? a->io.chainRun(a->io.user, &p.pull) : nullptr;
    if (!sb && !reserved) continue;
    if (!reserved) {
      if (!dst || ImageBufferAlloc(dst, req->width, req->height, 1) < kBlockNew) return kStageNoBlock;
      describeBlock(dst, req);
      job.W = req->width, job.H = req->height, job.stride = req->width;
      job.out = static_cast<double*>(dst->data);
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
      reserved = true;
      for (; waiting < n; ++waiting) fillSubstrate(partJob(parts[waiting]));
    }
    FillJob j = partJob(p);
    j.s = sb ? srcOf(sb) : Src{};
    if (j.s.empty)
      fillSubstrate(j);
    else
      fill(j);
  }
  if (!reserved) return kStageNotMine;
  if (!g->rotated) markCorners(dst, job.out, job.W, job.H, job.sub);
  return kStageFilled;
}

}  // namespace geomframe
