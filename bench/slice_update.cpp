// Speed of one update of the slice cell's workers, in interleaved pairs with numpy and scipy on
// one core: a profile along a 4000-pixel line at 30 degrees with a band of 9 on an 8192 x 8192
// image (scipy's map_coordinates at the band's positions, numpy's mean across the band), read
// straight from the image and from the copy of the line's rectangle that a filling source
// makes; the average with its statistics and histogram over a 2000 x 2000 box (np.sort and
// np.histogram). The image is a hash of the position, made alike on both sides.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/support/pairs.h"
#include "proc/slice/slice_profile.h"
#include "proc/slice/slice_stat.h"

namespace {

constexpr int32_t kSide = 8192;
constexpr int kLine = 4000;
constexpr int32_t kBox = 2000, kBoxX = 3000, kBoxY = 2500;

// The same formula as slice_peers.py: a 24-bit hash of the position, scaled.
double pixel(int64_t x, int64_t y) {
  const uint64_t h = (uint64_t(x) * 73856093u ^ uint64_t(y) * 19349663u) & 0xFFFFFF;
  return 1000.0 + double(h) * 1e-3;
}

const std::vector<double>& image() {
  static const std::vector<double> img = [] {
    std::vector<double> v(size_t(kSide) * kSide);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) v[size_t(y) * kSide + x] = pixel(x, y);
    return v;
  }();
  return img;
}

SliceSamples whole() {
  SliceSamples s;
  s.data = image().data();
  s.width = s.height = kSide;
  s.stride = kSide;
  return s;
}

struct Profile {
  std::vector<float> trace;
  float step[2];
  std::vector<double> values;
  std::vector<float> xy;
  std::vector<double> copy;
  SliceProfileShape shape;
  IRect rect;
};

std::shared_ptr<Profile> profile() {
  auto p = std::make_shared<Profile>();
  const double a = M_PI / 6;
  for (int i = 0; i < kLine; ++i) {
    p->trace.push_back(float(i * std::cos(a)));
    p->trace.push_back(float(i * std::sin(a)));
  }
  p->step[0] = float(-std::sin(a));
  p->step[1] = float(std::cos(a));
  p->shape.points = p->trace.data();
  p->shape.count = kLine;
  p->shape.offX = 1000.0f;
  p->shape.offY = 1500.0f;
  p->shape.band = true;
  p->shape.steps = p->step;
  p->shape.forward = 5;
  p->shape.backward = 4;
  p->values.resize(kLine);
  p->xy.resize(2 * kLine);
  const float ex = p->trace[2 * kLine - 2] + 1000.0f, ey = p->trace[2 * kLine - 1] + 1500.0f;
  p->rect = __slice_profile_rect(1000 - 5, 1500 - 5, int32_t(ex) + 5, int32_t(ey) + 5, kSide, kSide);
  p->copy.resize(size_t(p->rect.width()) * p->rect.height());
  return p;
}

bench::PythonPeer& peers() {
  static bench::PythonPeer peer(__FILE__, "slice_peers.py", {});
  return peer;
}

void registerAll() {
  auto p = profile();
  bench::addPair("slice/profile/4000 band 9",
                 bench::side("ours", [p] {
                   const SliceSamples src = whole();
                   __slice_profile_sample(&src, &p->shape, p->values.data(), p->xy.data());
                 }),
                 peers().side("map_coordinates", "profile"), 2.0);
  bench::around([] { image(); }, {});
  bench::addPair("slice/profile/4000 band 9 + copy",
                 bench::side("ours", [p] {
                   const IRect r = p->rect;
                   const size_t w = size_t(r.width());
                   for (int32_t y = r.top; y < r.bottom; ++y)
                     std::memcpy(p->copy.data() + size_t(y - r.top) * w, image().data() + size_t(y) * kSide + r.left,
                                 w * sizeof(double));
                   SliceSamples src;
                   src.data = p->copy.data();
                   src.x = r.left, src.y = r.top;
                   src.width = uint32_t(r.width()), src.height = uint32_t(r.height());
                   src.stride = w;
                   __slice_profile_sample(&src, &p->shape, p->values.data(), p->xy.data());
                 }),
                 peers().side("copy+map_coordinates", "profile+copy"), 2.0);

  struct Work {
    SliceStatValues v;
    SliceStatWork w;
    ~Work() { __stat_WorkFree(&w); }
  };
  auto work = std::make_shared<Work>();
  bench::addPair("slice/average/2000x2000 histogram",
                 bench::side("ours", [work] {
                   const SliceSamples src = whole();
                   const IRect box{kBoxX, kBoxY, kBoxX + kBox, kBoxY + kBox};
                   SliceArea area;
                   area.rects = &box;
                   area.count = 1;
                   area.bounds = box;
                   SliceStatTask task;
                   __stat_Average(&work->v, &work->w, &src, &area, &task);
                 }),
                 peers().side("np.sort+histogram", "average"), 2.0);
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  return bench::benchPairsMain(argc, argv);
}
