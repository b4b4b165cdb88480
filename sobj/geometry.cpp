// Per-kind geometry: what update derives from the vertices in image space (box, path, measure,
// regions, band) and what project makes of it in window space.
#include "sobj/geometry.h"

#include <cmath>
#include <cstring>

#include "sobj/host.h"
#include "sobj/region/curve.h"
#include "sobj/region/geom.h"
#include "sobj/region/path.h"
#include "sobj/region/path_blocks.h"
#include "sobj/twin.h"
#include "util/log.h"
#include "util/numconv.h"

namespace {

// Squared lengths within this of 1 count as unit and are not rescaled.
constexpr float kUnitTolerance = 2.384185933124172e-7f;
// Squared lengths below this are treated as zero length.
constexpr float kTinySquare = 1.175494351e-38f;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kSqrt2 = 1.4142135623730951;

// Floors before converting, so -0.5 becomes -1 rather than 0.
int32_t floorI(double v) { return satTrunc<int32_t>(std::floor(v)); }

const float* vtx(const SobjRecord* o, uint32_t i) { return __sobj_point_at(&o->vertices, i); }

// The box of a point block (packed or strided); an empty block gives an empty box at (0, 0).
void stridedBox(const DataBlockE* b, double* box) {
  const uint32_t n = b->count;
  if (!n || !b->data) {
    box[0] = box[1] = box[2] = box[3] = 0.0;
    return;
  }
  // Starts from the first point and widens with fmin/fmax, so box[2] and box[3] are never
  // negative. Example: points (3,5) and (1,9) give box (1,5,2,4).
  double x0 = __sobj_point_at(b, 0)[0], y0 = __sobj_point_at(b, 0)[1], x1 = x0, y1 = y0;
  for (uint32_t i = 1; i < n; ++i) {
    const float* p = __sobj_point_at(b, i);
    x0 = std::fmin(x0, p[0]);
    x1 = std::fmax(x1, p[0]);
    y0 = std::fmin(y0, p[1]);
    y1 = std::fmax(y1, p[1]);
  }
  box[0] = x0;
  box[1] = y0;
  box[2] = x1 - x0;
  box[3] = y1 - y0;
}

void vertexBox(SobjRecord* o) { stridedBox(&o->vertices, o->box); }

// Absolute product of the x and y distances between the first two vertices, subtracted in double;
// fewer than two vertices gives 0. Example: (1,1) and (4,3) give 3×2=6.
double firstTwoProduct(const SobjRecord* o) {
  if (o->vertices.count < 2) return 0.0;
  const double dx = double{vtx(o, 1)[0]} - vtx(o, 0)[0];
  const double dy = double{vtx(o, 1)[1]} - vtx(o, 0)[1];
  return std::fabs(dx * dy);
}

// Sums segment lengths and skips repeated points. Axis-aligned and 45-degree segments take direct
// formulas instead of sqrt. Example: (0,0)→(3,3) adds 3·√2 ≈ 4.243.
double pathLength(const DataBlock3* path) {
  double len = 0.0;
  for (uint32_t i = 1; i < path->count; ++i) {
    const float* a = __sobj_point_at(path, i - 1);
    const float* b = __sobj_point_at(path, i);
    const double dx = double{b[0]} - a[0], dy = double{b[1]} - a[1];
    if (dx == 0.0 && dy == 0.0) continue;
    if (dx == 0.0) {
      len += std::fabs(dy);
    } else if (dy == 0.0) {
      len += std::fabs(dx);
    } else if (std::fabs(dx) == std::fabs(dy)) {
      len += std::fabs(dx) * kSqrt2;
    } else {
      len += std::sqrt(dx * dx + dy * dy);
    }
  }
  return len;
}

// Where the data lie in other pixels than the object, the measure is the twin's: a line's
// length along its data pixels; an area's product of the twin's corners, or, when a turned view
// made the twin a polygon, the object's area carried over by the map's area factor.
void dataMeasure(SobjRecord* o, int reason) {
  // Box-only and band-or-later reasons leave the measure alone, as does a missing twin. For
  // differing kinds, the measure is scaled by |det| of the data map's 2×2 part (m[0] m[3] − m[1]
  // m[2]). Example: a map doubling both axes multiplies an area by 4.
  if (reason == kSobjUpdateBoxOnly || reason >= kSobjUpdateBand) return;
  const SobjRecord* t = __sobj_twin_update(o);
  if (!t) return;
  if (t->kind == o->kind) {
    o->measure = t->measure;
    return;
  }
  double m[6];
  const SobjHost& h = __sobj_host();
  if (h.dataMap(o->layer, m)) o->measure *= std::fabs(m[0] * m[3] - m[1] * m[2]);
}

// The band box: the band vertices' bounding box moved by the first vertex.
void bandBoxFrom(SobjRecord* o, const DataBlockE* pts) {
  stridedBox(pts, o->bandBox);
  // Band points are kept relative to the first vertex (see relPoint), so adding it back gives
  // image coordinates.
  o->bandBox[0] += vtx(o, 0)[0];
  o->bandBox[1] += vtx(o, 0)[1];
}

// Without a band the band box is the object's box.
void copyBox(SobjRecord* o) { std::memcpy(o->bandBox, o->box, sizeof o->box); }

// Forces two floats per point before reserving n points. On failure the count is zeroed, so the
// block holds no band, and an out-of-memory error is logged.
bool reserveBand(DataBlockE* b, uint64_t n) {
  if (b->elemSize != 2) b->elemSize = 2;
  if (!__sobj_points_reserve(b, n)) {
    b->count = 0;
    __clibError(kSobjErrVertex, kClibNoMemory);
    return false;
  }
  return true;
}

// Where the data lie in other pixels, the band the slice cell averages over is the twin's, in
// the data's pixels; the band drawn is that band put back into the object's pixels, so that
// what is shown is what is averaged (a 2x view shows a band twice as wide). base: the point
// the band vertices are relative to (floored: the floor of the first vertex); pixel: the
// vertices name pixels (line kinds).
bool bandFromTwin(SobjRecord* o, int reason, bool floored, bool pixel) {
  // False, leaving the band built from the object itself, unless there is a band width, a
  // non-box-only reason, vertices, a same-kind twin with vertices and at least 3 band points, and
  // an invertible data map. Band reasons refresh the twin first; other reasons reuse o->twin.
  if (!o->bandStyle.widthLess1 || reason == kSobjUpdateBoxOnly || !o->vertices.count) return false;
  const SobjRecord* t = reason >= kSobjUpdateBand ? __sobj_twin_update(o) : o->twin;
  if (!t || t->kind != o->kind || !t->vertices.count || t->image.band.count < 3) return false;
  double m[6], back[6];
  const SobjHost& h = __sobj_host();
  if (!h.dataMap(o->layer, m) || !__sobj_affine_invert(m, back)) return false;
  const uint32_t n = t->image.band.count;
  if (!reserveBand(&o->image.band, n)) return false;
  const auto baseOf = [floored](const SobjRecord* r, double* b) {
    const float* v = vtx(r, 0);
    b[0] = floored ? std::floor(double{v[0]}) : double{v[0]};
    b[1] = floored ? std::floor(double{v[1]}) : double{v[1]};
  };
  double tb[2], ob[2];
  baseOf(t, tb);
  baseOf(o, ob);
  // Each twin band point is made absolute with the twin's base, mapped by the inverse map and made
  // relative to the object's base. For pixel vertices the half-pixel shift maps pixel centres,
  // then is taken off again. Example: back scaling by 0.5, twin base (20,20), point (8,0), hp 0
  // give (14,10) before subtracting the object's base.
  const double hp = pixel ? 0.5 : 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    const float* q = __sobj_point_at(&t->image.band, i);
    const double x = tb[0] + q[0] + hp, y = tb[1] + q[1] + hp;
    float* d = __sobj_point_at(&o->image.band, i);
    d[0] = static_cast<float>(back[0] * x + back[2] * y + back[4] - hp - ob[0]);
    d[1] = static_cast<float>(back[1] * x + back[3] * y + back[5] - hp - ob[1]);
  }
  o->image.band.count = n;
  return true;
}

