#include "app/circle.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

#include "util/log.h"

namespace {

// The midpoint circle; emit(x, y) gets each point. False when the radius is refused.
template <typename Emit>
bool circleWalk(float radius, Emit emit) {
  // A radius that is not whole rounds up; NaN and negative radii draw the point circle.
  const float up = std::ceil(radius);
  if (up > float(kOutlineRadiusMax)) {
    __clibError("GLCirclePoints", kClibLargeSize);
    return false;
  }
  const int32_t r = up > 0.0f ? int32_t(up) : 0;
  auto emit8 = [&emit](int32_t x, int32_t y) {
    const float fx = float(x), fy = float(y);
    emit(fx, fy), emit(fy, fx), emit(fy, -fx), emit(fx, -fy);
    emit(-fx, -fy), emit(-fy, -fx), emit(-fy, fx), emit(-fx, fy);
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
  return true;
}

// The midpoint ellipse with half-axes |a| and b; emit(x, y) gets each integer point.
template <typename Emit>
bool ellipseWalk(int32_t a, int32_t b, Emit emit) {
  // 64-bit decision terms: the squares of half-axes beyond 46340 do not fit 32 bits, and
  // the products of squares stay below 2^63 for half-axes up to kEllipseAxisMax.
  const int64_t rx = std::llabs(int64_t(a)), ry = std::llabs(int64_t(b));
  if (rx > kEllipseAxisMax || ry > kEllipseAxisMax) {
    __clibError("GLEllipsePoints", kClibLargeSize);
    return false;
  }
  const int64_t a2 = rx * rx, b2 = ry * ry;
  auto emit4 = [&emit](int64_t x, int64_t y) {
    const int32_t ix = int32_t(x), iy = int32_t(y);
    emit(ix, iy), emit(ix, -iy), emit(-ix, iy), emit(-ix, -iy);
  };
  emit(int32_t(-rx), 0);
  emit(int32_t(rx), 0);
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
  return true;
}

}  // namespace

void GLCirclePoints(float radius, std::vector<CirclePoint>* out) {
  if (out) circleWalk(radius, [out](float x, float y) { out->push_back({x, y}); });
}

void GLEllipsePoints(int32_t a, int32_t b, std::vector<EllipsePoint>* out) {
  if (out) ellipseWalk(a, b, [out](int32_t x, int32_t y) { out->push_back({x, y}); });
}

// Drawn straight into one GL_POINTS block: nothing is allocated while a frame is drawn.
void GLCirclePoints(float radius) {
  glBegin(GL_POINTS);
  circleWalk(radius, [](float x, float y) { glVertex2f(x, y); });
  glEnd();
}

void GLEllipsePoints(int32_t a, int32_t b) {
  glBegin(GL_POINTS);
  ellipseWalk(a, b, [](int32_t x, int32_t y) { glVertex2i(x, y); });
  glEnd();
}
