// The frame that the five resampling kernels share: entry, source box, pull, reservation,
// pixel mapping and marks. Only the sampler differs; it is a template argument so that the
// inner loops inline it.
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

inline int32_t clampI32(int64_t v) {
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

// trunc plus 1 unless the product is whole.
inline int64_t ceilTrunc(double p) {
  const int64_t t = satTrunc<int32_t>(p);
  return (static_cast<double>(t) != p && p == p && t < INT32_MAX) ? t + 1 : t;
}

constexpr int kChunk = 512;  // columns whose mapping is prepared at once (stack tables)

// Sampler contract:
//   static constexpr bool kInterp     index -1 is taken as 0 with a negative fraction
//   static constexpr bool kSeparable  rows are weighted along columns first (below)
//   bool colOk(i) / rowOk(j)          the index still yields a value
//   Col col(i, fu) / Row row(j, fv)   per-column and per-row preparation (non-rotated path)
//   double at(const Row&, const Col&)
// and, when separable: Row::src[first..end) the source rows used, horiz(source row, Col)
// the row weighted along the columns, combine(h, c, Row, Col) the rows' results h[n][c]
// weighted down the column; at() must equal combine() over horiz().
template <class Sampler>
int run(GeomKernelArgs* a, CellAreaRequest* req, double k) {
  const GeomParams* g = a->geom;
  // Source box of the request, in source pixels.
  int64_t x0, y0, w, h;
  if (g->transform) {
    int32_t rect[4] = {req->placeX, req->placeY, req->width, req->height};
    const int ok = g->order ? __geom_src_box_sr(g, rect, a->srcSize) : __geom_src_box_rs(g, rect, a->srcSize);
    if (!ok) return kStageNoSource;
    x0 = rect[0], y0 = rect[1], w = rect[2], h = rect[3];
  } else {
    x0 = satTrunc<int32_t>(req->x * g->factorX);
    y0 = satTrunc<int32_t>(req->y * g->factorY);
    w = ceilTrunc(req->width * g->factorX);
    h = ceilTrunc(req->height * g->factorY);
  }
  // Margin: two samples before and three after the box cover the 4x4 neighbourhood of any
  // pixel of the request, so tiles of one image join without seams.
  if (x0 > 0) {
    const int64_t d = x0 < 2 ? x0 : 2;
    x0 -= d, w += d;
  }
  if (y0 > 0) {
    const int64_t d = y0 < 2 ? y0 : 2;
    y0 -= d, h += d;
  }
  w += 3, h += 3;
  CellAreaRequest pull{clampI32(x0), clampI32(y0), clampI32(x0), clampI32(y0), clampI32(w), clampI32(h), req->clip};
  CellDataBlock* sb = a->io.chainRun ? a->io.chainRun(a->io.user, &pull) : nullptr;
  if (!sb) return kStageNotMine;

  CellDataBlock* dst = a->io.dst;
  if (!dst || ImageBufferAlloc(dst, req->width, req->height, 1) < kBlockNew) return kStageNoBlock;
  if (!dst->changed) dst->changed = 1;
  if (!dst->ready) dst->ready = 1;
  dst->x0 = req->x, dst->y0 = req->y;
  dst->fullW = req->width, dst->fullH = req->height;
  dst->request = *req;
  dst->regionX = 0, dst->regionY = 0, dst->regionW = req->width, dst->regionH = req->height;

  const double sub = a->substrate ? *a->substrate : kExcludeValue;
  const Src s = srcOf(sb);
  Sampler smp(s, sub);
  const int64_t W = req->width, H = req->height;
  double* out = static_cast<double*>(dst->data);
  const double Wf = a->srcSize[0], Hf = a->srcSize[1];
  const double fx = g->factorX, fy = g->factorY;

  // Rotated blocks are always marked as holding invalid values, whatever the substrate:
  // the consumers rely on the mark to know that corners may be substrate.
  if (g->rotated) {
    dst->invalidValue = sub;
    dst->invalidFlag = 1;
  }
  if (W <= 0 || H <= 0) {
    if (!g->rotated) dst->invalidFlag = 0;
    return kStageFilled;
  }
  if (s.empty) {
    for (int64_t n = 0; n < W * H; ++n) out[n] = sub;
  } else if (!g->rotated) {
    typename Sampler::Col cols[kChunk];
    bool colValid[kChunk];
    double ring[4][Sampler::kSeparable ? kChunk : 1];
    for (int64_t c0 = 0; c0 < W; c0 += kChunk) {
      const int n = static_cast<int>(W - c0 < kChunk ? W - c0 : kChunk);
      int64_t ringRow[4] = {kFar, kFar, kFar, kFar};
      for (int c = 0; c < n; ++c) {
        const double t = (static_cast<double>(req->placeX + c0 + c) + 0.5) * fx;
        const double p = (g->flipX ? Wf - t : t) - k;
        const int64_t ia = sampleIndex(p);
        int64_t i = ia == kFar ? kFar : ia - s.bx;
        double fu = p - static_cast<double>(ia);
        colValid[c] = smp.colOk(i);
        if (!colValid[c]) continue;
        if (Sampler::kInterp && i == -1) i = 0, fu = p - static_cast<double>(s.bx);
        cols[c] = smp.col(i, fu);
      }
      for (int64_t r = 0; r < H; ++r) {
        double* d = out + r * W + c0;
        const double t = (static_cast<double>(req->placeY + r) + 0.5) * fy;
        const double p = (g->flipY ? Hf - t : t) - k;
        const int64_t ja = sampleIndex(p);
        int64_t j = ja == kFar ? kFar : ja - s.by;
        double fv = p - static_cast<double>(ja);
        if (!smp.rowOk(j)) {
          for (int c = 0; c < n; ++c) d[c] = sub;
          continue;
        }
        if (Sampler::kInterp && j == -1) j = 0, fv = p - static_cast<double>(s.by);
        const typename Sampler::Row row = smp.row(j, fv);
        if constexpr (Sampler::kSeparable) {
          // Each source row is weighted along the columns once per chunk and kept while
          // the output rows that follow still need it.
          const double* h[4] = {};
          for (int m = row.first; m < row.end; ++m) {
            int slot = -1;
            for (int q = 0; q < 4; ++q)
              if (ringRow[q] == row.src[m]) slot = q;
            if (slot < 0) {
              for (int q = 0; q < 4 && slot < 0; ++q) {
                bool needed = false;
                for (int o = row.first; o < row.end; ++o) needed |= ringRow[q] == row.src[o];
                if (!needed) slot = q;
              }
              const double* srcRow = s.S + row.src[m] * s.W;
              for (int c = 0; c < n; ++c)
                if (colValid[c]) ring[slot][c] = smp.horiz(srcRow, cols[c]);
              ringRow[slot] = row.src[m];
            }
            h[m] = ring[slot];
          }
          for (int c = 0; c < n; ++c) d[c] = colValid[c] ? smp.combine(h, c, row, cols[c]) : sub;
        } else {
          for (int c = 0; c < n; ++c) d[c] = colValid[c] ? smp.at(row, cols[c]) : sub;
        }
      }
    }
  } else {
    const double sx = g->flipX ? -1.0 : 1.0, sy = g->flipY ? -1.0 : 1.0;
    const double xc = (Wf * 0.5 + g->shiftX * fx) - k;
    const double yc = (Hf * 0.5 + g->shiftY * fy) - k;
    // Rotate->Scale scales the offset into source pixels, then rotates; Scale->Rotate
    // rotates the offset, then scales.
    const bool scaleFirst = g->order != 0;
    const double ax = scaleFirst ? g->cosine : g->cosine * fx;   // times dX, into u
    const double cxs = scaleFirst ? g->sine : g->sine * fx;      // times dX, into v
    const double by_ = scaleFirst ? g->sine : g->sine * fy;      // times dY, into u
    const double dy_ = scaleFirst ? g->cosine : g->cosine * fy;  // times dY, into v
    const double gx = scaleFirst ? sx * fx : sx, gy = scaleFirst ? sy * fy : sy;
    double colA[kChunk], colC[kChunk];
    double us[kChunk], vs[kChunk];
    int32_t iu[kChunk], iv[kChunk];
    uint8_t inRange[kChunk];
    for (int64_t c0 = 0; c0 < W; c0 += kChunk) {
      const int n = static_cast<int>(W - c0 < kChunk ? W - c0 : kChunk);
      for (int c = 0; c < n; ++c) {
        const double dX = (static_cast<double>(req->placeX + c0 + c) + 0.5) - g->centreX;
        colA[c] = ax * dX;
        colC[c] = cxs * dX;
      }
      for (int64_t r = 0; r < H; ++r) {
        double* d = out + r * W + c0;
        const double dY = (static_cast<double>(req->placeY + r) + 0.5) - g->centreY;
        const double rowB = by_ * dY, rowD = dy_ * dY;
        // Positions and their integer parts in plain loops the compiler can widen.
        for (int c = 0; c < n; ++c) {
          us[c] = xc + gx * (colA[c] - rowB);
          vs[c] = yc + gy * (colC[c] + rowD);
        }
        for (int c = 0; c < n; ++c) {
          const bool ou = us[c] > -kIndexBound && us[c] < kIndexBound;
          const bool ov = vs[c] > -kIndexBound && vs[c] < kIndexBound;
          iu[c] = floorSingle(ou ? us[c] : 0.0);
          iv[c] = floorSingle(ov ? vs[c] : 0.0);
          inRange[c] = ou & ov;
        }
        for (int c = 0; c < n; ++c) {
          int64_t i = int64_t{iu[c]} - s.bx, j = int64_t{iv[c]} - s.by;
          if (!inRange[c] || !smp.colOk(i) || !smp.rowOk(j)) {
            d[c] = sub;
            continue;
          }
          double fu = us[c] - iu[c], fv = vs[c] - iv[c];
          if (Sampler::kInterp && i == -1) i = 0, fu = us[c] - static_cast<double>(s.bx);
          if (Sampler::kInterp && j == -1) j = 0, fv = vs[c] - static_cast<double>(s.by);
          d[c] = smp.at(smp.row(j, fv), smp.col(i, fu));
        }
      }
    }
  }
  if (!g->rotated) {
    dst->invalidFlag = 0;
    if (sub == kExcludeValue) {
      const double corners[4] = {out[0], out[W - 1], out[(H - 1) * W], out[(H - 1) * W + W - 1]};
      for (double cv : corners) {
        if (cv == kExcludeValue) {
          dst->invalidValue = kExcludeValue;
          dst->invalidFlag = 1;
          break;
        }
      }
    }
  }
  return kStageFilled;
}

}  // namespace geomframe
