// The undo/redo ring of an object set: twenty records, each the state of one object after a
// step, or its creation or destruction. Records hold a reference on their object, so no record
// ever points at freed memory; an object whose widget is gone makes its records empty when they
// are reached.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "sobj/edit/edit_internal.h"
#include "util/block.h"
#include "util/log.h"

using namespace sobjedit;

namespace {

constexpr int kSnapshot = kSobjUndoChanged;
constexpr int kCreated = kSobjUndoCreated;
constexpr int kDestroyed = kSobjUndoDestroyed;

// The ring's own reference on an object: 0 and 1 both mean one holder, so the count is made 1
// before it grows.
void hold(SobjRecord* o) {
  if (o->refs < 1) o->refs = 1;
  ++o->refs;
}

void setObject(SobjUndoRecord* r, SobjRecord* o) {
  if (r->object == o) return;
  SobjRecord* old = r->object;
  r->object = o;
  if (o) hold(o);
  if (old) __sobj_release(old);
}

void clearRecord(SobjUndoRecord* r) {
  r->type = 0;
  r->held = 0;
  setObject(r, nullptr);
}

bool alive(SobjSet* s, SobjRecord* o) { return __sobj_in_set(s, o) != 0; }

// A removed object that a record kept alive is ended: its widget chain is freed, whose destroy
// operation unlinks it from its set and owner and drops the widget's reference.
void endHeld(SobjSet* s, SobjUndoRecord* r) {
  SobjRecord* o = r->object;
  if (!o || !r->held || !o->widget) return;
  if (alive(s, o)) return;
  gWgt* w = o->widget;
  H().destroy(w, o);
}

// The ring owns the removed objects it keeps for undo (held records, whatever their type after
// an emptying): whoever empties or ends the ring ends them first, else their widgets, unlinked
// from every window, would never go. Without a set (a ring left over at the program's end)
// nothing is alive.
void endAllHeld(SobjSet* s, SobjEditState* st) {
  for (SobjUndoRecord& r : st->ring) {
    endHeld(s, &r);
    r.held = 0;
  }
}

// Empties a record for a new step. The last record that keeps a removed object ends it (its
// widget, which holds the object, is in no window list any more), and every record of it is
// emptied with it; whichever record of the step lands there.
void overwrite(SobjSet* s, SobjEditState* st, SobjUndoRecord* r) {
  if ((r->type == kCreated || r->type == kDestroyed) && r->held && r->object && r->object->widget) {
    SobjRecord* gone = r->object;
    if (!alive(s, gone)) {
      endHeld(s, r);
      for (SobjUndoRecord& other : st->ring)
        if (other.object == gone) clearRecord(&other);
    }
  }
  clearRecord(r);
}

SobjUndoRecord* following(SobjEditState* st, SobjUndoRecord* r) {
  // The record after r unless r is the head or the next one is empty.
  if (r == st->head || !r->next || r->next->type == 0) return nullptr;
  return r->next;
}

SobjUndoRecord* before(SobjEditState* st, SobjUndoRecord* r) {
  SobjUndoRecord* p = r->prev;
  if (!p || p->type == 0 || p == st->head) return nullptr;
  return p;
}

bool geometryDiffers(const SobjUndoRecord* r, const SobjRecord* o) { return !__sobj_geom_same(r->geom, o); }

bool bandDiffers(const SobjBandStyle& a, const SobjBandStyle& b) {
  return a.widthLess1 != b.widthLess1 || a.inner != b.inner || a.outer != b.outer || a.editMode != b.editMode ||
         a.splitMode != b.splitMode;
}

bool shapeDiffers(const SobjUndoRecord* r, const SobjRecord* o) {
  if (r->kind != o->kind || r->vertices.count != o->vertices.count) return true;
  if (r->vertices.count && strideOf(r->vertices) != (o->components ? o->components : 2)) return true;
  if (geometryDiffers(r, o)) return true;
  const uint32_t c = strideOf(r->vertices);
  for (uint32_t i = 0; i < r->vertices.count; ++i)
    if (std::memcmp(vtx(r->vertices, i), vtx(o->vertices, i), c * sizeof(float)) != 0) return true;
  return false;
}

void apply(SobjSet* s, SobjUndoRecord* r) {
  SobjRecord* o = r->object;
  if (std::fabs(r->geom.box[2]) > kSobjUndoMaxSize || std::fabs(r->geom.box[3]) > kSobjUndoMaxSize) return;
  const bool band = bandDiffers(r->band, o->bandStyle);
  if (shapeDiffers(r, o)) {
    if (r->vertices.count) {
      const uint32_t c = strideOf(r->vertices);
      if (!reserveVertices(&o->vertices, r->vertices.count, c)) {
        // The object keeps its own vertices: its count never exceeds what its block holds.
        __clibError(kSobjErrUndoRedo, kClibNoMemory);
        return;
      }
      copyVertices(&o->vertices, r->vertices, c);
      o->components = c;
    } else {
      o->vertices.count = 0;
    }
    if (band) o->bandStyle = r->band;
    o->kind = r->kind;
    __sobj_geom_put(r->geom, o);
    __sobj_undo_apply(s, o, kSobjUpdateFull);
  } else if (band) {
    o->bandStyle = r->band;
    __sobj_undo_apply(s, o, kSobjUpdateBand);
  }
}

void afterLinkChange(SobjSet* s) {
  if (!s->current) {
    if (s->owner) H().windowRedraw(s->owner, 0);
    return;
  }
  if (s->currentWidget) __sobj_selbox_show(s);
  redrawViews(s);
}

// Steps of types 3 and 4. False when the call stops.
void createdOrDestroyed(SobjSet* s, SobjEditState* st, SobjUndoRecord* r, bool undo) {
  SobjRecord* o = r->object;
  const bool remove = (r->type == kCreated) == undo;
  if (remove) {
    SobjRecord* hint = nullptr;
    if (r->prev && r->prev->type != 0 && r->prev != st->head) hint = r->prev->object;
    if (!__sobj_remove(s, o, hint)) {
      r->type = 0;
      return;
    }
    r->held = 1;
    if (r->type == kCreated) {
      st->undo = before(st, r);
      st->redo = r;
    } else {
      st->redo = following(st, r);
      st->undo = r;
    }
  } else {
    if (!__sobj_link_widget(s, o)) {
      r->type = 0;
      return;
    }
    r->held = 0;
    if (r->type == kCreated) {
      SobjUndoRecord* snap = r->next;
      st->undo = snap;
      st->redo = nullptr;
      if (r != st->head && snap && snap->type != 0 && snap != st->head && snap->next && snap->next->type != 0)
        st->redo = snap->next;
    } else {
      st->undo = before(st, r);
      st->redo = r;
    }
    if (o->widget) __sobj_set_current(o->widget);
  }
  afterLinkChange(s);
}

// Every ring alive. A view state's set travels whole, ring pointer and all, between the view
// and its saved state, and a saved state that goes when the program ends outside its GUI loop
// is not detached: the program's clean-up ends what is left here.
std::vector<SobjEditState*>& rings() {
  static std::vector<SobjEditState*> r;
  return r;
}

// Empties a ring without its set: removed objects are ended through their widgets (the
// toolkit ignores a widget it has freed already), then every record lets its object go.
void emptyOrphan(SobjEditState* st) {
  endAllHeld(nullptr, st);
  for (SobjUndoRecord& r : st->ring) {
    __BlockFreeZero24(&r.vertices);
    clearRecord(&r);
  }
}

SobjEditState* ensure(SobjSet* s) {
  if (!s) return nullptr;
  if (!s->undoRing && s->undoWord) __sobj_undo_ring_init(s);
  return static_cast<SobjEditState*>(s->undoRing);
}

}  // namespace

