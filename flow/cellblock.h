// The 2-D sample block that every cell and plug-in stage owns, and the area request that
// travels along a pull.
#pragma once

#include <cstdint>

#include "util/block.h"
#include "util/dtype.h"

// Seven signed words: where to read, where the result goes, how much, and how the source
// that finally delivered the samples had to cut the area.
struct CellAreaRequest {
  int32_t x = 0, y = 0;            // origin to read, in the source's pixels
  int32_t placeX = 0, placeY = 0;  // origin used to place the result (x, y when a consumer asks)
  int32_t width = 0, height = 0;
  int32_t clip = 0;  // written by the delivering source
  // A reduced picture: each delivered sample stands for step x step source pixels, and the
  // words above count such samples. 1 for the source's own pixels.
  int32_t stepX = 1, stepY = 1;
};

// Clip flags of a request.
constexpr int32_t kClipEmpty = 1;
constexpr int32_t kClipXBeyond = 2;
constexpr int32_t kClipYBeyond = 4;
constexpr int32_t kClipWidthCut = 32;
constexpr int32_t kClipHeightCut = 64;

struct CellDataBlock : DataBlock {
  uint32_t channels = 0;  // components per pixel
  DataTypeCode type = 0;
  uint32_t elemBytes = 0;         // bytes per component
  uint32_t pitch = 0;             // row pitch in bytes
  uint32_t rowSamples = 0;        // samples per row
  int32_t width = 0, height = 0;  // allocated
  uint32_t changed = 0;
  uint32_t invalidFlag = 0;
  double invalidValue = 0.0;
  CellAreaRequest request;                                     // copy of the last request
  int32_t regionX = 0, regionY = 0, regionW = 0, regionH = 0;  // the request inside the block
  uint32_t ready = 0;
  int32_t x0 = 0, y0 = 0;        // origin in source pixels
  int32_t fullW = 0, fullH = 0;  // size in source pixels; fullW is also the row stride
  // Source pixels per sample of a reduced block, whose origin and size then count samples.
  int32_t stepX = 1, stepY = 1;
};

// A cell keeps its own block with a second block record right after it; the two are
// released together.
struct CellBlockPair {
  CellDataBlock block;
  CellDataBlock second;
};
