// Vector object life: creation with serial and numbered name, references, release, the kind
// table's counts and names, roles, and the band width rule.
#include "sobj/object.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "sobj/region/region_heap.h"
#include "util/log.h"
#include "util/numconv.h"

namespace {

// One row per kind, indexed by the kind's value: the name, the fewest vertices it needs, the exact
// count when that is fixed, and the band width a new object of that kind starts with.
struct KindRow {
  const char* name;
  uint32_t minimum;
  uint32_t fixed;  // 0: any number from the minimum up
  uint32_t band;   // band width of a new object
};

// file-local: this file's table of its own kinds
constexpr KindRow kKinds[kSobjKinds] = {
    {"Point", 1, 0, 1},      {"PolyLine", 2, 0, 9},     {"Curve", 2, 0, 9},  {"Rect", 2, 2, 5},
    {"Circle", 2, 2, 5},     {"Ellipse", 2, 2, 5},      {"Polygon", 3, 0, 5}, {"Simplex", 3, 0, 5},
    {"EllipseAT", 4, 4, 5},  {"Quads", 4, 4, 5},        {"Arc", 4, 4, 5},    {"EllipseSeg", 5, 5, 5},
    {"EllipseATSeg", 5, 5, 5},
};

// Process-wide, one counter per kind; __sobj_set_name raises a kind's counter only for numbered
// names of kinds in the table, so the last slot is never raised here; __sobj_counters_reset zeroes
// all.
uint32_t gNameCounters[kSobjNameCounters];
// The last serial handed out; the next record gets one more.
uint32_t gSerial;

bool inTable(int32_t kind) { return kind >= 0 && kind < kSobjKinds; }

}  // namespace

const char* __sobj_kind_name(int32_t kind) { return inTable(kind) ? kKinds[kind].name : kSobjKindUnknown; }

// Negative kinds need one vertex, kinds past the one counted as five-vertex need none.
uint32_t __sobj_min_vertices(int32_t kind) {
  if (kind < 0) return 1;
  if (inTable(kind)) return kKinds[kind].minimum;
  return kind == kSobjKinds ? 5 : 0;  // kind 13 counts as a five-vertex kind
}

uint32_t __sobj_fixed_vertices(int32_t kind) {
  if (inTable(kind)) return kKinds[kind].fixed;
  return kind == kSobjKinds ? 5 : 0;
}

uint32_t __sobj_default_band(int32_t kind) { return inTable(kind) ? kKinds[kind].band : 1; }

bool __sobj_class_allows(int32_t cls, int32_t kind) {
  switch (cls) {
    case kSobjClassNone:
      return true;
    case kSobjClassPoints:
      return kind == kSobjPoint;
    case kSobjClassProfile:
      return kind == kSobjPolyLine || kind == kSobjCurve || kind == kSobjArc;
    case kSobjClassAverage:
      return kind != kSobjPoint && kind != kSobjPolyLine && kind != kSobjCurve && kind != kSobjArc;
    default:
      return false;
  }
}

SobjRecord* __sobj_create(int32_t kind) {
  auto* o = static_cast<SobjRecord*>(__alignedAlloc(sizeof(SobjRecord), 32));
  if (!o) {
    __clibError(kSobjAllocTag, kClibNoMemory);
    return nullptr;
  }
  std::memset(static_cast<void*>(o), 0, sizeof(SobjRecord));
  o->serial = ++gSerial;  // wraps to 0, and 0 is then the serial
  o->kind = kind;
  // The name reads o->kind, so the kind must be stored first; the third Rect created since the
  // last reset is named "Rect 3". A failed name assignment is not reported here, and the record is
  // still returned.
  __sobj_set_name(o, 1);
  o->style = SobjStyle{};
  return o;
}

int __sobj_set_name(SobjRecord* o, int numbered) {
  if (!o) return 0;
  const char* base = __sobj_kind_name(o->kind);
  char text[kSobjNameMax + 1];
  // Kinds outside the table get the bare "unkn" even when a numbered name is asked for, and no
  // counter moves.
  if (numbered && inTable(o->kind)) {
    const uint32_t n = ++gNameCounters[o->kind];
    std::snprintf(text, sizeof text, "%s %u", base, n);  // cut to 254 characters
  } else {
    std::snprintf(text, sizeof text, "%s", base);
  }
  return __xstrAssign(&o->name, text) ? 1 : 0;
}

void __sobj_addref(SobjRecord* o) {
  if (!o) return;
  // A new record's creator holds it at 0; the first holder it hands it to makes that 1.
  ++o->refs;
}

void __sobj_region_clear(Region* r) {
  r->count = 0;
  r->rects = nullptr;
  r->extents = IRect{};
  // Only the low byte survives and the cleared bit is added: flags 0x8A5 become 0x1A5, which also
  // drops the band-cut bit.
  r->flags = (r->flags & 0xffu) | kSobjRegionCleared;
}

namespace {

// Frees the buffer, zeroes its sizes, then clears the region as above.
void regionRelease(Region* r) {
  __region_free(r->buffer);
  r->buffer = nullptr;
  r->bytes = 0;
  r->capacity = 0;
  __sobj_region_clear(r);
}

}  // namespace

void __sobj_select_all(SobjRecord* o) {
  // The mask holds one byte per vertex; selected -1 stands for all of them, 0 for none.
  if (o->vertices.mask && o->vertices.count) std::memset(o->vertices.mask, 1, o->vertices.count);
  o->selected = -1;
}

void __sobj_select_none(SobjRecord* o) {
  if (o->vertices.mask && o->vertices.count) std::memset(o->vertices.mask, 0, o->vertices.count);
  o->selected = 0;
}

