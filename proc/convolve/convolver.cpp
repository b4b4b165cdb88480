// Preparation, stepping and the process operation of the convolution stage.
#include "proc/convolve/convolver.h"

#include <cstring>

#include "flow/workbuf.h"
#include "util/block.h"
#include "util/log.h"
#include "util/numconv.h"

namespace {

struct GroupDef {
  const char* name;
  int32_t count;  // consecutive kernels of the table
};
// Groups take consecutive runs of kConvKernels, so they start at entries 0, 9 and 14.
constexpr GroupDef kGroupDefs[] = {
    {"Smooth [Mean]", 9},
    {"Contrast", 5},
    {"Edge", 8},
};
constexpr int kGroupCount = sizeof(kGroupDefs) / sizeof(kGroupDefs[0]);
static_assert(kGroupDefs[0].count + kGroupDefs[1].count + kGroupDefs[2].count == 22);

constexpr int32_t kKernelSize = 3;

// The shared selection: every instance shows and uses the same group and kernel.
ConvGroup gGroups[kGroupCount];
// Size 3 and three groups; current stays null until currentEnsure runs.
ConvKernelSet gKernelSet = {kKernelSize, kGroupCount, gGroups, nullptr};
bool gGroupsBuilt = false;

// Method count cached by global init or kernel_default; instance count rises with each successful
// local_new and falls with each local_free.
int gMethodCount = 0;
int gInstanceCount = 0;

// Builds the groups once, walking one pointer through the table so that each group's first follows
// the previous group's last entry.
ConvKernelSet* staticSet() {
  if (!gGroupsBuilt) {
    const ConvKernel* first = kConvKernels;
    for (int g = 0; g < kGroupCount; ++g) {
      gGroups[g] = {kGroupDefs[g].name, kGroupDefs[g].count, first, nullptr};
      first += kGroupDefs[g].count;
    }
    gGroupsBuilt = true;
  }
  return &gKernelSet;
}

// Sets the current group and its current kernel when unset.
void currentEnsure(ConvKernelSet* set) {
  // Defaults to the first group and, within it, its first kernel ("gauss").
  if (!set->current) set->current = &set->groups[0];
  if (!set->current->current) set->current->current = set->current->first;
}

// Counts entries up to the null-name sentinel; with the table below it gives 1.
int methodCount() {
  int n = 0;
  while (kConvMethods[n].name) ++n;
  return n;
}

ConvKernelFn fnFor(const ConvMethod* m, int32_t size, bool mean) {
  // Sizes 3, 5, 7, 9 pick row (size − 3) / 2 (size 7 gives row 2); column 0 is the mean function,
  // column 1 the general one. Convolver fills only row 0, so any other size yields null and
  // kernel_apply returns -2.
  if (size == 3 || size == 5 || size == 7 || size == 9) return m->bySize[(size - 3) / 2][mean ? 0 : 1];
  return m->other;
}

}  // namespace

constexpr ConvMethod kConvMethods[] = {
    {"Convolver", __convolver_process, {{__convolver_mean3, __convolver_apply3}, {}, {}, {}}, nullptr},
    {nullptr, nullptr, {}, nullptr},
};

// While instances exist the cached count is kept; otherwise 1 only when at least one method is
// listed.
int __convolver_global_init() {
  if (gInstanceCount > 0) return 1;
  gMethodCount = methodCount();
  return gMethodCount > 0 ? 1 : 0;
}

// Zeroes the block, sets the exclusion value, then selects method 0 at size 3; a local slot stands
// in when the caller passes none.
ConvLocal* __convolver_local_new(ConvProcessFn* processSlot) {
  auto* local = static_cast<ConvLocal*>(__alignedAlloc(sizeof(ConvLocal), 32));
  if (!local) {
    __clibLog("%s", kMsgConvNoLocal);
    return nullptr;
  }
  std::memset(local, 0, sizeof *local);
  local->substrate = kExcludeValue;
  ConvProcessFn dummy = nullptr;
  if (!__convolver_kernel_default(processSlot ? processSlot : &dummy, local, 0, kKernelSize)) {
    // Preparation may have allocated coefficients before failing, so they are released with the
    // block.
    __alignedFree(local->coef);
    __alignedFree(local);
    __clibLog("%s", kMsgConvNoMem);
    return nullptr;
  }
  ++gInstanceCount;
  return local;
}

