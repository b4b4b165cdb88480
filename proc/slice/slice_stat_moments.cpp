// Moments of the sorted region samples and the background level of the background rectangles.
#include <cfloat>
#include <cmath>

#include "proc/slice/slice_stat.h"
#include "util/numconv.h"

namespace {

// f(n) for n = 2..19, as single-precision values.
constexpr float kBias[] = {1.25331f, 1.12838f, 1.0854f,  1.06385f, 1.05094f, 1.04235f,
                           1.03624f, 1.03166f, 1.02811f, 1.02527f, 1.02296f, 1.02103f,
                           1.0194f,  1.018f,   1.01679f, 1.01574f, 1.01481f, 1.01398f};

// 0..100 from the standard errors of skewness and kurtosis; 0 when either is 1 or more.
uint32_t gaussProbability(double skew, double kurt, double seSkew, double seKurt) {
  const float s = std::fabs(static_cast<float>(skew));
  const float k = std::fabs(static_cast<float>(kurt));
  // The negated tests also reject NaN; a magnitude of 1 or more gives 0.
  if (!(s < 1) || !(k < 1)) return 0;
  if (s > FLT_MIN && k > FLT_MIN) {
    // Error-to-magnitude ratio, e.g. seSkew 0.1, s 0.5, seKurt 0.2, k 0.5: p = 0.2 + 0.4 = 0.6, k
    // >= 0.35 so r = 30.
    const double p = seSkew / s + seKurt / k;
    const double r = (k >= 0.35 || s >= 0.35) ? 50 * p : 100 * p;
    return r >= 100 ? 100 : satTrunc<uint32_t>(r);
  }
  // A magnitude at or below FLT_MIN: both values are compared with three times the skewness error
  // instead.
  const double t = 3 * seSkew;
  const bool kAbove = k >= t, sAbove = s >= t;
  if (kAbove && sAbove) return 10;
  return (kAbove || sAbove) ? 50 : 100;
}

}  // namespace

// Bias factor for a sample sigma: 1 below two samples, the table for 2..19, else 1 + (0.28125/n +
// 0.25)/n; for n = 20 about 1.0132.
static float __stat_BiasFactor(uint64_t n) {
  if (n < 2) return 1.0f;
  if (n <= 19) return kBias[n - 2];
  const double d = static_cast<double>(n);
  return static_cast<float>(1 + (0.28125 / d + 0.25) / d);
}

