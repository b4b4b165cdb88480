// The value range of the bitmap convertor: minimum and maximum mapped onto 0 and 1 through
// an offset and a factor; the same record holds the row buffer and the transfer stage.
#pragma once

#include <cstdint>

#include "util/block.h"
#include "util/dtype.h"

struct TransferFunc;
struct TransferSaved;
struct RangeState;

using RangePanelFn = int (*)(void* window, RangeState* range, void* group);

struct RangeState {
  DataBlock rowBuf;       // one double per pixel of the row being converted
  uint32_t channels = 1;  // of the source; selects the transfer-function list
  uint32_t elemType = kDtFloat64;
  uint32_t elemSize = 8;
  const TransferFunc* func = nullptr;  // current transfer function
  TransferSaved* saved = nullptr;      // one record per function of the current list
  uint32_t savedCount = 0;             // records in `saved`
  double s1 = 1.0, s2 = 1.0;
  uint32_t shift = 2, mask = 0xFF;
  double minimum = 0.0, maximum = 0.0;  // consecutive: handed to the input cell as a pair
  double offset = 0.0;                  // the normalised minimum
  double factor = 1.0;                  // 1 / (maximum - minimum)
  int32_t funcIndex = 0;
  RangePanelFn panel = nullptr;
  void* owner = nullptr;        // the bitmap convertor
  int32_t* stepDirs = nullptr;  // maximum's and minimum's step directions
};

// What the range needs of the data input side, reached through the owner (the bitmap
// convertor's stream and its input cell). That side replaces the table at start-up
// (util/slots.h); until then there is no display pair and nothing is handed back.
struct RangeInputHooks {
  double* (*displayRange)(void* owner);               // the input cell's display pair, or null
  void (*rangeSelect)(void* owner);                   // let the input cell choose its range
  void (*setRange)(void* owner, const double* pair);  // copy the pair into the input cell
};
int __rangeInputHooksSet(const RangeInputHooks& hooks);
const RangeInputHooks& __range_input_hooks();
const RangeInputHooks& __rangeInputHooksStandIns();

// `descChannels`: the channel count of the input descriptor, or null without one.
void __range_init(void* owner, RangeState* range, int32_t funcIndex, const uint32_t* descChannels);
void __range_set(RangeState* range, const double pair[2]);
void __range_normalise(RangeState* range);
void __range_free(RangeState* range);
