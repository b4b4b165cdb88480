// Profile sampling along a trace with the band mean, and the source rectangle a profile asks
// for; random lines and bands against numpy and scipy's map_coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "proc/slice/slice_profile.h"
#include "support_run.h"
#include "support_tmpdir.h"

namespace {

struct Image {
  int32_t w, h;
  std::vector<double> v;
  double& at(int32_t x, int32_t y) { return v[size_t(y) * w + x]; }
  SliceSamples samples(int32_t x0 = 0, int32_t y0 = 0) const {
    SliceSamples s;
    s.data = v.data();
    s.x = x0;
    s.y = y0;
    s.width = uint32_t(w);
    s.height = uint32_t(h);
    s.stride = size_t(w);
    return s;
  }
};

Image make(int32_t w, int32_t h, double (*f)(int32_t, int32_t)) {
  Image im{w, h, std::vector<double>(size_t(w) * h)};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) im.at(x, y) = f(x, y);
  return im;
}

struct Out {
  std::vector<double> values;
  std::vector<float> xy;
};

Out sample(const SliceSamples& src, const SliceProfileShape& s) {
  Out o{std::vector<double>(s.count), std::vector<float>(2 * size_t(s.count))};
  const uint32_t n = __slice_profile_sample(&src, &s, o.values.data(), o.xy.data());
  o.values.resize(n);
  o.xy.resize(2 * size_t(n));
  return o;
}

std::vector<float> line(int n, float x0, float y0, float dx, float dy) {
  std::vector<float> p;
  for (int i = 0; i < n; ++i) p.push_back(x0 + i * dx), p.push_back(y0 + i * dy);
  return p;
}

TEST(SliceProfile, HorizontalLineReturnsTheRampWithPositions) {
  const Image im = make(20, 10, [](int32_t x, int32_t y) { return x + 100.0 * y; });
  const std::vector<float> pts = line(10, 0, 0, 1, 0);
  SliceProfileShape s;
  s.points = pts.data();
  s.count = 10;
  s.offX = 4.0f;
  s.offY = 3.0f;
  const Out o = sample(im.samples(), s);
  ASSERT_EQ(o.values.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(o.values[i], 304.0 + i);
    EXPECT_EQ(o.xy[2 * i], 4.0f + i);
    EXPECT_EQ(o.xy[2 * i + 1], 3.0f);
  }
}

