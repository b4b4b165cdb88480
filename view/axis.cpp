/*
 * Brings axis records back to their defaults and to pixel labels, and sets up a fresh pair of
 * them; the reset callback handed out ignores its view and runs the same reset.
 */
#include "view/axis.h"

#include <initializer_list>

static void __drawAxisResetCb(Cell*, AxisRecord* axis) { __drawAxisReset(axis); }
AxisResetFn __drawAxisResetFnGet() { return __drawAxisResetCb; }

// The defaults of a record; its flags, saved flags and reset operation stay.
static void __drawAxisDefaults(AxisRecord* axis) {
  if (!axis) return;
  const uint32_t flags = axis->flags, saved = axis->savedFlags;
  const AxisResetFn reset = axis->reset;
  *axis = AxisRecord{};
  axis->flags = flags;
  axis->savedFlags = saved;
  axis->reset = reset;
}

void __drawAxisReset(AxisRecord* axis) {
  if (!axis) return;
  // A mode that already carries the pixel bit stays as it is, other bits included.
  if (!(axis->mode & kAxisPixelMode)) axis->mode = kAxisPixelMode;
  axis->step = axis->spacing;
  axis->labelStart.pixels = 0;
  axis->labelStep.pixels = axis->spacing;
}

void __drawAxisStateInit(AxisStatePair* pair) {
  if (!pair) return;
  pair->blend = 1;
  pair->stipple = 1;
  pair->gridMaster = 0;
  pair->ruleMaster = 0;
  pair->halfStep = 0;
  // Set before the defaults run: __drawAxisDefaults keeps the reset operation, so X still holds it
  // afterwards.
  pair->x.reset = __drawAxisResetCb;
  for (AxisRecord* a : {&pair->x, &pair->y}) {
    __drawAxisDefaults(a);
    __drawAxisReset(a);
  }
}
