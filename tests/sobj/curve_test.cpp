/*
 * Tests the curve helpers. It checks the segment count taken from how far a middle point lies off
 * its chord, and the strip of points sampled along a uniform cubic B-spline whose first and last
 * control points are doubled. It also covers the preview that treats the cursor as a last control
 * point, the trace that turns absolute vertices into a path relative to the first one, and line
 * stepping along the major axis. Points come back one at a time through a callback, and collect
 * gathers them into a vector.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sobj/region/curve.h"

namespace {

using V = std::vector<SobjPoint>;

// ctx must point to a V, and each reported point is appended, so the vector's size is the number
// of points the call reported.
void collect(void* ctx, float x, float y) { static_cast<V*>(ctx)->push_back({x, y}); }

TEST(CurveSegments, FlatnessRule) {
  struct Case {
    SobjPoint a, m, b;
    uint32_t want;
  };
  // Off-chord distance d gives ceil(7 * d^(1/4)), limited to 1..32. For example, d = 1 gives 7,
  // and d = 500 gives 7 * 4.73, about 33.1, so it is capped at 32.
  const Case cases[] = {
      {{0, 0}, {5, 5}, {10, 10}, 1},      // collinear: distance 0
      {{0, 0}, {5, 1}, {10, 0}, 7},       // 1 unit off the chord
      {{0, 0}, {5, 500}, {10, 0}, 32},    // far off: capped
      {{3, 3}, {9, -4}, {3, 3}, 1},       // a chord of no length counts as flat
      {{0, 0}, {2, 0.0625f}, {4, 0}, 4},  // 7 * 0.0625^(1/4) = 3.5
  };
  for (const Case& c : cases) EXPECT_EQ(__sobj_curve_segments(c.a, c.m, c.b), c.want) << c.m.x << "," << c.m.y;
  // The bit approximation stays close to the true fourth root over the range that matters.
  for (float d = 0.01f; d < 800; d *= 1.37f) {
    const uint32_t n = __sobj_curve_segments({0, 0}, {0, d}, {10, 0});
    const double exact = std::ceil(7 * std::pow(static_cast<double>(d), 0.25));
    EXPECT_LE(std::fabs(static_cast<double>(n) - std::min(std::max(exact, 1.0), 32.0)), 1.0) << d;
  }
}

// The uniform cubic B-spline of the doubled control sequence, in doubles.
SobjPoint bspline(const std::vector<float>& p, uint32_t k, double t) {
  const int64_t n = static_cast<int64_t>(p.size() / 2);
  auto q = [&](int64_t j, int c) {
    const int64_t i = std::clamp<int64_t>(j - 1, 0, n - 1);
    return static_cast<double>(p[2 * i + c]);
  };
  const double b0 = (1 - t) * (1 - t) * (1 - t) / 6, b1 = (3 * t * t * t - 6 * t * t + 4) / 6;
  const double b2 = (-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6, b3 = t * t * t / 6;
  SobjPoint r;
  for (int c = 0; c < 2; ++c) {
    const double v = b0 * q(k, c) + b1 * q(k + 1, c) + b2 * q(k + 2, c) + b3 * q(k + 3, c);
    (c ? r.y : r.x) = static_cast<float>(v);
  }
  return r;
}

TEST(CurveStrip, PointsLieOnTheSpline) {
  const std::vector<float> ctrl{0, 0, 40, 10, 60, 80, 10, 90, -20, 30};
  V strip;
  const uint32_t n = __sobj_curve_strip(ctrl.data(), 5, collect, &strip);
  ASSERT_EQ(n, strip.size());
  ASSERT_LE(n, 32u * 5 - 29);
  EXPECT_FLOAT_EQ(strip.front().x, 0);
  EXPECT_FLOAT_EQ(strip.back().x, -20);
  EXPECT_FLOAT_EQ(strip.back().y, 30);
  // The last span at t = 1 weights p3, p4, p4 as 1/6, 4/6, 1/6, which gives (p3 + 5 p4) / 6. Here
  // that is (-15, 40), the point just before the raw end.
  EXPECT_NEAR(strip[strip.size() - 2].x, (10 + 5 * -20) / 6.0, 1e-4);
  EXPECT_NEAR(strip[strip.size() - 2].y, (90 + 5 * 30) / 6.0, 1e-4);
  // Between the raw ends every point is the spline at some t of some span, in span order.
  auto distance = [&](uint32_t k, double t, SobjPoint p) {
    const SobjPoint e = bspline(ctrl, k, t);
    return std::hypot(e.x - p.x, e.y - p.y);
  };
  uint32_t span = 0;
  for (size_t i = 1; i + 1 < strip.size(); ++i) {
    bool found = false;
    // The search starts at the span of the previous point, so a point that only fits an earlier
    // span fails the check.
    for (uint32_t k = span; k < 4 && !found; ++k) {
      int best = 0;
      for (int s = 1; s <= 400; ++s)
        if (distance(k, s / 400.0, strip[i]) < distance(k, best / 400.0, strip[i])) best = s;
      // A coarse scan over 401 samples gives a bracket of ±1/400. The 80 ternary steps then shrink
      // it by 2/3 each time, far below the 1e-3 acceptance limit.
      double lo = std::max(0.0, (best - 1) / 400.0), hi = std::min(1.0, (best + 1) / 400.0);
      for (int it = 0; it < 80; ++it) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        (distance(k, m1, strip[i]) < distance(k, m2, strip[i]) ? hi : lo) = (distance(k, m1, strip[i]) < distance(k, m2, strip[i]) ? m2 : m1);
      }
      if (distance(k, lo, strip[i]) < 1e-3) {
        found = true;
        span = k;
      }
    }
    EXPECT_TRUE(found) << "point " << i << " " << strip[i].x << "," << strip[i].y;
  }
  EXPECT_EQ(span, 3u);
}

TEST(CurveStrip, PreviewCountsTheCursorAsLastPoint) {
  const float entered[] = {0, 0, 10, 0};
  V a, b;
  __sobj_curve_preview(entered, 2, SobjPoint{10, 10}, collect, &a);
  const float all[] = {0, 0, 10, 0, 10, 10};
  __sobj_curve_strip(all, 3, collect, &b);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].x, b[i].x);
    EXPECT_EQ(a[i].y, b[i].y);
  }
  EXPECT_EQ(__sobj_curve_preview(entered, 1, SobjPoint{1, 1}, collect, &a), 0u);
}

// Equal vertices give no path. Otherwise the path is relative to the first vertex: (8, 1) - (5, 5)
// = (3, -4).
TEST(CurveTrace, RelativeVertices) {
  std::vector<float> v{5, 5, 5, 5};
  DataBlockE verts;
  verts.elemSize = 2;
  verts.count = 2;
  verts.data = v.data();
  DataBlock3 path;
  path.elemSize = 2;
  EXPECT_EQ(__sobj_curve_trace(&verts, &path), 0);  // two equal vertices: nothing
  EXPECT_EQ(path.count, 0u);
  v = {5, 5, 8, 1};
  verts.data = v.data();
  ASSERT_EQ(__sobj_curve_trace(&verts, &path), 1);
  ASSERT_EQ(path.count, 2u);
  auto* p = static_cast<float*>(path.data);
  EXPECT_EQ(p[2], 3);
  EXPECT_EQ(p[3], -4);

  v = {100, 200, 140, 210, 160, 280, 110, 290};
  verts.data = v.data();
  verts.count = 4;
  ASSERT_EQ(__sobj_curve_trace(&verts, &path), 1);
  std::vector<float> rel;
  for (size_t i = 0; i < v.size(); i += 2) rel.insert(rel.end(), {v[i] - 100, v[i + 1] - 200});
  V strip;
  // The path for four vertices must equal the strip of the same vertices shifted by (-100, -200).
  __sobj_curve_strip(rel.data(), 4, collect, &strip);
  ASSERT_EQ(path.count, strip.size());
  p = static_cast<float*>(path.data);
  for (uint32_t i = 0; i < path.count; ++i) {
    EXPECT_NEAR(p[2 * i], strip[i].x, 1e-4);
    EXPECT_NEAR(p[2 * i + 1], strip[i].y, 1e-4);
  }
  EXPECT_EQ(path.area2, nullptr);

  // The second vertex on the first: the first span's start is (0, 0) and is not repeated.
  v = {1, 1, 1, 1, 9, 4};
  verts.data = v.data();
  verts.count = 3;
  ASSERT_EQ(__sobj_curve_trace(&verts, &path), 1);
  p = static_cast<float*>(path.data);
  EXPECT_FALSE(p[2] == 0 && p[3] == 0);
  __BlockFreeClear(&path);
}

// A return of 2 means points were reported: one per unit step along the major axis, stopping
// before the end. A return of 1 or 0 reports none, which is why pts is still empty at the check
// below.
TEST(LinePoints, PointsOrOneSegment) {
  V pts;
  EXPECT_EQ(__sobj_line_points(3, -3, collect, &pts), 2);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[1].x, 1);
  EXPECT_EQ(pts[1].y, -1);
  EXPECT_EQ(pts[2].x, 2);
  EXPECT_EQ(pts[2].y, -2);
  pts.clear();
  EXPECT_EQ(__sobj_line_points(3, 3, collect, &pts), 1);
  EXPECT_EQ(__sobj_line_points(0, 5, collect, &pts), 1);
  EXPECT_EQ(__sobj_line_points(0, 0, collect, &pts), 0);
  EXPECT_TRUE(pts.empty());
  EXPECT_EQ(__sobj_line_points(2, 4.5f, collect, &pts), 2);  // y major: y = 0..4
  ASSERT_EQ(pts.size(), 5u);
  // With y as the major axis, the fifth point is y = 4 and x = 4 * 2 / 4.5, about 1.78.
  EXPECT_NEAR(pts[4].x, 4 * 2 / 4.5f, 1e-6);
  EXPECT_EQ(pts[4].y, 4);
}

}  // namespace
