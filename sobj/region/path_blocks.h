// Point-block reservation shared by the path, curve and region-outline builders.
#pragma once

#include <cstdint>

#include "util/block.h"

// Bytes of one point record (element size in floats, at least 2).
inline uint64_t __sobj_point_bytes(DataBlockE* b) {
  if (b->elemSize < 2) b->elemSize = 2;
  return uint64_t{b->elemSize} * 4;
}

// Room for n points, old contents not kept: a block that holds them is rewound, else it is
// reallocated with a slack of 64 points while that stays within the block limit.
bool __sobj_points_reserve(DataBlockE* b, uint64_t n);

// Room for n points keeping those in use, with a slack of 128 points.
bool __sobj_points_grow(DataBlockE* b, uint64_t n);

inline float* __sobj_point_at(const DataBlockE* b, uint64_t i) {
  return static_cast<float*>(b->data) + i * (b->elemSize < 2 ? 2 : b->elemSize);
}
