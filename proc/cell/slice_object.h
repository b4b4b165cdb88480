// What the slice workers read of a vector object, and the marker they write back.
#pragma once

#include <cstdint>

#include "proc/slice/slice_profile.h"
#include "proc/slice/slice_stat.h"
#include "util/block.h"

struct SobjRecord;

// The object's corners in image pixels: the start corner, then the end corner.
struct SliceCorners {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Both read the object in the data's pixels (its twin, brought up to date, where the view
// draws the picture's geometry itself).
// The trace, its offset and the band of a line object. Band runs of per-segment normals are
// made in `runs` (grown only). False when the object has no trace.
bool __slice_obj_profile(SobjRecord* o, SliceProfileShape* shape, SliceCorners* corners, DataBlock* runs);
// The region, its offset and the background rectangles of an area object. False without a
// region rectangle.
bool __slice_obj_area(SobjRecord* o, SliceArea* area, SliceCorners* corners);
// The statistics marker: centre (x < 0: none) and the FWHM as its radius, found in the data's
// pixels and kept in the object's.
void __slice_obj_marker(SobjRecord* o, float x, float y, float fwhm);
void __slice_obj_marker_clear(SobjRecord* o);
// The size of the picture the object lies on when its view shows a resampled picture (the
// objects' pixels are then that picture's); false when the data's own description holds it.
bool __slice_obj_picture_size(const SobjRecord* o, int32_t out[2]);
