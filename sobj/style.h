// The eight style words of a vector object, handed as one block to the kinds' fill and trace
// operations and to the band builders. The reserved words keep their starting values: no
// operation reads them.
#pragma once

#include <cstdint>

struct SobjStyle {
  int32_t reserved0 = 1;
  float spacing = 1.0f;       // sample spacing along a path
  float dirLength = 1.0f;     // length the band direction vector is scaled to
  int32_t perUnit = 1;        // samples per unit of length
  int32_t bandFactor = 1;     // band handle drag length -> band width
  int32_t reserved5 = 1;
  float reserved6 = 1.0f;
  float reserved7 = 1.41421354f;  // the single-precision value nearest the square root of 2
};
