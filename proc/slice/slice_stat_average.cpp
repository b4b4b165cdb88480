// One statistics run over a delivered block: background samples, region samples, sort, moments,
// histogram and centroid.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "proc/slice/slice_stat.h"
#include "util/block.h"
#include "util/log.h"

namespace {

bool reserveSamples(SliceStatWork* w, uint64_t n) {
  if (w->samples && n <= w->sampleCap) return true;
  if (n > kBlockMaxBytes / sizeof(double)) return false;
  void* p = std::malloc(static_cast<size_t>(n ? n : 1) * sizeof(double));
  if (!p) return false;
  std::free(w->samples);
  w->samples = static_cast<double*>(p);
  w->sampleCap = n;
  return true;
}

// Appends the samples of a rectangle (moved, clipped to the block) from `at` on, up to `cap`.
// NaN is no value and an infinity no sample a sum, spread or histogram can take: neither reaches
// the sort. With the exclusion switch only samples above the exclusion value count.
uint64_t gather(const SliceSamples* src, int64_t x0, int64_t y0, int64_t x1, int64_t y1, double* out, uint64_t at,
                uint64_t cap) {
  x0 = std::max<int64_t>(x0, src->x);
  y0 = std::max<int64_t>(y0, src->y);
  x1 = std::min<int64_t>(x1, int64_t{src->x} + src->width);
  y1 = std::min<int64_t>(y1, int64_t{src->y} + src->height);
  for (int64_t y = y0; y < y1; ++y) {
    const double* row = src->data + static_cast<size_t>(y - src->y) * src->stride;
    for (int64_t x = x0; x < x1; ++x) {
      const double v = row[static_cast<size_t>(x - src->x) * src->step];
      if (!std::isfinite(v)) continue;
      if (src->exclude && !(v > src->excludeValue)) continue;
      if (at == cap) return at;
      out[at++] = v;
    }
  }
  return at;
}

uint64_t clippedArea(const SliceSamples* src, const IRect& r, int32_t dx, int32_t dy) {
  const int64_t x0 = std::max<int64_t>(int64_t{r.left} + dx, src->x), y0 = std::max<int64_t>(int64_t{r.top} + dy, src->y);
  const int64_t x1 = std::min<int64_t>(int64_t{r.right} + dx, int64_t{src->x} + src->width);
  const int64_t y1 = std::min<int64_t>(int64_t{r.bottom} + dy, int64_t{src->y} + src->height);
  return (x0 < x1 && y0 < y1) ? uint64_t(x1 - x0) * uint64_t(y1 - y0) : 0;
}

}  // namespace

int __stat_Average(SliceStatValues* v, SliceStatWork* w, const SliceSamples* src, const SliceArea* area,
                   const SliceStatTask* task) {
  *v = SliceStatValues{};
  v->skewness = v->kurtosis = kStatNotComputed;
  w->out = nullptr;
  w->outCount = 0;
  if (!src->data || !src->width || !src->height || !area->count) return 1;
  const int64_t x0 = std::max<int64_t>(int64_t{area->bounds.left} + area->dx, src->x);
  const int64_t y0 = std::max<int64_t>(int64_t{area->bounds.top} + area->dy, src->y);
  const int64_t x1 = std::min<int64_t>(int64_t{area->bounds.right} + area->dx, int64_t{src->x} + src->width);
  int64_t y1 = std::min<int64_t>(int64_t{area->bounds.bottom} + area->dy, int64_t{src->y} + src->height);
  // Room for what the region or the background can give, not for the whole delivered block
  // (a source may hand over its whole image), within the largest block.
  const uint64_t need = (x0 < x1 && y0 < y1) ? uint64_t(x1 - x0) * uint64_t(y1 - y0) : 0;
  uint64_t bgNeed = 0;
  for (uint32_t i = 0; i < area->backgroundCount; ++i)
    bgNeed += clippedArea(src, area->background[i], area->dx, area->dy);
  const uint64_t cap = std::min<uint64_t>(std::max(need, bgNeed), kBlockMaxBytes / sizeof(double));
  if (!reserveSamples(w, cap)) {
    __clibError(kStatBuffs, kClibNoMemory);
    return -1;
  }

  const bool extended = task->precision != 0;
  uint64_t m = 0;
  for (uint32_t i = 0; i < area->backgroundCount; ++i) {
    const IRect& r = area->background[i];
    m = gather(src, int64_t{r.left} + area->dx, int64_t{r.top} + area->dy, int64_t{r.right} + area->dx,
               int64_t{r.bottom} + area->dy, w->samples, m, cap);
  }
  __stat_Background(v, w->samples, m, extended);

  if (x0 >= x1 || y0 >= y1) return 1;
  // A box larger than the buffer loses its last rows.
  if (need > cap) {
    y1 = y0 + static_cast<int64_t>(cap / uint64_t(x1 - x0));
    if (y1 == y0) return 1;
  }
  v->box[0] = static_cast<int32_t>(x0);
  v->box[1] = static_cast<int32_t>(y0);
  v->box[2] = static_cast<int32_t>(x1 - x0);
  v->box[3] = static_cast<int32_t>(y1 - y0);

  uint64_t n = 0;
  if (area->count == 1) {
    n = gather(src, x0, y0, x1, y1, w->samples, 0, cap);
  } else {
    for (uint32_t i = 0; i < area->count; ++i) {
      const IRect& r = area->rects[i];
      n = gather(src, int64_t{r.left} + area->dx, int64_t{r.top} + area->dy, int64_t{r.right} + area->dx,
                 int64_t{r.bottom} + area->dy, w->samples, n, cap);
    }
  }
  if (n == 0) return 1;

  __stat_Sort(w->samples, n, w);
  const uint32_t count = static_cast<uint32_t>(n);
  __stat_Moments(v, w->samples, count, extended);
  if (v->min == v->max) {
    // A constant area: one output sample holding the count, centroid at the box centre.
    v->interval = 1.0;
    w->samples[0] = count;
    w->out = w->samples;
    w->outCount = 1;
    v->xcen = v->box[0] + v->box[2] * 0.5;
    v->ycen = v->box[1] + v->box[3] * 0.5;
    return 3;
  }
  if (__stat_Histogram(v, w->samples, count, task, w) < 0) {
    v->count = 0;
    return -1;
  }
  if (task->histogram) {
    w->out = w->bins;
    w->outCount = v->bins;
  } else {
    v->interval = 1.0;
    w->out = w->samples;
    w->outCount = count;
  }
  __stat_Centroid(v, src, area, extended);
  if (!w->outCount) {
    w->out = nullptr;
    v->count = 0;
    return 1;
  }
  return 3;
}
