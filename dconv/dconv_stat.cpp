// Statistics of a block: minimum, maximum, sum and sum of squares of the scaled values, at
// the vector level in use (every level gives the same bits; dconv_stat.inc).
#include <cmath>

#include "dconv/dconv_levels.h"

#define ZOLK_SIMD_BODY "dconv/dconv_stat.inc"
#define ZOLK_SIMD_MEMBERS
#define ZOLK_SIMD_NO_AVX512
namespace dconv {
#include "dconv/simd_levels.inc"
}  // namespace dconv

#define DCONV_DEFINE_INFO(F) \
  void F(const void* src, int count, DConvParam* param, void* out) { DCONV_PICK(F)(src, count, param, out); }
DCONV_INFO_FUNCTIONS(DCONV_DEFINE_INFO)
