// A curve's interpolation block: its defaults, the searches over the interpolator lists,
// selection, the parameter cache and the commands of the graph panel and keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support_interp.h"
#include "support_log.h"
#include "view/interp/filter1d_block.h"

namespace {

struct Block {
  Filter1DBlock b;
  Block() { Filter1DBlockInit(&b); }
  ~Block() { Filter1DBlockFree(&b); }
  const char* name() const { return b.current.desc ? b.current.desc->longName : "(none)"; }
};

// A descriptor with a parameter block of the given size word, for the cache.
struct ParamDesc {
  uint32_t words[80] = {};
  Filter1DDesc desc;
  explicit ParamDesc(uint32_t size) : desc(kFilter1DLinear) {
    words[0] = size;
    for (uint32_t i = 1; i < 80; ++i) words[i] = 0xA0000000u + i;
    desc.params = words;
  }
};

}  // namespace

// A new curve draws with the box, its line on, adaptive off, offset 0.5 and threshold 40.
TEST(InterpBlock, NewBlockDefaults) {
  Block k;
  const Filter1DBlock& b = k.b;
  EXPECT_STREQ(k.name(), "Not interpolate [box]");
  EXPECT_EQ(b.curve, __filter1dBoxCurve);
  EXPECT_EQ(b.value, __filter1dBoxValue);
  EXPECT_EQ(b.flags, kFilter1DFlagsDefault);
  EXPECT_TRUE(b.flags & kFilter1DDrawLine);
  EXPECT_FALSE(b.flags & (kFilter1DAdaptive | kFilter1DDrawPoints | kFilter1DSmoothLine | kFilter1DSmoothPoints));
  EXPECT_EQ(b.xOffset, 0.5f);
  EXPECT_EQ(b.threshold, 40.0f);
  EXPECT_EQ(Filter1DOrder(&b), 0);
  EXPECT_EQ(Filter1DPoints(&b), 1);
  EXPECT_EQ(b.matchCount, 1);
  EXPECT_EQ(b.stepMark, &kFilter1DBox);
  EXPECT_EQ(b.index, 0);
  const double factors[4] = {1.0, 1.0, 0.0, 1.0}, init[4] = {1.0, 1.0, 0.0, 0.0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(b.factors[i], factors[i]);
    EXPECT_EQ(b.factorsInit[i], init[i]);
  }
  for (const Filter1DDesc* d : b.lastUsed) EXPECT_EQ(d, nullptr);
  EXPECT_EQ(b.cacheCount, 0u);

  Filter1DBlock none{};
  EXPECT_EQ(Filter1DOrder(&none), kFilter1DNoEntry);
  EXPECT_EQ(Filter1DPoints(&none), kFilter1DNoEntry);
  EXPECT_EQ(Filter1DOrder(nullptr), kFilter1DNoEntry);

  // Drawing through the block uses its offset, threshold and adaptive flag.
  const std::vector<double> y = {1.0, 5.0, 2.0};
  interptest::Capture c;
  const Filter1DSink sink = c.sink();
  Filter1DDraw(&b, y.data(), 3, 0, 3, 0.1f, false, &sink);
  EXPECT_EQ(c.mode, kFilter1DLines);
  EXPECT_EQ(c.v.size(), 10u);
  EXPECT_DOUBLE_EQ(Filter1DValueAt(&b, y.data(), 3, 1.5), 5.0);
}

// The lists hold every interpolator once, in their orders, with the names and classes they show.
TEST(InterpBlock, DescriptorLists) {
  const Filter1DDesc* main[] = {&kFilter1DBSpline, &kFilter1DLeastSquares, &kFilter1DBox,   &kFilter1DLinear,
                                &kFilter1DSquare,  &kFilter1DHermite,      &kFilter1DCubic, &kFilter1DLagrange};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(kFilter1DMainList[i], main[i]) << i;
  EXPECT_EQ(kFilter1DMainList[8], nullptr);
  const Filter1DDesc* index[] = {&kFilter1DBox,      &kFilter1DLinear,  &kFilter1DHermite,     &kFilter1DCubic,
                                 &kFilter1DLagrange, &kFilter1DBSpline, &kFilter1DLeastSquares};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(kFilter1DIndexList[i], index[i]) << i;
  EXPECT_EQ(kFilter1DIndexList[7], nullptr);
  struct Row {
    const Filter1DDesc* d;
    uint32_t cls;
    int32_t order, points;
    const char* name;
  };
  const Row rows[] = {
      {&kFilter1DBox, 0x2100000, 0, 1, "Not interpolate"},
      {&kFilter1DLinear, 0x2100000, 1, 2, "Linear interpolate"},
      {&kFilter1DSquare, 0x6120000, 2, 3, "Spline interpolate"},
      {&kFilter1DHermite, 0xe120000, 3, 4, "Hermite interpolate"},
      {&kFilter1DCubic, 0x6120000, 3, 4, "Spline interpolate"},
      {&kFilter1DLagrange, 0x2120000, 3, 4, "Lagrange interpolate"},
      {&kFilter1DBSpline, 0x6200000, 2, 4, "Spline approximate"},
      {&kFilter1DLeastSquares, 0xe220000, 2, 5, "Least Squares"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.d->classFlags, r.cls) << r.d->longName;
    EXPECT_EQ(r.d->order, r.order) << r.d->longName;
    EXPECT_EQ(r.d->points, r.points) << r.d->longName;
    EXPECT_STREQ(r.d->shortName, r.name);
    EXPECT_EQ(r.d->params, nullptr);
  }
}

