// Vector objects: the record of one shape drawn over an image view, its thirteen kinds with
// their per-kind operations and vertex counts, roles, naming, serial numbers and reference
// counting.
#pragma once

#include <cstdint>

#include "sobj/region/region.h"
#include "sobj/style.h"
#include "util/block.h"
#include "util/xstr.h"

struct Cell;
struct DrawLayer;
struct SobjSet;
struct gWgt;
struct SobjRecord;

enum SobjKind : int32_t {
  kSobjPoint = 0,
  kSobjPolyLine = 1,
  kSobjCurve = 2,
  kSobjRect = 3,
  kSobjCircle = 4,
  kSobjEllipse = 5,
  kSobjPolygon = 6,
  kSobjSimplex = 7,
  kSobjEllipseAT = 8,
  kSobjQuads = 9,
  kSobjArc = 10,
  kSobjEllipseSeg = 11,
  kSobjEllipseATSeg = 12,
};
constexpr int32_t kSobjKinds = 13;
// Name counters exist for one kind more than the table holds.
constexpr int32_t kSobjNameCounters = 14;

// Roles (the class field).
constexpr int32_t kSobjClassNone = 0;
constexpr int32_t kSobjClassPoints = 1;   // one Point object per set collects the points
constexpr int32_t kSobjClassProfile = 2;  // the slice cell samples along the object
constexpr int32_t kSobjClassAverage = 3;  // the slice cell averages over its area

constexpr uint32_t kSobjNameMax = 254;
constexpr const char* kSobjAllocTag = "[sobj]:";
constexpr const char* kSobjKindUnknown = "unkn";

// Update reasons (second argument of update and project).
constexpr int kSobjUpdateFull = 0;
constexpr int kSobjUpdateBoxOnly = 2;   // areas: no measure, regions or band
constexpr int kSobjUpdateNone = 3;
constexpr int kSobjUpdateKeepBox = 4;
constexpr int kSobjUpdateKeepCentre = 8;
constexpr int kSobjUpdateBand = 9;      // and above: the band part only

// Region flags word after a clear: low byte kept, bit 0x100 added.
constexpr uint32_t kSobjRegionCleared = 0x100;
constexpr uint32_t kSobjRegionBandCut = 0x800;  // a band region with the fill cut out

// A view of the object's derived geometry: in image coordinates, or the window-space copy.
struct SobjView {
  float direction[2] = {0.0f, 0.0f};  // band direction
  DataBlockE band;                    // band outline vertices, relative to the first vertex
  DataBlock3 path;                    // traced path / outline (image), vertices (window)
  Region bandRegion;
  Region fillRegion;                  // origin words: the integer anchor
};

// Edit modes: how a line's band gets its direction; for Rect and Ellipse, 1 takes the
// axis-aligned pair of operations.
constexpr int32_t kSobjBandPerpendicular = 0;  // across the first segment that has a length
constexpr int32_t kSobjBandAxis = 1;           // across it, along an axis
constexpr int32_t kSobjBandHandle = 2;         // as the band handle set it
constexpr int32_t kSobjBandNormals = 3;        // the path's normals at each vertex
constexpr int32_t kSobjBandDragged = 4;        // as a drag set it, no handle shown

struct SobjBandStyle {
  uint32_t widthLess1 = 0;  // inner + outer - 1; 0: no band
  uint32_t inner = 0;       // on the side the direction points to
  uint32_t outer = 0;
  int32_t editMode = 0;
  int32_t splitMode = 0;
};

using SobjUpdateFn = int (*)(SobjRecord* o, int reason);
using SobjTraceFn = int (*)(SobjRecord* o);
// Area kinds: (Region*, const DataBlockE* vertices, style); line kinds: (DataBlockE* samples,
// DataBlock3* path, style).
using SobjFillFn = int (*)(void* out, void* vertices, const SobjStyle* style);
using SobjProjectFn = int (*)(SobjRecord* o, int reason);

