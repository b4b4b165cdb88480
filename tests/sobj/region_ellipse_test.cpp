/*
 * Checks RegionEllipse against two independent references. The first is rowUnionEllipse, a
 * midpoint walk that adds each row by union; the second is a separate Python script's row runs for
 * every box up to 40 x 40. Further tests pin the symmetry of a 10 x 10 result, degenerate boxes,
 * buffer reuse and the area of large ellipses, where 32-bit steps break down. FailingHeap makes
 * chosen allocations fail, to check that a failed growth returns null and leaves an existing
 * buffer in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "sobj/region/region.h"
#include "support_region.h"
#include "support_run.h"

namespace {

using regiontest::bandCheck;

// The midpoint steps one row at a time, every row added by union, in integers of the given
// width: wrap32 = true reproduces 32-bit arithmetic.
Region rowUnionEllipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int64_t width, int64_t height, bool wrap32) {
  // Keeps the low 32 bits and sign-extends them. For example, 3,000,000,000 becomes 3,000,000,000
  // - 2^32 = -1,294,967,296, as a wrapped int32 would.
  auto w32 = [wrap32](int64_t v) { return wrap32 ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v))) : v; };
  // Corners are ordered first, so the box {20, 20, -20, -20} covers -20 to 20 on both axes.
  const int64_t left = std::min(x0, x1), right = std::max(x0, x1), top = std::min(y0, y1), bottom = std::max(y0, y1);
  // The ellipse width is the smaller of |width| and the box width. So {0, 0, 30, 30, 1000, 4}
  // gives w = 30 and h = 4.
  const int64_t w = std::min<int64_t>(std::llabs(width), right - left);
  const int64_t h = std::min<int64_t>(bottom - top, std::llabs(height));
  Region r;
  // Below 2 in either direction the whole box is added as one rectangle.
  if (w < 2 || h < 2) {
    RegionAddRect(&r, IRect{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)});
    return r;
  }
  // a and b are the half axes, rounded down. Since w & ~1 equals 2a, twoAsq is 2a², and twoBsq is
  // likewise 2b².
  const int64_t a = w >> 1, b = h >> 1, asq = w32(a * a), bsq = w32(b * b);
  const int64_t twoAsq = w32(a * (w & ~1)), twoBsq = w32(b * (h & ~1));
  // The span starts at the centre. For w = 10, l = rr = 5, an empty span; for w = 11, l = 5 and rr
  // = 6, one middle column. Each step widens it by one on either side.
  int64_t l = left + a, rr = right - (w >> 1), t = top, bt = bottom;
  // d is the integer decision value b² - a²b + a²/4. yd starts at 2b·a² and xd at 0; the first
  // region runs while xd < yd.
  int64_t d = w32((asq >> 2) - w32(b * asq) + bsq), xd = 0, yd = w32((h & ~1) * asq);
  auto add = [&](int64_t a0, int64_t a1, int64_t a2, int64_t a3) {
    RegionAddRect(&r, IRect{int32_t(a0), int32_t(a1), int32_t(a2), int32_t(a3)});
  };
  // First region: every step widens the span. The top and bottom rows are emitted and moved inward
  // only when d > 0, so each row gets the widest span reached before it moves.
  if (yd > 0) {
    while (xd < yd) {
      if (d > 0) {
        add(l, t, rr, t + 1);
        ++t;
        add(l, bt - 1, rr, bt);
        --bt;
        yd = w32(yd - twoAsq);
        d = w32(d - yd);
      }
      --l, ++rr;
      xd = w32(xd + twoBsq);
      d = w32(d + w32(bsq + xd));
    }
  }
  // Re-bases d for the second region, with integer halving, from the xd and yd the first loop
  // left.
  d = w32(d + w32(w32(3 * w32(asq - bsq)) / 2 - w32(xd + yd)) / 2);
  // Second region: every step emits a top and bottom row pair, widens the span only while d < 0,
  // and stops once yd goes negative.
  while (yd >= 0) {
    add(l, t, rr, t + 1);
    ++t;
    add(l, bt - 1, rr, bt);
    --bt;
    if (d < 0) {
      --l, ++rr;
      xd = w32(xd + twoBsq);
      d = w32(d + xd);
    }
    yd = w32(yd - twoAsq);
    d = w32(d + w32(asq - yd));
  }
  // The rows still between t and bt share the final span and go in as one rectangle, the middle
  // band.
  if (t < bt) add(l, t, rr, bt);
  return r;
}

// Exact comparison: same count, same order, same four edges.
bool sameRects(const Region& a, const Region& b) {
  if (a.count != b.count) return false;
  for (uint32_t i = 0; i < a.count; ++i) {
    const IRect &p = a.rects[i], &q = b.rects[i];
    if (p.left != q.left || p.top != q.top || p.right != q.right || p.bottom != q.bottom) return false;
  }
  return true;
}

struct Box {
  int32_t x0, y0, x1, y1;
  int64_t w, h;
};

TEST(RegionEllipse, SameRectanglesAsRowByRowUnion) {
  // The boxes include reversed corners with negative sizes, ellipses smaller than their box, and
  // heights of 2 or 3.
  const Box boxes[] = {
      {0, 0, 10, 10, 10, 10},  {0, 0, 11, 7, 11, 7},     {3, -5, 40, 17, 37, 22},   {20, 20, -20, -20, -40, -40},
      {0, 0, 40, 30, 8, 6},    {0, 0, 100, 3, 100, 3},   {0, 0, 2, 10, 2, 10},      {0, 0, 3, 40, 3, 40},
      {0, 0, 257, 300, 257, 300}, {5, 5, 1000, 700, 995, 695}, {-7, 0, 60, 2, 67, 2}, {0, 0, 30, 30, 1000, 4},
  };
  for (const Box& b : boxes) {
    // RegionEllipse is compared with the 64-bit walk (wrap32 false).
    Region* got = RegionEllipse(nullptr, b.x0, b.y0, b.x1, b.y1, b.w, b.h);
    ASSERT_NE(got, nullptr);
    Region want = rowUnionEllipse(b.x0, b.y0, b.x1, b.y1, b.w, b.h, false);
    EXPECT_TRUE(sameRects(*got, want)) << b.x0 << "," << b.y0 << "," << b.x1 << "," << b.y1;
    EXPECT_EQ(bandCheck(*got), "");
    EXPECT_EQ(RegionShape(got), kRegionShapeEllipse);
    // An ellipse result carries 1 in the low flag byte.
    EXPECT_EQ(got->flags & 0xff, 1u);
    RegionFree(got);
    RegionFree(&want);
  }
}

// Every box from 1 x 1 to 40 x 40 against the integer midpoint steps written out apart from the
// program (region_ellipse_peer.py beside this file): the same pixels, row by row.
TEST(RegionEllipse, EveryBoxUpTo40x40HasThePixelsOfTheMidpointSteps) {
  // A non-zero origin, so offsets from the box corner are exercised.
  constexpr int kMost = 40, kX0 = 5, kY0 = -7;
  int rc = -1;
  const std::string peer = zolktest::runCapture(std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR +
                                                    "/tests/sobj/region_ellipse_peer.py " + std::to_string(kMost) +
                                                    " " + std::to_string(kX0) + " " + std::to_string(kY0),
                                                &rc);
  ASSERT_EQ(rc, 0) << peer;
  const std::vector<std::string> want = zolktest::splitLines(peer);
  ASSERT_EQ(want.size(), size_t{kMost} * kMost);
  int differ = 0;
  for (int w = 1; w <= kMost; ++w)
    for (int h = 1; h <= kMost; ++h) {
      Region* r = RegionEllipse(nullptr, kX0, kY0, kX0 + w, kY0 + h, w, h);
      ASSERT_NE(r, nullptr);
      // Runs of each row, as the peer prints them: the rectangles of a band are its runs.
      std::string got = std::to_string(w) + " " + std::to_string(h) + ":";
      // Rows go top to bottom, and each row lists the rectangles that cover it in stored order.
      // This gives the same text as the peer's runs when the band order is right.
      for (int y = kY0; y < kY0 + h; ++y)
        for (uint32_t i = 0; i < r->count; ++i) {
          const IRect& c = r->rects[i];
          if (c.top <= y && y < c.bottom)
            got += " " + std::to_string(y) + ":" + std::to_string(c.left) + "-" + std::to_string(c.right);
        }
      EXPECT_EQ(bandCheck(*r), "") << w << " x " << h;
      RegionFree(r);
      const std::string& line = want[size_t(w - 1) * kMost + size_t(h - 1)];
      // Only the first five differing boxes are printed; differ counts them all.
      if (got != line && ++differ <= 5) ADD_FAILURE() << "program " << got << "\nsteps   " << line;
    }
  EXPECT_EQ(differ, 0) << "boxes whose pixels differ";
}

TEST(RegionEllipse, TenByTenIsMirroredAboutItsMiddle) {
  Region* r = RegionEllipse(nullptr, 0, 0, 10, 10, 10, 10);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(regiontest::maskText(*r, 0, 0, 10, 10),
            "...####...\n"
            "..######..\n"
            ".########.\n"
            "##########\n"
            "##########\n"
            "##########\n"
            "##########\n"
            ".########.\n"
            "..######..\n"
            "...####...\n");
  // Rows 0 to 2 and 7 to 9 are one-row rectangles and rows 3 to 6 form one rectangle. Rectangle i
  // mirrors rectangle 6 - i: same left, and top equal to 9 minus the other's top.
  ASSERT_EQ(r->count, 7u);  // three one-row rectangles on either side of the middle one
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r->rects[i].bottom - r->rects[i].top, 1);
    EXPECT_EQ(r->rects[i].left, r->rects[6 - i].left);
    EXPECT_EQ(r->rects[i].top, 9 - r->rects[6 - i].top);
  }
  RegionFree(r);
}

TEST(RegionEllipse, NarrowAndEmptyBoxes) {
  Region r;
  // When the caller passes a region, that region is filled and returned.
  ASSERT_EQ(RegionEllipse(&r, 0, 0, 10, 1, 10, 1), &r);  // height below 2: the box itself
  ASSERT_EQ(r.count, 1u);
  EXPECT_EQ(r.rects[0].right, 10);
  // A box too narrow for an ellipse gets the rectangle shape code, not the ellipse one.
  EXPECT_EQ(RegionShape(&r), kRegionShapeRect);
  ASSERT_EQ(RegionEllipse(&r, 0, 0, 10, 10, 1, 10), &r);  // corner width below 2
  EXPECT_EQ(r.count, 1u);
  EXPECT_EQ(r.extents.bottom, 10);
  // A zero-width box leaves an empty region with the algebra shape code.
  ASSERT_EQ(RegionEllipse(&r, 5, 0, 5, 10, 0, 10), &r);  // no width at all
  EXPECT_EQ(r.count, 0u);
  EXPECT_EQ(RegionShape(&r), kRegionShapeAlgebra);
  // An existing buffer large enough is reused.
  ASSERT_EQ(RegionEllipse(&r, 0, 0, 60, 60, 60, 60), &r);
  IRect* kept = r.buffer;
  // A 30 x 20 ellipse fits in the buffer left by the 60 x 60 one, so no new buffer is taken.
  ASSERT_EQ(RegionEllipse(&r, 0, 0, 30, 20, 30, 20), &r);
  EXPECT_EQ(r.buffer, kept);
  EXPECT_EQ(bandCheck(r), "");
  RegionFree(&r);
}

// 64-bit steps: identical to the 32-bit ones below ~2100 pixels, right above.
TEST(RegionEllipse, LargeEllipsesCoverPiAB) {
  {
    // At 1500 x 1200 the 64-bit and wrapped 32-bit walks still give identical rectangles.
    Region* r = RegionEllipse(nullptr, 0, 0, 1500, 1200, 1500, 1200);
    Region narrow = rowUnionEllipse(0, 0, 1500, 1200, 1500, 1200, true);
    EXPECT_TRUE(sameRects(*r, narrow));
    RegionFree(r);
    RegionFree(&narrow);
  }
  const Box big[] = {{0, 0, 2000, 1500, 2000, 1500},
                     {-100, 50, 3900, 3050, 4000, 3000},
                     {0, 0, 5000, 5000, 5000, 5000},
                     {0, 0, 9000, 2500, 9000, 2500},
                     {-2000000, 0, 2000000, 3000, 4000000, 3000}};  // wide enough for 128-bit steps
  for (const Box& b : big) {
    Region* r = RegionEllipse(nullptr, b.x0, b.y0, b.x1, b.y1, b.w, b.h);
    ASSERT_NE(r, nullptr);
    // The expected area is πab with a and b the half sizes, allowed to be off by 0.1%.
    const double want = M_PI * (b.w / 2.0) * (b.h / 2.0);
    EXPECT_NEAR(static_cast<double>(regiontest::area(*r)), want, want * 1e-3) << b.w << "x" << b.h;
    EXPECT_EQ(bandCheck(*r), "");
    // The extents reach the box's left and bottom edges.
    EXPECT_EQ(r->extents.left, b.x0);
    EXPECT_EQ(r->extents.bottom, b.y1);
    RegionFree(r);
  }
  // What 32-bit steps make of the 4000 x 3000 ellipse is far off.
  Region narrow = rowUnionEllipse(0, 0, 4000, 3000, 4000, 3000, true);
  // The wrapped 32-bit walk misses πab by more than 1% at this size.
  EXPECT_GT(std::fabs(regiontest::area(narrow) - M_PI * 2000 * 1500), M_PI * 2000 * 1500 * 1e-2);
  RegionFree(&narrow);
}

TEST(RegionEllipse, FailedGrowthGivesNoRegion) {
  Region* r = nullptr;
  {
    regiontest::FailingHeap heap(3);  // record, first buffer, then the first growth
    r = RegionEllipse(nullptr, 0, 0, 400, 400, 400, 400);
  }
  // FailingHeap's scope has ended, so later allocations succeed again.
  EXPECT_EQ(r, nullptr);
  Region keep;
  ASSERT_EQ(RegionEllipse(&keep, 0, 0, 4, 4, 4, 4), &keep);
  IRect* old = keep.buffer;
  {
    regiontest::FailingHeap heap(1);
    EXPECT_EQ(RegionEllipse(&keep, 0, 0, 400, 400, 400, 400), nullptr);  // growing to the room fails
  }
  // After the failed growth the region still holds its earlier buffer.
  EXPECT_EQ(keep.buffer, old);
  RegionFree(&keep);
}

}  // namespace
