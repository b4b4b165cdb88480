// Speed of the processing kernels over a 2048 x 2048 block of doubles, beside OpenCV on one
// core: the five resampling modes at scale 2 and at 30 degrees, every 3x3 convolution, and
// range + transfer function 0 + the grey palette into 8-bit RGB. scipy.ndimage's timings
// come from kernels_peers.py, run at the end when the system interpreter is there.
#include <benchmark/benchmark.h>

#include "bench/support/peer_main.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "flow/cellblock.h"
#include "proc/bitmap/palette.h"
#include "proc/bitmap/range.h"
#include "proc/bitmap/transfer.h"
#include "proc/convolve/convolver.h"
#include "proc/geom/resample.h"
#include "util/block.h"

#if defined(ZOLK_HAVE_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kSide = 2048;
constexpr int kTileSamples = 4 * 1024 * 1024;  // a request stays well inside a block's limit

const std::vector<double>& image() {
  static std::vector<double> img = [] {
    std::vector<double> v(size_t{kSide} * kSide);
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> d(0.0, 1000.0);
    for (double& x : v) x = d(rng);
    return v;
  }();
  return img;
}

// The whole image as one delivered block: the kernels see the full source.
CellDataBlock* pullWhole(void*, CellAreaRequest*) {
  static CellDataBlock b = [] {
    CellDataBlock blk;
    blk.data = const_cast<double*>(image().data());
    blk.fullW = blk.fullH = kSide;
    blk.channels = 1;
    return blk;
  }();
  return &b;
}

// Samples written per second, in millions.
void mpixRate(benchmark::State& st, double samples) {
  st.counters["Mpix/s"] =
      benchmark::Counter(samples, benchmark::Counter::kIsIterationInvariantRate, benchmark::Counter::kIs1000);
}

struct Geometry {
  const char* name;
  double scale, angle;
};
constexpr Geometry kGeometries[] = {{"scale2", 2.0, 0.0}, {"rot30", 1.0, 30.0}};

void outputSize(const GeomParams& g, int& w, int& h) {
  const double c = std::fabs(g.cosine), s = std::fabs(g.sine);
  w = static_cast<int>(std::ceil(c * kSide * g.scaleX + s * kSide * g.scaleY - 1e-7));
  h = static_cast<int>(std::ceil(s * kSide * g.scaleX + c * kSide * g.scaleY - 1e-7));
}

void BM_Resample(benchmark::State& st, GeomKernelFn fn, Geometry geo) {
  GeomParams g;
  __geom_params_init(&g);
  __geom_scale_set(&g, 0, geo.scale);
  __geom_scale_set(&g, 1, geo.scale);
  __geom_angle_set(&g, geo.angle);
  int w, h;
  outputSize(g, w, h);
  g.centreX = w * 0.5, g.centreY = h * 0.5;
  CellDataBlock dst;
  GeomKernelArgs args;
  args.io = {&dst, pullWhole, nullptr};
  args.geom = &g;
  args.srcSize[0] = args.srcSize[1] = kSide;
  const int rows = kTileSamples / w;
  for (auto _ : st) {
    for (int y = 0; y < h; y += rows) {
      CellAreaRequest r{0, y, 0, y, w, std::min(rows, h - y), 0};
      if (fn(&args, &r) != 0) st.SkipWithError("kernel failed");
      benchmark::DoNotOptimize(dst.data);
    }
  }
  mpixRate(st, double(w) * h);
  __BlockFreeClear(&dst);
}

void BM_Convolve(benchmark::State& st, int kernel) {
  ConvProcessFn process = nullptr;
  ConvLocal* local = __convolver_local_new(&process);
  while (__convolver_prev(local, 3)) {
  }
  for (int k = 0; k < kernel; ++k) __convolver_next(local, 3);
  CellDataBlock dst;
  ConvStageArgs args;
  args.io = {&dst, pullWhole, nullptr};
  args.local = local;
  for (auto _ : st) {
    CellAreaRequest r{0, 0, 0, 0, kSide, kSide, 0};
    if (process(&args, &r) != 0) st.SkipWithError("convolution failed");
    benchmark::DoNotOptimize(dst.data);
  }
  mpixRate(st, double(kSide) * kSide);
  __BlockFreeClear(&dst);
  __convolver_local_free(local);
}

