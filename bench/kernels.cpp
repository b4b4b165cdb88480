// Speed of the processing kernels over a 2048 x 2048 image of doubles (ZOLK_BENCH_SIDE sets
// another side), in interleaved pairs with OpenCV (one thread) and scipy.ndimage: the five
// resampling modes at scale 2 and at 30 degrees about the centre, three 3x3 convolutions, and
// range + transfer function 0 + the grey palette into 8-bit RGB. Both sides write the whole
// output image: ours in requests of at most 4 Mi samples, each written in place into its part of
// one output buffer, as OpenCV writes its reused destination. OpenCV's rotation matrix and
// scipy's grids carry the half-pixel terms, so every side samples the same positions.
//
// The bicubic modes are uniform cubic B-splines without a prefilter, the function scipy's
// spline order 3 computes with prefilter=False; OpenCV's cubic is another function (an
// interpolating cubic), so the bicubic modes are compared with scipy only.
//
// Vector width: by default both sides use the widest the machine has. Run with ZOLK_SIMD=sse2
// and OpenCV's dispatch limited to its SSE2 baseline to compare at equal width (OPENCV_CPU_DISABLE
// naming every level above it: SSE3, SSSE3, SSE4.1, SSE4.2, POPCNT, FP16, AVX, FMA3, AVX2 and the
// AVX-512 ones); scripts/bench.sh runs both. The first line tells the level of each side.
//
// Before the timing, the accuracy of the rotated nearest and bilinear modes, ours and OpenCV's,
// against exact geometry at that level (always over a 4096 x 4096 image; see accuracyReport).
#include "bench/support/pairs.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dconv/simd.h"
#include "flow/cellblock.h"
#include "proc/bitmap/palette.h"
#include "proc/bitmap/range.h"
#include "proc/bitmap/transfer.h"
#include "proc/convolve/convolver.h"
#include "proc/geom/resample.h"
#include "proc/stage_io.h"
#include "util/block.h"

#if defined(ZOLK_HAVE_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// The image's side: 2048, or the environment's ZOLK_BENCH_SIDE (4096 gives a source of 128 MiB,
// far past the caches).
const int kSide = [] {
  const char* e = std::getenv("ZOLK_BENCH_SIDE");
  return e && std::atoi(e) > 0 ? std::atoi(e) : 2048;
}();
constexpr int kTileSamples = 4 * 1024 * 1024;  // a request stays well inside a block's limit

// Uniform random values 0..1000, the same for every run.
std::vector<double> randomImage(int side) {
  std::vector<double> v(static_cast<size_t>(side) * side);
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> d(0.0, 1000.0);
  for (double& x : v) x = d(rng);
  return v;
}

const std::vector<double>& image() {
  static const std::vector<double> img = randomImage(kSide);
  return img;
}

// A whole image as one delivered block (user: the block): the kernels see the full source.
CellDataBlock wholeBlock(const double* img, int side) {
  CellDataBlock blk;
  blk.data = const_cast<double*>(img);
  blk.fullW = blk.fullH = side;
  blk.channels = 1;
  return blk;
}
CellDataBlock* pullWhole(void* user, CellAreaRequest*) { return static_cast<CellDataBlock*>(user); }

struct Geometry {
  const char* name;
  double scale, angle;
};
constexpr Geometry kScale2 = {"scale2", 2.0, 0.0};
constexpr Geometry kRot30 = {"rot30", 1.0, 30.0};

GeomParams params(const Geometry& geo, int side, int& w, int& h) {
  GeomParams g;
  __geom_params_init(&g);
  __geom_scale_set(&g, 0, geo.scale);
  __geom_scale_set(&g, 1, geo.scale);
  __geom_angle_set(&g, geo.angle);
  const double c = std::fabs(g.cosine), s = std::fabs(g.sine);
  w = static_cast<int>(std::ceil(c * side * g.scaleX + s * side * g.scaleY - 1e-7));
  h = static_cast<int>(std::ceil(s * side * g.scaleX + c * side * g.scaleY - 1e-7));
  g.centreX = w * 0.5, g.centreY = h * 0.5;
  return g;
}

// The whole output of one geometry, request by request, into one image.
struct Resampler {
  GeomKernelFn fn;
  int side;
  CellDataBlock src;
  int w = 0, h = 0;  // set by params(), before g
  GeomParams g;
  std::vector<double> out;