// Segment normals sit in the path block right after its n points, two floats each, and area2
// points at them (see __sobj_band_normals).
const float* normalAt(const DataBlock3* path, uint32_t seg) {
  return static_cast<const float*>(path->area2) + 2 * size_t{seg};
}

// ---------------------------------------------------------------- per-kind updates

int pointUpdate(SobjRecord* o, int reason) {
  // A full update only recomputes the pixel box. Keep-box also skips the selection bounds. Any
  // other reason sets the box to the bounds of the selected vertices, given the current vertex and
  // selected flag.
  if (reason == kSobjUpdateFull) {
    __sobj_pixel_box(o);
    return 1;
  }
  if (reason != kSobjUpdateKeepBox) {
    GeomVertexArray v{o->vertices.count, static_cast<float*>(o->vertices.data), 2, o->vertices.mask,
                      o->currentVertex, o->selected};
    GeomBox b{o->box[0], o->box[1], o->box[2], o->box[3]};
    geomBBoxSelected(&v, &b);
    o->box[0] = b.x;
    o->box[1] = b.y;
    o->box[2] = b.w;
    o->box[3] = b.h;
  }
  __sobj_pixel_box(o);
  return 1;
}

// kSobjUpdateNone does nothing. Reasons below band rebuild the box, the pixel box and the traced
// path, and set the measure to the path length. An empty path empties the band and returns 0; it
// zeroes the measure only when window points existed. Band reasons go straight to the band.
int lineUpdate(SobjRecord* o, int reason, bool curve) {
  if (reason == kSobjUpdateNone) return 0;
  if (reason < kSobjUpdateBand) {
    if (reason != kSobjUpdateKeepBox) vertexBox(o);
    __sobj_pixel_box(o);
    if (o->trace) o->trace(o);
    if (o->image.path.count == 0) {
      if (o->winPoints.count) {
        o->winPoints.count = 0;
        o->measure = 0.0;
      }
      o->image.band.count = 0;
      return 0;
    }
    o->measure = pathLength(&o->image.path);
  }
  bool band = false;
  // The band needs a direction first. Curves build a strip along the traced path; polylines build
  // one quad per vertex segment.
  if (o->bandStyle.widthLess1 && __sobj_band_direction(&o->image, &o->bandStyle, o, &o->style)) {
    band = curve ? __sobj_band_strip(&o->image, &o->bandStyle, &o->image.path)
                 : __sobj_band_quads(&o->image, &o->bandStyle, &o->vertices);
  }
  dataMeasure(o, reason);
  // A twin band, when there is one, overwrites the band just built.
  if (band) bandFromTwin(o, reason, false, true);
  // The band box comes from the band, else from a curve's path, else it is the vertex box.
  if (band) {
    bandBoxFrom(o, &o->image.band);
  } else if (curve && o->image.path.count) {
    bandBoxFrom(o, &o->image.path);
  } else {
    copyBox(o);
  }
  return o->project ? o->project(o, reason) : 1;
}

