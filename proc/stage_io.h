// What a plug-in stage's process operation reaches through its instance: the block it must
// fill and the stages before it. The plug-in interface fills one record per call.
#pragma once

#include "dconv/simd.h"
#include "flow/cellblock.h"

// Pulls the area of the request from the stages before the caller (the chain runner of the
// convertor cell); null when nothing was delivered.
using ProcChainRunFn = CellDataBlock* (*)(void* user, CellAreaRequest* request);

struct ProcStageIO {
  CellDataBlock* dst = nullptr;  // the block to fill
  ProcChainRunFn chainRun = nullptr;
  void* user = nullptr;  // handed to chainRun
};

// Results of a stage's process operation.
constexpr int kStageFilled = 0;
constexpr int kStageNoSource = -1;  // stop without data
constexpr int kStageNotMine = -2;   // not taken, or the chain delivered nothing
constexpr int kStageNoBlock = -7;   // the destination block could not be reserved

// Output blocks from this size on are written past the caches, as the converters do.
constexpr uint64_t kStageStreamFrom = kSimdStreamFrom;

// The most negative finite double: an excluded sample ("[Exclude]").
constexpr double kExcludeValue = -1.7976931348623157e308;

// Whether a delivered block's data really holds `samples` doubles (blocks without an owned
// base, such as views into another buffer, are taken at their word).
inline bool __stage_block_holds(const CellDataBlock* b, uint64_t samples) {
  if (!b || (!b->data && samples)) return false;
  if (!b->base) return true;
  const auto* base = static_cast<const uint8_t*>(b->base);
  const auto* data = static_cast<const uint8_t*>(b->data);
  if (data < base || uint64_t(data - base) > b->capacity) return false;
  return samples <= (b->capacity - uint64_t(data - base)) / 8;
}