  Resampler(GeomKernelFn f, const Geometry& geo, const double* img = image().data(), int imgSide = kSide)
      : fn(f), side(imgSide), src(wholeBlock(img, imgSide)), g(params(geo, imgSide, w, h)) {}

  void run() {
    // Made by the first (untimed) call, so that cases left out by a filter cost nothing.
    if (out.empty()) out.assign(size_t(w) * h, 0.0);
    CellDataBlock dst;
    GeomKernelArgs args;
    args.io = {&dst, pullWhole, &src};
    args.geom = &g;
    args.srcSize[0] = args.srcSize[1] = side;
    const int rows = kTileSamples / w;
    for (int y = 0; y < h; y += rows) {
      const int n = std::min(rows, h - y);
      // The block is a view of its part of the output: the reservation keeps it.
      dst.base = dst.data = out.data() + size_t(y) * w;
      dst.capacity = static_cast<uint32_t>(size_t(n) * w * sizeof(double));
      CellAreaRequest r{0, y, 0, y, w, n, 0};
      if (fn(&args, &r) != 0 || dst.data != out.data() + size_t(y) * w) {
        std::fprintf(stderr, "resampling failed\n");
        std::exit(1);
      }
    }
  }
};

struct Convolver {
  ConvProcessFn process = nullptr;
  ConvLocal* local = nullptr;
  std::vector<double> out = std::vector<double>(static_cast<size_t>(kSide) * kSide);

  explicit Convolver(const char* kernel) {
    local = __convolver_local_new(&process);
    while (__convolver_prev(local, 3)) {
    }
    while (std::string(__convolver_kernel_current()->name) != kernel && __convolver_next(local, 3)) {
    }
  }
  void run() {
    CellDataBlock dst;
    dst.base = dst.data = out.data();
    dst.capacity = static_cast<uint32_t>(out.size() * sizeof(double));
    ConvStageArgs args;
    static CellDataBlock src = wholeBlock(image().data(), kSide);
    args.io = {&dst, pullWhole, &src};
    args.local = local;
    CellAreaRequest r{0, 0, 0, 0, kSide, kSide, 0};
    if (process(&args, &r) != 0 || dst.data != out.data()) {
      std::fprintf(stderr, "convolution failed\n");
      std::exit(1);
    }
  }
  // The prepared coefficients, row order (the mean kernel: 1/9 each).
  std::vector<double> coefficients() const {
    if (local->fn == __convolver_mean3) return std::vector<double>(9, 0.1111111111111111);
    return std::vector<double>(local->coef, local->coef + 9);
  }
};

struct Bitmap {
  RangeState r;
  PaletteState p;
  std::vector<uint8_t> out = std::vector<uint8_t>(static_cast<size_t>(kSide) * kSide * 3);
  Bitmap() {
    const uint32_t one = 1;
    __range_init(nullptr, &r, 0, &one);
    const double pair[2] = {0.0, 1000.0};
    __range_set(&r, pair);
    __BlockEnsure(&r.rowBuf, kSide * sizeof(double));
    __palette_init(nullptr, &p, 0);
  }
  void run() {
    const double* src = image().data();
    for (int j = 0; j < kSide; ++j) {
      r.func->fn(src + static_cast<size_t>(kSide) * j, kSide, &r);
      p.row(out.data() + static_cast<size_t>(kSide) * 3 * j, kSide, static_cast<const double*>(r.rowBuf.data), &p);
    }
  }
};

std::string imagePath() {
  static std::string path = [] {
    const std::string p = "/tmp/zolk-bench-kernels-" + std::to_string(getpid()) + ".f64";
    if (FILE* f = std::fopen(p.c_str(), "wb")) {
      std::fwrite(image().data(), sizeof(double), image().size(), f);
      std::fclose(f);
    }
    return p;
  }();
  return path;
}

bench::PythonPeer& scipy() {
  static bench::PythonPeer peer(__FILE__, "kernels_peers.py", {imagePath(), std::to_string(kSide)});
  return peer;
}

#if defined(ZOLK_HAVE_OPENCV)
cv::Mat cvImage() { return cv::Mat(kSide, kSide, CV_64F, const_cast<double*>(image().data())); }

