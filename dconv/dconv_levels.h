// What every translation unit of the converter and statistics families needs to build its
// members once per vector level (simd_levels.inc) and to pick the level at each call.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "dconv/dconv.h"
#include "dconv/dconv_elem.h"
#include "dconv/dconv_fit8.h"
#include "dconv/dconv_table8.h"
#include "dconv/simd.h"

#if !defined(__SSE2__)
#error "the converters are written for SSE2, which the program requires"
#endif
#include <immintrin.h>

namespace dconv {

// Tokens of the member names.
namespace srcTok {
#define DCONV_SRC_TOKEN(N)                  \
  struct N {                                \
    static constexpr bool kDefault = false; \
    static constexpr Src kSrc = Src::N;     \
  };
DCONV_SRC_TOKEN(S8)
DCONV_SRC_TOKEN(U8)
DCONV_SRC_TOKEN(S16)
DCONV_SRC_TOKEN(U16)
DCONV_SRC_TOKEN(S32)
DCONV_SRC_TOKEN(U32)
DCONV_SRC_TOKEN(S64)
DCONV_SRC_TOKEN(U64)
DCONV_SRC_TOKEN(F32)
DCONV_SRC_TOKEN(F64)
#undef DCONV_SRC_TOKEN
struct Default {
  static constexpr bool kDefault = true;
  static constexpr Src kSrc = Src::F64;
};
}  // namespace srcTok

namespace dstTok {
#define DCONV_DST_TOKEN(N, T, SW)       \
  struct N {                            \
    static constexpr Dst kDst = Dst::T; \
    static constexpr bool kSwap = SW;   \
  };
DCONV_DST_TOKEN(F64, F64, false)
DCONV_DST_TOKEN(F64X, F64, true)
DCONV_DST_TOKEN(F32, F32, false)
DCONV_DST_TOKEN(F32X, F32, true)
DCONV_DST_TOKEN(S64, S64, false)
DCONV_DST_TOKEN(S64X, S64, true)
DCONV_DST_TOKEN(U64, U64, false)
DCONV_DST_TOKEN(U64X, U64, true)
DCONV_DST_TOKEN(S32, S32, false)
DCONV_DST_TOKEN(S32X, S32, true)
DCONV_DST_TOKEN(U32, U32, false)
DCONV_DST_TOKEN(U32X, U32, true)
DCONV_DST_TOKEN(S16, S16, false)
DCONV_DST_TOKEN(S16X, S16, true)
DCONV_DST_TOKEN(U16, U16, false)
DCONV_DST_TOKEN(U16X, U16, true)
DCONV_DST_TOKEN(S8, S8, false)
DCONV_DST_TOKEN(U8, U8, false)
#undef DCONV_DST_TOKEN
}  // namespace dstTok

}  // namespace dconv

// A level's member of the converter family, inside the level's namespace.
#define DCONV_LEVEL_CONVERTER(S, D)                                                 \
  void __DConv##S##To##D(const void* src, int count, DConvParam* param, void* out) { \
    member<dconv::srcTok::S, dconv::dstTok::D>(src, count, param, out);             \
  }

// The member of the level in use. AVX-512 machines run the AVX2 loops: these loops are
// bound by memory, and wider registers gave most of them nothing.
#define DCONV_PICK(fn) (__simdLevel() == SimdLevel::Sse2 ? dconv::lv_sse2::fn : dconv::lv_avx2::fn)

// The same for the families that also have AVX-512 loops: 4-byte sources into 8-byte
// outputs, and 16-bit sources into 4-byte ones, are written with whole-line streaming stores
// there.
#define DCONV_PICK_WIDEST(fn) (__simdLevel() == SimdLevel::Avx512 ? dconv::lv_avx512::fn : DCONV_PICK(fn))

// The public member: the same member of the level in use.
#define DCONV_DEFINE_CONVERTER(S, D)                                                  \
  void __DConv##S##To##D(const void* src, int count, DConvParam* param, void* out) { \
    DCONV_PICK(__DConv##S##To##D)(src, count, param, out);                          \
  }
#define DCONV_DEFINE_CONVERTER_WIDEST(S, D)                                           \
  void __DConv##S##To##D(const void* src, int count, DConvParam* param, void* out) { \
    DCONV_PICK_WIDEST(__DConv##S##To##D)(src, count, param, out);                   \
  }
