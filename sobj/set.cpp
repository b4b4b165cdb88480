// Object sets: membership in the run of widgets, lookup by serial, the current object and its
// selection, attaching to a layer, the edit-mode cycle, removal and deletion, detaching a set.
#include "sobj/set.h"

#include <cstring>

#include "graph/cell.h"
#include "sobj/host.h"
#include "util/log.h"

namespace {

const SobjHost& H() { return __sobj_host(); }
// A null widget gives null without asking the host, so a walk can run off an unlinked end safely.
gWgt* nextOf(gWgt* w) { return w ? H().next(w) : nullptr; }
gWgt* prevOf(gWgt* w) { return w ? H().prev(w) : nullptr; }
SobjRecord* objectOf(gWgt* w) { return w ? H().objectOf(w) : nullptr; }

// Walks the run from the first widget to the last; the walk is bounded so that a broken link
// cannot loop forever.
template <typename F>
gWgt* walk(SobjSet* s, F&& stop) {
  uint32_t guard = 0;
  for (gWgt* w = s->first; w && guard < 0x1000000; w = nextOf(w), ++guard) {
    if (stop(w)) return w;
    // Stops at last even if the sibling links go further, so widgets beyond the run are never
    // visited.
    if (w == s->last) break;
  }
  return nullptr;
}

void hideSelbox(SobjSet* s) {
  // Hides the box only while its frame is shown, and then hides every non-null widget of it.
  if (s->selBox[kSobjSelBoxFrame] && H().visible(s->selBox[kSobjSelBoxFrame])) {
    for (gWgt* w : s->selBox) {
      if (w) H().setVisible(w, 0);
    }
  }
}

void redrawWindow(SobjSet* s) {
  if (s->owner) H().windowRedraw(s->owner, 0);
}

// The widget that becomes current when W leaves the run (first and last follow it).
gWgt* successor(SobjSet* s, gWgt* w, SobjRecord* hint) {
  // When the widget is the only one in the run, the run becomes empty and nothing becomes current.
  if (w == s->first && w == s->last) {
    s->first = s->last = nullptr;
    return nullptr;
  }
  gWgt* next = nullptr;
  if (w == s->first) {
    next = nextOf(w);
    s->first = next;
  } else if (w == s->last) {
    // Removing the last widget moves last back one, and that previous widget becomes the next
    // current.
    next = prevOf(w);
    s->last = next;
  } else {
    next = nextOf(w);
  }
  // The hint wins only if its record is still a member; the membership walk starts from the first
  // widget just updated.
  if (hint && hint->widget && __sobj_in_set(s, hint)) next = hint->widget;
  return next;
}

void forget(SobjSet* s, SobjRecord* o) {
  // Clears every set pointer that refers to the record, so none is left pointing at a removed
  // object.
  if (s->current == o || (o->widget && s->currentWidget == o->widget)) {
    s->current = nullptr;
    s->currentWidget = nullptr;
  }
  if (o->widget && s->pointsWidget == o->widget) s->pointsWidget = nullptr;
  if (s->lastLine == o) s->lastLine = nullptr;
}

}  // namespace

int __sobj_in_set(SobjSet* s, SobjRecord* o) {
  // Membership needs all three: the record names this set, its widget is linked, and the walk
  // reaches that widget.
  if (!s || !o || !s->first || o->set != s || !o->widget) return 0;
  if (!H().linked(o->widget)) return 0;
  return walk(s, [o](gWgt* w) { return w == o->widget; }) ? 1 : 0;
}

SobjRecord* __sobj_set_find_id(SobjSet* s, SobjRecord* o, uint32_t serial) {
  if (!s) return nullptr;
  gWgt* hit = walk(s, [&](gWgt* w) {
    SobjRecord* r = objectOf(w);
    if (!r) return false;
    // With a record given, only that record matches, and only if its serial agrees. Without one,
    // the first record in the run with the serial is taken.
    return o ? (r == o && r->serial == serial) : r->serial == serial;
  });
  return objectOf(hit);
}

void __sobj_select_reset(SobjRecord* o) {
  if (!o) return;
  const uint32_t n = o->vertices.count;
  // Non-point kinds select every vertex. A point keeps only its last vertex selected, and
  // currentVertex becomes n - 1, which is -1 when there are none.
  if (o->kind != kSobjPoint) {
    __sobj_select_all(o);
  } else {
    __sobj_select_none(o);
    if (n && o->vertices.mask) {
      o->vertices.mask[n - 1] = 1;
      o->selected = 1;
    }
  }
  o->currentVertex = static_cast<int32_t>(n) - 1;
}

