/*
 * Selects and searches a curve's interpolator. The searches walk a null-ended descriptor list and
 * test each entry's order and class bits against a query. Select makes a descriptor current: it
 * files the old one under its group in lastUsed, copies the new one's parameter block into the
 * block's cache, and recounts its matches. The commands first make sure a block has a current
 * interpolator, then search and select, and report whether anything changed. Draw and ValueAt pass
 * the samples to the current descriptor's operations.
 */
#include "view/interp/filter1d_block.h"

#include <cmath>
#include <cstring>

#include "util/log.h"

namespace {

// Entries before the null end, capped at kFilter1DSearchLimit, so a list without its null still
// counts at most 256.
uint32_t listLength(const Filter1DDesc* const* list) {
  uint32_t n = 0;
  while (n < kFilter1DSearchLimit && list[n]) ++n;
  return n;
}

// The first class bit found wins, in the order interpolating, approximating, smoothing; flags with
// none of these fall into the other group.
Filter1DGroup groupOf(uint32_t classBits) {
  if (classBits & kFilter1DInterpolating) return kFilter1DGroupInterp;
  if (classBits & kFilter1DApproximating) return kFilter1DGroupApprox;
  if (classBits & kFilter1DSmoothing) return kFilter1DGroupSmooth;
  return kFilter1DGroupOther;
}

// Indexed by Filter1DGroup, in the same order as the enum.
constexpr uint32_t kGroupBits[] = {kFilter1DInterpolating, kFilter1DApproximating, kFilter1DSmoothing, kFilter1DOther};

// The order test comes first: kFilter1DOrderCurrent needs a current interpolator of the same
// order, kFilter1DOrderAny passes everything, and any other value must equal the descriptor's
// order.
bool matches(const Filter1DDesc* d, const Filter1DQuery& q, const Filter1DDesc* current) {
  if (q.order == kFilter1DOrderCurrent) {
    if (!current || d->order != current->order) return false;
  } else if (q.order != kFilter1DOrderAny && d->order != q.order) {
    return false;
  }
  // Only class-mask bits the query does not exclude are compared.
  const uint32_t m = kFilter1DClassMask & ~q.excluded;
  switch (q.match) {
    case kFilter1DMatchExact:
      return (d->classFlags & m) == (q.classBits & m);
    case kFilter1DMatchAny:
      return (d->classFlags & q.classBits & m) != 0;
    // This mode ignores the query's class bits and compares against the current interpolator
    // instead.
    case kFilter1DMatchCurrent:
      return current && (d->classFlags & m) == (current->classFlags & m);
    default:
      return false;
  }
}

// -1 for a null descriptor or one that is not in the index list.
int32_t indexListPlace(const Filter1DDesc* d) {
  const uint32_t n = listLength(kFilter1DIndexList);
  for (uint32_t i = 0; i < n; ++i)
    if (kFilter1DIndexList[i] == d) return static_cast<int32_t>(i);
  return -1;
}

// The commands act on a block with a current interpolator, resetting one that has none.
bool ensureCurrent(Filter1DBlock* b) {
  if (!b) return false;
  if (!b->current.desc) Filter1DReset(b);
  return true;
}

// A search that finds nothing, or finds the interpolator already current, reports no change.
int selectIfOther(Filter1DBlock* b, const Filter1DDesc* d, const Filter1DQuery& q) {
  if (!d || d == b->current.desc) return 0;
  return Filter1DSelect(b, d, q) ? 1 : 0;
}

}  // namespace

