#include "proc/geom/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dconv/support_simd.h"
#include "proc/geom/bspline.h"
#include "proc/geom/resample_samplers.h"
#include "support_log.h"
#include "util/block.h"

namespace {

// Stands in for the input cell: delivers the requested area clipped to the image as a block
// of its own, with the area's origin.
struct Source {
  std::vector<double> img;
  int64_t W = 0, H = 0;
  CellDataBlock blk;
  std::vector<double> buf;
  int pulls = 0;
  int64_t largest = 0;     // samples of the largest area asked for, cut to the image
  int64_t rowsRead = 0;    // rows of all the areas delivered

  static CellDataBlock* pull(void* user, CellAreaRequest* r) {
    auto* s = static_cast<Source*>(user);
    ++s->pulls;
    const int64_t x0 = std::max<int64_t>(r->x, 0), y0 = std::max<int64_t>(r->y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t{r->x} + r->width, s->W);
    const int64_t y1 = std::min<int64_t>(int64_t{r->y} + r->height, s->H);
    const int64_t w = std::max<int64_t>(x1 - x0, 0), h = std::max<int64_t>(y1 - y0, 0);
    s->largest = std::max(s->largest, w * h);
    s->rowsRead += h;
    s->buf.assign(static_cast<size_t>(w * h), 0.0);
    for (int64_t j = 0; j < h; ++j)
      std::memcpy(s->buf.data() + j * w, s->img.data() + (y0 + j) * s->W + x0, sizeof(double) * w);
    s->blk = CellDataBlock{};
    s->blk.data = s->buf.data();
    s->blk.x0 = static_cast<int32_t>(x0), s->blk.y0 = static_cast<int32_t>(y0);
    s->blk.fullW = static_cast<int32_t>(w), s->blk.fullH = static_cast<int32_t>(h);
    return &s->blk;
  }
};

Source makeSource(int64_t W, int64_t H, unsigned seed, bool special) {
  Source s;
  s.W = W, s.H = H;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(-3.0, 3.0);
  s.img.resize(static_cast<size_t>(W * H));
  for (double& v : s.img) v = d(rng);
  if (special) {
    const double vals[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, -DBL_MAX};
    for (int k = 0; k < 6; ++k) s.img[static_cast<size_t>((k * 7 + 3) % H * W + (k * 11 + 5) % W)] = vals[k];
  }
  return s;
}

struct Kernel {
  GeomParams g;
  Source* src;
  CellDataBlock dst;
  GeomKernelArgs args;
  const double* substrate = nullptr;

