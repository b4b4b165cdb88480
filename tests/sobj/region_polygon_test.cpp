/*
 * Tests RegionFillPolygon, which scan-converts one or more blocks of x,y float pairs into a banded
 * Region under the even-odd or winding rule, either into a given region or into one it returns.
 * Small shapes are checked against hand-drawn masks, and special inputs (two points, half pixels,
 * flat or empty shapes, several blocks, an origin) against exact rectangles. Random polygons are
 * checked against ruleMask, a direct per-row reference. Allocation failures are injected through
 * FailingHeap. maskText renders a window of the region as '#'/'.' rows, bandCheck returns an empty
 * string when the band structure holds, and area sums covered pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "sobj/region/region.h"
#include "support_log.h"
#include "support_region.h"

namespace {

using regiontest::bandCheck;
using regiontest::maskText;

// One test polygon as flat x,y pairs, with the expected mask of the w by h window at 0,0 for each
// fill rule; the lookup in SimpleShapesMatchHandMasks uses evenOdd for winding when winding is
// null.
struct Shape {
  const char* name;
  std::vector<float> pts;
  int w, h;
  const char* evenOdd;
  const char* winding;  // nullptr: same as even-odd
};

// A pixel is inside when its top-left corner is: spans run from the first pixel at or right of
// the left edge to the last one left of the right edge, rows from the top vertex down to the row
// above the bottom vertex.
const Shape kShapes[] = {
    {"triangle",
     {1, 0, 9, 3, 3, 8},
     10,
     9,
     "..........\n"
     "..##......\n"
     "..#####...\n"
     "..#######.\n"
     "..######..\n"
     "...####...\n"
     "...###....\n"
     "...##.....\n"
     "..........\n",
     nullptr},
    {"rectangle with collinear vertices",
     {1, 1, 4, 1, 7, 1, 7, 5, 1, 5, 1, 3},
     9,
     7,
     ".........\n"
     ".######..\n"
     ".######..\n"
     ".######..\n"
     ".######..\n"
     ".........\n"
     ".........\n",
     nullptr},
    {"tilted rectangle",
     {4, 0, 8, 4, 5, 7, 1, 3},
     9,
     8,
     ".........\n"
     "...##....\n"
     "..####...\n"
     ".######..\n"
     "..######.\n"
     "...####..\n"
     "....##...\n"
     ".........\n",
     nullptr},
    {"concave U",
     {0, 0, 2, 0, 2, 4, 4, 4, 4, 0, 6, 0, 6, 6, 0, 6},
     7,
     7,
     "##..##.\n"
     "##..##.\n"
     "##..##.\n"
     "##..##.\n"
     "######.\n"
     "######.\n"
     ".......\n",
     nullptr},
    {"star",
     {10, 0, 16, 18, 0, 7, 20, 7, 4, 18},
     21,
     19,
     ".....................\n"
     "..........#..........\n"
     "..........#..........\n"
     ".........##..........\n"
     ".........###.........\n"
     ".........###.........\n"
     "........####.........\n"
     "########.....#######.\n"
     "..######.....######..\n"
     "...####......#####...\n"
     ".....##.......##.....\n"
     "......#.......#......\n"
     "......##.....#.......\n"
     "......###...###......\n"
     "......####.####......\n"
     ".....####...###......\n"
     ".....##.......##.....\n"
     ".....#.........#.....\n"
     ".....................\n",
     ".....................\n"
     "..........#..........\n"
     "..........#..........\n"
     ".........##..........\n"
     ".........###.........\n"
     ".........###.........\n"
     "........####.........\n"
     "####################.\n"
     "..#################..\n"
     "...###############...\n"
     ".....###########.....\n"
     "......#########......\n"
     "......########.......\n"
     "......#########......\n"
     "......####.####......\n"
     ".....####...###......\n"
     ".....##.......##.....\n"
     ".....#.........#.....\n"
     ".....................\n"},
};

// Each shape is filled in both modes into a stack Region, and the call must hand back that same
// Region. The fill also has to keep valid bands and tag the shape as a polygon, and its area must
// equal the '#' count of the mask.
TEST(RegionPolygon, SimpleShapesMatchHandMasks) {
  for (const Shape& s : kShapes) {
    for (int mode : {kRegionEvenOdd, kRegionWinding}) {
      // One block whose size is the vertex count, half the float count: the triangle's 6 floats
      // give 3.
      const uint32_t counts[] = {static_cast<uint32_t>(s.pts.size() / 2)};
      Region r;
      ASSERT_EQ(RegionFillPolygon(&r, s.pts.data(), counts, 1, mode), &r) << s.name;
      const char* want = (mode == kRegionWinding && s.winding) ? s.winding : s.evenOdd;
      EXPECT_EQ(maskText(r, 0, 0, s.w, s.h), want) << s.name << " mode " << mode;
      EXPECT_EQ(bandCheck(r, false), "") << s.name;
      EXPECT_EQ(RegionShape(&r), kRegionShapePolygon);
      // Every point of the mask is accounted for: nothing outside the window.
      EXPECT_EQ(regiontest::area(r), static_cast<int64_t>(std::count(want, want + std::strlen(want), '#')));
      RegionFree(&r);
    }
  }
}

TEST(RegionPolygon, RectanglesFollowThePointPairs) {
  // Rows of two spans stay one band per row; a single span that repeats the row above lengthens
  // that rectangle, except for the last pair of a point block (here the last row).
  const float u[] = {0, 0, 2, 0, 2, 4, 4, 4, 4, 0, 6, 0, 6, 6, 0, 6};
  const uint32_t n[] = {8};
  Region r;
  ASSERT_NE(RegionFillPolygon(&r, u, n, 1, kRegionWinding), nullptr);
  // Rows 0 to 3 of the U have two spans each (8 rectangles); rows 4 and 5 repeat one span, but row
  // 5 is the last pair and stays separate, so 8 + 2 = 10.
  EXPECT_EQ(r.count, 10u);
  EXPECT_EQ(r.extents.left, 0);
  EXPECT_EQ(r.extents.right, 6);
  EXPECT_EQ(r.extents.top, 0);
  EXPECT_EQ(r.extents.bottom, 6);
  // Rows 0 to 9 span 0..5, and at row 10 the roof edges still cross at x 0 and 5, so rows 0 to 10
  // match. At row 11 the span narrows to 2..4 (0 + ceil(3/2) = 2, 5 + ceil(-2/2) = 4).
  const float tall[] = {0, 0, 5, 0, 5, 10, 3, 12, 0, 10};
  const uint32_t m[] = {5};
  ASSERT_NE(RegionFillPolygon(&r, tall, m, 1, kRegionWinding), nullptr);
  ASSERT_GE(r.count, 2u);
  EXPECT_EQ(r.rects[0].top, 0);
  EXPECT_EQ(r.rects[0].bottom, 11);  // eleven equal rows in one rectangle
  RegionFree(&r);
}

// An input with its expected single rectangle, or an empty region when want is all zero, plus the
// shape tag it must get.
struct Special {
  const char* name;
  std::vector<float> pts;
  IRect want;  // all zero: empty
  uint32_t shape;
};

TEST(RegionPolygon, SpecialCases) {
  // Half pixels floor to -1 and 0. The flat rectangle has both y values flooring to row 1, and the
  // last case has all y values flooring to row 0, so neither covers a row.
  const Special cases[] = {
      {"two points", {5, 7, 1.5f, 2.5f}, {1, 2, 5, 7}, kRegionShapeRect},
      {"half pixels floor", {-0.5f, -0.5f, 0.5f, 0.5f}, {-1, -1, 0, 0}, kRegionShapeRect},
      {"closed axis rectangle", {1, 1, 6, 1, 6, 4, 1, 4, 1, 1}, {1, 1, 6, 4}, kRegionShapeRect},
      {"axis rectangle, vertical first", {6, 4, 6, 1, 1, 1, 1, 4}, {1, 1, 6, 4}, kRegionShapeRect},
      {"flat rectangle", {1, 1, 6, 1, 6, 1.5f, 1, 1.5f}, {0, 0, 0, 0}, kRegionShapeAlgebra},
      {"only horizontal edges", {0, 0, 5, 0.5f, 9, 0.9f}, {0, 0, 0, 0}, kRegionShapeAlgebra},
  };
  for (const Special& c : cases) {
    const uint32_t n[] = {static_cast<uint32_t>(c.pts.size() / 2)};
    // With a null target the call returns a region of its own, which the loop checks and then
    // frees.
    Region* r = RegionFillPolygon(nullptr, c.pts.data(), n, 1, kRegionWinding);
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(RegionShape(r), c.shape) << c.name;
    EXPECT_EQ(r->flags & 0xff, 1u);
    // Equal left and right marks the cases expected to be empty.
    if (c.want.right == c.want.left) {
      EXPECT_EQ(r->count, 0u) << c.name;
    } else {
      ASSERT_EQ(r->count, 1u) << c.name;
      EXPECT_EQ(r->rects[0].left, c.want.left) << c.name;
      EXPECT_EQ(r->rects[0].top, c.want.top) << c.name;
      EXPECT_EQ(r->rects[0].right, c.want.right) << c.name;
      EXPECT_EQ(r->rects[0].bottom, c.want.bottom) << c.name;
    }
    RegionFree(r);
  }
  // A count already in the target must be cleared when the call fails because no block is given.
  Region r;
  r.count = 3;
  EXPECT_EQ(RegionFillPolygon(&r, kShapes[0].pts.data(), nullptr, 0, kRegionWinding), nullptr);
  EXPECT_EQ(r.count, 0u);
  const uint32_t zero[] = {0};
  // A block with zero points also fails.
  EXPECT_EQ(RegionFillPolygon(nullptr, kShapes[0].pts.data(), zero, 1, kRegionWinding), nullptr);
}

TEST(RegionPolygon, OriginAndSeveralPolygons) {
  // Two squares drawn the same way round, overlapping: one region under the winding rule, a hole
  // where they overlap under even-odd; the origin moves everything.
  const float pts[] = {0, 0, 4, 0, 4, 4, 0, 4, 0, 0, 2, 2, 6, 2, 6, 6, 2, 6, 2, 2};
  const uint32_t n[] = {5, 5};
  Region r;
  // Pixels land at the point minus the origin, so vertex (0,0) fills pixel (1,-1), which is why
  // the masks start at row -1.
  r.originX = -1;
  r.originY = 1;
  ASSERT_NE(RegionFillPolygon(&r, pts, n, 2, kRegionEvenOdd), nullptr);
  EXPECT_EQ(maskText(r, 0, -1, 8, 7),
            ".####...\n"
            ".####...\n"
            ".##..##.\n"
            ".##..##.\n"
            "...####.\n"
            "...####.\n"
            "........\n");
  // The origin fields set above still apply to this refill, shifting the mask the same way.
  ASSERT_NE(RegionFillPolygon(&r, pts, n, 2, kRegionWinding), nullptr);
  EXPECT_EQ(maskText(r, 0, -1, 8, 7),
            ".####...\n"
            ".####...\n"
            ".######.\n"
            ".######.\n"
            "...####.\n"
            "...####.\n"
            "........\n");
  RegionFree(&r);
}

// The rule written directly: per row, the first pixel at or right of each edge's exact crossing
// (integer ceiling division), spans between them by the fill rule.
std::string ruleMask(const std::vector<int>& p, int mode, int w, int h) {
  // An edge stored top to bottom: (ux,uy) is the upper end, (lx,ly) the lower, and dir is +1 when
  // the polygon runs downward along it and -1 when upward.
  struct E {
    int ux, uy, lx, ly, dir;
  };
  std::vector<E> edges;
  const int n = static_cast<int>(p.size() / 2);
  for (int i = 0; i < n; ++i) {
    // j is the previous vertex, wrapping so that the last vertex closes onto the first.
    const int j = (i + n - 1) % n;
    const int ax = p[2 * j], ay = p[2 * j + 1], bx = p[2 * i], by = p[2 * i + 1];
    // Horizontal edges cross no row and are dropped.
    if (ay == by) continue;
    if (ay < by)
      edges.push_back({ax, ay, bx, by, 1});
    else
      edges.push_back({bx, by, ax, ay, -1});
  }
  // Rounds the quotient up for a positive divisor: (7,2) gives 4, and for negative a, truncation
  // is the ceiling, so (-7,2) gives -3. Every call passes ly - uy, which is above zero.
  auto ceilDiv = [](long a, long b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); };
  std::string s;
  for (int y = 0; y < h; ++y) {
    std::vector<std::pair<int, int>> xs;
    for (const E& e : edges)
      if (e.uy <= y && y < e.ly)
        xs.push_back({static_cast<int>(e.ux + ceilDiv(long(y - e.uy) * (e.lx - e.ux), e.ly - e.uy)), e.dir});
    std::stable_sort(xs.begin(), xs.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<std::pair<int, int>> spans;
    // Winding: a span opens where the running sum leaves zero and closes where it returns to zero.
    if (mode == kRegionWinding) {
      int sum = 0, start = 0;
      for (auto& [x, d] : xs) {
        const int before = sum;
        sum += d;
        if (before == 0 && sum != 0) start = x;
        if (before != 0 && sum == 0) spans.push_back({start, x});
      }
    } else {
      // Even-odd: crossings pair up as 0-1, 2-3 and so on; a lone last crossing is ignored.
      for (size_t i = 0; i + 1 < xs.size(); i += 2) spans.push_back({xs[i].first, xs[i + 1].first});
    }
    for (int x = 0; x < w; ++x) {
      bool in = false;
      // Spans are half-open: pixel x is in for a <= x < b.
      for (auto& [a, b] : spans) in = in || (a <= x && x < b);
      s += in ? '#' : '.';
    }
    s += '\n';
  }
  return s;
}

// 300 polygons of 3 to 42 vertices with coordinates 0 to 119, each compared in both modes over a
// 121 by 121 window.
TEST(RegionPolygon, RandomPolygonsFollowTheRule) {
  std::mt19937 rng(7);
  for (int iter = 0; iter < 300; ++iter) {
    const int n = 3 + static_cast<int>(rng() % 40);
    std::vector<int> ip(2 * n);
    std::vector<float> fp(2 * n);
    for (int i = 0; i < 2 * n; ++i) {
      ip[i] = static_cast<int>(rng() % 120);
      // Fractions below one pixel floor away.
      fp[i] = static_cast<float>(ip[i]) + static_cast<float>(rng() % 100) / 101.0f;
    }
    for (int mode : {kRegionEvenOdd, kRegionWinding}) {
      const uint32_t counts[] = {static_cast<uint32_t>(n)};
      Region r;
      Region* got = RegionFillPolygon(&r, fp.data(), counts, 1, mode);
      // A null result skips the band check but must still leave r's mask equal to the reference.
      if (got) {
        EXPECT_EQ(bandCheck(r, false), "");
      }
      ASSERT_EQ(maskText(r, 0, 0, 121, 121), ruleMask(ip, mode, 121, 121)) << "polygon " << iter << " mode " << mode;
      RegionFree(&r);
    }
  }
}

TEST(RegionPolygon, FailedBlocksFailTheWholeFill) {
  // A zig-zag with edges starting on 60 rows needs three blocks of scan-line lists and, with two
  // points on each of its 120 rows, two point blocks.
  std::vector<float> zig;
  // Vertices (0,0), (10,2), (0,4) and so on to (0,120), then (40,120) and (40,0) close the
  // polygon: 63 points.
  for (int i = 0; i <= 60; ++i) zig.insert(zig.end(), {static_cast<float>(i % 2 ? 10 : 0), 2.0f * i});
  zig.insert(zig.end(), {40.0f, 120.0f, 40.0f, 0.0f});
  const uint32_t n[] = {static_cast<uint32_t>(zig.size() / 2)};
  Region whole;
  ASSERT_NE(RegionFillPolygon(&whole, zig.data(), n, 1, kRegionWinding), nullptr);
  ASSERT_GT(whole.count, 0u);

  // Edges, two scan-line blocks, a point block, the rectangles.
  for (int failAt : {1, 2, 3, 4, 5}) {
    zolktest::LogCapture log;
    Region r;
    // r starts with reserved storage and a 1000 by 1000 rectangle, so a failed fill visibly clears
    // it.
    ASSERT_TRUE(__region_reserve(&r, 4));
    RegionAddRect(&r, IRect{0, 0, 1000, 1000});
    {
      // The heap lives only around the fill. For every failAt the fill must return null, leave r
      // with no rectangles and zero extents, and log exactly one line.
      regiontest::FailingHeap heap(failAt);
      EXPECT_EQ(RegionFillPolygon(&r, zig.data(), n, 1, kRegionWinding), nullptr) << failAt;
    }
    EXPECT_EQ(r.count, 0u) << failAt;
    EXPECT_EQ(r.extents.right, 0);
    ASSERT_EQ(log.lines().size(), 1u) << failAt;
    EXPECT_EQ(log.lines()[0], "@ RegionFillPolygon(): can`t alloc memory");
    RegionFree(&r);
  }
  RegionFree(&whole);
}

}  // namespace
