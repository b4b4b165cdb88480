// Per-kind geometry: the band, its direction and outline, and the transform of image points into
// window points through a layer's view geometry.
#pragma once

#include <cstdint>

#include "sobj/host.h"
#include "sobj/object.h"

constexpr const char* kSobjErrVertex = "vertex";
constexpr const char* kSobjErrPoints = "points";
constexpr const char* kSobjErrVector = "vector";
constexpr const char* kSobjErrOutVertex = "out vertex";

// Band direction by the edit mode; 1 when the band has a direction.
int __sobj_band_direction(SobjView* v, const SobjBandStyle* bs, SobjRecord* o, const SobjStyle* style);
// Stores the vector scaled to the style's direction length; a zero vector clears the band (0).
int __sobj_band_dir_set(SobjView* v, const float vec[2], const SobjStyle* style);
// The band handle: direction and width from the drag vector; 1 when either changed.
int __sobj_band_dir_drag(SobjView* v, SobjBandStyle* bs, const float vec[2], const SobjStyle* style);
int __sobj_band_normals(SobjView* v, const SobjStyle* style);
// Band outlines relative to the first point: quads per segment, a strip along a path, the ring
// of an area's two corners.
int __sobj_band_quads(SobjView* v, const SobjBandStyle* bs, const DataBlockE* vertices);
int __sobj_band_strip(SobjView* v, const SobjBandStyle* bs, const DataBlockE* path);
int __sobj_band_strip_rel(SobjView* v, const SobjBandStyle* bs, const DataBlockE* path);
int __sobj_band_box(SobjView* v, const SobjBandStyle* bs, const DataBlockE* vertices);