SobjEditState* __sobj_edit_state(SobjSet* s) { return s ? static_cast<SobjEditState*>(s->undoRing) : nullptr; }

void __sobj_undo_ring_init(SobjSet* s) {
  if (!s || s->undoRing) return;
  auto* st = new (std::nothrow) SobjEditState{};
  if (!st) {
    __clibError(kSobjErrUndo, kClibNoMemory);
    return;
  }
  for (int i = 0; i < kSobjUndoRing; ++i) {
    st->ring[i].next = &st->ring[(i + 1) % kSobjUndoRing];
    st->ring[i].prev = &st->ring[(i + kSobjUndoRing - 1) % kSobjUndoRing];
  }
  st->head = &st->ring[0];
  st->handlesRotate = 2;
  try {
    rings().push_back(st);
  } catch (const std::bad_alloc&) {
    delete st;
    __clibError(kSobjErrUndo, kClibNoMemory);
    return;
  }
  s->undoRing = st;
  s->undoWord = 1;  // a ring belongs to the set: a push after a detach makes it again
}

void __sobj_undo_ring_free(SobjSet* s) {
  SobjEditState* st = __sobj_edit_state(s);
  if (!st) return;
  for (SobjUndoRecord& r : st->ring) {
    __BlockFreeZero24(&r.vertices);
    r.type = 0;
  }
}

void __sobj_undo_ring_destroy(SobjSet* s) {
  SobjEditState* st = __sobj_edit_state(s);
  if (!st) return;
  endAllHeld(s, st);
  __sobj_undo_ring_free(s);
  for (SobjUndoRecord& r : st->ring) clearRecord(&r);
  auto& all = rings();
  all.erase(std::remove(all.begin(), all.end(), st), all.end());
  delete st;
  s->undoRing = nullptr;
}

