// Double -> integer conversions with defined results for NaN and out-of-range values.
// A bare cast of such a value is undefined behaviour in C++; the system never relies on it.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

// Saturating conversion, truncating toward zero: NaN gives 0, values beyond the range give
// the nearest limit.
template <typename T>
constexpr T satTrunc(double v) {
  static_assert(std::numeric_limits<T>::is_integer);
  if (v != v) return 0;
  // Limits as doubles: the upper one is a power of two, so the comparison is exact.
  constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double hiExclusive = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
  if (v <= lo) return std::numeric_limits<T>::min();
  if (v >= hiExclusive) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

// Saturating conversion after rounding half to even (the FPU's default rounding).
template <typename T>
inline T satRoundEven(double v) {
  if (v != v) return 0;
  return satTrunc<T>(std::nearbyint(v));
}

// Saturating conversion after rounding half away from zero.
template <typename T>
inline T satRoundAway(double v) {
  if (v != v) return 0;
  return satTrunc<T>(std::round(v));
}

// The x86 conversion of a double to a 64-bit integer: NaN and values outside the range
// give the "integer indefinite" 0x8000000000000000; others truncate toward zero.
constexpr int64_t kInt64Indefinite = std::numeric_limits<int64_t>::min();
constexpr int64_t truncInt64Hw(double v) {
  if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return kInt64Indefinite;
  return static_cast<int64_t>(v);
}

// The same with the current (round-to-nearest-even) rounding, as the FPU store does.
inline int64_t roundInt64Hw(double v) {
  if (v != v) return kInt64Indefinite;
  return truncInt64Hw(std::nearbyint(v));
}

// Unchecked, for inner loops whose caller has already bounded the value (|x| < 2^31, never
// NaN): nearest integer, ties to even. The checked forms above call the C library's nearbyint
// on processors without SSE4.1, which costs more than the rest of a pixel. Adding and
// removing 1.5·2^52 leaves x rounded to a whole number; without fast-math the compiler keeps
// both steps.
inline int32_t __roundEvenBounded(double x) {
  constexpr double kBias = 6755399441055744.0;
  return static_cast<int32_t>((x + kBias) - kBias);
}

// Saturating integer narrowing: a value beyond the destination's range gives the nearer
// limit at either end (never a wrapped value).
template <typename T, typename S>
constexpr T satNarrow(S v) {
  static_assert(std::numeric_limits<T>::is_integer && std::numeric_limits<S>::is_integer);
  if (std::cmp_less(v, std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (std::cmp_greater(v, std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}
