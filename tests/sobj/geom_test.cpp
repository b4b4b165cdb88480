#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "sobj/region/geom.h"

namespace {

TEST(GeomLineClip, Table) {
  struct Case {
    GeomPoint p0, p1;
    double w, h;
    int want;
    GeomPoint q0, q1;
  };
  const Case cases[] = {
      {{-2.3, 5}, {20.5, 5}, 10, 10, 1, {0.7, 5}, {9.5, 5}},   // keeps the phase along x
      {{3, 12}, {3, -4.25}, 10, 10, 1, {3, 9}, {3, 0.75}},     // and along y
      {{4, 4}, {4, 4}, 10, 10, 1, {4, 4}, {4, 4}},             // one point inside
      {{10, 4}, {10, 4}, 10, 10, 0, {10, 4}, {10, 4}},         // one point on the far edge
      {{-1, -1}, {-5, 3}, 10, 10, 0, {-1, -1}, {-5, 3}},       // both left
      {{2, 3}, {7, 8}, 10, 10, 1, {2, 3}, {7, 8}},             // inside
      {{-3, -3}, {12, 12}, 10, 10, 1, {0, 0}, {9, 9}},         // diagonal through the corners
      {{-1.5, 2}, {8.5, 7}, 10, 10, 1, {0.5, 3}, {8.5, 7}},    // x major, phase .5
      {{-0.5, 5}, {0.2, 5}, 10, 10, 1, {0.5, 5}, {0.5, 5}},    // moved past the other end
      {{-1, 9.5}, {0.5, 11}, 10, 10, 0, {0, 0}, {0, 0}},       // passes by the corner
  };
  for (const Case& c : cases) {
    GeomPoint a = c.p0, b = c.p1;
    EXPECT_EQ(geomLineClip(&a, &b, c.w, c.h), c.want) << c.p0.x << "," << c.p0.y << " " << c.p1.x << "," << c.p1.y;
    if (c.want) {
      EXPECT_NEAR(a.x, c.q0.x, 1e-12);
      EXPECT_NEAR(a.y, c.q0.y, 1e-12);
      EXPECT_NEAR(b.x, c.q1.x, 1e-12);
      EXPECT_NEAR(b.y, c.q1.y, 1e-12);
    }
  }
}

// Whether an end can be brought inside by whole major-axis units towards the other end: along
// the segment, or up to one unit past an other end that lies inside.
bool reachable(GeomPoint p, GeomPoint q, double w, double h) {
  const double dx = q.x - p.x, dy = q.y - p.y;
  const bool xMajor = std::fabs(dx) >= std::fabs(dy);
  const bool qInside = q.x >= 0 && q.x < w && q.y >= 0 && q.y < h;
  const double len = (xMajor ? std::fabs(dx) : std::fabs(dy)) + (qInside ? 1 : 0);
  for (double k = 0; k <= len; k += 1) {
    const double x = xMajor ? p.x + std::copysign(k, dx) : p.x + k * dx / std::fabs(dy);
    const double y = xMajor ? p.y + k * dy / std::fabs(dx) : p.y + std::copysign(k, dy);
    if (x >= 0 && x < w && y >= 0 && y < h) return true;
  }
  return false;
}

TEST(GeomLineClip, RandomSegmentsKeepPhaseAndStayOnTheLine) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> coord(-30, 50);
  int clipped = 0;
  for (int i = 0; i < 20000; ++i) {
    const GeomPoint p0{coord(rng), coord(rng)}, p1{coord(rng), coord(rng)};
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    GeomPoint a = p0, b = p1;
    const int res = geomLineClip(&a, &b, 20, 15);
    const bool want = reachable(p0, p1, 20, 15) && reachable(p1, p0, 20, 15);
    ASSERT_EQ(res, want ? 1 : 0) << i;
    if (!res) continue;
    ++clipped;
    for (const GeomPoint* e : {&a, &b}) {
      EXPECT_TRUE(e->x >= 0 && e->x < 20 && e->y >= 0 && e->y < 15) << i;
      EXPECT_NEAR((e->x - p0.x) * dy - (e->y - p0.y) * dx, 0.0, 1e-9 * (std::fabs(dx) + std::fabs(dy)) * 100) << i;
    }
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    auto frac = [](double v) { return v - std::floor(v); };
    if (!(b.x == a.x && b.y == a.y)) {
      EXPECT_NEAR(frac(xMajor ? a.x : a.y), frac(xMajor ? p0.x : p0.y), 1e-9) << i;
      EXPECT_NEAR(frac(xMajor ? b.x : b.y), frac(xMajor ? p1.x : p1.y), 1e-9) << i;
    }
  }
  EXPECT_GT(clipped, 2000);
}

TEST(GeomRectClip, Table) {
  struct Case {
    GeomIRect in;
    GeomISize size;
    int want;
    GeomIRect out;
  };
  const Case cases[] = {
      {{-5, -5, 3, 3}, {10, 10}, 1, {0, 0, 3, 3}},
      {{-5, 0, 0, 3}, {10, 10}, 0, {-5, 0, 0, 3}},
      {{8, 8, 15, 20}, {10, 10}, 1, {8, 8, 10, 10}},
      {{10, 2, 12, 4}, {10, 10}, 0, {10, 2, 12, 4}},
      {{7, 9, 2, -4}, {10, 10}, 1, {7, 9, 2, 0}},  // corners are not reordered
      {{1, 1, 5, 5}, {0, 10}, 0, {1, 1, 5, 5}},
      {{10, 3, 10, 8}, {10, 10}, 0, {10, 3, 10, 8}},
  };
  for (const Case& c : cases) {
    GeomIRect r = c.in;
    EXPECT_EQ(geomRectClip(&r, &c.size), c.want);
    if (c.want) {
      EXPECT_EQ(r.x0, c.out.x0);
      EXPECT_EQ(r.y0, c.out.y0);
      EXPECT_EQ(r.x1, c.out.x1);
      EXPECT_EQ(r.y1, c.out.y1);
    }
  }
}

