// Uniform cubic B-spline weights of the bicubic resampling modes.
#pragma once

#include <array>

// Six times the B-spline at distance d, by truncated powers (no term beyond d = 2).
constexpr double __bspline_weight(double d) {
  double w = 0.0;
  if (d > -2.0) {
    const double t = d + 2.0;
    w = t * t * t;
  }
  if (d > -1.0) {
    const double t = d + 1.0;
    w = w - 4.0 * (t * t * t);
  }
  if (d > 0.0) w = w + 6.0 * (d * d * d);
  if (d > 1.0) {
    const double t = d - 1.0;
    w = w - 4.0 * (t * t * t);
  }
  return w;
}

// The B-spline itself: the weight above times the double nearest to 1/6.
constexpr double __bspline_weight_f(double d) { return __bspline_weight(d) * 0.16666666666666666; }

constexpr int kBsplineTabSize = 512;  // 1/128 steps from -2
constexpr double kBsplineTabStep = 0.0078125;

namespace bspline_detail {
constexpr std::array<double, kBsplineTabSize> makeTab() {
  std::array<double, kBsplineTabSize> t{};
  for (int n = 0; n < kBsplineTabSize; ++n) t[n] = __bspline_weight(n * kBsplineTabStep + -2.0);
  return t;
}
constexpr std::array<float, kBsplineTabSize> makeTabF() {
  std::array<float, kBsplineTabSize> t{};
  for (int n = 0; n < kBsplineTabSize; ++n) t[n] = static_cast<float>(__bspline_weight_f(n * kBsplineTabStep + -2.0));
  return t;
}
}  // namespace bspline_detail

// 6·B sampled every 1/128 from -2 (entry 0 is 0, entry 256 is 4), and B in single precision.
// Their contents are fixed, so they are built at compile time and shared read-only.
inline constexpr std::array<double, kBsplineTabSize> bsplineWeightTab = bspline_detail::makeTab();
inline constexpr std::array<float, kBsplineTabSize> bsplineWeightTabF = bspline_detail::makeTabF();

// The geometry plug-in calls this at every instance init; the tables are already complete.
void __bspline_tables_init();
