// The samplers of the five resampling modes, one pixel at a time: how a position becomes an
// index, which neighbours it reads with which weights, and how they are summed. The vector
// loops (resample_fill.inc) compute exactly these sums, lane by lane, and fall back to these
// functions where a neighbourhood is cut by the block's border.
#pragma once

#include <cstdint>

#include "proc/geom/bspline.h"
#include "proc/geom/resample_frame.h"
#include "util/numconv.h"

namespace geomframe {

// Nearest neighbour: the sample whose cell holds the position.
struct Nearest {
  static constexpr bool kInterp = false;
  static constexpr bool kSeparable = false;
  struct Col {
    int64_t i;
  };
  struct Row {
    const double* r;
  };
  Src s;
  Nearest(const Src& src, double) : s(src) {}
  bool colOk(int64_t i) const { return i >= 0 && i < s.W; }
  bool rowOk(int64_t j) const { return j >= 0 && j < s.H; }
  Col col(int64_t i, double) const { return {i}; }
  Row row(int64_t j, double) const { return {s.S + j * s.W}; }
  double at(const Row& r, const Col& c) const { return r.r[c.i]; }
};

// Bilinear: the last column and the last row are used alone (no neighbour beyond them).
struct Bilinear {
  static constexpr bool kInterp = true;
  static constexpr bool kSeparable = false;
  struct Col {
    int64_t i;
    double fu;
    bool last;
  };
  struct Row {
    const double* r0;
    const double* r1;  // null on the last row
    double fv;
  };
  Src s;
  Bilinear(const Src& src, double) : s(src) {}
  bool colOk(int64_t i) const { return i >= -1 && i <= s.W - 1; }
  bool rowOk(int64_t j) const { return j >= -1 && j <= s.H - 1; }
  Col col(int64_t i, double fu) const { return {i, fu, i == s.W - 1}; }
  Row row(int64_t j, double fv) const {
    const double* r0 = s.S + j * s.W;
    return {r0, j == s.H - 1 ? nullptr : r0 + s.W, fv};
  }
  static double lerp(const double* r, const Col& c) { return c.last ? r[c.i] : r[c.i] + c.fu * (r[c.i + 1] - r[c.i]); }
  double at(const Row& r, const Col& c) const {
    const double a = lerp(r.r0, c);
    if (!r.r1) return a;
    const double b = lerp(r.r1, c);
    return a + r.fv * (b - a);
  }
};

// Table index of a distance: nearest integer to (d + 2)·128, ties to even, limited to the
// table the way the lookup always was (above 510 the last entry, below 1 the first).
inline int tabIndex(double x) {
  if (x > 510.0) return 511;
  if (x < 1.0) return 0;
  return __roundEvenBounded(x);
}

// Weights of the three bicubic modes, per axis offset -1, 0, 1, 2.
struct WeightsTabF {  // "Bicubic": single-precision table, distances in single precision
  static void cols(double fu, double w[4]) {
    const float f = static_cast<float>(fu);
    for (int m = 0; m < 4; ++m) w[m] = bsplineWeightTabF[tabIndex((static_cast<float>(m - 1) - f + 2.0f) * 128.0f)];
  }
  static void rows(double fv, double w[4]) {
    const float f = static_cast<float>(fv);
    for (int n = 0; n < 4; ++n) w[n] = bsplineWeightTabF[tabIndex((f - static_cast<float>(n - 1) + 2.0f) * 128.0f)];
  }
};
struct WeightsTab {  // "Bicubic [Averaging]": double table, product rounded through single precision
  static double at(double d) { return bsplineWeightTab[tabIndex(static_cast<float>((d + 2.0) * 128.0))]; }
  static void cols(double fu, double w[4]) {
    for (int m = 0; m < 4; ++m) w[m] = at((m - 1) - fu);
  }
  static void rows(double fv, double w[4]) {
    for (int n = 0; n < 4; ++n) w[n] = at(fv - (n - 1));
  }
};
struct WeightsExact {  // "Bicubic [Accurate]": the formula at the exact distances
  static void cols(double fu, double w[4]) {
    for (int m = 0; m < 4; ++m) w[m] = __bspline_weight((m - 1) - fu);
  }
  static void rows(double fv, double w[4]) {
    for (int n = 0; n < 4; ++n) w[n] = __bspline_weight(fv - (n - 1));
  }
};

// "Bicubic": samples beyond the border repeat the edge sample; no normalisation. The sum of
// S · column weight · row weight is taken row by row (the weights are separable). Before the
// first sample centre the four weights fall short of 1 (47/48 at a fraction of -0.5), so the
// first row and column come out slightly darker; that is how this mode has always looked.
struct BicubicEdge {
  static constexpr bool kInterp = true;
  static constexpr bool kSeparable = true;
  struct Col {
    int64_t idx[4];
    double w[4];
  };
  struct Row {
    int64_t src[4];
    double w[4];
    int first, end;
  };
  Src s;
  BicubicEdge(const Src& src, double) : s(src) {}
  bool colOk(int64_t i) const { return i >= -1 && i <= s.W - 1; }
  bool rowOk(int64_t j) const { return j >= -1 && j <= s.H - 1; }
  static int64_t clamp(int64_t v, int64_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); }
  Col col(int64_t i, double fu) const {
    Col c;
    WeightsTabF::cols(fu, c.w);
    for (int m = 0; m < 4; ++m) c.idx[m] = clamp(i + m - 1, s.W - 1);
    return c;
  }
  Row row(int64_t j, double fv) const {
    Row r;
    WeightsTabF::rows(fv, r.w);
    for (int n = 0; n < 4; ++n) r.src[n] = clamp(j + n - 1, s.H - 1);
    r.first = 0, r.end = 4;
    return r;
  }
  static double horiz(const double* p, const Col& c) {
    return p[c.idx[0]] * c.w[0] + p[c.idx[1]] * c.w[1] + p[c.idx[2]] * c.w[2] + p[c.idx[3]] * c.w[3];
  }
  static double combine(const double* const* h, int c, const Row& r, const Col&) {
    double sum = 0.0;
    for (int n = 0; n < 4; ++n) sum += h[n][c] * r.w[n];
    return sum;
  }
  double at(const Row& r, const Col& c) const {
    double sum = 0.0;
    for (int n = 0; n < 4; ++n) sum += horiz(s.S + r.src[n] * s.W, c) * r.w[n];
    return sum;
  }
};

