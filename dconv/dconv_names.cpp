// Names of the converter family, for developer tools and logs.
#include "dconv/dconv.h"

namespace {

struct NamedFn {
  DConvFn fn;
  const char* name;
};

// Each entry's name text is built from the same tokens as the function's own name.
#define DCONV_NAME_CONVERTER(S, D) {__DConv##S##To##D, "__DConv" #S "To" #D},
#define DCONV_NAME_INFO(F) {F, #F},
constexpr NamedFn kNames[] = {
    DCONV_MATRIX(DCONV_NAME_CONVERTER) DCONV_INFO_FUNCTIONS(DCONV_NAME_INFO){__DConvNone, "__DConvNone"},
};
#undef DCONV_NAME_CONVERTER
#undef DCONV_NAME_INFO

}  // namespace

// A linear scan returns the name of the first matching entry; a null or unlisted function gives
// nullptr.
const char* __DConvFnName(DConvFn fn) {
  if (!fn) return nullptr;
  for (const auto& n : kNames)
    if (n.fn == fn) return n.name;
  return nullptr;
}
