/*
 * Tests turning regions into outline vertices and filling regions from point blocks.
 * RegionToVertex2D writes each outline vertex as the first two floats of an element of elemSize
 * floats. It is checked on an ellipse, on an empty region and on a reservation that fails.
 * RegionToVertex2DStrip is checked on single rectangles. __sobj_fill_polygon and
 * __sobj_fill_ellipse read a DataBlockE of points and honour the region's float origin.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sobj/region/region.h"
#include "support_log.h"
#include "support_region.h"

namespace {

// Reads the first two floats of each element, stepping elemSize floats per element.
std::vector<std::pair<float, float>> vertices(const DataBlockE& b) {
  std::vector<std::pair<float, float>> v;
  const auto* p = static_cast<const float*>(b.data);
  for (uint32_t i = 0; i < b.count; ++i) v.push_back({p[i * b.elemSize], p[i * b.elemSize + 1]});
  return v;
}

using V = std::vector<std::pair<float, float>>;

TEST(RegionOutline, DownTheRightUpTheLeft) {
  Region* r = RegionEllipse(nullptr, 0, 0, 10, 10, 10, 10);
  ASSERT_NE(r, nullptr);
  DataBlockE b;
  b.elemSize = 2;
  ASSERT_EQ(RegionToVertex2D(&b, r), 1);
  // Consecutive vertices differ in one coordinate only, alternating vertical and horizontal steps
  // around the 28-vertex staircase.
  EXPECT_EQ(vertices(b), (V{{7, 0},  {7, 1},  {8, 1},  {8, 2},  {9, 2}, {9, 3}, {10, 3}, {10, 7}, {9, 7}, {9, 8},
                            {8, 8},  {8, 9},  {7, 9},  {7, 10}, {3, 10}, {3, 9}, {2, 9},  {2, 8},  {1, 8}, {1, 7},
                            {0, 7},  {0, 3},  {1, 3},  {1, 2},  {2, 2}, {2, 1}, {3, 1},  {3, 0}}));
  // A wider element keeps its extra floats untouched.
  DataBlockE wide;
  wide.elemSize = 3;
  ASSERT_EQ(RegionToVertex2D(&wide, r), 1);
  EXPECT_EQ(vertices(wide), vertices(b));
  RegionFree(r);
  __BlockFreeClear(&b);
  __BlockFreeClear(&wide);
}

TEST(RegionOutline, StripUsesMiddleRowsAndWideBottoms) {
  struct Case {
    IRect rect;
    V want;
  };
  // The middle row is the floored mean of top and bottom: (-3 + 0) / 2 gives -2. Bottom vertices
  // sit at right - 1 and left + 1, so width 3 gives x 2 and 1, while width 2 would put both at 1
  // and gives none.
  const Case cases[] = {
      {{0, 0, 3, 4}, {{3, 2}, {2, 4}, {1, 4}, {0, 2}}},  // 3 wide: two bottom vertices
      {{0, 0, 2, 4}, {{2, 2}, {0, 2}}},                  // 2 wide: none
      {{5, -3, 9, 0}, {{9, -2}, {8, 0}, {6, 0}, {5, -2}}},  // the middle row floors
  };
  for (const Case& c : cases) {
    Region r;
    RegionAddRect(&r, c.rect);
    DataBlockE b;
    b.elemSize = 2;
    ASSERT_EQ(RegionToVertex2DStrip(&b, &r), 1);
    EXPECT_EQ(vertices(b), c.want);
    RegionFree(&r);
    __BlockFreeClear(&b);
  }
}

TEST(RegionOutline, EmptyRegionAndFailedReservation) {
  Region empty;
  DataBlockE b;
  b.elemSize = 2;
  Region one;
  RegionAddRect(&one, IRect{0, 0, 4, 4});
  ASSERT_EQ(RegionToVertex2D(&b, &one), 1);
  ASSERT_NE(b.data, nullptr);
  // An empty region returns 0 and also empties the block that held the earlier outline.
  EXPECT_EQ(RegionToVertex2D(&b, &empty), 0);
  EXPECT_EQ(b.count, 0u);
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(RegionToVertex2DStrip(&b, &empty), 0);

  // So many rectangles that the outline would pass the block limit: only the count is read
  // before the reservation fails.
  IRect dummy{0, 0, 1, 1};
  Region huge;
  // One real rectangle stands behind a count of 3000000.
  huge.count = 3000000;
  huge.rects = &dummy;
  huge.extents = IRect{0, 0, 1, 3000000};
  zolktest::LogCapture log;
  EXPECT_EQ(RegionToVertex2D(&b, &huge), 0);
  EXPECT_EQ(b.count, 0u);
  const auto lines = log.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "@ RegionToVertex2D(): can`t alloc memory");
  RegionFree(&one);
  __BlockFreeClear(&b);
}

// The block points into the caller's vector without copying, so the vector must outlive it.
DataBlockE pointBlock(std::vector<float>& pts) {
  DataBlockE b;
  b.elemSize = 2;
  b.count = static_cast<uint32_t>(pts.size() / 2);
  b.data = pts.data();
  return b;
}

TEST(RegionFill, PolygonAndEllipseKinds) {
  Region r;
  std::vector<float> one{3, 3};
  DataBlockE b = pointBlock(one);
  EXPECT_EQ(__sobj_fill_polygon(&r, &b), 0);
  EXPECT_EQ(r.count, 0u);
  EXPECT_EQ(RegionShape(&r), kRegionShapeAlgebra);

  std::vector<float> tri{1, 0, 9, 3, 3, 8};
  b = pointBlock(tri);
  ASSERT_EQ(__sobj_fill_polygon(&r, &b), 1);
  // The kShapes triangle, whose hand mask has 29 covered pixels.
  EXPECT_EQ(regiontest::area(r), 29);

  // Corners less the float origin round up: -0.5 and 0.5 give 0 and 1.
  std::vector<float> tiny{-0.5f, -0.5f, 0.5f, 0.5f};
  b = pointBlock(tiny);
  ASSERT_EQ(__sobj_fill_ellipse(&r, &b), 1);
  ASSERT_EQ(r.count, 1u);
  EXPECT_EQ(r.rects[0].left, 0);
  EXPECT_EQ(r.rects[0].right, 1);
  EXPECT_EQ(r.rects[0].bottom, 1);

  // From three vertices on, the second corner is vertex 2; the float origin moves both.
  std::vector<float> three{10.2f, 20.7f, 99, 99, 20.1f, 30.5f};
  b = pointBlock(three);
  r.originFX = 10;
  r.originFY = 20;
  ASSERT_EQ(__sobj_fill_ellipse(&r, &b), 1);
  EXPECT_EQ(r.extents.left, 1);
  EXPECT_EQ(r.extents.top, 1);
  EXPECT_EQ(r.extents.right, 11);
  EXPECT_EQ(r.extents.bottom, 11);
  EXPECT_EQ(RegionShape(&r), kRegionShapeEllipse);
  RegionFree(&r);
}

}  // namespace
