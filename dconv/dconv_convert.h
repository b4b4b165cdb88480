// The converter template behind every __DConv<S>To<D>: a read run into a sink that narrows
// four doubles at a time to the destination type and stores them, byte-reversed for the
// swapped destinations.
#pragma once

#include <cstring>

#include "dconv/dconv_kernels.h"

namespace dconv {

template <Dst D, bool Swap>
struct ConvSink {
  uint8_t* out;
  static constexpr size_t kSize = sizeof(DstT<D>);

  DCONV_INLINE void one(double y) {
    storeElem<D, Swap>(out, narrow<D>(y));
    out += kSize;
  }

  // Two int32 lanes from each of a and b, as four int32.
  DCONV_INLINE static __m128i join(__m128i lo, __m128i hi) { return _mm_unpacklo_epi64(lo, hi); }

  DCONV_INLINE void quad(__m128d a, __m128d b) {
    if constexpr (D == Dst::F64) {
      if constexpr (Swap) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bswap64x2(_mm_castpd_si128(a)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), bswap64x2(_mm_castpd_si128(b)));
      } else {
        _mm_storeu_pd(reinterpret_cast<double*>(out), a);
        _mm_storeu_pd(reinterpret_cast<double*>(out + 16), b);
      }
    } else if constexpr (D == Dst::F32) {
      const __m128d lo = _mm_set1_pd(-kF32Max), hi = _mm_set1_pd(kF32Max);
      // max first: NaN and values below the range give the lower end.
      a = _mm_min_pd(_mm_max_pd(a, lo), hi);
      b = _mm_min_pd(_mm_max_pd(b, lo), hi);
      const __m128 f = _mm_movelh_ps(_mm_cvtpd_ps(a), _mm_cvtpd_ps(b));
      if constexpr (Swap)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bswap32x4(_mm_castps_si128(f)));
      else
        _mm_storeu_ps(reinterpret_cast<float*>(out), f);
    } else if constexpr (D == Dst::S32) {
      // The limit first keeps NaN, which the truncation turns into 0x80000000 like values
      // below the range.
      const __m128d hi = _mm_set1_pd(2147483647.0);
      __m128i v = join(_mm_cvttpd_epi32(_mm_min_pd(hi, a)), _mm_cvttpd_epi32(_mm_min_pd(hi, b)));
      if constexpr (Swap) v = bswap32x4(v);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    } else if constexpr (D == Dst::U32) {
      __m128i v = join(u32Pair(a), u32Pair(b));
      if constexpr (Swap) v = bswap32x4(v);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    } else if constexpr (D == Dst::S16 || D == Dst::S8) {
      constexpr double kLo = D == Dst::S16 ? -32768.0 : -128.0;
      constexpr double kHi = D == Dst::S16 ? 32767.0 : 127.0;
      const __m128d lo = _mm_set1_pd(kLo), hi = _mm_set1_pd(kHi);
      const __m128i v = join(_mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(a, lo), hi)),
                             _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(b, lo), hi)));
      __m128i w = _mm_packs_epi32(v, v);
      if constexpr (D == Dst::S16) {
        if constexpr (Swap) w = bswap16x8(w);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), w);
      } else {
        const int32_t bytes = _mm_cvtsi128_si32(_mm_packs_epi16(w, w));
        std::memcpy(out, &bytes, 4);
      }
    } else if constexpr (D == Dst::U16 || D == Dst::U8) {
      constexpr double kHi = D == Dst::U16 ? 65535.0 : 255.0;
      const __m128d zero = _mm_setzero_pd(), hi = _mm_set1_pd(kHi);
      const __m128i v = join(_mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(a, zero), hi)),
                             _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(b, zero), hi)));
      if constexpr (D == Dst::U16) {
        // No unsigned 32->16 pack in SSE2: shift into the signed range and back.
        __m128i w = _mm_packs_epi32(_mm_sub_epi32(v, _mm_set1_epi32(32768)), _mm_setzero_si128());
        w = _mm_xor_si128(w, _mm_set1_epi16(INT16_MIN));
        if constexpr (Swap) w = bswap16x8(w);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), w);
      } else {
        const __m128i w = _mm_packs_epi32(v, v);
        const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(w, w));
        std::memcpy(out, &bytes, 4);
      }
    } else {
      // 64-bit integers: no packed conversion in SSE2.
      alignas(16) double y[4];
      _mm_store_pd(y, a);
      _mm_store_pd(y + 2, b);
      for (int k = 0; k < 4; ++k) storeElem<D, Swap>(out + k * kSize, narrow<D>(y[k]));
    }
    out += 4 * kSize;
  }

  // Two unsigned 32-bit results in the low lanes: values from 2^31 on are truncated after
  // subtracting 2^31, which the top bit then adds back.
  DCONV_INLINE static __m128i u32Pair(__m128d y) {
    const __m128d k = _mm_set1_pd(2147483648.0);
    __m128d v = _mm_min_pd(_mm_max_pd(y, _mm_setzero_pd()), _mm_set1_pd(4294967295.0));
    const __m128d big = _mm_cmpge_pd(v, k);
    v = _mm_sub_pd(v, _mm_and_pd(big, k));
    const __m128i top = _mm_and_si128(_mm_shuffle_epi32(_mm_castpd_si128(big), _MM_SHUFFLE(2, 0, 2, 0)),
                                      _mm_set1_epi32(INT32_MIN));
    return _mm_xor_si128(_mm_cvttpd_epi32(v), top);
  }
};

