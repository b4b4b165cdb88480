// 8-bit sources into 16-bit destinations by a few 16-bit lane steps instead of doubles, for a
// scale and offset where those steps give every one of the 256 results the element rules give.
// The plan is checked against all 256 values before use; where no such steps are found the
// converters keep their other paths.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "dconv/dconv_elem.h"

namespace dconv {

// The steps, per source byte x, all in 16-bit lanes (what SSE2 does on eight at once):
//   i = x ^ flip                          (flip makes the results non-decreasing in i)
//   t = (i << 8) * a >> 16                (unsigned high product)
//   w = t + b                             (wrapping, read as signed)
//   s = (w >> q) - (w >> 15)              (arithmetic: floor, plus one below zero; 2 <= q <= 15,
//                                          so that a signed high product by 2^(16-q) shifts)
//   y = saturated signed s + c            (then ^ 0x8000 for unsigned destinations)
struct Fit8 {
  uint8_t flip;
  uint8_t q;
  uint16_t a, b, c;
};

inline uint16_t fit8Apply(const Fit8& f, bool unsignedDst, uint8_t x) {
  const uint32_t i = static_cast<uint8_t>(x ^ f.flip);
  const uint16_t t = static_cast<uint16_t>(((i << 8) * f.a) >> 16);
  const int w = static_cast<int16_t>(static_cast<uint16_t>(t + f.b));
  // The shift as the lanes take it: the high half of a signed product.
  const int m = static_cast<int16_t>(static_cast<uint16_t>(1u << (16 - f.q)));
  const int s = static_cast<int16_t>(static_cast<uint16_t>(((w * m) >> 16) - (w >> 15)));
  int y = s + static_cast<int16_t>(f.c);
  y = y < -32768 ? -32768 : y > 32767 ? 32767 : y;
  return static_cast<uint16_t>(y) ^ (unsignedDst ? 0x8000u : 0u);
}

// The results the element rules give for every source byte, as the destination's bits.
template <Src S, Dst D>
inline void fit8Targets(double scale, double offset, uint16_t out[256]) {
  static_assert((S == Src::S8 || S == Src::U8) && (D == Dst::S16 || D == Dst::U16));
  for (int x = 0; x < 256; ++x) {
    const uint8_t b = static_cast<uint8_t>(x);
    const DstT<D> v = narrow<D>(readElem<S, false>(&b) * scale + offset);
    out[x] = static_cast<uint16_t>(v);
  }
}

// Finds steps that reproduce want (indexed by source byte) exactly; false when none is found.
inline bool fit8Search(const uint16_t want[256], bool signedSrc, bool unsignedDst, Fit8& out) {
  // Results as values, in the order of the source values.
  const uint8_t base = signedSrc ? 0x80 : 0;
  auto value = [&](int x) {
    return unsignedDst ? static_cast<int>(want[x]) : static_cast<int>(static_cast<int16_t>(want[x]));
  };
  bool up = true, down = true;
  for (int i = 1; i < 256; ++i) {
    const int d = value((i ^ base) & 0xff) - value(((i - 1) ^ base) & 0xff);
    up &= d >= 0, down &= d <= 0;
  }
  if (!up && !down) return false;
  const uint8_t flip = up ? base : static_cast<uint8_t>(base ^ 0xff);
  int v[256];
  for (int i = 0; i < 256; ++i) v[i] = value(i ^ flip);
  const int lo = unsignedDst ? 0 : -32768, hi = unsignedDst ? 65535 : 32767;
  // The offset c keeps w near zero; zero where the results cross it, so that the truncation
  // toward zero follows the sign of w.
  const int cv = v[0] > 0 ? v[0] : v[255] < 0 ? v[255] : 0;
  // How far the results that are not at a limit lie from c: w holds that many steps of 2^q.
  int reach = 0;
  for (int i = 0; i < 256; ++i)
    if (v[i] != lo && v[i] != hi) reach = std::max(reach, std::abs(v[i] - cv) + 1);
  int qMax = 15;
  while (qMax > 2 && (int64_t{reach} << qMax) > 32767) --qMax;
  if ((int64_t{reach} << qMax) > 32767) return false;
  // c in the lane: for unsigned destinations the sum is taken 32768 lower and the top bit
  // flipped back, which makes the signed saturation the unsigned one.
  const int cl = unsignedDst ? cv - 32768 : cv;
  if (cl < -32768 || cl > 32767) return false;
  for (int q = qMax; q >= 2 && q >= qMax - 3; --q) {
    // Where each w must fall for s + c to give v[i] (open at a limit, where the saturation
    // gives it).
    const int step = 1 << q;
    int wLo[256], wHi[256];
    bool possible = true;
    for (int i = 0; i < 256; ++i) {
      // In 64 bits: a result at the other limit lies far from c.
      const int64_t sv = v[i] - cv;
      wLo[i] = v[i] == lo ? -32768 : static_cast<int>(std::max<int64_t>(-32768, sv <= 0 ? (sv - 1) * step : sv * step));
      wHi[i] = v[i] == hi ? 32767 : static_cast<int>(std::min<int64_t>(32767, sv >= 0 ? (sv + 1) * step - 1 : sv * step - 1));
      possible &= wLo[i] <= wHi[i];
    }
    if (!possible) continue;
    // For a multiplier a, the interval of b where every w fits, and which results bound it.
    int bLo = 0, bHi = 0, iLo = 0, iHi = 0;
    auto bounds = [&](int a) {
      bLo = INT32_MIN, bHi = INT32_MAX;
      for (int i = 0; i < 256; ++i) {
        const int t = static_cast<int>((static_cast<uint32_t>(i) * 256u * static_cast<uint32_t>(a)) >> 16);
        if (wLo[i] - t > bLo) bLo = wLo[i] - t, iLo = i;
        if (wHi[i] - t < bHi) bHi = wHi[i] - t, iHi = i;
      }
      return bLo <= bHi;
    };
    auto accept = [&](int a) {
      const Fit8 f{flip, static_cast<uint8_t>(q), static_cast<uint16_t>(a), static_cast<uint16_t>(bLo & 0xffff),
                   static_cast<uint16_t>(cl & 0xffff)};
      // The steps themselves, as the lanes compute them, against every result.
      for (int x = 0; x < 256; ++x)
        if (fit8Apply(f, unsignedDst, static_cast<uint8_t>(x)) != want[x]) return false;
      out = f;
      return true;
    };
    // Bisection on a: a later result bounding b from above and an earlier one from below
    // mean a rises too fast, the other way round too slowly.
    int aLo = 0, aHi = 65535;
    while (aLo <= aHi) {
      const int a = (aLo + aHi) / 2;
      if (bounds(a)) {
        if (accept(a)) return true;
        break;
      }
      if (iHi > iLo)
        aHi = a - 1;
      else if (iHi < iLo)
        aLo = a + 1;
      else
        break;
    }
    // The rounding down of t can make a near miss: its neighbours too.
    for (int a = std::max(0, aLo - 4); a <= std::min(65535, aLo + 4); ++a)
      if (bounds(a) && accept(a)) return true;
  }
  return false;
}

template <Src S, Dst D>
inline bool fit8(double scale, double offset, Fit8& f) {
  uint16_t want[256];
  fit8Targets<S, D>(scale, offset, want);
  return fit8Search(want, S == Src::S8, D == Dst::U16, f);
}

}  // namespace dconv
