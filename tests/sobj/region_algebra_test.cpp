#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <random>
#include <string>
#include <utility>
#include <vector>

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

// The bounds of the region's rectangles, as RegionExtents makes them.
IRect boundsOf(const Region& r) {
  if (!r.count) return IRect{};
  IRect e{r.rects[0].left, r.rects[0].top, r.rects[0].right, r.rects[r.count - 1].bottom};
  for (uint32_t i = 0; i < r.count; ++i) {
    e.left = std::min(e.left, r.rects[i].left);
    e.right = std::max(e.right, r.rects[i].right);
  }
  return e;
}

std::string text(const IRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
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
    ASSERT_EQ(text(pool[k].r.extents), text(boundsOf(pool[k].r))) << "step " << step;
  }
  EXPECT_GT(unions, 4000);
  EXPECT_GT(subtractions, 4000);
  for (auto& p : pool) RegionFree(&p.r);
}

// Scan lines, as a polygon's scan conversion gives them: one-row bands of a few runs each, band
// after band. Over many bands that merge alike the union changes how it merges (see
// region_algebra.cpp); whichever way, each row must come out as the rows' own union and
// difference say.
constexpr int kScanRows = 240, kScanWidth = 700;
using Runs = std::vector<std::pair<int, int>>;  // [left, right) of a row, left to right

struct ScanCase {
  const char* name;
  Runs (*a)(int y, std::mt19937& rng);
  Runs (*b)(int y, std::mt19937& rng);
};

// Eight runs 80 pixels apart, moving a pixel from row to row; odd runs may be wider.
Runs evenRuns(int y, int shift, int width, int oddWidth = 0) {
  Runs runs;
  for (int k = 0; k < 8; ++k) {
    const int l = 20 + 80 * k + shift + (y & 1);
    runs.emplace_back(l, l + (k % 2 && oddWidth ? oddWidth : width));
  }
  return runs;
}

Runs randomRuns(std::mt19937& rng) {
  std::uniform_int_distribution<int> gap(1, 40), len(1, 40);
  Runs runs;
  for (int x = gap(rng); runs.size() < 8; x += gap(rng)) {
    const int l = x;
    x += len(rng);
    runs.emplace_back(l, x);
  }
  return runs;
}

const ScanCase kScanCases[] = {
    // Every row merges alike: each run of b lies inside a run of a or reaches beyond it.
    {"alike", [](int y, std::mt19937&) { return evenRuns(y, 0, 50); },
     [](int y, std::mt19937&) { return evenRuns(y, 10, 20, 55); }},
    // Alike for 50 rows, then b moves off a's runs (none overlaps) for 50, and back.
    {"changing", [](int y, std::mt19937&) { return evenRuns(y, 0, 30); },
     [](int y, std::mt19937&) { return evenRuns(y, (y / 50) % 2 ? 40 : 10, 30); }},
    // Alike, but a row now and then loses a run or has b touch a.
    {"stumbling",
     [](int y, std::mt19937&) {
       Runs r = evenRuns(y, 0, 50);
       if (y % 37 == 0) r.erase(r.begin() + 3);
       return r;
     },
     [](int y, std::mt19937&) { return evenRuns(y, y % 29 == 0 ? 50 + (y & 1) : 30, 20); }},
    {"random", [](int, std::mt19937& rng) { return randomRuns(rng); },
     [](int, std::mt19937& rng) { return randomRuns(rng); }},
};

using RowMask = std::vector<uint8_t>;  // kScanRows x kScanWidth pixels

RowMask rowMaskOf(const Region& r) {
  RowMask m(size_t{kScanRows} * kScanWidth, 0);
  for (uint32_t i = 0; i < r.count; ++i)
    for (int y = r.rects[i].top; y < r.rects[i].bottom; ++y)
      for (int x = r.rects[i].left; x < r.rects[i].right; ++x) m[size_t(y) * kScanWidth + size_t(x)] = 1;
  return m;
}

TEST(RegionAlgebra, ScanLinesMatchPixelModel) {
  for (const ScanCase& c : kScanCases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(7);
    Region a, b;
    RowMask ma(size_t{kScanRows} * kScanWidth, 0), mb = ma;
    // Built row by row from the top, as scan conversion appends its bands.
    for (int y = 0; y < kScanRows; ++y) {
      for (auto [l, r] : c.a(y, rng)) {
        ASSERT_EQ(RegionAddRect(&a, IRect{l, y, r, y + 1}), 1);
        std::fill(ma.begin() + y * kScanWidth + l, ma.begin() + y * kScanWidth + r, 1);
      }
      for (auto [l, r] : c.b(y, rng)) {
        ASSERT_EQ(RegionAddRect(&b, IRect{l, y, r, y + 1}), 1);
        std::fill(mb.begin() + y * kScanWidth + l, mb.begin() + y * kScanWidth + r, 1);
      }
    }
    ASSERT_TRUE(rowMaskOf(a) == ma);
    ASSERT_TRUE(rowMaskOf(b) == mb);
    struct Op {
      const char* name;
      Region* result;
      int (*op)(Region*, const Region*, const Region*);
      const Region *x, *y;
      uint8_t (*pixel)(uint8_t, uint8_t);
    };
    Region out, intoA;
    ASSERT_EQ(RegionCopy(&intoA, &a), 1);
    const Op ops[] = {
        {"a | b", &out, RegionUnion, &a, &b, [](uint8_t p, uint8_t q) -> uint8_t { return p | q; }},
        {"b | a", &out, RegionUnion, &b, &a, [](uint8_t p, uint8_t q) -> uint8_t { return p | q; }},
        {"a - b", &out, RegionSubtract, &a, &b, [](uint8_t p, uint8_t q) -> uint8_t { return p & !q; }},
        {"b - a", &out, RegionSubtract, &b, &a, [](uint8_t p, uint8_t q) -> uint8_t { return p & !q; }},
        {"a |= b", &intoA, RegionUnion, &intoA, &b, [](uint8_t p, uint8_t q) -> uint8_t { return p | q; }},
    };
    for (const Op& op : ops) {
      SCOPED_TRACE(op.name);
      const bool swapped = op.x == &b;
      RowMask want(ma.size());
      for (size_t i = 0; i < want.size(); ++i) want[i] = swapped ? op.pixel(mb[i], ma[i]) : op.pixel(ma[i], mb[i]);
      ASSERT_EQ(op.op(op.result, op.x, op.y), 1);
      EXPECT_EQ(bandCheck(*op.result), "");
      EXPECT_TRUE(rowMaskOf(*op.result) == want);
      EXPECT_EQ(text(op.result->extents), text(boundsOf(*op.result)));
    }
    for (Region* r : {&a, &b, &out, &intoA}) RegionFree(r);
  }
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
