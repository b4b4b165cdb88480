// The slice workers' view of a vector object: trace and band of a line object, region and
// background of an area object, all in image pixels.
#include "proc/cell/slice_object.h"

#include <algorithm>
#include <cmath>

#include "sobj/host.h"
#include "sobj/object.h"
#include "sobj/twin.h"

namespace {

int32_t floorPixel(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return static_cast<int32_t>(std::floor(v));
}

// The band box (the box while there is no band) as pixel corners.
SliceCorners cornersOf(const SobjRecord* o, const int32_t origin[2]) {
  const double* b = (o->bandBox[2] != 0.0 || o->bandBox[3] != 0.0) ? o->bandBox : o->box;
  const double x = b[0] + origin[0], y = b[1] + origin[1];
  return {floorPixel(x), floorPixel(y), floorPixel(x + b[2]), floorPixel(y + b[3])};
}

// The layer's image origin: object coordinates plus the origin are the cell's pixels.
void originOf(const SobjRecord* o, int32_t out[2]) {
  out[0] = out[1] = 0;
  const SobjHost& h = __sobj_host();
  if (o->layer && !h.layerOrigin(o->layer, out)) out[0] = out[1] = 0;
}

// Trace points per path segment: PolyLine traces each segment at unit steps along its major
// axis (its end point left to the next segment); a Curve's path points are its trace.
bool makeRuns(const SobjRecord* o, const float* path, uint32_t segments, DataBlock* runs) {
  const uint64_t bytes = uint64_t{segments} * sizeof(uint32_t);
  if (!(runs->base && bytes <= runs->capacity) && !__BlockAlloc(runs, bytes ? bytes : sizeof(uint32_t))) return false;
  runs->data = runs->base;
  auto* r = static_cast<uint32_t*>(runs->data);
  for (uint32_t i = 0; i < segments; ++i) {
    if (o->kind != kSobjPolyLine) {
      r[i] = 1;
      continue;
    }
    const float dx = std::fabs(path[2 * i + 2] - path[2 * i]), dy = std::fabs(path[2 * i + 3] - path[2 * i + 1]);
    const float m = dx > dy ? dx : dy;
    r[i] = m < 4294967295.0f ? static_cast<uint32_t>(m) : UINT32_MAX;
  }
  runs->count = segments;
  return true;
}

}  // namespace

bool __slice_obj_profile(SobjRecord* object, SliceProfileShape* shape, SliceCorners* corners, DataBlock* runs) {
  *shape = SliceProfileShape{};
  const SobjRecord* o = __sobj_data_of(object);
  const DataBlock& trace = o->kind == kSobjPolyLine ? static_cast<const DataBlock&>(o->points)
                                                    : static_cast<const DataBlock&>(o->image.path);
  if (!trace.count || !trace.data || !o->vertices.count || !o->vertices.data) return false;
  shape->points = static_cast<const float*>(trace.data);
  shape->count = trace.count;
  const auto* first = static_cast<const float*>(o->vertices.data);
  int32_t origin[2];
  originOf(object, origin);
  shape->offX = first[0] + static_cast<float>(origin[0]);
  shape->offY = first[1] + static_cast<float>(origin[1]);
  *corners = cornersOf(o, origin);
  const SobjBandStyle& bs = o->bandStyle;
  if (!bs.widthLess1) return true;
  shape->forward = static_cast<int32_t>(bs.inner > INT32_MAX ? INT32_MAX : bs.inner);
  shape->backward = static_cast<int32_t>(bs.outer > INT32_MAX ? INT32_MAX : bs.outer);
  const DataBlock3& path = o->image.path;
  const uint32_t segments = path.count > 1 ? path.count - 1 : 0;
  if (bs.editMode == 3 && path.area2 && segments && makeRuns(o, static_cast<const float*>(path.data), segments, runs)) {
    shape->steps = static_cast<const float*>(path.area2);
    shape->runs = static_cast<const uint32_t*>(runs->data);
    shape->runCount = segments;
  } else {
    shape->steps = o->image.direction;
  }
  shape->band = true;
  return true;
}

bool __slice_obj_area(SobjRecord* object, SliceArea* area, SliceCorners* corners) {
  *area = SliceArea{};
  const SobjRecord* o = __sobj_data_of(object);
  const Region& r = o->image.fillRegion;
  if (!r.count || !r.rects) return false;
  area->rects = r.rects;
  area->count = r.count;
  area->bounds = r.extents;
  int32_t origin[2];
  originOf(object, origin);
  area->dx = static_cast<int32_t>(std::clamp<int64_t>(int64_t{r.originX} + origin[0], INT32_MIN, INT32_MAX));
  area->dy = static_cast<int32_t>(std::clamp<int64_t>(int64_t{r.originY} + origin[1], INT32_MIN, INT32_MAX));
  const Region& bg = o->image.bandRegion;
  if (o->bandStyle.widthLess1 && bg.count && bg.rects) {
    area->background = bg.rects;
    area->backgroundCount = bg.count;
  }
  *corners = cornersOf(o, origin);
  return true;
}

// Kept in the data's pixels: the drawing puts it into the object's pixels of the moment, so a
// zoom after the sampling moves it with the picture.
void __slice_obj_marker(SobjRecord* o, float x, float y, float fwhm) {
  o->marker[0] = x;
  o->marker[1] = y;
  o->marker[2] = fwhm;
}

void __slice_obj_marker_clear(SobjRecord* o) { o->marker[0] = -1.0f; }

bool __slice_obj_picture_size(const SobjRecord* o, int32_t out[2]) {
  const SobjHost& h = __sobj_host();
  int32_t size[2] = {0, 0};
  if (!o || !o->layer || !h.dataSize(o->layer, size) || size[0] <= 0 || size[1] <= 0) return false;
  out[0] = size[0];
  out[1] = size[1];
  return true;
}
