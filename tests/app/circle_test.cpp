/*
 * Tests GLCirclePoints and GLEllipsePoints by turning their output into sets of integer points.
 * The sets are then checked for the order of the first points, closeness to the curve, 8-neighbour
 * connectedness in the first quadrant, the axis tips being drawn, symmetry, and equal ellipse axes
 * matching the circle. The last test expects oversized inputs to give no points and a "large size"
 * log line.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

#include "app/circle.h"
#include "support_log.h"

namespace {

using PointSet = std::set<std::pair<int, int>>;

PointSet circleSet(float r) {
  std::vector<CirclePoint> pts;
  GLCirclePoints(r, &pts);
  PointSet s;
  for (auto& p : pts) {
    // Each x must already be whole, so the int conversion below drops nothing; repeated points
    // collapse into one set entry.
    EXPECT_EQ(p.x, std::floor(p.x));
    s.insert({int(p.x), int(p.y)});
  }
  return s;
}

PointSet ellipseSet(int a, int b, std::vector<EllipsePoint>* keep = nullptr) {
  std::vector<EllipsePoint> pts;
  GLEllipsePoints(a, b, &pts);
  PointSet s;
  for (auto& p : pts) s.insert({p.x, p.y});
  // keep hands the caller the raw list too, so it can check point order as well as the set.
  if (keep) *keep = pts;
  return s;
}

// Every point of the first quadrant reaches every other through 8-neighbours.
bool connected(const PointSet& all) {
  PointSet q;
  for (auto& p : all)
    if (p.first >= 0 && p.second >= 0) q.insert(p);
  // A set with no first-quadrant points counts as connected.
  if (q.empty()) return true;
  // Flood fill from the smallest point; connected only if the fill reaches every first-quadrant
  // point.
  PointSet seen{*q.begin()};
  std::vector<std::pair<int, int>> todo{*q.begin()};
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        std::pair<int, int> n{x + dx, y + dy};
        if (q.count(n) && !seen.count(n)) {
          seen.insert(n);
          todo.push_back(n);
        }
      }
  }
  return seen.size() == q.size();
}

TEST(CirclePoints, SmallRadii) {
  std::vector<CirclePoint> pts;
  GLCirclePoints(0.0f, &pts);
  ASSERT_EQ(pts.size(), 8u);  // eight coincident points
  for (auto& p : pts) EXPECT_TRUE(p.x == 0 && p.y == 0);
  // A radius of 0.2 is expected to draw the same points as 1, and 2.5 the same as 3.
  EXPECT_EQ(circleSet(0.2f), circleSet(1.0f));
  EXPECT_EQ(circleSet(1.0f), (PointSet{{0, 1}, {1, 0}, {0, -1}, {-1, 0}}));
  EXPECT_EQ(circleSet(2.5f), circleSet(3.0f));
  // Order: the eight points of each step, starting at (0, R).
  pts.clear();
  GLCirclePoints(5.0f, &pts);
  ASSERT_GE(pts.size(), 8u);
  EXPECT_EQ(pts[0].x, 0.0f);
  EXPECT_EQ(pts[0].y, 5.0f);
  EXPECT_EQ(pts[1].x, 5.0f);
  EXPECT_EQ(pts[1].y, 0.0f);
}

TEST(CirclePoints, PointsLieOnTheCircle) {
  for (int r = 1; r <= 60; ++r) {
    const PointSet s = circleSet(float(r));
    // The 0.75 bound allows off-curve pixels; for r=5, (3,4) has hypot exactly 5.
    for (auto& [x, y] : s) EXPECT_LE(std::fabs(std::hypot(x, y) - r), 0.75) << r;
    EXPECT_TRUE(connected(s)) << r;
    EXPECT_TRUE(s.count({r, 0}) && s.count({0, -r})) << r;
  }
}

TEST(EllipsePoints, EqualAxesDrawTheIntegerCircle) {
  for (int r = 0; r <= 200; ++r) EXPECT_EQ(ellipseSet(r, r), circleSet(float(r))) << r;
}

TEST(EllipsePoints, FirstPointsSymmetryAndShape) {
  std::vector<EllipsePoint> pts;
  // With a=-7 the outline starts at (-7,0) and then (7,0), yet the set must equal that of a=7.
  const PointSet s = ellipseSet(-7, 3, &pts);
  ASSERT_GE(pts.size(), 2u);
  EXPECT_EQ(pts[0].x, -7);
  EXPECT_EQ(pts[0].y, 0);
  EXPECT_EQ(pts[1].x, 7);
  EXPECT_EQ(pts[1].y, 0);
  EXPECT_EQ(s, ellipseSet(7, 3));
  for (auto& [x, y] : s) EXPECT_TRUE(s.count({-x, y}) && s.count({x, -y}));
  for (int a = 0; a <= 30; ++a)
    for (int b = 0; b <= 30; ++b) {
      const PointSet e = ellipseSet(a, b);
      EXPECT_TRUE(connected(e)) << a << "x" << b;
      // The tips of both axes are drawn, thin ellipses included.
      EXPECT_TRUE(e.count({a, 0}) && e.count({0, b})) << a << "x" << b;
      // Axes of 2 or less skip the 0.6 closeness check; on a 3x3 ellipse, (3,0) gives v=1.
      if (a <= 2 || b <= 2) continue;
      for (auto& [x, y] : e) {
        const double v = double(x) * x / (double(a) * a) + double(y) * y / (double(b) * b);
        EXPECT_NEAR(v, 1.0, 0.6) << a << "x" << b;
      }
    }
}

TEST(EllipsePoints, HugeOutlinesAreRefused) {
  zolktest::LogCapture log;
  std::vector<EllipsePoint> e;
  GLEllipsePoints(INT32_MIN, 5, &e);
  EXPECT_TRUE(e.empty());
  std::vector<CirclePoint> c;
  GLCirclePoints(1e30f, &c);
  EXPECT_TRUE(c.empty());
  // One capture spans both calls, so either one may have logged the text.
  EXPECT_NE(log.text().find("large size"), std::string::npos);
}

}  // namespace