void __sobj_attach(SobjRecord* o, Cell* drawCell, DrawLayer* layer) {
  if (!o) return;
  // An object new on the layer (made, pasted, or brought back from another) lies in the pixels
  // the picture shows now: the layer's mapping is bound to now before it joins, the objects
  // already there following. It maps through that mapping from then on.
  if (o->layer != layer && layer) H().follow(o->set, layer);
  o->layer = layer;
  H().offer(drawCell, layer, o);
  __sobj_update_recentre(o, kSobjUpdateFull);
  if (o->owner && o->owner->type == kCellSlice) H().ownerRefresh(o->owner);
}

void __sobj_set_current(gWgt* w) {
  SobjRecord* o = objectOf(w);
  if (!o || !o->set) return;
  SobjSet* s = o->set;
  // The inherited value moves to the new current object and is cleared on the old one.
  if (s->current && s->current != o) {
    o->inherited = s->current->inherited;
    s->current->inherited = 0;
  }
  // Clears the Points object's selection when another widget becomes current.
  if (s->pointsWidget && s->pointsWidget != w) {
    SobjRecord* p = objectOf(s->pointsWidget);
    if (p && p->selected) __sobj_select_none(p);
  }
  s->editing = 1;
  s->currentWidget = w;
  s->current = o;
  if (o->kind != kSobjPoint) {
    // Below the box-shown mode, vertex editing starts with nothing selected. From that mode up,
    // the whole object is selected unless its selected value is -1.
    if (s->mode < kSobjModeBoxShown) {
      __sobj_select_none(o);
    } else if (o->selected != -1) {
      __sobj_select_all(o);
    }
  }
  if (s->owner && H().inStream(s->owner)) __sobj_attach(o, s->owner, H().activeLayer(s->owner));
}

int __sobj_mode_cycle(SobjSet* s) {
  if (!s || !s->current) return 0;
  SobjRecord* o = s->current;
  const int32_t m = o->bandStyle.editMode;
  const bool line = o->kind == kSobjPolyLine || o->kind == kSobjCurve || o->kind == kSobjArc;
  // Line kinds step through modes 0..3 and wrap: 3 becomes 0. Other kinds go to 1 from 0, and to 0
  // from any other value.
  __sobj_edit_mode_apply(o, line ? (m + 1) % 4 : (m ? 0 : 1));
  __sobj_update_recentre(o, kSobjUpdateFull);
  if (s->selBox[kSobjSelBoxFrame] && s->mode >= kSobjModeBoxShown) H().selboxPlace(s);
  __sobj_redraw(s);
  return 1;
}

void __sobj_refresh(SobjSet* s, Cell* owner, int32_t cls) {
  if (!s) return;
  if (!s->current) {
    s->editing = 0;
    hideSelbox(s);
    if (cls >= kSobjClassProfile && owner) {
      __sobj_redraw_owner(s, owner);
    } else {
      redrawWindow(s);
    }
    return;
  }
  // The current object's own owner is redrawn first; otherwise the owner passed in, when its class
  // calls for it, else the window.
  if (s->current->cls >= kSobjClassProfile && s->current->owner) {
    __sobj_redraw(s);
  } else if (cls >= kSobjClassProfile && owner) {
    __sobj_redraw_owner(s, owner);
  } else {
    redrawWindow(s);
  }
}

int __sobj_remove(SobjSet* s, SobjRecord* o, SobjRecord* hint) {
  if (!__sobj_in_set(s, o)) return 0;
  // The object being removed cannot also be the next current one.
  if (hint == o) hint = nullptr;
  gWgt* w = o->widget;
  forget(s, o);
  // The successor is made current before the widget leaves the run, while its neighbours are still
  // linked.
  gWgt* next = successor(s, w, hint);
  if (next) __sobj_set_current(next);
  H().remove(w);
  // Owner and class are read before unlinking, because the refresh after it still needs them.
  Cell* owner = o->owner;
  const int32_t cls = o->cls;
  __sobj_cell_unlink(o);
  __sobj_refresh(s, owner, cls);
  return 1;
}