void BM_Bitmap(benchmark::State& st) {
  RangeState r;
  const uint32_t one = 1;
  __range_init(nullptr, &r, 0, &one);
  const double pair[2] = {0.0, 1000.0};
  __range_set(&r, pair);
  __BlockEnsure(&r.rowBuf, kSide * sizeof(double));
  PaletteState p;
  __palette_init(nullptr, &p, 0);
  std::vector<uint8_t> out(size_t{kSide} * kSide * 3);
  const double* src = image().data();
  for (auto _ : st) {
    for (int j = 0; j < kSide; ++j) {
      r.func->fn(src + size_t{kSide} * j, kSide, &r);
      p.row(out.data() + size_t{kSide} * 3 * j, kSide, static_cast<const double*>(r.rowBuf.data), &p);
    }
    benchmark::DoNotOptimize(out.data());
  }
  mpixRate(st, double(kSide) * kSide);
  __range_free(&r);
}

#if defined(ZOLK_HAVE_OPENCV)
cv::Mat cvImage() { return cv::Mat(kSide, kSide, CV_64F, const_cast<double*>(image().data())); }

void BM_CvResize(benchmark::State& st, int interp) {
  cv::Mat src = cvImage(), dst;
  for (auto _ : st) {
    cv::resize(src, dst, cv::Size(2 * kSide, 2 * kSide), 0, 0, interp);
    benchmark::DoNotOptimize(dst.data);
  }
  mpixRate(st, 4.0 * kSide * kSide);
}

void BM_CvWarp(benchmark::State& st, int interp) {
  GeomParams g;
  __geom_params_init(&g);
  __geom_angle_set(&g, 30.0);
  int w, h;
  outputSize(g, w, h);
  // Destination to source, about the centres, as the kernels map.
  cv::Mat m = (cv::Mat_<double>(2, 3) << g.cosine, -g.sine, kSide * 0.5 - g.cosine * w * 0.5 + g.sine * h * 0.5, g.sine,
               g.cosine, kSide * 0.5 - g.sine * w * 0.5 - g.cosine * h * 0.5);
  cv::Mat src = cvImage(), dst;
  for (auto _ : st) {
    cv::warpAffine(src, dst, m, cv::Size(w, h), interp | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar(0));
    benchmark::DoNotOptimize(dst.data);
  }
  mpixRate(st, double(w) * h);
}

void BM_CvFilter2D(benchmark::State& st) {
  cv::Mat src = cvImage(), dst;
  cv::Mat k = (cv::Mat_<double>(3, 3) << 0, -1, 0, -1, 5, -1, 0, -1, 0);
  for (auto _ : st) {
    cv::filter2D(src, dst, CV_64F, k);
    benchmark::DoNotOptimize(dst.data);
  }
  mpixRate(st, double(kSide) * kSide);
}
#endif

void registerAll() {
  for (const Geometry& geo : kGeometries) {
    benchmark::RegisterBenchmark((std::string("resample/") + kGeomModeDefault.name + "/" + geo.name).c_str(),
                                 BM_Resample, kGeomModeDefault.process, geo)
        ->Unit(benchmark::kMillisecond);
    for (const GeomMode* const* m = kGeomModeList; *m; ++m)
      benchmark::RegisterBenchmark((std::string("resample/") + (*m)->name + "/" + geo.name).c_str(), BM_Resample,
                                   (*m)->process, geo)
          ->Unit(benchmark::kMillisecond);
  }
  for (int k = 0; k < kConvKernelCount; ++k)
    benchmark::RegisterBenchmark((std::string("convolve/") + kConvKernels[k].name).c_str(), BM_Convolve, k)
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bitmap/range+f0+Grey/rgb8", BM_Bitmap)->Unit(benchmark::kMillisecond);
#if defined(ZOLK_HAVE_OPENCV)
  cv::setNumThreads(1);
  const struct {
    const char* name;
    int interp;
  } cvModes[] = {
      {"INTER_NEAREST", cv::INTER_NEAREST}, {"INTER_LINEAR", cv::INTER_LINEAR}, {"INTER_CUBIC", cv::INTER_CUBIC}};
  for (const auto& m : cvModes) {
    benchmark::RegisterBenchmark((std::string("opencv/resize/") + m.name + "/scale2").c_str(), BM_CvResize, m.interp)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("opencv/warpAffine/") + m.name + "/rot30").c_str(), BM_CvWarp, m.interp)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("opencv/filter2D/CV_64F", BM_CvFilter2D)->Unit(benchmark::kMillisecond);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // scipy.ndimage on the same geometry, from the script beside this file.
  return benchMainWithPeers(argc, argv, registerAll, __FILE__, "kernels_peers.py", "ZOLK_BENCH_NO_SCIPY");
}
