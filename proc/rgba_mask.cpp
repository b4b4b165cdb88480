#include "proc/rgba_mask.h"

namespace {
ProcTexture16Fn gTexture16 = nullptr;
}

void __proc_texture16_hook_set(ProcTexture16Fn fn) { gTexture16 = fn; }

uint32_t __proc_texture16() { return gTexture16 ? gTexture16() : 0; }

void __rgba_mask_init(RgbaMask* block, uint32_t flag, void* owner) {
  if (!block) return;
  for (int i = 0; i < 4; ++i) {
    block->factors[i] = 1.0f;
    block->multipliers[i] = 1.0f;
    block->enables[i] = 1;
  }
  block->passThrough = 1;
  const uint32_t on = (flag && __proc_texture16()) ? flag : 0;
  block->out16 = on;
  block->out16Wanted = on;
  block->owner = owner;
}
