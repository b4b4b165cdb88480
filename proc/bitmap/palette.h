// Palettes: row functions that turn the transfer stage's doubles (normally 0 to 1) into RGB
// pixels, each in three forms: quantised to a number of levels, 8-bit and 16-bit.
#pragma once

#include <cstdint>

#include "proc/rgba_mask.h"

// The highest palette level: a value at or beyond it takes it.
constexpr int32_t kLevelMax = 0x7FFFFFFF;

struct PaletteState;
struct PaletteEntry;

// (output row, pixel count, row buffer, state): writes R, G, B per pixel, bytes for the
// levels and 8-bit forms, 16-bit words for the 16-bit form.
using PaletteRowFn = void (*)(void* out, uint32_t count, const double* row, const PaletteState* p);
using PalettePanelFn = int (*)(void* window, PaletteState* p, void* group);

struct PaletteEntry {
  const char* name;
  PaletteRowFn levels;
  PaletteRowFn rgb8;
  PaletteRowFn rgb16;
  PalettePanelFn panel;  // a further panel builder (none for every palette)
};

struct PaletteState {
  int32_t bits = 16;        // below 16 selects the levels form
  double levels = 65536.0;  // 2^bits
  double scale = 1.0;       // 1 at 16 bits and more; else 255 (or 65535) / levels
  PaletteRowFn row = nullptr;
  const PaletteEntry* entry = nullptr;
  PalettePanelFn panel = nullptr;
  int32_t index = 0;
  uint32_t rec16 = 0;  // the RGBA block's 16-bit output switch at the last selection
  void* owner = nullptr;
  ImageColourRec rgba;  // the bitmap convertor's descriptor
};

// The palette list in index order, ended by an empty slot.
extern const PaletteEntry kPalettes[];

void __palette_init(void* cell, PaletteState* p, int32_t index);
int32_t __palette_count();
int32_t __palette_select(PaletteState* p, int32_t index);
void __palette_select_index(PaletteState* p, int32_t index);
void __palette_bits_set(PaletteState* p, int32_t bits);
void __palette_levels_set(PaletteState* p);

// The level of a value in the levels forms (N = levels, S = scale).
int32_t __palette_level(double v, double levels, double scale);
