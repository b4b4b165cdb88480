// Redraw notifiers: after an object the slice cell uses changes, every view that shows the slice
// cell's output is prepared, built when it asks for it, and redrawn with the set's own window.
#include "graph/cell.h"
#include "sobj/host.h"
#include "sobj/set.h"

namespace {

const SobjHost& H() { return __sobj_host(); }

enum class Own { OwnerOnly, Window, Drag };

void redrawViews(SobjSet* s, Cell* owner, Own mode) {
  if (!s) return;
  Cell* d = s->owner;
  DrawLayer* active = d ? H().activeLayer(d) : nullptr;
  Pin* first = owner ? owner->pins : nullptr;
  if (!active || !first) {
    if (mode != Own::OwnerOnly && d) H().windowRedraw(d, mode == Own::Drag);
    return;
  }
  const void* link = H().viewLink(d);
  uint32_t guard = 0;
  for (Pin* n = first; n && guard < 0x100000; n = n->next, ++guard) {
    DrawLayer* v = &n->data;
    Cell* e = n->consumer;
    if (v == active || active->disabled) continue;
    if (H().viewLink(e) != link) continue;
    int r = 0;
    H().lock();
    if (v->prepare) r = v->prepare(e, v, H().view(e));
    if (r >= 3 && v->build) v->build(e, v);
    H().unlock();
    if (r < 1) continue;
    H().windowFlag(e);
  }
  if (first->consumer != d && !H().windowPending(d)) H().windowRedraw(d, mode == Own::Drag);
  H().redrawAll();
}

}  // namespace

void __sobj_redraw_owner(SobjSet* s, Cell* owner) { redrawViews(s, owner, Own::OwnerOnly); }

void __sobj_redraw(SobjSet* s) {
  if (!s || !s->current || !s->current->owner) return;
  redrawViews(s, s->current->owner, Own::Window);
}

void __sobj_redraw_drag(SobjSet* s) {
  if (!s || !s->current || !s->current->owner) return;
  redrawViews(s, s->current->owner, Own::Drag);
}
