// The row functions of the twelve palettes. A family describes how one value becomes a
// colour; the three forms (levels, 8-bit, 16-bit) are the loops around it.
#include <algorithm>
#include <cmath>

#include "proc/bitmap/palette.h"
#include "util/numconv.h"

namespace {


// Turns each value into an integer level with the state's levels and scale, then lets the family
// colour it, three bytes per pixel.
template <class Family>
void rowLevels(void* out, uint32_t count, const double* row, const PaletteState* p) {
  auto* o = static_cast<uint8_t*>(out);
  const double n = p->levels, s = p->scale;
  for (uint32_t i = 0; i < count; ++i, o += 3) Family::level(__palette_level(row[i], n, s), o);
}

// The 8-bit and 16-bit forms ignore the state and hand the family the full value, 255 or 65535.
template <class Family>
void row8(void* out, uint32_t count, const double* row, const PaletteState*) {
  auto* o = static_cast<uint8_t*>(out);
  for (uint32_t i = 0; i < count; ++i, o += 3) Family::template value<uint8_t, 255>(row[i], o);
}

template <class Family>
void row16(void* out, uint32_t count, const double* row, const PaletteState*) {
  auto* o = static_cast<uint16_t*>(out);
  for (uint32_t i = 0; i < count; ++i, o += 3) Family::template value<uint16_t, 65535>(row[i], o);
}

template <class T>
void put(T* o, int64_t r, int64_t g, int64_t b) {
  o[0] = static_cast<T>(r), o[1] = static_cast<T>(g), o[2] = static_cast<T>(b);
}

// ---- Grey, Grey R, Grey G, Grey B: one component value on the channels of the mask.
template <int kMask>  // bit 0 R, bit 1 G, bit 2 B
struct Grey {
  template <class T>
  static void set(T* o, int64_t c) {
    // Each set bit of kMask gets the value and the other channels get 0, so Grey<7> is plain grey
    // and Grey<1> is red only.
    put(o, kMask & 1 ? c : 0, kMask & 2 ? c : 0, kMask & 4 ? c : 0);
  }
  // Levels above 255, up to kLevelMax, are cut to 255.
  static void level(int32_t L, uint8_t* o) { set(o, std::min<int32_t>(L, 255)); }
  template <class T, int kFull>
  static void value(double v, T* o) {
    // At or beyond full the value takes full, and anything not above 0.5, negatives included,
    // gives 0; for example v = 0.2 at 8 bits gives 51.
    const double t = kFull * v;
    set(o, t >= kFull ? kFull : (t > 0.5 ? __roundEvenBounded(t) : 0));
  }
};

// ---- C1, C2: colour bands of an integer level, the top band logarithmic.
struct CBand {
  int32_t upto;         // last level of the band
  float c8[3], c16[3];  // per component: trunc(c · L) in single precision
};
struct CPalette {
  const CBand* bands;
  int nBands;
  float log8[3], log16[3];  // offsets of the top band: trunc(min(full, offset + k · ln(L / 128)))
};
// Each 16-bit coefficient is 257 times its 8-bit one (8 gives 2056), so the 16-bit colour is the
// 8-bit one stretched to 65535.
constexpr CBand kC1Bands[] = {
    {30, {8, 0, 0}, {2056, 0, 0}},
    {62, {4.1f, 2.5f, 0}, {1053.7f, 642.5f, 0}},
    {94, {2.5f, 2.5f, 0}, {642.5f, 642.5f, 0}},
    {126, {0, 2, 0}, {0, 514, 0}},
    {158, {1, 1.5f, 1.5f}, {257, 385.5f, 385.5f}},
    {190, {0, 0, 1.2f}, {0, 0, 308.4f}},
    {222, {0.7f, 0, 1.1f}, {179.9f, 0, 282.7f}},
};
constexpr CBand kC2Bands[] = {
    {15, {16, 0, 0}, {4112, 0, 0}},
    {31, {8, 8, 0}, {2056, 2056, 0}},
    {63, {0, 3, 0}, {0, 771, 0}},
    {127, {0, 0, 2.5f}, {0, 0, 642.5f}},
};
// The log offsets and the top band's 100 against 25700 follow the same factor of 257. Index 0 is
// C1 and index 1 is C2.
constexpr CPalette kCPalettes[] = {
    {kC1Bands, 7, {70, 0, 150}, {17990, 0, 38550}},
    {kC2Bands, 4, {0, 0, 150}, {0, 0, 38550}},
};

template <int kWhich>
struct CFamily {
  template <class T, int kFull>
  static void band(int32_t L, T* o) {
    constexpr const CPalette& P = kCPalettes[kWhich];
    const bool wide = kFull > 255;
    const float lf = static_cast<float>(L);
    for (int b = 0; b < P.nBands; ++b) {
      if (L <= P.bands[b].upto) {
        const float* c = wide ? P.bands[b].c16 : P.bands[b].c8;
        int64_t v[3];
        for (int k = 0; k < 3; ++k) v[k] = std::min<int64_t>(kFull, satTrunc<int32_t>(c[k] * lf));
        put(o, v[0], v[1], v[2]);
        return;
      }
    }
    // Only levels past the last band get here, so L / 128 is at least 1 and the logarithm is not
    // negative. C1 at L = 255 adds about 68.9 to 70, 0 and 150, which gives 138, 68 and 218; huge
    // levels saturate at full.
    const float ln = std::log(lf / 128.0f);
    const float r = (wide ? 25700.0f : 100.0f) * ln;
    const float* off = wide ? P.log16 : P.log8;
    int64_t v[3];
    for (int k = 0; k < 3; ++k) v[k] = satTrunc<int32_t>(std::min(static_cast<float>(kFull), off[k] + r));
    put(o, v[0], v[1], v[2]);
  }
  static void level(int32_t L, uint8_t* o) { band<uint8_t, 255>(L, o); }
  template <class T, int kFull>
  static void value(double v, T* o) {
    // Both full forms go through an 8-bit level, so the 16-bit output has no finer steps than that
    // level; only the coefficients change.
    const double t = 255.0 * v;
    const int32_t L = t >= 2147483647.0 ? kLevelMax : (t > 0.5 ? __roundEvenBounded(t) : 0);
    band<T, kFull>(L, o);
  }
};

// ---- HSV family: the value becomes a position x, then brightness, hue and saturation.
enum HsvVariant { kHsvPlain, kHsvOwnConversion, kHsvGreenLift, kHsvInverted };

// b, h and s map x to brightness, hue (0 to 1 before the sector factor m) and saturation.
struct HsvMember {
  double k;        // x = k · v
  double kLevels;  // x = L · kLevels in the levels form (k / 255 as stored)
  double m;        // hue sectors
  double (*b)(double);
  double (*h)(double);
  double (*s)(double);
  HsvVariant variant;
};

constexpr double min1(double x) { return x < 1.0 ? x : 1.0; }
constexpr double hueFalling(double x) { return x <= 0.0 ? 1.0 : (x <= 2.5 ? std::max(0.0, 1.0 - 0.4 * x) : 0.0); }
constexpr double satRising(double x) { return x < 0.0 ? 0.0 : (x < 0.4 ? 2.5 * x : 1.0); }

// Index order is the Hsv<kMember> argument. Members 3 and 4 have brightness curves that pass 1 (up
// to 1.5 and 2.3), which fullScale caps at full.
constexpr HsvMember kHsvMembers[] = {
    {2.397, 0.0094, 5.0, min1, [](double x) { return x < 0.9 ? 0.0 : (x < 2.5 ? (x - 0.9) * 0.625 : 1.0); },
     [](double x) { return x < 2.2 ? 1.0 : (x < 2.5 ? 1.0 - (x - 2.2) * 3.3333333333333353 : 0.0); }, kHsvPlain},
    {3.57, 0.014, 5.99, min1, [](double x) { return x < 0.7 ? 0.0 : (x < 4.3 ? (x - 0.7) * 0.2777777777777778 : 1.0); },
     [](double x) { return x < 3.8 ? 1.0 : (x < 4.3 ? 1.0 - 2.0 * (x - 3.8) : 0.0); }, kHsvOwnConversion},
    {4.335, 0.017, 5.9, min1,
     [](double x) { return x < 0.6 ? 0.0 : (x < 5.0 ? (x - 0.6) * 0.22727272727272727 : 1.0); },
     [](double x) { return x < 4.0 ? 1.0 : (x < 5.0 ? 5.0 - x : 0.0); }, kHsvGreenLift},
    {2.805, 0.011, 5.9, [](double x) { return x < 20.0 ? 1.5 - 0.075 * x : 0.0; }, hueFalling, satRising, kHsvInverted},
    {2.805, 0.011, 5.9, [](double x) { return x < 2.3 ? x : 2.3; },
     [](double x) { return x < 0.0 ? 0.0 : (x < 3.6 ? x * 0.2777777777777778 : 1.0); },
     [](double x) { return x < 2.9 ? 1.0 : (x < 3.8 ? 1.0 - x * 0.3448275862068966 : 0.0); }, kHsvGreenLift},
    {2.55, 0.01, 5.9, min1, hueFalling, satRising, kHsvPlain},
};

template <class T, int kFull>
int64_t fullScale(double c) {
  // Rounds half up by adding 0.5 before truncating; at or beyond 1 the component takes full.
  const double y = c * kFull;
  return y >= kFull ? kFull : satTrunc<T>(0.5 + y);
}

template <int kMember>
struct Hsv {
  template <class T, int kFull>
  static void colour(double x, T* o) {
    constexpr const HsvMember& M = kHsvMembers[kMember];
    double c[3];
    if (x != x) {
      c[0] = c[1] = c[2] = x;  // not a number: every component converts to 0
    } else {
      const double b = M.b(x), h = M.h(x), s = M.s(x);
      // Negative hue counts as 0, and the sector index is held to 0..5; f is the fraction within
      // the sector.
      const double H = (h < 0.0 ? 0.0 : h) * M.m;
      const int32_t i = std::clamp(satTrunc<int32_t>(H), 0, 5);
      const double f = H - i;
      if (M.variant == kHsvOwnConversion) {
        // This variant builds its own sectors between a low value and b instead of p, q and t.
        // With s = 1 the low value is 0, and any b at or below 0 gives black.
        const double a = s != 1.0 ? (b - s) / (1.0 - s) : b / 2.0;
        const double low = 2.0 * a - b, rise = low + (b - low) * f, fall = b - (b - low) * f;
        const double sectors[6][3] = {{b, rise, low}, {fall, b, low}, {low, b, rise},
                                      {low, fall, b}, {rise, low, b}, {b, low, fall}};
        for (int k = 0; k < 3; ++k) c[k] = b <= 0.0 ? 0.0 : sectors[i][k];
      } else {
        // These are the usual HSV sectors at value 1, then scaled so the largest component equals
        // b, with negatives cut to 0. Member 0 at x = 2.1 (b 1, h 0.75, s 1) gives H = 3.75,
        // sector 3 and c = {0, 0.25, 1}, which is 0, 64, 255 at 8 bits.
        const double p = 1.0 - s, q = 1.0 - s * f, t = 1.0 - s * (1.0 - f);
        const double sectors[6][3] = {{1, t, p}, {q, 1, p}, {p, 1, t}, {p, q, 1}, {t, p, 1}, {1, p, q}};
        for (int k = 0; k < 3; ++k) c[k] = sectors[i][k];
        // In sector 1 green becomes q + 0.1 before the scaling; for example f = 0.5 and s = 1 give
        // {0.5, 0.6, 0}, and after scaling red is 5/6 of green.
        if (M.variant == kHsvGreenLift && i == 1) c[1] = q + 0.1;
        double n = c[0];
        if (c[1] > n) n = c[1];
        if (c[2] > n) n = c[2];
        for (int k = 0; k < 3; ++k) {
          const double y = c[k] * b / n;
          c[k] = y > 0.0 ? y : 0.0;
        }
      }
    }
    const int64_t r = fullScale<T, kFull>(c[0]), g = fullScale<T, kFull>(c[1]), bl = fullScale<T, kFull>(c[2]);
    // The inverted member writes the complement of green into red and the complement of red into
    // green.
    if (M.variant == kHsvInverted)
      put(o, kFull - g, kFull - r, kFull - bl);
    else
      put(o, r, g, bl);
  }
  // The levels form takes x from the integer level instead of the value.
  static void level(int32_t L, uint8_t* o) { colour<uint8_t, 255>(L * kHsvMembers[kMember].kLevels, o); }
  template <class T, int kFull>
  static void value(double v, T* o) {
    colour<T, kFull>(kHsvMembers[kMember].k * v, o);
  }
};

// The three forms of every palette under their own names.
#define PALETTE_FORMS(id, Family)                                 \
  constexpr PaletteRowFn __pal_##id##_levels = rowLevels<Family>; \
  constexpr PaletteRowFn __pal_##id##_rgb8 = row8<Family>;        \
  constexpr PaletteRowFn __pal_##id##_rgb16 = row16<Family>;
// Each palette's three forms become named constants for the table below; the template argument
// picks the channel mask or the table member.
PALETTE_FORMS(grey, Grey<7>)
PALETTE_FORMS(hsv, Hsv<0>)
PALETTE_FORMS(hsv1, Hsv<1>)
PALETTE_FORMS(hsv2, Hsv<2>)
PALETTE_FORMS(hsv3, Hsv<3>)
PALETTE_FORMS(hsv4, Hsv<4>)
PALETTE_FORMS(hsvi, Hsv<5>)
PALETTE_FORMS(c1, CFamily<0>)
PALETTE_FORMS(c2, CFamily<1>)
PALETTE_FORMS(grey_r, Grey<1>)
PALETTE_FORMS(grey_g, Grey<2>)
PALETTE_FORMS(grey_b, Grey<4>)
#undef PALETTE_FORMS

}  // namespace

