// Bounding boxes of vertex arrays and the mapping of vertices from one box onto another.
#include <cfloat>

#include "sobj/region/geom.h"

namespace {

// A vertex counts as selected only when a selection array exists and its byte for i is non-zero;
// with no array, nothing is selected.
bool isSelected(const GeomVertexArray* v, uint32_t i) { return v->selected && v->selected[i] != 0; }

// Strides below 2 are read as 2, so vertex i always starts at float i * stride and holds at least
// x and y.
uint32_t strideOf(const GeomVertexArray* v) { return v->stride < 2 ? 2 : v->stride; }

// Needs count >= 1 and a non-null p, because the box is seeded from point 0. Example: points (3,
// 5) and (1, 8) give x 1, y 5, w 2, h 3.
void boxOfPoints(const float* p, uint32_t count, uint32_t stride, GeomBox* box) {
  float x0 = p[0], y0 = p[1], x1 = p[0], y1 = p[1];
  for (uint32_t i = 1; i < count; ++i) {
    const float* q = p + uint64_t{i} * stride;
    if (q[0] < x0) x0 = q[0];
    if (q[0] > x1) x1 = q[0];
    if (q[1] < y0) y0 = q[1];
    if (q[1] > y1) y1 = q[1];
  }
  *box = GeomBox{x0, y0, static_cast<double>(x1 - x0), static_cast<double>(y1 - y0)};
}

// The vertices the mapping writes: all, or the selected ones.
template <typename Fn>
void eachTarget(GeomVertexArray* obj, const float* src, bool selectedOnly, Fn fn) {
  const uint32_t stride = strideOf(obj);
  // A negative selectedCount means no selection is in force, so every vertex is mapped even when
  // selectedOnly is asked for.
  const bool onlySelected = selectedOnly && obj->selectedCount >= 0;
  for (uint32_t i = 0; i < obj->count; ++i) {
    if (onlySelected && !isSelected(obj, i)) continue;
    // src is read with obj's stride and vertex order, and the result goes to obj->data, so src can
    // hold the unmoved positions.
    const float* s = src + uint64_t{i} * stride;
    float* d = obj->data + uint64_t{i} * stride;
    fn(s[0], s[1], d);
  }
}

// The vertices lie on a line: size changes become a shear or a stretch along that line.
void mapFlat(GeomVertexArray* obj, const float* src, const GeomBox& n, const GeomBox& o, bool selectedOnly) {
  const double dx = n.x - o.x, dy = n.y - o.y;
  const bool dw = n.w != o.w, dh = n.h != o.h;
  // An unchanged box writes nothing, so data keeps whatever it holds even where it differs from
  // src.
  if (!dw && !dh && dx == 0 && dy == 0) return;
  eachTarget(obj, src, selectedOnly, [&](float x, float y, float* d) {
    double nx = x + dx, ny = y + dy;
    if (dw) {
      // For a vertical line (o.w 0, o.h not 0), a width change moves x in proportion to the
      // distance down the line. Example: o = (0, 0, 0, 10) and n.w = 4 move a vertex at y 5 by 5 *
      // 4 / 10 = 2. For a horizontal line, x is stretched by the width ratio.
      if (o.h != 0)
        nx += (y - o.y) * ((n.w - o.w) / o.h);
      else if (o.w != 0)
        nx += (x - o.x) * (n.w - o.w) / o.w;
    }
    if (dh) {
      if (o.w != 0)
        ny += (x - o.x) * (n.h - o.h) / o.w;
      else if (o.h != 0)
        ny += (y - o.y) * (n.h - o.h) / o.h;
    }
    d[0] = static_cast<float>(nx);
    d[1] = static_cast<float>(ny);
  });
}

}  // namespace

// Only tightly packed pairs are read. Null points or count 0 leave box untouched.
void geomBBoxF32(const float* points, uint32_t count, GeomBox* box) {
  if (!points || count == 0) return;
  boxOfPoints(points, count, 2, box);
}

void geomBBoxSelected(const GeomVertexArray* v, GeomBox* box) {
  // No selection, no vertices or no data leave box as it was.
  if (v->selectedCount == 0 || v->count == 0 || !v->data) return;
  const uint32_t stride = strideOf(v);
  if (v->selectedCount < 0) {
    boxOfPoints(v->data, v->count, stride, box);
    return;
  }
  if (v->selectedCount == 1) {
    // A single selection is read through `only` instead of scanning; an index out of range leaves
    // box untouched.
    if (v->only < 0 || static_cast<uint32_t>(v->only) >= v->count) return;
    const float* p = v->data + uint64_t(v->only) * stride;
    *box = GeomBox{p[0], p[1], 0, 0};
    return;
  }
  // The maxima start at the most negative float, so that boxes left of or above the origin
  // keep their true extent.
  float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
  // If the selection array marks nothing, any stays false and box is left unchanged.
  bool any = false;
  for (uint32_t i = 0; i < v->count; ++i) {
    if (!isSelected(v, i)) continue;
    const float* p = v->data + uint64_t{i} * stride;
    any = true;
    if (p[0] < x0) x0 = p[0];
    if (p[0] > x1) x1 = p[0];
    if (p[1] < y0) y0 = p[1];
    if (p[1] > y1) y1 = p[1];
  }
  if (any) *box = GeomBox{x0, y0, static_cast<double>(x1 - x0), static_cast<double>(y1 - y0)};
}

void geomVertexRescale(GeomVertexArray* obj, const float* src, const GeomBox* newBox, const GeomBox* oldBox,
                       int selectedOnly) {
  if (!obj || !obj->data || !src || !newBox || !oldBox) return;
  const GeomBox& o = *oldBox;
  const GeomBox& n = *newBox;
  // A zero-width or zero-height old box cannot be divided by, so it goes to the line mapping.
  if (o.w == 0 || o.h == 0) {
    mapFlat(obj, src, n, o, selectedOnly != 0);
    return;
  }
  // Example: o = (10, 10, 20, 20) and n = (10, 10, 40, 20) give sx 2, sy 1, dx = dy = 0. Vertex
  // (15, 12) gives rx 5 and maps to (10 + 10, 12) = (20, 12).
  const float dx = static_cast<float>(n.x != o.x ? n.x - o.x : 0.0);
  const float dy = static_cast<float>(n.y != o.y ? n.y - o.y : 0.0);
  const float sx = static_cast<float>(n.w != o.w ? n.w / o.w : 1.0);
  const float sy = static_cast<float>(n.h != o.h ? n.h / o.h : 1.0);
  const float ox = static_cast<float>(o.x), oy = static_cast<float>(o.y);
  eachTarget(obj, src, selectedOnly != 0, [&](float x, float y, float* d) {
    const float rx = x - ox, ry = y - oy;
    // Skipping the multiply when the scale is 1 keeps that coordinate bit-for-bit as it was.
    d[0] = ((sx == 1.0f ? rx : rx * sx) + ox) + dx;
    d[1] = ((sy == 1.0f ? ry : ry * sy) + oy) + dy;
  });
}
