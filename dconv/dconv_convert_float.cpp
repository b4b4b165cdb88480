// Converters from float sources, and the default members that write a ramp 0..127 when the
// source type is unknown.
#include "dconv/dconv_convert.h"

DCONV_DESTINATIONS(DCONV_DEFINE_CONVERTER, F32)
DCONV_DESTINATIONS(DCONV_DEFINE_CONVERTER, F64)
DCONV_DESTINATIONS(DCONV_DEFINE_CONVERTER, Default)

void __DConvNone(const void*, int, DConvParam*, void*) {}
