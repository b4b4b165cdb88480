// The object's twin in the data's pixels (see twin.h).
#include "sobj/twin.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "sobj/geometry.h"
#include "sobj/host.h"
#include "sobj/object.h"
#include "sobj/region/path_blocks.h"
#include "util/log.h"
#include "util/numconv.h"

namespace {

// Outline points of an ellipse that a turned view makes a polygon of.
constexpr int kEllipseOutline = 64;

void apply(const double m[6], double x, double y, double* ox, double* oy) {
  *ox = m[0] * x + m[2] * y + m[4];
  *oy = m[1] * x + m[3] * y + m[5];
}

// A line's vertex names the pixel it lies on: the data pixel under that pixel's centre. An
// area's vertices are corners between pixels: the nearest corner of the data's pixels.
void toData(const double m[6], bool pixel, double x, double y, float out[2]) {
  const double h = pixel ? 0.5 : 0.0;
  double dx, dy;
  apply(m, x + h, y + h, &dx, &dy);
  out[0] = static_cast<float>(std::floor(dx + 0.5 - h));
  out[1] = static_cast<float>(std::floor(dy + 0.5 - h));
}

// One data coordinate of a box corner under a map that keeps boxes, from the map's row for it.
// The corner stands at the first edge of the pixel it was put down on: where the view shows a
// data pixel larger than its own pixels, that is the near edge of the data pixel under it (a
// press anywhere on a data pixel takes the same corner, as at 1:1); where the view shows it
// smaller, the nearest data corner. Near means first along the view's own axes, which a flip
// or a turn may run against the data's.
double cornerOf(double d, double a, double c) {
  const double k = std::fabs(a) >= std::fabs(c) ? a : c;  // data pixels per view pixel, signed
  const double reach = 0.5 * std::fmin(std::fabs(k), 1.0);
  return k >= 0.0 ? std::floor(d + reach) : std::ceil(d - reach);
}

void cornerToData(const double m[6], double x, double y, float out[2]) {
  double dx, dy;
  apply(m, x, y, &dx, &dy);
  out[0] = static_cast<float>(cornerOf(dx, m[0], m[2]));
  out[1] = static_cast<float>(cornerOf(dy, m[1], m[3]));
}

// Scales, flips and quarter turns keep boxes boxes. A quarter turn's cosine is not exactly 0
// in doubles: terms far below the others count as 0.
bool keepsBoxes(const double m[6]) {
  const double big = std::fmax(std::fmax(std::fabs(m[0]), std::fabs(m[1])), std::fmax(std::fabs(m[2]), std::fabs(m[3])));
  const auto none = [big](double v) { return std::fabs(v) <= big * 1e-9; };
  return (none(m[1]) && none(m[2])) || (none(m[0]) && none(m[3]));
}

bool hasUpdate(int32_t kind) { return kind == kSobjPolyLine || kind == kSobjCurve || __sobj_is_area_kind(kind); }

void release(SobjRecord* o) {
  __sobj_release(o->twin);
  o->twin = nullptr;
}

// A record of the kind with its operations, outside every set, name counter and serial.
SobjRecord* make(int32_t kind) {
  auto* t = static_cast<SobjRecord*>(__alignedAlloc(sizeof(SobjRecord), 32));
  if (!t) {
    __clibError(kSobjAllocTag, kClibNoMemory);
    return nullptr;
  }
  std::memset(static_cast<void*>(t), 0, sizeof(SobjRecord));
  t->kind = kind;
  t->style = SobjStyle{};
  return t;
}

// The twin's vertices: the object's, or for a box kind on a turned view the box's outline.
bool vertices(const SobjRecord* o, SobjRecord* t, const double m[6]) {
  DataBlockE& dst = t->vertices;
  dst.elemSize = 2;
  const uint32_t n = o->vertices.count;
  const auto v = [&](uint32_t i) { return __sobj_point_at(&o->vertices, i); };
  const bool pixel = !__sobj_is_area_kind(o->kind);
  if (t->kind == o->kind) {
    if (!__sobj_points_reserve(&dst, n)) return false;
    const bool corners = !pixel && keepsBoxes(m);
    for (uint32_t i = 0; i < n; ++i) {
      float* out = __sobj_point_at(&dst, i);
      if (corners)
        cornerToData(m, v(i)[0], v(i)[1], out);
      else
        toData(m, pixel, v(i)[0], v(i)[1], out);
    }
    dst.count = n;
    return true;
  }
  if (n < 2) return false;
  const double x0 = v(0)[0], y0 = v(0)[1], x1 = v(1)[0], y1 = v(1)[1];
  if (o->kind == kSobjRect) {
    const double c[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (!__sobj_points_reserve(&dst, 4)) return false;
    for (uint32_t i = 0; i < 4; ++i) toData(m, false, c[i][0], c[i][1], __sobj_point_at(&dst, i));
    dst.count = 4;
    return true;
  }
  // The ellipse inside the box of the two vertices.
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, rx = std::fabs(x1 - x0) / 2, ry = std::fabs(y1 - y0) / 2;
  if (!__sobj_points_reserve(&dst, kEllipseOutline)) return false;
  for (int i = 0; i < kEllipseOutline; ++i) {
    const double a = 2.0 * std::numbers::pi * i / kEllipseOutline;
    toData(m, false, cx + rx * std::cos(a), cy + ry * std::sin(a), __sobj_point_at(&dst, uint32_t(i)));
  }
  dst.count = kEllipseOutline;
  return true;
}

}  // namespace

bool __sobj_affine_invert(const double m[6], double out[6]) {
  const double det = m[0] * m[3] - m[1] * m[2];
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  const double a = m[3] / det, b = -m[1] / det, c = -m[2] / det, d = m[0] / det;
  out[0] = a, out[1] = b, out[2] = c, out[3] = d;
  out[4] = -(a * m[4] + c * m[5]);
  out[5] = -(b * m[4] + d * m[5]);
  return true;
}

SobjRecord* __sobj_twin_update(SobjRecord* o) {
  if (!o) return nullptr;
  double m[6];
  const SobjHost& h = __sobj_host();
  if (!o->layer || !hasUpdate(o->kind) || !o->vertices.count || !o->vertices.data ||
      !h.dataMap(o->layer, m)) {
    release(o);
    return nullptr;
  }
  const int32_t kind = __sobj_is_box_kind(o->kind) && !keepsBoxes(m) ? kSobjPolygon : o->kind;
  if (o->twin && o->twin->kind != kind) release(o);
  SobjRecord* t = o->twin;
  if (!t && !(t = o->twin = make(kind))) return nullptr;
  t->style = o->style;
  t->components = o->components;
  t->cls = o->cls;
  if (!t->update || t->bandStyle.editMode != o->bandStyle.editMode) {
    t->bandStyle.editMode = o->bandStyle.editMode;
    __sobj_kind_methods(t, nullptr);
  }
  t->bandStyle = o->bandStyle;
  if (!vertices(o, t, m)) {
    __clibError(kSobjErrPoints, kClibNoMemory);
    release(o);
    return nullptr;
  }
  // A direction the band handle set turns with the picture.
  if (o->bandStyle.editMode == kSobjBandHandle) {
    const double ux = o->image.direction[0], uy = o->image.direction[1];
    const float dir[2] = {static_cast<float>(m[0] * ux + m[2] * uy), static_cast<float>(m[1] * ux + m[3] * uy)};
    __sobj_band_dir_set(&t->image, dir, &t->style);
  }
  t->update(t, kSobjUpdateFull);
  if (!t->absolute) __sobj_centre_from_box(t);
  return t;
}

SobjRecord* __sobj_data_of(SobjRecord* o) {
  SobjRecord* t = __sobj_twin_update(o);
  return t ? t : o;
}

void __sobj_data_to_object(const SobjRecord* o, float* x, float* y, float* radius) {
  double m[6], back[6];
  const SobjHost& h = __sobj_host();
  if (!o || !o->layer || !h.dataMap(o->layer, m) || !__sobj_affine_invert(m, back)) return;
  double ox, oy;
  apply(back, double(*x) + 0.5, double(*y) + 0.5, &ox, &oy);
  *x = static_cast<float>(ox - 0.5);
  *y = static_cast<float>(oy - 0.5);
  if (radius) *radius = static_cast<float>(*radius * std::sqrt(std::fabs(back[0] * back[3] - back[1] * back[2])));
}
