#include <bit>
#include <cmath>

#include "util/misc.h"
#include "view/interp/filter1d.h"

namespace {

// Below this a step would emit more vertices per sample than any window has pixels; a
// step that is not a positive number (0 would never end a segment) gives no sub-steps.
constexpr float kMinStep = 1.0f / 65536.0f;

struct Curve {
  const Filter1DCurveIn* in;
  const Filter1DSink* sink;
  const double* y = nullptr;  // the first visible sample
  uint32_t n = 0;             // visible samples, cut to the curve
  double h = 0.0;  // x arithmetic in double, rounded once per vertex
  float s = 1.0f;
  bool adaptive = false;
  float r = 0.0f;
  bool tail = false;

  Curve(const Filter1DCurveIn* i, const Filter1DSink* k) : in(i), sink(k) {
    if (!i || !i->samples || i->first >= i->total) return;
    y = i->samples + i->first;
    n = i->total - i->first < i->count ? i->total - i->first : i->count;
    h = i->xOffset;
    s = i->step > 0.0f ? (i->step < kMinStep ? kMinStep : i->step) : 2.0f;
    adaptive = i->adaptive != 0;
    r = i->threshold;
    tail = i->tail != 0;
  }
  float at(int64_t k) const { return static_cast<float>(y[k]); }
  // Window ends repeat the end samples.
  float clamped(int64_t k) const { return at(k < 0 ? 0 : (k >= n ? n - 1 : k)); }
  void begin(uint32_t mode) const { sink->begin(sink->ctx, mode); }
  void end() const { sink->end(sink->ctx); }
  void vertex(double x, float v) const { sink->vertex(sink->ctx, static_cast<float>(x), v); }
  // Vertices at x = base + t for t = from + s, from + 2s, ... while t < to (t <= to when
  // closed), y = f(t).
  template <typename F>
  void steps(double base, float from, float to, bool closed, F f) const {
    for (uint32_t j = 1;; ++j) {
      const float t = from + static_cast<float>(j) * s;
      if (closed ? !(t <= to) : !(t < to)) break;
      vertex(base + t, f(t));
    }
  }
};

float catmullRom(float p0, float p1, float p2, float p3, float t) {
  return p1 + 0.5f * (p2 - p0) * t + (p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) * t * t +
         (1.5f * (p1 - p2) + 0.5f * (p3 - p0)) * t * t * t;
}

float cubicSpline(float p0, float p1, float p2, float p3, float t) {
  const float a = 9.0f * p0 - 15.0f * p1 + 3.0f * (p2 + p3);
  const float b = 18.0f * (p1 - p2) + 6.0f * (p3 - p0);
  return (1.0f - t) * p1 + t * p2 + t * (t - 1.0f) * (a + b * t) / 24.0f;
}

// The cubic through p0..p3 placed at -1, 0, 1, 2.
float lagrange(float p0, float p1, float p2, float p3, float t) {
  return -p0 * t * (t - 1.0f) * (t - 2.0f) / 6.0f + p1 * (t + 1.0f) * (t - 1.0f) * (t - 2.0f) / 2.0f -
         p2 * (t + 1.0f) * t * (t - 2.0f) / 2.0f + p3 * (t + 1.0f) * t * (t - 1.0f) / 6.0f;
}

// The last interval again with the last value repeated twice.
float hermiteTail(float before, float last, float t) {
  return last + 0.5f * (last - before) * t * (t - 1.0f) * (t - 1.0f);
}

// The tail past the last knot: curved by the Hermite formula, straight in the adaptive variant.
template <typename Y>
void drawTail(const Curve& c, Y y) {
  if (!c.tail) return;
  const int64_t m = c.n - 1;
  if (!c.adaptive) {
    const float before = y(m - 1), last = y(m);
    c.steps(c.h + m, 0.0f, 1.0f, false, [&](float t) { return hermiteTail(before, last, t); });
  }
  c.vertex(c.h + c.n, y(m));
}

// The four-sample family: every knot, then its segment through seg(y[k-1] .. y[k+2], t).
template <typename Y, typename Seg>
void drawFourPoint(const Curve& c, Y y, Seg seg) {
  c.begin(kFilter1DLineStrip);
  for (int64_t k = 0; k + 1 < c.n; ++k) {
    const float p0 = y(k - 1), p1 = y(k), p2 = y(k + 1), p3 = y(k + 2);
    c.vertex(c.h + k, p1);
    if (!c.adaptive || __filter1dKnotCurved(p0, p1, p2, c.r))
      c.steps(c.h + k, 0.0f, 1.0f, false, [&](float t) { return seg(p0, p1, p2, p3, t); });
  }
  c.vertex(c.h + c.n - 1, y(c.n - 1));
  drawTail(c, y);
  c.end();
}

template <typename Seg>
void fourPointCurve(const Filter1DCurveIn* in, const Filter1DSink* sink, Seg seg) {
  const Curve c(in, sink);
  if (c.n < 4) {
    __filter1dSquareCurve(in, sink);
    return;
  }
  drawFourPoint(c, [&](int64_t k) { return c.clamped(k); }, seg);
}

// Index of the sample under position x: ceil(x) - 1 above 1, else 0; past the end the last.
uint32_t indexAt(double x, uint32_t total) {
  if (!(x > 1.0)) return 0;
  double i = std::trunc(x);
  if (i == x) i -= 1.0;
  return i >= static_cast<double>(total - 1) ? total - 1 : static_cast<uint32_t>(i);
}

}  // namespace