int polylineUpdate(SobjRecord* o, int reason) { return lineUpdate(o, reason, false); }
int curveUpdate(SobjRecord* o, int reason) { return lineUpdate(o, reason, true); }

enum class AreaBand { Ring, Rounded };

// The band of an area object as a rounded box around the fill region (edit mode 1).
void roundedBand(SobjRecord* o) {
  const int32_t w = satNarrow<int32_t>(o->bandStyle.widthLess1);
  Region* br = &o->image.bandRegion;
  RegionEmpty(br);
  const IRect& e = o->image.fillRegion.extents;
  // A fill region of zero height leaves the band region empty. Otherwise the band region is the
  // fill extents grown by w on every side. Example: extents (10,10)-(50,30) with w=4 give
  // (6,6)-(54,34). Its outline then becomes the band vertices.
  if (e.bottom - e.top != 0) {
    br->originFX = br->originFY = 0.0f;
    RegionEllipse(br, e.left - w, e.top - w, e.right + w, e.bottom + w, 2 * int64_t{w}, 2 * int64_t{w});
  }
  if (o->image.band.elemSize != 2) o->image.band.elemSize = 2;
  RegionToVertex2D(&o->image.band, br);
}

int areaUpdate(SobjRecord* o, int reason, bool ellipse, AreaBand bandKind) {
  if (reason == kSobjUpdateNone) return 0;
  Region* fr = &o->image.fillRegion;
  // The fill region's integer origin is the floored first vertex. Ellipses also keep the unfloored
  // origin and store an outline strip of the fill as their path. Box-only skips the measure and
  // the fill.
  if (reason < kSobjUpdateBand) {
    if (reason != kSobjUpdateKeepBox) vertexBox(o);
    __sobj_pixel_box(o);
    if (o->vertices.count) {
      fr->originX = floorI(vtx(o, 0)[0]);
      fr->originY = floorI(vtx(o, 0)[1]);
    }
    if (reason != kSobjUpdateBoxOnly) {
      // The measure is |dx dy| of the first two vertices for every area kind, a Polygon too:
      // the label's S= shows that product, not the polygon's area.
      const double p = firstTwoProduct(o);
      if (ellipse) {
        // p·π/4 is the area of an ellipse whose axes are the first two vertices' spans. Example:
        // spans 4 and 2 give 8·π/4 ≈ 6.283.
        o->measure = p != 0.0 ? p * kQuarterPi : 0.0;
        if (o->vertices.count) {
          fr->originFX = vtx(o, 0)[0];
          fr->originFY = vtx(o, 0)[1];
        }
      } else {
        o->measure = p;
      }
      if (o->fill) o->fill(fr, &o->vertices, &o->style);
      if (ellipse) {
        if (o->image.path.elemSize != 2) o->image.path.elemSize = 2;
        RegionToVertex2DStrip(&o->image.path, fr);
      }
    }
  }
  Region* br = &o->image.bandRegion;
  // Rounded uses roundedBand. Ring builds a four-point box from the first two vertices grown by
  // the width and fills it with the kind's fill function; failure empties the region. Either way
  // the band region takes the fill region's origin.
  if (o->bandStyle.widthLess1 && reason != kSobjUpdateBoxOnly) {
    if (bandKind == AreaBand::Rounded) {
      roundedBand(o);
    } else if (__sobj_band_box(&o->image, &o->bandStyle, &o->vertices)) {
      br->originX = br->originY = 0;
      br->originFX = br->originFY = 0.0f;
      if (o->fill) o->fill(br, &o->image.band, &o->style);
      // The ellipse ring's band is the outline of its region.
      if (ellipse) RegionToVertex2D(&o->image.band, br);
    } else {
      RegionEmpty(br);
      __sobj_region_clear(br);
    }
    br->originX = fr->originX;
    br->originY = fr->originY;
  }
  dataMeasure(o, reason);
  // The rounded band of a Rect lies relative to its fill region's integer anchor.
  if (bandFromTwin(o, reason, bandKind == AreaBand::Rounded && !ellipse, false)) {
    // A twin band replaces the region: it is refilled as a polygon with zero origins, then
    // anchored at the fill region's origin.
    RegionEmpty(br);
    br->originX = br->originY = 0;
    br->originFX = br->originFY = 0.0f;
    __sobj_fill_polygon(br, &o->image.band);
    br->originX = fr->originX;
    br->originY = fr->originY;
  }
  return o->project ? o->project(o, reason) : 1;
}