// Searches from a place in the main list, forward or backward, wrapping round; the
// directions 2 and -2 may end on the starting interpolator.
TEST(InterpBlock, FindAndCount) {
  const uint32_t ex = kFilter1DPanelExcluded;
  struct Case {
    const Filter1DDesc* from;
    Filter1DQuery q;
    const Filter1DDesc* want;
  };
  const Case cases[] = {
      {nullptr, {1, 0x200000, 0, -4, 1}, &kFilter1DBox},
      {&kFilter1DBox, {1, 0x100000, ex, -4, 1}, &kFilter1DLinear},
      {&kFilter1DBox, {-1, 0x100000, ex, -4, 1}, &kFilter1DLagrange},
      {&kFilter1DLagrange, {1, 0x100000, ex, -4, 1}, &kFilter1DBox},
      {&kFilter1DBox, {1, 0x200000, ex, -4, 1}, &kFilter1DBSpline},
      {&kFilter1DBSpline, {-1, 0x200000, ex, -4, 1}, &kFilter1DLeastSquares},
      {&kFilter1DBox, {1, 0x800000, ex, -4, 1}, nullptr},
      {&kFilter1DBox, {1, 0x2100100, 0, 0, 0}, nullptr},  // only the box itself
      {&kFilter1DBox, {2, 0x2100100, 0, 0, 0}, &kFilter1DBox},
      {&kFilter1DLinear, {1, 0x2100100, 0, 0, 0}, &kFilter1DBox},
      {&kFilter1DHermite, {1, 0, ex, -3, 2}, &kFilter1DCubic},
      {&kFilter1DLagrange, {2, 0, ex, -3, 2}, &kFilter1DHermite},
      {&kFilter1DHermite, {-2, 0, ex, -3, 2}, &kFilter1DLagrange},
      {&kFilter1DHermite, {1, 0, 0, -3, 2}, nullptr},  // its class word is its own
      {&kFilter1DHermite, {1, 0, ex, 2, 2}, &kFilter1DSquare},
      {&kFilter1DHermite, {1, 0, ex, 0, 2}, &kFilter1DBox},
      {&kFilter1DHermite, {1, 0x6120000, 0, 3, 0}, &kFilter1DCubic},
      {&kFilter1DBox, {1, 0x100000, ex, -4, 7}, nullptr},  // an unknown match mode matches nothing
  };
  for (const Case& c : cases) {
    const Filter1DDesc* got = Filter1DFind(c.from, c.q);
    EXPECT_EQ(got, c.want) << (c.from ? c.from->longName : "none") << " dir " << c.q.direction << " class "
                           << std::hex << c.q.classBits << " -> " << (got ? got->longName : "none");
  }
  EXPECT_EQ(Filter1DCount({1, 0x100000, ex, -4, 1}), 6);
  EXPECT_EQ(Filter1DCount({1, 0x100000, ex, 3, 1}), 3);
  EXPECT_EQ(Filter1DCount({1, 0x200000, ex, 2, 0}), 2);
  EXPECT_EQ(Filter1DCount({1, 0x2100100, 0, 0, 0}), 1);
  EXPECT_EQ(Filter1DCount({1, 0, ex, -3, 2}, &kFilter1DCubic), 3);
  EXPECT_EQ(Filter1DCount({1, 0, ex, -3, 2}), 0);
}