void __convolver_local_free(ConvLocal* local) {
  if (!local) return;
  if (gInstanceCount > 0) --gInstanceCount;
  __alignedFree(local->coef);
  __alignedFree(local);
}

const char* __convolver_entry_get(const ConvLocal* local) {
  return local && local->entry ? local->entry->name : nullptr;
}

const ConvGroup* __convolver_group_current() {
  ConvKernelSet* set = staticSet();
  currentEnsure(set);
  return set->current;
}

const ConvKernel* __convolver_kernel_current() { return __convolver_group_current()->current; }

// Clamps the method into [0, count − 1] (5 with one method becomes 0). When slot, method and entry
// already match, the result is whether preparation changed anything; otherwise the method is
// installed and 1 returned.
int __convolver_kernel_default(ConvProcessFn* processSlot, ConvLocal* local, int32_t method, int32_t size) {
  if (!processSlot || !local) return 0;
  if (gMethodCount <= 0) gMethodCount = methodCount();
  if (method > gMethodCount - 1) method = gMethodCount - 1;
  if (method < 0) method = 0;
  const ConvMethod* m = &kConvMethods[method];
  const int prep = __convolver_kernel_apply(m, local, size);
  if (prep < 0) return 0;
  if (*processSlot == m->process && local->method == method && local->entry == m) return prep == 1 ? 1 : 0;
  *processSlot = m->process;
  local->method = method;
  local->entry = m;
  return 1;
}

// Returns -2 for null input or no function at this size, -1 when the coefficient buffer cannot
// grow, else 1 when function, size, set or kernel changed and 0 when not. Below size 4 an existing
// set's own size is used instead.
int __convolver_kernel_apply(const ConvMethod* method, ConvLocal* local, int32_t size) {
  if (!method || !local) return -2;
  ConvKernelSet* set;
  if (size < 4 && local->set) {
    set = local->set;
    size = set->size;
  } else {
    set = staticSet();
  }
  currentEnsure(set);
  const ConvKernel* kernel = set->current->current;
  const bool hasCoef = kernel->icoef || kernel->rcoef;
  const ConvKernelFn fn = fnFor(method, size, !hasCoef);
  if (!fn) return -2;
  if (hasCoef) {
    // The new buffer is obtained before the old one is freed, so a failed allocation leaves the
    // old coefficients in place.
    if (!local->coef || size > local->size) {
      auto* grown = static_cast<double*>(__alignedAlloc(sizeof(double) * size * size, 32));
      if (!grown) return -1;
      __alignedFree(local->coef);
      local->coef = grown;
    }
    // The tables hold nine values, so at most nine are copied.
    const int n = size * size < 9 ? size * size : 9;
    if (kernel->icoef) {
      double scale = kernel->scale;
      if (scale == 0.0) {
        int64_t sum = 0;
        // Blur2B sums to 8·1 + 2 = 10, giving scale 0.1; a zero sum falls back to 1.
        for (int k = 0; k < 9; ++k) sum += kernel->icoef[k];
        scale = sum ? 1.0 / static_cast<double>(sum) : 1.0;
      }
      for (int k = 0; k < n; ++k)
        local->coef[k] = scale == 1.0 ? static_cast<double>(kernel->icoef[k]) : kernel->icoef[k] * scale;
    } else {
      const double scale = kernel->scale;
      for (int k = 0; k < n; ++k)
        local->coef[k] = (scale == 0.0 || scale == 1.0) ? kernel->rcoef[k] : kernel->rcoef[k] * scale;
    }
  }
  // Compared before the fields are overwritten, so the caller learns whether a re-render is
  // needed.
  const bool changed = local->fn != fn || local->size != size || local->set != set || local->kernel != kernel;
  local->fn = fn;
  local->size = size;
  local->set = set;
  local->kernel = kernel;
  return changed ? 1 : 0;
}

