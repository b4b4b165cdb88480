// Colour words: 7-bit RGB with a shade level, references to a window's colour slots, and
// shade words that move another colour darker or lighter; the two shade sets of a window.
#pragma once

#include <cstdint>

struct gwWindow;

// A colour word: red, green and blue (7 bits each) in bits 0-6, 8-14 and 16-22 (bits 7, 15
// and 23 negate a shade word's deltas), the level in bits 24-27 (a shade 0..10, 0xE darker,
// 0xF lighter) and the reference in bits 28-31 (0 literal, 1..15 a colour slot of the window,
// 0xF the window's own set 1).
using gwColorWord = uint32_t;

// Bits of a colour word.
constexpr uint32_t kGwColorRgbMask = 0x00FFFFFFu;
constexpr uint32_t kGwColorLevelMask = 0x0F000000u;
constexpr uint32_t kGwColorRefMask = 0xF0000000u;
constexpr uint32_t kGwColorDarker = 0xEu;   // level of a darker shade word
constexpr uint32_t kGwColorLighter = 0xFu;  // level of a lighter shade word
constexpr uint32_t kGwColorRefOwnSet = 0xFu;  // reference: take the shade from the window's set 1
constexpr gwColorWord kGwColorClassDefault = 0x70000000u;
// The base colour of the toolkit at start and after exit (grey 72, level 4).
constexpr gwColorWord kGwBaseColorDefault = 0x04484848u;
// The colour set 2 of the first window ever made.
constexpr gwColorWord kGwFirstWindowScheme = 0x045A6262u;
constexpr int kGwShades = 11;
constexpr int kGwSlots = 15;
constexpr uint32_t kGwNoBase = 0xFF000000u;  // cached base of a set not computed yet

constexpr uint32_t gwColorLevel(gwColorWord word) { return (word >> 24) & 0xFu; }
constexpr uint32_t gwColorRef(gwColorWord word) { return word >> 28; }
constexpr int gwColorComponent(gwColorWord word, int i) { return static_cast<int>((word >> (8 * i)) & 0x7Fu); }

// One shade set: the cached base, eleven RGB triples of 7-bit components (glColor3bv) and the
// per-level deltas that derive them.
struct gwColorSet1 {
  uint32_t base = kGwNoBase;
  int8_t rgb[kGwShades][3] = {};
  int32_t delta[9] = {};
};
struct gwColorSet2 {
  uint32_t base = kGwNoBase;
  int8_t rgb[kGwShades][3] = {};
  int32_t delta[8] = {};
};

// The window scheme that each new window copies: deltas of both sets and the fifteen slots.
struct gwWindowScheme {
  int32_t delta1[9];
  int32_t delta2[8];
  gwColorWord slots[kGwSlots];
};
extern const gwWindowScheme kGwDefaultScheme;

// (colour, shade word) -> the colour moved by the shade word's components (a set sign bit
// inverts the direction), clamped to 0..127, with the shade word's level and the colour's
// reference; the colour unchanged when the shade word is no shade word or moves nothing.
gwColorWord gwColorShade(gwColorWord color, gwColorWord shade);
// Reference 0: the word; reference n: slot n of the window with the word's level.
gwColorWord gwColorResolve(const gwWindow* win, gwColorWord word);
// Slot n's word with level n & 15.
gwColorWord gwColorSlotWord(const gwWindow* win, int n);

// The set computations into caller buffers (the window's sets use the same code).
void gwColorSet1Compute(int8_t out[kGwShades][3], const int32_t delta[9], uint32_t base);
void gwColorSet2Compute(int8_t out[kGwShades][3], const int32_t delta[8], uint32_t base);
// Widget scheme: set 2 of a base into a caller's buffer.
void gwWgtColorScheme(int8_t out[kGwShades][3], const int32_t delta[8], uint32_t base);

// Set 1 / set 2 of a window, recomputed only when the base's colour differs from the cached one.
void gwWindowColorBase(gwWindow* win, gwColorWord base);
void gwColorScheme(gwWindow* win, gwColorWord base);

// The shade a word picks (levels of 11 and above read as 4).
constexpr int gwColorShadeIndex(gwColorWord word) {
  const uint32_t level = gwColorLevel(word);
  return level >= static_cast<uint32_t>(kGwShades) ? 4 : static_cast<int>(level);
}
// glColor3bv of the word's shade: from set 1 for reference 0xF, else from set 2 derived from
// the word's colour. Needs the window's context current.
void gwColorSelect(gwWindow* win, gwColorWord word);

// Puts the toolkit-wide current base colour back to its default.
void gwBaseColorReset();

// Window painter and base colour of the window (or of the window being built for null).
using gwWindowPainter = void (*)(gwWindow* win);
void gwWindowPainterSet(gwWindow* win, gwWindowPainter painter, gwColorWord color);
// The scheme's background painter: clears to set 1's base shade.
void gwWindowClearPaint(gwWindow* win);