bench::Side cvResize(const char* label, int interp) {
  auto dst = std::make_shared<cv::Mat>();
  return bench::side(label, [dst, interp] { cv::resize(cvImage(), *dst, cv::Size(2 * kSide, 2 * kSide), 0, 0, interp); });
}

// Destination pixel (x, y) to source, sample centres at whole numbers, as the kernels map.
cv::Mat rotMatrix(const GeomParams& g, int side, int w, int h) {
  const double c = g.cosine, s = g.sine;
  return (cv::Mat_<double>(2, 3) << c, -s, side * 0.5 - 0.5 + c * (0.5 - w * 0.5) - s * (0.5 - h * 0.5), s, c,
          side * 0.5 - 0.5 + s * (0.5 - w * 0.5) + c * (0.5 - h * 0.5));
}

bench::Side cvWarp(const char* label, int interp) {
  int w, h;
  const GeomParams g = params(kRot30, kSide, w, h);
  const cv::Mat m = rotMatrix(g, kSide, w, h);
  auto dst = std::make_shared<cv::Mat>();
  return bench::side(label, [dst, m, w, h, interp] {
    cv::warpAffine(cvImage(), *dst, m, cv::Size(w, h), interp | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                   cv::Scalar(0));
  });
}
#endif

struct ModeCase {
  const char* name;
  GeomKernelFn fn;
  int order;       // scipy spline order
  int cvInterp;    // OpenCV interpolation; -1: OpenCV has no like function
  double cvGoal;   // least peer/ours against OpenCV, both geometries (rotated: below)
  double cvRotWide, cvRotSse2;  // least peer/ours rotated: at AVX-512 and at SSE2 (0: cvGoal)
  double spGoal;   // the same against scipy
};

void registerAll() {
#if defined(ZOLK_HAVE_OPENCV)
  cv::setNumThreads(1);
  constexpr int kNearest = cv::INTER_NEAREST, kLinear = cv::INTER_LINEAR;
#else
  constexpr int kNearest = 0, kLinear = 1;
#endif
  const ModeCase modes[] = {
      {"nearest", __geom_nearest, 0, kNearest, 1.0, 1.3, 1.2, 0.0},
      {"bilinear", __geom_bilinear, 1, kLinear, 1.0, 1.5, 1.2, 0.0},
      {"bicubic", __geom_bicubic, 3, -1, 0.0, 0.0, 0.0, 1.0},
      {"bicubic-averaging", __geom_bicubic_averaging, 3, -1, 0.0, 0.0, 0.0, 1.0},
      {"bicubic-accurate", __geom_bicubic_accurate, 3, -1, 0.0, 0.0, 0.0, 1.0},
  };
  for (const ModeCase& m : modes) {
    for (const Geometry* geo : {&kScale2, &kRot30}) {
      auto rs = std::make_shared<Resampler>(m.fn, *geo);
      const bench::Side ours = bench::side("ours", [rs] { rs->run(); });
      const std::string base = std::string("resample/") + m.name + "/" + geo->name;
      const bool rot = geo == &kRot30;
#if defined(ZOLK_HAVE_OPENCV)
      const SimdLevel level = __simdLevel();
      const double rotGoal = level == SimdLevel::Avx512 ? m.cvRotWide : level == SimdLevel::Sse2 ? m.cvRotSse2 : 0.0;
      if (m.cvInterp >= 0)
        bench::addPair(base + " cv", ours, rot ? cvWarp("warpAffine", m.cvInterp) : cvResize("resize", m.cvInterp),
                       rot && rotGoal > 0.0 ? rotGoal : m.cvGoal);
#endif
      bench::addPair(base + " scipy", ours,
                     scipy().side(rot ? "affine_transform" : "zoom", (rot ? "rot" : "zoom") + std::to_string(m.order)),
                     m.spGoal);
    }
  }
  for (const char* k : {"Contrast5+", "Blur", "Edge8"}) {
    auto cv = std::make_shared<Convolver>(k);
    const bench::Side ours = bench::side("ours", [cv] { cv->run(); });
#if defined(ZOLK_HAVE_OPENCV)
    const std::vector<double> coef = cv->coefficients();
    const cv::Mat kernel = cv::Mat(3, 3, CV_64F, const_cast<double*>(coef.data())).clone();
    auto dst = std::make_shared<cv::Mat>();
    bench::addPair(std::string("convolve/") + k + " cv", ours,
                   bench::side("filter2D", [dst, kernel] { cv::filter2D(cvImage(), *dst, CV_64F, kernel); }), 1.2);
#endif
    bench::addPair(std::string("convolve/") + k + " scipy", ours, scipy().side("correlate", std::string("correlate/") + k));
  }
  auto bm = std::make_shared<Bitmap>();
  bench::addSolo("bitmap/range+f0+Grey/rgb8", bench::side("ours", [bm] { bm->run(); }));
}

