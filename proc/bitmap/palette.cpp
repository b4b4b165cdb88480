/*
 * Keeps a PaletteState's row function in step with its bit depth, its RGBA block's 16-bit output
 * switch and the chosen palette. Initialisation, bit changes and index changes go through
 * __palette_select, which clamps the index and recomputes levels, scale and row: the 16-bit form
 * whenever rec16 is set, otherwise the levels form below 16 bits and the 8-bit form from 16 bits
 * up.
 */
#include "proc/bitmap/palette.h"

#include "util/numconv.h"

namespace {
}

// At 256 levels the scale is bypassed, so v = 0.2 gives 51. Otherwise bits = 4 (16 levels, scale
// 255 / 16) and v = 0.25 give q = trunc(4.5) = 4, then 63.75, which rounds to 64.
int32_t __palette_level(double v, double levels, double scale) {
  if (levels == 256.0) {
    const double t = 255.0 * v;
    if (t >= 2147483647.0) return kLevelMax;
    return t > 0.5 ? __roundEvenBounded(t) : 0;
  }
  const double nv = levels * v;
  const int32_t q = nv >= 2147483647.0 ? kLevelMax : satTrunc<int32_t>(nv + 0.5);
  const double qs = q * scale;
  if (qs >= 2147483647.0) return kLevelMax;
  return qs > 0.5 ? __roundEvenBounded(qs) : 0;
}

void __palette_init(void* cell, PaletteState* p, int32_t index) {
  if (!p) return;
  p->bits = 16;
  // The RGBA block is set up before the selection because __palette_select copies its out16 switch
  // into rec16.
  __rgba_mask_init(&p->rgba, 0, cell);
  __palette_select(p, index);
  p->panel = nullptr;  // the PALETTE panel builder joins when the panels are built
  p->owner = cell;
}

int32_t __palette_count() {
  int32_t n = 0;
  while (n < 256 && kPalettes[n].name) ++n;
  // A scan that reaches 255 names reports 0, which __palette_select treats as no palette and
  // leaves the state unchanged.
  return n == 255 ? 0 : n;
}

void __palette_levels_set(PaletteState* p) {
  if (!p) return;
  p->levels = static_cast<double>(uint32_t{1} << (static_cast<uint32_t>(p->bits) & 31));
  p->scale = p->bits >= 16 ? 1.0 : (p->rec16 ? 65535.0 : 255.0) / p->levels;
}

int32_t __palette_select(PaletteState* p, int32_t index) {
  if (!p) return 0;
  const int32_t count = __palette_count();
  if (count == 0) return 0;
  if (index < 0) index = 0;
  if (index > count - 1) index = count - 1;
  p->rec16 = p->rgba.out16;
  __palette_levels_set(p);
  p->entry = &kPalettes[index];
  p->index = index;
  p->row = p->rec16 ? p->entry->rgb16 : (p->bits < 16 ? p->entry->levels : p->entry->rgb8);
  return index;
}

void __palette_select_index(PaletteState* p, int32_t index) {
  if (!p) return;
  if (index < 0) index = 0;
  if (index != p->index || p->rec16 != p->rgba.out16) __palette_select(p, index);
}

void __palette_bits_set(PaletteState* p, int32_t bits) {
  if (!p) return;
  if (bits < 16)
    p->rgba.out16 = 0;
  else if (__proc_texture16())
    p->rgba.out16 = 1;
  p->bits = bits;
  __palette_select(p, p->index);
}
