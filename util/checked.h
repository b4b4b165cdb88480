// Size arithmetic on counts that come from outside (file headers, commands, callers):
// 64-bit, overflow-checked before anything is allocated.
#pragma once

#include <cstdint>

// out = a * b; false on overflow.
inline bool checkedMul(uint64_t a, uint64_t b, uint64_t& out) { return !__builtin_mul_overflow(a, b, &out); }

// out = a + b; false on overflow.
inline bool checkedAdd(uint64_t a, uint64_t b, uint64_t& out) { return !__builtin_add_overflow(a, b, &out); }

// out = a * b * c; false on overflow.
inline bool checkedMul3(uint64_t a, uint64_t b, uint64_t c, uint64_t& out) {
  uint64_t ab;
  return checkedMul(a, b, ab) && checkedMul(ab, c, out);
}

// Returns false when w*h*bytes overflows or exceeds the limit; the caller reports "large size".
inline bool checkedImageBytes(uint64_t w, uint64_t h, uint64_t bytes, uint64_t limit, uint64_t& out) {
  return checkedMul3(w, h, bytes, out) && out <= limit;
}
