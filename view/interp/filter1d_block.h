// A curve's interpolation block: its current interpolator, drawing flags, adaptive
// threshold and parameter cache; the searches over the interpolator lists; and the block
// side of the commands that the graph panel and keys give. The commands return whether
// the curve's drawing changed, so that the graph view redraws, repaints or refreshes its
// panel around them.
#pragma once

#include <cstdint>

#include "util/block.h"
#include "view/interp/filter1d.h"

// Flags of a block.
constexpr uint32_t kFilter1DDrawLine = 0x100;
constexpr uint32_t kFilter1DDrawPoints = 0x200;
constexpr uint32_t kFilter1DSmoothLine = 0x400;
constexpr uint32_t kFilter1DSmoothPoints = 0x800;
constexpr uint32_t kFilter1DAdaptive = 0x20000;  // the curve asks for the adaptive variant
constexpr uint32_t kFilter1DLowBits = 0x7;       // cleared by the adaptive commands
// The class bits a block takes from its descriptor, and those the searches compare (the
// has-adaptive bit is not among them: the line and the cubics are of one class).
constexpr uint32_t kFilter1DClassMask = 0x1EF40000;
constexpr uint32_t kFilter1DFlagsDefault = 0x2100100;
// Bits the graph panel leaves out of its class searches.
constexpr uint32_t kFilter1DPanelExcluded = 0x1e000000;

constexpr float kFilter1DXOffsetDefault = 0.5f;
constexpr float kFilter1DThresholdDefault = 40.0f;
constexpr int32_t kFilter1DNoEntry = -2;  // order and points without a current interpolator
constexpr uint32_t kFilter1DSearchLimit = 256;

constexpr const char* kFilter1DBadParamSize = "plugin [filter1D]: bad param size";
constexpr const char* kFilter1DReportName = "plugin [filter1D]:";

// Search directions, orders and match modes of a query.
constexpr int32_t kFilter1DForward = 1;
constexpr int32_t kFilter1DBackward = -1;
constexpr int32_t kFilter1DForwardSelf = 2;    // the starting interpolator itself may be the answer
constexpr int32_t kFilter1DBackwardSelf = -2;
constexpr int32_t kFilter1DOrderAny = -4;
constexpr int32_t kFilter1DOrderCurrent = -3;
constexpr int32_t kFilter1DMatchExact = 0;    // class bits outside the excluded ones equal the query's
constexpr int32_t kFilter1DMatchAny = 1;      // at least one class bit in common
constexpr int32_t kFilter1DMatchCurrent = 2;  // exact, with the current interpolator's class bits

struct Filter1DQuery {
  int32_t direction;
  uint32_t classBits;
  uint32_t excluded;
  int32_t order;
  int32_t match;
};

struct Filter1DCacheEntry {
  const Filter1DDesc* desc;
  int32_t order;
  int32_t points;
  void* params;  // the block's own copy, 32-byte aligned
};

// Last interpolator used per class group.
enum Filter1DGroup : uint32_t { kFilter1DGroupInterp, kFilter1DGroupApprox, kFilter1DGroupSmooth, kFilter1DGroupOther };

struct Filter1DBlock {
  Filter1DCurveFn curve = nullptr;  // of the current interpolator
  Filter1DValueFn value = nullptr;
  // The first factor is the curve's height factor in the graph's Y mapping; the graph
  // view's refresh puts the factors back to 1 and the offsets to 0.
  double factors[4] = {1.0, 1.0, 0.0, 1.0};
  double factorsInit[4] = {1.0, 1.0, 0.0, 0.0};
  DataBlock work[2] = {};
  DataBlock* workList = nullptr;  // further working blocks, aligned heap
  uint32_t workCount = 0;
  Filter1DCacheEntry current = {};  // desc null: no current interpolator
  uint32_t flags = kFilter1DFlagsDefault;
  Filter1DCacheEntry* cache = nullptr;  // aligned heap array
  uint32_t cacheCount = 0;
  int32_t matchCount = 0;  // interpolators that share the current class and order
  const Filter1DDesc* stepMark = nullptr;  // stepping through the index list continues after it
  float xOffset = kFilter1DXOffsetDefault;
  float threshold = kFilter1DThresholdDefault;
  int32_t index = -1;  // place of the current interpolator in the index list, -1 outside it
  const Filter1DDesc* lastUsed[4] = {};
};

// Searches. Find: the next (or previous) matching interpolator of the main list after the
// current one's place, wrapping round; none when only the current matches (unless the
// direction accepts it); without a current interpolator the box.
const Filter1DDesc* Filter1DFind(const Filter1DDesc* current, const Filter1DQuery& q);
// Interpolators of the main list that match; current serves the order and match modes that
// refer to it.
int32_t Filter1DCount(const Filter1DQuery& q, const Filter1DDesc* current = nullptr);
// The same over any null-ended list; both stop after kFilter1DSearchLimit entries.
const Filter1DDesc* Filter1DFindIn(const Filter1DDesc* const* list, const Filter1DDesc* current,
                                   const Filter1DQuery& q);
int32_t Filter1DCountIn(const Filter1DDesc* const* list, const Filter1DQuery& q, const Filter1DDesc* current);
// The interpolator after desc in the index list, wrapping; its first for one outside it.
const Filter1DDesc* Filter1DNextInList(const Filter1DDesc* desc);

int Filter1DSelect(Filter1DBlock* b, const Filter1DDesc* desc, const Filter1DQuery& q);
Filter1DCacheEntry* Filter1DParamCopy(Filter1DBlock* b, const Filter1DDesc* desc);
void Filter1DReset(Filter1DBlock* b);
// Defaults on a block that owns nothing yet, then the reset.
void Filter1DBlockInit(Filter1DBlock* b);
// Frees the working blocks and the parameter cache; the block is then empty.
void Filter1DBlockFree(Filter1DBlock* b);

int32_t Filter1DOrder(const Filter1DBlock* b);
int32_t Filter1DPoints(const Filter1DBlock* b);

// Draws the visible samples with the current interpolator, the block's offset, threshold
// and adaptive flag.
void Filter1DDraw(const Filter1DBlock* b, const double* samples, uint32_t total, uint32_t first, uint32_t count,
                  float step, bool tail, const Filter1DSink* sink);
double Filter1DValueAt(const Filter1DBlock* b, const double* samples, uint32_t total, double x);

// Commands; each resets a block without a current interpolator first. Results: 1 when the
// curve's interpolator (or, for the last three, its adaptive drawing) changed.
int Filter1DCmdClassSelect(Filter1DBlock* b, uint32_t group, uint32_t excluded);
int Filter1DCmdSelectNext(Filter1DBlock* b);
int Filter1DCmdStepSameKind(Filter1DBlock* b, uint32_t excluded, bool forward);
int Filter1DCmdSelectOrder(Filter1DBlock* b, uint32_t excluded, int32_t order);
int Filter1DCmdSpeedSet(Filter1DBlock* b, bool slow);
int Filter1DCmdSetParam(Filter1DBlock* b, float value);
int Filter1DCmdAdaptiveSet(Filter1DBlock* b, bool on);
int Filter1DCmdAdaptiveToggle(Filter1DBlock* b);
