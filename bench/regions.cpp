// Speed of the plane geometry and the slice statistics, beside their peers on one core:
// ellipse regions of heights 100, 1000 and 4000; scan conversion of a 1000-vertex polygon
// (cv::fillPoly into an 8-bit image beside it); union and subtraction of two regions of about
// 10^4 rectangles (pixman's region32 beside them); the statistics of 8 Mi samples.
// np.sort + np.histogram over 8 Mi samples come from regions_peers.py, run at the end.
#include <benchmark/benchmark.h>

#include "bench/support/peer_main.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "proc/slice/slice_stat.h"
#include "sobj/region/region.h"

#if defined(ZOLK_HAVE_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#if defined(ZOLK_HAVE_PIXMAN)
#include <pixman.h>
#endif

namespace {

void BM_Ellipse(benchmark::State& state) {
  const int32_t h = static_cast<int32_t>(state.range(0));
  Region r;
  for (auto _ : state) {
    Region* got = RegionEllipse(&r, 0, 0, h, h, h, h);
    benchmark::DoNotOptimize(got);
  }
  state.counters["rects"] = r.count;
  RegionFree(&r);
}

// A star of 1000 vertices in a 1000 x 1000 area: spikes give many crossings per row.
std::vector<float> star() {
  std::vector<float> p;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
  for (int i = 0; i < 1000; ++i) {
    const double a = 2 * M_PI * i / 1000;
    const double rad = (i % 2 ? 490.0 : 250.0) + jitter(rng) * 100;
    p.push_back(static_cast<float>(500 + rad * std::cos(a)));
    p.push_back(static_cast<float>(500 + rad * std::sin(a)));
  }
  return p;
}

void BM_PolygonFill(benchmark::State& state) {
  const std::vector<float> p = star();
  const uint32_t n[] = {1000};
  Region r;
  for (auto _ : state) benchmark::DoNotOptimize(RegionFillPolygon(&r, p.data(), n, 1, static_cast<int>(state.range(0))));
  state.counters["rects"] = r.count;
  RegionFree(&r);
}

// Jittered cells of a 100 x 100 grid: about 10^4 rectangles whose tops differ within a row.
std::vector<RegionRect> cells(uint32_t seed, int shift) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(0, 3);
  std::vector<RegionRect> v;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const int l = x * 10 + shift + d(rng), t = y * 10 + shift + d(rng);
      v.push_back(RegionRect{l, t, l + 4 + d(rng), t + 4 + d(rng)});
    }
  return v;
}

// Union of a range of rectangles, halves first: n log n instead of one at a time.
void unionOf(Region* out, const RegionRect* r, size_t n) {
  if (n == 1) {
    RegionAddRect(out, r[0]);
    return;
  }
  Region a, b;
  unionOf(&a, r, n / 2);
  unionOf(&b, r + n / 2, n - n / 2);
  RegionUnion(out, &a, &b);
  RegionFree(&a);
  RegionFree(&b);
}

struct Operands {
  Region a, b;
  std::vector<RegionRect> ra, rb;
  Operands() : ra(cells(1, 0)), rb(cells(2, 3)) {
    unionOf(&a, ra.data(), ra.size());
    unionOf(&b, rb.data(), rb.size());
  }
};

const Operands& operands() {
  static Operands o;
  return o;
}

void BM_RegionOp(benchmark::State& state) {
  const Operands& o = operands();
  Region out;
  for (auto _ : state) {
    if (state.range(0))
      RegionSubtract(&out, &o.a, &o.b);
    else
      RegionUnion(&out, &o.a, &o.b);
    benchmark::DoNotOptimize(out.count);
  }
  state.counters["in"] = o.a.count;
  state.counters["out"] = out.count;
  RegionFree(&out);
}

