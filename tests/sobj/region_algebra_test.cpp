#include <gtest/gtest.h>

#include <bitset>
#include <random>

#include "sobj/region/region.h"
#include "support_log.h"
#include "support_region.h"

namespace {

using regiontest::bandCheck;

// Pixels of a 64 x 64 grid starting at (-4, -4): the model that every region is checked against.
constexpr int kOrg = -4, kSize = 64;
using Mask = std::bitset<kSize * kSize>;

Mask maskOf(const Region& r) {
  Mask m;
  for (uint32_t i = 0; i < r.count; ++i)
    for (int y = r.rects[i].top; y < r.rects[i].bottom; ++y)
      for (int x = r.rects[i].left; x < r.rects[i].right; ++x) m.set(static_cast<size_t>((y - kOrg) * kSize + x - kOrg));
  return m;
}

Mask maskOf(const IRect& c) {
  Mask m;
  for (int y = c.top; y < c.bottom; ++y)
    for (int x = c.left; x < c.right; ++x) m.set(static_cast<size_t>((y - kOrg) * kSize + x - kOrg));
  return m;
}

struct Pool {
  Region r;
  Mask m;
};

IRect randomRect(std::mt19937& rng) {
  std::uniform_int_distribution<int> pos(kOrg, kOrg + kSize - 2), len(1, 20);
  const int l = pos(rng), t = pos(rng);
  return IRect{l, t, std::min(l + len(rng), kOrg + kSize), std::min(t + len(rng), kOrg + kSize)};
}

// A fresh value for a pool entry: a rectangle, an ellipse or three rectangles added one by one.
void resetShape(Pool& p, std::mt19937& rng) {
  RegionEmpty(&p.r);
  switch (rng() % 3) {
    case 0:
      RegionAddRect(&p.r, randomRect(rng));
      break;
    case 1: {
      const IRect c = randomRect(rng);
      Region* e = RegionEllipse(nullptr, c.left, c.top, c.right, c.bottom, c.right - c.left, c.bottom - c.top);
      ASSERT_NE(e, nullptr);
      RegionCopy(&p.r, e);
      RegionFree(e);
      break;
    }
    default: {
      // Three rectangles added one by one: many band splits and merges.
      for (int i = 0; i < 3; ++i) RegionAddRect(&p.r, randomRect(rng));
      break;
    }
  }
  p.m = maskOf(p.r);
}

TEST(RegionAlgebra, RandomUnionsAndSubtractionsMatchPixelModel) {
  std::mt19937 rng(20240611);
  Pool pool[4];
  for (auto& p : pool) resetShape(p, rng);
  int unions = 0, subtractions = 0;
  for (int step = 0; step < 10000; ++step) {
    const int i = static_cast<int>(rng() % 4), j = static_cast<int>(rng() % 4), k = static_cast<int>(rng() % 4);
    const unsigned what = rng() % 100;
    Mask want;
    if (what < 45) {
      want = pool[i].m | pool[j].m;
      ASSERT_EQ(RegionUnion(&pool[k].r, &pool[i].r, &pool[j].r), 1);
      ++unions;
    } else if (what < 90) {
      want = pool[i].m & ~pool[j].m;
      ASSERT_EQ(RegionSubtract(&pool[k].r, &pool[i].r, &pool[j].r), 1);
      ++subtractions;
    } else if (what < 96) {
      const IRect c = randomRect(rng);
      want = pool[k].m | maskOf(c);
      ASSERT_EQ(RegionAddRect(&pool[k].r, c), 1);
    } else {
      resetShape(pool[k], rng);
      want = pool[k].m;
    }
    pool[k].m = want;
    ASSERT_EQ(bandCheck(pool[k].r), "") << "step " << step;
    ASSERT_TRUE(maskOf(pool[k].r) == want) << "step " << step;
  }
  EXPECT_GT(unions, 4000);
  EXPECT_GT(subtractions, 4000);
  for (auto& p : pool) RegionFree(&p.r);
}

Region fromRects(std::initializer_list<IRect> rects) {
  Region r;
  for (const auto& c : rects) RegionAddRect(&r, c);
  return r;
}

TEST(RegionAlgebra, CoalescesAndMergesTouchingSpans) {
  Region r = fromRects({{0, 0, 4, 2}, {4, 0, 8, 2}, {0, 2, 8, 5}});
  ASSERT_EQ(r.count, 1u);  // touching spans merge, equal bands coalesce
  EXPECT_EQ(r.rects[0].left, 0);
  EXPECT_EQ(r.rects[0].bottom, 5);
  EXPECT_EQ(RegionShape(&r), kRegionShapeAlgebra);
  // A hole splits the bands again, and filling it joins them.
  Region hole = fromRects({{2, 1, 4, 3}});
  ASSERT_EQ(RegionSubtract(&r, &r, &hole), 1);
  EXPECT_EQ(r.count, 4u);
  EXPECT_EQ(bandCheck(r), "");
  ASSERT_EQ(RegionUnion(&r, &r, &hole), 1);
  EXPECT_EQ(r.count, 1u);
  RegionFree(&r);
  RegionFree(&hole);
}

TEST(RegionAlgebra, SubtractingATouchingRegionCopiesTheMinuend) {
  Region* e = RegionEllipse(nullptr, 0, 0, 10, 8, 10, 8);
  ASSERT_NE(e, nullptr);
  Region touching = fromRects({{10, 0, 20, 8}});
  Region out = fromRects({{-50, -50, -40, -40}, {0, 100, 1, 101}});
  ASSERT_EQ(RegionSubtract(&out, e, &touching), 1);
  ASSERT_EQ(out.count, e->count);
  for (uint32_t i = 0; i < e->count; ++i) {
    EXPECT_EQ(out.rects[i].left, e->rects[i].left);
    EXPECT_EQ(out.rects[i].bottom, e->rects[i].bottom);
  }
  EXPECT_EQ(RegionShape(&out), kRegionShapeEllipse);  // the minuend's shape code comes along
  EXPECT_EQ(out.flags & 0xff, 0u);                     // the low byte stays the result's own

  Region empty;
  ASSERT_EQ(RegionSubtract(&out, &empty, e), 1);
  EXPECT_EQ(out.count, 0u);
  EXPECT_EQ(RegionShape(&out), kRegionShapeAlgebra);
  RegionFree(e);
  RegionFree(&touching);
  RegionFree(&out);
}

TEST(RegionAlgebra, UnionShortcuts) {
  Region big = fromRects({{0, 0, 20, 20}});
  Region small = fromRects({{2, 2, 4, 4}, {6, 6, 8, 8}});
  Region out;
  ASSERT_EQ(RegionUnion(&out, &big, &small), 1);  // one rectangle that contains the other
  ASSERT_EQ(out.count, 1u);
  EXPECT_EQ(out.extents.right, 20);
  ASSERT_EQ(RegionUnion(&out, &small, &big), 1);
  ASSERT_EQ(out.count, 1u);
  Region empty;
  ASSERT_EQ(RegionUnion(&out, &empty, &small), 1);
  EXPECT_EQ(out.count, 2u);
  ASSERT_EQ(RegionUnion(&out, &small, &small), 1);
  EXPECT_EQ(out.count, 2u);
  EXPECT_EQ(bandCheck(out), "");
  for (Region* r : {&big, &small, &out}) RegionFree(r);
}

TEST(RegionAlgebra, CloneIsABareOperand) {
  Region src = fromRects({{0, 0, 3, 3}, {5, 0, 9, 3}});
  src.originX = 7;
  src.originFX = 2.5f;
  Region* c = RegionClone(&src);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->flags, kRegionNewFlags);
  EXPECT_EQ(c->count, 2u);
  EXPECT_EQ(c->capacity, 2u);
  EXPECT_EQ(c->originX, 0);
  EXPECT_EQ(c->originFX, 0.0f);
  EXPECT_EQ(c->extents.right, 9);
  RegionFree(c);
  Region empty;
  c = RegionClone(&empty);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->buffer, nullptr);
  RegionFree(c);
  RegionFree(&src);
}