float __filter1dRecip(float d) {
  const float e = std::bit_cast<float>(0x7F000000u - std::bit_cast<uint32_t>(d));
  return e * (2.0f - d * e);
}

bool __filter1dKnotCurved(float before, float knot, float after, float r) {
  const float d1 = std::fabs(before - knot), d2 = std::fabs(after - knot);
  if (d1 == 0.0f || d2 == 0.0f) return false;
  const float hi = d1 > d2 ? d1 : d2, lo = d1 > d2 ? d2 : d1;
  return hi * __filter1dRecip(lo) <= r;
}

void __filter1dBoxCurve(const Filter1DCurveIn* in, const Filter1DSink* sink) {
  const Curve c(in, sink);
  if (c.n == 0) return;
  c.begin(kFilter1DLines);
  for (int64_t k = 0; k < c.n; ++k) {
    c.vertex(k, c.at(k));
    c.vertex(k + 1, c.at(k));
    if (k + 1 < c.n) {
      c.vertex(k + 1, c.at(k));
      c.vertex(k + 1, c.at(k + 1));
    }
  }
  c.end();
}

void __filter1dLinearCurve(const Filter1DCurveIn* in, const Filter1DSink* sink) {
  const Curve c(in, sink);
  if (c.n == 0) return;
  c.begin(kFilter1DLineStrip);
  int64_t k = 0;
  if (in->first == 0) {
    c.vertex(0.0, c.at(0));
    c.vertex(c.h, c.at(0));
    k = 1;
  } else {
    c.vertex(c.h - 1.0, c.at(-1));
  }
  for (; k < c.n; ++k) c.vertex(c.h + k, c.at(k));
  if (c.tail) c.vertex(c.h + c.n, c.at(c.n - 1));
  c.end();
}

void __filter1dSquareCurve(const Filter1DCurveIn* in, const Filter1DSink* sink) {
  const Curve c(in, sink);
  if (c.n < 3) {
    __filter1dLinearCurve(in, sink);
    return;
  }
  const int64_t n = c.n;
  c.begin(kFilter1DLineStrip);
  c.vertex(0.0, c.at(0));
  c.vertex(c.h, c.at(0));
  {
    const float y0 = c.at(0), y1 = c.at(1), y2 = c.at(2);
    const float a = (y0 - 2.0f * y1 + y2) / 4.0f;
    if (!c.adaptive || __filter1dKnotCurved(y0, y1, y2, c.r))
      c.steps(c.h, 0.0f, 1.0f, true, [&](float t) { return a * t * t * t + (1.0f - t) * y0 + (y1 - a) * t; });
  }
  for (int64_t k = 1; k <= n - 2; ++k) {
    const float ym = c.at(k - 1), yk = c.at(k), yp = c.at(k + 1);
    const float a = (ym - 2.0f * yk + yp) / 4.0f;
    c.vertex(c.h + k, yk);
    if (!c.adaptive || __filter1dKnotCurved(ym, yk, yp, c.r))
      c.steps(c.h + k, 0.0f, 1.0f, k < n - 2, [&](float t) {
        const float u = 1.0f - t;
        return yp * t + a * u * u * u + (yk - a) * u;
      });
  }
  c.vertex(c.h + n - 1, c.at(n - 1));
  if (c.tail) {
    const float before = c.at(n - 2), last = c.at(n - 1);
    if (!c.adaptive)
      c.steps(c.h + n - 1, 0.0f, 1.0f, false, [&](float t) { return 0.5f * t * (t - 1.0f) * (before - last) + last; });
    c.vertex(c.h + n, last);
  }
  c.end();
}