// The order here sets the palette index used by __palette_select, and the final empty name ends
// __palette_count's scan.
constexpr PaletteEntry kPalettes[] = {
    {"Grey", __pal_grey_levels, __pal_grey_rgb8, __pal_grey_rgb16, nullptr},
    {"HSV", __pal_hsv_levels, __pal_hsv_rgb8, __pal_hsv_rgb16, nullptr},
    {"HSV1", __pal_hsv1_levels, __pal_hsv1_rgb8, __pal_hsv1_rgb16, nullptr},
    {"HSV2", __pal_hsv2_levels, __pal_hsv2_rgb8, __pal_hsv2_rgb16, nullptr},
    {"HSV3", __pal_hsv3_levels, __pal_hsv3_rgb8, __pal_hsv3_rgb16, nullptr},
    {"HSV4", __pal_hsv4_levels, __pal_hsv4_rgb8, __pal_hsv4_rgb16, nullptr},
    {"HSVi", __pal_hsvi_levels, __pal_hsvi_rgb8, __pal_hsvi_rgb16, nullptr},
    {"C1", __pal_c1_levels, __pal_c1_rgb8, __pal_c1_rgb16, nullptr},
    {"C2", __pal_c2_levels, __pal_c2_rgb8, __pal_c2_rgb16, nullptr},
    {"Grey R", __pal_grey_r_levels, __pal_grey_r_rgb8, __pal_grey_r_rgb16, nullptr},
    {"Grey G", __pal_grey_g_levels, __pal_grey_g_rgb8, __pal_grey_g_rgb16, nullptr},
    {"Grey B", __pal_grey_b_levels, __pal_grey_b_rgb8, __pal_grey_b_rgb16, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
