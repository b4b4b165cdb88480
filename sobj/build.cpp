// Objects from a creation input: the build of the vertices, creation with a widget in the set,
// the rebuild without one, and the kind switch of the role keys.
#include "sobj/set.h"

#include <cmath>
#include <cstring>

#include "sobj/geometry.h"
#include "sobj/host.h"
#include "sobj/region/path.h"
#include "sobj/region/path_blocks.h"
#include "util/log.h"

namespace {

const SobjHost& H() { return __sobj_host(); }

constexpr uint32_t kPolygonMaxSegments = 1024;

// Floats per vertex; an elemSize of 0 counts as 2, an x and a y.
uint32_t stride(const DataBlockE& b) { return b.elemSize ? b.elemSize : 2; }
// The product is taken in size_t, so a large index times the stride does not wrap in 32 bits.
float* at(DataBlockMask& v, uint32_t i) { return static_cast<float*>(v.data) + size_t{i} * stride(v); }

// Room for n vertices with their selection bytes behind the block's vertex room. keep: the
// vertices in use stay. The slack is added while the total stays within the block limit.
bool vertexRoom(DataBlockMask* v, uint64_t n, uint64_t slack, bool keep) {
  // Bytes per vertex: 4 per float plus one selection byte. For stride 2, per is 9, and a capacity
  // of 900 holds 100 vertices, with the mask starting at byte 800.
  const uint64_t per = 4ull * stride(*v) + 1;
  // A block that already holds n vertices is reused in place, with data reset to base.
  if (v->base && n * per <= v->capacity) {
    v->data = v->base;
    v->mask = static_cast<uint8_t*>(v->base) + (v->capacity / per) * (per - 1);
    return true;
  }
  uint64_t bytes = n * per;
  // A request over the limit fails before the block is touched.
  if (bytes > kBlockMaxBytes) {
    __clibError(kSobjErrVertex, kClibNoMemory);
    return false;
  }
  // The slack is added only if the total still fits. For n 10, slack 64 and per 9, 666 bytes are
  // asked.
  if ((n + slack) * per <= kBlockMaxBytes) bytes = (n + slack) * per;
  if (!keep) v->count = 0;
  if (!__BlockGrowMask(v, bytes, 4)) {
    __clibError(kSobjErrVertex, kClibNoMemory);
    return false;
  }
  // The mask is placed again from the new capacity, since the block may have moved.
  v->mask = static_cast<uint8_t*>(v->base) + (v->capacity / per) * (per - 1);
  return true;
}

void setPoint(DataBlockMask& v, uint32_t i, float x, float y) {
  float* p = at(v, i);
  p[0] = x;
  p[1] = y;
}

bool samePoint(const float* p, float x, float y) { return p[0] == x && p[1] == y; }

void emptyAs(DataBlockE* b, uint32_t comps) {
  if (b->elemSize != comps) {
    b->elemSize = comps;
    b->count = 0;
  }
}

// Polygon vertices i0 .. i0 + n - 1 from the drag rectangle.
void polygonFromRect(DataBlockMask& v, uint32_t i0, uint32_t n, float x0, float y0, float x1, float y1) {
  // half is guarded, so n of 0 or 1 divides by 1. With n 1, only vertex i0 is written, at (x0,
  // y0).
  const uint32_t half = n >> 1;
  const float sx = (x1 - x0) / static_cast<float>(half ? half : 1);
  const float sy = (y1 - y0) / static_cast<float>(half ? half : 1);
  setPoint(v, i0, x0, y0);
  float rx = x0, ry = y0;
  // The first run ends at i0 + ceil((n - 1) / 2). For n 6, the first run writes i0+1 and i0+2, the
  // second run writes i0+3 and i0+4, and i0+5 takes (x1, y1).
  const uint32_t firstRun = i0 + (n - 1) - ((n - 1) >> 1);
  uint32_t i = i0 + 1;
  for (; i < firstRun; ++i) {
    rx += sx;
    ry -= sy;
    setPoint(v, i, rx, ry);
  }
  // Without the n >= 2 test, i0 + n - 2 would wrap around for n 1 and i0 0.
  for (; n >= 2 && i <= i0 + n - 2; ++i) {
    rx -= sx;
    ry += sy;
    setPoint(v, i, rx, ry);
  }
  // The run closes at the drag's end point.
  if (n >= 2) setPoint(v, i0 + n - 1, x1, y1);
}

}  // namespace