const Filter1DDesc* Filter1DFindIn(const Filter1DDesc* const* list, const Filter1DDesc* current,
                                   const Filter1DQuery& q) {
  // With no current interpolator the box is returned whatever the query, even before the list is
  // checked.
  if (!current) return &kFilter1DBox;
  if (!list) return nullptr;
  const int64_t n = listLength(list);
  const bool forward = q.direction >= 0;
  // A direction of ±2 lets the wrap pass return the current interpolator itself.
  const bool self = q.direction >= kFilter1DForwardSelf || q.direction <= kFilter1DBackwardSelf;
  int64_t place = -1;
  for (int64_t i = 0; i < n; ++i)
    if (list[i] == current) {
      place = i;
      break;
    }
  // The first pass runs from the current one's neighbour toward the list's end (or start); a
  // current that is not in the list goes straight to the full pass.
  if (place >= 0) {
    for (int64_t i = forward ? place + 1 : place - 1; i >= 0 && i < n; i += forward ? 1 : -1)
      if (matches(list[i], q, current)) return list[i];
  }
  // Round again from the list's start (or end); the current one is met last.
  for (int64_t i = forward ? 0 : n - 1; i >= 0 && i < n; i += forward ? 1 : -1) {
    if (list[i] == current && !self) continue;
    if (matches(list[i], q, current)) return list[i];
  }
  return nullptr;
}

int32_t Filter1DCountIn(const Filter1DDesc* const* list, const Filter1DQuery& q, const Filter1DDesc* current) {
  if (!list) return 0;
  const uint32_t n = listLength(list);
  int32_t count = 0;
  for (uint32_t i = 0; i < n; ++i)
    if (matches(list[i], q, current)) ++count;
  return count;
}

const Filter1DDesc* Filter1DFind(const Filter1DDesc* current, const Filter1DQuery& q) {
  return Filter1DFindIn(kFilter1DMainList, current, q);
}

int32_t Filter1DCount(const Filter1DQuery& q, const Filter1DDesc* current) {
  return Filter1DCountIn(kFilter1DMainList, q, current);
}

// For the last entry, place + 1 reads the null end, which wraps to entry 0; a descriptor outside
// the list also gets entry 0.
const Filter1DDesc* Filter1DNextInList(const Filter1DDesc* desc) {
  const int32_t place = indexListPlace(desc);
  const Filter1DDesc* next = place >= 0 ? kFilter1DIndexList[place + 1] : nullptr;
  return next ? next : kFilter1DIndexList[0];
}

Filter1DCacheEntry* Filter1DParamCopy(Filter1DBlock* b, const Filter1DDesc* desc) {
  if (!b || !desc || !desc->params) return nullptr;
  uint32_t size = 0;
  // The size word is read with memcpy, so the parameter block needs no particular alignment.
  std::memcpy(&size, desc->params, sizeof size);
  if (size < 8 || size > 256) {
    __clibLog("%s", kFilter1DBadParamSize);
    return nullptr;
  }
  // The copy is at least 32 bytes and zero-filled past size: a size of 12 allocates 32, copies 12
  // and leaves 20 zero.
  const size_t bytes = size < 32 ? 32 : size;
  void* copy = __alignedAlloc(bytes, 32);
  if (!copy) {
    __clibError(kFilter1DReportName, kClibNoMemory);
    return nullptr;
  }
  std::memset(copy, 0, bytes);
  std::memcpy(copy, desc->params, size);
  Filter1DCacheEntry* e = nullptr;
  // Reuses this descriptor's cache entry, or grows the array by one; a failed growth frees the new
  // copy.
  for (uint32_t i = 0; i < b->cacheCount; ++i)
    if (b->cache[i].desc == desc) e = &b->cache[i];
  if (!e) {
    void* grown = __alignedRealloc(b->cache, (b->cacheCount + 1) * sizeof(Filter1DCacheEntry), 16);
    if (!grown) {
      __alignedFree(copy);
      __clibError(kFilter1DReportName, kClibNoMemory);
      return nullptr;
    }
    b->cache = static_cast<Filter1DCacheEntry*>(grown);
    e = &b->cache[b->cacheCount++];
    *e = {desc, 0, 0, nullptr};
  }
  // The current entry may share the old copy, so it is repointed before the old copy is freed,
  // keeping it from dangling.
  if (e->params && b->current.params == e->params) b->current.params = copy;
  __alignedFree(e->params);
  e->params = copy;
  e->order = desc->order;
  e->points = desc->points;
  return e;
}

