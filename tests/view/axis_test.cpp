#include <gtest/gtest.h>

#include "view/axis.h"

// The axes carry their reset operation from the start, whether or not a draw area is wired.
TEST(Axis, AFreshPairCarriesTheResetThatBringsBackPixelLabels) {
  AxisStatePair pair;
  __drawAxisStateInit(&pair);
  ASSERT_EQ(pair.x.reset, __drawAxisResetFnGet());
  ASSERT_NE(pair.x.reset, nullptr);
  pair.x.mode = 0;
  pair.x.step = pair.x.spacing + 7;
  pair.x.reset(nullptr, &pair.x);
  EXPECT_EQ(pair.x.mode, kAxisPixelMode);
  EXPECT_EQ(pair.x.step, pair.x.spacing);
}