#if defined(ZOLK_HAVE_PIXMAN)
void BM_PixmanOp(benchmark::State& state) {
  const Operands& o = operands();
  auto boxes = [](const std::vector<RegionRect>& v) {
    std::vector<pixman_box32_t> b;
    for (const RegionRect& r : v) b.push_back({r.left, r.top, r.right, r.bottom});
    return b;
  };
  auto ba = boxes(o.ra), bb = boxes(o.rb);
  pixman_region32_t a, b, out;
  pixman_region32_init_rects(&a, ba.data(), static_cast<int>(ba.size()));
  pixman_region32_init_rects(&b, bb.data(), static_cast<int>(bb.size()));
  pixman_region32_init(&out);
  for (auto _ : state) {
    if (state.range(0))
      pixman_region32_subtract(&out, &a, &b);
    else
      pixman_region32_union(&out, &a, &b);
    benchmark::DoNotOptimize(out.data);
  }
  state.counters["in"] = pixman_region32_n_rects(&a);
  state.counters["out"] = pixman_region32_n_rects(&out);
  pixman_region32_fini(&a);
  pixman_region32_fini(&b);
  pixman_region32_fini(&out);
}
#endif

#if defined(ZOLK_HAVE_OPENCV)
void BM_CvFillPoly(benchmark::State& state) {
  const std::vector<float> p = star();
  std::vector<cv::Point> pts;
  for (size_t i = 0; i < p.size(); i += 2)
    pts.push_back(cv::Point(static_cast<int>(std::floor(p[i])), static_cast<int>(std::floor(p[i + 1]))));
  cv::Mat img(1000, 1000, CV_8UC1, cv::Scalar(0));
  std::vector<std::vector<cv::Point>> polys{pts};
  for (auto _ : state) {
    cv::fillPoly(img, polys, cv::Scalar(255));
    benchmark::DoNotOptimize(img.data);
  }
}
#endif

constexpr uint32_t kStatW = 2048, kStatH = 4096;  // 8 Mi samples: a whole block

const std::vector<double>& statSamples() {
  static std::vector<double> v = [] {
    std::vector<double> s(size_t{kStatW} * kStatH);
    std::mt19937_64 rng(5);
    std::normal_distribution<double> d(1000, 50);
    for (double& x : s) x = d(rng);
    return s;
  }();
  return v;
}

void BM_Statistics(benchmark::State& state) {
  SliceSamples src;
  src.data = statSamples().data();
  src.width = kStatW;
  src.height = kStatH;
  src.stride = kStatW;
  const SliceRect all{0, 0, kStatW, kStatH};
  SliceArea area;
  area.rects = &all;
  area.count = 1;
  area.bounds = all;
  SliceStatTask task;
  SliceStatValues v;
  SliceStatWork w;
  for (auto _ : state) benchmark::DoNotOptimize(__stat_Average(&v, &w, &src, &area, &task));
  state.counters["bins"] = v.bins;
  __stat_WorkFree(&w);
}

void registerAll() {
  for (int h : {100, 1000, 4000})
    benchmark::RegisterBenchmark(("region/ellipse/" + std::to_string(h)).c_str(), BM_Ellipse)
        ->Arg(h)
        ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("region/polygon1000/evenodd", BM_PolygonFill)->Arg(kRegionEvenOdd)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("region/polygon1000/winding", BM_PolygonFill)->Arg(kRegionWinding)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("region/union10k", BM_RegionOp)->Arg(0)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("region/subtract10k", BM_RegionOp)->Arg(1)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("slice/statistics/8Mi", BM_Statistics)->Unit(benchmark::kMillisecond);
#if defined(ZOLK_HAVE_OPENCV)
  cv::setNumThreads(1);
  benchmark::RegisterBenchmark("opencv/fillPoly1000", BM_CvFillPoly)->Unit(benchmark::kMicrosecond);
#endif
#if defined(ZOLK_HAVE_PIXMAN)
  benchmark::RegisterBenchmark("pixman/union10k", BM_PixmanOp)->Arg(0)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("pixman/subtract10k", BM_PixmanOp)->Arg(1)->Unit(benchmark::kMicrosecond);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // numpy's sort and histogram of as many samples, from the script beside this file.
  return benchMainWithPeers(argc, argv, registerAll, __FILE__, "regions_peers.py", "ZOLK_BENCH_NO_NUMPY");
}