// The two averaging modes: samples outside the block are left out, and the sum is divided
// by the weights actually used. Rows and columns inside the block are contiguous, so the
// weight sum is the product of the column and row sums.
template <class Weights>
struct BicubicAveraging {
  static constexpr bool kInterp = true;
  static constexpr bool kSeparable = true;
  // One axis, columns or rows alike.
  struct Axis {
    int64_t src[4];  // source index of each offset
    double w[4];
    double sum;
    int first, end;  // the offsets that lie inside the block
  };
  using Col = Axis;
  using Row = Axis;
  Src s;
  BicubicAveraging(const Src& src, double) : s(src) {}
  bool colOk(int64_t i) const { return i >= -1 && i <= s.W - 1; }
  bool rowOk(int64_t j) const { return j >= -1 && j <= s.H - 1; }
  // Indices, span and weight sum of index i on an axis of n samples; a.w is already set.
  static void place(Axis& a, int64_t i, int64_t n) {
    a.first = i - 1 < 0 ? 1 : 0;  // i itself is always inside
    a.end = i + 2 <= n - 1 ? 4 : (i + 1 <= n - 1 ? 3 : 2);
    a.sum = 0.0;
    for (int m = 0; m < 4; ++m) a.src[m] = i + m - 1;
    for (int m = a.first; m < a.end; ++m) a.sum += a.w[m];
  }
  Col col(int64_t i, double fu) const {
    Axis c;
    Weights::cols(fu, c.w);
    place(c, i, s.W);
    return c;
  }
  Row row(int64_t j, double fv) const {
    Axis r;
    Weights::rows(fv, r.w);
    place(r, j, s.H);
    return r;
  }
  static double horiz(const double* p, const Col& c) {
    if (c.first == 0 && c.end == 4)
      return p[c.src[0]] * c.w[0] + p[c.src[1]] * c.w[1] + p[c.src[2]] * c.w[2] + p[c.src[3]] * c.w[3];
    double h = 0.0;
    for (int m = c.first; m < c.end; ++m) h += p[c.src[m]] * c.w[m];
    return h;
  }
  static double finish(double sum, const Row& r, const Col& c) {
    const double wsum = c.sum * r.sum;
    return wsum != 0.0 ? sum / wsum : sum;
  }
  static double combine(const double* const* h, int c, const Row& r, const Col& col) {
    double sum = 0.0;
    for (int n = r.first; n < r.end; ++n) sum += h[n][c] * r.w[n];
    return finish(sum, r, col);
  }
  double at(const Row& r, const Col& c) const {
    double sum = 0.0;
    for (int n = r.first; n < r.end; ++n) sum += horiz(s.S + r.src[n] * s.W, c) * r.w[n];
    return finish(sum, r, c);
  }
};

// One pixel at the source position (u, v), as the rotated path samples it: the substrate when
// the position yields no value.
template <class Sampler>
inline double pixelAt(const Sampler& smp, const Src& s, double u, double v, double sub) {
  const bool ou = u > -kIndexBound && u < kIndexBound;
  const bool ov = v > -kIndexBound && v < kIndexBound;
  const int32_t iu = floorSingle(ou ? u : 0.0), iv = floorSingle(ov ? v : 0.0);
  int64_t i = int64_t{iu} - s.bx, j = int64_t{iv} - s.by;
  if (!(ou && ov) || !smp.colOk(i) || !smp.rowOk(j)) return sub;
  double fu = u - iu, fv = v - iv;
  if (Sampler::kInterp && i == -1) i = 0, fu = u - static_cast<double>(s.bx);
  if (Sampler::kInterp && j == -1) j = 0, fv = v - static_cast<double>(s.by);
  return smp.at(smp.row(j, fv), smp.col(i, fu));
}

// One axis position of the non-rotated path: the source index relative to the block (kFar
// when none) and its fraction, for destination pixel `x` along an axis of factor f, full
// source size `full` and block origin `origin`.
struct AxisPos {
  int64_t i;
  double f;
};
template <class Sampler>
inline AxisPos axisPos(int64_t x, double factor, bool flip, double full, double k, int64_t origin) {
  const double t = (static_cast<double>(x) + 0.5) * factor;
  const double p = (flip ? full - t : t) - k;
  const int64_t ia = sampleIndex(p);
  AxisPos a{ia == kFar ? kFar : ia - origin, p - static_cast<double>(ia)};
  if (Sampler::kInterp && a.i == -1) a.i = 0, a.f = p - static_cast<double>(origin);
  return a;
}

}  // namespace geomframe