// Whether the member tests float sources for invalid values: always for 32-bit floats; for
// 64-bit floats only into the destinations that keep their full range.
template <Src S, Dst D>
constexpr bool kHasFilter =
    S == Src::F32 || (S == Src::F64 && D != Dst::F32 && D != Dst::S32 && D != Dst::S16 && D != Dst::S8);

template <Src S, Dst D, bool SwapOut, bool SwapIn, bool Filter>
DCONV_INLINE bool convertPass(const uint8_t* src, int n, const ReadArgs& a, uint8_t* out) {
  ConvSink<D, SwapOut> sink{out};
  return readRun<S, SwapIn, Filter>(src, n, a, sink);
}

template <Src S, Dst D, bool SwapOut>
void convert(const void* srcv, int n, const DConvParam* p, void* outv) {
  if (n <= 0 || !srcv || !outv || !p) return;
  const auto* src = static_cast<const uint8_t*>(srcv);
  auto* out = static_cast<uint8_t*>(outv);
  const ReadArgs a{p->scale, p->offset, p->offset};
  constexpr bool kMulti = kSrcSize<S> > 1;
  const bool swapIn = kMulti && p->swapped;
  if constexpr (kHasFilter<S, D>) {
    if (p->validity) {
      const bool bad = swapIn ? convertPass<S, D, SwapOut, true, true>(src, n, a, out)
                              : convertPass<S, D, SwapOut, false, true>(src, n, a, out);
      // The vector pass stored the offset narrowed with the clamp; a rejected element takes
      // it without the clamp, which differs only for an offset beyond the range.
      const DstT<D> want = narrowNoClamp<D>(p->offset);
      const DstT<D> got = narrow<D>(p->offset);
      if (bad && std::memcmp(&want, &got, sizeof want) != 0) {
        for (int i = 0; i < n; ++i) {
          const uint8_t* e = src + static_cast<size_t>(i) * kSrcSize<S>;
          if (swapIn ? invalidElem<S, true>(e) : invalidElem<S, false>(e))
            storeElem<D, SwapOut>(out + static_cast<size_t>(i) * sizeof(DstT<D>), want);
        }
      }
      return;
    }
  }
  if constexpr (kMulti) {
    if (swapIn) {
      convertPass<S, D, SwapOut, true, false>(src, n, a, out);
      return;
    }
  }
  convertPass<S, D, SwapOut, false, false>(src, n, a, out);
}

template <Dst D, bool SwapOut>
void convertDefault(const void*, int n, const DConvParam*, void* outv) {
  if (n <= 0 || !outv) return;
  ConvSink<D, SwapOut> sink{static_cast<uint8_t*>(outv)};
  if (n == 1) {
    sink.one(127.0);
    return;
  }
  rampRun(n, 127.0 / (n - 1), sink);
}

// Tokens of the member names.
namespace srcTok {
#define DCONV_SRC_TOKEN(N) \
  struct N {               \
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
#define DCONV_DST_TOKEN(N, T, SW)              \
  struct N {                                   \
    static constexpr Dst kDst = Dst::T;        \
    static constexpr bool kSwap = SW;          \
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

template <class ST, class DT>
inline void member(const void* src, int n, const DConvParam* p, void* out) {
  if constexpr (ST::kDefault)
    convertDefault<DT::kDst, DT::kSwap>(src, n, p, out);
  else
    convert<ST::kSrc, DT::kDst, DT::kSwap>(src, n, p, out);
}

}  // namespace dconv

#define DCONV_DEFINE_CONVERTER(S, D)                                                  \
  void __DConv##S##To##D(const void* src, int count, DConvParam* param, void* out) { \
    dconv::member<dconv::srcTok::S, dconv::dstTok::D>(src, count, param, out);       \
  }
