// The vector loops shared by converters and statistics. A read run turns the source into
// scaled doubles y = x * scale + offset, four elements at a time, and hands them to a sink
// that either narrows and stores them (converters) or accumulates them (statistics). Every
// vector step computes exactly what the element rules of dconv_elem.h compute.
#pragma once

#include <emmintrin.h>

#include <cfloat>
#include <cstdint>

#include "dconv/dconv_elem.h"

#if !defined(__SSE2__)
#error "the converters are written for SSE2, which the program requires"
#endif

// The loops are only fast when the sink and the element helpers melt into them.
#define DCONV_INLINE inline __attribute__((always_inline))

namespace dconv {

struct ReadArgs {
  double scale;
  double offset;
  double repl;  // what a rejected float element becomes
};

DCONV_INLINE __m128i bswap16x8(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }
DCONV_INLINE __m128i bswap32x4(__m128i v) {
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
  v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
  return bswap16x8(v);
}
DCONV_INLINE __m128i bswap64x2(__m128i v) {
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
  v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
  return bswap16x8(v);
}

DCONV_INLINE __m128d blendPd(__m128d y, __m128d r, __m128d mask) {
  return _mm_or_pd(_mm_and_pd(mask, r), _mm_andnot_pd(mask, y));
}

// Lanes holding infinity, NaN or a denormal.
DCONV_INLINE __m128i invalidF32(__m128i bits) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i expMask = _mm_set1_epi32(0x7f800000);
  const __m128i e = _mm_and_si128(bits, expMask);
  const __m128i m = _mm_and_si128(bits, _mm_set1_epi32(0x7fffff));
  const __m128i special = _mm_cmpeq_epi32(e, expMask);
  const __m128i denormal = _mm_andnot_si128(_mm_cmpeq_epi32(m, zero), _mm_cmpeq_epi32(e, zero));
  return _mm_or_si128(special, denormal);
}
DCONV_INLINE __m128d invalidF64(__m128d d) {
  const __m128d a = _mm_andnot_pd(_mm_set1_pd(-0.0), d);
  const __m128d special = _mm_cmpnle_pd(a, _mm_set1_pd(DBL_MAX));  // also NaN
  const __m128d denormal = _mm_and_pd(_mm_cmplt_pd(a, _mm_set1_pd(DBL_MIN)), _mm_cmpneq_pd(a, _mm_setzero_pd()));
  return _mm_or_pd(special, denormal);
}

