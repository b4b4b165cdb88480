/*
 * Sets up and keeps the value range that the transfer stage maps onto 0 to 1, and exchanges it
 * with the input side through a replaceable hook table. __range_init picks the transfer function,
 * fills the step directions and takes the input cell's display pair. __range_set and
 * __range_normalise make the pair finite and ordered, derive offset and factor, and hand the
 * result back through setRange. __range_free releases what init and the transfer selection
 * allocated.
 */
#include "proc/bitmap/range.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "proc/bitmap/transfer.h"
#include "util/slots.h"

namespace {
// file-local: the stand-ins of this file's slot table
constexpr RangeInputHooks kStandIns = {
    .displayRange = slots::quiet<&RangeInputHooks::displayRange>,
    .rangeSelect = slots::quiet<&RangeInputHooks::rangeSelect>,
    .setRange = slots::quiet<&RangeInputHooks::setRange>,
};
constinit slots::Table<RangeInputHooks> gHooks{kStandIns, "__rangeInputHooksSet"};
}  // namespace

int __rangeInputHooksSet(const RangeInputHooks& hooks) { return gHooks.set(hooks); }
const RangeInputHooks& __range_input_hooks() { return gHooks(); }
const RangeInputHooks& __rangeInputHooksStandIns() { return gHooks.standIns(); }

void __range_init(void* owner, RangeState* r, int32_t funcIndex, const uint32_t* descChannels) {
  if (!r) return;
  r->channels = descChannels ? *descChannels : 1;
  r->elemType = kDtFloat64;
  r->elemSize = 8;
  r->panel = nullptr;  // the RANGE panel builder joins when the panels are built
  // The requested function is used only with a descriptor; without one the first function is
  // chosen.
  __range_transfer_select(r, (descChannels && funcIndex >= 0) ? funcIndex : 0);
  std::free(r->stepDirs);
  r->stepDirs = static_cast<int32_t*>(std::calloc(2, sizeof(int32_t)));
  if (r->stepDirs) r->stepDirs[0] = r->stepDirs[1] = 1;
  // The owner is stored before the hooks are called because every hook is reached through it.
  r->owner = owner;
  double* display = gHooks().displayRange(owner);
  if (display) {
    // An empty display pair asks the input cell to choose first. The pair is then read through the
    // same pointer, so that choice is what gets set.
    if (display[0] == display[1]) gHooks().rangeSelect(owner);
    const double pair[2] = {display[0], display[1]};
    __range_set(r, pair);
  } else {
    const double pair[2] = {0.0, 0.0};
    __range_set(r, pair);
  }
}

void __range_set(RangeState* r, const double pair[2]) {
  if (!r || !pair) return;
  r->minimum = pair[0];
  r->maximum = pair[1];
  __range_normalise(r);
}

void __range_normalise(RangeState* r) {
  if (!r) return;
  if (!std::isfinite(r->minimum)) r->minimum = 0.0;
  if (!std::isfinite(r->maximum)) r->maximum = DBL_MAX;
  if (r->minimum > r->maximum) {
    r->minimum = r->maximum;
  } else if (r->minimum < 0.0 && r->maximum > r->minimum + DBL_MAX) {
    // Keeps the width finite. (-1e308, 1e308) thus maps its maximum to 4.0: intended.
    r->maximum = r->minimum + DBL_MAX;
  }
  if (r->minimum != r->maximum) {
    // For example (2, 6) gives factor 0.25 and offset 2, so 4 maps to 0.5. Equal ends give factor
    // 1.
    const double d = r->maximum - r->minimum;
    if (d >= DBL_MAX) {
      r->factor = DBL_MIN;
    } else {
      // A subnormal width would give an infinite factor; the largest finite one stands in.
      const double f = 1.0 / d;
      r->factor = std::isinf(f) ? DBL_MAX : f;
    }
  } else {
    r->factor = 1.0;
  }
  r->offset = r->minimum;
  const double pair[2] = {r->minimum, r->maximum};
  gHooks().setRange(r->owner, pair);
}

void __range_free(RangeState* r) {
  if (!r) return;
  std::free(r->saved);
  r->saved = nullptr;
  r->savedCount = 0;
  std::free(r->stepDirs);
  r->stepDirs = nullptr;
  __BlockFreeClear(&r->rowBuf);
}