int rectUpdate(SobjRecord* o, int reason) { return areaUpdate(o, reason, false, AreaBand::Ring); }
int axisRectUpdate(SobjRecord* o, int reason) { return areaUpdate(o, reason, false, AreaBand::Rounded); }
int ellipseUpdate(SobjRecord* o, int reason) { return areaUpdate(o, reason, true, AreaBand::Ring); }
int boxEllipseUpdate(SobjRecord* o, int reason) { return areaUpdate(o, reason, true, AreaBand::Rounded); }
int emptyUpdate(SobjRecord*, int) { return 0; }

int polylineTrace(SobjRecord* o) { return __sobj_polyline_trace(&o->vertices, &o->image.path, &o->points); }
int curveTrace(SobjRecord* o) { return __sobj_curve_trace(&o->vertices, &o->image.path); }
int noTrace(SobjRecord*) { return 0; }

// The fill adapters take untyped pointers so that one SobjFillFn slot serves both regions and
// point blocks; pathFill writes window points from a path.
int polygonFill(void* out, void* vertices, const SobjStyle*) {
  return __sobj_fill_polygon(static_cast<Region*>(out), static_cast<const DataBlockE*>(vertices));
}
int ellipseFill(void* out, void* vertices, const SobjStyle*) {
  return __sobj_fill_ellipse(static_cast<Region*>(out), static_cast<const DataBlockE*>(vertices));
}
int pathFill(void* out, void* path, const SobjStyle* style) {
  return __sobj_path_fill(static_cast<DataBlockE*>(out), static_cast<DataBlock3*>(path), style);
}
int noFill(void*, void*, const SobjStyle*) { return 0; }

// ---------------------------------------------------------------- projections

void unproject(SobjRecord* o) {
  o->activeBand = nullptr;
  o->activeRegion = nullptr;
}

// The window rect is the union of a's extents and b's (when b has rects), shifted by the anchor.
// Example: a (0,0)-(10,5), b (-2,-2)-(12,7), anchor (100,50) give (98,48,112,57).
void regionRect(SobjRecord* o, const Region* a, const Region* b, int32_t ax, int32_t ay) {
  IRect e = a->extents;
  if (b && b->count) {
    e.left = std::min(e.left, b->extents.left);
    e.top = std::min(e.top, b->extents.top);
    e.right = std::max(e.right, b->extents.right);
    e.bottom = std::max(e.bottom, b->extents.bottom);
  }
  o->winRect[0] = e.left + ax;
  o->winRect[1] = e.top + ay;
  o->winRect[2] = e.right + ax;
  o->winRect[3] = e.bottom + ay;
}