// A list without its end in the first 256 entries is searched no further.
TEST(InterpBlock, SearchesStopAfter256) {
  std::vector<Filter1DDesc> descs(300, kFilter1DLinear);
  descs[280].classFlags = kFilter1DOther;
  descs[100].classFlags = kFilter1DSmoothing;
  std::vector<const Filter1DDesc*> list;
  for (const Filter1DDesc& d : descs) list.push_back(&d);
  list.push_back(nullptr);
  const Filter1DQuery other{1, kFilter1DOther, 0, -4, 1}, smooth{1, kFilter1DSmoothing, 0, -4, 1};
  EXPECT_EQ(Filter1DFindIn(list.data(), list[0], other), nullptr);
  EXPECT_EQ(Filter1DFindIn(list.data(), list[270], other), nullptr);
  EXPECT_EQ(Filter1DCountIn(list.data(), other, nullptr), 0);
  EXPECT_EQ(Filter1DFindIn(list.data(), list[0], smooth), &descs[100]);
  EXPECT_EQ(Filter1DFindIn(list.data(), list[200], smooth), &descs[100]);
  EXPECT_EQ(Filter1DCountIn(list.data(), smooth, nullptr), 1);
}

// Stepping through the index list visits its seven interpolators and wraps; the square
// spline, which is not in it, steps to the first.
TEST(InterpBlock, SelectNextWalksTheIndexList) {
  EXPECT_EQ(Filter1DNextInList(&kFilter1DLeastSquares), &kFilter1DBox);
  EXPECT_EQ(Filter1DNextInList(&kFilter1DSquare), &kFilter1DBox);
  EXPECT_EQ(Filter1DNextInList(nullptr), &kFilter1DBox);
  Block k;
  std::vector<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Filter1DCmdSelectNext(&k.b), 1);
    seen.push_back(k.name());
    EXPECT_EQ(k.b.stepMark, k.b.current.desc);
    EXPECT_EQ(k.b.index, (i + 1) % 7);
  }
  const std::vector<std::string> want = {"Linear interpolate",
                                         "Hermite interpolate [cubic]",
                                         "Spline interpolate [cubic]",
                                         "Lagrange interpolate [cubic, polynomial]",
                                         "Spline approximate [Square 2rd]",
                                         "Least Squares approximate [2rd] + hermite interpolation [3rd]",
                                         "Not interpolate [box]",
                                         "Linear interpolate"};
  EXPECT_EQ(seen, want);
  // Hermite, cubic spline and Lagrange share class and order.
  Filter1DCmdSelectNext(&k.b);
  EXPECT_STREQ(k.name(), "Hermite interpolate [cubic]");
  EXPECT_EQ(k.b.matchCount, 3);
  // Selected elsewhere, the square spline leaves the mark where it was.
  EXPECT_EQ(Filter1DCmdSelectOrder(&k.b, kFilter1DPanelExcluded, 2), 1);
  EXPECT_STREQ(k.name(), "Spline interpolate [Square]");
  EXPECT_EQ(k.b.index, -1);
  EXPECT_EQ(Filter1DCmdSelectNext(&k.b), 1);
  EXPECT_STREQ(k.name(), "Spline interpolate [cubic]");
}

// Prev and Next step among the interpolators of the current class and order and wrap.
TEST(InterpBlock, StepSameKindWrapsWithinTheClass) {
  Block k;
  EXPECT_EQ(Filter1DCmdStepSameKind(&k.b, kFilter1DPanelExcluded, true), 0);  // the box is alone
  Filter1DSelect(&k.b, &kFilter1DHermite, {1, 0, kFilter1DPanelExcluded, -3, 2});
  std::vector<std::string> fwd, back;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Filter1DCmdStepSameKind(&k.b, kFilter1DPanelExcluded, true), 1);
    fwd.push_back(k.b.current.desc->shortName);
    EXPECT_EQ(k.b.matchCount, 3);
  }
  EXPECT_EQ(fwd, (std::vector<std::string>{"Spline interpolate", "Lagrange interpolate", "Hermite interpolate",
                                           "Spline interpolate"}));
  for (int i = 0; i < 3; ++i) {
    Filter1DCmdStepSameKind(&k.b, kFilter1DPanelExcluded, false);
    back.push_back(k.b.current.desc->shortName);
  }
  EXPECT_EQ(back, (std::vector<std::string>{"Hermite interpolate", "Lagrange interpolate", "Spline interpolate"}));
  // The two approximators share class and order too.
  Filter1DSelect(&k.b, &kFilter1DBSpline, {1, 0, kFilter1DPanelExcluded, -3, 2});
  EXPECT_EQ(Filter1DCmdStepSameKind(&k.b, kFilter1DPanelExcluded, true), 1);
  EXPECT_STREQ(k.name(), "Least Squares approximate [2rd] + hermite interpolation [3rd]");
  EXPECT_EQ(Filter1DCmdStepSameKind(&k.b, kFilter1DPanelExcluded, true), 1);
  EXPECT_STREQ(k.name(), "Spline approximate [Square 2rd]");
}

