/*
 * Tests the editing panel for a one-channel transfer function's parameters, held in a `RangeState`
 * that `__range_init` sets up for a function index and channel count. The panel moves values up or
 * down with two modifier flags (`__conv1d_step`), takes a typed value (`__conv1d_enter`) or resets
 * to the default (`__conv1d_default`). The tests expect each of these to return 1 when the state
 * changed and 0 when it did not. Name, row-mask and text helpers read the state back, and `Stage`
 * pairs each init with `__range_free`.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "proc/bitmap/range.h"
#include "proc/bitmap/transfer.h"
#include "proc/bitmap/transfer_params.h"

namespace {

struct Stage {
  RangeState r;
  // `__range_init` takes the channel count by pointer and no owner.
  explicit Stage(int32_t func = 0, uint32_t channels = 1) { __range_init(nullptr, &r, func, &channels); }
  ~Stage() { __range_free(&r); }
};

TEST(Conv1dPanel, ParameterStepsSnapAndStopAtTheirLimits) {
  struct Case {
    double from;
    int up, ctrl, shift;
    double want;
    int changed;
  };
  // Steps from 1.0 are 0.1 plain, 0.001 with ctrl and 0.01 with ctrl and shift. A step down stops
  // at 0, and a value just under `DBL_MAX` steps up to `DBL_MAX` itself.
  const Case cases[] = {
      {1.0, 1, 0, 0, 1.1, 1},
      {1.0, 1, 1, 0, 1.001, 1},
      {1.0, 1, 1, 1, 1.01, 1},
      {1.0, 0, 0, 0, 0.9, 1},
      {0.05, 0, 0, 0, 0.0, 1},     // below the step: to 0, not negative
      {0.0, 0, 0, 0, 0.0, 0},      // at 0 a decrease does nothing
      {-1.0, 0, 0, 0, -1.0, 0},    // nor below it (a typed S2)
      {DBL_MAX, 1, 0, 0, DBL_MAX, 0},
      {DBL_MAX / 2 * 1.9999999999999998, 1, 0, 0, DBL_MAX, 1},
  };
  for (const Case& c : cases) {
    // S1 and S2 follow the same step rules.
    for (int row : {kConv1dRowS1, kConv1dRowS2}) {
      Stage s(1);
      double& v = row == kConv1dRowS1 ? s.r.s1 : s.r.s2;
      v = c.from;
      EXPECT_EQ(__conv1d_step(&s.r, row, c.up, c.ctrl, c.shift), c.changed) << c.from << " row " << row;
      EXPECT_DOUBLE_EQ(v, c.want) << c.from << " row " << row;
    }
  }
  // Ten steps of 0.1 from 0 land on 1 exactly (plain sums end at 0.9999999999999999), and ten
  // down again on 0.
  Stage s(1);
  s.r.s1 = 0.0;
  for (int i = 0; i < 10; ++i) __conv1d_step(&s.r, kConv1dRowS1, 1, 0, 0);
  EXPECT_EQ(s.r.s1, 1.0);
  for (int i = 0; i < 10; ++i) __conv1d_step(&s.r, kConv1dRowS1, 0, 0, 0);
  EXPECT_EQ(s.r.s1, 0.0);
}

TEST(Conv1dPanel, TypedValuesDefaultsShiftAndMask) {
  Stage s(2);  // s1 * (Exp( s2 * Range(val) ) - 1): defaults 0.02, 9.14
  // A negative S1 is raised to 0, which counts as a change from the default.
  EXPECT_EQ(__conv1d_enter(&s.r, kConv1dRowS1, -3.0), 1);
  EXPECT_EQ(s.r.s1, 0.0);
  EXPECT_EQ(__conv1d_enter(&s.r, kConv1dRowS1, 1e-17), 0);  // closer than the smallest difference
  EXPECT_EQ(__conv1d_enter(&s.r, kConv1dRowS1, 2.5), 1);
  EXPECT_EQ(__conv1d_enter(&s.r, kConv1dRowS2, -2.0), 1);  // S2 takes any value
  EXPECT_EQ(s.r.s2, -2.0);
  // Entering the current value again is no change.
  EXPECT_EQ(__conv1d_enter(&s.r, kConv1dRowS2, -2.0), 0);
  // Non-finite typed values are refused for S1, S2 and Shift alike, and leave them as they were.
  for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(__conv1d_enter(&s.r, kConv1dRowS1, bad), 0);
    EXPECT_EQ(__conv1d_enter(&s.r, kConv1dRowS2, bad), 0);
    EXPECT_EQ(__conv1d_enter(&s.r, kConv1dRowShift, bad), 0);
  }
  EXPECT_EQ(s.r.s1, 2.5);
  EXPECT_EQ(__conv1d_default(&s.r, kConv1dRowS1), 1);
  EXPECT_EQ(s.r.s1, 0.02);
  EXPECT_EQ(__conv1d_default(&s.r, kConv1dRowS1), 0);
  EXPECT_EQ(__conv1d_default(&s.r, kConv1dRowS2), 1);
  EXPECT_EQ(s.r.s2, 9.14);

  char text[32];
  struct ShiftCase {
    double typed;
    uint32_t want;
  };
  // A typed shift is cut to its integer part and held in 0..31.
  for (const ShiftCase& c : {ShiftCase{40, 31}, ShiftCase{-1, 0}, ShiftCase{7.9, 7}, ShiftCase{31, 31}}) {
    __conv1d_enter(&s.r, kConv1dRowShift, c.typed);
    EXPECT_EQ(s.r.shift, c.want) << c.typed;
  }
  EXPECT_EQ(__conv1d_step(&s.r, kConv1dRowShift, 1, 0, 0), 0);  // 31 is the top
  // The default shift reads "2".
  EXPECT_EQ(__conv1d_default(&s.r, kConv1dRowShift), 1);
  __conv1d_shift_text(&s.r, text, sizeof text);
  EXPECT_STREQ(text, "2");
  s.r.shift = 0;
  EXPECT_EQ(__conv1d_step(&s.r, kConv1dRowShift, 0, 0, 0), 0);

  // The mask prints in hex with an "0x" prefix. A step up from 0xFF gives 0x1FF, 0xFFFFFFFF is the
  // top, and 0 is the bottom.
  __conv1d_mask_text(&s.r, text, sizeof text);
  EXPECT_STREQ(text, "0xFF");
  EXPECT_EQ(__conv1d_step(&s.r, kConv1dRowMask, 1, 0, 0), 1);
  EXPECT_EQ(s.r.mask, 0x1FFu);
  s.r.mask = 0xFFFFFFFFu;
  EXPECT_EQ(__conv1d_step(&s.r, kConv1dRowMask, 1, 0, 0), 0);
  __conv1d_mask_text(&s.r, text, sizeof text);
  EXPECT_STREQ(text, "0xFFFFFFFF");
  s.r.mask = 1;
  EXPECT_EQ(__conv1d_step(&s.r, kConv1dRowMask, 0, 0, 0), 1);
  EXPECT_EQ(s.r.mask, 0u);
  EXPECT_EQ(__conv1d_step(&s.r, kConv1dRowMask, 0, 0, 0), 0);
  EXPECT_EQ(__conv1d_default(&s.r, kConv1dRowMask), 1);
  EXPECT_EQ(s.r.mask, 0xFFu);
}

// Each function keeps its own parameter values, and `__conv1d_rows` reports which rows it uses.
TEST(Conv1dPanel, FunctionRowKeepsEachFunctionsParameters) {
  Stage s(0);
  EXPECT_STREQ(__conv1d_name(&s.r), "s1 * Range( val )");
  EXPECT_EQ(__conv1d_rows(&s.r), kTransferRowS1);
  __conv1d_enter(&s.r, kConv1dRowS1, 3.0);

  EXPECT_EQ(__conv1d_step(&s.r, kConv1dRowFunc, 1, 0, 0), 1);
  EXPECT_EQ(s.r.funcIndex, 1);
  EXPECT_STREQ(__conv1d_name(&s.r), "s1 * BitsShift( s2 * Range(val) )");
  EXPECT_EQ(__conv1d_rows(&s.r), kTransferRowS1 | kTransferRowS2 | kTransferRowShift | kTransferRowMask);
  EXPECT_EQ(s.r.s1, 1.0);  // its own defaults
  EXPECT_EQ(__conv1d_step(&s.r, kConv1dRowFunc, 0, 0, 0), 1);
  EXPECT_EQ(s.r.s1, 3.0);  // the first function's value comes back
  EXPECT_EQ(__conv1d_step(&s.r, kConv1dRowFunc, 0, 0, 0), 0);  // nothing before the first

  // At the last function an increase changes nothing, not even the value being edited.
  for (int i = 0; i < 7; ++i) __conv1d_step(&s.r, kConv1dRowFunc, 1, 0, 0);
  EXPECT_EQ(s.r.funcIndex, 7);
  EXPECT_STREQ(__conv1d_name(&s.r), "Test box");
  EXPECT_EQ(__conv1d_rows(&s.r), 0u);
  s.r.s1 = 5.0;
  EXPECT_EQ(__conv1d_step(&s.r, kConv1dRowFunc, 1, 0, 0), 0);
  EXPECT_EQ(s.r.funcIndex, 7);
  EXPECT_EQ(s.r.s1, 5.0);

  // The default function is index 0, and its kept S1 of 3 returns with it.
  EXPECT_EQ(__conv1d_default(&s.r, kConv1dRowFunc), 1);
  EXPECT_EQ(s.r.funcIndex, 0);
  EXPECT_EQ(s.r.s1, 3.0);
  EXPECT_EQ(__conv1d_default(&s.r, kConv1dRowFunc), 0);

  // Data of three channels have no list: "Test Palette" only, and the row does nothing.
  Stage rgb(0, 3);
  EXPECT_STREQ(__conv1d_name(&rgb.r), "Test Palette");
  EXPECT_EQ(__conv1d_step(&rgb.r, kConv1dRowFunc, 1, 0, 0), 0);
  EXPECT_EQ(rgb.r.funcIndex, 0);
  // A null state is refused with 0.
  EXPECT_EQ(__conv1d_step(nullptr, kConv1dRowS1, 1, 0, 0), 0);
}

}  // namespace