void __sobj_undo_rings_end() {
  std::vector<SobjEditState*> all;
  all.swap(rings());
  for (SobjEditState* st : all) {
    emptyOrphan(st);
    delete st;
  }
}

size_t __sobj_undo_rings_alive() { return rings().size(); }

void __sobj_edit_detach_all(SobjSet* s) {
  if (!s) return;
  __sobj_detach_all(s);
  __sobj_undo_ring_destroy(s);
}

int __sobj_undo_record(SobjRecord* o, SobjUndoRecord* r, int type) {
  if (!o || !r) return 0;
  if (type != kSnapshot) {
    r->vertices.count = 0;
    setObject(r, o);
    r->type = type;
    r->kind = o->kind;
    if (type == kDestroyed) r->held = 1;
    return 1;
  }
  r->vertices.data = nullptr;
  r->vertices.mask = nullptr;
  if (o->vertices.count) {
    const uint32_t c = o->components ? o->components : 2;
    if (!reserveVertices(&r->vertices, o->vertices.count, c)) {
      __clibError(kSobjErrUndo, kClibNoMemory);
      return 0;
    }
    copyVertices(&r->vertices, o->vertices, c);
  } else {
    r->vertices.count = 0;
  }
  __sobj_geom_get(o, &r->geom);
  r->band = o->bandStyle;
  r->kind = o->kind;
  r->type = type;
  setObject(r, o);
  return 1;
}

int __sobj_undo_push(SobjSet* s, SobjRecord* o, int type) {
  SobjEditState* st = ensure(s);
  if (!st || !o) return 0;
  SobjUndoRecord* t;
  if (st->undo) {
    t = st->undo->object ? st->undo->next : st->undo;
  } else if (!st->redo) {
    t = st->head->next;
  } else {
    t = st->redo;
    if (st->redo == st->head && st->redo->object == o) t = st->head->prev;
  }
  if (!t) return 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (t->type == kCreated) overwrite(s, st, t->next);
    overwrite(s, st, t);
    // A creation takes the record after it too, for the state the object was made in.
    if (type == kCreated) overwrite(s, st, t->next);
    bool ok;
    if (type == kCreated) {
      ok = __sobj_undo_record(o, t, kCreated) && __sobj_undo_record(o, t->next, kSnapshot);
      if (ok) t = t->next;
    } else {
      ok = __sobj_undo_record(o, t, type) != 0;
    }
    if (ok) {
      st->redo = nullptr;
      st->undo = t;
      st->head = t;
      return 1;
    }
    // Out of memory: the ring is emptied and the step written once more from the first record.
    endAllHeld(s, st);
    __sobj_undo_ring_free(s);
    st->head = &st->ring[0];
    st->undo = st->redo = nullptr;
    t = &st->ring[0];
  }
  st->head = &st->ring[0];
  st->undo = st->redo = nullptr;
  return 0;
}

void __sobj_undo_apply(SobjSet* s, SobjRecord* o, int reason) {
  if (!o) return;
  if (o->update) o->update(o, reason);
  if (reason != kSobjUpdateKeepCentre && !o->absolute) __sobj_centre_from_box(o);
  if (s && o->widget) {
    if (s->current != o) __sobj_set_current(o->widget);
    if (s->currentWidget) __sobj_selbox_show(s);
    redrawViews(s);
  }
}

void __sobj_undo_redo(SobjSet* s, int direction) {
  SobjEditState* st = __sobj_edit_state(s);
  if (!st || !st->head) return;
  const bool undo = direction != 0;
  for (int guard = 0; guard < kSobjUndoRing + 1; ++guard) {
    SobjUndoRecord* r = undo ? st->undo : st->redo;
    if (!r || r->type == 0) return;
    if (!r->object || !r->object->widget) {
      r->type = 0;
      return;
    }
    if (r->type == kCreated || r->type == kDestroyed) {
      createdOrDestroyed(s, st, r, undo);
      return;
    }
    SobjRecord* o = r->object;
    if (o != s->current && !__sobj_set_find_id(s, o, o->serial)) return;
    if (!undo) {
      st->redo = following(st, r);
      st->undo = r;
      apply(s, r);
      return;
    }
    st->undo = before(st, r);
    st->redo = r;
    SobjUndoRecord* found = nullptr;
    for (SobjUndoRecord* p = r->prev; p && p->type != 0 && p != st->head; p = p->prev) {
      if (p->type == kSnapshot && p->object == o) {
        found = p;
        break;
      }
    }
    if (found) {
      apply(s, found);
      return;
    }
    if (!st->undo) return;
  }
}
