// Profile sampling along a trace, with the band mean across it.
#include "proc/slice/slice_profile.h"

#include <algorithm>
#include <cmath>

namespace {

// A float position truncated toward zero (a point in (-1, 0) lands on column or row 0),
// inside the block, or false. Positions too far out for an integer are outside.
struct Reader {
  const SliceSamples* src;
  float x0, y0, x1, y1;  // the block's extent as floats, for the range test before truncation

  explicit Reader(const SliceSamples* s)
      : src(s),
        x0(static_cast<float>(s->x)),
        y0(static_cast<float>(s->y)),
        x1(static_cast<float>(int64_t{s->x} + s->width)),
        y1(static_cast<float>(int64_t{s->y} + s->height)) {}

  bool at(float fx, float fy, double& v) const {
    const float tx = std::trunc(fx), ty = std::trunc(fy);
    if (!(tx >= x0 && tx < x1 && ty >= y0 && ty < y1)) return false;
    const int64_t cx = static_cast<int64_t>(tx) - src->x, cy = static_cast<int64_t>(ty) - src->y;
    // The float bounds may round up past the last column of a very wide block.
    if (cx < 0 || cy < 0 || cx >= src->width || cy >= src->height) return false;
    v = src->data[static_cast<size_t>(cy) * src->stride + static_cast<size_t>(cx) * src->step];
    return true;
  }
};

// Walks the band runs: the step of each trace point in turn.
struct Runs {
  const SliceProfileShape* s;
  uint32_t run = 0, left = 0;

  explicit Runs(const SliceProfileShape* shape) : s(shape) { left = s->runCount ? s->runs[0] : 0; }

  void next(float& dx, float& dy) {
    if (s->runCount) {
      while (left == 0 && run + 1 < s->runCount) left = s->runs[++run];
      if (left) --left;
    }
    dx = s->steps[2 * run];
    dy = s->steps[2 * run + 1];
  }
};

}  // namespace

IRect __slice_profile_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t height) {
  const int64_t left = int64_t{std::min(x0, x1)} - kProfileMargin, right = int64_t{std::max(x0, x1)} + kProfileMargin;
  const int64_t top = int64_t{std::min(y0, y1)} - kProfileMargin, bottom = int64_t{std::max(y0, y1)} + kProfileMargin;
  const auto clamp = [](int64_t v, int32_t hi) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, hi)); };
  IRect r{clamp(left, width), clamp(top, height), clamp(right, width), clamp(bottom, height)};
  return r.empty() ? IRect{} : r;
}

uint32_t __slice_profile_sample(const SliceSamples* src, const SliceProfileShape* shape, double* values, float* xy) {
  if (!src->data || !shape->points || !src->width || !src->height) return 0;
  const Reader read(src);
  const bool band = shape->band && shape->steps;
  Runs runs(shape);
  uint32_t n = 0;
  for (uint32_t i = 0; i < shape->count; ++i) {
    float dx = 0.0f, dy = 0.0f;
    if (band) runs.next(dx, dy);
    const float px = shape->points[2 * i] + shape->offX, py = shape->points[2 * i + 1] + shape->offY;
    double centre;
    if (!read.at(px, py, centre) || centre == kStatExcluded) continue;
    double value = centre;
    if (band) {
      double sum = centre, v;
      uint32_t count = 0;
      float fx = px, fy = py;
      for (int32_t k = 1; k < shape->forward; ++k) {
        fx += dx;
        fy += dy;
        if (read.at(fx, fy, v) && v != kStatExcluded) sum += v, ++count;
      }
      fx = px, fy = py;
      for (int32_t k = 1; k <= shape->backward; ++k) {
        fx -= dx;
        fy -= dy;
        if (read.at(fx, fy, v) && v != kStatExcluded) sum += v, ++count;
      }
      if (count) value = sum / (count + 1);
    }
    values[n] = value;
    xy[2 * n] = px;
    xy[2 * n + 1] = py;
    ++n;
  }
  return n;
}