  Kernel(Source* s, const GeomParams& geom) : g(geom), src(s) {
    args.io = {&dst, Source::pull, s};
    args.geom = &g;
    args.srcSize[0] = static_cast<int32_t>(s->W), args.srcSize[1] = static_cast<int32_t>(s->H);
  }
  ~Kernel() { __BlockFreeClear(&dst); }
  int go(GeomKernelFn fn, CellAreaRequest r) {
    args.substrate = substrate;
    return fn(&args, &r);
  }
  std::vector<double> samples() const {
    const auto* d = static_cast<const double*>(dst.data);
    return std::vector<double>(d, d + int64_t{dst.fullW} * dst.fullH);
  }
};

GeomParams geom(double sx, double sy, double angle, bool fx = false, bool fy = false, uint32_t order = 1) {
  GeomParams g;
  __geom_params_init(&g);
  g.order = order;
  __geom_scale_set(&g, 0, sx);
  __geom_scale_set(&g, 1, sy);
  __geom_angle_set(&g, angle);
  __geom_flip_set(&g, fx, fy);
  return g;
}

constexpr GeomKernelFn kAll[] = {__geom_nearest, __geom_bilinear, __geom_bicubic, __geom_bicubic_averaging,
                                 __geom_bicubic_accurate};
constexpr GeomKernelFn kInterp[] = {__geom_bilinear, __geom_bicubic, __geom_bicubic_averaging, __geom_bicubic_accurate};

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

TEST(Bspline, Tables) {
  EXPECT_EQ(bsplineWeightTab[0], 0.0);
  EXPECT_EQ(bsplineWeightTab[256], 4.0);
  EXPECT_EQ(bsplineWeightTab[128], 1.0);
  EXPECT_EQ(bsplineWeightTab[384], 1.0);
  EXPECT_EQ(bsplineWeightTabF[256], 2.0f / 3.0f);
  EXPECT_EQ(bsplineWeightTabF[0], 0.0f);
  // Beyond the support the last entry is tiny but not zero: one sixth of (1/128)^3.
  EXPECT_FLOAT_EQ(bsplineWeightTabF[511], static_cast<float>(1.0 / 6.0 / (128.0 * 128.0 * 128.0)));
  for (int n = 0; n < 128; ++n) {
    EXPECT_EQ(bsplineWeightTab[n] + bsplineWeightTab[n + 128] + bsplineWeightTab[n + 256] + bsplineWeightTab[n + 384],
              6.0)
        << n;
  }
  EXPECT_EQ(__bspline_weight(-2.0), 0.0);
  EXPECT_EQ(__bspline_weight(1.0), 1.0);
  EXPECT_EQ(__bspline_weight(2.0), 0.0);
  EXPECT_EQ(__bspline_weight(2.5), -0.125);  // no term beyond 2: (2 - d)^3
  EXPECT_DOUBLE_EQ(__bspline_weight_f(0.0), 2.0 / 3.0);
  __bspline_tables_init();
  EXPECT_EQ(bsplineWeightTab[256], 4.0);
}

TEST(Resample, EntryTestsAndMirrors) {
  Source s = makeSource(9, 7, 1, true);
  const CellAreaRequest full{0, 0, 0, 0, 9, 7, 0};
  Kernel none(&s, geom(1, 1, 0));
  for (GeomKernelFn fn : kAll) EXPECT_EQ(none.go(fn, full), kStageNotMine);
  EXPECT_EQ(s.pulls, 0);

  for (int f = 1; f <= 3; ++f) {
    GeomParams g = geom(1, 1, 0, f & 1, f & 2);
    g.centreX = 4.5, g.centreY = 3.5;
    Kernel ref(&s, g);
    ASSERT_EQ(ref.go(__geom_nearest, full), kStageFilled);
    const std::vector<double> want = ref.samples();
    for (int64_t y = 0; y < 7; ++y)
      for (int64_t x = 0; x < 9; ++x) {
        const double v = s.img[static_cast<size_t>((f & 2 ? 6 - y : y) * 9 + (f & 1 ? 8 - x : x))];
        const double got = want[static_cast<size_t>(y * 9 + x)];
        EXPECT_TRUE(got == v || (std::isnan(got) && std::isnan(v))) << f << " " << x << "," << y;
      }
    for (GeomKernelFn fn : kInterp) {
      Kernel r(&s, g);
      ASSERT_EQ(r.go(fn, full), kStageFilled);
      EXPECT_TRUE(sameBits(r.samples(), want)) << f;
    }
  }
}

TEST(Resample, DescribesTheBlockAndMarksInvalidSamples) {
  Source s = makeSource(8, 6, 2, false);
  s.img[28] = -DBL_MAX;  // an excluded sample is copied like any other
  Kernel r(&s, geom(2, 2, 0));
  const CellAreaRequest req{3, 2, 3, 2, 10, 8, 0};
  ASSERT_EQ(r.go(__geom_nearest, req), kStageFilled);
  EXPECT_EQ(r.dst.x0, 3);
  EXPECT_EQ(r.dst.y0, 2);
  EXPECT_EQ(r.dst.fullW, 10);
  EXPECT_EQ(r.dst.fullH, 8);
  EXPECT_EQ(r.dst.regionW, 10);
  EXPECT_EQ(r.dst.request.placeX, 3);
  EXPECT_EQ(r.dst.ready, 1u);
  EXPECT_EQ(r.dst.changed, 1u);
  EXPECT_EQ(r.dst.type & kDtFloat64, kDtFloat64);
  EXPECT_EQ(r.dst.invalidFlag, 0u);
  EXPECT_EQ(r.samples()[4 * 10 + 5], -DBL_MAX);

  // A corner beyond the source: substrate there, and the block is marked.
  const CellAreaRequest beyond{12, 0, 12, 0, 6, 4, 0};
  ASSERT_EQ(r.go(__geom_nearest, beyond), kStageFilled);
  std::vector<double> got = r.samples();
  EXPECT_EQ(got[0], s.img[6]);
  EXPECT_EQ(got[5], -DBL_MAX);
  EXPECT_EQ(r.dst.invalidFlag, 1u);
  EXPECT_EQ(r.dst.invalidValue, -DBL_MAX);

  // An ordinary substrate fills the same samples and leaves the block unmarked...
  const double zero = 0.0;
  r.substrate = &zero;
  ASSERT_EQ(r.go(__geom_nearest, beyond), kStageFilled);
  EXPECT_EQ(r.samples()[5], 0.0);
  EXPECT_EQ(r.dst.invalidFlag, 0u);
  // ...but a rotated block is always marked with its substrate.
  GeomParams rot = geom(1, 1, 30);
  rot.centreX = 4, rot.centreY = 3;
  Kernel rr(&s, rot);
  rr.substrate = &zero;
  ASSERT_EQ(rr.go(__geom_bilinear, CellAreaRequest{2, 2, 2, 2, 4, 2, 0}), kStageFilled);
  EXPECT_EQ(rr.dst.invalidFlag, 1u);
  EXPECT_EQ(rr.dst.invalidValue, 0.0);
}

TEST(Resample, BilinearBorders) {
  Source s;
  s.W = 4, s.H = 1;
  s.img = {1.0, 3.0, 7.0, 15.0};
  Kernel r(&s, geom(2, 1, 0));
  ASSERT_EQ(r.go(__geom_bilinear, CellAreaRequest{0, 0, 0, 0, 8, 1, 0}), kStageFilled);
  std::vector<double> got = r.samples();
  EXPECT_EQ(got[0], 1.0 - 0.25 * 2.0);  // before the first centre: extrapolated
  EXPECT_EQ(got[1], 1.0 + 0.25 * 2.0);
  EXPECT_EQ(got[6], 7.0 + 0.75 * 8.0);
  // From the last centre on: the last sample.
  EXPECT_EQ(got[7], 15.0);
  // Further out: the substrate.
  ASSERT_EQ(r.go(__geom_bilinear, CellAreaRequest{8, 0, 8, 0, 2, 1, 0}), kStageFilled);
  got = r.samples();
  EXPECT_EQ(got[0], 15.0);
  EXPECT_EQ(got[1], -DBL_MAX);
}

TEST(Resample, BicubicOnAConstantImage) {
  Source s;
  s.W = 12, s.H = 10;
  s.img.assign(120, 5.0);
  for (double a : {0.0, 30.0}) {
    GeomParams g = geom(1.7, 1.3, a);
    g.centreX = 10, g.centreY = 6.5;
    const CellAreaRequest req{0, 0, 0, 0, 20, 13, 0};
    for (GeomKernelFn fn : {__geom_bicubic_averaging, __geom_bicubic_accurate}) {
      Kernel r(&s, g);
      ASSERT_EQ(r.go(fn, req), kStageFilled);
      for (double v : r.samples()) {
        if (v != -DBL_MAX) {
          EXPECT_NEAR(v, 5.0, 1e-13);
        }
      }
    }
  }
  // "Bicubic" repeats the edge and does not normalise: constant within single-precision
  // weights, except before the first sample centre, where the weights fall short: towards
  // 47/48 as the fraction nears -0.5.
  Kernel r(&s, geom(1e6, 1, 0));
  ASSERT_EQ(r.go(__geom_bicubic, CellAreaRequest{0, 0, 0, 0, 1, 10, 0}), kStageFilled);
  for (double v : r.samples()) EXPECT_NEAR(v / 5.0, 47.0 / 48.0, 1e-5);
  Kernel e(&s, geom(1.7, 1.3, 0));
  ASSERT_EQ(e.go(__geom_bicubic, CellAreaRequest{5, 5, 5, 5, 15, 8, 0}), kStageFilled);
  for (double v : e.samples()) EXPECT_NEAR(v, 5.0, 5e-6);
}

// Two halves of a request give the same samples as the whole, in every mode.
TEST(Resample, TilesJoinWithoutSeams) {
  Source s = makeSource(23, 17, 3, true);
  struct Geo {
    double sx, sy, angle;
    bool fx, fy;
    uint32_t order;
    int32_t w, h;
  };
  const Geo geos[] = {
      {2.3, 1.7, 0, false, false, 1, 53, 29},  {0.6, 0.45, 0, false, false, 1, 14, 8},
      {1.5, 1.0, 0, false, true, 1, 35, 17},   {1.2, 1.2, 30, false, false, 1, 35, 32},
      {0.9, 1.4, -75, true, false, 0, 30, 35}, {3.0, 3.0, 90, false, false, 1, 51, 69},
  };
  for (const Geo& geo : geos) {
    GeomParams g = geom(geo.sx, geo.sy, geo.angle, geo.fx, geo.fy, geo.order);
    g.centreX = geo.w * 0.5, g.centreY = geo.h * 0.5;
    for (GeomKernelFn fn : kAll) {
      Kernel whole(&s, g);
      ASSERT_EQ(whole.go(fn, CellAreaRequest{0, 0, 0, 0, geo.w, geo.h, 0}), kStageFilled);
      const std::vector<double> all = whole.samples();
      for (int32_t cut : {1, geo.h / 3, geo.h / 2}) {
        Kernel top(&s, g), bottom(&s, g);
        ASSERT_EQ(top.go(fn, CellAreaRequest{0, 0, 0, 0, geo.w, cut, 0}), kStageFilled);
        ASSERT_EQ(bottom.go(fn, CellAreaRequest{0, cut, 0, cut, geo.w, geo.h - cut, 0}), kStageFilled);
        std::vector<double> joined = top.samples();
        const std::vector<double> b = bottom.samples();
        joined.insert(joined.end(), b.begin(), b.end());
        EXPECT_TRUE(sameBits(joined, all)) << geo.sx << " " << geo.angle << " rows " << cut;
      }
      for (int32_t cut : {geo.w / 2, geo.w - 2}) {
        Kernel left(&s, g), right(&s, g);
        ASSERT_EQ(left.go(fn, CellAreaRequest{0, 0, 0, 0, cut, geo.h, 0}), kStageFilled);
        ASSERT_EQ(right.go(fn, CellAreaRequest{cut, 0, cut, 0, geo.w - cut, geo.h, 0}), kStageFilled);
        const std::vector<double> l = left.samples(), rr = right.samples();
        bool same = true;
        for (int32_t y = 0; y < geo.h; ++y) {
          same &= std::memcmp(&l[y * cut], &all[y * geo.w], sizeof(double) * cut) == 0;
          same &= std::memcmp(&rr[y * (geo.w - cut)], &all[y * geo.w + cut], sizeof(double) * (geo.w - cut)) == 0;
        }
        EXPECT_TRUE(same) << geo.sx << " " << geo.angle << " columns " << cut;
      }
    }
  }
}

TEST(Resample, Failures) {
  Source s = makeSource(16, 16, 4, false);
  zolktest::LogCapture log;
  // More samples than a block may hold, or a negative size: refused, never wrapped.
  Kernel big(&s, geom(2, 2, 0));
  EXPECT_EQ(big.go(__geom_nearest, CellAreaRequest{0, 0, 0, 0, 4096, 4096, 0}), kStageNoBlock);
  EXPECT_EQ(big.dst.width, 0);
  EXPECT_EQ(big.dst.data, nullptr);
  EXPECT_EQ(big.go(__geom_bilinear, CellAreaRequest{0, 0, 0, 0, -5, 4, 0}), kStageNoBlock);
  EXPECT_EQ(big.go(__geom_bicubic, CellAreaRequest{0, 0, 0, 0, 0x7fffffff, 0x7fffffff, 0}), kStageNoBlock);
  EXPECT_NE(log.text().find("large size"), std::string::npos);

  // A rectangle that maps to no source pixel.
  GeomParams rot = geom(1, 1, 30);
  Kernel far(&s, rot);
  EXPECT_EQ(far.go(__geom_bilinear, CellAreaRequest{0, 0, 5000, 5000, 4, 4, 0}), kStageNoSource);

  // No input from the chain.
  Kernel none(&s, geom(2, 2, 0));
  none.args.io.chainRun = [](void*, CellAreaRequest*) -> CellDataBlock* { return nullptr; };
  EXPECT_EQ(none.go(__geom_nearest, CellAreaRequest{0, 0, 0, 0, 4, 4, 0}), kStageNotMine);

  // Delivered blocks without samples, or holding fewer than they claim: all substrate.
  static CellDataBlock empty;
  empty = CellDataBlock{};
  empty.fullW = 0, empty.fullH = 5;
  static double few[4];
  static CellDataBlock liar;
  liar = CellDataBlock{};
  liar.data = liar.base = few, liar.capacity = sizeof few;
  liar.fullW = 10, liar.fullH = 10;
  for (CellDataBlock* b : {&empty, &liar}) {
    Kernel r(&s, geom(1, 1, 10));
    r.args.io.user = b;
    r.args.io.chainRun = [](void* u, CellAreaRequest*) { return static_cast<CellDataBlock*>(u); };
    for (GeomKernelFn fn : kAll) {
      ASSERT_EQ(r.go(fn, CellAreaRequest{0, 0, 0, 0, 6, 5, 0}), kStageFilled);
      for (double v : r.samples()) EXPECT_EQ(v, -DBL_MAX);
    }
  }

  // A geometry that is not a number maps nowhere: substrate, no crash.
  GeomParams g = geom(2, 2, 0);
  g.factorX = NAN;
  Kernel nan(&s, g);
  for (GeomKernelFn fn : kAll) {
    ASSERT_EQ(nan.go(fn, CellAreaRequest{0, 0, 0, 0, 8, 8, 0}), kStageFilled);
    for (double v : nan.samples()) EXPECT_EQ(v, -DBL_MAX);
  }
  // An empty request fills an empty block.
  Kernel zero(&s, geom(2, 2, 0));
  EXPECT_EQ(zero.go(__geom_bicubic_accurate, CellAreaRequest{0, 0, 0, 0, 0, 7, 0}), kStageFilled);
  EXPECT_EQ(zero.dst.fullW, 0);
}

// A source area larger than the pull bound comes in parts that stay within it, and the
// samples are those of one pull of the whole area, bit for bit, in every mode: reductions
// scaled, mirrored and rotated, magnifications too. A scaled reduction reads only rows that it
// samples (nearest neighbour: one per output row), not every row of its area.
TEST(Resample, LargeAreasComeInBoundedParts) {
  Source s = makeSource(400, 300, 11, true);
  struct Geo {
    double sx, sy, angle;
    bool fx, fy;
  };
  const Geo geos[] = {
      {0.1, 0.1, 0, false, false}, {0.07, 0.13, 0, false, true}, {0.5, 0.25, 0, true, false},
      {0.1, 0.1, 30, false, false}, {0.3, 0.2, -120, true, true}, {1.5, 1.5, 0, false, false},
  };
  constexpr uint64_t kBound = 4000;  // more than one output row's rows, far less than the area
  const double substrate = -7.5;
  for (const Geo& geo : geos) {
    GeomParams g = geom(geo.sx, geo.sy, geo.angle, geo.fx, geo.fy);
    const double c = std::fabs(g.cosine), sn = std::fabs(g.sine);
    const int32_t w = std::min(200, static_cast<int32_t>(std::ceil(c * s.W * g.scaleX + sn * s.H * g.scaleY)));
    const int32_t h = std::min(150, static_cast<int32_t>(std::ceil(sn * s.W * g.scaleX + c * s.H * g.scaleY)));
    g.centreX = w * 0.5, g.centreY = h * 0.5;
    for (int m = 0; m < 5; ++m) {
      const std::string what = "mode " + std::to_string(m) + " scale " + std::to_string(geo.sx) + " angle " +
                               std::to_string(geo.angle);
      Kernel whole(&s, g), parts(&s, g);
      whole.substrate = parts.substrate = &substrate;
      whole.args.pullMax = UINT64_MAX;
      parts.args.pullMax = kBound;
      s.largest = 0, s.rowsRead = 0, s.pulls = 0;
      ASSERT_EQ(whole.go(kAll[m], CellAreaRequest{0, 0, 0, 0, w, h, 0}), kStageFilled) << what;
      const int64_t wholeRows = s.rowsRead;
      s.largest = 0, s.rowsRead = 0, s.pulls = 0;
      ASSERT_EQ(parts.go(kAll[m], CellAreaRequest{0, 0, 0, 0, w, h, 0}), kStageFilled) << what;
      EXPECT_GT(s.pulls, 1) << what;
      EXPECT_LE(s.largest, int64_t{kBound}) << what << " pulled " << s.largest;
      EXPECT_TRUE(sameBits(parts.samples(), whole.samples())) << what;
      EXPECT_EQ(parts.dst.invalidFlag, whole.dst.invalidFlag) << what;
      // Sample rows farther apart than the interpolating samplers reach.
      if (geo.angle == 0.0 && geo.sy < 0.15) {
        if (m == 0) {
          EXPECT_EQ(s.rowsRead, h) << what;
        }
        EXPECT_LT(s.rowsRead, wholeRows) << what;
      }
    }
  }
}

// The samplers one pixel at a time, as the frame defines the positions: what the vector loops of
// every level must give bit for bit.
template <class Sampler>
std::vector<double> reference(const Source& src, const GeomParams& g, int32_t w, int32_t h, double k, double sub) {
  using namespace geomframe;
  Src s;
  s.S = src.img.data(), s.W = src.W, s.H = src.H, s.empty = false;  // the whole image as the block
  const Sampler smp(s, sub);
  std::vector<double> out(static_cast<size_t>(w) * h);
  const double Wf = static_cast<double>(src.W), Hf = static_cast<double>(src.H);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      double v;
      if (g.rotated) {
        const double sx = g.flipX ? -1.0 : 1.0, sy = g.flipY ? -1.0 : 1.0, fx = g.factorX, fy = g.factorY;
        const double xc = (Wf * 0.5 + g.shiftX * fx) - k, yc = (Hf * 0.5 + g.shiftY * fy) - k;
        const bool sf = g.order != 0;
        const double dX = (static_cast<double>(x) + 0.5) - g.centreX, dY = (static_cast<double>(y) + 0.5) - g.centreY;
        const double colA = (sf ? g.cosine : g.cosine * fx) * dX, colC = (sf ? g.sine : g.sine * fx) * dX;
        const double rowB = (sf ? g.sine : g.sine * fy) * dY, rowD = (sf ? g.cosine : g.cosine * fy) * dY;
        v = pixelAt(smp, s, xc + (sf ? sx * fx : sx) * (colA - rowB), yc + (sf ? sy * fy : sy) * (colC + rowD), sub);
      } else {
        const AxisPos a = axisPos<Sampler>(x, g.factorX, g.flipX, Wf, k, 0);
        const AxisPos b = axisPos<Sampler>(y, g.factorY, g.flipY, Hf, k, 0);
        v = smp.colOk(a.i) && smp.rowOk(b.i) ? smp.at(smp.row(b.i, b.f), smp.col(a.i, a.f)) : sub;
      }
      out[static_cast<size_t>(y) * w + x] = v;
    }
  }
  return out;
}

