// Small plane geometry of the vector objects and the views: segment and rectangle clipping to an
// image, box intersection, bounding boxes and mapping vertices from one box onto another.
#pragma once

#include <cstdint>

struct GeomBox {
  double x, y, w, h;  // left, top, width, height
};

// Two corners as given, not reordered (so not an IRect, whose right lies beyond its left): the
// clip below keeps an inverted rectangle inverted.
struct GeomIRect {
  int32_t x0, y0, x1, y1;
};

struct GeomISize {
  int32_t w, h;
};

struct GeomPoint {
  double x, y;
};

// An object's vertex array as these operations see it.
struct GeomVertexArray {
  uint32_t count = 0;
  float* data = nullptr;
  uint32_t stride = 2;          // floats per vertex
  uint8_t* selected = nullptr;  // one selection byte per vertex
  int32_t only = 0;             // index of the only selected vertex
  int32_t selectedCount = 0;    // negative: all selected; 0: none
};

// Clips the segment to [0, w) x [0, h) keeping its pixel phase along the major axis. 1 with the
// ends moved onto the part inside, 0 when nothing lies inside.
int geomLineClip(GeomPoint* p0, GeomPoint* p1, double w, double h);

// Clamps the rectangle to the image in place; 0 when it is rejected or left empty.
int geomRectClip(GeomIRect* r, const GeomISize* size);

// a becomes its intersection with b (1); 0 with a's width and height set to 0.
int geomRectIntersect(GeomBox* a, const GeomBox* b);

// Bounding box of f32 (x, y) pairs; callers pass at least one point.
void geomBBoxF32(const float* points, uint32_t count, GeomBox* box);

// Bounding box of the selected vertices; none selected leaves the box unchanged.
void geomBBoxSelected(const GeomVertexArray* v, GeomBox* box);

// Maps the source vertices from the old box onto the new one into the object's array (all of
// them, or the selected ones when selectedOnly is set and not all are selected).
void geomVertexRescale(GeomVertexArray* obj, const float* src, const GeomBox* newBox, const GeomBox* oldBox,
                       int selectedOnly);