// Returns 1 when the object's vertices were rebuilt and 0 otherwise. Components always end as 2,
// whatever the object or input held.
static int __sobj_build(SobjRecord* o, const SobjInput* in, const SobjBandStyle* band, const int32_t* offset) {
  if (!o || !in) return 0;
  if (o->components == 0) o->components = in->components;
  if (o->components != 2) o->components = 2;
  const uint32_t comps = o->components;

  float x0 = in->x0, y0 = in->y0, x1 = in->x1, y1 = in->y1;
  const DataBlockE* data = in->data;
  if (data) {
    // Input data must hold at least two floats per vertex. With fewer vertices than the kind's
    // minimum, its first two points serve as the drag corners instead, and fewer than two points
    // fail.
    if (stride(*data) < comps || !data->data) return 0;
    if (data->count < __sobj_min_vertices(in->kind)) {
      if (data->count < 2) return 0;
      const float* a = static_cast<const float*>(data->data);
      const float* b = a + stride(*data);
      x0 = a[0];
      y0 = a[1];
      x1 = b[0];
      y1 = b[1];
      data = nullptr;
    }
  }

  // A block of another vertex width is emptied and its data and mask pointers cleared, so
  // vertexRoom places them again from base.
  if (o->vertices.elemSize != comps) {
    o->vertices.elemSize = comps;
    o->vertices.count = 0;
    o->vertices.data = nullptr;
    o->vertices.mask = nullptr;
  }
  emptyAs(&o->points, comps);
  emptyAs(&o->image.path, comps);
  emptyAs(&o->winPoints, comps);
  emptyAs(&o->window.path, comps);

  // A copy of the vertex block, so a failed append can put the old count back.
  const DataBlockMask before = o->vertices;
  o->kind = in->kind;
  o->cls = in->cls;
  const bool box = __sobj_is_box_kind(o->kind);
  // Box kinds always rebuild from scratch; other kinds extend the vertices they already have.
  const bool fresh = o->vertices.count == 0 || box;

  if (data) {
    uint32_t n = data->count;
    const uint32_t fixed = __sobj_fixed_vertices(o->kind);
    // Kinds with a fixed vertex count take only that many, so 5 input points for a fixed count of
    // 2 give 2.
    if (fixed && n > fixed) n = fixed;
    if (!vertexRoom(&o->vertices, n, 64, false)) return 0;
    const auto* src = static_cast<const float*>(data->data);
    if (stride(*data) == comps) {
      std::memcpy(o->vertices.data, src, size_t{n} * comps * sizeof(float));
    } else {
      for (uint32_t i = 0; i < n; ++i) std::memcpy(at(o->vertices, i), src + size_t{i} * stride(*data), comps * sizeof(float));
    }
    o->vertices.count = n;
    // Given vertices are shifted by +offset here, while the drag corners below are shifted by
    // -offset.
    if (offset && (offset[0] || offset[1])) {
      for (uint32_t i = 0; i < n; ++i) {
        float* p = at(o->vertices, i);
        p[0] += static_cast<float>(offset[0]);
        p[1] += static_cast<float>(offset[1]);
      }
    }
  } else {
    if (offset) {
      x0 -= static_cast<float>(offset[0]);
      y0 -= static_cast<float>(offset[1]);
      x1 -= static_cast<float>(offset[0]);
      y1 -= static_cast<float>(offset[1]);
    }
    uint32_t add;
    // A new Point gets 1 vertex. A new polygon gets its segment count when it lies in 3..1024,
    // else 4. Every other kind gets its two drag corners.
    if (fresh) {
      if (o->kind == kSobjPoint) {
        add = 1;
      } else if (o->kind == kSobjPolygon) {
        add = in->segments < 3 || in->segments > static_cast<int32_t>(kPolygonMaxSegments) ? 4 : in->segments;
      } else {
        add = 2;
      }
      if (!box) o->vertices.count = 0;
    } else {
      const uint32_t n = o->vertices.count;
      const bool line = o->kind == kSobjPolyLine || o->kind == kSobjCurve || o->kind == kSobjArc;
      // An end point equal to an existing vertex is refused. For line kinds with more than 3
      // vertices, the first vertex is exempt from this test.
      for (uint32_t i = line && n > 3 ? 1 : 0; i < n; ++i) {
        if (samePoint(at(o->vertices, i), x1, y1)) return 0;
      }
      // A last vertex that repeats the one before it is dropped before the new one is added.
      if (n >= 2 && samePoint(at(o->vertices, n - 1), at(o->vertices, n - 2)[0], at(o->vertices, n - 2)[1]))
        o->vertices.count = n - 1;
      add = 1;
      // Appending to a polygon clamps the segment count: under 3 gives 4, and over 1024 gives
      // 1024.
      if (o->kind == kSobjPolygon)
        add = in->segments < 3 ? 4 : (in->segments > static_cast<int32_t>(kPolygonMaxSegments) ? kPolygonMaxSegments
                                                                                               : in->segments);
    }
    // Mode 1 samples the drag line at the given spacing. On failure the old count is restored.
    if (in->mode == 1 && in->spacing != 0 && !box) {
      // The count grows by the points written and no more: no record is left unwritten.
      if (!__sobj_stepped_line(&o->vertices, x0, y0, x1 - x0, y1 - y0, in->spacing, 0)) {
        o->vertices.count = before.count;
        return 0;
      }
    } else {
      // New vertices start after the existing ones. A box starts again at index 0 with room for
      // exactly 2.
      uint32_t i0 = o->vertices.count;
      if (box) {
        if (!vertexRoom(&o->vertices, 2, 64, false)) return 0;
        i0 = 0;
      } else if (!vertexRoom(&o->vertices, uint64_t{i0} + add, 128, true)) {
        o->vertices.count = before.count;
        return 0;
      }
      if (o->kind == kSobjPolygon && add > 1) {
        polygonFromRect(o->vertices, i0, add, x0, y0, x1, y1);
      } else if (add == 1 || o->kind == kSobjPoint) {
        setPoint(o->vertices, i0, x1, y1);
        add = 1;
      } else {
        setPoint(o->vertices, i0, x0, y0);
        setPoint(o->vertices, i0 + 1, x1, y1);
      }
      // For a box this is 0 + 2.
      o->vertices.count = i0 + add;
    }
  }

  // Copying is skipped when band is the object's own style, which happens when creation reuses an
  // object.
  if (band && band != &o->bandStyle) o->bandStyle = *band;
  uint32_t width = 1;
  // width starts at 1 and is handed to __sobj_kind_methods; the default band width below takes its
  // value afterwards.
  __sobj_kind_methods(o, &width);
  __sobj_select_reset(o);
  if (!band) {
    o->image.direction[0] = o->style.dirLength;
    o->image.direction[1] = 0.0f;
    o->image.band.elemSize = comps;
    o->image.band.count = 0;
    // Without a band, a Curve gets normals as its band edit mode and every other kind gets
    // perpendicular.
    o->bandStyle = SobjBandStyle{0, 1, 0, o->kind == kSobjCurve ? kSobjBandNormals : kSobjBandPerpendicular, 2};
    __sobj_band_width_set(&o->bandStyle, width, &o->image);
  } else {
    emptyAs(&o->image.band, comps);
  }
  emptyAs(&o->window.band, comps);
  return 1;
}