// Allocated zero-filled on a 32-byte boundary; the field order follows its description.
struct SobjRecord {
  Cell* owner;          // the slice cell holding the object as a task
  DrawLayer* layer;     // the layer the object lies on
  SobjSet* set;
  gWgt* widget;
  SobjUpdateFn update;
  SobjTraceFn trace;
  SobjFillFn fill;
  SobjProjectFn project;
  int32_t kind;
  SobjStyle style;
  double box[4];        // x, y (minima), width, height (extents)
  double bandBox[4];
  uint32_t absolute;    // the centre is kept, not recomputed from the box
  double centre[2];
  int32_t pixelBox[4];
  uint32_t components;  // floats per vertex: always 2
  DataBlockE points;    // PolyLine: unit-step points relative to the first vertex
  DataBlockMask vertices;  // f32 (x, y) in image coordinates, one selection byte each
  int32_t currentVertex;
  int32_t selected;     // -1: all
  SobjView image;
  SobjBandStyle bandStyle;
  double measure;
  float marker[3];      // statistics marker: centre x, y, radius in the data's pixels; x < 0: none
  DataBlockMask editCopy;
  int32_t winRect[4];   // left, top, right, bottom in window pixels
  SobjView* activeBand;
  Region* activeRegion;
  float firstWin[2];
  DataBlockE winPoints; // line kinds: samples along the path
  SobjView window;
  uint32_t inherited;   // passed on to the object that becomes current; its own label mode
  int32_t cls;          // role
  XStr name;
  uint32_t serial;
  int32_t refs;         // holders beyond the first; 0 and 1 both mean one
  SobjRecord* twin;     // the same shape in the data's pixels when they are not the view's (twin.h)
};

// Kind table queries.
const char* __sobj_kind_name(int32_t kind);
uint32_t __sobj_min_vertices(int32_t kind);
uint32_t __sobj_fixed_vertices(int32_t kind);
uint32_t __sobj_default_band(int32_t kind);
inline bool __sobj_is_line_kind(int32_t kind) {
  return kind == kSobjPolyLine || kind == kSobjCurve || (kind >= kSobjSimplex && kind <= kSobjEllipseATSeg);
}
inline bool __sobj_is_box_kind(int32_t kind) {
  return kind == kSobjRect || kind == kSobjCircle || kind == kSobjEllipse;
}
inline bool __sobj_is_area_kind(int32_t kind) { return __sobj_is_box_kind(kind) || kind == kSobjPolygon; }
// Whether the role allows the kind.
bool __sobj_class_allows(int32_t cls, int32_t kind);

// Life.
SobjRecord* __sobj_create(int32_t kind);
int __sobj_set_name(SobjRecord* o, int numbered);
void __sobj_addref(SobjRecord* o);
void __sobj_release(SobjRecord* o);
// Clears the holder and releases the object it pointed to.
void __sobj_holder_release(SobjRecord** holder);

// Per-kind operations: installs the kind's pair and applies the edit mode (its result).
int __sobj_kind_methods(SobjRecord* o, uint32_t* bandWidth);
int __sobj_edit_mode_apply(SobjRecord* o, int32_t mode);
// Clears the cached band and path data of both views (memory kept).
void __sobj_cache_clear(SobjRecord* o);
// Every vertex selected (the selection count -1: all), or none.
void __sobj_select_all(SobjRecord* o);
void __sobj_select_none(SobjRecord* o);
int __sobj_band_width_set(SobjBandStyle* bs, uint32_t width, SobjView* view);
void __sobj_band_clear(SobjView* v);
void __sobj_region_clear(Region* r);

// The kind the role switch moves the object to, or -1.
int32_t __sobj_class_of(const SobjRecord* o);

// Box derived values.
void __sobj_centre_from_box(SobjRecord* o);
void __sobj_pixel_box(SobjRecord* o);

// Process-wide counters, for tests.
void __sobj_counters_reset();