// The five modes' references, in the order of kAll.
std::vector<std::vector<double>> references(const Source& s, const GeomParams& g, int32_t w, int32_t h, double sub) {
  return {reference<geomframe::Nearest>(s, g, w, h, 0.0, sub), reference<geomframe::Bilinear>(s, g, w, h, 0.5, sub),
          reference<geomframe::BicubicEdge>(s, g, w, h, 0.5, sub),
          reference<geomframe::BicubicAveraging<geomframe::WeightsTab>>(s, g, w, h, 0.5, sub),
          reference<geomframe::BicubicAveraging<geomframe::WeightsExact>>(s, g, w, h, 0.5, sub)};
}

// Every vector level on the same data: each mode gives the samplers' own sums bit for bit,
// scaled and rotated, mirrored, in both orders, with a substrate, and in blocks large enough to
// be written past the caches.
class ResampleLevels : public zolktest::SimdLevels {};
ZOLK_SIMD_LEVEL_SUITE(ResampleLevels);

TEST_P(ResampleLevels, EveryModeGivesTheSamplersBits) {
  Source s = makeSource(61, 47, 9, true);
  struct Geo {
    double sx, sy, angle;
    bool fx, fy;
    uint32_t order;
  };
  const Geo geos[] = {
      {2.0, 2.0, 0, false, false, 1},    {0.37, 0.61, 0, true, false, 1},  {3.3, 1.7, 0, false, true, 1},
      {1.0, 1.0, 30, false, false, 1},   {2.0, 0.5, -47.3, true, true, 0}, {1.5, 1.5, 90, false, false, 1},
      {0.8, 1.3, 213.7, true, false, 0}, {16.0, 16.0, 0, false, false, 1}, {12.0, 12.0, 30, false, true, 1},
  };
  const double substrate = 0.25;
  for (const Geo& geo : geos) {
    GeomParams g = geom(geo.sx, geo.sy, geo.angle, geo.fx, geo.fy, geo.order);
    const double c = std::fabs(g.cosine), sn = std::fabs(g.sine);
    const int32_t w = static_cast<int32_t>(std::ceil(c * s.W * g.scaleX + sn * s.H * g.scaleY));
    const int32_t h = static_cast<int32_t>(std::ceil(sn * s.W * g.scaleX + c * s.H * g.scaleY));
    g.centreX = w * 0.5, g.centreY = h * 0.5;
    const std::vector<std::vector<double>> want = references(s, g, w, h, substrate);
    for (int m = 0; m < 5; ++m) {
      Kernel k(&s, g);
      k.substrate = &substrate;
      ASSERT_EQ(k.go(kAll[m], CellAreaRequest{0, 0, 0, 0, w, h, 0}), kStageFilled);
      EXPECT_TRUE(sameBits(k.samples(), want[m])) << "mode " << m << " scale " << geo.sx << " angle " << geo.angle;
    }
  }
}

