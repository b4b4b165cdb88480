// The RGBA channel block: the colour mask a bitmap convertor hands its consumers as its
// descriptor, also kept by every image view. An image layer reads the multipliers as its
// colour, the pass-through word as the direct-colour flag (0: the textures are tinted) and the
// switches as the inverse and brighten effects.
#pragma once

#include <cstdint>

struct ImageColourRec {
  float multipliers[4] = {};  // effective: the factor when enabled, 0 when not (R, G, B, A)
  float factors[4] = {};
  uint8_t enables[4] = {};
  uint32_t passThrough = 0;  // all enabled and all factors within [0.99999988, 1.0000001]
  uint32_t switches = 0;     // 0x8000 "I", 0x10000 "B"
  uint32_t out16 = 0;        // the convertor produces 16 bits per component
  uint32_t out16Wanted = 0;  // companion of out16: the requested 16-bit output
  void* owner = nullptr;
};

constexpr uint32_t kRgbaSwitchI = 0x8000;
constexpr uint32_t kRgbaSwitchB = 0x10000;

void __rgba_mask_init(ImageColourRec* block, uint32_t flag, void* owner);

// The start-up texture probe's answer (1 when 16-bit textures can be used). The processing
// cells set the shell's reader at start-up (util/slots.h); until then the answer is 0.
using ProcTexture16Fn = uint32_t (*)();
int __procTexture16HookSet(ProcTexture16Fn fn);
ProcTexture16Fn __procTexture16HookStandIn();
uint32_t __proc_texture16();