void __sobj_release(SobjRecord* o) {
  if (!o) return;
  // With refs at 0 or 1 there is one holder left, so the record is freed; above that only the
  // count drops.
  if (o->refs > 1) {
    --o->refs;
    return;
  }
  __BlockFreeZero20(&o->image.band);
  __BlockFreeZero28(&o->image.path);
  __BlockFreeZero20(&o->points);
  __BlockFreeZero24(&o->vertices);
  __BlockFreeZero24(&o->editCopy);
  __BlockFreeZero20(&o->winPoints);
  __BlockFreeZero28(&o->window.path);
  __BlockFreeZero20(&o->window.band);
  regionRelease(&o->image.bandRegion);
  regionRelease(&o->image.fillRegion);
  regionRelease(&o->window.bandRegion);
  regionRelease(&o->window.fillRegion);
  __xstrClear(&o->name);
  // The twin goes through the same rule, so it is freed only if this record was its last holder.
  __sobj_release(o->twin);
  __alignedFree(o);
}

void __sobj_holder_release(SobjRecord** holder) {
  if (!holder || !*holder) return;
  SobjRecord* o = *holder;
  *holder = nullptr;
  __sobj_release(o);
}

void __sobj_band_clear(SobjView* v) {
  v->band.count = 0;
  __sobj_region_clear(&v->bandRegion);
}

// Width is clamped to 1..0x7fffffff. Split mode 0 sets only the inner part, 1 only the outer, 3
// grows or shrinks the band around its current split, any other mode splits evenly (5 gives inner
// 3, outer 2). Returns 0 when nothing changed.
int __sobj_band_width_set(SobjBandStyle* bs, uint32_t width, SobjView* view) {
  if (!bs) return 0;
  uint32_t w = width < 1 ? 1 : width;
  if (w > 0x7fffffffu) w = 0x7fffffffu;
  const uint32_t total = bs->inner + bs->outer;
  switch (bs->splitMode) {
    case 0:
      if (w == bs->inner) return 0;
      bs->inner = w;
      break;
    case 1:
      if (w == bs->outer) return 0;
      bs->outer = w;
      break;
    case 3:
      if (w == total) return 0;
      if (w < 2) {
        bs->inner = 1;
        bs->outer = 0;
      } else if (w > total) {
        // Growth goes mostly inward: inner 4, outer 2 (total 6) widened to 9 gives d = 3, inner 6,
        // outer 3.
        const uint32_t d = w - total;
        bs->inner += d - d / 2;
        bs->outer = w - bs->inner;
      } else {
        // Inner 4, outer 2 narrowed to 3 gives fall 1, inner 3, outer 0.
        const uint32_t fall = (total - w) / 2;
        bs->inner = bs->inner > fall ? bs->inner - fall : 0;
        if (bs->inner > w) bs->inner = w;  // an outer part below 0 is no band
        bs->outer = w - bs->inner;
      }
      break;
    default:
      if (w == total) return 0;
      if (w < 2) {
        bs->inner = 1;
        bs->outer = 0;
      } else {
        bs->inner = w - w / 2;
        bs->outer = w / 2;
      }
      break;
  }
  bs->widthLess1 = bs->inner + bs->outer - 1;
  // A total of 1 means no band, so the view's band outline and region are emptied.
  if (bs->inner + bs->outer == 1 && view) __sobj_band_clear(view);
  return 1;
}

// For the Average role a Rect moves to Ellipse and every other allowed kind to Rect; for Profile
// PolyLine moves to Curve and Curve or Arc to PolyLine; every other case gives -1.
int32_t __sobj_class_of(const SobjRecord* o) {
  if (!o) return -1;
  if (o->kind < 0 && o->cls < 0) return -1;
  switch (o->cls) {
    case kSobjClassAverage:
      if (!__sobj_class_allows(kSobjClassAverage, o->kind)) return -1;
      return o->kind == kSobjRect ? kSobjEllipse : kSobjRect;
    case kSobjClassProfile:
      if (o->kind == kSobjPolyLine) return kSobjCurve;
      if (o->kind == kSobjCurve || o->kind == kSobjArc) return kSobjPolyLine;
      return -1;
    default:
      return -1;
  }
}

void __sobj_cache_clear(SobjRecord* o) {
  // Both the image view and the window view get the same clearing.
  for (SobjView* v : {&o->image, &o->window}) {
    __sobj_region_clear(&v->bandRegion);
    v->band.count = 0;
    v->band.data = nullptr;
    v->path.area2 = nullptr;
    v->path.area3 = nullptr;
  }
}

void __sobj_centre_from_box(SobjRecord* o) {
  // A zero width or height leaves the centre on the box's minimum instead of adding half of
  // nothing.
  o->centre[0] = o->box[2] == 0.0 ? o->box[0] : o->box[0] + o->box[2] * 0.5;
  o->centre[1] = o->box[3] == 0.0 ? o->box[1] : o->box[1] + o->box[3] * 0.5;
}

void __sobj_pixel_box(SobjRecord* o) {
  // Floors, then saturates into int32; a box at x 2.5 with width 3 gives pixels 2 and 5, and a
  // zero extent repeats the minimum.
  const auto fl = [](double v) { return satTrunc<int32_t>(std::floor(v)); };
  o->pixelBox[0] = fl(o->box[0]);
  o->pixelBox[1] = fl(o->box[1]);
  o->pixelBox[2] = o->box[2] == 0.0 ? o->pixelBox[0] : fl(o->box[0] + o->box[2]);
  o->pixelBox[3] = o->box[3] == 0.0 ? o->pixelBox[1] : fl(o->box[1] + o->box[3]);
}

void __sobj_counters_reset() {
  std::memset(gNameCounters, 0, sizeof gNameCounters);
  gSerial = 0;
}