void __sobj_points_delete(SobjSet* s) {
  if (!s || !s->first || !s->current) return;
  SobjRecord* o = s->current;
  const uint32_t n = o->vertices.count;
  const uint32_t minimum = __sobj_min_vertices(o->kind);
  const int32_t sel = o->selected;
  // Selected vertices are deleted only when the kind's minimum still holds: a polygon with minimum
  // 3, n 5 and sel 2 keeps 3 vertices. Otherwise the whole object is deleted below.
  if (n > minimum && sel >= 1 && static_cast<uint32_t>(sel) <= n - 1 && n - static_cast<uint32_t>(sel) >= minimum &&
      o->vertices.mask) {
    const uint32_t stride = o->vertices.elemSize ? o->vertices.elemSize : 2;
    auto* v = static_cast<float*>(o->vertices.data);
    uint32_t kept = 0;
    // Compacts in place, keeping unselected vertices in their order; a stride of elemSize floats,
    // or 2 when elemSize is 0.
    for (uint32_t i = 0; i < n; ++i) {
      if (o->vertices.mask[i] == 1) continue;
      if (kept != i) std::memmove(v + size_t{kept} * stride, v + size_t{i} * stride, stride * sizeof(float));
      ++kept;
    }
    o->vertices.count = kept;
    __sobj_select_none(o);
    __sobj_update_recentre(o, kSobjUpdateFull);
    __sobj_undo_keep(s, o, kSobjUndoChanged);
    if (o->cls >= kSobjClassProfile && o->owner) {
      __sobj_redraw_owner(s, o->owner);
    } else {
      redrawWindow(s);
    }
    return;
  }
  Cell* owner = o->owner;
  const int32_t cls = o->cls;
  gWgt* w = o->widget;
  forget(s, o);
  gWgt* next = successor(s, w, nullptr);
  if (next) __sobj_set_current(next);
  const int undo = __sobj_undo_keep(s, o, kSobjUndoDestroyed);
  // When the undo step kept the object, the widget is only removed and unlinked. On 0 or -1 it is
  // destroyed, and only 0 reports an error.
  if (undo > 0) {
    H().remove(w);
    __sobj_cell_unlink(o);
  } else {
    if (undo == 0) __clibError(kSobjCantUndo, kClibNoMemory);
    H().destroy(w, o);  // its destroy operation unlinks and releases the object
  }
  __sobj_refresh(s, owner, cls);
}

void __sobj_detach_all(SobjSet* s) {
  if (!s || !s->first) return;
  // Owner and class of the current object are taken before the set is cleared, for the final
  // refresh.
  Cell* owner = s->current ? s->current->owner : nullptr;
  const int32_t cls = s->current ? s->current->cls : 0;
  s->current = nullptr;
  s->currentWidget = nullptr;
  s->lastLine = nullptr;
  s->pointsWidget = nullptr;
  gWgt* first = s->first;
  gWgt* last = s->last;
  s->first = s->last = nullptr;
  // Each widget's destroy operation releases its object; collect the run before it goes.
  uint32_t guard = 0;
  for (gWgt* w = first; w && guard < 0x1000000; ++guard) {
    // The next widget is read before destroy, since destroy releases the widget and its object.
    gWgt* next = w == last ? nullptr : nextOf(w);
    H().destroy(w, objectOf(w));
    w = next;
  }
  __sobj_refresh(s, owner, cls);
}

int __sobj_link_widget(SobjSet* s, SobjRecord* o) {
  if (!s || !o || !o->widget) return 0;
  // A new widget goes after the current widget, or after last. In an empty run it goes before the
  // select box's frame.
  gWgt* anchor = s->currentWidget ? s->currentWidget : s->last;
  int before = 0;
  if (!anchor) {
    anchor = s->selBox[kSobjSelBoxFrame];
    before = 1;
  }
  if (anchor == o->widget) return 0;
  if (!H().insert(s, anchor, o->widget, before)) return 0;
  // The first insert sets both ends. Only an insert after last moves last; one after a middle
  // current widget leaves it.
  if (!s->first) {
    s->first = s->last = o->widget;
  } else if (anchor == s->last && !before) {
    s->last = o->widget;
  }
  o->set = s;
  if (o->cls == kSobjClassPoints && o->kind == kSobjPoint && !s->pointsWidget) s->pointsWidget = o->widget;
  return 1;
}

int __sobj_last_vertex(Cell* drawCell, float out[2]) {
  SobjSet* s = drawCell ? H().setOf(drawCell) : nullptr;
  if (!s || !s->editing) return 0;
  // A line still being extended takes precedence over the current object.
  SobjRecord* o = s->lastLine ? s->lastLine : s->current;
  if (!o || !o->vertices.count) return 0;
  const float* p = static_cast<const float*>(o->vertices.data) +
                   size_t{o->vertices.count - 1} * (o->vertices.elemSize ? o->vertices.elemSize : 2);
  out[0] = p[0];
  out[1] = p[1];
  int32_t origin[2] = {0, 0};
  // The point is shifted by the layer's origin only when the host supplies one.
  if (o->layer && H().layerOrigin(o->layer, origin)) {
    out[0] += static_cast<float>(origin[0]);
    out[1] += static_cast<float>(origin[1]);
  }
  return 1;
}

void __sobj_cell_unlink(SobjRecord* o) {
  if (o && o->owner) H().unlinkOwner(o);
}

void __sobj_widget_destroy(SobjRecord* o) {
  if (!o) return;
  if (SobjSet* s = o->set) forget(s, o);
  o->set = nullptr;
  o->widget = nullptr;
  __sobj_cell_unlink(o);
  __sobj_release(o);
}

int __sobj_undo_keep(SobjSet* s, SobjRecord* o, int type) {
  // Without an undo ring nothing can be kept for undo: -1.
  return H().undoRecord(s, o, type);
}

void __sobj_edit_commit(SobjRecord* o, int flag) {
  H().editCommit(o, flag);
}
