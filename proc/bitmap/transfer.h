// Transfer functions ("CONVERTOR 1D"): the curve between the value range and the palette.
// Each writes one double per pixel of a row into the range state's row buffer.
#pragma once

#include <cstdint>

#include "proc/bitmap/range.h"

using TransferFn = void (*)(const double* src, uint32_t count, RangeState* range);

// Rows of the panel that a function uses.
constexpr uint32_t kTransferRowS1 = 1;
constexpr uint32_t kTransferRowS2 = 2;
constexpr uint32_t kTransferRowShift = 4;
constexpr uint32_t kTransferRowMask = 8;

struct TransferFunc {
  double s1, s2;  // defaults
  uint32_t shift, mask;
  const char* name;
  TransferFn fn;
  RangePanelFn panel;  // the "CONVERTOR 1D" panel builder
  uint32_t rows;
};

struct TransferSaved {
  uint32_t valid;
  double s1, s2;
  uint32_t shift, mask;
};

// The list for one-channel data, in index order.
extern const TransferFunc kTransferFuncs[];
extern const int kTransferFuncCount;

void __conv1d_range(const double* src, uint32_t count, RangeState* r);
void __conv1d_bits_shift(const double* src, uint32_t count, RangeState* r);
void __conv1d_exp(const double* src, uint32_t count, RangeState* r);
void __conv1d_log(const double* src, uint32_t count, RangeState* r);
void __conv1d_byte_swap(const double* src, uint32_t count, RangeState* r);
void __conv1d_test_palette(const double* src, uint32_t count, RangeState* r);
void __conv1d_gamma(const double* src, uint32_t count, RangeState* r);
void __conv1d_test_box(const double* src, uint32_t count, RangeState* r);

// The entry and the clamped index for the range's channel count ("Test Palette", index 0,
// for data without a list); sizes the saved-parameter array to the list.
const TransferFunc* __range_transfer_list(RangeState* range, int32_t* index);
int32_t __range_transfer_select(RangeState* range, int32_t index);
void __range_transfer_select_index(RangeState* range, int32_t index);