// Returns the widget of the object that took the input, or null. A points-class Point goes to the
// set's points widget. While editing, and unless forceNew is set, the last line or current object
// is extended if its kind and class match and it is not a box. Differing components block reuse,
// with an input of 0 counting as 2.
gWgt* __sobj_create_from_input(Cell* drawCell, const SobjInput* in, const SobjBandStyle* band,
                               const int32_t* offset) {
  SobjSet* s = drawCell ? H().setOf(drawCell) : nullptr;
  if (!s || !in) return nullptr;
  // Without data, a drag of zero extent creates nothing for kinds numbered above kSobjPoint.
  if (!in->data && in->x0 == in->x1 && in->y0 == in->y1 && in->kind > kSobjPoint) return nullptr;
  // Clearing lastLine means the next line input cannot extend the previous line.
  if (__sobj_is_box_kind(in->kind)) s->lastLine = nullptr;

  SobjRecord* o = nullptr;
  if (in->cls == kSobjClassPoints && in->kind == kSobjPoint && s->pointsWidget) {
    o = H().objectOf(s->pointsWidget);
  } else if (!in->forceNew && s->editing && (s->lastLine || s->current)) {
    o = s->lastLine ? s->lastLine : s->current;
    if (o->kind != in->kind || o->cls != in->cls || __sobj_is_box_kind(o->kind)) o = nullptr;
  }
  if (o && o->components != 0 && o->components != (in->components ? in->components : 2)) o = nullptr;

  if (o) {
    // A reused object keeps its own band style when none is given, so build skips the default
    // band.
    if (!__sobj_build(o, in, band ? band : &o->bandStyle, offset)) return nullptr;
    if (__sobj_is_box_kind(o->kind)) {
      if (s->current != o) {
        s->current = o;
        s->currentWidget = o->widget;
      }
    } else {
      s->lastLine = o;
    }
    __sobj_edit_commit(o, 1);
    return o->widget;
  }

  o = __sobj_create(in->kind);
  if (!o) return nullptr;
  // A failed build or widget creation releases the new object.
  if (!__sobj_build(o, in, band, offset)) {
    __sobj_release(o);
    return nullptr;
  }
  s->mode = 0;
  o->set = s;
  gWgt* w = H().create(s, o);
  if (!w) {
    __sobj_release(o);
    __clibLog("%s", kSobjCantCreate);
    return nullptr;
  }
  // first is set only once; last follows each new widget.
  if (!s->first) s->first = w;
  s->last = w;
  if (!s->selBox[kSobjSelBoxFrame]) H().selboxCreate(s);
  __sobj_addref(o);  // the widget's reference
  o->widget = w;
  if (!s->enabled) s->enabled = 1;
  if (!__sobj_is_box_kind(o->kind)) s->lastLine = o;
  if (o->cls == kSobjClassPoints && o->kind == kSobjPoint && !s->pointsWidget) s->pointsWidget = w;
  __sobj_set_current(w);
  // A new object hides the selection box: the label stops editing, and a visible frame hides all
  // the boxes.
  if (gWgt* label = s->selBox[kSobjSelBoxLabel]; label && H().visible(label)) {
    H().setVisible(label, 0);
    H().editStop(label);
  }
  if (gWgt* frame = s->selBox[kSobjSelBoxFrame]; frame && H().visible(frame)) {
    for (gWgt* b : s->selBox) {
      if (b) H().setVisible(b, 0);
    }
  }
  // A delayed action that cannot be started leaves the objects shown, the failure logged: a
  // timer that could not be made is no reason to take every object off the user's screen.
  if (H().delayStart() < 0) __clibLog("%s", kSobjDelayFailed);
  __sobj_undo_keep(s, o, kSobjUndoCreated);
  // Classes from profile up redraw the whole set. Others paint only the cell, and only when the
  // GUI runs.
  if (o->cls >= kSobjClassProfile) {
    __sobj_redraw(s);
  } else if (H().guiRunning()) {
    H().paintNow(drawCell);
  }
  return w;
}

