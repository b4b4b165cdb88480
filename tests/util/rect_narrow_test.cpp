// The shared rectangle helpers and saturating narrowing.
#include <gtest/gtest.h>

#include <cstdint>

#include "util/numconv.h"
#include "util/rect.h"

namespace {

TEST(SatNarrow, ClampsAtBothEnds) {
  struct Case {
    int64_t in;
    int32_t want;
  };
  const Case cases[] = {{0, 0},
                        {-5, -5},
                        {INT32_MAX, INT32_MAX},
                        {int64_t{INT32_MAX} + 1, INT32_MAX},
                        {INT32_MIN, INT32_MIN},
                        {int64_t{INT32_MIN} - 1, INT32_MIN},
                        {INT64_MIN, INT32_MIN},
                        {INT64_MAX, INT32_MAX}};
  // satNarrow clamps to the target type's range instead of wrapping, from signed and unsigned
  // sources alike.
  for (const Case& c : cases) EXPECT_EQ(satNarrow<int32_t>(c.in), c.want) << c.in;
  EXPECT_EQ(satNarrow<uint32_t>(int64_t{-1}), 0u);
  EXPECT_EQ(satNarrow<int32_t>(uint64_t{UINT64_MAX}), INT32_MAX);
  EXPECT_EQ(satNarrow<uint16_t>(70000u), 65535u);
}

TEST(IRect, IntersectClipMarginUnion) {
  // Right and bottom are exclusive: {0,0,10,10} has width 10 and contains x = 9 but not x = 10.
  const IRect a{0, 0, 10, 10}, b{5, -3, 20, 4};
  EXPECT_EQ(rectIntersect(a, b), (IRect{5, 0, 10, 4}));
  EXPECT_TRUE(rectIntersect(a, IRect{10, 0, 12, 5}).empty());  // touching edges share no pixel
  EXPECT_EQ(rectIntersect(a, IRect{10, 0, 12, 5}), IRect{});
  // rectClip limits the rectangle to 0..100 across and 0..5 down.
  EXPECT_EQ(rectClip(IRect{-4, 2, 300, 9}, 100, 5), (IRect{0, 2, 100, 5}));
  EXPECT_EQ(rectMargin(a, 3), (IRect{-3, -3, 13, 13}));
  EXPECT_EQ(rectMargin(IRect{0, 0, 4, 2}, -3), (IRect{2, 1, 2, 1}));  // shrinks to its centre, never inverts
  EXPECT_EQ(rectUnion(a, b), (IRect{0, -3, 20, 10}));
  // An empty rectangle adds nothing to a union.
  EXPECT_EQ(rectUnion(IRect{}, b), b);
  EXPECT_TRUE(a.contains(0, 9));
  EXPECT_FALSE(a.contains(10, 0));
  EXPECT_EQ(a.width(), 10);
}

}  // namespace