void __filter1dHermiteCurve(const Filter1DCurveIn* in, const Filter1DSink* sink) {
  fourPointCurve(in, sink, catmullRom);
}

void __filter1dCubicCurve(const Filter1DCurveIn* in, const Filter1DSink* sink) {
  fourPointCurve(in, sink, cubicSpline);
}

void __filter1dLagrangeCurve(const Filter1DCurveIn* in, const Filter1DSink* sink) {
  fourPointCurve(in, sink, lagrange);
}

void __filter1dBSplineCurve(const Filter1DCurveIn* in, const Filter1DSink* sink) {
  const Curve c(in, sink);
  if (c.n < 4) {
    __filter1dSquareCurve(in, sink);
    return;
  }
  const int64_t n = c.n;
  c.begin(kFilter1DLineStrip);
  c.vertex(c.h, c.at(0));
  // A window of four samples y[j] .. y[j+3] has its t = 0 on sample j + 1.
  auto window = [&](int64_t j) {
    const float p0 = c.at(j), p1 = c.at(j + 1), p2 = c.at(j + 2), p3 = c.at(j + 3);
    return [=](float t) { return __bsplineQuad4(t, p0, p1, p2, p3); };
  };
  {
    const auto b = window(0);
    c.vertex(c.h + 0.5, b(-0.5f));
    c.steps(c.h + 1.0, -0.5f, 0.0f, false, b);
  }
  for (int64_t j = 0; j + 4 <= n; ++j) {
    const auto b = window(j);
    c.vertex(c.h + j + 1, b(0.0f));
    c.steps(c.h + j + 1, 0.0f, j + 4 == n ? 1.5f : 1.0f, false, b);
  }
  // Into the last sample along the Hermite segment whose point before is the last
  // window's value on sample n - 2.
  const float p0 = window(n - 4)(1.0f), p1 = c.at(n - 2), p2 = c.at(n - 1);
  auto close = [&](float t) { return catmullRom(p0, p1, p2, p2, t); };
  c.vertex(c.h + n - 2 + 0.5, close(0.5f));
  c.steps(c.h + n - 2, 0.5f, 1.0f, false, close);
  c.vertex(c.h + n - 1, p2);
  if (c.tail) {
    c.steps(c.h + n - 1, 0.0f, 1.0f, false, [&](float t) { return hermiteTail(p1, p2, t); });
    c.vertex(c.h + n, p2);
  }
  c.end();
}

void __filter1dLeastSquaresCurve(const Filter1DCurveIn* in, const Filter1DSink* sink) {
  const Curve c(in, sink);
  if (c.n < 5) {
    __filter1dBSplineCurve(in, sink);
    return;
  }
  const int64_t n = c.n;
  // The first two samples take the first window's parabola a + b x + c x^2 (x from sample 2).
  const float y0 = c.at(0), y1 = c.at(1), y2 = c.at(2), y3 = c.at(3), y4 = c.at(4);
  const float pa = (-3.0f * y0 + 12.0f * y1 + 17.0f * y2 + 12.0f * y3 - 3.0f * y4) / 35.0f;
  const float pb = (2.0f * (y4 - y0) + (y3 - y1)) / 10.0f;
  const float pc = (2.0f * (y0 + y4) - (y1 + y3) - 2.0f * y2) / 14.0f;
  const float z0 = pa - 2.0f * pb + 4.0f * pc, z1 = pa - pb + pc;
  // Each sample is the centre of its five-sample parabola; the last two, which have no full
  // window, repeat the last smoothed value, as do the window ends.
  auto z = [&](int64_t k) {
    if (k <= 0) return z0;
    if (k == 1) return z1;
    if (k > n - 3) k = n - 3;
    return (-3.0f * c.at(k - 2) + 12.0f * c.at(k - 1) + 17.0f * c.at(k) + 12.0f * c.at(k + 1) - 3.0f * c.at(k + 2)) /
           35.0f;
  };
  drawFourPoint(c, z, catmullRom);
}

double __filter1dBoxValue(const double* samples, uint32_t total, float, double x) {
  if (!samples || total == 0) return 0.0;
  return samples[indexAt(x, total)];
}

double __filter1dLinearValue(const double* samples, uint32_t total, float xOffset, double x) {
  if (!samples || total == 0) return 0.0;
  const double d = x - static_cast<double>(xOffset);
  if (!(d > 0.0)) return samples[0];
  const uint32_t i = indexAt(d, total);
  if (i >= total - 1) return samples[total - 1];
  return samples[i] + (samples[i + 1] - samples[i]) * (d - i);
}
