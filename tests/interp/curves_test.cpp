// The interpolators' edge cases: fallbacks for few samples, the box and linear lines, the
// adaptive variant's decisions, the value operations and inputs that must draw nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "support_interp.h"
#include "view/interp/filter1d.h"

namespace {

using interptest::Capture;
using interptest::curveIn;
using interptest::draw;
using interptest::Vertex;

void expectSame(const Capture& a, const Capture& b) {
  EXPECT_EQ(a.begins, b.begins);
  EXPECT_EQ(a.mode, b.mode);
  ASSERT_EQ(a.v.size(), b.v.size());
  for (size_t i = 0; i < a.v.size(); ++i) {
    EXPECT_EQ(a.v[i].x, b.v[i].x) << i;
    EXPECT_EQ(a.v[i].y, b.v[i].y) << i;
  }
}

void expectVertices(const Capture& c, const std::vector<Vertex>& want) {
  ASSERT_EQ(c.v.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_FLOAT_EQ(c.v[i].x, want[i].x) << i;
    EXPECT_FLOAT_EQ(c.v[i].y, want[i].y) << i;
  }
}

const Filter1DCurveFn kAll[] = {__filter1dBoxCurve,     __filter1dLinearCurve,  __filter1dSquareCurve,
                                __filter1dHermiteCurve, __filter1dCubicCurve,   __filter1dLagrangeCurve,
                                __filter1dBSplineCurve, __filter1dLeastSquaresCurve};

}  // namespace

// Each operation hands over to the next simpler one below the samples it needs: the cubic
// ones and the approximating spline to the square spline, the least-squares curve to the
// approximating spline, the square spline to the line.
TEST(InterpCurves, FewSamplesFallBack) {
  const std::vector<double> y = {3.0, -1.0, 4.0, 1.5};
  struct Case {
    Filter1DCurveFn fn, fallback;
    size_t n;
  };
  const Case cases[] = {
      {__filter1dHermiteCurve, __filter1dLinearCurve, 2},  {__filter1dCubicCurve, __filter1dLinearCurve, 2},
      {__filter1dLagrangeCurve, __filter1dLinearCurve, 2}, {__filter1dBSplineCurve, __filter1dLinearCurve, 2},
      {__filter1dLeastSquaresCurve, __filter1dLinearCurve, 2}, {__filter1dSquareCurve, __filter1dLinearCurve, 2},
      {__filter1dHermiteCurve, __filter1dSquareCurve, 3},  {__filter1dLagrangeCurve, __filter1dSquareCurve, 3},
      {__filter1dBSplineCurve, __filter1dSquareCurve, 3},  {__filter1dLeastSquaresCurve, __filter1dBSplineCurve, 4},
  };
  for (const Case& c : cases) {
    const std::vector<double> part(y.begin(), y.begin() + static_cast<long>(c.n));
    for (uint32_t tail : {0u, 1u}) {
      Filter1DCurveIn in = curveIn(part, 0.5f, 0.2f);
      in.tail = tail;
      SCOPED_TRACE(testing::Message() << "n=" << c.n << " tail=" << tail);
      expectSame(draw(c.fn, in), draw(c.fallback, in));
    }
  }
  // Two samples under a cubic end as the plain line: (0, y0), (h, y0), (h + 1, y1).
  const std::vector<double> two = {2.0, 6.0};
  expectVertices(draw(__filter1dHermiteCurve, curveIn(two, 0.5f, 0.1f)), {{0.0f, 2.0f}, {0.5f, 2.0f}, {1.5f, 6.0f}});
}

// The box line: horizontal steps joined by verticals, from x = 0 to x = n whatever the offset.
TEST(InterpCurves, BoxIgnoresTheOffsetAndEndsAtN) {
  const std::vector<double> y = {1.0, 3.0, 2.0};
  for (float h : {0.5f, 0.0f, 0.3f}) {
    Filter1DCurveIn in = curveIn(y, h, 0.1f);
    in.tail = 1;
    const Capture c = draw(__filter1dBoxCurve, in);
    EXPECT_EQ(c.mode, kFilter1DLines);
    expectVertices(c, {{0, 1}, {1, 1}, {1, 1}, {1, 3}, {1, 3}, {2, 3}, {2, 3}, {2, 2}, {2, 2}, {3, 2}});
  }
}

