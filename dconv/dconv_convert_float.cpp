// Converters from float sources, and the default members that write a ramp 0..127 when the
// source type is unknown.
#include "dconv/dconv_levels.h"

#define DCONV_LEVEL_BODY "dconv/dconv_convert.inc"
#define DCONV_LEVEL_MEMBERS                          \
  DCONV_DESTINATIONS(DCONV_LEVEL_CONVERTER, F32)     \
  DCONV_DESTINATIONS(DCONV_LEVEL_CONVERTER, F64)     \
  DCONV_DESTINATIONS(DCONV_LEVEL_CONVERTER, Default)
#include "dconv/dconv_levels.inc"

DCONV_DESTINATIONS(DCONV_DEFINE_CONVERTER, F32)
DCONV_DESTINATIONS(DCONV_DEFINE_CONVERTER, F64)
DCONV_DESTINATIONS(DCONV_DEFINE_CONVERTER, Default)

void __DConvNone(const void*, int, DConvParam*, void*) {}
