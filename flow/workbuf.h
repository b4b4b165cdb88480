// Work buffers of the shell: the f64 image block of the processing stages, the RGB block of
// the bitmap convertor, and the snapping of numbers shown in panels.
#pragma once

#include <cstdint>

#include "flow/cellblock.h"

constexpr int kWorkBufBusy = -4;  // a reservation is already under way
constexpr const char* kMsgBitmapBufNoMem = "Can't alloc memory for buff...";

// Prepares the block for width x height samples of `channels` f64 components.
// 4 kept, 2 new, -1 too large (or a negative size), -8 no memory, -4 re-entered.
int ImageBufferAlloc(CellDataBlock* b, int32_t width, int32_t height, int32_t channels);

// Prepares the block as an RGB bitmap of size {width, height}: 16-bit components when
// `wide`, else bytes. 4 kept, 2 new, negative on failure.
int BitmapBufferAlloc(CellDataBlock* b, const int32_t size[2], uint32_t wide);

// A zero-filled bitmap of size {width, height} with rows padded to 4 bytes (then doubled
// when wide); released with std::free. Null on failure.
void* BitmapGlobalAlloc(const int32_t size[2], uint32_t wide);

// Frees a cell's block and the block record after it; the second form also zeroes both.
void __cellBlockFree(CellBlockPair* record);
void __cellBlockFreeZero(CellBlockPair* record);

// Drops a tiny remainder beyond the fourth decimal (f32: beyond the second).
void ValueSnapDecimals(double* x);
void ValueSnapDecimalsF32(float* x);
// The processing panels' name for ValueSnapDecimals, and the lens's for the f32 form.
void AngleNormalize(double* x);
void AngleNormalizeF32(float* x);
