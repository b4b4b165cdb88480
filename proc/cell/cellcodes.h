// Results of the processing cells' process slots and the event codes they send downstream.
#pragma once

#include <cstdint>

struct GeomParams;
struct RgbaMask;

// Process slots (a source's result of 2 or more is passed on unchanged by the convertor).
constexpr int kProcHasData = 2;       // a source's results from here on: the target holds data
constexpr int kProcDelivered = 3;     // the target holds the requested data
constexpr int kProcNothing = 1;       // nothing to deliver
constexpr int kProcFailed = 0;        // no source, or no data
constexpr int kProcNoBitmap = -1;     // bitmap convertor: the output bitmap could not be prepared
constexpr int kProcNoRowBuffer = -3;  // bitmap convertor: the row buffer could not be reserved

// Event codes (the first word of the record handed to __cell_notify).
constexpr int32_t kEvScaleX = 6;          // X scale changed; the value is new / old
constexpr int32_t kEvScaleY = 7;          // Y scale changed; the value is new / old
constexpr int32_t kEvScaleReset = 14;     // a scale went back to 1
constexpr int32_t kEvDataChanged = 17;    // the delivered data changed
constexpr int32_t kEvFlip = 18;           // a flip changed
constexpr int32_t kEvBitmap = 21;         // range, transfer function, palette or depth changed
constexpr int32_t kEvPaletteSwitch = 24;  // palette switch "I" or "B"
constexpr int32_t kEvGeomIdle = 25;       // geometry changed while the processing switch is off
constexpr int32_t kEvChannelMask = 26;    // channel mask changed

// The extra slot's question that the output side asks.
constexpr intptr_t kExtraOutputLink = 0;

// The record that the get-descriptor slots fill as a view's state is gathered up a source
// chain: the convertor gives its geometry, the bitmap convertor its RGBA block.
struct CellDescRecord {
  GeomParams* geometry = nullptr;
  RgbaMask* rgba = nullptr;
};