namespace {

// The sums and moments in F: double, or long double under the task's precision switch.
template <typename F>
void background(SliceStatValues* v, const double* samples, uint64_t m) {
  F sum = 0, sq = 0;
  for (uint64_t i = 0; i < m; ++i) {
    const F x = samples[i];
    sum += x;
    sq += x * x;
  }
  // m is never 0 here, because __stat_Background returns before calling.
  const F mean1 = sum / static_cast<F>(m);
  // Sum of squared deviations from sum of squares minus sum times mean.
  F s1 = sq - sum * mean1;
  F lo = mean1, hi = mean1;
  if (s1 > 0) {
    if (m > 2) s1 /= static_cast<F>(m - 1);
    const F sd1 = std::sqrt(s1);
    // Keeps a lopsided window, mean - 2sd to mean + 4sd; with no spread the window is the mean
    // alone.
    lo = mean1 - 2 * sd1;
    hi = mean1 + 4 * sd1;
  }
  uint64_t k = 0;
  F ksum = 0, ksq = 0;
  for (uint64_t i = 0; i < m; ++i) {
    const F x = samples[i];
    if (x >= lo && x <= hi) {
      ++k;
      ksum += x;
      ksq += x * x;
    }
  }
  // No sample inside the window: bgValid stays 0 and the background stays 0.
  if (!k) return;
  v->bgValid = 1;
  const F level = k == 1 ? ksum : ksum / static_cast<F>(k);
  v->background = static_cast<double>(level);
  if (k > 1) {
    F var = ksq - ksum * level;
    if (var > 0) {
      if (k > 2) var /= static_cast<F>(k - 1);
      // The sigma of the kept samples, scaled by the bias factor of their count k.
      v->backgroundSigma = static_cast<double>(__stat_BiasFactor(k) * std::sqrt(var));
    }
  }
}

template <typename F>
void moments(SliceStatValues* v, const double* s, uint32_t n) {
  // The samples are sorted ascending, so the ends are the minimum and maximum.
  const double mn = s[0], mx = s[n - 1];
  v->range = mx - mn;
  // Even n averages the two middle samples, e.g. n = 4 takes s[1] and s[2].
  v->median = (n & 1) ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) * 0.5;
  F sum = 0, s2 = 0, s3 = 0, s4 = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const F x = s[i], x2 = x * x;
    sum += x;
    s2 += x2;
    s3 += x2 * x;
    s4 += x2 * x2;
  }
  const F inv = F(1) / n;
  const F mean = sum * inv;
  const F e2 = s2 * inv, e3 = s3 * inv, e4 = s4 * inv;
  v->flux = static_cast<double>(sum);
  v->mean = static_cast<double>(mean);
  v->raw[0] = static_cast<double>(e2);
  v->raw[1] = static_cast<double>(e3);
  v->raw[2] = static_cast<double>(e4);

  const F ss = s2 - sum * mean;  // sum of squared deviations
  // Without spread, the central moments stay 0, skewness and kurtosis stay not computed, and the
  // threshold sits one below the mean.
  if (!(n != 1 && ss > 0)) {
    v->threshold = static_cast<double>(mean - 1);
    return;
  }
  const F m2 = e2 - mean * mean;
  const F m3 = e3 - 3 * mean * e2 + 2 * mean * mean * mean;
  F m4 = e4 - 4 * mean * e3 + 6 * mean * mean * e2 - 3 * mean * mean * mean * mean;
  // Rounding in the expansion can push m4 below zero; it is clamped to 0.
  if (m4 < 0) m4 = 0;
  v->central[0] = static_cast<double>(m2);
  v->central[1] = static_cast<double>(m3);
  v->central[2] = static_cast<double>(m4);
  // Divides by n - 1 only beyond two samples; n = 2 keeps the plain sum.
  const F dispersion = n > 2 ? ss / (n - 1) : ss;
  v->dispersion = static_cast<double>(dispersion);
  v->sigma = static_cast<double>(n < 2 ? std::sqrt(m2) : __stat_BiasFactor(n) * std::sqrt(dispersion));
  const F div = std::sqrt(m2) * m2;
  if (div != 0) v->skewness = static_cast<double>(m3 / div);
  if (m2 * m2 != 0) v->kurtosis = static_cast<double>(m4 / (m2 * m2) - 3);
  const F dn = n;
  // Standard error of skewness, e.g. n = 10: sqrt(54/143) ≈ 0.6145.
  v->skewnessErr = static_cast<double>(std::sqrt(6 * (dn - 1) / ((dn + 1) * (dn + 3))));
  // Up to three samples the kurtosis error stays 0.
  if (n > 3)
    v->kurtosisErr = static_cast<double>(
        std::sqrt(24 * dn * (dn - 2) * (dn - 3) / ((dn - 1) * (dn - 1) * (dn + 3) * (dn + 5))));
  if (v->skewness != kStatNotComputed && v->kurtosis != kStatNotComputed)
    v->gaussProb = gaussProbability(v->skewness, v->kurtosis, v->skewnessErr, v->kurtosisErr);

  // The threshold background + 2·sigma is kept only inside [min, max); otherwise kStatExcluded
  // marks it rejected, which makes the histogram compute its own threshold.
  if (v->bgValid) {
    const F t = F(v->background) + 2 * F(v->backgroundSigma);
    v->threshold = (mn <= t && t < mx) ? static_cast<double>(t) : kStatExcluded;
  }
}

}  // namespace

// Reset first, so an empty background leaves bgValid 0.
void __stat_Background(SliceStatValues* v, const double* samples, uint64_t m, bool extended) {
  v->bgValid = 0;
  v->background = 0;
  v->backgroundSigma = 0;
  if (!m) return;
  if (extended) background<long double>(v, samples, m);
  else background<double>(v, samples, m);
}

// n must be at least 1 and s sorted ascending; skewness and kurtosis start as not computed.
void __stat_Moments(SliceStatValues* v, const double* s, uint32_t n, bool extended) {
  v->count = n;
  v->invCount = 1.0 / n;
  v->skewness = v->kurtosis = kStatNotComputed;
  const double mn = s[0], mx = s[n - 1];
  v->min = mn;
  v->max = mx;
  // Constant samples: the moments come straight from the one value, and the threshold is one below
  // it.
  if (mn == mx) {
    v->median = v->mean = mn;
    v->flux = n * mn;
    v->raw[0] = mn * mn;
    v->raw[1] = v->raw[0] * mn;
    v->raw[2] = v->raw[0] * v->raw[0];
    v->threshold = mn - 1;
    return;
  }
  if (extended) moments<long double>(v, s, n);
  else moments<double>(v, s, n);
}
