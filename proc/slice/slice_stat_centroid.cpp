// Centroid and shape of what stands above the threshold inside the object's region.
#include <algorithm>
#include <cmath>

#include "proc/slice/slice_stat.h"

namespace {

// Weighted sums over the pixels above the level: w is the total excess over the level, then the
// first (x, y), second (xx, yy, xy) and third (xxx, yyy) moments of the box-relative coordinates,
// each weighted by that excess.
template <typename F>
struct Sums {
  F w = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0, xxx = 0, yyy = 0;
};

// Clips a rectangle (already moved) to the block; false when nothing is left.
bool clipToBlock(const SliceSamples* src, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) {
  x0 = std::max<int64_t>(x0, src->x);
  y0 = std::max<int64_t>(y0, src->y);
  x1 = std::min<int64_t>(x1, int64_t{src->x} + src->width);
  y1 = std::min<int64_t>(y1, int64_t{src->y} + src->height);
  return x0 < x1 && y0 < y1;
}

template <typename F>
void accumulate(Sums<F>& s, const SliceSamples* src, int64_t x0, int64_t y0, int64_t x1, int64_t y1, double level,
                int64_t bx, int64_t by) {
  // Nothing of the rectangle in the delivered block leaves the sums untouched.
  if (!clipToBlock(src, x0, y0, x1, y1)) return;
  for (int64_t y = y0; y < y1; ++y) {
    const double* row = src->data + static_cast<size_t>(y - src->y) * src->stride;
    // Coordinates are taken relative to the box origin (bx, by), which keeps the powers small; the
    // centre is moved back at the end.
    const F fy = static_cast<F>(y - by);
    for (int64_t x = x0; x < x1; ++x) {
      const double value = row[static_cast<size_t>(x - src->x) * src->step];
      // Left out as the samples are: an infinity would make every sum infinite.
      if (!(value > level) || !std::isfinite(value)) continue;
      // Always positive here because value > level, so every counted pixel adds weight.
      const F w = F(value) - F(level);
      const F fx = static_cast<F>(x - bx);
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

template <typename F>
void centroid(SliceStatValues* v, const SliceSamples* src, const SliceArea* area) {
  double level = v->threshold;
  // With the exclusion switch the level is at least the exclusion value, so excluded samples never
  // add weight.
  if (src->exclude) level = std::max(level, src->excludeValue);
  const int64_t bx = v->box[0], by = v->box[1];
  Sums<F> s;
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
  // No pixel above the level: the centre of the box stands in, and the sigmas, skews and
  // covariance keep their reset values.
  if (s.w == 0) {
    v->xcen = bx + 0.5 * v->box[2];
    v->ycen = by + 0.5 * v->box[3];
    return;
  }
  const F mx = s.x / s.w, my = s.y / s.w;
  const F ex2 = s.xx / s.w, ey2 = s.yy / s.w;
  // Variance as E[x^2] - mean^2; e.g. equal weights at x = 0 and x = 2 give mx = 1, ex2 = 2, vx =
  // 1.
  const F vx = ex2 - mx * mx, vy = ey2 - my * my;
  if (vx > 0) {
    const F sd = std::sqrt(vx);
    v->xsigma = static_cast<double>(sd);
    // Third central moment E[x^3] - 3·mx·E[x^2] + 2·mx^3, scaled by sd^3; a zero variance leaves
    // the skew unset.
    v->xskew = static_cast<double>((s.xxx / s.w - 3 * mx * ex2 + 2 * mx * mx * mx) / (sd * sd * sd));
  }
  if (vy > 0) {
    const F sd = std::sqrt(vy);
    v->ysigma = static_cast<double>(sd);
    v->yskew = static_cast<double>((s.yyy / s.w - 3 * my * ey2 + 2 * my * my * my) / (sd * sd * sd));
  }
  v->xysigma = static_cast<double>(s.xy / s.w - mx * my);
  v->xcen = static_cast<double>(mx + bx);
  v->ycen = static_cast<double>(my + by);
}

}  // namespace

void __stat_Centroid(SliceStatValues* v, const SliceSamples* src, const SliceArea* area, bool extended) {
  // The precision switch picks long double sums; otherwise double.
  if (extended) centroid<long double>(v, src, area);
  else centroid<double>(v, src, area);
}
