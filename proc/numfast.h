// Rounding of values the caller has already bounded, for inner loops: the checked
// conversions of util/numconv.h call the C library's nearbyint on processors without
// SSE4.1, which costs more than the rest of a pixel.
#pragma once

#include <cstdint>

// Nearest integer, ties to even (the default rounding mode), for |x| < 2^31. Adding and
// removing 1.5·2^52 leaves x rounded to a whole number; without fast-math the compiler
// keeps both steps.
inline int32_t __roundEvenBounded(double x) {
  constexpr double kBias = 6755399441055744.0;
  return static_cast<int32_t>((x + kBias) - kBias);
}