TEST(RegionAlgebra, FailedAllocationsLeaveValidReportedRegions) {
  // Interleaved spans: the union needs more than the first buffer, so it must grow.
  Region a, b;
  for (int i = 0; i < 8; ++i) {
    RegionAddRect(&a, IRect{4 * i, 0, 4 * i + 1, 2});
    RegionAddRect(&b, IRect{4 * i + 2, 0, 4 * i + 3, 2});
  }
  Region full;
  ASSERT_EQ(RegionUnion(&full, &a, &b), 1);
  ASSERT_EQ(full.count, 16u);

  {
    Region out = fromRects({{0, 0, 1, 1}});
    zolktest::LogCapture log;
    regiontest::FailingHeap heap(1);  // the new buffer of the band walk
    EXPECT_EQ(RegionUnion(&out, &a, &b), 0);
    EXPECT_EQ(out.count, 0u);
    EXPECT_EQ(out.rects, nullptr);
    EXPECT_EQ(RegionShape(&out), kRegionShapeAlgebra);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "@ RegionUnion(): can`t alloc memory");
    RegionFree(&out);
  }
  {
    zolktest::LogCapture log;
    regiontest::FailingHeap heap(2);  // its growth
    Region out;
    EXPECT_EQ(RegionUnion(&out, &a, &b), 0);
    EXPECT_GT(out.count, 0u);
    EXPECT_LT(out.count, 16u);
    EXPECT_EQ(bandCheck(out), "");
    ASSERT_EQ(log.lines().size(), 1u);  // reported once, not per lost rectangle
    EXPECT_EQ(log.lines()[0], "@ RegionUnion(): can`t alloc memory");
    Region lost;  // what was written is part of the true union
    ASSERT_EQ(RegionSubtract(&lost, &out, &full), 1);
    EXPECT_EQ(lost.count, 0u);
    RegionFree(&out);
    RegionFree(&lost);
  }
  {
    zolktest::LogCapture log;
    regiontest::FailingHeap heap(1);
    Region out;
    EXPECT_EQ(RegionCopy(&out, &full), 0);
    EXPECT_EQ(out.count, 0u);
    EXPECT_EQ(log.lines().size(), 1u);
  }
  for (Region* r : {&a, &b, &full}) RegionFree(r);
}

}  // namespace
