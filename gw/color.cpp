/*
 * Computes the shades a window paints with and hands them to OpenGL as the current colour or the
 * clear colour. A colour word holds 7-bit components in its low three bytes, plus reference and
 * level bits above them. The reference picks a window slot or the window's own set; a darker or
 * lighter level asks for a shade. Each window caches two shade tables by base rgb.
 * gwWindowPainterSet carries a file-wide base colour from one window to the next.
 */
#include "gw/color.h"

#include <GL/gl.h>

#include <algorithm>

#include "gw/state.h"
#include "gw/wclass.h"
#include "gw/window.h"

const gwWindowScheme kGwDefaultScheme = {
    {4, 12, 20, 32, 10, 24, 30, 40, 50},
    {49, 32, 24, 16, 4, 12, 5, 10},
    {0x14212429, 0x24212429, 0x347F7C7E, 0x44625A5A, 0x54625A5A, 0x64625A5A, 0x74625A5A, 0x84625A5A, 0x943C3434,
     0xA400407F, 0xB4007F7F, 0xC4007F00, 0xD47F0000, 0xE4620000, 0xF4564C4C},
};

namespace {

// Holds rgb only. gwWindowPainterSet starts from it and gwBaseColorReset restores it.
gwColorWord gBase = kGwBaseColorDefault;

// Components stay in 0..127, which glColor3bv maps to 0.0..1.0.
int8_t clamp7(int v) { return static_cast<int8_t>(std::clamp(v, 0, 127)); }

void triple(int8_t out[3], int r, int g, int b) {
  out[0] = clamp7(r);
  out[1] = clamp7(g);
  out[2] = clamp7(b);
}

}  // namespace

// A darker level subtracts each shade byte's magnitude and any higher level adds it; the byte's
// top bit reverses the direction. Example: component 100 with magnitude 40 gives 60 darker, or 127
// lighter (clamped from 140). The result keeps color's reference bits and takes shade's level.
gwColorWord gwColorShade(gwColorWord color, gwColorWord shade) {
  const uint32_t level = gwColorLevel(shade);
  if (level < kGwColorDarker || (shade & kGwColorRgbMask) == 0) return color;
  const int s = level == kGwColorDarker ? -1 : 1;
  uint32_t out = (color & kGwColorRefMask) | (level << 24);
  for (int i = 0; i < 3; ++i) {
    const int mag = gwColorComponent(shade, i);
    const int sign = (shade >> (8 * i + 7)) & 1u ? -1 : 1;
    const int v = std::clamp(gwColorComponent(color, i) + s * mag * sign, 0, 127);
    out |= static_cast<uint32_t>(v) << (8 * i);
  }
  return out;
}

// Reference n takes the rgb of slots[n-1] and keeps the word's level bits; reference 0 or no
// window returns the word unchanged.
gwColorWord gwColorResolve(const gwWindow* win, gwColorWord word) {
  const uint32_t ref = gwColorRef(word);
  if (ref == 0 || !win) return word;
  return (win->slots[ref - 1] & ~kGwColorLevelMask) | (word & kGwColorLevelMask);
}

// Returns 0 for no window or for n outside 1..kGwSlots. Otherwise it puts n, masked to four bits,
// at bit 24 in place of the slot's level bits.
gwColorWord gwColorSlotWord(const gwWindow* win, int n) {
  if (!win || n < 1 || n > kGwSlots) return 0;
  return (win->slots[n - 1] & ~kGwColorLevelMask) | ((static_cast<uint32_t>(n) & 15u) << 24);
}

// Shades 0..3 are half the base plus d[0..3], 4 is the base, and 5..9 are the base plus d[4..8].
// Shade 10 is white when the darkest component is at most 64, else black. Example: base
// (100,80,40) with d[0]=4 gives shade 0 = (54,44,24) and a white shade 10.
void gwColorSet1Compute(int8_t out[kGwShades][3], const int32_t d[9], uint32_t base) {
  int v[3];
  for (int i = 0; i < 3; ++i) v[i] = gwColorComponent(base, i);
  for (int k = 0; k < 4; ++k) triple(out[k], std::min(v[0] / 2 + d[k], 127), std::min(v[1] / 2 + d[k], 127),
                                     std::min(v[2] / 2 + d[k], 127));
  triple(out[4], v[0], v[1], v[2]);
  for (int k = 5; k < 10; ++k)
    triple(out[k], std::min(v[0] + d[k - 1], 127), std::min(v[1] + d[k - 1], 127), std::min(v[2] + d[k - 1], 127));
  const int t = std::min({v[0], v[1], v[2]}) <= 64 ? 127 : 0;
  triple(out[10], t, t, t);
}