int Filter1DSelect(Filter1DBlock* b, const Filter1DDesc* desc, const Filter1DQuery& q) {
  if (!b || !desc) return 0;
  // The outgoing interpolator is remembered for its group before current is overwritten.
  if (const Filter1DDesc* old = b->current.desc) b->lastUsed[groupOf(old->classFlags)] = old;
  const Filter1DCacheEntry* e = Filter1DParamCopy(b, desc);
  // A descriptor without parameters, or whose copy failed, becomes current with null params.
  b->current = e ? *e : Filter1DCacheEntry{desc, desc->order, desc->points, nullptr};
  // The draw and adaptive bits are kept; only the class bits follow the descriptor.
  b->flags = (b->flags & ~kFilter1DClassMask) | (desc->classFlags & kFilter1DClassMask);
  b->curve = desc->curve;
  b->value = desc->value;
  // The count uses the query's class and match mode at the new descriptor's order; with
  // kFilter1DMatchCurrent, desc serves as the current one.
  Filter1DQuery counted = q;
  counted.order = desc->order;
  b->matchCount = Filter1DCount(counted, desc);
  b->index = indexListPlace(desc);
  return 1;
}

void Filter1DReset(Filter1DBlock* b) {
  if (!b) return;
  // Clearing current first keeps the old one out of lastUsed, and it makes Find return the box,
  // since Find has no current to search from.
  b->current = {};
  const Filter1DQuery q{kFilter1DForward, kFilter1DFlagsDefault, 0, 0, kFilter1DMatchExact};
  const Filter1DDesc* d = Filter1DFind(nullptr, q);
  Filter1DSelect(b, d ? d : &kFilter1DBox, q);
  b->stepMark = kFilter1DIndexList[0];
}

void Filter1DBlockInit(Filter1DBlock* b) {
  if (!b) return;
  *b = Filter1DBlock{};
  b->stepMark = kFilter1DIndexList[0];
  Filter1DReset(b);
}

void Filter1DBlockFree(Filter1DBlock* b) {
  if (!b) return;
  __BlockFreeClear(&b->work[0]);
  __BlockFreeClear(&b->work[1]);
  for (uint32_t i = 0; i < b->workCount; ++i) __BlockFreeClear(&b->workList[i]);
  __alignedFree(b->workList);
  b->workList = nullptr;
  b->workCount = 0;
  for (uint32_t i = 0; i < b->cacheCount; ++i) __alignedFree(b->cache[i].params);
  __alignedFree(b->cache);
  b->cache = nullptr;
  b->cacheCount = 0;
  // It pointed into the freed cache; current.desc stays, so Order and Points still answer.
  b->current.params = nullptr;
}

int32_t Filter1DOrder(const Filter1DBlock* b) {
  return b && b->current.desc ? b->current.order : kFilter1DNoEntry;
}

int32_t Filter1DPoints(const Filter1DBlock* b) {
  return b && b->current.desc ? b->current.points : kFilter1DNoEntry;
}

void Filter1DDraw(const Filter1DBlock* b, const double* samples, uint32_t total, uint32_t first, uint32_t count,
                  float step, bool tail, const Filter1DSink* sink) {
  if (!b || !b->curve || !sink) return;
  Filter1DCurveIn in;
  in.samples = samples;
  in.total = total;
  in.first = first;
  in.count = count;
  in.xOffset = b->xOffset;
  in.step = step;
  // The masked bit itself (0x20000 or 0) goes in, not 1.
  in.adaptive = b->flags & kFilter1DAdaptive;
  in.threshold = b->threshold;
  in.tail = tail ? 1 : 0;
  b->curve(&in, sink);
}

double Filter1DValueAt(const Filter1DBlock* b, const double* samples, uint32_t total, double x) {
  if (!b || !b->value) return 0.0;
  return b->value(samples, total, b->xOffset, x);
}

int Filter1DCmdClassSelect(Filter1DBlock* b, uint32_t group, uint32_t excluded) {
  if (!ensureCurrent(b)) return 0;
  const Filter1DQuery q{kFilter1DForward, group, excluded, kFilter1DOrderAny, kFilter1DMatchAny};
  // The group's last-used interpolator takes precedence over a search.
  const Filter1DDesc* d = b->lastUsed[groupOf(group)];
  if (!d) d = Filter1DFind(b->current.desc, q);
  return selectIfOther(b, d, q);
}