// Objects are kept in the displayed picture's pixels and follow its geometry by having their
// vertices moved (sobj/draw/follow): image coordinates serve as window coordinates.
int lineProject(SobjRecord* o, int reason, bool curve) {
  // A curve needs two path points and a polyline one; otherwise the window points and active
  // pointers are cleared and 0 is returned.
  if (!o->layer || !o->owner || o->image.path.count < (curve ? 2u : 1u)) {
    o->winPoints.count = 0;
    unproject(o);
    return 0;
  }
  // A band needs a width and at least three band points. With a band, the window rect is the
  // floored band box; without one it is the pixel box.
  const bool hasBand = o->bandStyle.widthLess1 && o->image.band.count >= 3;
  o->firstWin[0] = vtx(o, 0)[0];
  o->firstWin[1] = vtx(o, 0)[1];
  // Box-only updates keep the previous window points.
  if (reason != kSobjUpdateBoxOnly && o->fill) o->fill(&o->winPoints, &o->image.path, &o->style);
  if (!hasBand) {
    std::memcpy(o->winRect, o->pixelBox, sizeof o->winRect);
  } else {
    o->winRect[0] = floorI(o->bandBox[0]);
    o->winRect[1] = floorI(o->bandBox[1]);
    o->winRect[2] = floorI(o->bandBox[0] + o->bandBox[2]);
    o->winRect[3] = floorI(o->bandBox[1] + o->bandBox[3]);
  }
  o->activeBand = hasBand ? &o->image : nullptr;
  o->activeRegion = nullptr;
  return 1;
}

int polylineProject(SobjRecord* o, int reason) { return lineProject(o, reason, false); }
int curveProject(SobjRecord* o, int reason) { return lineProject(o, reason, true); }

// The fill cut out of the image band region: the drawing fills the band's region and then the
// shape, both inverted, so an overlap would be inverted twice.
void cutImageBand(SobjRecord* o, int reason) {
  Region* br = &o->image.bandRegion;
  if (reason == kSobjUpdateBoxOnly || !o->bandStyle.widthLess1 || !br->count) return;
  RegionSubtract(br, br, &o->image.fillRegion);
  // The flag is set only when something of the band remains after the cut.
  if (br->count) br->flags |= kSobjRegionBandCut;
}

// Nothing is projected without vertices. The cut runs before the layer check, so an object outside
// a view still loses the fill overlap from its band.
int areaProject(SobjRecord* o, int reason) {
  if (!o->vertices.count) {
    unproject(o);
    return 0;
  }
  // An object outside a view (no layer or no slice-cell owner) is not projected; its image
  // regions are still what the drawing shows.
  cutImageBand(o, reason);
  if (!o->layer || !o->owner) {
    unproject(o);
    return 0;
  }
  Region* fr = &o->image.fillRegion;
  Region* br = &o->image.bandRegion;
  const bool band = o->bandStyle.widthLess1 != 0;
  // On box-only updates the fill and band origins are set again from the floored first vertex.
  if (reason == kSobjUpdateBoxOnly) {
    fr->originX = floorI(vtx(o, 0)[0]);
    fr->originY = floorI(vtx(o, 0)[1]);
    if (band) {
      br->originX = fr->originX;
      br->originY = fr->originY;
    }
  }
  o->firstWin[0] = vtx(o, 0)[0];
  o->firstWin[1] = vtx(o, 0)[1];
  o->activeRegion = fr;
  // The window rect and active band include the band only when its region has rects.
  if (band && br->count) {
    regionRect(o, fr, br, fr->originX, fr->originY);
    o->activeBand = &o->image;
  } else {
    regionRect(o, fr, nullptr, fr->originX, fr->originY);
    o->activeBand = nullptr;
  }
  return 1;
}

// The axis rect and the box ellipse project as the others: without a window copy the band
// region their update built is the one shown.
int rectProject(SobjRecord* o, int reason) { return areaProject(o, reason); }
int axisRectProject(SobjRecord* o, int reason) { return areaProject(o, reason); }
int noProject(SobjRecord*, int) { return 0; }

// The four per-kind function slots that __sobj_kind_methods copies into a record.
struct KindOps {
  SobjUpdateFn update;
  SobjTraceFn trace;
  SobjFillFn fill;
  SobjProjectFn project;
};

// Rect and Polygon share the ring-band rect update, and Circle and Ellipse the ellipse one. Any
// other kind gets functions that do nothing and return 0. The axis-band variants are installed
// later by __sobj_edit_mode_apply.
KindOps kindOps(int32_t kind) {
  switch (kind) {
    case kSobjPoint:
      return {pointUpdate, noTrace, noFill, noProject};
    case kSobjPolyLine:
      return {polylineUpdate, polylineTrace, pathFill, polylineProject};
    case kSobjCurve:
      return {curveUpdate, curveTrace, pathFill, curveProject};
    case kSobjRect:
    case kSobjPolygon:
      return {rectUpdate, noTrace, polygonFill, rectProject};
    case kSobjCircle:
    case kSobjEllipse:
      return {ellipseUpdate, noTrace, ellipseFill, rectProject};
    default:
      return {emptyUpdate, noTrace, noFill, noProject};
  }
}

}  // namespace

// ---------------------------------------------------------------- kinds and edit modes

