#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "proc/bitmap/palette.h"
#include "proc/bitmap/range.h"
#include "proc/bitmap/transfer.h"

namespace {

// Holds one RangeState per test; row() reads results from rowBuf, which the constructor sizes to
// 64 doubles, so rows passed here stay within 64 values.
struct Range {
  RangeState r;
  explicit Range(int32_t func = 0, uint32_t channels = 1) {
    // The channel count goes in as the descriptor: with one channel the requested function is
    // kept, while two channels without a saved list fall back to function 0.
    __range_init(nullptr, &r, func, &channels);
    __BlockEnsure(&r.rowBuf, 64 * sizeof(double));
  }
  ~Range() { __range_free(&r); }
  void set(double lo, double hi) {
    const double pair[2] = {lo, hi};
    __range_set(&r, pair);
  }
  std::vector<double> row(std::vector<double> in) {
    // The function's results are read from rowBuf, and only the first in.size() doubles of it are
    // copied back.
    r.func->fn(in.data(), static_cast<uint32_t>(in.size()), &r);
    const auto* d = static_cast<const double*>(r.rowBuf.data);
    return std::vector<double>(d, d + in.size());
  }
};

TEST(Range, Normalise) {
  struct Case {
    double lo, hi, min, max, offset, factor;
  };
  // The largest maximum that keeps max - min finite when min is -1e308; the widest case below is
  // clipped to it.
  const double top = -1e308 + DBL_MAX;
  // Each case is lo and hi in, then the expected minimum, maximum, offset and factor. Here the
  // offset equals the minimum and the factor is 1 / (max - min) held between DBL_MIN and DBL_MAX,
  // so a width of 10 gives 0.1. An empty or inverted range like (5, 3) collapses to hi with factor
  // 1, a NaN or minus-infinite lo becomes 0, and an infinite hi becomes DBL_MAX.
  const Case cases[] = {
      {5, 3, 3, 3, 3, 1.0},
      {NAN, 10, 0, 10, 0, 0.1},
      {-1e308, 1e308, -1e308, top, -1e308, DBL_MIN},
      {2, INFINITY, 2, DBL_MAX, 2, DBL_MIN},
      {-INFINITY, 4, 0, 4, 0, 0.25},
      {0, 4.9e-324, 0, 4.9e-324, 0, DBL_MAX},  // a subnormal width: the largest finite factor
      {7, 7, 7, 7, 7, 1.0},
  };
  for (const Case& c : cases) {
    Range r;
    r.set(c.lo, c.hi);
    EXPECT_EQ(r.r.minimum, c.min) << c.lo << " " << c.hi;
    EXPECT_EQ(r.r.maximum, c.max) << c.lo << " " << c.hi;
    EXPECT_EQ(r.r.offset, c.offset) << c.lo << " " << c.hi;
    EXPECT_EQ(r.r.factor, c.factor) << c.lo << " " << c.hi;
  }
  // The widest range maps its maximum to 4 (kept as the system has it).
  Range w;
  w.set(-1e308, 1e308);
  // (max - offset) * factor is about DBL_MAX * DBL_MIN, roughly 2^1024 * 2^-1022, which is 4
  // rather than the 1 an ordinary range gives at its maximum.
  EXPECT_DOUBLE_EQ(w.row({w.r.maximum})[0], 4.0);
}

// The hook lambdas take no captures, so they share state with the test through these globals.
double gDisplay[2];
double gHanded[2];
int gSelected;

TEST(Range, InitAndInputCell) {
  RangeState plain;
  __range_init(nullptr, &plain, 3, nullptr);  // no descriptor: function 0, range (0, 0)
  EXPECT_EQ(plain.funcIndex, 0);
  EXPECT_EQ(plain.minimum, 0.0);
  EXPECT_EQ(plain.maximum, 0.0);
  EXPECT_EQ(plain.factor, 1.0);
  ASSERT_NE(plain.stepDirs, nullptr);
  EXPECT_EQ(plain.stepDirs[0], 1);
  EXPECT_EQ(plain.stepDirs[1], 1);
  __range_free(&plain);
  EXPECT_EQ(plain.stepDirs, nullptr);
  EXPECT_EQ(plain.saved, nullptr);

  // With an input cell: an empty display range is chosen first, every change handed back.
  RangeInputHooks hooks = __rangeInputHooksStandIns();
  hooks.displayRange = [](void*) -> double* { return gDisplay; };
  hooks.rangeSelect = [](void*) {
    ++gSelected;
    gDisplay[0] = -4, gDisplay[1] = 12;
  };
  hooks.setRange = [](void*, const double* p) { gHanded[0] = p[0], gHanded[1] = p[1]; };
  ASSERT_EQ(__rangeInputHooksSet(hooks), 1);
  // An empty display range (1, 1) makes init call rangeSelect, which widens it to (-4, 12); the
  // factor is then 1 / (12 - -4) = 1/16.
  gDisplay[0] = gDisplay[1] = 1.0;
  RangeState r;
  const uint32_t one = 1;
  __range_init(nullptr, &r, 2, &one);
  EXPECT_EQ(gSelected, 1);
  EXPECT_EQ(r.funcIndex, 2);
  EXPECT_EQ(r.minimum, -4.0);
  EXPECT_EQ(r.factor, 1.0 / 16);
  const double inverted[2] = {9, 2};
  // An inverted pair collapses to its second value, and that (2, 2) is what setRange receives.
  __range_set(&r, inverted);
  EXPECT_EQ(gHanded[0], 2.0);
  EXPECT_EQ(gHanded[1], 2.0);
  __range_free(&r);
  __rangeInputHooksSet(__rangeInputHooksStandIns());
}

TEST(Transfer, Functions) {
  ASSERT_EQ(kTransferFuncCount, 8);
  const char* names[] = {"s1 * Range( val )",
                         "s1 * BitsShift( s2 * Range(val) )",
                         "s1 * (Exp( s2 * Range(val) ) - 1)",
                         "s1 * Log( s2 * Range(val) )",
                         "s1 * ByteSwap( s2 * Range(val) )",
                         "Test Palette",
                         "Palette( gamma )",
                         "Test box"};
  for (int k = 0; k < 8; ++k) EXPECT_STREQ(kTransferFuncs[k].name, names[k]);

  Range r0(0);
  r0.set(0, 100);
  // Range 0..100: 50 maps to 0.5, the maximum to 1, and -DBL_MAX below the range to 0.
  EXPECT_EQ(r0.row({50, -DBL_MAX, 100}), (std::vector<double>{0.5, 0.0, 1.0}));

  Range r1(1);
  r1.set(0, 100);
  // The minimum, values below it and NaN give 0; 1e300 is expected as an all-ones 32-bit word
  // shifted right by two and masked to a byte, times 8/255.
  std::vector<double> b = r1.row({100, 0, -5, NAN, 1e300});
  EXPECT_EQ(b[0], 63.0 * 8.0 / 255.0);
  EXPECT_EQ(b[1], 0.0);
  EXPECT_EQ(b[2], 0.0);
  EXPECT_EQ(b[3], 0.0);
  EXPECT_EQ(b[4], ((0xFFFFFFFFu >> 2) & 0xFF) * 8.0 / 255.0);

  Range r2(2);
  r2.set(0, 1);
  r2.r.s1 = 10.0;
  r2.r.s2 = 1000.0;
  // With s1 10 and s2 1000, 0.5 becomes 10 * expm1(500), and -1 below the range gives 0.
  std::vector<double> e = r2.row({-1, 0.5, 1});
  EXPECT_EQ(e[0], 0.0);
  EXPECT_DOUBLE_EQ(e[1], 10.0 * std::expm1(500.0));
  EXPECT_EQ(e[2], 2147483647.0);  // the product would overflow

  Range r3(3);
  r3.set(10, 20);
  std::vector<double> lg = r3.row({10, 5, -DBL_MAX, 20});
  EXPECT_EQ(lg[0], 0.0);
  EXPECT_EQ(lg[1], 0.0);
  EXPECT_EQ(lg[2], 0.0);
  // With the defaults s1 0.7 and s2 24, the maximum 20 normalises to 1 and yields 0.7 * log10(24);
  // inputs at or under the minimum give 0.
  EXPECT_DOUBLE_EQ(lg[3], 0.7 * std::log10(24.0));

  Range r4(4);
  r4.set(0, 1);
  std::vector<double> sw = r4.row({10.0, 0.0, NAN});
  int32_t swapped;
  const uint32_t bits = 0xFF7FFFFFu;  // 0x7FFFFFFF with the bytes of each half exchanged
  // Read as a signed 32-bit value, the swapped word 0xFF7FFFFF is negative; 10 lies above 0..1 and
  // is expected as 0x7FFFFFFF before the swap.
  std::memcpy(&swapped, &bits, 4);
  EXPECT_EQ(sw[0], swapped * 4.656612875245797e-10);
  EXPECT_EQ(sw[1], 0.0);
  EXPECT_EQ(sw[2], 8388608 * 4.656612875245797e-10);  // 0x80000000 swapped

  Range r5(5), r6(6), r7(7);
  // The test ramp ignores its inputs and spreads 0..1 evenly over the row: five values step by
  // 0.25, and a lone value gets 0.
  EXPECT_EQ(r5.row({9, 9, 9, 9, 9}), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
  EXPECT_EQ(r5.row({9}), (std::vector<double>{0}));
  // Palette( gamma ) ramps too but puts the middle of three at 0.25; Test box gives 1 for every
  // input, NaN included.
  EXPECT_EQ(r6.row({9, 9, 9}), (std::vector<double>{0, 0.25, 1}));
  EXPECT_EQ(r7.row({NAN, 9}), (std::vector<double>{1, 1}));
}

TEST(Transfer, SavedParametersAndLists) {
  Range r(3);
  EXPECT_EQ(r.r.s1, 0.7);
  EXPECT_EQ(r.r.s2, 24.0);
  r.r.s1 = 1.25;
  // Selecting 0 loads its own s1 of 1.0, and returning to 3 restores the 1.25 set above, so each
  // function keeps its parameters across selections.
  __range_transfer_select_index(&r.r, 0);
  EXPECT_EQ(r.r.s1, 1.0);
  __range_transfer_select_index(&r.r, 3);
  EXPECT_EQ(r.r.s1, 1.25);
  EXPECT_EQ(r.r.s2, 24.0);
  // Out-of-range indices clamp: 99 gives the last function, 7, and -4 gives 0.
  EXPECT_EQ(__range_transfer_select(&r.r, 99), 7);
  __range_transfer_select_index(&r.r, -4);
  EXPECT_EQ(r.r.funcIndex, 0);

  // Data without a list shows the test ramp with its defaults.
  Range two(4, 2);
  EXPECT_EQ(two.r.funcIndex, 0);
  EXPECT_STREQ(two.r.func->name, "Test Palette");
  EXPECT_EQ(two.r.saved, nullptr);
}

struct Pal {
  PaletteState p;
  // Scans kPalettes up to the entry with a null name, so the name must be in the table; the bit
  // count set after init is where the texture hook is read.
  explicit Pal(const char* name, int32_t bits = 16) {
    int32_t index = 0;
    while (kPalettes[index].name && std::strcmp(kPalettes[index].name, name)) ++index;
    __palette_init(nullptr, &p, index);
    __palette_bits_set(&p, bits);
  }
  template <class T>
  std::vector<T> row(std::vector<double> v) {
    // Three samples per value; T must match the form in use, uint8_t for the 8-bit and levels
    // forms, uint16_t for the 16-bit one.
    std::vector<T> out(v.size() * 3);
    p.row(out.data(), static_cast<uint32_t>(v.size()), v.data(), &p);
    return out;
  }
};

uint32_t gTexture16;

TEST(Palette, ListAndSelection) {
  const char* names[] = {"Grey", "HSV", "HSV1", "HSV2",   "HSV3",   "HSV4",
                         "HSVi", "C1",  "C2",   "Grey R", "Grey G", "Grey B"};
  ASSERT_EQ(__palette_count(), 12);
  for (int k = 0; k < 12; ++k) EXPECT_STREQ(kPalettes[k].name, names[k]);
  EXPECT_EQ(__palette_select(nullptr, 3), 0);

  __procTexture16HookSet([] { return gTexture16; });
  gTexture16 = 0;
  Pal g("Grey");
  EXPECT_EQ(g.p.rgba.out16, 0u);
  EXPECT_EQ(g.p.row, kPalettes[0].rgb8);
  // Index 40 clamps to the last palette, 11.
  EXPECT_EQ(__palette_select(&g.p, 40), 11);
  gTexture16 = 1;
  __palette_bits_set(&g.p, 16);
  EXPECT_EQ(g.p.rgba.out16, 1u);
  EXPECT_EQ(g.p.row, kPalettes[11].rgb16);
  // Below 16 bits the levels form is used, with levels 2^bits (here 32768) and scale 255 / levels.
  __palette_bits_set(&g.p, 15);
  EXPECT_EQ(g.p.rgba.out16, 0u);
  EXPECT_EQ(g.p.levels, 32768.0);
  EXPECT_EQ(g.p.scale, 255.0 / 32768.0);
  EXPECT_EQ(g.p.row, kPalettes[11].levels);
  // A switch changed behind the state's back is picked up by the next selection.
  g.p.rgba.out16 = 1;
  // Selection rereads out16, so the 16-bit form returns although the bit count is still 15.
  __palette_select_index(&g.p, 11);
  EXPECT_EQ(g.p.row, kPalettes[11].rgb16);
  __procTexture16HookSet(__procTexture16HookStandIn());
}

TEST(Palette, Values) {
  Pal lev1("Grey", 1);
  EXPECT_EQ(lev1.p.levels, 2.0);
  // One bit gives 2 levels and scale 255 / 2 = 127.5; 0.3 lands on 128 and 0.8 on 255.
  EXPECT_EQ(lev1.p.scale, 127.5);
  EXPECT_EQ(lev1.row<uint8_t>({0.3, 0.8}), (std::vector<uint8_t>{128, 128, 128, 255, 255, 255}));
  Pal lev8("Grey", 8);
  EXPECT_EQ(lev8.row<uint8_t>({0.5})[0], 128);

  Pal g8("Grey");
  // Inputs are clamped to 0..1: 7 and +infinity give 255, while -1, NaN and half a step (0.5 /
  // 255) give 0.
  EXPECT_EQ(g8.row<uint8_t>({1.0, 7.0, 0.5 / 255, -1, NAN, INFINITY}),
            (std::vector<uint8_t>{255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255}));
  Pal r8("Grey R");
  EXPECT_EQ(r8.row<uint8_t>({0.5}), (std::vector<uint8_t>{128, 0, 0}));

  gTexture16 = 1;
  __procTexture16HookSet([] { return gTexture16; });
  Pal g16("Grey G");
  // Grey G fills only the green sample: 1.0 gives 65535 there, and half a 16-bit step gives 0.
  EXPECT_EQ(g16.row<uint16_t>({1.0, 0.5 / 65535}), (std::vector<uint16_t>{0, 65535, 0, 0, 0, 0}));
  __procTexture16HookSet(__procTexture16HookStandIn());

  Pal c1("C1", 8);
  // Neighbouring 8-bit inputs 30/255 and 31/255 give very different colours, (240, 0, 0) and (127,
  // 77, 0).
  EXPECT_EQ(c1.row<uint8_t>({30 / 255.0, 31 / 255.0}), (std::vector<uint8_t>{240, 0, 0, 127, 77, 0}));

  Pal hsv("HSV");
  EXPECT_EQ(hsv.row<uint8_t>({0.0, 0.5, 1.0}), (std::vector<uint8_t>{0, 0, 0, 255, 238, 0, 227, 167, 255}));
}

// Every palette at a few values, in both 8-bit and 16-bit forms, as the independent model of
// kernels_peer_bitmap.py colours them: each member's formula, band and channel order.
TEST(Palette, EveryPaletteAsTheModelColoursIt) {
  struct Row {
    const char* name;
    std::vector<uint8_t> rgb8;     // at 0.1, 0.3, 0.6, 0.9
    std::vector<uint16_t> rgb16;   // at 0.3, 0.9
  };
  const Row rows[] = {
      {"Grey", {26, 26, 26, 76, 76, 76, 153, 153, 153, 230, 230, 230}, {19660, 19660, 19660, 58982, 58982, 58982}},
      {"HSV", {61, 0, 0, 183, 0, 0, 81, 255, 0, 0, 18, 255}, {47126, 0, 0, 0, 4649, 65535}},
      {"HSV1", {91, 0, 0, 255, 157, 0, 0, 255, 102, 46, 0, 255}, {65535, 40455, 0, 11885, 0, 65535}},
      {"HSV2", {111, 0, 0, 255, 240, 0, 0, 255, 174, 109, 0, 255}, {65535, 61557, 0, 27984, 0, 65535}},
      {"HSV3", {142, 0, 0, 224, 255, 0, 0, 230, 255, 255, 0, 255}, {57442, 65535, 0, 65535, 0, 65535}},
      {"HSV4", {72, 33, 0, 185, 215, 0, 0, 255, 255, 81, 0, 255}, {47498, 55148, 0, 20707, 0, 65535}},
      {"HSVi", {65, 24, 53, 18, 0, 195, 0, 255, 74, 255, 123, 0}, {4743, 0, 50134, 65535, 31706, 0}},
      {"C1", {208, 0, 0, 190, 190, 0, 153, 229, 229, 128, 58, 208}, {48830, 48830, 0, 33051, 15061, 53611}},
      {"C2", {208, 208, 0, 0, 0, 190, 17, 17, 167, 58, 58, 208}, {0, 0, 48830, 15061, 15061, 53611}},
      {"Grey R", {26, 0, 0, 76, 0, 0, 153, 0, 0, 230, 0, 0}, {19660, 0, 0, 58982, 0, 0}},
      {"Grey G", {0, 26, 0, 0, 76, 0, 0, 153, 0, 0, 230, 0}, {0, 19660, 0, 0, 58982, 0}},
      {"Grey B", {0, 0, 26, 0, 0, 76, 0, 0, 153, 0, 0, 230}, {0, 0, 19660, 0, 0, 58982}},
  };
  // One row per palette, so a palette added without a row fails here.
  ASSERT_EQ(std::size(rows), static_cast<size_t>(__palette_count()));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    gTexture16 = 0;
    __procTexture16HookSet([] { return gTexture16; });
    // The hook is read as each Pal is built, so p8 takes the 8-bit form and p16, built after
    // gTexture16 turns to 1, the 16-bit one.
    Pal p8(r.name);
    EXPECT_EQ(p8.row<uint8_t>({0.1, 0.3, 0.6, 0.9}), r.rgb8);
    gTexture16 = 1;
    Pal p16(r.name);
    EXPECT_EQ(p16.row<uint16_t>({0.3, 0.9}), r.rgb16);
    __procTexture16HookSet(__procTexture16HookStandIn());
  }
}

}  // namespace
