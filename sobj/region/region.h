// Span regions: the integer pixels that a closed shape covers, held as pixel rectangles in
// y-x banded order, with union, subtraction, the ellipse and polygon rasterisers and the
// conversion back to outline vertices.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/block.h"
#include "util/rect.h"

// A region's rectangles (IRect: left <= x < right, top <= y < bottom) are never empty.

// Band invariant: rectangles sorted by top, then left; one band shares top and bottom; the
// rectangles of a band neither overlap nor touch; vertically adjacent equal bands are one band.
struct Region {
  uint32_t count = 0;           // rectangles in use
  IRect* rects = nullptr;  // the rectangles in use (the buffer; null after a failed rebuild)
  uint32_t bytes = 0;           // capacity in bytes
  IRect* buffer = nullptr; // owned rectangle buffer
  uint32_t capacity = 0;        // capacity in rectangles
  IRect extents{};         // bounding rectangle; all 0 when empty
  uint32_t flags = 0;           // bit 0: record allocated here; second byte: shape code
  int32_t originX = 0;          // subtracted from floored polygon coordinates
  int32_t originY = 0;
  float originFX = 0.0f;        // subtracted from ellipse corner coordinates
  float originFY = 0.0f;
};

constexpr uint32_t kRegionOwned = 0x1;        // the record itself came from the region heap
constexpr uint32_t kRegionNewFlags = 0x101;   // a record made here: owned, shape code 1

// Shape codes (second byte of the flags word).
constexpr uint32_t kRegionShapeAlgebra = 1;   // emptied or rebuilt by the rectangle algebra
constexpr uint32_t kRegionShapeRect = 2;      // a rasteriser produced exactly one rectangle
constexpr uint32_t kRegionShapePolygon = 8;   // the polygon rasteriser produced several
constexpr uint32_t kRegionShapeEllipse = 12;  // the ellipse rasteriser finished

// Fill modes of RegionFillPolygon.
constexpr int kRegionWinding = 2;  // non-zero winding rule; any other value: even-odd
constexpr int kRegionEvenOdd = 1;

// Rectangles beyond this would not fit the 32-bit byte capacity.
constexpr uint32_t kRegionMaxRects = 0x0FFFFFFF;

inline uint32_t RegionShape(const Region* r) { return (r->flags >> 8) & 0xff; }
inline void RegionSetShape(Region* r, uint32_t code) { r->flags = (r->flags & ~0xff00u) | ((code & 0xff) << 8); }

// Record life. RegionFree releases the buffer and, for a record made here, the record itself;
// an embedded record is left zeroed except for its flags.
Region* __region_new(uint32_t room);
void RegionFree(Region* r);
// Count 0, extents 0, shape code 1; the buffer is kept.
void RegionEmpty(Region* r);
// Makes room for n rectangles without keeping the contents; 1 or 0 (the old buffer is kept).
int __region_reserve(Region* r, uint64_t n);
// Makes room for n rectangles keeping those in use; 1 or 0 (the region unchanged).
int __region_grow(Region* r, uint64_t n);

// A copy for use as an operand of the algebra: buffer of exactly count rectangles, flags 0x101,
// origins not copied. Null when an allocation fails.
Region* RegionClone(const Region* src);
// dst becomes a copy of src (shape code 1); a failed growth empties dst; 1 or 0.
int RegionCopy(Region* dst, const Region* src);
void RegionExtents(Region* r);

// The algebra; result may be any of the operands. 1, or 0 after a reported allocation failure
// (the result then holds what was written, still banded).
int RegionUnion(Region* result, const Region* a, const Region* b);
int RegionSubtract(Region* result, const Region* minuend, const Region* subtrahend);
int RegionAddRect(Region* r, const IRect& rect);

// The rounded box of the given ellipse size inside the box of the two corners (width and height
// equal to the box give the inscribed ellipse). A null region is allocated (flags 0x101).
Region* RegionEllipse(Region* r, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int64_t width, int64_t height);

// Closed polygons of f32 (x, y) points, all polygons one after the other, counts[i] points each.
Region* RegionFillPolygon(Region* r, const float* points, const uint32_t* counts, uint32_t polygons, int mode);

// The outline of a region as f32 (x, y) vertices: down the right side, up the left side.
int RegionToVertex2D(DataBlockE* block, const Region* r);
// One vertex per band and side, at the band's middle row.
int RegionToVertex2DStrip(DataBlockE* block, const Region* r);

// The kinds' fill operations over an object's vertex block (f32 pairs, element size in floats).
// Rect and Polygon: the non-zero polygon of all vertices; fewer than 2 empty the region (0).
int __sobj_fill_polygon(Region* r, const DataBlockE* vertices);
// Circle and Ellipse: the ellipse inside vertex 0 and vertex 1 (vertex 2 from 3 vertices on),
// corners less the float origin, rounded up.
int __sobj_fill_ellipse(Region* r, const DataBlockE* vertices);
