// Histogram of the sorted samples: bin width by rule, counts, mode, the histogram threshold and
// the full width at half maximum.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "proc/slice/slice_stat.h"
#include "util/log.h"

namespace {

// file-local: in float, as the histogram's sums are
constexpr float kPi = 3.14159265358979f;

// Bin width before the task's factor, by rule, in F (double, or long double under the task's
// precision switch).
template <typename F>
F ruleWidth(uint32_t rule, F range, uint32_t n) {
  const F dn = n;
  // L in single precision; the rules then work in F.
  const F l = std::log10(static_cast<float>(n));
  switch (rule) {
    case 0:
      return n <= 100 ? range / (3.33 * l + 1) : range / (5 * l);
    case 1:
      return n <= 100 ? range / (7 * l + 3) : range / (25 * l);
    case 2:
      return range * std::sqrt(1 / dn);
    case 3:
      return n <= 200 ? 5 * range / dn : F(0.25) * range * std::pow(F(0.75) * (dn - 1) * (dn - 1), F(-0.2));
    case 4:
      return 64 * range / dn;
    case 5:
      return 32 * range / dn;
    default:
      return F(0.01) * range;
  }
}

bool growBins(SliceStatWork* w, uint32_t bins) {
  if (bins <= w->binCap && w->bins) return true;
  void* p = std::realloc(w->bins, size_t{bins} * sizeof(double));
  if (!p) {
    std::free(w->bins);
    w->bins = nullptr;
    w->binCap = 0;
    return false;
  }
  w->bins = static_cast<double*>(p);
  w->binCap = bins;
  return true;
}

// Threshold from the histogram: the first bin above the mode that falls to e^-2 of its count.
template <typename F>
void histogramThreshold(SliceStatValues* v, const double* bins, uint32_t used, uint32_t maxCount) {
  const int64_t level = static_cast<int64_t>(std::nearbyint(static_cast<float>(maxCount) * 0.135335f));
  uint32_t j = v->modeBin;
  bool found = false;
  for (uint32_t i = v->modeBin; i < used; ++i) {
    if (static_cast<int64_t>(bins[i]) <= level) {
      j = i;
      found = true;
      break;
    }
  }
  if (!found || j == v->modeBin) j = v->modeBin + (used - v->modeBin - 1) / 3;
  const F width = v->interval, mn = v->min, mx = v->max;
  F t = (j + F(0.5)) * width + mn;
  if (t >= mx) t = j * width + mn;
  if (t >= mx) t = j == 0 ? F(v->mean) : (j - F(0.5)) * width + mn;
  v->threshold = static_cast<double>(t);
}

}  // namespace

void __stat_WorkFree(SliceStatWork* w) {
  std::free(w->samples);
  std::free(w->bins);
  std::free(w->scratch);
  *w = SliceStatWork{};
}

namespace {

template <typename F>
int histogram(SliceStatValues* v, const double* s, uint32_t n, const SliceStatTask* task, SliceStatWork* w) {
  const F range = v->range, mn = v->min, mx = v->max;
  F h = ruleWidth<F>(task->rule, range, n);
  if (task->factor > 0) h *= task->factor;
  if (h > 1) h = std::trunc(h);
  const F width = range < n * h ? std::min(h, F(0.2) * range) : F(1.02) * range / n;
  v->interval = static_cast<double>(width);

  const F q = range / width;
  uint32_t bins = 0;
  if (q <= 4294967294.0) {  // also false for NaN
    const F b = std::ceil(q) + 1;
    bins = b >= kStatMaxBins ? kStatMaxBins : static_cast<uint32_t>(b);
  }
  uint32_t used = 0;
  if (bins) {
    if (!growBins(w, bins)) {
      __clibLog("%s", kStatNoMemory);
      return -1;
    }
    // Each bin takes the samples below its upper edge that the bins before it left.
    F edge = mn;
    uint32_t at = 0;
    for (uint32_t j = 0; j < bins; ++j) {
      edge += width;
      const uint32_t end = static_cast<uint32_t>(std::lower_bound(s + at, s + n, edge) - s);
      w->bins[j] = end - at;
      at = end;
      used = j + 1;
      if (at == n) break;
    }
  }
  v->bins = used;
  if (used) {
    uint32_t best = 0;
    for (uint32_t j = 1; j < used; ++j)
      if (w->bins[j] > w->bins[best]) best = j;
    v->modeBin = best;
    v->mode = static_cast<double>((best + F(0.5)) * width + mn);
    if (!v->bgValid || v->threshold == kStatExcluded)
      histogramThreshold<F>(v, w->bins, used, static_cast<uint32_t>(w->bins[best]));
  }

  const F base = v->bgValid ? v->background : v->mode;
  F level = (base + mx) * F(0.5);
  if (level >= mx) level = (mn + mx) * F(0.5);
  const uint32_t reach = static_cast<uint32_t>(s + n - std::lower_bound(s, s + n, level));
  if (reach) v->fwhm = 2.0f * std::sqrt(static_cast<float>(reach) / kPi);
  return 1;
}

}  // namespace

int __stat_Histogram(SliceStatValues* v, const double* s, uint32_t n, const SliceStatTask* task, SliceStatWork* w) {
  return task->precision ? histogram<long double>(v, s, n, task, w) : histogram<double>(v, s, n, task, w);
}
