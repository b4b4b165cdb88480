// The area kinds' fill operations: a region from an object's vertex block.
#include <cmath>
#include <vector>

#include "sobj/region/path_blocks.h"
#include "sobj/region/region.h"
#include "util/numconv.h"

namespace {

int32_t ceilCorner(float v, float origin) { return satTrunc<int32_t>(std::ceil(static_cast<double>(v - origin))); }

}  // namespace

int __sobj_fill_polygon(Region* r, const DataBlockE* vertices) {
  if (!vertices || vertices->count < 2 || !vertices->data) {
    RegionEmpty(r);
    return 0;
  }
  const uint32_t n = vertices->count;
  const uint32_t counts[1] = {n};
  // Elements of at most two components are read in place as x,y float pairs; wider elements are
  // copied out pair by pair below.
  if (vertices->elemSize <= 2)
    return RegionFillPolygon(r, static_cast<const float*>(vertices->data), counts, 1, kRegionWinding) ? 1 : 0;
  std::vector<float> packed(2 * size_t{n});  // wider vertices: the rasteriser reads plain pairs
  for (uint32_t i = 0; i < n; ++i) {
    packed[2 * size_t{i}] = __sobj_point_at(vertices, i)[0];
    packed[2 * size_t{i} + 1] = __sobj_point_at(vertices, i)[1];
  }
  return RegionFillPolygon(r, packed.data(), counts, 1, kRegionWinding) ? 1 : 0;
}

int __sobj_fill_ellipse(Region* r, const DataBlockE* vertices) {
  if (!vertices || vertices->count < 2 || !vertices->data) {
    RegionEmpty(r);
    return 0;
  }
  const float* c1 = __sobj_point_at(vertices, 0);
  // With three or more vertices the opposite corner is vertex 2, otherwise vertex 1.
  const float* c2 = __sobj_point_at(vertices, vertices->count < 3 ? 1 : 2);
  const int32_t x0 = ceilCorner(c1[0], r->originFX), y0 = ceilCorner(c1[1], r->originFY);
  const int32_t x1 = ceilCorner(c2[0], r->originFX), y1 = ceilCorner(c2[1], r->originFY);
  // The signed corner differences become the rounding size, whose magnitude RegionEllipse caps at
  // the box.
  return RegionEllipse(r, x0, y0, x1, y1, int64_t{x1} - x0, int64_t{y1} - y0) ? 1 : 0;
}
