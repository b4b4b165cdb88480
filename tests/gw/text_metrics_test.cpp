// Text measuring over a font of chosen metrics: fitting, caret hits, trimming, heights of both
// metrics modes, outline scaling and empty strings; texts that carry a file name.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "gw/text.h"
#include "util/name_marks.h"

namespace {

// advance, right bearing, left bearing, height, top, bottom
constexpr gwCharMetrics kA{5, 1, 1, 7, 7, 0};
constexpr gwCharMetrics kG{5, 0, 1, 9, 6, -3};
constexpr gwCharMetrics kW{9, 0, 0, 7, 7, 0};
constexpr gwCharMetrics kDot{2, 0.5f, 0.5f, 1, 1, 0};

gwFont handFont(int32_t metricsMode, int32_t built = 1) {
  gwFont f{};
  f.built = built;
  f.metricsMode = metricsMode;
  f.maxAdvance = 11.0f;
  f.ascent = 9.0f;
  f.descent = 2.0f;
  f.chars['a'] = kA;
  f.chars['g'] = kG;
  f.chars['W'] = kW;
  f.chars['.'] = kDot;
  return f;
}

TEST(TextMetrics, CountFitStopsAtTheCharacterThatReachesTheWidth) {
  const gwFont f = handFont(1);
  struct Case {
    float width;
    int count;
  };
  // Advances 5, 5, 5: a character that lands exactly on the width counts, one past it does not.
  const Case cases[] = {{10, 2}, {9, 1}, {15, 3}, {100, 3}, {5, 1}, {4.9f, 0}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(gwTextCountFit(&f, "aaa", c.width), c.count) << c.width;
}

TEST(TextMetrics, CaretHitGoesToTheNearerEdgeOfTheCharacterUnderX) {
  const gwFont f = handFont(1);
  struct Case {
    float x, caret;
    int count;
  };
  const Case cases[] = {{0, 0, 0},  {-3, 0, 0},  {2, 0, 0},  {2.5f, 5, 1},
                        {3, 5, 1},  {7.4f, 5, 1}, {7.5f, 10, 2}, {100, 15, 3}};
  for (const Case& c : cases) {
    int count = -1;
    EXPECT_EQ(gwTextCaretHit(&f, "aaa", c.x, &count), c.caret) << c.x;
    EXPECT_EQ(count, c.count) << c.x;
  }
}

// A fitting case: width and trim in, width and count out.
struct FitCase {
  float width;
  int trim;
  float result;
  int count;
};

TEST(TextMetrics, FitWidthWithAndWithoutTrim) {
  const gwFont f = handFont(1);
  const FitCase cases[] = {
      // Untrimmed: the character that reaches the width stays unless it overshoots by more than 1.
      {10, 0, 10, 2},
      {9, 0, 10, 2},
      {8.5f, 0, 5, 1},
      {100, 0, 15, 3},
      // Trimmed (bearings 1 and 1): measured to each character's ink; a dropped character
      // leaves the kept ones ending at their ink, an exact fit and the whole text keep the
      // full advance.
      {10, 1, 8, 2},
      {13, 1, 14, 3},
      {100, 1, 14, 3},
      {2, 1, 0, 0},
  };
  for (const FitCase& c : cases) {
    int count = -1;
    EXPECT_EQ(gwTextFitWidth(&f, "aaa", c.width, &count, c.trim), c.result) << c.width << " trim " << c.trim;
    EXPECT_EQ(count, c.count) << c.width << " trim " << c.trim;
  }
}

TEST(TextMetrics, FitLeavesRoomForTheEllipsis) {
  const gwFont f = handFont(1);
  // "..." is 6 wide, 5 trimmed; the room is the width less 5.
  const FitCase cases[] = {{15, 0, 15, 3}, {13, 1, 13, 3}, {12, 0, 5, 1}, {16, 0, 15, 3},
                        {14.9f, 0, 5, 1}, {5, 0, 0, 0}, {4, 0, 0, 0}, {-1, 0, 0, 0}};
  for (const FitCase& c : cases) {
    int count = -1;
    EXPECT_EQ(gwTextFit(&f, "aaa", c.width, &count, c.trim), c.result) << c.width;
    EXPECT_EQ(count, c.count) << c.width;
  }
}

TEST(TextMetrics, WidthsHeightsAndBottomsByMode) {
  const gwFont tops = handFont(1);
  EXPECT_EQ(gwTextWidth(&tops, "aWg"), 19.0f);
  EXPECT_EQ(gwTextWidthTrim(&tops, "aaa", 0), 15.0f);
  EXPECT_EQ(gwTextWidthTrim(&tops, "aaa", 1), 13.0f);
  EXPECT_EQ(gwTextWidthTrim(&tops, ".", 1), 1.0f);
  EXPECT_EQ(gwTextWidthN(&tops, "aaa", 2, 1), 8.0f);
  EXPECT_EQ(gwTextWidthN(&tops, "aaa", 9, 0), 15.0f);
  EXPECT_EQ(gwTextMinAdvance(&tops, "aWg."), 2.0f);
  EXPECT_EQ(gwTextMinAdvance(&tops, "WW"), 9.0f);

  // Mode 1: highest top less lowest bottom; the descent is what reaches below the baseline.
  float descent = -1;
  EXPECT_EQ(gwTextHeight(&tops, "ag", &descent), 10.0f);
  EXPECT_EQ(descent, 3.0f);
  EXPECT_EQ(gwTextHeight(&tops, "aW", &descent), 7.0f);
  EXPECT_EQ(descent, 0.0f);
  EXPECT_EQ(gwTextSpan(&tops, "ag", &descent), 9.0f);
  EXPECT_EQ(descent, 3.0f);
  EXPECT_EQ(gwTextBottom(&tops, "ag"), -3.0f);

  // Mode 0: the largest height and the font's own ascent and descent.
  const gwFont heights = handFont(0);
  EXPECT_EQ(gwTextHeight(&heights, "ag", &descent), 9.0f);
  EXPECT_EQ(descent, 2.0f);
  EXPECT_EQ(gwTextSpan(&heights, "a", &descent), 9.0f);
  EXPECT_EQ(descent, 2.0f);
  EXPECT_EQ(gwTextBottom(&heights, "ag"), 0.0f);

  // Outline fonts measure in em units: the noted measures are scaled to pixels.
  const gwFont outline = handFont(1, 2);
  EXPECT_FLOAT_EQ(gwTextWidthTrim(&outline, "aaa", 1), 13.0f * kGwOutlineScale);
  EXPECT_FLOAT_EQ(gwTextHeight(&outline, "ag", &descent), 10.0f * kGwOutlineScale);
  EXPECT_FLOAT_EQ(descent, 3.0f * kGwOutlineScale);
  EXPECT_FLOAT_EQ(gwTextBottom(&outline, "g"), -3.0f * kGwOutlineScale);
  EXPECT_EQ(gwTextWidth(&outline, "aaa"), 15.0f);
}

TEST(TextMetrics, EveryMeasureOfAnEmptyStringIsZero) {
  const gwFont f = handFont(1);
  const gwFont m0 = handFont(0);
  float descent;
  int count;
  const std::function<float(const gwFont*, const char*)> measures[] = {
      [](const gwFont* x, const char* s) { return gwTextWidth(x, s); },
      [](const gwFont* x, const char* s) { return gwTextWidthTrim(x, s, 1); },
      [](const gwFont* x, const char* s) { return gwTextWidthN(x, s, 3, 1); },
      [&](const gwFont* x, const char* s) { return gwTextHeight(x, s, &descent) + descent; },
      [&](const gwFont* x, const char* s) { return gwTextSpan(x, s, &descent) + descent; },
      [](const gwFont* x, const char* s) { return gwTextBottom(x, s); },
      [](const gwFont* x, const char* s) { return gwTextMinAdvance(x, s); },
      [](const gwFont* x, const char* s) { return float(gwTextCountFit(x, s, 10)); },
      [&](const gwFont* x, const char* s) { return gwTextCaretHit(x, s, 10, &count) + float(count); },
      [&](const gwFont* x, const char* s) { return gwTextFitWidth(x, s, 10, &count, 0) + float(count); },
      [&](const gwFont* x, const char* s) { return gwTextFitWidth(x, s, 10, &count, 1) + float(count); },
      [&](const gwFont* x, const char* s) { return gwTextFit(x, s, 10, &count, 1) + float(count); },
  };
  int i = 0;
  for (const auto& m : measures) {
    for (const gwFont* font : {&f, &m0}) {
      descent = 7;
      count = 7;
      EXPECT_EQ(m(font, ""), 0.0f) << "measure " << i;
      EXPECT_EQ(m(font, nullptr), 0.0f) << "measure " << i;
      EXPECT_EQ(m(nullptr, "aaa"), 0.0f) << "measure " << i;
    }
    ++i;
  }
}

// A name's characters are measured as characters, not as the bytes of their UTF-8: "Т" takes
// the code page's glyph, "é" (outside it; a font without extra glyphs) the "?", the marks
// nothing. Every count a measure gives ends at a character, and a text cut anywhere (half a
// sequence, no closing mark) is measured without reading past it.
TEST(TextMetrics, ANameIsMeasuredByItsCharactersAndCountsEndAtThem) {
  gwFont f = handFont(1);
  f.chars[0xD2] = kW;                                      // "Т" in the code page
  f.chars['?'] = gwCharMetrics{7, 1, 1, 7, 7, 0};
  for (int b : {0x01, 0x02, 0xD0, 0xA2, 0xC3, 0xA9}) f.chars[b] = gwCharMetrics{50, 0, 0, 20, 20, -9};
  const std::string text = "a" + __nameMarked("\xD0\xA2" "a\xC3\xA9") + "a";  // a, Т, a, é, a
  const char* s = text.c_str();
  // Where characters end (marks go with the character before them) and the width up to there.
  const std::map<int, float> ends = {{0, 0}, {2, 5}, {4, 14}, {5, 19}, {8, 26}, {9, 31}};
  EXPECT_EQ(gwTextWidth(&f, s), 31.0f);
  EXPECT_EQ(gwTextMinAdvance(&f, s), 5.0f);
  float descent = -1;
  EXPECT_EQ(gwTextHeight(&f, s, &descent), 7.0f);
  for (const auto& [n, w] : ends) EXPECT_EQ(gwTextWidthN(&f, s, n, 0), w) << n;
  for (float x = -1.0f; x <= 40.0f; x += 0.5f) {
    SCOPED_TRACE(x);
    int n = gwTextCountFit(&f, s, x);
    EXPECT_EQ(ends.count(n), 1u) << n;
    gwTextCaretHit(&f, s, x, &n);
    EXPECT_EQ(ends.count(n), 1u) << n;
    for (int trim : {0, 1}) {
      gwTextFitWidth(&f, s, x, &n, trim);
      EXPECT_EQ(ends.count(n), 1u) << n;
      gwTextFit(&f, s, x, &n, trim);
      EXPECT_EQ(ends.count(n), 1u) << n;
    }
  }
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    const std::string part = text.substr(0, cut);
    int n = -1;
    gwTextCaretHit(&f, part.c_str(), 1000.0f, &n);
    EXPECT_EQ(n, int(cut));
    EXPECT_LE(gwTextCountFit(&f, part.c_str(), 1000.0f), int(cut));
    EXPECT_LE(gwTextWidth(&f, part.c_str()), 31.0f) << cut;
  }
}

TEST(TextMetrics, VerticalLabelsAndNumbersTakeTheirLines) {
  struct Case {
    const char* text;
    bool number;
    float height;  // step 10
  };
  const Case cases[] = {
      {"abc", false, 30},  {"-12", false, 20},  {"-", false, 10},
      {"12", true, 20},    {"12.5", true, 31},  {"12.", true, 30},
      {"-1.5", true, 21},  {"-12", true, 20},   {"-1", true, 10},
      // Mantissa digits after the pair are cut to three before the exponent.
      {"1.23456e+05", true, 72},
      {"1.2e-3", true, 42},
  };
  for (const Case& c : cases) {
    const int n = int(std::strlen(c.text));
    const float h = c.number ? gwNumberVerticalHeight(c.text, n, 10) : gwTextVerticalHeight(c.text, n, 10);
    EXPECT_EQ(h, c.height) << c.text;
  }
  EXPECT_EQ(gwTextVerticalHeight("abc", 0, 10), 0.0f);
  EXPECT_EQ(gwNumberVerticalHeight(nullptr, 3, 10), 0.0f);
}

}  // namespace
