// Speed of the plane geometry and the slice statistics, in interleaved pairs with their peers
// on one core: ellipse regions of heights 100, 1000 and 4000 (ours alone); scan conversion of
// a 1000-vertex polygon into a region (ours alone: cv::fillPoly paints a raster from rounded
// vertices, not the same output, so it gives no ratio); union and subtraction of two regions
// of about 10^4 rectangles into a result kept from call to call (pixman's region32, which
// keeps its result's storage too); the statistics of 8 Mi samples (np.sort and np.histogram
// from regions_peers.py).
#include "bench/support/pairs.h"

#include <memory>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "proc/slice/slice_stat.h"
#include "sobj/region/region.h"
#include "util/rect.h"

#if defined(ZOLK_HAVE_OPENCV)
#include <opencv2/core.hpp>
#endif
#if defined(ZOLK_HAVE_PIXMAN)
#include <pixman.h>
#endif

namespace {

constexpr int kRepeat = 100;  // short operations are timed in batches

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

// Jittered cells of a 100 x 100 grid: about 10^4 rectangles whose tops differ within a row.
std::vector<IRect> cells(uint32_t seed, int shift) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(0, 3);
  std::vector<IRect> v;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const int l = x * 10 + shift + d(rng), t = y * 10 + shift + d(rng);
      v.push_back(IRect{l, t, l + 4 + d(rng), t + 4 + d(rng)});
    }
  return v;
}

// Union of a range of rectangles, halves first: n log n instead of one at a time.
void unionOf(Region* out, const IRect* r, size_t n) {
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
  std::vector<IRect> ra, rb;
  Operands() : ra(cells(1, 0)), rb(cells(2, 3)) {
    unionOf(&a, ra.data(), ra.size());
    unionOf(&b, rb.data(), rb.size());
  }
};

const Operands& operands() {
  static Operands o;
  return o;
}

void addRegionOps() {
  for (bool subtract : {false, true}) {
    auto out = std::make_shared<Region>();
    const bench::Side ours = bench::side("ours", [out, subtract] {
      const Operands& o = operands();
      for (int k = 0; k < 10; ++k) subtract ? RegionSubtract(out.get(), &o.a, &o.b) : RegionUnion(out.get(), &o.a, &o.b);
    });
    const char* name = subtract ? "region/subtract10k x10" : "region/union10k x10";
#if defined(ZOLK_HAVE_PIXMAN)
    struct Pixman {
      pixman_region32_t a, b, out;
      Pixman() {
        auto boxes = [](const std::vector<IRect>& v) {
          std::vector<pixman_box32_t> b;
          for (const IRect& r : v) b.push_back({r.left, r.top, r.right, r.bottom});
          return b;
        };
        auto ba = boxes(operands().ra), bb = boxes(operands().rb);
        pixman_region32_init_rects(&a, ba.data(), static_cast<int>(ba.size()));
        pixman_region32_init_rects(&b, bb.data(), static_cast<int>(bb.size()));
        pixman_region32_init(&out);
      }
      ~Pixman() {
        pixman_region32_fini(&a);
        pixman_region32_fini(&b);
        pixman_region32_fini(&out);
      }
    };
    auto px = std::make_shared<Pixman>();
    const bench::Side peer = bench::side("pixman", [px, subtract] {
      for (int k = 0; k < 10; ++k)
        subtract ? pixman_region32_subtract(&px->out, &px->a, &px->b) : pixman_region32_union(&px->out, &px->a, &px->b);
    });
    bench::addPair(name, ours, peer, subtract ? 1.0 : 1.1);
    bench::around(nullptr, [out, px, subtract] {
      if (static_cast<int>(out->count) != pixman_region32_n_rects(&px->out))
        std::printf("  %s: %u rectangles, pixman %d\n", subtract ? "subtract" : "union", out->count,
                    pixman_region32_n_rects(&px->out));
    });
#else
    bench::addSolo(name, ours);
#endif
  }
}

void addPolygons() {
  for (int mode : {kRegionEvenOdd, kRegionWinding}) {
    auto r = std::make_shared<Region>();
    auto pts = std::make_shared<std::vector<float>>(star());
    const bench::Side ours = bench::side("ours", [r, pts, mode] {
      const uint32_t n[] = {1000};
      for (int k = 0; k < 10; ++k) RegionFillPolygon(r.get(), pts->data(), n, 1, mode);
    });
    const std::string name = std::string("region/polygon1000/") + (mode == kRegionWinding ? "winding" : "evenodd") + " x10";
    bench::addSolo(name, ours);
  }
}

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

bench::PythonPeer& numpy() {
  static bench::PythonPeer peer(__FILE__, "regions_peers.py", {});
  return peer;
}

void addStatistics() {
  struct Work {
    SliceStatValues v;
    SliceStatWork w;
    ~Work() { __stat_WorkFree(&w); }
  };
  auto work = std::make_shared<Work>();
  const bench::Side ours = bench::side("ours", [work] {
    SliceSamples src;
    src.data = statSamples().data();
    src.width = kStatW;
    src.height = kStatH;
    src.stride = kStatW;
    const IRect all{0, 0, kStatW, kStatH};
    SliceArea area;
    area.rects = &all;
    area.count = 1;
    area.bounds = all;
    SliceStatTask task;
    __stat_Average(&work->v, &work->w, &src, &area, &task);
  });
  bench::addPair("slice/statistics/8Mi", ours, numpy().side("np.sort+histogram", "sort+histogram"));
  bench::addPair("slice/statistics/8Mi", ours, numpy().side("np.sort+histogram+moments", "sort+histogram+moments"));
}

void registerAll() {
#if defined(ZOLK_HAVE_OPENCV)
  cv::setNumThreads(1);
#endif
  for (int h : {100, 1000, 4000}) {
    auto r = std::make_shared<Region>();
    bench::addSolo("region/ellipse/" + std::to_string(h) + " x" + std::to_string(kRepeat),
                   bench::side("ours", [r, h] {
                     for (int k = 0; k < kRepeat; ++k) RegionEllipse(r.get(), 0, 0, h, h, h, h);
                   }));
  }
  addPolygons();
  addRegionOps();
  addStatistics();
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  return bench::benchPairsMain(argc, argv);
}