// Rotated positions far outside the block, beyond the range of a 32-bit index, just at its
// edge, or not numbers, give the substrate at every level exactly where the samplers do, while
// the positions near the centre still sample the image: one pixel step of the destination is
// hundreds of millions of source pixels here.
TEST_P(ResampleLevels, FarPositionsGiveTheSamplersBits) {
  Source s = makeSource(61, 47, 5, false);
  const double substrate = -7.5;
  const int32_t w = 23, h = 19;
  // Scales whose step lands beyond 2^31, just below it (the float conversion still fits), at
  // 2^31 after rounding to single precision, and far beyond; then a factor that is not a number.
  const double scales[] = {2e-9, 1.0 / 2147483000.0, 1.0 / 2147483600.0, 1e-300, 0.0};
  for (double scale : scales) {
    for (double angle : {30.0, -90.0}) {
      GeomParams g = geom(2, 2, angle);
      if (scale > 0.0) {
        __geom_scale_set(&g, 0, scale);
        __geom_scale_set(&g, 1, scale);
      } else {
        g.factorX = NAN;
      }
      g.centreX = w * 0.5, g.centreY = h * 0.5;
      const std::vector<std::vector<double>> want = references(s, g, w, h, substrate);
      for (int m = 0; m < 5; ++m) {
        Kernel k(&s, g);
        k.substrate = &substrate;
        ASSERT_EQ(k.go(kAll[m], CellAreaRequest{0, 0, 0, 0, w, h, 0}), kStageFilled);
        EXPECT_TRUE(sameBits(k.samples(), want[m])) << "mode " << m << " scale " << scale << " angle " << angle;
      }
    }
  }
}

