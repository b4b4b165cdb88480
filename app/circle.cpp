#include "app/circle.h"

#include <cmath>
#include <cstdlib>

#include "util/log.h"

void GLCirclePoints(float radius, std::vector<CirclePoint>* out) {
  if (!out) return;
  // A radius that is not whole rounds up; NaN and negative radii draw the point circle.
  const float up = std::ceil(radius);
  if (up > float(kOutlineRadiusMax)) {
    __clibError("GLCirclePoints", kClibLargeSize);
    return;
  }
  const int32_t r = up > 0.0f ? int32_t(up) : 0;
  auto emit8 = [out](int32_t x, int32_t y) {
    const float fx = float(x), fy = float(y);
    out->insert(out->end(), {{fx, fy}, {fy, fx}, {fy, -fx}, {fx, -fy},
                             {-fx, -fy}, {-fy, -fx}, {-fy, fx}, {-fx, fy}});
  };
  int32_t x = 0, y = r;
  int64_t d = 3 - 2 * int64_t(r);
  while (x < y) {
    emit8(x, y);
    if (d >= 0) {
      d += 4 * int64_t(x - y) + 10;
      --y;
    } else {
      d += 4 * int64_t(x) + 6;
    }
    ++x;
  }
  if (x == y) emit8(x, y);
}

void GLEllipsePoints(int32_t a, int32_t b, std::vector<EllipsePoint>* out) {
  if (!out) return;
  // 64-bit decision terms: the squares of half-axes beyond 46340 do not fit 32 bits, and
  // the products of squares stay below 2^63 for half-axes up to kEllipseAxisMax.
  const int64_t rx = std::llabs(int64_t(a)), ry = std::llabs(int64_t(b));
  if (rx > kEllipseAxisMax || ry > kEllipseAxisMax) {
    __clibError("GLEllipsePoints", kClibLargeSize);
    return;
  }
  const int64_t a2 = rx * rx, b2 = ry * ry;
  auto emit4 = [out](int64_t x, int64_t y) {
    const int32_t ix = int32_t(x), iy = int32_t(y);
    out->insert(out->end(), {{ix, iy}, {ix, -iy}, {-ix, iy}, {-ix, -iy}});
  };
  out->push_back({int32_t(-rx), 0});
  out->push_back({int32_t(rx), 0});
  int64_t x = rx, y = 0;
  // Region 1, where the outline is steep: y steps by one; the term is 4 f(x - 1/2, y + 1).
  int64_t d = b2 * (1 - 4 * rx) + 4 * a2;
  while (a2 * y < b2 * x) {
    if (d >= 0) {
      d -= 8 * b2 * (x - 1);
      --x;
    }
    d += 4 * a2 * (2 * y + 3);
    ++y;
    emit4(x, y);
  }
  // Region 2: x steps down to 0; the term is 4 f(x - 1, y + 1/2).
  d = 4 * b2 * (x - 1) * (x - 1) + a2 * (2 * y + 1) * (2 * y + 1) - 4 * a2 * b2;
  while (x > 0) {
    if (d < 0) {
      d += 8 * a2 * (y + 1);
      ++y;
    }
    d += 4 * b2 * (3 - 2 * x);
    --x;
    emit4(x, y);
  }
  // A thin ellipse reaches x = 0 below its tip: close the outline up to (0, b).
  while (y < ry) {
    ++y;
    emit4(0, y);
  }
}
