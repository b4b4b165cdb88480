// The 3x3 kernel functions at the vector level in use (conv_rows.inc).
//
// GCC 12 takes the deliberately undefined registers inside its own intrinsics for values that
// may be uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "dconv/simd.h"
#include "proc/convolve/convolver.h"

// AVX-512 machines run the AVX2 loops (see apply).
#define ZOLK_SIMD_NO_AVX512
#define ZOLK_SIMD_BODY "proc/convolve/conv_rows.inc"
#include "dconv/simd_levels.inc"

namespace {

using BlockFn = void (*)(const double*, double*, int64_t, int64_t, int64_t, const double*, bool);

int apply(bool mean, const double* src, double* dst, int32_t w, int32_t h, int64_t srcRow, const double* k) {
  if (w <= 0 || h <= 0 || !src || !dst) return 0;
  BlockFn fn;
  // AVX-512 machines run the AVX2 loops: a 64-byte load at a neighbour's offset always spans two
  // cache lines, and the wider loads made the pass slower, not faster.
  switch (__simdLevel()) {
    case SimdLevel::Avx512:
    case SimdLevel::Avx2: fn = mean ? lv_avx2::mean3 : lv_avx2::general3; break;
    default: fn = mean ? lv_sse2::mean3 : lv_sse2::general3; break;
  }
  fn(src, dst, w, h, srcRow, k, uint64_t(w) * uint64_t(h) * sizeof(double) >= kStageStreamFrom);
  return 0;
}

}  // namespace

int __convolver_mean3(const double* src, double* dst, int32_t w, int32_t h, int64_t srcRow, ConvLocal*) {
  return apply(true, src, dst, w, h, srcRow, nullptr);
}

int __convolver_apply3(const double* src, double* dst, int32_t w, int32_t h, int64_t srcRow, ConvLocal* local) {
  if (!local || !local->coef) {
    // Without prepared coefficients every sample keeps its source value.
    for (int32_t j = 0; w > 0 && j < h && src && dst; ++j)
      std::memcpy(dst + int64_t{j} * w, src + j * srcRow, sizeof(double) * w);
    return 0;
  }
  return apply(false, src, dst, w, h, srcRow, local->coef);
}