namespace {
// One step through the kernels as a single sequence across the groups.
int step(ConvLocal* local, int32_t size, int dir) {
  if (!local) return 0;
  ConvKernelSet* set = local->set ? local->set : staticSet();
  currentEnsure(set);
  ConvGroup* g = set->current;
  const ConvKernel* k = g->current;
  // Moves within the group; at a group's end it crosses to the next group's first kernel or the
  // previous group's last (next from Blur4C gives Contrast5+). Beyond the first or last group
  // nothing changes and 0 is returned.
  if (dir > 0 && k + 1 < g->first + g->count) {
    g->current = k + 1;
  } else if (dir < 0 && k > g->first) {
    g->current = k - 1;
  } else {
    const int64_t gi = (g - set->groups) + dir;
    if (gi < 0 || gi >= set->groupCount) return 0;
    ConvGroup* ng = &set->groups[gi];
    ng->current = dir > 0 ? ng->first : ng->first + ng->count - 1;
    set->current = ng;
  }
  // The position lives in the set, which instances share, so every instance sees the step; 1 only
  // when the new kernel was prepared with a change.
  return __convolver_kernel_apply(local->entry, local, size) > 0 ? 1 : 0;
}
}  // namespace

int __convolver_next(ConvLocal* local, int32_t size) { return step(local, size, 1); }
int __convolver_prev(ConvLocal* local, int32_t size) { return step(local, size, -1); }

int __convolver_process(ConvStageArgs* a, CellAreaRequest* request) {
  if (!a || !request || !a->local || !a->local->fn) return kStageNotMine;
  // Widen by one sample on each side (only to the right and bottom at the origin) so that
  // the 3x3 neighbourhood of every requested sample is pulled.
  CellAreaRequest r = *request;
  // A request at x 10, y 0, width 100, height 50 becomes x 9, width 102, y 0, height 51.
  int64_t x = r.x, y = r.y, w = r.width, h = r.height;
  if (x >= 1) x -= 1, w += 1;
  if (y >= 1) y -= 1, h += 1;
  w += 1, h += 1;
  r.x = r.placeX = static_cast<int32_t>(x);
  r.y = r.placeY = static_cast<int32_t>(y);
  r.width = satNarrow<int32_t>(w);
  r.height = satNarrow<int32_t>(h);
  CellDataBlock* src = a->io.chainRun ? a->io.chainRun(a->io.user, &r) : nullptr;
  if (!src) return kStageNotMine;
  // Offset of the widened origin inside the block the chain returned.
  const int64_t ox = int64_t{r.placeX} - src->x0, oy = int64_t{r.placeY} - src->y0;
  const int64_t bw = src->fullW > 0 ? src->fullW : 0, bh = src->fullH > 0 ? src->fullH : 0;
  if (ox < 0 || oy < 0 || ox > bw || oy > bh) return kStageNoSource;
  if (!__stage_block_holds(src, uint64_t(bw) * uint64_t(bh))) return kStageNotMine;
  // Clipped to what the block holds beyond that offset, so a block smaller than the widened
  // request shrinks the output.
  const int64_t width = r.width < bw - ox ? r.width : bw - ox;
  const int64_t height = r.height < bh - oy ? r.height : bh - oy;
  CellDataBlock* dst = a->io.dst;
  if (!dst || ImageBufferAlloc(dst, static_cast<int32_t>(width), static_cast<int32_t>(height), 1) < kBlockNew)
    return kStageNoBlock;
  dst->ready = 1;
  dst->x0 = r.x, dst->y0 = r.y;
  dst->stepX = dst->stepY = 1;
  dst->fullW = static_cast<int32_t>(width), dst->fullH = static_cast<int32_t>(height);
  dst->request = r;
  dst->regionX = 0, dst->regionY = 0;
  dst->regionW = dst->fullW, dst->regionH = dst->fullH;
  dst->invalidFlag = 0;
  ConvLocal* local = a->local;
  const double* s = static_cast<const double*>(src->data);
  // Starts the kernel at the widened origin; rows advance by the block's full width.
  if (s) s += oy * bw + ox;
  return local->fn(s, static_cast<double*>(dst->data), dst->fullW, dst->fullH, bw, local);
}