// The band: forward = inner part, backward = outer part. A width of 9 splits into inner 5 and
// outer 4: the point, 4 steps along the direction and 4 against it, 9 rows in all.
TEST(SliceProfile, BandAveragesAcrossTheLine) {
  const Image im = make(12, 30, [](int32_t, int32_t y) { return double(y) * y; });
  const std::vector<float> pts = line(8, 0, 0, 1, 0);
  const float up[2] = {0.0f, -1.0f};
  SliceProfileShape s;
  s.points = pts.data();
  s.count = 8;
  s.offX = 2.0f;
  s.offY = 15.0f;
  s.band = true;
  s.steps = up;
  struct Case {
    int32_t forward, backward;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {5, 4, {11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {3, 1, {13, 14, 15, 16}},  // two steps up, one down
      {1, 0, {15}},              // the trace samples unchanged
      {1, 2, {15, 16, 17}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "F " << c.forward << " B " << c.backward);
    s.forward = c.forward;
    s.backward = c.backward;
    double want = 0;
    for (int r : c.rows) want += double(r) * r;
    want /= double(c.rows.size());
    const Out o = sample(im.samples(), s);
    ASSERT_EQ(o.values.size(), 8u);
    for (double v : o.values) EXPECT_DOUBLE_EQ(v, want);
  }
}

TEST(SliceProfile, SkipsOutsideAndExcludedSamples) {
  Image im = make(10, 10, [](int32_t x, int32_t y) { return 10.0 * y + x; });
  const float up[2] = {0.0f, -1.0f};
  SliceProfileShape s;
  s.band = true;
  s.steps = up;
  s.forward = 2;  // one row up
  s.backward = 1;  // one row down
  // (3, 0): the row above is outside, the row below counts: (3 + 13) / 2.
  // (4, 5): the row above is excluded: (54 + 64) / 2.
  // (5, 9): nothing valid around it: its own sample.
  // (6, 5): excluded itself: neither emitted nor its neighbours visited.
  const std::vector<float> pts{3, 0, 4, 5, 5, 9, 6, 5, 9.5f, 12, -4, 2};
  im.at(4, 4) = kStatExcluded;
  im.at(5, 8) = kStatExcluded;
  im.at(6, 5) = kStatExcluded;
  s.points = pts.data();
  s.count = 6;
  const Out o = sample(im.samples(), s);
  EXPECT_EQ(o.values, (std::vector<double>{8.0, 59.0, 95.0}));
  EXPECT_EQ(o.xy, (std::vector<float>{3, 0, 4, 5, 5, 9}));

  // A trace wholly outside the delivered block gives nothing.
  const Image part = make(4, 4, [](int32_t, int32_t) { return 1.0; });
  const std::vector<float> far = line(5, 20, 20, 1, 1);
  SliceProfileShape f;
  f.points = far.data();
  f.count = 5;
  EXPECT_TRUE(sample(part.samples(2, 2), f).values.empty());
}

// Truncation toward zero: a point in (-1, 0) lands on column or row 0; -1 itself is outside.
TEST(SliceProfile, PointsJustLeftOfZeroMapToZero) {
  const Image im = make(4, 4, [](int32_t x, int32_t y) { return 10.0 * y + x; });
  const std::vector<float> pts{-0.5f, 1.0f, 2.0f, -0.99f, -0.25f, -0.75f, -1.0f, 1.0f, 3.99f, 3.5f, 4.0f, 0.0f};
  SliceProfileShape s;
  s.points = pts.data();
  s.count = 6;
  const Out o = sample(im.samples(), s);
  EXPECT_EQ(o.values, (std::vector<double>{10, 2, 0, 33}));
}

// A block placed at (x, y) in the image is read at absolute positions.
TEST(SliceProfile, ReadsTheBlockAtItsOrigin) {
  const Image im = make(5, 5, [](int32_t x, int32_t y) { return 10.0 * y + x; });
  const std::vector<float> pts{100, 50, 104, 54, 99, 50, 105, 50};
  SliceProfileShape s;
  s.points = pts.data();
  s.count = 4;
  EXPECT_EQ(sample(im.samples(100, 50), s).values, (std::vector<double>{0, 44}));
}

// Runs: each step serves its number of trace points (skipped ones included), runs of 0 are
// passed over, the last step stays after the last run.
TEST(SliceProfile, BandRunsChangeTheStep) {
  const Image im = make(10, 10, [](int32_t x, int32_t y) { return 10.0 * y + x; });
  const std::vector<float> pts = line(6, 1, 5, 1, 0);  // (1..6, 5)
  const float steps[] = {0, -1, 9, 9, 1, 0, 0, 1};
  const uint32_t runs[] = {2, 0, 1, 1};
  SliceProfileShape s;
  s.points = pts.data();
  s.count = 6;
  s.band = true;
  s.steps = steps;
  s.runs = runs;
  s.runCount = 4;
  s.forward = 2;
  s.backward = 0;
  // Points 0, 1: up (51 + 41) / 2, (52 + 42) / 2; point 2: right (53 + 54) / 2; points 3..5: down.
  EXPECT_EQ(sample(im.samples(), s).values, (std::vector<double>{46, 47, 53.5, 59, 60, 61}));
}

TEST(SliceProfile, RequestRectangleIsNormalised) {
  struct Case {
    int32_t x0, y0, x1, y1;
    IRect want;
  };
  const Case cases[] = {
      {10, 20, 30, 25, {7, 17, 33, 28}},
      {30, 25, 10, 20, {7, 17, 33, 28}},  // right to left, upwards: the same rectangle
      {1, 2, 98, 49, {0, 0, 100, 50}},    // clamped to the image
      {-20, 5, -10, 6, {}},               // left of the image
      {120, 5, 130, 6, {}},
      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, {0, 0, 100, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1);
    EXPECT_EQ(__slice_profile_rect(c.x0, c.y0, c.x1, c.y1, 100, 50), c.want);
  }
}

// Random lines with bands over a random image: positions accumulated in floats, truncated,
// sampled with scipy's map_coordinates, averaged by numpy.
TEST(SliceProfile, AgreesWithScipy) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> pos(-20.0f, 140.0f), dir(-1.0f, 1.0f);
  std::uniform_int_distribution<int> band(0, 7);
  Image im{120, 90, std::vector<double>(120 * 90)};
  std::normal_distribution<double> noise(100.0, 30.0);
  for (double& v : im.v) v = noise(rng);
  zolktest::TempDir tmp;
  {
    std::ofstream f(tmp.file("image.f64"), std::ios::binary);
    f.write(reinterpret_cast<const char*>(im.v.data()), std::streamsize(im.v.size() * sizeof(double)));
  }
  struct Case {
    std::vector<float> pts;
    float step[2];
    int32_t forward, backward;
  };
  std::vector<Case> cases;
  std::ofstream manifest(tmp.file("cases.txt"));
  manifest.precision(9);
  for (int i = 0; i < 40; ++i) {
    Case c;
    const float x = pos(rng), y = pos(rng) * 0.7f, dx = dir(rng), dy = dir(rng);
    c.pts = line(150, x, y, dx, dy);
    const float a = dir(rng) * 3.1415926f;
    c.step[0] = std::cos(a);
    c.step[1] = std::sin(a);
    c.forward = band(rng);
    c.backward = band(rng);
    manifest << c.step[0] << ' ' << c.step[1] << ' ' << c.forward << ' ' << c.backward;
    for (float p : c.pts) manifest << ' ' << p;
    manifest << '\n';
    cases.push_back(c);
  }
  manifest.close();
  const std::string cmd = std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/proc/slice_profile_peer.py " +
                          tmp.path() + " 120 90";
  int rc = -1;
  const std::vector<std::string> peer = zolktest::splitLines(zolktest::runCapture(cmd, &rc));
  ASSERT_EQ(rc, 0) << cmd;
  ASSERT_EQ(peer.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const Case& c = cases[i];
    SliceProfileShape s;
    s.points = c.pts.data();
    s.count = uint32_t(c.pts.size() / 2);
    s.band = true;
    s.steps = c.step;
    s.forward = c.forward;
    s.backward = c.backward;
    const Out o = sample(im.samples(), s);
    std::vector<double> want;
    std::istringstream in(peer[i]);
    for (double v; in >> v;) want.push_back(v);
    ASSERT_EQ(o.values.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(o.values[k], want[k], 1e-9 * std::fabs(want[k])) << k;
  }
}

}  // namespace