// ---- Accuracy of the rotated nearest and bilinear modes ---------------------------------------
//
// At 30 degrees about the centre over a 4096 x 4096 image of values 0..1000, whatever side the
// timing uses, each side's output against the exact geometry of the same matrix: the source
// position of every output pixel in long double (sample centres at whole numbers). Nearest: the
// sample whose cell holds the position, floor(position + 0.5), as the kernel documents it; a
// position within kTie of a cell border is a tie, left out and counted. The values are random
// doubles, all but surely distinct, so an output value that is not the exact pixel's value came
// from another pixel. Bilinear: the exactly weighted mean of the four neighbours, over the pixels
// whose four neighbours lie in the image (at the border each side has its own rule).
constexpr int kAccSide = 4096;
constexpr long double kTie = 1e-9L;
constexpr double kCvOutside = -1.0;  // OpenCV's border value here: no source value has it

struct AccGeometry {
  int side, w, h;
  GeomParams g;
  const double* S;
  // Source position of output pixel (x, y), sample centres at whole numbers.
  void at(int x, int y, long double& u, long double& v) const {
    const long double c = g.cosine, s = g.sine, half = side * 0.5L - 0.5L;
    const long double dx = x + 0.5L - w * 0.5L, dy = y + 0.5L - h * 0.5L;
    u = half + c * dx - s * dy;
    v = half + s * dx + c * dy;
  }
};

std::vector<double> oursRotated(GeomKernelFn fn, const AccGeometry& a) {
  Resampler rs(fn, kRot30, a.S, a.side);
  rs.run();
  return std::move(rs.out);
}

#if defined(ZOLK_HAVE_OPENCV)
std::vector<double> cvRotated(int interp, const AccGeometry& a) {
  std::vector<double> out(size_t(a.w) * a.h);
  cv::Mat dst(a.h, a.w, CV_64F, out.data());
  const cv::Mat src(a.side, a.side, CV_64F, const_cast<double*>(a.S));
  cv::warpAffine(src, dst, rotMatrix(a.g, a.side, a.w, a.h), cv::Size(a.w, a.h), interp | cv::WARP_INVERSE_MAP,
                 cv::BORDER_CONSTANT, cv::Scalar(kCvOutside));
  if (dst.data != reinterpret_cast<uchar*>(out.data())) {
    std::fprintf(stderr, "warpAffine reallocated\n");
    std::exit(1);
  }
  return out;
}
#endif

// Pixels whose source pixel is another than the exact one: inside (the exact pixel lies in the
// image) and outside (it does not, yet a value was taken).
struct NearestMiss {
  int64_t inside = 0, outside = 0;
};

void nearestAccuracy(const AccGeometry& a) {
  const std::vector<double> ours = oursRotated(__geom_nearest, a);
#if defined(ZOLK_HAVE_OPENCV)
  const std::vector<double> cv = cvRotated(cv::INTER_NEAREST, a);
#endif
  int64_t inside = 0, ties = 0;
  NearestMiss mo, mc;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      long double u, v;
      a.at(x, y, u, v);
      u += 0.5L, v += 0.5L;
      if (std::fabs(u - std::nearbyint(u)) < kTie || std::fabs(v - std::nearbyint(v)) < kTie) {
        ++ties;
        continue;
      }
      const int64_t i = static_cast<int64_t>(std::floor(u)), j = static_cast<int64_t>(std::floor(v));
      const size_t o = size_t(y) * a.w + x;
      if (i >= 0 && j >= 0 && i < a.side && j < a.side) {
        ++inside;
        const double want = a.S[j * a.side + i];
        mo.inside += ours[o] != want;
#if defined(ZOLK_HAVE_OPENCV)
        mc.inside += cv[o] != want;
#endif
      } else {
        mo.outside += ours[o] != kExcludeValue;
#if defined(ZOLK_HAVE_OPENCV)
        mc.outside += cv[o] != kCvOutside;
#endif
      }
    }
  std::printf("accuracy nearest: source pixel other than exact: ours %lld", static_cast<long long>(mo.inside));
