// 8-bit sources into 4-byte destinations through the results of all 256 source values: 1 KiB
// that stays in the first-level cache while a large output is written. Built from the element
// rules themselves, the table is exact by construction.
#pragma once

#include <cstdint>

#include "dconv/dconv_elem.h"

namespace dconv {

// The destination's bits for every source byte, in the destination's byte order (swapped
// for the X destinations), indexed by the raw byte.
template <Src S, Dst D, bool Swap>
inline void table8Build(double scale, double offset, uint32_t out[256]) {
  static_assert((S == Src::S8 || S == Src::U8) && sizeof(DstT<D>) == 4);
  for (int x = 0; x < 256; ++x) {
    const uint8_t b = static_cast<uint8_t>(x);
    storeElem<D, Swap>(reinterpret_cast<uint8_t*>(&out[x]), narrow<D>(readElem<S, false>(&b) * scale + offset));
  }
}

}  // namespace dconv