// A part of the destination pulls a block that starts inside the source, a source wider than
// 2^15 samples takes the general index path, and a wide destination is written past the caches
// in several blocks per row: all still give the samplers' bits, rotated and scaled, at every
// level.
TEST_P(ResampleLevels, PartsAndWideSourcesGiveTheSamplersBits) {
  struct Case {
    int64_t W, H;
    double scale, angle;
    int32_t x, y, w, h;  // the part asked for; w = 0: the whole destination
  };
  const Case cases[] = {
      {61, 47, 1.7, 30.0, 19, 13, 37, 29}, {61, 47, 0.6, -123.0, 7, 5, 21, 17}, {61, 47, 2.5, 0.0, 33, 41, 50, 31},
      {33000, 3, 0.01, 30.0, 0, 0, 0, 0},  {33000, 3, 0.013, -47.0, 0, 0, 0, 0},
      {33000, 26, 0.25, 1.0, 0, 0, 0, 0},  // rows well inside such a source
      {200, 3, 12.0, 5.0, 0, 0, 0, 0},     // a destination past the caches, several blocks wide
  };
  const double substrate = 0.5;
  for (const Case& c : cases) {
    Source s = makeSource(c.W, c.H, 11, true);
    GeomParams g = geom(c.scale, c.scale, c.angle);
    const double cs = std::fabs(g.cosine), sn = std::fabs(g.sine);
    const int32_t w = static_cast<int32_t>(std::ceil(cs * c.W * g.scaleX + sn * c.H * g.scaleY));
    const int32_t h = static_cast<int32_t>(std::ceil(sn * c.W * g.scaleX + cs * c.H * g.scaleY));
    g.centreX = w * 0.5, g.centreY = h * 0.5;
    const CellAreaRequest part = c.w ? CellAreaRequest{c.x, c.y, c.x, c.y, c.w, c.h, 0}
                                     : CellAreaRequest{0, 0, 0, 0, w, h, 0};
    const std::vector<std::vector<double>> full = references(s, g, w, h, substrate);
    for (int m = 0; m < 5; ++m) {
      std::vector<double> want;
      for (int32_t y = part.y; y < part.y + part.height; ++y)
        for (int32_t x = part.x; x < part.x + part.width; ++x)
          want.push_back(x < w && y < h ? full[m][static_cast<size_t>(y) * w + x] : substrate);
      Kernel k(&s, g);
      k.substrate = &substrate;
      ASSERT_EQ(k.go(kAll[m], part), kStageFilled);
      EXPECT_TRUE(sameBits(k.samples(), want)) << "mode " << m << " source " << c.W << " angle " << c.angle;
    }
  }
}

