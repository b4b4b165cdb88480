// Cubic B-spline spans, the flatness rule and the strip order shared by previews, drawing and
// the Curve trace.
#include "sobj/region/curve.h"

#include <bit>
#include <cmath>

#include "sobj/region/path_blocks.h"
#include "util/numconv.h"

namespace {

constexpr float kSixth = 0.16666667f;
// Chords no longer than this count as zero length, which leaves the distance at 0 and the span in
// one piece.
constexpr float kSmallestNormal = 1.17549435e-38f;

SobjPoint operator+(SobjPoint a, SobjPoint b) { return {a.x + b.x, a.y + b.y}; }
SobjPoint operator-(SobjPoint a, SobjPoint b) { return {a.x - b.x, a.y - b.y}; }
SobjPoint operator*(float s, SobjPoint a) { return {s * a.x, s * a.y}; }
SobjPoint operator*(SobjPoint a, float s) { return {a.x * s, a.y * s}; }

// The span polynomial P(t) = ((k3 t + k2) t + k1) t + k0.
struct Span {
  SobjPoint k0, k1, k2, k3;
  // Horner's form of the span polynomial at t.
  SobjPoint at(float t) const { return ((t * k3 + k2) * t + k1) * t + k0; }
  // P(1), the span's end and the next span's start.
  SobjPoint end() const { return ((k3 + k2) + k1) + k0; }
};

// Uniform cubic B-spline coefficients from four control points. The first span's start uses (5 q1
// + q2) / 6, which equals the general form whenever q0 equals q1, as the doubled first point makes
// it.
Span makeSpan(SobjPoint q0, SobjPoint q1, SobjPoint q2, SobjPoint q3, bool first) {
  Span s;
  s.k0 = first ? kSixth * (5.0f * q1 + q2) : kSixth * ((q0 + 4.0f * q1) + q2);
  s.k1 = 0.5f * (q2 - q0);
  s.k2 = 0.5f * ((q0 - 2.0f * q1) + q2);
  s.k3 = kSixth * ((q3 - q0) + 3.0f * (q1 - q2));
  return s;
}

// Walks the strip of n control points given by at(i); emit(point) receives every point.
template <typename At, typename Emit>
uint32_t strip(uint32_t n, At at, Emit emit) {
  if (n < 2) return 0;
  // q(j) reads point j - 1 clamped to 0..n-1, so q(0) = q(1) = the first point and q(n) = q(n+1) =
  // the last.
  auto q = [&](int64_t j) {  // the control sequence with the first and last point doubled
    const int64_t i = j - 1;
    return at(static_cast<uint32_t>(i < 0 ? 0 : i >= n ? n - 1 : i));
  };
  uint32_t sent = 0;
  emit(at(0));
  ++sent;
  for (uint32_t k = 0; k + 1 < n; ++k) {
    const bool first = k == 0;
    const Span s = makeSpan(q(k), q(k + 1), q(k + 2), q(k + 3), first);
    const SobjPoint b = s.end();
    SobjPoint a, m;
    // The first span's chord starts at the raw first point and uses its own middle sample; the
    // others measure from P(0) to P(1) with m = P(0.5).
    if (first) {
      a = at(0);
      m = (s.k0 + 1.1111f * s.k1) + 0.2963f * s.k3;
    } else {
      a = s.k0;
      m = ((s.k0 + 0.5f * s.k1) + 0.25f * s.k2) + 0.125f * s.k3;
    }
    // The flatness rule picks 1..32 pieces; the span's start and pieces - 1 inner points are sent,
    // its end being the next span's start.
    const uint32_t pieces = __sobj_curve_segments(a, m, b);
    const float step = 1.0f / static_cast<float>(pieces);
    emit(s.k0);
    ++sent;
    for (uint32_t i = 1; i < pieces; ++i) {
      emit(s.at(static_cast<float>(i) * step));
      ++sent;
    }
  }
  // The last span's end with the last point doubled, then the raw last point; with 32 pieces per
  // span the total reaches 1 + 32(n - 1) + 2 = 32n - 29.
  emit(kSixth * (at(n - 2) + 5.0f * at(n - 1)));
  emit(at(n - 1));
  return sent + 2;
}

}  // namespace