int __sobj_kind_methods(SobjRecord* o, uint32_t* bandWidth) {
  // Clears the cache, installs the kind's functions, reports the kind's default band width when
  // asked, then reapplies the current edit mode. This puts back an axis variant that kindOps
  // replaced, which makes the call return 1.
  if (!o) return 0;
  __sobj_cache_clear(o);
  const KindOps k = kindOps(o->kind);
  o->update = k.update;
  o->trace = k.trace;
  o->fill = k.fill;
  o->project = k.project;
  if (bandWidth) *bandWidth = __sobj_default_band(o->kind);
  return __sobj_edit_mode_apply(o, o->bandStyle.editMode);
}

// Line kinds only record the mode, which the band direction reads at update time. Rect and Ellipse
// records with fewer than three components swap update and project between the axis and ring
// variants; project is swapped only when one is installed. The cache is cleared and 1 returned
// when the mode or a function changed, else 0.
int __sobj_edit_mode_apply(SobjRecord* o, int32_t mode) {
  if (!o) return 0;
  if (o->kind == kSobjPolyLine || o->kind == kSobjCurve || o->kind == kSobjArc) {
    if (mode == o->bandStyle.editMode) return 0;
    __sobj_cache_clear(o);
    o->bandStyle.editMode = mode;
    return 1;
  }
  bool changed = false;
  if (o->components < 3) {
    SobjUpdateFn up = nullptr;
    SobjProjectFn pr = nullptr;
    if (o->kind == kSobjRect) {
      up = mode == kSobjBandAxis ? axisRectUpdate : rectUpdate;
      pr = mode == kSobjBandAxis ? axisRectProject : rectProject;
    } else if (o->kind == kSobjEllipse) {
      up = mode == kSobjBandAxis ? boxEllipseUpdate : ellipseUpdate;
      pr = mode == kSobjBandAxis ? axisRectProject : rectProject;
    }
    if (pr && o->project && o->project != pr) {
      o->project = pr;
      changed = true;
    }
    if (up && o->update != up) {
      o->update = up;
      changed = true;
    }
  }
  if (!changed && mode == o->bandStyle.editMode) return 0;
  __sobj_cache_clear(o);
  o->bandStyle.editMode = mode;
  return 1;
}

// The same update-then-recentre rule as __sobj_undo_apply, without refreshing the views.
void __sobj_update_recentre(SobjRecord* o, int reason) {
  if (!o) return;
  if (o->update) o->update(o, reason);
  if (reason != kSobjUpdateKeepCentre && !o->absolute) __sobj_centre_from_box(o);
}

// ---------------------------------------------------------------- band

int __sobj_band_dir_set(SobjView* v, const float vec[2], const SobjStyle* style) {
  // A zero vector clears the band. A vector of unit length within tolerance is stored as is, even
  // when dirLength is not 1. Others are scaled to dirLength, and a near-zero one empties the band
  // but leaves the old direction. Example: (3,4) with dirLength 1 becomes (0.6,0.8).
  const float vx = vec[0], vy = vec[1];
  if (vx == 0.0f && vy == 0.0f) {
    __sobj_band_clear(v);
    return 0;
  }
  const float q = vx * vx + vy * vy;
  float nx = vx, ny = vy;
  if (std::fabs(q - 1.0f) >= kUnitTolerance) {
    if (q < kTinySquare) {
      v->band.count = 0;
      return 0;
    }
    const float k = style->dirLength / std::sqrt(q);
    nx = vx * k;
    ny = vy * k;
  }
  v->direction[0] = nx;
  v->direction[1] = ny;
  return 1;
}

int __sobj_band_normals(SobjView* v, const SobjStyle* style) {
  DataBlock3* p = &v->path;
  if (p->count < 2 || !p->data) {
    p->area2 = nullptr;
    v->band.count = 0;
    return 0;
  }
  const uint32_t n = p->count;
  // n·8·2 gives room for the n two-float points plus as many normals after them; growth beyond
  // kBlockMaxBytes or a failed grow logs an error and drops the normals.
  const uint64_t need = uint64_t{n} * 8 * 2;
  if (need > p->capacity) {
    if (need > kBlockMaxBytes || !__BlockGrow(p, need, 4)) {
      __clibError(kSobjErrOutVertex, kClibNoMemory);
      p->area2 = nullptr;
      return 0;
    }
  }
  float* normals = static_cast<float*>(p->data) + 2 * size_t{n};
  for (uint32_t i = 0; i + 1 < n; ++i) {
    const float* a = __sobj_point_at(p, i);
    const float* b = __sobj_point_at(p, i + 1);
    const float dx = b[0] - a[0], dy = b[1] - a[1];
    // Each segment's normal is (dy, -dx), scaled to dirLength unless already unit. A zero-length
    // segment gets a zero normal, so its band collapses. Example: (0,0)→(0,2) gives (2,0), which
    // becomes (1,0) with dirLength 1.
    float nx = dy, ny = -dx;
    const float q = nx * nx + ny * ny;
    if (q < kTinySquare) {
      nx = ny = 0.0f;
    } else if (std::fabs(q - 1.0f) >= kUnitTolerance) {
      const float k = style->dirLength / std::sqrt(q);
      nx *= k;
      ny *= k;
    }
    normals[2 * size_t{i}] = nx;
    normals[2 * size_t{i} + 1] = ny;
  }
  p->area2 = normals;
  p->area3 = nullptr;
  return 1;
}

