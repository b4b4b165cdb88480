// Converters from float sources, and the default members that write a ramp 0..127 when the
// source type is unknown.
#include "dconv/dconv_levels.h"

#define ZOLK_SIMD_BODY "dconv/dconv_convert.inc"
#define ZOLK_SIMD_MEMBERS                          \
  DCONV_DESTINATIONS(DCONV_LEVEL_CONVERTER, F32)     \
  DCONV_DESTINATIONS(DCONV_LEVEL_CONVERTER, F64)     \
  DCONV_DESTINATIONS(DCONV_LEVEL_CONVERTER, Default)
namespace dconv {
#include "dconv/simd_levels.inc"
}  // namespace dconv

DCONV_DESTINATIONS(DCONV_DEFINE_CONVERTER_WIDEST, F32)
DCONV_DESTINATIONS(DCONV_DEFINE_CONVERTER_WIDEST, F64)
DCONV_DESTINATIONS(DCONV_DEFINE_CONVERTER_WIDEST, Default)

void __DConvNone(const void*, int, DConvParam*, void*) {}