// The class buttons return to the interpolator last used in a class; a class without
// interpolators changes nothing; selection keeps the curve's own flags.
TEST(InterpBlock, ClassSelectRemembersTheLastUsed) {
  Block k;
  k.b.flags |= kFilter1DDrawPoints | kFilter1DSmoothLine | kFilter1DAdaptive | 0x5;
  EXPECT_EQ(Filter1DCmdClassSelect(&k.b, kFilter1DApproximating, kFilter1DPanelExcluded), 1);
  EXPECT_STREQ(k.name(), "Spline approximate [Square 2rd]");
  EXPECT_EQ(k.b.flags, 0x6200000u | kFilter1DDrawLine | kFilter1DDrawPoints | kFilter1DSmoothLine |
                           kFilter1DAdaptive | 0x5);
  EXPECT_EQ(k.b.lastUsed[kFilter1DGroupInterp], &kFilter1DBox);
  EXPECT_EQ(Filter1DCmdStepSameKind(&k.b, kFilter1DPanelExcluded, true), 1);  // least squares
  EXPECT_EQ(Filter1DCmdClassSelect(&k.b, kFilter1DInterpolating, kFilter1DPanelExcluded), 1);
  EXPECT_STREQ(k.name(), "Not interpolate [box]");
  EXPECT_EQ(k.b.flags & kFilter1DClassMask, 0x2100000u);
  EXPECT_EQ(Filter1DCmdClassSelect(&k.b, kFilter1DInterpolating, kFilter1DPanelExcluded), 0);
  EXPECT_EQ(Filter1DCmdClassSelect(&k.b, kFilter1DApproximating, kFilter1DPanelExcluded), 1);
  EXPECT_STREQ(k.name(), "Least Squares approximate [2rd] + hermite interpolation [3rd]");
  EXPECT_EQ(Filter1DCmdClassSelect(&k.b, kFilter1DOther, kFilter1DPanelExcluded), 0);
  EXPECT_EQ(Filter1DCmdClassSelect(&k.b, kFilter1DSmoothing, kFilter1DPanelExcluded), 0);
  EXPECT_STREQ(k.name(), "Least Squares approximate [2rd] + hermite interpolation [3rd]");

  // The order field picks within the current class.
  Filter1DCmdClassSelect(&k.b, kFilter1DInterpolating, kFilter1DPanelExcluded);
  EXPECT_EQ(Filter1DCmdSelectOrder(&k.b, kFilter1DPanelExcluded, 3), 1);
  EXPECT_STREQ(k.name(), "Hermite interpolate [cubic]");
  EXPECT_EQ(Filter1DCmdSelectOrder(&k.b, kFilter1DPanelExcluded, 3), 1);
  EXPECT_STREQ(k.name(), "Spline interpolate [cubic]");
  EXPECT_EQ(Filter1DCmdSelectOrder(&k.b, kFilter1DPanelExcluded, 9), 0);
  EXPECT_EQ(Filter1DCmdSelectOrder(&k.b, kFilter1DPanelExcluded, 1), 1);
  EXPECT_STREQ(k.name(), "Linear interpolate");
}

// No interpolator is slow: asking for slow moves to another of the class, asking for fast
// returns to the order last used there.
TEST(InterpBlock, SpeedSet) {
  Block k;
  EXPECT_EQ(Filter1DCmdSpeedSet(&k.b, false), 0);
  EXPECT_STREQ(k.name(), "Not interpolate [box]");
  EXPECT_EQ(Filter1DCmdSpeedSet(&k.b, true), 1);
  EXPECT_STREQ(k.name(), "Linear interpolate");
  EXPECT_EQ(Filter1DCmdSpeedSet(&k.b, false), 1);
  EXPECT_STREQ(k.name(), "Not interpolate [box]");
}

