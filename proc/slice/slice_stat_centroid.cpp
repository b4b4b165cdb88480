// Centroid and shape of what stands above the threshold inside the object's region.
#include <algorithm>
#include <cmath>

#include "proc/slice/slice_stat.h"

namespace {

struct Sums {
  double w = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0, xxx = 0, yyy = 0;
};

// Clips a rectangle (already moved) to the block; false when nothing is left.
bool clipToBlock(const SliceSamples* src, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) {
  x0 = std::max<int64_t>(x0, src->x);
  y0 = std::max<int64_t>(y0, src->y);
  x1 = std::min<int64_t>(x1, int64_t{src->x} + src->width);
  y1 = std::min<int64_t>(y1, int64_t{src->y} + src->height);
  return x0 < x1 && y0 < y1;
}

void accumulate(Sums& s, const SliceSamples* src, int64_t x0, int64_t y0, int64_t x1, int64_t y1, double level,
                int64_t bx, int64_t by) {
  if (!clipToBlock(src, x0, y0, x1, y1)) return;
  for (int64_t y = y0; y < y1; ++y) {
    const double* row = src->data + static_cast<size_t>(y - src->y) * src->stride;
    const double fy = static_cast<double>(y - by);
    for (int64_t x = x0; x < x1; ++x) {
      const double value = row[static_cast<size_t>(x - src->x) * src->step];
      if (!(value > level)) continue;
      const double w = value - level;
      const double fx = static_cast<double>(x - bx);
      s.w += w;
      s.x += w * fx;
      s.y += w * fy;
      s.xx += w * fx * fx;
      s.yy += w * fy * fy;
      s.xy += w * fx * fy;
      s.xxx += w * fx * fx * fx;
      s.yyy += w * fy * fy * fy;
    }
  }
}

}  // namespace

void __stat_Centroid(SliceStatValues* v, const SliceSamples* src, const SliceArea* area) {
  double level = v->threshold;
  if (src->exclude) level = std::max(level, src->excludeValue);
  const int64_t bx = v->box[0], by = v->box[1];
  Sums s;
  if (area->count <= 1) {
    accumulate(s, src, bx, by, bx + v->box[2], by + v->box[3], level, bx, by);
  } else {
    // Every rectangle is clipped to the block the source delivered: a region may reach beyond it.
    for (uint32_t i = 0; i < area->count; ++i) {
      const IRect& r = area->rects[i];
      accumulate(s, src, int64_t{r.left} + area->dx, int64_t{r.top} + area->dy, int64_t{r.right} + area->dx,
                 int64_t{r.bottom} + area->dy, level, bx, by);
    }
  }
  if (s.w == 0) {
    v->xcen = bx + 0.5 * v->box[2];
    v->ycen = by + 0.5 * v->box[3];
    return;
  }
  const double mx = s.x / s.w, my = s.y / s.w;
  const double ex2 = s.xx / s.w, ey2 = s.yy / s.w;
  const double vx = ex2 - mx * mx, vy = ey2 - my * my;
  if (vx > 0) {
    v->xsigma = std::sqrt(vx);
    v->xskew = (s.xxx / s.w - 3 * mx * ex2 + 2 * mx * mx * mx) / (v->xsigma * v->xsigma * v->xsigma);
  }
  if (vy > 0) {
    v->ysigma = std::sqrt(vy);
    v->yskew = (s.yyy / s.w - 3 * my * ey2 + 2 * my * my * my) / (v->ysigma * v->ysigma * v->ysigma);
  }
  v->xysigma = s.xy / s.w - mx * my;
  v->xcen = mx + bx;
  v->ycen = my + by;
}