int __sobj_band_direction(SobjView* v, const SobjBandStyle* bs, SobjRecord* o, const SobjStyle* style) {
  if (o->vertices.count < 2) {
    __sobj_band_clear(v);
    return 0;
  }
  const float x0 = vtx(o, 0)[0], y0 = vtx(o, 0)[1];
  switch (bs->editMode) {
    // The direction is the first non-zero offset from vertex 0, turned to (dy, -dx). If all
    // vertices coincide, d stays zero and the band is cleared.
    case kSobjBandPerpendicular: {
      float d[2] = {0.0f, 0.0f};
      for (uint32_t i = 1; i < o->vertices.count; ++i) {
        d[0] = vtx(o, i)[1] - y0;
        d[1] = x0 - vtx(o, i)[0];
        if (d[0] != 0.0f || d[1] != 0.0f) break;
      }
      return __sobj_band_dir_set(v, d, style);
    }
    // Uses the first non-zero segment. A mostly horizontal one (ties included) gives a y direction
    // of dirLength against dx's sign; a mostly vertical one gives an x direction of spacing
    // against dy's sign. Example: (0,0)→(5,1) gives (0,-dirLength).
    case kSobjBandAxis:
      for (uint32_t i = 1; i < o->vertices.count; ++i) {
        const float dx = vtx(o, i)[0] - vtx(o, i - 1)[0], dy = vtx(o, i)[1] - vtx(o, i - 1)[1];
        if (dx == 0.0f && dy == 0.0f) continue;
        float d[2];
        if (std::fabs(dy) <= std::fabs(dx)) {
          d[0] = 0.0f;
          d[1] = dx >= 0.0f ? -style->dirLength : style->dirLength;
        } else {
          d[0] = dy >= 0.0f ? -style->spacing : style->spacing;
          d[1] = 0.0f;
        }
        return __sobj_band_dir_set(v, d, style);
      }
      __sobj_band_clear(v);
      return 0;
    case kSobjBandNormals:
      // area2 being set means normals for this path are already built, so they are reused. Other
      // modes keep the current direction and return 1.
      if (v->path.area2) return 1;
      return __sobj_band_normals(v, style);
    default:
      return 1;
  }
}

// Width is ceil(length × bandFactor), saturated to 32 bits; a unit vector gives bandFactor itself.
// The direction is scaled to dirLength except for unit vectors. Returns 1 when either changed.
// Example: (3,4) with bandFactor 2 gives width 10.
int __sobj_band_dir_drag(SobjView* v, SobjBandStyle* bs, const float vec[2], const SobjStyle* style) {
  const float vx = vec[0], vy = vec[1];
  if (vx == 0.0f && vy == 0.0f) return 0;
  const float q = vx * vx + vy * vy;
  uint32_t width;
  float d[2] = {vx, vy};
  if (std::fabs(q - 1.0f) < kUnitTolerance) {
    width = satNarrow<uint32_t>(int64_t{style->bandFactor});
  } else {
    if (q < kTinySquare) return 0;
    const double len = std::ceil(double{std::sqrt(q)} * style->bandFactor);
    width = len >= 4294967295.0 ? 0xFFFFFFFFu : satTrunc<uint32_t>(len);
    const float k = style->dirLength / std::sqrt(q);
    d[0] *= k;
    d[1] *= k;
  }
  const bool dirChanged = d[0] != v->direction[0] || d[1] != v->direction[1];
  v->direction[0] = d[0];
  v->direction[1] = d[1];
  const int widthChanged = __sobj_band_width_set(bs, width, v);
  return dirChanged || widthChanged ? 1 : 0;
}

