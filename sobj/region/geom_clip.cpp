// Clipping of segments and rectangles to an image, and box intersection.
#include <algorithm>
#include <cmath>
#include <limits>

#include "sobj/region/geom.h"

namespace {

bool inside(const GeomPoint& p, double w, double h) { return p.x >= 0 && p.x < w && p.y >= 0 && p.y < h; }

// Moves v inside [0, e) by whole units, keeping its fractional part.
double wrapInside(double v, double e) {
  if (v >= e) return v - 1 - std::floor(v - e);
  if (v < 0) return v - std::floor(v);
  return v;
}

// Smallest whole k >= 0 for which v + k*u lies in [0, e): lowers lo to that bound; false when
// no k can satisfy it.
bool lowerBound(double v, double u, double e, double& lo) {
  if (u == 0) return v >= 0 && v < e;
  double bound;
  bool strict;
  if (u > 0) {
    bound = -v / u;  // v + k*u >= 0
    strict = false;
  } else {
    bound = (e - v) / u;  // v + k*u < e
    strict = true;
  }
  double k = std::ceil(bound);
  if (strict && k == bound) k += 1;
  lo = std::max(lo, k);
  return true;
}

// Moves an outside end along the segment towards the other end by whole major-axis units, so
// that its major coordinate keeps its fraction.
bool moveInside(GeomPoint& p, const GeomPoint& q, bool xMajor, double w, double h) {
  if (inside(p, w, h)) return true;
  const double dx = q.x - p.x, dy = q.y - p.y;
  const double ux = xMajor ? (dx < 0 ? -1.0 : 1.0) : dx / std::fabs(dy);
  const double uy = xMajor ? dy / std::fabs(dx) : (dy < 0 ? -1.0 : 1.0);
  double k = 0;
  if (!lowerBound(p.x, ux, w, k) || !lowerBound(p.y, uy, h, k)) return false;
  if (!std::isfinite(k)) return false;
  // Rounding may leave the first candidate on an edge: one more unit settles it.
  for (int tries = 0; tries < 2; ++tries, k += 1) {
    const GeomPoint m{p.x + k * ux, p.y + k * uy};
    if (inside(m, w, h)) {
      p = m;
      return true;
    }
  }
  return false;
}

}  // namespace

int geomLineClip(GeomPoint* p0, GeomPoint* p1, double w, double h) {
  if (p0->x == p1->x && p0->y == p1->y) return inside(*p0, w, h) ? 1 : 0;
  if ((p0->x < 0 && p1->x < 0) || (p0->y < 0 && p1->y < 0) || (p0->x >= w && p1->x >= w) ||
      (p0->y >= h && p1->y >= h))
    return 0;
  if (inside(*p0, w, h) && inside(*p1, w, h)) return 1;

  const double dx = p1->x - p0->x, dy = p1->y - p0->y;
  if (dx == 0 || dy == 0) {
    double& a = dy == 0 ? p0->x : p0->y;
    double& b = dy == 0 ? p1->x : p1->y;
    const double e = dy == 0 ? w : h;
    const double before = b - a;
    a = wrapInside(a, e);
    b = wrapInside(b, e);
    if ((b - a) * before < 0) *p1 = *p0;
    return 1;
  }

  const bool xMajor = std::fabs(dx) >= std::fabs(dy);
  const GeomPoint q0 = *p0, q1 = *p1;
  if (!moveInside(*p0, q1, xMajor, w, h) || !moveInside(*p1, q0, xMajor, w, h)) return 0;
  const double after = xMajor ? p1->x - p0->x : p1->y - p0->y;
  if (after * (xMajor ? dx : dy) < 0) *p1 = *p0;
  return 1;
}

int geomRectClip(GeomIRect* r, const GeomISize* size) {
  const int32_t w = size->w, h = size->h;
  if (w == 0 || h == 0) return 0;
  if ((r->x0 < 0 && r->x1 < 1) || (r->x0 >= w && r->x1 > w) || (r->y0 < 0 && r->y1 < 1) || (r->y0 >= h && r->y1 > h))
    return 0;
  auto clamp = [](int32_t v, int32_t hi) { return std::clamp(v, std::min(0, hi), std::max(0, hi)); };
  r->x0 = clamp(r->x0, w);
  r->x1 = clamp(r->x1, w);
  r->y0 = clamp(r->y0, h);
  r->y1 = clamp(r->y1, h);
  return (r->x1 == r->x0 || r->y1 == r->y0) ? 0 : 1;
}

int geomRectIntersect(GeomBox* a, const GeomBox* b) {
  if ((a->w == 0 && a->h == 0) || (b->w == 0 && b->h == 0)) {
    a->w = a->h = 0;
    return 0;
  }
  if (a->x < b->x + b->w && a->y < b->y + b->h && a->x + a->w >= b->x && a->y + a->h >= b->y) {
    const double left = std::max(a->x, b->x), top = std::max(a->y, b->y);
    const double right = std::min(a->x + a->w, b->x + b->w), bottom = std::min(a->y + a->h, b->y + b->h);
    *a = GeomBox{left, top, right - left, bottom - top};
    return 1;
  }
  a->w = a->h = 0;
  return 0;
}
