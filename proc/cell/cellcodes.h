// Results of the processing cells' process slots.
#pragma once

#include <cstdint>

struct GeomParams;
struct ImageColourRec;

// Process slots (a source's result of 2 or more is passed on unchanged by the convertor).
constexpr int kProcHasData = 2;       // a source's results from here on: the target holds data
constexpr int kProcDelivered = 3;     // the target holds the requested data
constexpr int kProcNothing = 1;       // nothing to deliver
constexpr int kProcFailed = 0;        // no source, or no data
constexpr int kProcNoBitmap = -1;     // bitmap convertor: the output bitmap could not be prepared
constexpr int kProcNoRowBuffer = -3;  // bitmap convertor: the row buffer could not be reserved

// The extra slot's question that the output side asks.
constexpr intptr_t kExtraOutputLink = 0;

// The record that the get-descriptor slots fill as a view's state is gathered up a source
// chain: the convertor gives its geometry, the bitmap convertor its RGBA block.
struct CellDescRecord {
  GeomParams* geometry = nullptr;
  ImageColourRec* rgba = nullptr;
};
