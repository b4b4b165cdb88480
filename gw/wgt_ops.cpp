// What application code changes on widgets after creation: position, colour, enabled and
// pressed state, the current window, and linking widgets into and out of a window.
#include <algorithm>
#include <vector>

#include "gw/layout.h"
#include "gw/state.h"
#include "gw/wgt_internal.h"
#include "gw/window.h"

namespace {

// True only for colour words whose level is darker or lighter; gWgtColorSet recomputes the
// widget's shade only in those two cases.
bool isShadeWord(uint32_t word) {
  const uint32_t level = gwColorLevel(word);
  return level == kGwColorDarker || level == kGwColorLighter;
}

// Live and saved positions move by the same amount, and so does the edit state's origin, so the
// edit state keeps its place relative to the widget. Chain members are left to the caller.
void moveOne(gWgt* w, float dx, float dy) {
  w->x += dx;
  w->y += dy;
  w->savedX += dx;
  w->savedY += dy;
  if (w->edit) {
    w->edit->x += dx;
    w->edit->y += dy;
  }
}

// A widget with no chainPrev heads its chain. Only heads may be inserted into a window's widget
// list, and only heads can be removed from it.
bool isHead(const gWgt* w) { return !w->chainPrev; }

// Destroys and frees a member and every member after it; the chain ends before it.
void cutChain(gWgt* m) {
  // Example: for the chain A-B-C cut at B, A's chainNext becomes null and A's chainLink becomes A,
  // the new last member. B and C are then freed.
  gWgt* head = gWgtChainHead(m);
  if (m->chainPrev) {
    m->chainPrev->chainNext = nullptr;
    head->chainLink = m->chainPrev;
  }
  while (m) {
    gWgt* next = m->chainNext;
    __gWgtFree(m);
    m = next;
  }
}

// A head with all its members.
void freeWithChain(gWgt* head) {
  // The members are detached and the head's chainLink points back at the head before anything is
  // freed. The head is freed last.
  gWgt* m = head->chainNext;
  head->chainNext = nullptr;
  head->chainLink = head;
  if (m) {
    m->chainPrev = nullptr;
    while (m) {
      gWgt* next = m->chainNext;
      __gWgtFree(m);
      m = next;
    }
  }
  __gWgtFree(head);
}

// Linear walk that compares element addresses, so each call costs one pass over the window's list.
bool inList(const gwIList& list, const gWgt* w) {
  for (auto* e = list.first; e; e = e->next)
    if (e == &w->link) return true;
  return false;
}

// Entries in the redraw list that point at w are nulled, not removed. The layout state's
// groupWidget and last are cleared, so nothing pending still names the widget.
void forgetPending(gwWindow* win, gWgt* w) {
  for (ListNode* n = win->redrawList.first; n; n = n->next)
    if (n->data == w) n->data = nullptr;
  if (gwLayoutState* st = win->layoutState) {
    if (st->groupWidget == w) st->groupWidget = nullptr;
    if (st->last == w) st->last = nullptr;
  }
}

}  // namespace

// A zero move returns at once. A head carries its whole chain, while a member moves alone.
void gWgtShift(gWgt* w, float dx, float dy) {
  if (!w || (dx == 0.0f && dy == 0.0f)) return;
  moveOne(w, dx, dy);
  if (isHead(w))
    for (gWgt* m = w->chainNext; m; m = m->chainNext) moveOne(m, dx, dy);
}

// A null w means the last widget laid out in the current window.
void gWgtMoveTo(gWgt* w, float x, float y) {
  if (!w) {
    gwWindow* win = gwS().current;
    w = win && win->layoutState ? win->layoutState->last : nullptr;
  }
  if (!(w = gWgtValid(w))) return;
  // Example: w at (10,5) moved to (30,5) gives dx=20, and every member after w shifts by 20. The
  // saved position is set to the exact target rather than shifted.
  const float dx = x - w->x, dy = y - w->y;
  moveOne(w, dx, dy);
  w->savedX = x;
  w->savedY = y;
  for (gWgt* m = w->chainNext; m; m = m->chainNext) moveOne(m, dx, dy);
}

void gWgtMove(gWgt* w, float x, float y) { gWgtMoveTo(w, x, y); }

// Moves first and every member after it vertically only, including their saved y.
void gWgtChainShift(gWgt* first, float dy) {
  if (!(first = gWgtValid(first))) return;
  for (gWgt* m = first; m; m = m->chainNext) moveOne(m, 0.0f, dy);
}

void gWgtColorSet(gWgt* w, uint32_t color) {
  if (!(w = gWgtValid(w))) return;
  w->color = w->text.baseColor = color;
  // The shade is built from baseShade when its RGB bits are nonzero, and from kGwShadeDefault
  // otherwise.
  if (isShadeWord(w->text.baseShade))
    w->shade = gwColorShade(color, (w->text.baseShade & kGwColorRgbMask) ? w->text.baseShade : kGwShadeDefault);
}

void gWgtColorReset(gWgt* w) {
  if ((w = gWgtValid(w))) gWgtColorSet(w, w->creationColor);
}

// Returns the previous pressed value. An invalid widget also returns 0, which callers cannot tell
// apart from unpressed.
int gWgtCheckSet(gWgt* w, int value) {
  if (!(w = gWgtValid(w))) return 0;
  const int old = w->pressed;
  w->pressed = value;
  return old;
}