// Reads n elements of type S and feeds the sink: quad(a, b) with elements i..i+3 while at
// least four remain, then one(y) for the last up to three. Returns whether the filter
// rejected any element.
template <Src S, bool Swap, bool Filter, class Sink>
DCONV_INLINE bool readRun(const uint8_t* src, int n, const ReadArgs& args, Sink& out) {
  constexpr int kSize = kSrcSize<S>;
  // A private copy of the sink can live in registers: nothing read from the source aliases it.
  Sink sink = out;
  const __m128d sc = _mm_set1_pd(args.scale);
  const __m128d of = _mm_set1_pd(args.offset);
  bool bad = false;
  int i = 0;
  auto lin = [&](__m128d x) __attribute__((always_inline)) { return _mm_add_pd(_mm_mul_pd(x, sc), of); };
  // Four 32-bit integers in lanes.
  auto emitI32 = [&](__m128i x) __attribute__((always_inline)) {
    sink.quad(lin(_mm_cvtepi32_pd(x)), lin(_mm_cvtepi32_pd(_mm_unpackhi_epi64(x, x))));
  };
  // Four unsigned 32-bit integers: flip the top bit, convert as signed, add 2^31 back (exact).
  auto emitU32 = [&](__m128i x) __attribute__((always_inline)) {
    const __m128d k = _mm_set1_pd(2147483648.0);
    x = _mm_xor_si128(x, _mm_set1_epi32(INT32_MIN));
    const __m128d d0 = _mm_add_pd(_mm_cvtepi32_pd(x), k);
    const __m128d d1 = _mm_add_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(x, x)), k);
    sink.quad(lin(d0), lin(d1));
  };
  // Eight 16-bit integers, sign- or zero-extended.
  auto emitI16 = [&](__m128i v, bool isSigned) __attribute__((always_inline)) {
    if (isSigned) {
      emitI32(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
      emitI32(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16));
    } else {
      const __m128i zero = _mm_setzero_si128();
      emitI32(_mm_unpacklo_epi16(v, zero));
      emitI32(_mm_unpackhi_epi16(v, zero));
    }
  };

  if constexpr (S == Src::S8 || S == Src::U8) {
    for (; i + 16 <= n; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      if constexpr (S == Src::S8) {
        emitI16(_mm_srai_epi16(_mm_unpacklo_epi8(v, v), 8), true);
        emitI16(_mm_srai_epi16(_mm_unpackhi_epi8(v, v), 8), true);
      } else {
        const __m128i zero = _mm_setzero_si128();
        emitI16(_mm_unpacklo_epi8(v, zero), false);
        emitI16(_mm_unpackhi_epi8(v, zero), false);
      }
    }
  } else if constexpr (S == Src::S16 || S == Src::U16) {
    for (; i + 8 <= n; i += 8) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * static_cast<size_t>(i)));
      if constexpr (Swap) v = bswap16x8(v);
      emitI16(v, S == Src::S16);
    }
  } else if constexpr (S == Src::S32 || S == Src::U32) {
    for (; i + 4 <= n; i += 4) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * static_cast<size_t>(i)));
      if constexpr (Swap) v = bswap32x4(v);
      if constexpr (S == Src::S32)
        emitI32(v);
      else
        emitU32(v);
    }
  } else if constexpr (S == Src::F32) {
    const __m128d rp = _mm_set1_pd(args.repl);
    __m128i anyBad = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * static_cast<size_t>(i)));
      if constexpr (Swap) v = bswap32x4(v);
      const __m128 f = _mm_castsi128_ps(v);
      __m128d y0 = lin(_mm_cvtps_pd(f));
      __m128d y1 = lin(_mm_cvtps_pd(_mm_movehl_ps(f, f)));
      if constexpr (Filter) {
        const __m128i m = invalidF32(v);
        anyBad = _mm_or_si128(anyBad, m);
        y0 = blendPd(y0, rp, _mm_castsi128_pd(_mm_unpacklo_epi32(m, m)));
        y1 = blendPd(y1, rp, _mm_castsi128_pd(_mm_unpackhi_epi32(m, m)));
      }
      sink.quad(y0, y1);
    }
    if constexpr (Filter) bad = _mm_movemask_epi8(anyBad) != 0;
  } else if constexpr (S == Src::F64) {
    const __m128d rp = _mm_set1_pd(args.repl);
    __m128d anyBad = _mm_setzero_pd();
    for (; i + 4 <= n; i += 4) {
      __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 8 * static_cast<size_t>(i)));
      __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 8 * static_cast<size_t>(i) + 16));
      if constexpr (Swap) {
        v0 = bswap64x2(v0);
        v1 = bswap64x2(v1);
      }
      const __m128d d0 = _mm_castsi128_pd(v0);
      const __m128d d1 = _mm_castsi128_pd(v1);
      __m128d y0 = lin(d0);
      __m128d y1 = lin(d1);
      if constexpr (Filter) {
        const __m128d m0 = invalidF64(d0);
        const __m128d m1 = invalidF64(d1);
        anyBad = _mm_or_pd(anyBad, _mm_or_pd(m0, m1));
        y0 = blendPd(y0, rp, m0);
        y1 = blendPd(y1, rp, m1);
      }
      sink.quad(y0, y1);
    }
    if constexpr (Filter) bad = _mm_movemask_pd(anyBad) != 0;
  }

  // 64-bit integers have no packed conversion; the rest of every type goes element-wise.
  auto scalar = [&](int k) __attribute__((always_inline)) {
    const uint8_t* p = src + static_cast<size_t>(k) * kSize;
    double y = readElem<S, Swap>(p) * args.scale + args.offset;
    if constexpr (Filter) {
      if (invalidElem<S, Swap>(p)) {
        bad = true;
        y = args.repl;
      }
    }
    return y;
  };
  for (; i + 4 <= n; i += 4) {
    const double y0 = scalar(i), y1 = scalar(i + 1), y2 = scalar(i + 2), y3 = scalar(i + 3);
    sink.quad(_mm_setr_pd(y0, y1), _mm_setr_pd(y2, y3));
  }
  for (; i < n; ++i) sink.one(scalar(i));
  out = sink;
  return bad;
}

// The ramp of the default members: y_i = i * step, or the single value 127 (or 255).
template <class Sink>
DCONV_INLINE void rampRun(int n, double step, Sink& sink) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const double b = static_cast<double>(i);
    sink.quad(_mm_setr_pd(b * step, (b + 1.0) * step), _mm_setr_pd((b + 2.0) * step, (b + 3.0) * step));
  }
  for (; i < n; ++i) sink.one(static_cast<double>(i) * step);
}

}  // namespace dconv
