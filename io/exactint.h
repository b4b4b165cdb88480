// Integers of every 64-bit type held exactly where a save describes its data: doubles round
// those beyond 2^53 (2^62 + 142 becomes 2^62, 2^64 - 1 becomes 2^64, outside the type).
#pragma once

#include <string>

using IOInt128 = __int128;

// The extremes of the integers taken; low above high while none was.
struct IOIntRange {
  IOInt128 low = 1;
  IOInt128 high = 0;
  bool empty() const { return low > high; }
  void take(IOInt128 v) {
    if (empty()) low = high = v;
    else if (v < low) low = v;
    else if (v > high) high = v;
  }
};

// Decimal text of an integer, sign first ("-9223372036854775808", "18446744073709551615").
std::string __io_IntText(IOInt128 v);