void gWgtEnable(gWgt* w) {
  // Already enabled means no state change and no redraw request.
  if (!(w = gWgtValid(w)) || w->active) return;
  w->active = 1;
  gWgtSetState(w, kGwStateRedraw);
}

void gWgtDisable(gWgt* w) {
  if (!(w = gWgtValid(w)) || !w->active) return;
  w->active = 0;
  gWgtSetState(w, kGwStateRedraw);
}

gwWindow* gWgtWindowGet(gWgt* w) {
  // Null asks for the current window; an invalid non-null widget gives nullptr.
  if (!w) return gwS().current;
  return (w = gWgtValid(w)) ? w->window : nullptr;
}

void gwWindowSetCurrent(gwWindow* win) {
  win = win ? gwWindowFromHandle(win) : nullptr;
  gwS().current = win;
  // Switching windows makes the layout state use the window's own font.
  if (win && win->layoutState) win->layoutState->font = win->font;
}

gwWindow* gwWindowCurrentGet(gwWindow* win) { return win ? gwWindowFromHandle(win) : gwS().current; }

void gwWindowRedrawAll(gwWindow* win) {
  // Acts only while the window is in listed mode. The first entry's data is cleared, and the
  // window is escalated to a whole-window redraw.
  if (!(win = gwWindowFromHandle(win)) || win->repaint != kGwRedrawListed) return;
  if (win->redrawList.first) win->redrawList.first->data = nullptr;
  win->repaint = kGwRedrawWhole;
}

int gWgtInsert(gWgt* ref, gWgt* w, uint32_t flags) {
  // Rejects chain members, widgets already linked, and widgets already in ref's window. The new
  // widget is placed beside ref's chain head, not beside ref itself.
  if (!(ref = gWgtValid(ref)) || !__gWgtRegistered(w) || w->chainPrev || gWgtIsLinked(w) == 1) return 0;
  gwWindow* win = ref->window;
  if (inList(win->widgets, w)) return 0;
  gWgt* head = gWgtChainHead(ref);
  if (flags & kGwAddBefore)
    gwIListInsertBefore(&win->widgets, &head->link, &w->link);
  else
    gwIListInsertAfter(&win->widgets, &head->link, &w->link);
  for (gWgt* m = w; m; m = m->chainNext) m->window = win;
  if (!w->chainNext) w->chainLink = w;
  w->listed = 1;
  return 1;
}

void gWgtRemove(gWgt* w) {
  // Only heads are removed; members stay in their chain.
  if (!(w = gWgtValid(w)) || !isHead(w)) return;
  gwWindow* win = w->window;
  forgetPending(win, w);
  __gWgtRowDetach(w);
  // Unlinked, not freed: the record stays the caller's.
  if (w->link.prev) w->link.prev->next = w->link.next;
  else win->widgets.first = w->link.next;
  if (w->link.next) w->link.next->prev = w->link.prev;
  else win->widgets.last = w->link.prev;
  w->link.next = w->link.prev = nullptr;
  w->listed = 0;
}

void gWgtUnlink(gWgt* w, int detach) {
  if (!__gWgtRegistered(w)) return;
  // With detach set, gWgtRemove unlinks the widget first. Otherwise the widget is unlinked
  // directly below, if it is still listed.
  if (detach && gWgtValid(w)) gWgtRemove(w);
  if (!isHead(w)) {
    cutChain(w);
    return;
  }
  gwWindow* win = gwWindowFromHandle(w->window);
  if (win && inList(win->widgets, w)) {
    forgetPending(win, w);
    gwIListElem* e = &w->link;
    if (e->prev) e->prev->next = e->next;
    else win->widgets.first = e->next;
    if (e->next) e->next->prev = e->prev;
    else win->widgets.last = e->prev;
    e->next = e->prev = nullptr;
  }
  w->listed = 0;
  freeWithChain(w);
}

void gWgtUnlinkRange(gWgt* first, gWgt* last) {
  if (!(first = gWgtValid(first))) return;
  gwWindow* win = first->window;
  gwWindow* redraw = nullptr;
  std::vector<gWgt*> run;
  // Every widget from first's chain head up to last, or to the end of the list if last is not met,
  // is collected before any is freed. Freeing a widget ends its next link.
  for (auto* e = &gWgtChainHead(first)->link; e; e = e->next) {
    auto* w = reinterpret_cast<gWgt*>(e);
    run.push_back(w);
    if (w == last) break;
  }
  for (gWgt* w : run) {
    if (!redraw && w->visible) redraw = win;
    gWgtUnlink(w, 1);
  }
  // A single whole-window repaint covers all the removed widgets, and only if one of them was
  // visible.
  if (redraw) {
    redraw->repaint = kGwRedrawWhole;
    gwWindowRedraw(redraw);
  }
}

void gWgtFreeChain(gWgt* w) {
  if (!__gWgtRegistered(w)) return;
  // A member frees itself and every member after it; a head frees its whole chain.
  if (!isHead(w)) cutChain(w);
  else freeWithChain(w);
}

void gWgtFreeList(gwIList* list) {
  if (!list) return;
  gwIListElem* e = list->first;
  // The list is emptied first, and each next is saved before its head and chain are freed.
  list->first = list->last = nullptr;
  while (e) {
    gwIListElem* next = e->next;
    e->next = e->prev = nullptr;
    reinterpret_cast<gWgt*>(e)->listed = 0;
    freeWithChain(reinterpret_cast<gWgt*>(e));
    e = next;
  }
}
