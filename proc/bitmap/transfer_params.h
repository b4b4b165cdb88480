// What the "CONVERTOR 1D" panel does to the transfer stage: the function row's buttons and
// the S1, S2, Shift and mask rows' steps, defaults and typed values. Each operation returns
// 1 when the stage changed; the panel then shows its fields again and notifies the bitmap
// convertor's consumers.
#pragma once

#include <cstdint>

#include "proc/bitmap/range.h"

// Panel rows, top to bottom.
constexpr int kConv1dRowFunc = 0;
constexpr int kConv1dRowS1 = 1;
constexpr int kConv1dRowS2 = 2;
constexpr int kConv1dRowShift = 3;
constexpr int kConv1dRowMask = 4;

constexpr uint32_t kConv1dMaskAll = 0xFFFFFFFFu;
constexpr uint32_t kConv1dShiftMax = 31;

// "D": the function row selects the first function; a parameter row takes the function's
// default.
int __conv1d_default(RangeState* range, int row);
// Decrease (up 0) and increase (up 1). S1 and S2 step by 0.1, by 0.001 with Ctrl and by 0.01
// with Ctrl and Shift.
int __conv1d_step(RangeState* range, int row, int up, int ctrl, int shift);
// A value typed into the S1, S2 or Shift field; a value that is no finite number is refused.
int __conv1d_enter(RangeState* range, int row, double value);

// The rows the current function uses (kTransferRow* bits); the mask row is shown only with
// its bit, the others are enabled by theirs.
uint32_t __conv1d_rows(const RangeState* range);
// The current function's name, "[noname]" without one.
const char* __conv1d_name(const RangeState* range);
// Texts of the Shift and mask fields.
void __conv1d_shift_text(const RangeState* range, char* out, size_t size);
void __conv1d_mask_text(const RangeState* range, char* out, size_t size);
