// Converters from 8-bit integer sources.
#include "dconv/dconv_levels.h"

// These macros are defined before the simd_levels.inc include below, which is expanded inside
// namespace dconv.
#define ZOLK_SIMD_BODY "dconv/dconv_convert.inc"
// Both 8-bit sources, each into every destination in the list.
#define ZOLK_SIMD_MEMBERS                      \
  DCONV_DESTINATIONS(DCONV_LEVEL_CONVERTER, S8)  \
  DCONV_DESTINATIONS(DCONV_LEVEL_CONVERTER, U8)
#define ZOLK_SIMD_NO_AVX512
namespace dconv {
#include "dconv/simd_levels.inc"
}  // namespace dconv

// These define the global __DConvS8To<D> and __DConvU8To<D> functions declared in dconv.h.
DCONV_DESTINATIONS(DCONV_DEFINE_CONVERTER, S8)
DCONV_DESTINATIONS(DCONV_DEFINE_CONVERTER, U8)
