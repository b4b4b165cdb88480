// Speed of the plane geometry and the slice statistics, in interleaved pairs with their peers
// on one core: ellipse regions of heights 100, 1000 and 4000 (ours alone); scan conversion of
// a 1000-vertex polygon into a region (ours alone: cv::fillPoly paints a raster from rounded
// vertices, not the same output, so it gives no ratio); union and subtraction of two regions
// into a result kept from call to call (pixman's region32, which keeps its result's storage
// too), on three shapes: "cells" (a jittered 100 x 100 grid), "random" (10^4 rectangles of
// random place and size in 4000 x 4000) and "scan" (4000 one-row bands of 8 runs, as a
// polygon's scan conversion gives); the operands and results are compared with pixman's
// rectangle for rectangle, and the program fails when one differs; the statistics of 8 Mi
// samples (np.sort and np.histogram from regions_peers.py).
#include "bench/support/pairs.h"

#include <algorithm>
#include <cmath>
#include <memory>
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

// 10^4 rectangles of random place and size (1 to 100 pixels a side) in 4000 x 4000: they
// overlap, and nearly every top and bottom starts a band of its own.
std::vector<IRect> scattered(uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> at(0, 3999), size(1, 100);
  std::vector<IRect> v;
  for (int i = 0; i < 10000; ++i) {
    const int l = at(rng), t = at(rng);
    v.push_back(IRect{l, t, std::min(l + size(rng), 4000), std::min(t + size(rng), 4000)});
  }
  return v;
}

// What a polygon's scan conversion gives: 4000 bands one row high, 8 runs each, whose 16 edges
// wander a pixel or two from row to row (the first edge moves every row, so no two rows
// coalesce).
std::vector<IRect> scanned(uint32_t seed, int shift) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> step(-2, 2);
  int edge[16];
  for (int e = 0; e < 16; ++e) edge[e] = 40 + 250 * e + shift;
  std::vector<IRect> v;
  for (int y = 0; y < 4000; ++y) {
    edge[0] = 40 + shift + (y & 1);
    for (int e = 1; e < 16; ++e) edge[e] = std::clamp(edge[e] + step(rng), edge[e - 1] + 20, 40 + 250 * e + shift + 100);
    for (int r = 0; r < 8; ++r) v.push_back(IRect{edge[2 * r], y, edge[2 * r + 1], y + 1});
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

// The two operands of a shape, as rectangles and as regions.
struct Operands {
  Region a, b;
  std::vector<IRect> ra, rb;
  Operands(std::vector<IRect> x, std::vector<IRect> y) : ra(std::move(x)), rb(std::move(y)) {
    unionOf(&a, ra.data(), ra.size());
    unionOf(&b, rb.data(), rb.size());
  }
};

struct Shape {
  const char* name;
  Operands (*make)();
};

constexpr Shape kShapes[] = {
    {"cells", [] { return Operands(cells(1, 0), cells(2, 3)); }},
    {"random", [] { return Operands(scattered(1), scattered(2)); }},
    {"scan", [] { return Operands(scanned(1, 0), scanned(2, 90)); }},
};

// Whether every result so far equalled the peer's, rectangle for rectangle.
bool gSame = true;

void addRegionOps() {
  for (const Shape& shape : kShapes) {
    auto o = std::make_shared<std::unique_ptr<Operands>>();
    const Shape* sh = &shape;
    auto operands = [o, sh]() -> const Operands& {
      if (!*o) *o = std::make_unique<Operands>(sh->make());
      return **o;
    };
    for (bool subtract : {false, true}) {
      auto out = std::make_shared<Region>();
      const bench::Side ours = bench::side("ours", [out, subtract, operands] {
        const Operands& op = operands();
        for (int k = 0; k < 10; ++k)
          subtract ? RegionSubtract(out.get(), &op.a, &op.b) : RegionUnion(out.get(), &op.a, &op.b);
      });
      const std::string name =
          std::string("region/") + (subtract ? "subtract/" : "union/") + shape.name + " x10";
#if defined(ZOLK_HAVE_PIXMAN)
      struct Pixman {
        pixman_region32_t a, b, out;
        explicit Pixman(const Operands& op) {
          auto boxes = [](const std::vector<IRect>& v) {
            std::vector<pixman_box32_t> b;
            for (const IRect& r : v) b.push_back({r.left, r.top, r.right, r.bottom});
            return b;
          };
          auto ba = boxes(op.ra), bb = boxes(op.rb);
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
      auto px = std::make_shared<std::unique_ptr<Pixman>>();
      const bench::Side peer = bench::side("pixman", [px, subtract] {
        Pixman& p = **px;
        for (int k = 0; k < 10; ++k)
          subtract ? pixman_region32_subtract(&p.out, &p.a, &p.b) : pixman_region32_union(&p.out, &p.a, &p.b);
      });
      bench::addPair(name, ours, peer, 1.1);
      bench::around([px, operands] { *px = std::make_unique<Pixman>(operands()); },
                    [out, px, name, operands] {
                      // The operands and the results, rectangle for rectangle.
                      const Operands& op = operands();
                      const Region* mine[] = {&op.a, &op.b, out.get()};
                      pixman_region32_t* theirs[] = {&(*px)->a, &(*px)->b, &(*px)->out};
                      for (int i = 0; i < 3; ++i) {
                        int n = 0;
                        const pixman_box32_t* box = pixman_region32_rectangles(theirs[i], &n);
                        bool same = static_cast<int>(mine[i]->count) == n;
                        for (int k = 0; same && k < n; ++k) {
                          const IRect& r = mine[i]->rects[k];
                          same = r.left == box[k].x1 && r.top == box[k].y1 && r.right == box[k].x2 &&
                                 r.bottom == box[k].y2;
                        }
                        if (!same) {
                          std::printf("  %s: the %s differs from pixman's (%u rectangles, pixman %d)\n", name.c_str(),
                                      i < 2 ? "operand" : "result", mine[i]->count, n);
                          gSame = false;
                        }
                      }
                      px->reset();
                    });
#else
      bench::addSolo(name, ours);
#endif
    }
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
  const int status = bench::benchPairsMain(argc, argv);
  if (!gSame) std::printf("region results differ from pixman's\n");
  return status != 0 ? status : (gSame ? 0 : 1);
}