TEST(GeomRectIntersect, Table) {
  struct Case {
    GeomBox a, b;
    int want;
    GeomBox out;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 10, 10}, 1, {5, 5, 5, 5}},
      {{0, 0, 10, 10}, {10, 2, 4, 4}, 1, {10, 2, 0, 4}},  // touching: width 0
      {{0, 0, 10, 10}, {11, 2, 4, 4}, 0, {0, 0, 0, 0}},
      {{3, 3, 0, 0}, {0, 0, 10, 10}, 0, {3, 3, 0, 0}},
      {{-5, -5, 20, 20}, {1, 2, 3, 4}, 1, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    GeomBox a = c.a;
    EXPECT_EQ(geomRectIntersect(&a, &c.b), c.want);
    EXPECT_EQ(a.w, c.out.w);
    EXPECT_EQ(a.h, c.out.h);
    if (c.want) {
      EXPECT_EQ(a.x, c.out.x);
      EXPECT_EQ(a.y, c.out.y);
    }
  }
}

TEST(GeomBBox, AllOneAndSelected) {
  const float pts[] = {3, -2, -7, 5, 1, 9, -4, -8};
  GeomBox box{};
  geomBBoxF32(pts, 4, &box);
  EXPECT_EQ(box.x, -7);
  EXPECT_EQ(box.y, -8);
  EXPECT_EQ(box.w, 10);
  EXPECT_EQ(box.h, 17);
  geomBBoxF32(pts, 1, &box);
  EXPECT_EQ(box.x, 3);
  EXPECT_EQ(box.w, 0);
  EXPECT_EQ(box.h, 0);

  std::vector<float> v(pts, pts + 8);
  uint8_t sel[4] = {0, 1, 0, 1};
  GeomVertexArray a;
  a.count = 4;
  a.data = v.data();
  a.selected = sel;
  a.selectedCount = 2;
  // Both selected vertices lie left of and above the origin: the maxima must come out negative.
  geomBBoxSelected(&a, &box);
  EXPECT_EQ(box.x, -7);
  EXPECT_EQ(box.y, -8);
  EXPECT_EQ(box.w, 3);
  EXPECT_EQ(box.h, 13);
  a.selectedCount = 1;
  a.only = 2;
  geomBBoxSelected(&a, &box);
  EXPECT_EQ(box.x, 1);
  EXPECT_EQ(box.y, 9);
  EXPECT_EQ(box.w, 0);
  a.selectedCount = -1;
  geomBBoxSelected(&a, &box);
  EXPECT_EQ(box.w, 10);
  const GeomBox kept = box;
  a.selectedCount = 0;
  geomBBoxSelected(&a, &box);
  EXPECT_EQ(box.x, kept.x);
  a.selectedCount = 1;
  a.only = 9;  // out of range: unchanged, no read past the array
  geomBBoxSelected(&a, &box);
  EXPECT_EQ(box.w, kept.w);
}

TEST(GeomVertexRescale, BoxesAndFlatLines) {
  // General mapping: scale about the old corner, then move.
  std::vector<float> src{0, 0, 10, 0, 10, 20};
  std::vector<float> dst(6, -1);
  uint8_t sel[3] = {0, 1, 0};
  GeomVertexArray a;
  a.count = 3;
  a.data = dst.data();
  a.selected = sel;
  a.selectedCount = -1;
  GeomBox o{0, 0, 10, 20}, n{5, 5, 20, 10};
  geomVertexRescale(&a, src.data(), &n, &o, 0);
  EXPECT_EQ(dst, (std::vector<float>{5, 5, 25, 5, 25, 15}));
  // Selected only: the other vertices are not written.
  std::fill(dst.begin(), dst.end(), -1.0f);
  a.selectedCount = 1;
  geomVertexRescale(&a, src.data(), &n, &o, 1);
  EXPECT_EQ(dst, (std::vector<float>{-1, -1, 25, 5, -1, -1}));

  // A vertical line mapped onto a box 4 wide tilts: its lowest vertex moves 4 in x.
  std::vector<float> line{2, 0, 2, 5, 2, 10};
  std::vector<float> out(6);
  a.data = out.data();
  a.selectedCount = -1;
  GeomBox ol{2, 0, 0, 10}, nl{2, 0, 4, 10};
  geomVertexRescale(&a, line.data(), &nl, &ol, 0);
  EXPECT_EQ(out, (std::vector<float>{2, 0, 4, 5, 6, 10}));
  // A horizontal line stretched along itself, then moved only.
  std::vector<float> flat{0, 3, 5, 3, 10, 3};
  GeomBox of{0, 3, 10, 0}, nf{0, 3, 20, 0};
  geomVertexRescale(&a, flat.data(), &nf, &of, 0);
  EXPECT_EQ(out, (std::vector<float>{0, 3, 10, 3, 20, 3}));
  GeomBox moved{1, 1, 10, 0};
  geomVertexRescale(&a, flat.data(), &moved, &of, 0);
  EXPECT_EQ(out, (std::vector<float>{1, 1, 6, 1, 11, 1}));
  // Neither size nor place changes: nothing is written.
  std::fill(out.begin(), out.end(), 7.0f);
  geomVertexRescale(&a, flat.data(), &of, &of, 0);
  EXPECT_EQ(out, std::vector<float>(6, 7.0f));
}

}  // namespace