TEST(Resample, ModeTable) {
  EXPECT_STREQ(kGeomModeDefault.name, "Nearest Neighbour");
  const char* names[] = {"Bilinear", "Bicubic [Accurate]", "Bicubic [Averaging]", "Bicubic"};
  const int32_t numbers[] = {3, 1, 1, 2};
  int n = 0;
  for (const GeomMode* const* m = kGeomModeList; *m; ++m, ++n) {
    EXPECT_STREQ((*m)->name, names[n]);
    EXPECT_EQ((*m)->number, numbers[n]);
  }
  EXPECT_EQ(n, 4);
}

}  // namespace

namespace {

// The map of a geometry, applied to the middle of output pixel (x, y): the source position.
void mapped(const PixelMap& m, int64_t x, int64_t y, double* u, double* v) {
  const double ex = static_cast<double>(x) + 0.5, ey = static_cast<double>(y) + 0.5;
  *u = m.xx * ex + m.xy * ey + m.x0;
  *v = m.yx * ex + m.yy * ey + m.y0;
}

}  // namespace

// The pixel map says where each output pixel comes from: over a source whose every pixel holds
// its own index, the nearest kernel's sample at each output pixel is the source pixel that
// holds the mapped position, for both orders, flips, turns, scales, shifts and placements.
TEST(Resample, PixelMapIsWhereTheNearestKernelSamples) {
  constexpr int64_t W = 37, H = 23;
  Source s;
  s.W = W, s.H = H;
  for (int64_t i = 0; i < W * H; ++i) s.img.push_back(static_cast<double>(i));
  struct Case {
    const char* name;
    double sx, sy, angle;
    bool flipX, flipY;
    uint32_t order;
    double shiftX, shiftY;  // of the source centre, output pixels
    double centreX, centreY;
    int32_t outW, outH;
  };
  const Case cases[] = {
      {"flip V", 1, 1, 0, false, true, 1, 0, 0, 18.5, 11.5, W, H},
      {"flip H", 1, 1, 0, true, false, 1, 0, 0, 18.5, 11.5, W, H},
      {"scale 2", 2, 2, 0, false, false, 1, 0, 0, 37, 23, 2 * W, 2 * H},
      {"scale 0.5 x 3 flipped", 0.5, 3, 0, true, true, 1, 0, 0, 9, 34.5, 19, 69},
      {"turn 90", 1, 1, 90, false, false, 1, 0, 0, 11.5, 18.5, H, W},
      {"turn -90 rotate->scale", 1, 1, -90, false, false, 0, 0, 0, 11.5, 18.5, H, W},
      {"turn 30", 1, 1, 30, false, false, 1, 0, 0, 21.75, 19.5, 44, 39},
      {"turn 30 scale 2 x 1.5 flip H", 2, 1.5, 30, true, false, 1, 0, 0, 40.2, 33.1, 80, 67},
      {"turn 200 rotate->scale scale 0.7", 0.7, 0.7, 200, false, true, 0, 0, 0, 15, 10, 30, 21},
      {"turn 45 shifted", 1, 1, 45, false, false, 1, 3.25, -2.5, 24, 24, 48, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeomParams g = geom(c.sx, c.sy, c.angle, c.flipX, c.flipY, c.order);
    g.shiftX = c.shiftX, g.shiftY = c.shiftY;
    g.centreX = c.centreX, g.centreY = c.centreY;
    PixelMap m;
    const int32_t size[2] = {static_cast<int32_t>(W), static_cast<int32_t>(H)};
    __geom_pixel_map(&g, size, &m);
    Kernel k(&s, g);
    const double outside = -1.0;
    k.substrate = &outside;
    // Placed away from the origin, as a tile of a larger request is.
    ASSERT_EQ(k.go(__geom_nearest, {3, 2, 3, 2, c.outW - 3, c.outH - 2, 0}), kStageFilled);
    const std::vector<double> got = k.samples();
    int checked = 0;
    for (int64_t y = 2; y < c.outH; ++y) {
      for (int64_t x = 3; x < c.outW; ++x) {
        double u = 0, v = 0;
        mapped(m, x, y, &u, &v);
        const double value = got[static_cast<size_t>((y - 2) * (c.outW - 3) + (x - 3))];
        // The kernel rounds positions to single precision: a position within a rounding of a
        // pixel's edge may fall on either side of it.
        auto sides = [](double p) {
          const double r = std::round(p);
          if (std::fabs(p - r) < 1e-4)
            return std::vector<int64_t>{static_cast<int64_t>(r) - 1, static_cast<int64_t>(r)};
          return std::vector<int64_t>{static_cast<int64_t>(std::floor(p))};
        };
        std::vector<double> want;
        for (int64_t i : sides(u))
          for (int64_t j : sides(v))
            want.push_back(i >= 0 && i < W && j >= 0 && j < H ? static_cast<double>(j * W + i) : outside);
        ASSERT_NE(std::find(want.begin(), want.end(), value), want.end())
            << "output " << x << "," << y << " holds " << value << ", mapped to " << u << "," << v;
        if (value != outside) ++checked;
      }
    }
    EXPECT_GT(checked, W * H / 4);
  }
}