#if defined(ZOLK_HAVE_OPENCV)
  std::printf(", OpenCV %lld", static_cast<long long>(mc.inside));
#endif
  std::printf(" of %lld pixels whose exact pixel is in the image; a value where it is outside: ours %lld",
              static_cast<long long>(inside), static_cast<long long>(mo.outside));
#if defined(ZOLK_HAVE_OPENCV)
  std::printf(", OpenCV %lld", static_cast<long long>(mc.outside));
#endif
  std::printf("; ties left out %lld\n", static_cast<long long>(ties));
}

struct ErrorStat {
  double largest = 0.0;
  long double sum = 0.0L;
  void add(long double e) {
    largest = std::max(largest, static_cast<double>(e));
    sum += e;
  }
};

void bilinearAccuracy(const AccGeometry& a) {
  const std::vector<double> ours = oursRotated(__geom_bilinear, a);
#if defined(ZOLK_HAVE_OPENCV)
  const std::vector<double> cv = cvRotated(cv::INTER_LINEAR, a);
#endif
  int64_t compared = 0;
  ErrorStat eo, ec;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      long double u, v;
      a.at(x, y, u, v);
      const int64_t i = static_cast<int64_t>(std::floor(u)), j = static_cast<int64_t>(std::floor(v));
      if (i < 0 || j < 0 || i > a.side - 2 || j > a.side - 2) continue;
      ++compared;
      const long double fu = u - i, fv = v - j;
      const double* p = a.S + j * a.side + i;
      const long double exact =
          (1 - fv) * ((1 - fu) * p[0] + fu * p[1]) + fv * ((1 - fu) * p[a.side] + fu * p[a.side + 1]);
      const size_t o = size_t(y) * a.w + x;
      eo.add(std::fabs(ours[o] - exact));
#if defined(ZOLK_HAVE_OPENCV)
      ec.add(std::fabs(cv[o] - exact));
#endif
    }
  const double n = compared > 0 ? static_cast<double>(compared) : 1.0;
  std::printf("accuracy bilinear: largest |value - exact| ours %.4g (mean %.3g)", eo.largest,
              static_cast<double>(eo.sum / n));
#if defined(ZOLK_HAVE_OPENCV)
  std::printf(", OpenCV %.4g (mean %.3g)", ec.largest, static_cast<double>(ec.sum / n));
#endif
  std::printf(" over %lld pixels whose four neighbours lie in the image\n", static_cast<long long>(compared));
}

// Before the timing, for the modes whose accuracy case the filter takes (as it takes cases).
void accuracyReport(int argc, char** argv) {
  const char* filter = "";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--list")) return;
    if (!std::strcmp(argv[i], "--filter") && i + 1 < argc) filter = argv[++i];
  }
  const bool nearest = std::strstr("resample/nearest/rot30 accuracy", filter) != nullptr;
  const bool bilinear = std::strstr("resample/bilinear/rot30 accuracy", filter) != nullptr;
  if (!nearest && !bilinear) return;
  std::vector<double> own;
  if (kSide != kAccSide) own = randomImage(kAccSide);
  AccGeometry a;
  a.side = kAccSide;
  a.S = kSide == kAccSide ? image().data() : own.data();
  a.g = params(kRot30, kAccSide, a.w, a.h);
  std::printf("accuracy at 30 degrees, %d x %d values 0..1000 into %d x %d, against exact geometry:\n", kAccSide,
              kAccSide, a.w, a.h);
  if (nearest) nearestAccuracy(a);
  if (bilinear) bilinearAccuracy(a);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("kernels over %d x %d doubles, one thread, vector level %s", kSide, kSide,
              __simdLevelName(__simdLevel()));
#if defined(ZOLK_HAVE_OPENCV)
  // OpenCV's own line: its baseline, then the levels it dispatches to (a "?" marks one
  // switched off).
  std::printf(", OpenCV %s", cv::getCPUFeaturesLine().c_str());
#endif
  std::printf("\n");
  accuracyReport(argc, argv);
  registerAll();
  const int rc = bench::benchPairsMain(argc, argv);
  std::remove(imagePath().c_str());
  return rc;
}