int __sobj_rebuild(SobjRecord* o, const SobjInput* in, const SobjBandStyle* band) {
  if (!o || !in) return 0;
  // This zero-extent check applies whether or not in->data is set. The build gets no offset.
  if (in->x0 == in->x1 && in->y0 == in->y1 && in->kind > kSobjPoint) return 0;
  if (!__sobj_build(o, in, band, nullptr)) return 0;
  __sobj_update_recentre(o, kSobjUpdateFull);
  return 1;
}

// A kind or class of -1 keeps the current one. Returns 0 when nothing changes or when the class
// does not allow the kind.
int __sobj_class_set(SobjRecord* o, int32_t kind, int32_t cls) {
  if (!o) return 0;
  const bool newKind = kind != -1 && kind != o->kind;
  const bool newClass = cls != -1 && cls != o->cls;
  if (!newKind && !newClass) return 0;
  const int32_t tc = cls != -1 ? cls : o->cls;
  const int32_t tk = kind != -1 ? kind : o->kind;
  if (!__sobj_class_allows(tc, tk)) return 0;
  // A switch needs vertices to place the new ones from.
  if (newKind && o->vertices.count == 0) return 0;
  if (cls != -1) o->cls = cls;
  // A class-only change records undo and keeps the vertices.
  if (!newKind) {
    __sobj_undo_keep(o->set, o, kSobjUndoChanged);
    if (o->cls >= kSobjClassProfile && o->set) __sobj_redraw(o->set);
    return 1;
  }
  const uint32_t count = o->vertices.count;
  const uint32_t need = __sobj_min_vertices(tk);
  bool changed = false;
  if (count >= need) {
    const uint32_t fixed = __sobj_fixed_vertices(tk);
    if (fixed && fixed != count) {
      o->vertices.count = fixed;
      changed = true;
      // The two vertices come from the box corners. A box of (10, 20, 30, 40) gives (10, 20) and
      // (40, 60).
      if (fixed == 2) {
        setPoint(o->vertices, 0, static_cast<float>(o->box[0]), static_cast<float>(o->box[1]));
        setPoint(o->vertices, 1, static_cast<float>(o->box[0] + o->box[2]), static_cast<float>(o->box[1] + o->box[3]));
      }
    }
  } else {
    // Missing vertices are added. The first goes at the midpoint of vertices 0 and 1, or 20 to the
    // right of vertex 0 when that is the only one. Each later one goes 10 past the previous vertex
    // in x and y, so (5, 5) needing 3 vertices adds (25, 5) and (35, 15).
    if (!vertexRoom(&o->vertices, need, 128, true)) return 0;
    for (uint32_t i = count; i < need; ++i) {
      const float* a = at(o->vertices, 0);
      float x, y;
      if (i == count && count >= 2) {
        const float* b = at(o->vertices, 1);
        x = (a[0] + b[0]) * 0.5f;
        y = (a[1] + b[1]) * 0.5f;
      } else if (i == count) {
        x = a[0] + 20.0f;
        y = a[1];
      } else {
        const float* p = at(o->vertices, i - 1);
        x = p[0] + 10.0f;
        y = p[1] + 10.0f;
      }
      setPoint(o->vertices, i, x, y);
      o->vertices.mask[i] = 0;
    }
    o->vertices.count = need;
    changed = true;
  }
  o->kind = tk;
  if (o->widget) H().kindChanged(o->widget, o);
  __sobj_kind_methods(o, nullptr);
  // After a kind switch, every vertex is marked selected.
  if (o->vertices.mask && o->vertices.count) std::memset(o->vertices.mask, 1, o->vertices.count);
  o->selected = -1;
  __sobj_set_name(o, 0);
  __sobj_edit_commit(o, changed ? 1 : 0);
  return 1;
}

int __sobj_class_switch(SobjSet* s) {
  if (!s || !s->current) return 0;
  // The current object's class is kept and only the kind from __sobj_class_of is applied. A -1
  // result means there is no switch.
  const int32_t k = __sobj_class_of(s->current);
  if (k == -1) return 0;
  return __sobj_class_set(s->current, k, -1);
}