namespace {

struct BandParts {
  float i, o;
};
// Signed offsets along the direction: the outer side is taken minus, half a pixel past outer; the
// inner side plus, half a pixel short of inner. Example: inner 2 and outer 3 give i=1.5, o=3.5.
BandParts parts(const SobjBandStyle* bs) {
  return {static_cast<float>(static_cast<double>(bs->inner) - 0.5), static_cast<float>(static_cast<double>(bs->outer) + 0.5)};
}

// Points relative to the first of the block.
void relPoint(const DataBlockE* b, uint32_t i, float out[2]) {
  const float* p0 = __sobj_point_at(b, 0);
  const float* p = __sobj_point_at(b, i);
  out[0] = p[0] - p0[0];
  out[1] = p[1] - p0[1];
}

// Two points per path point, outer then inner, relative to the first point, so n points give 2n.
// Path normals are used only when pts is the view's own path and has them: each point takes its
// segment's normal and the last point the final segment's. Otherwise the single direction is used.
int stripFrom(SobjView* v, const SobjBandStyle* bs, const DataBlockE* pts, DataBlockE* out) {
  if (!bs->widthLess1 || pts->count < 2) {
    out->count = 0;
    return 0;
  }
  const uint32_t n = pts->count;
  if (!reserveBand(out, 2 * uint64_t{n})) return 0;
  const BandParts k = parts(bs);
  const auto* path3 = static_cast<const DataBlock3*>(pts);
  const bool normals = pts == &v->path && path3->area2;
  float* w = static_cast<float*>(out->data);
  for (uint32_t i = 0; i < n; ++i) {
    float p[2];
    relPoint(pts, i, p);
    const float* nv = normals ? normalAt(path3, i + 1 < n ? i : n - 2) : v->direction;
    w[0] = p[0] - k.o * nv[0];
    w[1] = p[1] - k.o * nv[1];
    w[2] = p[0] + k.i * nv[0];
    w[3] = p[1] + k.i * nv[1];
    w += 4;
  }
  out->count = 2 * n;
  return 1;
}

}  // namespace

// One quad per vertex segment, with corners start-outer, start-inner, end-inner, end-outer, so n
// vertices give 4(n-1) points relative to the first vertex. Segment s uses path normal s only
// while s+1 is below the path count, else the direction.
int __sobj_band_quads(SobjView* v, const SobjBandStyle* bs, const DataBlockE* vertices) {
  if (!bs->widthLess1 || vertices->count < 2) {
    v->band.count = 0;
    return 0;
  }
  const uint32_t n = vertices->count;
  if (!reserveBand(&v->band, 4 * (uint64_t{n} - 1))) return 0;
  const BandParts k = parts(bs);
  const bool normals = v->path.area2 != nullptr;
  float* w = static_cast<float*>(v->band.data);
  for (uint32_t s = 0; s + 1 < n; ++s) {
    float p[2], q[2];
    relPoint(vertices, s, p);
    relPoint(vertices, s + 1, q);
    const float* nv = normals && s + 1 < v->path.count ? normalAt(&v->path, s) : v->direction;
    const float c[8] = {p[0] - k.o * nv[0], p[1] - k.o * nv[1], p[0] + k.i * nv[0], p[1] + k.i * nv[1],
                        q[0] + k.i * nv[0], q[1] + k.i * nv[1], q[0] - k.o * nv[0], q[1] - k.o * nv[1]};
    std::memcpy(w, c, sizeof c);
    w += 8;
  }
  v->band.count = 4 * (n - 1);
  return 1;
}

int __sobj_band_strip(SobjView* v, const SobjBandStyle* bs, const DataBlockE* path) {
  return stripFrom(v, bs, path, &v->band);
}

// No caller here: objects keep the displayed picture's pixels (they follow it by having their
// vertices moved), so no projection builds a window path for a strip to be made relative to.
int __sobj_band_strip_rel(SobjView* v, const SobjBandStyle* bs, const DataBlockE* path) {
  return stripFrom(v, bs, path, &v->band);
}

// The corners of the box spanned by vertex 0 and vertex 1, grown outward by widthLess1. The signs
// follow the box's direction, so negative sizes grow outward too. Example: second vertex at offset
// (10,-6) with width 2 gives (-2,2), (12,2), (12,-8), (-2,-8).
int __sobj_band_box(SobjView* v, const SobjBandStyle* bs, const DataBlockE* vertices) {
  if (!bs->widthLess1 || vertices->count < 2) {
    v->band.count = 0;
    return 0;
  }
  if (!reserveBand(&v->band, 4)) return 0;
  float d[2];
  relPoint(vertices, 1, d);
  const float w = static_cast<float>(bs->widthLess1);
  const float sx = d[0] >= 0.0f ? w : -w, sy = d[1] >= 0.0f ? w : -w;
  const float c[8] = {-sx, -sy, d[0] + sx, -sy, d[0] + sx, d[1] + sy, -sx, d[1] + sy};
  std::memcpy(v->band.data, c, sizeof c);
  v->band.count = 4;
  return 1;
}