// d is m's distance from the line through a and b, found by projecting a→m onto the unit chord
// direction.
uint32_t __sobj_curve_segments(SobjPoint a, SobjPoint m, SobjPoint b) {
  const SobjPoint v = b - a;
  const float len = std::sqrt(v.x * v.x + v.y * v.y);
  float d = 0.0f;
  if (len > kSmallestNormal) {
    const SobjPoint u = (1.0f / len) * v;
    const SobjPoint am = m - a;
    const float s = am.x * u.x + am.y * u.y;
    const SobjPoint f = a + s * u;
    const SobjPoint fm = f - m;
    d = std::sqrt(fm.x * fm.x + fm.y * fm.y);
  }
  // Fourth root from the float's bits: a quarter of the exponent, roughly.
  const int32_t i = std::bit_cast<int32_t>(d);
  // Subtracting the bits of 1.0, shifting right by two and adding them back quarters the exponent:
  // d = 16 gives r = 2, so 14 pieces; d = 1 gives 7; d = 0 gives a tiny r and 1 piece.
  const float r = std::bit_cast<float>(((i - 0x3F800000) >> 2) + 0x3F800000);
  const float q = 7.0f * r;
  const int32_t whole = satTrunc<int32_t>(static_cast<double>(q));
  if (whole < 1) return 1;
  // Rounds up: a q of 9.8 becomes 10.
  const uint32_t count = static_cast<uint32_t>(whole) + (static_cast<float>(whole) < q ? 1u : 0u);
  return count > kCurveMaxSegments ? kCurveMaxSegments : count;
}

// Indices widen to 64 bits before doubling.
uint32_t __sobj_curve_strip(const float* points, uint32_t n, SobjPointSink sink, void* ctx) {
  return strip(
      n, [&](uint32_t i) { return SobjPoint{points[2 * uint64_t{i}], points[2 * uint64_t{i} + 1]}; },
      [&](SobjPoint p) { sink(ctx, p.x, p.y); });
}

// The cursor becomes the last control point, so n entered points make a strip of n + 1.
uint32_t __sobj_curve_preview(const float* entered, uint32_t n, SobjPoint cursor, SobjPointSink sink, void* ctx) {
  if (n < 2) return 0;
  return strip(
      n + 1,
      [&](uint32_t i) { return i == n ? cursor : SobjPoint{entered[2 * uint64_t{i}], entered[2 * uint64_t{i} + 1]}; },
      [&](SobjPoint p) { sink(ctx, p.x, p.y); });
}

int __sobj_curve_trace(const DataBlockE* vertices, DataBlock3* path) {
  path->count = 0;
  if (!vertices || vertices->count < 2 || !vertices->data) return 0;
  const uint32_t n = vertices->count;
  const float* p0 = __sobj_point_at(vertices, 0);
  auto rel = [&](uint32_t i) {
    const float* p = __sobj_point_at(vertices, i);
    // Differences are taken in double, then stored as floats relative to the first vertex.
    return SobjPoint{static_cast<float>(static_cast<double>(p[0]) - p0[0]),
                     static_cast<float>(static_cast<double>(p[1]) - p0[1])};
  };
  if (n == 2) {
    const SobjPoint d = rel(1);
    // Two coincident vertices make no path.
    if (d.x == 0.0f && d.y == 0.0f) return 0;
    if (!__sobj_points_reserve(path, 2)) return 0;
    path->area2 = path->area3 = nullptr;
    float* out = __sobj_point_at(path, 0);
    out[0] = out[1] = 0.0f;
    out = __sobj_point_at(path, 1);
    out[0] = d.x;
    out[1] = d.y;
    path->count = 2;
    return 1;
  }
  // 33n - 30 covers the strip's largest count of 32n - 29 for any n of 3 or more.
  if (!__sobj_points_reserve(path, 33 * uint64_t{n} - 30)) return 0;
  path->area2 = path->area3 = nullptr;
  uint32_t written = 0, seen = 0;
  strip(n, [&](uint32_t i) { return i == 0 ? SobjPoint{0.0f, 0.0f} : rel(i); },
        [&](SobjPoint p) {
          // The first span's start repeats the first vertex when the second coincides with it.
          if (seen++ == 1 && p.x == 0.0f && p.y == 0.0f) return;
          float* out = __sobj_point_at(path, written++);
          out[0] = p.x;
          out[1] = p.y;
        });
  // A lone point is no path.
  path->count = written > 1 ? written : 0;
  return path->count ? 1 : 0;
}

int __sobj_line_points(float dx, float dy, SobjPointSink sink, void* ctx) {
  if (dx == 0.0f && dy == 0.0f) return 0;
  // Only horizontal, vertical and dx equal to dy lines are reported as one segment; dx equal to
  // -dy goes through the loop.
  if (dx == 0.0f || dy == 0.0f || dx == dy) return 1;
  sink(ctx, 0.0f, 0.0f);
  const bool yMajor = std::fabs(dx) < std::fabs(dy);
  const float major = yMajor ? dy : dx;
  const float minor = yMajor ? dx : dy;
  // Steps run along the longer axis, capped at the int32 maximum: dx 4, dy 2 sends (0,0), (1,0.5),
  // (2,1), (3,1.5), never (4,2).
  const double limit = std::fmin(std::fabs(static_cast<double>(major)), 2147483647.0);
  const float sign = major < 0 ? -1.0f : 1.0f;
  for (int64_t k = 1; static_cast<double>(k) < limit; ++k) {
    const float u = sign * static_cast<float>(k);
    const float v = u * minor / major;
    if (yMajor)
      sink(ctx, v, u);
    else
      sink(ctx, u, v);
  }
  return 2;
}
