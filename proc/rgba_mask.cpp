/*
 * Holds the hook that says whether 16-bit textures can be used, and resets a colour block to the
 * neutral mask, asking for 16-bit output only when the caller requests it and the hook agrees.
 */
#include "proc/rgba_mask.h"

#include "util/slots.h"

namespace {
constinit slots::Slot<ProcTexture16Fn> gTexture16{[] { return 0u; }, "__procTexture16HookSet"};
}

int __procTexture16HookSet(ProcTexture16Fn fn) { return gTexture16.set(fn); }
ProcTexture16Fn __procTexture16HookStandIn() { return gTexture16.standIn(); }

uint32_t __proc_texture16() { return gTexture16()(); }

void __rgba_mask_init(ImageColourRec* block, uint32_t flag, void* owner) {
  if (!block) return;
  for (int i = 0; i < 4; ++i) {
    block->factors[i] = 1.0f;
    block->multipliers[i] = 1.0f;
    block->enables[i] = 1;
  }
  block->passThrough = 1;
  // A zero flag or a zero hook answer leaves both 16-bit words at 0.
  const uint32_t on = (flag && __proc_texture16()) ? flag : 0;
  block->out16 = on;
  block->out16Wanted = on;
  block->owner = owner;
}
