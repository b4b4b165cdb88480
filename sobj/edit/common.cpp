// The editing's host table and the small shared steps of its operations.
#include "sobj/edit/edit_internal.h"
#include "sobj/region/geom.h"
#include "util/block.h"

namespace {

// Count of the next reserveVertices calls that fail at once; __sobj_edit_fail_reserves sets it and
// each forced failure uses up one.
int gFailReserves = 0;

}  // namespace

const SobjEditHost& __sobj_edit_host() { return __sobj_host().edit; }
// The whole host table is copied and its edit part replaced through slots::take; the && makes sure
// the table is stored back only when the take succeeded.
int __sobjEditHostSet(const SobjEditHost& host) {
  SobjHost whole = __sobj_host();
  return slots::take(whole.edit, host, "__sobjEditHostSet") && __sobjHostSet(whole);
}
const SobjEditHost& __sobjEditHostStandIns() { return __sobjHostStandIns().edit; }
void __sobj_edit_fail_reserves(int n) { gFailReserves = n; }

namespace {

int undoRecord(SobjSet* s, SobjRecord* o, int type) { return __sobj_undo_push(s, o, type); }
// A null record commits with a null set; the int argument is not used.
void editCommit(SobjRecord* o, int) { __sobj_edit_commit_set(o ? o->set : nullptr, o); }

}  // namespace

void __sobj_geom_get(const SobjRecord* o, SobjGeomCopy* g) {
  std::memcpy(g->box, o->box, sizeof g->box);
  std::memcpy(g->bandBox, o->bandBox, sizeof g->bandBox);
  g->absolute = o->absolute;
  std::memcpy(g->centre, o->centre, sizeof g->centre);
}

void __sobj_geom_put(const SobjGeomCopy& g, SobjRecord* o) {
  std::memcpy(o->box, g.box, sizeof o->box);
  std::memcpy(o->bandBox, g.bandBox, sizeof o->bandBox);
  o->absolute = g.absolute;
  std::memcpy(o->centre, g.centre, sizeof o->centre);
}

// The memcmp comparisons are bitwise, so 0.0 and -0.0 count as different.
bool __sobj_geom_same(const SobjGeomCopy& g, const SobjRecord* o) {
  return std::memcmp(g.box, o->box, sizeof g.box) == 0 && std::memcmp(g.bandBox, o->bandBox, sizeof g.bandBox) == 0 &&
         g.absolute == o->absolute && std::memcmp(g.centre, o->centre, sizeof g.centre) == 0;
}

// Only the three editing slots are overwritten; every other slot keeps the value it has in base.
int __sobj_edit_hooks_install(const SobjHost& base) {
  SobjHost hooked = base;
  hooked.undoRecord = undoRecord;
  hooked.editCommit = editCommit;
  hooked.selboxPlace = __sobj_selbox_place;
  return __sobjHostSet(hooked);
}

namespace sobjedit {

// The block holds n vertices of c floats (4*c bytes each), then one selection byte per vertex, so
// each vertex costs per = 4c+1 bytes. For example, c=2 and n=100 give per=9 and need=900, and a
// new block gets 900+64*9=1476 bytes, which leaves room for 64 more vertices; it falls back to the
// exact need when that room would pass kBlockMaxBytes.
bool reserveVertices(DataBlockMask* b, uint32_t n, uint32_t c) {
  const uint64_t per = 4ull * c + 1;
  const uint64_t need = uint64_t{n} * per;
  if (gFailReserves > 0) {
    --gFailReserves;
    return false;
  }
  if (!b->base || b->capacity < need) {
    uint64_t bytes = need + 64 * per;
    if (bytes > kBlockMaxBytes) bytes = need;
    if (bytes > kBlockMaxBytes) return false;
    DataBlock fresh;
    // The new block is allocated before the old one is freed, so a failed allocation leaves the
    // old block as it was.
    if (!__BlockAlloc(&fresh, bytes)) return false;
    __BlockFree(b);
    b->base = b->data = fresh.base;
    b->capacity = fresh.capacity;
  }
  b->data = b->base;
  b->elemSize = c;
  // The selection bytes start after the room for capacity / per vertices: a block reused for
  // fewer vertices keeps them in place.
  b->mask = static_cast<uint8_t*>(b->base) + 4ull * c * (b->capacity / per);
  return true;
}

// dst must already be reserved for src.count vertices of c components. The single memcpy is used
// only when the strides match; otherwise each vertex copies c floats. A source without a mask
// yields no selection, and count is set last.
void copyVertices(DataBlockMask* dst, const DataBlockMask& src, uint32_t c) {
  const uint32_t n = src.count;
  if (strideOf(src) == c) {
    std::memcpy(dst->data, src.data, size_t{n} * c * sizeof(float));
  } else {
    for (uint32_t i = 0; i < n; ++i) std::memcpy(vtx(*dst, i), vtx(src, i), c * sizeof(float));
  }
  if (src.mask) {
    std::memcpy(dst->mask, src.mask, n);
  } else {
    std::memset(dst->mask, 0, n);
  }
  dst->count = n;
}

bool visible(gWgt* w) { return w && H().visible(w); }
void setVisible(gWgt* w, int v) {
  if (w) H().setVisible(w, v);
}

void hideAll(SobjSet* s) {
  for (gWgt* w : s->selBox) setVisible(w, 0);
}

void hideLabel(SobjSet* s) {
  gWgt* label = s->selBox[kSobjSelBoxLabel];
  if (!label) return;
  if (visible(label)) setVisible(label, 0);
  H().editStop(label);
}

// The origin is zero when there is no record or layer, or when the host call fails; the reset also
// undoes anything the failed call wrote.
void layerOrigin(const SobjRecord* o, int32_t out[2]) {
  out[0] = out[1] = 0;
  if (o && o->layer && !H().layerOrigin(o->layer, out)) out[0] = out[1] = 0;
}

void updateCentre(SobjRecord* o, int reason) { __sobj_update_recentre(o, reason); }

// The live vertices are rescaled from editCopy, mapping the from box onto the to box, so editCopy
// must hold as many vertices as the object (callers check this).
void rescaleFromCopy(SobjRecord* o, const double from[4], const double to[4], int selectedOnly) {
  GeomVertexArray a;
  a.count = o->vertices.count;
  a.data = static_cast<float*>(o->vertices.data);
  a.stride = strideOf(o->vertices);
  a.selected = o->vertices.mask;
  a.only = o->currentVertex;
  a.selectedCount = o->selected;
  const GeomBox nb{to[0], to[1], to[2], to[3]};
  const GeomBox ob{from[0], from[1], from[2], from[3]};
  geomVertexRescale(&a, static_cast<const float*>(o->editCopy.data), &nb, &ob, selectedOnly);
}

// A negative size flips to the other side; for example x=10 and w=-4 become x=6 and w=4.
void boxTake(SobjRecord* o, const double to[4], bool positionOnly) {
  o->box[0] = to[0];
  o->box[1] = to[1];
  if (positionOnly) return;
  o->box[2] = to[2];
  o->box[3] = to[3];
  for (int i = 0; i < 2; ++i) {
    if (o->box[2 + i] < 0) {
      o->box[i] += o->box[2 + i];
      o->box[2 + i] = -o->box[2 + i];
    }
  }
}

void redrawViews(SobjSet* s) { __sobj_redraw(s); }

}  // namespace sobjedit