int Filter1DCmdSelectNext(Filter1DBlock* b) {
  if (!ensureCurrent(b)) return 0;
  // Stepping starts from stepMark, not from current, so the walk through the index list goes on
  // even after other commands changed the interpolator.
  const Filter1DDesc* d = Filter1DNextInList(b->stepMark);
  const int changed =
      selectIfOther(b, d, {kFilter1DForward, d->classFlags, kFilter1DPanelExcluded, d->order, kFilter1DMatchExact});
  b->stepMark = b->current.desc;
  return changed;
}

int Filter1DCmdStepSameKind(Filter1DBlock* b, uint32_t excluded, bool forward) {
  if (!ensureCurrent(b)) return 0;
  // The same order and class as the current one; the self direction can return the current one,
  // which selectIfOther reports as no change.
  const Filter1DQuery q{forward ? kFilter1DForwardSelf : kFilter1DBackwardSelf, 0, excluded, kFilter1DOrderCurrent,
                        kFilter1DMatchCurrent};
  return selectIfOther(b, Filter1DFind(b->current.desc, q), q);
}

int Filter1DCmdSelectOrder(Filter1DBlock* b, uint32_t excluded, int32_t order) {
  if (!ensureCurrent(b)) return 0;
  const Filter1DQuery q{kFilter1DForward, 0, excluded, order, kFilter1DMatchCurrent};
  return selectIfOther(b, Filter1DFind(b->current.desc, q), q);
}

int Filter1DCmdSpeedSet(Filter1DBlock* b, bool slow) {
  if (!ensureCurrent(b)) return 0;
  const Filter1DDesc* cur = b->current.desc;
  const uint32_t speed = slow ? kFilter1DSlow : 0;
  const Filter1DGroup g = groupOf(cur->classFlags);
  const Filter1DDesc* last = b->lastUsed[g];
  // First tries the same class with the slow bit set as asked, at the order of the group's
  // last-used interpolator.
  Filter1DQuery q{kFilter1DForwardSelf, (cur->classFlags & ~kFilter1DSlow) | speed, 0,
                  last ? last->order : cur->order, kFilter1DMatchExact};
  const Filter1DDesc* d = Filter1DFind(cur, q);
  if (!d) {
    // Failing that, any descriptor sharing the group bit (or the slow bit when slow), at any
    // order.
    q = {kFilter1DForwardSelf, kGroupBits[g] | speed, 0, kFilter1DOrderAny, kFilter1DMatchAny};
    d = Filter1DFind(cur, q);
  }
  return selectIfOther(b, d, q);
}

int Filter1DCmdSetParam(Filter1DBlock* b, float value) {
  if (!ensureCurrent(b)) return 0;
  // The threshold is at least 1: a value of -0.5 gives 1, and -60 gives 60.
  const float r = std::fmax(std::fabs(value), 1.0f);
  if (r == b->threshold) return 0;
  b->threshold = r;
  // Setting a new threshold also turns adaptive drawing on.
  b->flags = (b->flags & ~kFilter1DLowBits) | kFilter1DAdaptive;
  return 1;
}

int Filter1DCmdAdaptiveSet(Filter1DBlock* b, bool on) {
  if (!ensureCurrent(b)) return 0;
  const uint32_t old = b->flags;
  b->flags = (b->flags & ~(kFilter1DLowBits | kFilter1DAdaptive)) | (on ? kFilter1DAdaptive : 0);
  // 1 only when the adaptive bit actually flipped; the low bits are cleared either way.
  return (old & kFilter1DAdaptive) != (b->flags & kFilter1DAdaptive) ? 1 : 0;
}

int Filter1DCmdAdaptiveToggle(Filter1DBlock* b) {
  if (!ensureCurrent(b)) return 0;
  // The toggle always changes the bit, so it always reports 1.
  b->flags = (b->flags & ~kFilter1DLowBits) ^ kFilter1DAdaptive;
  return 1;
}