// Shade 7 is v + e[6]*(v - m), with m one below the darkest component, so (60,50,40) with e[6]=2
// gives (102,72,42). Shades 9 and 10 scale each component's distance below the brightest plus one,
// and below 127, by e[7].
void gwColorSet2Compute(int8_t out[kGwShades][3], const int32_t e[8], uint32_t base) {
  int v[3];
  for (int i = 0; i < 3; ++i) v[i] = gwColorComponent(base, i);
  const int m = std::min({v[0], v[1], v[2]}) - 1;
  const int M = std::max({v[0], v[1], v[2]}) + 1;
  int8_t* o;
  for (int k = 0; k < 4; ++k) triple(out[k], std::max(v[0] - e[k], 0), std::max(v[1] - e[k], 0), std::max(v[2] - e[k], 0));
  triple(out[4], v[0], v[1], v[2]);
  for (int k = 5; k < 7; ++k)
    triple(out[k], std::min(v[0] + e[k - 1], 127), std::min(v[1] + e[k - 1], 127), std::min(v[2] + e[k - 1], 127));
  o = out[7];
  for (int i = 0; i < 3; ++i) o[i] = clamp7(std::min(v[i] * (e[6] + 1) - m * e[6], 127));
  const int t = m < 64 ? 127 : 0;
  triple(out[8], t, t, t);
  for (int i = 0; i < 3; ++i) out[9][i] = clamp7(std::min((M - v[i]) * e[7], 127));
  for (int i = 0; i < 3; ++i) out[10][i] = clamp7(std::min((127 - v[i]) * e[7], 127));
}

void gwWgtColorScheme(int8_t out[kGwShades][3], const int32_t delta[8], uint32_t base) {
  gwColorSet2Compute(out, delta, base);
}

// Recomputes only when the base rgb changes; reference and level bits are not compared.
void gwWindowColorBase(gwWindow* win, gwColorWord base) {
  if (!win || win->set1.base == (base & kGwColorRgbMask)) return;
  win->set1.base = base & kGwColorRgbMask;
  gwColorSet1Compute(win->set1.rgb, win->set1.delta, base);
}

void gwColorScheme(gwWindow* win, gwColorWord base) {
  if (!win || win->set2.base == (base & kGwColorRgbMask)) return;
  win->set2.base = base & kGwColorRgbMask;
  gwColorSet2Compute(win->set2.rgb, win->set2.delta, base);
}

// Any word that does not refer to the own set becomes set2's base, so set2 is recomputed only when
// the rgb selected changes.
void gwColorSelect(gwWindow* win, gwColorWord word) {
  if (!win) return;
  const int k = gwColorShadeIndex(word);
  if (gwColorRef(word) == kGwColorRefOwnSet) {
    glColor3bv(win->set1.rgb[k]);
    return;
  }
  gwColorScheme(win, word);
  glColor3bv(win->set2.rgb[k]);
}

void gwBaseColorReset() { gBase = kGwBaseColorDefault; }

// Without a window, only a direct colour moves the carried base. Otherwise the colour comes from
// the carried base, a shade of it, or the window's slots, and becomes both the carried base and
// the window's own base.
void gwWindowPainterSet(gwWindow* win, gwWindowPainter painter, gwColorWord color) {
  if (win) win = gwWindowFromHandle(win);
  else win = gwS().building;
  if (!win) {
    if (gwColorRef(color) == 0) gBase = color & kGwColorRgbMask;
    return;
  }
  if (!painter && gwClassSetCurrent()->scheme) painter = gwClassSetCurrent()->scheme->background;
  if (!painter) painter = gwClassSetByFlags(kGwClassFamilyDefault)->scheme->background;
  win->painter = painter;
  win->background = gwWindowDrawFirst;
  uint32_t c;
  if (gwColorRef(color) == gwColorRef(kGwColorClassDefault))
    c = gBase;
  else if (const uint32_t level = gwColorLevel(color); level == kGwColorDarker || level == kGwColorLighter)
    c = gwColorShade(gBase, color);
  else
    c = gwColorResolve(win, color);
  gBase = c & kGwColorRgbMask;
  gwWindowColorBase(win, gBase);
}

// Needs a non-null window. It clears to shade 4 of set1, which is the base colour itself.
void gwWindowClearPaint(gwWindow* win) {
  const int8_t* c = win->set1.rgb[4];
  glClearColor(c[0] / 127.0f, c[1] / 127.0f, c[2] / 127.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}
