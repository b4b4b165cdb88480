// One element at a time: how each source type is read and each destination type narrowed.
// The vector kernels must give exactly these results; the scalar tails use them as they are.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "dconv/dconv.h"
#include "util/numconv.h"

namespace dconv {

enum class Src { S8, U8, S16, U16, S32, U32, S64, U64, F32, F64 };
enum class Dst { F64, F32, S64, U64, S32, U32, S16, U16, S8, U8 };

template <Src S>
constexpr int kSrcSize = (S == Src::S8 || S == Src::U8)     ? 1
                         : (S == Src::S16 || S == Src::U16) ? 2
                         : (S == Src::S32 || S == Src::U32 || S == Src::F32) ? 4
                                                                              : 8;

template <Dst D>
struct DstInfo;
template <> struct DstInfo<Dst::F64> { using T = double; using Bits = uint64_t; };
template <> struct DstInfo<Dst::F32> { using T = float; using Bits = uint32_t; };
template <> struct DstInfo<Dst::S64> { using T = int64_t; using Bits = uint64_t; };
template <> struct DstInfo<Dst::U64> { using T = uint64_t; using Bits = uint64_t; };
template <> struct DstInfo<Dst::S32> { using T = int32_t; using Bits = uint32_t; };
template <> struct DstInfo<Dst::U32> { using T = uint32_t; using Bits = uint32_t; };
template <> struct DstInfo<Dst::S16> { using T = int16_t; using Bits = uint16_t; };
template <> struct DstInfo<Dst::U16> { using T = uint16_t; using Bits = uint16_t; };
template <> struct DstInfo<Dst::S8> { using T = int8_t; using Bits = uint8_t; };
template <> struct DstInfo<Dst::U8> { using T = uint8_t; using Bits = uint8_t; };

template <Dst D>
using DstT = typename DstInfo<D>::T;

__attribute__((always_inline)) inline uint16_t bswap(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t bswap(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t bswap(uint64_t v) { return __builtin_bswap64(v); }
inline uint8_t bswap(uint8_t v) { return v; }

template <typename T>
inline T load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
inline void store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// The raw bits of element i, in machine order.
template <typename U, bool Swap>
inline U rawBits(const uint8_t* p) {
  const U u = load<U>(p);
  return Swap ? bswap(u) : u;
}

// The unsigned integer of a source element's width: what its stored bits are compared as.
template <Src S>
using RawOf = std::conditional_t<
    kSrcSize<S> == 1, uint8_t,
    std::conditional_t<kSrcSize<S> == 2, uint16_t, std::conditional_t<kSrcSize<S> == 4, uint32_t, uint64_t>>>;

// Whether an integer element's stored bits are the blank's (param.blank cut to the width).
template <Src S, bool Swap>
inline bool blankElem(const uint8_t* p, int64_t blank) {
  using U = RawOf<S>;
  return rawBits<U, Swap>(p) == static_cast<U>(static_cast<uint64_t>(blank));
}

// Source element as a double, before scale and offset.
template <Src S, bool Swap>
inline double readElem(const uint8_t* p) {
  if constexpr (S == Src::S8) return static_cast<int8_t>(p[0]);
  if constexpr (S == Src::U8) return p[0];
  if constexpr (S == Src::S16) return static_cast<int16_t>(rawBits<uint16_t, Swap>(p));
  if constexpr (S == Src::U16) return rawBits<uint16_t, Swap>(p);
  if constexpr (S == Src::S32) return static_cast<int32_t>(rawBits<uint32_t, Swap>(p));
  if constexpr (S == Src::U32) return rawBits<uint32_t, Swap>(p);
  if constexpr (S == Src::S64) return static_cast<double>(static_cast<int64_t>(rawBits<uint64_t, Swap>(p)));
  // Unsigned 64-bit values are read exactly (rounded to the nearest double), also above 2^63:
  // a load through the signed 64-bit integer would put the whole upper half at 2^63.
  if constexpr (S == Src::U64) return static_cast<double>(rawBits<uint64_t, Swap>(p));
  if constexpr (S == Src::F32) {
    float f;
    const uint32_t u = rawBits<uint32_t, Swap>(p);
    std::memcpy(&f, &u, 4);
    return f;
  }
  if constexpr (S == Src::F64) {
    double d;
    const uint64_t u = rawBits<uint64_t, Swap>(p);
    std::memcpy(&d, &u, 8);
    return d;
  }
}

// Infinity, NaN or a denormal: the values the validity filter rejects.
inline bool invalidBits32(uint32_t u) {
  const uint32_t e = u & 0x7f800000u;
  return e == 0x7f800000u || (e == 0 && (u & 0x7fffffu) != 0);
}
inline bool invalidBits64(uint64_t u) {
  const uint32_t h = static_cast<uint32_t>(u >> 32);
  const uint32_t l = static_cast<uint32_t>(u);
  const uint32_t e = h & 0x7ff00000u;
  return e == 0x7ff00000u || (e == 0 && ((h & 0xfffffu) != 0 || l != 0));
}

template <Src S, bool Swap>
inline bool invalidElem(const uint8_t* p) {
  if constexpr (S == Src::F32) return invalidBits32(rawBits<uint32_t, Swap>(p));
  if constexpr (S == Src::F64) return invalidBits64(rawBits<uint64_t, Swap>(p));
  return false;
}

constexpr double kF32Max = 3.4028234663852886e38;

// The destination's narrowing: floats clamp to the single range (NaN to its lower end);
// integers saturate and truncate toward zero, NaN giving the lower limit of signed types
// and 0 for unsigned ones. The 64-bit types saturate too, where the machine's conversion
// would give 0x8000000000000000 (0 unsigned) for values beyond the range: a value too large
// must not be written as the most negative one.
template <Dst D>
inline DstT<D> narrow(double y) {
  using T = DstT<D>;
  if constexpr (D == Dst::F64) {
    return y;
  } else if constexpr (D == Dst::F32) {
    const double v = (y > -kF32Max) ? (y < kF32Max ? y : kF32Max) : -kF32Max;
    return static_cast<float>(v);
  } else if constexpr (static_cast<T>(-1) < 0) {
    if (y != y) return std::numeric_limits<T>::min();
    return satTrunc<T>(y);
  } else {
    return satTrunc<T>(y);
  }
}

// The x86 32-bit truncation: NaN and values out of range give 0x80000000.
inline int32_t truncInt32Hw(double v) {
  const int64_t t = truncInt64Hw(v);
  return (t < INT32_MIN || t > INT32_MAX) ? INT32_MIN : static_cast<int32_t>(t);
}

// The value a rejected element takes: the offset converted without the range clamp, as the
// machine's truncating conversions give it (32-bit for the narrow integer types).
template <Dst D>
inline DstT<D> narrowNoClamp(double y) {
  using T = DstT<D>;
  using Bits = typename DstInfo<D>::Bits;
  if constexpr (D == Dst::F64) {
    return y;
  } else if constexpr (D == Dst::F32) {
    // Out of range, round to nearest gives the largest single up to half a unit beyond it,
    // and infinity from there on.
    const double a = std::fabs(y);
    if (!(a > static_cast<double>(FLT_MAX))) return static_cast<float>(y);
    const float r = a >= 0x1.ffffffp127 ? INFINITY : FLT_MAX;
    return y > 0 ? r : -r;
  } else if constexpr (D == Dst::S64) {
    return truncInt64Hw(y);
  } else if constexpr (D == Dst::U64) {
    constexpr double k2p63 = 9223372036854775808.0;
    if (y >= k2p63) return static_cast<uint64_t>(truncInt64Hw(y - k2p63)) + 0x8000000000000000ull;
    return static_cast<uint64_t>(truncInt64Hw(y));
  } else if constexpr (D == Dst::U32) {
    constexpr double k2p31 = 2147483648.0;
    if (y >= k2p31) return static_cast<uint32_t>(truncInt32Hw(y - k2p31)) + 0x80000000u;
    return static_cast<uint32_t>(truncInt32Hw(y));
  } else {
    return static_cast<T>(static_cast<Bits>(static_cast<uint32_t>(truncInt32Hw(y))));
  }
}

template <Dst D, bool Swap>
inline void storeElem(uint8_t* p, DstT<D> v) {
  using Bits = typename DstInfo<D>::Bits;
  Bits b;
  std::memcpy(&b, &v, sizeof b);
  store<Bits>(p, Swap ? bswap(b) : b);
}

}  // namespace dconv