// The line starts at column 0 at the first sample, or one interval before the offset at
// the sample before the window when the view is scrolled; the tail holds the last value.
TEST(InterpCurves, LinearStartsAndTails) {
  const std::vector<double> y = {5.0, 1.0, 2.0, 7.0};
  Filter1DCurveIn in = curveIn(y, 0.5f, 0.1f);
  expectVertices(draw(__filter1dLinearCurve, in), {{0, 5}, {0.5f, 5}, {1.5f, 1}, {2.5f, 2}, {3.5f, 7}});
  in.tail = 1;
  expectVertices(draw(__filter1dLinearCurve, in), {{0, 5}, {0.5f, 5}, {1.5f, 1}, {2.5f, 2}, {3.5f, 7}, {4.5f, 7}});
  in = curveIn(y, 0.25f, 0.1f, 2);
  EXPECT_EQ(in.count, 2u);
  expectVertices(draw(__filter1dLinearCurve, in), {{-0.75f, 1}, {0.25f, 2}, {1.25f, 7}});
}

// The adaptive variant curves a segment only where its knot's two differences are both
// non-zero and their ratio is at most r: with r = 1 only equal differences, a flat
// neighbour never; its tail is straight.
TEST(InterpCurves, AdaptiveDecidesPerKnot) {
  struct Case {
    float before, knot, after, r;
    bool curved;
  };
  const Case cases[] = {
      {0, 1, 2, 1.0f, true},       {2, 1, 2, 1.0f, true},    {0, 1, 3, 1.0f, false}, {0, 1, 3, 2.0f, true},
      {0, 1, 4, 2.0f, false},      {1, 1, 5, 40.0f, false},  {3, 5, 5, 40.0f, false}, {0, 0, 0, 40.0f, false},
      {0, 0.1f, 0.2f, 1.0f, true}, {-7, 1e6f, -7, 1.0f, true}, {0, 1, 41, 40.0f, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(__filter1dKnotCurved(c.before, c.knot, c.after, c.r), c.curved)
        << c.before << " " << c.knot << " " << c.after << " r=" << c.r;
  // Equal differences of every size stay within r = 1 through the approximate reciprocal.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> mant(1.0f, 2.0f);
  for (int e = -60; e <= 60; e += 3)
    for (int i = 0; i < 200; ++i) {
      const float d = std::ldexp(mant(rng), e);
      ASSERT_TRUE(__filter1dKnotCurved(0.0f, d, 0.0f, 1.0f)) << d;
      ASSERT_LE(d * __filter1dRecip(d), 1.0f) << d;
      ASSERT_GT(d * __filter1dRecip(d), 0.98f) << d;
    }

  // On a curve: a flat run and an uneven knot draw their segments straight, the even knot
  // curves; every operation with the variant drops the sub-steps of its straight segments.
  const std::vector<double> y = {0.0, 0.0, 0.0, 1.0, 2.0, 3.0, 9.0, 9.0};
  for (Filter1DCurveFn fn : {__filter1dSquareCurve, __filter1dHermiteCurve, __filter1dCubicCurve,
                             __filter1dLagrangeCurve, __filter1dLeastSquaresCurve}) {
    Filter1DCurveIn in = curveIn(y, 0.5f, 0.25f);
    in.tail = 1;
    in.adaptive = 1;
    in.threshold = 1.0f;
    const Capture c = draw(fn, in);
    Filter1DCurveIn plain = in;
    plain.adaptive = 0;
    EXPECT_LT(c.v.size(), draw(fn, plain).v.size());
    if (fn == __filter1dLeastSquaresCurve) continue;  // its knots are smoothed values
    // Between consecutive vertices that straddle a flat stretch nothing is emitted.
    for (size_t i = 1; i < c.v.size(); ++i) {
      const float x0 = c.v[i - 1].x;
      if (x0 > 0.5f && x0 < 1.5f) {
        EXPECT_FLOAT_EQ(c.v[i].y, 0.0f) << i;  // knot 1: flat on both sides
      }
    }
    // The tail is the straight line to (h + n, last).
    EXPECT_FLOAT_EQ(c.v.back().x, 8.5f);
    EXPECT_FLOAT_EQ(c.v[c.v.size() - 2].x, 7.5f);
    // Knot 4 (differences 1 and 1) is curved: sub-steps inside (4.5, 5.5).
    int inside = 0;
    for (const Vertex& v : c.v) inside += v.x > 4.5f && v.x < 5.5f;
    EXPECT_EQ(inside, 3);
  }
}

// The approximating spline has no adaptive variant: the flag changes nothing.
TEST(InterpCurves, BSplineIgnoresAdaptive) {
  const std::vector<double> y = {0.0, 0.0, 0.0, 1.0, 2.0, 3.0, 9.0, 9.0};
  Filter1DCurveIn in = curveIn(y, 0.5f, 0.25f);
  in.tail = 1;
  const Capture plain = draw(__filter1dBSplineCurve, in);
  in.adaptive = 1;
  in.threshold = 1.0f;
  expectSame(draw(__filter1dBSplineCurve, in), plain);
}

// Windows that hold nothing draw nothing (no begin/end pair); a window running past the
// curve is cut to it; a step that is not a positive number gives no sub-steps and ends.
TEST(InterpCurves, EmptyWindowsAndBadSteps) {
  const std::vector<double> y = {1.0, 2.0, 4.0, 8.0, 16.0};
  for (Filter1DCurveFn fn : kAll) {
    Filter1DCurveIn in = curveIn(y, 0.5f, 0.1f);
    in.count = 0;
    EXPECT_EQ(draw(fn, in).begins, 0);
    in = curveIn(y, 0.5f, 0.1f);
    in.first = 5;
    in.count = 3;
    EXPECT_EQ(draw(fn, in).begins, 0);
    in.samples = nullptr;
    in.first = 0;
    EXPECT_EQ(draw(fn, in).begins, 0);

    Filter1DCurveIn over = curveIn(y, 0.5f, 0.1f, 1);
    Filter1DCurveIn cut = over;
    over.count = 1000;
    expectSame(draw(fn, over), draw(fn, cut));

    for (float bad : {0.0f, -0.5f, NAN}) {
      Filter1DCurveIn in2 = curveIn(y, 0.5f, bad);
      Filter1DCurveIn coarse = curveIn(y, 0.5f, 2.0f);
      expectSame(draw(fn, in2), draw(fn, coarse));
    }
    // A tiny step is bounded: at most 65536 vertices per sample interval.
    Filter1DCurveIn fine = curveIn(y, 0.5f, 1e-30f);
    fine.tail = 1;
    const Capture c = draw(fn, fine);
    EXPECT_LE(c.v.size(), 6u * 65536u + 16u);
    EXPECT_EQ(c.ends, c.begins);
  }
}

// Read-outs: the box takes the sample under the position (ceil(x) - 1 above 1, the last
// past the end); the line interpolates between samples placed at h + k.
TEST(InterpCurves, ValueOperations) {
  const std::vector<double> y = {10.0, 20.0, 40.0, 80.0};
  struct Case {
    double x, box, linear;
  };
  const Case cases[] = {
      {-3.0, 10, 10}, {0.0, 10, 10},   {0.5, 10, 10},   {1.0, 10, 15},    {1.2, 20, 17},  {2.0, 20, 30},
      {2.5, 40, 40},  {3.0, 40, 60},   {3.5, 80, 80},   {4.0, 80, 80},    {17.0, 80, 80}, {1e300, 80, 80},
      {NAN, 10, 10},  {-INFINITY, 10, 10}, {INFINITY, 80, 80},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(__filter1dBoxValue(y.data(), 4, 0.5f, c.x), c.box) << c.x;
    EXPECT_DOUBLE_EQ(__filter1dLinearValue(y.data(), 4, 0.5f, c.x), c.linear) << c.x;
  }
  // The last interval interpolates too; without samples the value is 0.
  EXPECT_DOUBLE_EQ(__filter1dLinearValue(y.data(), 4, 0.0f, 2.75), 70.0);
  EXPECT_DOUBLE_EQ(__filter1dLinearValue(y.data(), 0, 0.5f, 1.0), 0.0);
  EXPECT_DOUBLE_EQ(__filter1dBoxValue(nullptr, 4, 0.5f, 1.0), 0.0);
  // Every interpolator but the box reads out the line.
  for (const Filter1DDesc* const* d = kFilter1DMainList; *d; ++d)
    EXPECT_EQ((*d)->value, *d == &kFilter1DBox ? __filter1dBoxValue : __filter1dLinearValue) << (*d)->longName;
}