// The threshold is |value| but at least 1; a new one turns the adaptive variant on and
// clears the three low flag bits; the switches do the same for the flag alone.
TEST(InterpBlock, ThresholdAndAdaptive) {
  Block k;
  k.b.flags |= 0x7;
  EXPECT_EQ(Filter1DCmdSetParam(&k.b, -0.3f), 1);
  EXPECT_EQ(k.b.threshold, 1.0f);
  EXPECT_EQ(k.b.flags, kFilter1DFlagsDefault | kFilter1DAdaptive);
  EXPECT_EQ(Filter1DCmdSetParam(&k.b, 0.5f), 0);
  struct Case {
    float value, stored;
  };
  for (const Case& c : {Case{-12.5f, 12.5f}, Case{3.0f, 3.0f}, Case{NAN, 1.0f}, Case{INFINITY, INFINITY}}) {
    k.b.flags &= ~kFilter1DAdaptive;
    EXPECT_EQ(Filter1DCmdSetParam(&k.b, c.value), 1) << c.value;
    EXPECT_EQ(k.b.threshold, c.stored);
    EXPECT_TRUE(k.b.flags & kFilter1DAdaptive);
  }
  k.b.flags |= 0x7;
  EXPECT_EQ(Filter1DCmdAdaptiveSet(&k.b, true), 0);
  EXPECT_EQ(k.b.flags & 0x7, 0u);
  EXPECT_EQ(Filter1DCmdAdaptiveSet(&k.b, false), 1);
  EXPECT_FALSE(k.b.flags & kFilter1DAdaptive);
  k.b.flags |= 0x3;
  EXPECT_EQ(Filter1DCmdAdaptiveToggle(&k.b), 1);
  EXPECT_EQ(k.b.flags, kFilter1DFlagsDefault | kFilter1DAdaptive);
  Filter1DCmdAdaptiveToggle(&k.b);
  EXPECT_EQ(k.b.flags, kFilter1DFlagsDefault);
}

// Commands on a block that lost its interpolator reset it first.
TEST(InterpBlock, CommandsResetABlockWithoutInterpolator) {
  Block k;
  Filter1DSelect(&k.b, &kFilter1DLagrange, {1, 0, 0, 3, 2});
  k.b.current = {};
  EXPECT_EQ(Filter1DCmdStepSameKind(&k.b, kFilter1DPanelExcluded, true), 0);
  EXPECT_STREQ(k.name(), "Not interpolate [box]");
  EXPECT_EQ(k.b.curve, __filter1dBoxCurve);
  k.b.current = {};
  EXPECT_EQ(Filter1DCmdAdaptiveToggle(&k.b), 1);
  EXPECT_STREQ(k.name(), "Not interpolate [box]");
  EXPECT_EQ(Filter1DCmdSelectNext(nullptr), 0);
  EXPECT_EQ(Filter1DSelect(&k.b, nullptr, {1, 0, 0, -4, 1}), 0);
}

// Parameter blocks of 8 to 256 bytes are copied into the cache (32-byte aligned, at least
// 32 bytes, zero beyond the copy), one entry per interpolator; others are refused with the
// log line and the interpolator is selected without parameters.
TEST(InterpBlock, ParameterCache) {
  zolktest::LogCapture log;
  Block k;
  for (uint32_t bad : {0u, 4u, 7u, 257u, 0xFFFFFFFFu}) {
    ParamDesc p(bad);
    EXPECT_EQ(Filter1DParamCopy(&k.b, &p.desc), nullptr) << bad;
    EXPECT_EQ(Filter1DSelect(&k.b, &p.desc, {1, 0, 0, -4, 1}), 1);
    EXPECT_EQ(k.b.current.desc, &p.desc);
    EXPECT_EQ(k.b.current.params, nullptr);
    Filter1DReset(&k.b);
  }
  EXPECT_EQ(k.b.cacheCount, 0u);
  int refusals = 0;
  for (const std::string& line : log.lines()) refusals += line == "plugin [filter1D]: bad param size";
  EXPECT_EQ(refusals, 10);

  EXPECT_EQ(Filter1DParamCopy(&k.b, &kFilter1DHermite), nullptr);
  ParamDesc small(8), big(256);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(Filter1DSelect(&k.b, &small.desc, {1, 0, 0, -4, 1}), 1);
    ASSERT_NE(k.b.current.params, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(k.b.current.params) % 32, 0u);
    const auto* w = static_cast<const uint32_t*>(k.b.current.params);
    EXPECT_EQ(w[0], 8u);
    EXPECT_EQ(w[1], 0xA0000001u);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(w[i], 0u) << i;
    EXPECT_EQ(k.b.current.order, 1);
    EXPECT_EQ(k.b.current.points, 2);
    ASSERT_EQ(Filter1DSelect(&k.b, &big.desc, {1, 0, 0, -4, 1}), 1);
    const auto* v = static_cast<const uint32_t*>(k.b.current.params);
    EXPECT_EQ(v[63], 0xA000003Fu);
    EXPECT_EQ(k.b.cacheCount, 2u);
  }
  // A fresh copy of the current interpolator's block keeps the current entry pointing at it.
  Filter1DCacheEntry* e = Filter1DParamCopy(&k.b, &big.desc);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(k.b.current.params, e->params);
  EXPECT_EQ(k.b.cacheCount, 2u);
}
