// The vertex streams of the curved interpolators against numpy and scipy: the script beside
// this file rebuilds each stream's positions and evaluates Catmull-Rom (CubicHermiteSpline
// with central-difference slopes), the cubic spline and square spline formulas, the cubic
// through four samples (polyfit/polyval), the quadratic B-spline (scipy BSpline) and the
// five-sample least-squares parabola (polyfit deg 2) at them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support_interp.h"
#include "support_run.h"
#include "support_tmpdir.h"

namespace {

using interptest::Capture;
using interptest::curveIn;

struct Named {
  const char* name;
  Filter1DCurveFn fn;
};

const Named kCurved[] = {
    {"square", __filter1dSquareCurve},   {"hermite", __filter1dHermiteCurve}, {"cubic", __filter1dCubicCurve},
    {"lagrange", __filter1dLagrangeCurve}, {"bspline", __filter1dBSplineCurve}, {"lsq", __filter1dLeastSquaresCurve},
};

std::vector<std::vector<double>> sampleSets() {
  std::vector<std::vector<double>> sets;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-5.0, 5.0);
  std::vector<double> noisy(13);
  for (double& v : noisy) v = u(rng);
  sets.push_back(noisy);
  std::vector<double> wave(9);
  for (size_t k = 0; k < wave.size(); ++k) wave[k] = 1000.0 * std::sin(0.7 * static_cast<double>(k)) + 250.0;
  sets.push_back(wave);
  // The shortest windows each operation draws itself, and one below them.
  sets.push_back({1.0, 4.0, -2.0});
  sets.push_back({1.0, 4.0, -2.0, 3.5});
  sets.push_back({0.5, 4.0, -2.0, 3.5, 7.25});
  sets.push_back({0.5, 4.0, -2.0, 3.5, 7.25, 1.0});
  return sets;
}

}  // namespace

TEST(InterpPeer, CurvedStreamsMatchNumpyAndScipy) {
  zolktest::TempDir dir;
  const std::string path = dir.file("streams.txt");
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  int cases = 0;
  for (const auto& y : sampleSets())
    for (const Named& op : kCurved)
      for (float h : {0.5f, 0.25f})
        for (float s : {0.25f, 0.1f, 0.3f, 1.5f})
          for (uint32_t tail : {0u, 1u}) {
            Filter1DCurveIn in = curveIn(y, h, s);
            in.tail = tail;
            const Capture c = interptest::draw(op.fn, in);
            ASSERT_EQ(c.begins, 1);
            ASSERT_EQ(c.ends, 1);
            ASSERT_EQ(c.mode, kFilter1DLineStrip);
            std::fprintf(f, "case %s %.9g %.9g %u\ny", op.name, h, s, tail);
            for (double v : y) std::fprintf(f, " %.17g", v);
            std::fprintf(f, "\n");
            for (const auto& v : c.v) std::fprintf(f, "v %.9g %.9g\n", v.x, v.y);
            std::fprintf(f, "end\n");
            ++cases;
          }
  std::fclose(f);
  int rc = -1;
  const std::string out = zolktest::runCapture(std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR +
                                                   "/tests/interp/curves_peer.py " + path + " 2>&1",
                                               &rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("checked " + std::to_string(cases) + " streams"), std::string::npos) << out;
}
