// Colour words: shade words, slot references and the two shade sets of a window.
#include <gtest/gtest.h>

#include "gw/color.h"

namespace {

// Widens the int8_t channels to int so a failing comparison prints numbers through the operator<<
// below.
struct Rgb {
  int r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << '(' << c.r << ',' << c.g << ',' << c.b << ')'; }

// Reads shade k, from 0 to kGwShades-1, as three signed channel bytes.
Rgb at(const int8_t set[kGwShades][3], int k) { return Rgb{set[k][0], set[k][1], set[k][2]}; }

TEST(GwColor, Set1ShadesOfTheDefaultBase) {
  int8_t set[kGwShades][3];
  // The base channel 0x48 is 72, which is shade 4; the last shade is the text colour, black for
  // this base.
  gwColorSet1Compute(set, kGwDefaultScheme.delta1, 0x04484848);
  const int want[] = {40, 48, 56, 68, 72, 82, 96, 102, 112, 122, 0};
  for (int k = 0; k < kGwShades; ++k) EXPECT_EQ(at(set, k), (Rgb{want[k], want[k], want[k]})) << "shade " << k;
  // A dark base gets white text.
  gwColorSet1Compute(set, kGwDefaultScheme.delta1, 0x04402050);
  EXPECT_EQ(at(set, 10), (Rgb{127, 127, 127}));
}

TEST(GwColor, Set2ShadesOfTheFirstWindowsScheme) {
  int8_t set[kGwShades][3];
  // The low byte is red: 0x045A6262 gives (98,98,90), which is shade 4 of the expected set.
  gwColorSet2Compute(set, kGwDefaultScheme.delta2, 0x045A6262);
  const Rgb want[] = {{49, 49, 41},    {66, 66, 58},   {74, 74, 66},   {82, 82, 74},
                      {98, 98, 90},    {102, 102, 94}, {110, 110, 102}, {127, 127, 95},
                      {0, 0, 0},       {10, 10, 90},   {127, 127, 127}};
  for (int k = 0; k < kGwShades; ++k) EXPECT_EQ(at(set, k), want[k]) << "shade " << k;
}

TEST(GwColor, ShadeWords) {
  struct Case {
    uint32_t color, shade, want;
    const char* what;
  };
  const Case cases[] = {
      {0x04787878, 0x0F0A0A0A, 0x0F7F7F7F, "lighter by 10 clamps at 127, takes level 0xF"},
      {0x04101010, 0x0E000085, 0x0E101015, "darker with the red sign bit raises red"},
      {0x04101010, 0x0E000000, 0x04101010, "a shade word moving nothing leaves the colour"},
      {0x04101010, 0x04050505, 0x04101010, "a level below 0xE is no shade word"},
      {0x34101010, 0x0E202020, 0x3E000000, "darker clamps at 0 and keeps the colour's reference"},
  };
  // As the cases trace it, level 0xE darkens and 0xF lightens each channel by its byte, and bit 7
  // of that byte turns the direction. Channels clamp to 0..127, so 0x78+10 = 130 becomes 0x7F. The
  // result's top byte is the colour's high nibble with the shade's level, so 0x34 with 0xE gives
  // 0x3E, unless nothing moved.
  for (const Case& c : cases) EXPECT_EQ(gwColorShade(c.color, c.shade), c.want) << c.what;
}

TEST(GwColor, LevelsAboveTenPickTheBaseShade) {
  EXPECT_EQ(gwColorShadeIndex(0x0C000000), 4);
  EXPECT_EQ(gwColorShadeIndex(0x0B000000), 4);
  EXPECT_EQ(gwColorShadeIndex(0x0A000000), 10);
  EXPECT_EQ(gwColorShadeIndex(0xF0000000), 0);
}

}  // namespace
