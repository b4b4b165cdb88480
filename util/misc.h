// Small helpers of the processing and view code: sorting doubles, a quadratic B-spline of
// four values, lengths of null-ended pointer arrays and the tag test of tagged records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Sorts n doubles ascending in place (quicksort, median of three, insertion sort below 33).
// NaNs end up somewhere, but never make the sort leave the array.
void __sortDoubles(double* a, int n);

// The uniform quadratic B-spline of four control values at position t (single precision);
// t runs from -0.5 to 1.5 over the window. From 1.5 on the fourth value, at -1.5 and
// below the first.
float __bsplineQuad4(float t, float v0, float v1, float v2, float v3);

// Leading non-null entries of a null-ended array of pointer-sized words: at most 0x40000,
// and at most 256 for the second form (255 entries give 255).
int __ptrArrayLen(const void* const* array);
int __ptrArrayLen256(const void* const* array);

// The 32-bit tag word of a four-character tag as it is stored in memory ("TGWG").
constexpr uint32_t __tagWord(const char (&tag)[5]) {
  return static_cast<uint32_t>(static_cast<unsigned char>(tag[0])) |
         static_cast<uint32_t>(static_cast<unsigned char>(tag[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(tag[2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(tag[3])) << 24;
}

// 1 when record is not null and its first 32-bit word equals tag; 0 also when the record can't
// be read (the word is read through the system, which reports an unmapped address, not faults).
int __tagIs(const void* record, uint32_t tag);
