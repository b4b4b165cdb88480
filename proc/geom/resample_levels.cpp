// The resampling fills of every vector level, and the choice of the level in use.
//
// GCC 12 takes the deliberately undefined registers inside its own intrinsics (the unused source
// of a gather, the upper half of a widened register) for uninitialised values.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "dconv/simd.h"
#include "proc/geom/resample_samplers.h"

#define ZOLK_SIMD_BODY "proc/geom/resample_fill.inc"
#include "dconv/simd_levels.inc"

geomframe::FillFn geomframe::fillFor(GeomFillMode mode) {
  const int m = static_cast<int>(mode);
  switch (__simdLevel()) {
    case SimdLevel::Avx512: return lv_avx512::kFills[m];
    case SimdLevel::Avx2: return lv_avx2::kFills[m];
    default: return lv_sse2::kFills[m];
  }
}
