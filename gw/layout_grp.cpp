// Layout groups: layouts and layout states, the corner lists, group creation and deletion, the
// window's layout pass, and the shortcuts that panels use on a window's current group.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gw/layout.h"
#include "gw/state.h"
#include "gw/text.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "util/log.h"

namespace {

// Normal mode, the default flags, zero margins, spacing 2 on each axis, value 0.
constexpr gwGrpParams kDefaultParams{1, kGwGrpDefaultFlags, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 0};
constexpr uint32_t kCornerSelectors[4] = {kGwSelectorPlain, kGwSelectorTopRight, kGwSelectorBottomLeft,
                                          kGwSelectorBottomRight};

// Returns the first corner whose bits are all present in s, so the table order decides between
// corners that share bits; -1 makes callers get null.
int listIndex(uint32_t s) {
  for (int i = 0; i < 4; ++i)
    if ((s & kCornerSelectors[i]) == kCornerSelectors[i]) return i;
  return -1;
}

// Appends at the tail by walking from the head; the list's current group is left as it is.
void linkEnd(gwGrpList* l, gwGrp* g) {
  g->next = nullptr;
  g->prev = nullptr;
  if (!l->head) {
    l->head = g;
    return;
  }
  gwGrp* t = l->head;
  while (t->next) t = t->next;
  t->next = g;
  g->prev = t;
}

void unlinkGroup(gwGrpList* l, gwGrp* g) {
  if (g->prev) g->prev->next = g->next;
  else if (l->head == g) l->head = g->next;
  if (g->next) g->next->prev = g->prev;
  // A removed group is no longer returned as the list's current group.
  if (l->current == g) l->current = nullptr;
  g->next = g->prev = nullptr;
}

void freeGroup(gwGrp* g) {
  gwGrpRowsFree(g);
  // The rows go first, then the tag is zeroed so the record no longer carries kGwGrpTag.
  g->tag = 0;
  std::free(g);
}

// A null window stands for the toolkit's current window.
gwWindow* windowOr(gwWindow* win) { return win ? gwWindowFromHandle(win) : gwS().current; }

gwLayoutState* stateOf(gwWindow* win) { return win ? win->layoutState : nullptr; }

uint32_t selectorOf(gwWindow* win, uint32_t selector) {
  // A selector without corner bits falls back to the layout state's selector, or to
  // kGwSelectorDefault when there is no state.
  if (selector & kGwSelectorMask) return selector;
  gwLayoutState* st = stateOf(win);
  return st ? st->selector : kGwSelectorDefault;
}

// The group list (and layout) that a layout-state selector names, for windows with a layout.
gwGrp* currentGroup(gwWindow* win) {
  if (!win || !win->layout) return nullptr;
  return gwGrpListCurrent(win->layout, selectorOf(win, 0));
}

}  // namespace

int __layoutCreate(gwLayout** out, gwWindow* win) {
  if (!out) return 0;
  // calloc leaves all four lists empty; the layout then gets the built-in defaults and is enabled.
  auto* l = static_cast<gwLayout*>(std::calloc(1, sizeof(gwLayout)));
  if (!l) {
    __clibError(kFnLayoutCreate, kClibNoMemory);
    return 0;
  }
  l->window = win;
  gwLayoutDefaultsSet(l, nullptr, 1);
  *out = l;
  return 1;
}

void gwLayoutDefaultsSet(gwLayout* layout, const gwGrpParams* block, int enabled) {
  if (!layout) return;
  layout->defaults = block ? *block : kDefaultParams;
  layout->enabled = enabled;
}

int __gwLayoutDataReset(gwWindow* win, uint32_t selector) {
  if (!win) return 0;
  // The state is allocated on first use and otherwise cleared back to zeros.
  if (!win->layoutState) {
    win->layoutState = static_cast<gwLayoutState*>(std::calloc(1, sizeof(gwLayoutState)));
    if (!win->layoutState) {
      __clibError(kFnLayoutDataReset, kClibNoMemory);
      return 0;
    }
  } else {
    *win->layoutState = gwLayoutState{};
  }
  gwLayoutState* st = win->layoutState;
  // A zero selector gives the default; otherwise the corner bits are normalised and the in-group
  // style bit is kept.
  st->selector = selector ? (gwSelectorNormalize(selector & kGwSelectorMask) | (selector & kGwStyleInGroup))
                          : kGwSelectorDefault;
  st->font = win->font;
  return 1;
}

void gwLayoutStateFree(gwWindow* win) {
  if (!win) return;
  std::free(win->layoutState);
  win->layoutState = nullptr;
}

void gwLayoutFree(gwLayout** layout) {
  if (!layout || !*layout) return;
  for (gwGrpList& l : (*layout)->lists) {
    gwGrpChainFree(l.head);
    l = gwGrpList{};
  }
  std::free(*layout);
  *layout = nullptr;
}

gwGrpList* gwLayoutListOf(gwLayout* layout, uint32_t selector) {
  const int i = listIndex(selector);
  return layout && i >= 0 ? &layout->lists[i] : nullptr;
}

gwGrp* __gwLayoutGrpCreate(gwLayout* layout, gwGrp* prev, uint32_t selector) {
  auto* g = static_cast<gwGrp*>(std::calloc(1, sizeof(gwGrp)));
  if (!g) {
    __clibError(kFnLayoutGrpCreate, kClibNoMemory);
    return nullptr;
  }
  g->tag = kGwGrpTag;
  if (prev) {
    g->p = prev->p;
    g->x = prev->x;
    // A group made after prev inherits its parameters and x and starts below it. With y 10,
    // contentH 40, margins 2 and 3 and spacing 2, the group starts at y 57.
    g->y = prev->y + prev->contentH + prev->p.marginT + prev->p.marginB + prev->p.spacingY;
  } else {
    // Without prev, the group takes the layout's defaults, or the built-in ones when there is no
    // layout.
    g->p = layout ? layout->defaults : kDefaultParams;
  }
  g->shown = 1;
  g->selector = selector & kGwSelectorMask;
  g->window = layout ? layout->window : nullptr;
  g->tmpl.align = kGwRowCrossCentre;
  return g;
}

gwGrp* gwGrpListCurrent(gwLayout* layout, uint32_t selector) {
  if (!layout || !layout->enabled) return nullptr;
  gwGrpList* l = gwLayoutListOf(layout, selector);
  return l ? l->current : nullptr;
}

gwGrp* gwGrpListCurrentOrCreate(gwLayout* layout, uint32_t selector) {
  if (!layout || !layout->enabled) return nullptr;
  gwGrpList* l = gwLayoutListOf(layout, selector);
  if (!l) return nullptr;
  // The list's current group comes first, then the head becomes current, and last a new group is
  // made as both head and current.
  if (l->current) return l->current;
  if (l->head) return l->current = l->head;
  gwGrp* g = __gwLayoutGrpCreate(layout, nullptr, selector);
  if (!g) return nullptr;
  linkEnd(l, g);
  return l->current = g;
}

gwGrp* gwGrpForWidget(gwLayout* layout, uint32_t selector) {
  gwGrp* g = gwGrpListCurrentOrCreate(layout, selector);
  // Only groups in normal mode take widgets.
  return g && g->p.mode == kGwGrpNormal ? g : nullptr;
}

gwGrp* gwGrpAppend(gwWindow* win, uint32_t selector) {
  // A layout state is required as well as an enabled layout; the new group follows the tail and
  // becomes current.
  if (!win || !win->layoutState || !win->layout || !win->layout->enabled) return nullptr;
  gwGrpList* l = gwLayoutListOf(win->layout, selector);
  if (!l) return nullptr;
  gwGrp* last = l->head;
  while (last && last->next) last = last->next;
  gwGrp* g = __gwLayoutGrpCreate(win->layout, last, selector);
  if (!g) return nullptr;
  linkEnd(l, g);
  return l->current = g;
}

gwGrp* gwGrpOpenBelow(gwLayout** layout, uint32_t selector, gwWindow* win, uint32_t value, int reuse) {
  if (!layout) return nullptr;
  if (!*layout && !__layoutCreate(layout, win)) return nullptr;
  gwGrpList* l = gwLayoutListOf(*layout, selector);
  if (!l) return nullptr;
  gwGrp* cur = l->current;
  // Reuse applies only to a current group with no rows yet: it is reset in place from its
  // predecessor or the defaults.
  if (reuse && cur && !cur->rows.first) {
    gwGrp keep = *cur;
    const gwGrp* prev = cur->prev;
    if (prev) {
      cur->p = prev->p;
      cur->x = prev->x;
      cur->y = prev->y + prev->contentH + prev->p.marginT + prev->p.marginB + prev->p.spacingY;
    } else {
      cur->p = (*layout)->defaults;
    }
    // The links are put back from the saved copy, so the group keeps its place in the list.
    cur->next = keep.next;
    cur->prev = keep.prev;
    if (selector & kGwSelectorMask) cur->selector = selector & kGwSelectorMask;
    cur->p.value = value;
    cur->window = win;
    return cur;
  }
  // A new group goes below the current one but is linked at the tail, and unlike in gwGrpAppend it
  // is not made current.
  gwGrp* g = __gwLayoutGrpCreate(*layout, cur, selector);
  if (!g) return nullptr;
  linkEnd(l, g);
  g->p.value = value;
  g->window = win;
  return g;
}

gwGrp* gwGrpSetCurrent(gwGrp* g) {
  if (!g || g->tag != kGwGrpTag) return nullptr;
  gwWindow* win = gwWindowFromHandle(g->window);
  if (!win || !win->layout) return nullptr;
  gwGrpList* l = gwLayoutListOf(win->layout, g->selector);
  if (!l) return nullptr;
  // The group must be in the list that its own selector names.
  gwGrp* t = l->head;
  while (t && t != g) t = t->next;
  if (!t) return nullptr;
  gwGrp* old = l->current;
  l->current = g;
  // The previous current group is returned. The state is made if missing, then takes the group's
  // corner bits and value and keeps its other selector bits.
  if (!win->layoutState && !__gwLayoutDataReset(win, 0)) return old;
  win->layoutState->selector = (win->layoutState->selector & ~kGwSelectorMask) | g->selector;
  win->layoutState->value = g->p.value;
  return old;
}

// --- deletion --------------------------------------------------------------------------------

int gwGrpDelete(gwGrpList* list, gwGrp* g) {
  // A locked group is refused with 0.
  if (!list || !g || g->lock) return 0;
  unlinkGroup(list, g);
  freeGroup(g);
  return 1;
}

void gwGrpListDelete(gwGrpList* list) {
  if (!list) return;
  for (gwGrp* g = list->head; g;) {
    // next is read first because the group may be freed; locked groups stay linked.
    gwGrp* next = g->next;
    gwGrpDelete(list, g);
    g = next;
  }
}

void gwLayoutDeleteAll(gwLayout** layout) {
  if (!layout || !*layout) return;
  bool empty = true;
  for (gwGrpList& l : (*layout)->lists) {
    gwGrpListDelete(&l);
    empty = empty && !l.head;
  }
  // The layout is freed only when every list emptied, that is, when no group was locked.
  if (!empty) return;
  std::free(*layout);
  *layout = nullptr;
}

void gwGrpChainFree(gwGrp* first) {
  // Frees along next with no lock test and no unlinking.
  while (first) {
    gwGrp* next = first->next;
    freeGroup(first);
    first = next;
  }
}

void gwGrpRowsFree(gwGrp* g) {
  if (!g) return;
  for (ListNode* n = g->rows.first; n; n = n->next)
    if (auto* r = static_cast<gwGrpRow*>(n->data))
      for (gWgt* w = r->first; w; w = w == r->last ? nullptr : w->rowNext) {
        // Widgets that still point at a row being freed lose that pointer.
        if (w->row == r) w->row = nullptr;
      }
  ListBeginFree(&g->rows, std::free);
  g->row = nullptr;
}

void gwGrpClear(gwGrp* g) {
  if (!g || g->lock) return;
  std::vector<gWgt*> widgets;
  // The widgets are copied into a vector first, so the unlink calls below work from the copy, not
  // the row links.
  gwGrpForEachWidget(g, [](gWgt* w, void* v) { static_cast<std::vector<gWgt*>*>(v)->push_back(w); }, &widgets);
  for (gWgt* w : widgets)
    if (gWgtValid(w) && w == gWgtChainHead(w)) gWgtUnlink(w, 1);
  gwGrpRowsFree(g);
  if (gwWindow* win = gwWindowFromHandle(g->window))
    if (win->redrawList.first) win->redrawList.first->data = nullptr;
  // The record goes back to a fresh group; it keeps its place in its list.
  gwGrp* next = g->next;
  gwGrp* prev = g->prev;
  gwWindow* win = g->window;
  const uint32_t selector = g->selector;
  *g = gwGrp{};
  g->tag = kGwGrpTag;
  g->next = next;
  g->prev = prev;
  g->window = win;
  g->selector = selector;
  g->shown = 1;
  g->p.mode = kGwGrpNormal;
  g->p.flags = kGwGrpDefaultFlags;
  g->tmpl.align = kGwRowCrossCentre;
}

void gwGrpForEachWidget(gwGrp* g, void (*fn)(gWgt* w, void* user), void* user) {
  if (!g) return;
  for (ListNode* n = g->rows.first; n; n = n->next) {
    auto* r = static_cast<gwGrpRow*>(n->data);
    for (gWgt* w = r ? r->first : nullptr; w; w = w == r->last ? nullptr : w->rowNext) fn(w, user);
  }
}

// --- the window's layout pass -------------------------------------------------------------------

void gwWindowLayout(gwWindow* win) {
  if (!(win = gwWindowFromHandle(win))) return;
  // Each top-level widget's chain is walked, and only texts whose font is built are measured,
  // before any layout is computed.
  for (auto* e = win->widgets.first; e; e = e->next) {
    auto* head = reinterpret_cast<gWgt*>(e);
    for (gWgt* w = head; w; w = w->chainNext)
      if (w->text.str && w->font && w->font->built) gWgtTextMeasure(w);
  }
  for (auto* e = win->widgets.first; e; e = e->next) gwLayoutComputeAll(reinterpret_cast<gWgt*>(e)->layout);
  gwLayoutComputeAll(win->layout);
}

// --- shortcuts on a window ------------------------------------------------------------------

void gwGrpSelect(gwWindow* win, uint32_t bits) {
  // Unlike gwGrpSelectorSet, the bits are stored without normalising and everything outside the
  // corner mask is dropped.
  if ((win = windowOr(win)) && win->layoutState) win->layoutState->selector = bits & kGwSelectorMask;
}

uint32_t gwGrpSelectorSet(gwWindow* win, uint32_t bits) {
  if (!(win = windowOr(win)) || !win->layoutState) return 0;
  const uint32_t old = win->layoutState->selector;
  // Only bits inside 0xFF000 change the selector; the old one is returned either way.
  if (bits & 0xFF000u)
    win->layoutState->selector = gwSelectorNormalize(bits & kGwSelectorMask) | (bits & kGwStyleInGroup);
  return old;
}

gwGrp* gwGrpCurrentGet(gwWindow* win) { return currentGroup(windowOr(win)); }

gwGrp* gwGrpGet(gwWindow* win, uint32_t selector) {
  if (!(win = windowOr(win)) || !win->layout) return nullptr;
  return gwGrpListCurrent(win->layout, selectorOf(win, selector));
}

gwGrp* gwGrpGetDefault(gwWindow* win, uint32_t selector) {
  if (!(win = windowOr(win)) || !win->layout) return nullptr;
  if (gwGrp* g = gwGrpListCurrent(win->layout, selectorOf(win, selector))) return g;
  gwLayoutState* st = stateOf(win);
  // With no current group, a state without corner bits adopts the given ones, then the group for
  // the state's selector is fetched or made.
  if (st && !(st->selector & kGwSelectorMask)) st->selector = selector & kGwSelectorMask;
  return gwGrpListCurrentOrCreate(win->layout, selectorOf(win, 0));
}

gwGrp* gwGrpNew(gwWindow* win, uint32_t selector) {
  if (!(win = windowOr(win))) return nullptr;
  return gwGrpAppend(win, selectorOf(win, selector));
}

gwGrp* gwGrpGetOrCreate(gwWindow* win, uint32_t selector) {
  if (!(win = windowOr(win)) || !win->layout) return nullptr;
  return gwGrpListCurrentOrCreate(win->layout, selectorOf(win, selector));
}

gwGrp* gwGrpOpen(gwWindow* win, uint32_t selector, int reuse) {
  if (!(win = windowOr(win))) return nullptr;
  gwLayoutState* st = stateOf(win);
  // The opened group receives the layout state's value, or 0 when there is no state.
  return gwGrpOpenBelow(&win->layout, selectorOf(win, selector), win, st ? st->value : 0, reuse);
}

uint32_t gwGrpFlagsSet(gwWindow* win, uint32_t flags) {
  if (!(win = windowOr(win)) || !win->layout) return 0;
  flags = gwGrpFlagsNormalize(flags);
  gwGrp* g = currentGroup(win);
  // With no current group the layout's defaults take the flags.
  if (!g) {
    const uint32_t old = win->layout->defaults.flags;
    win->layout->defaults.flags = flags;
    return old;
  }
  const uint32_t old = g->p.flags;
  // A group that already has rows refuses a change of direction; the old flags are returned in
  // every case.
  if (g->rows.first && (old & kGwGrpDirMask) != (flags & kGwGrpDirMask)) return old;
  g->p.flags = flags;
  return old;
}

void gwGrpSpacingXSet(gwWindow* win, float value) {
  if (gwGrp* g = currentGroup(windowOr(win))) g->p.spacingX = value;
}

void gwGrpSpacingYSet(gwWindow* win, float value) {
  if (gwGrp* g = currentGroup(windowOr(win))) g->p.spacingY = value;
}

void gwGrpPosSet(gwWindow* win, uint32_t selector, float x, float y) {
  if (gwGrp* g = gwGrpGet(win, selector)) {
    g->x = x;
    g->y = y;
  }
}

float gwGrpHeight(gwWindow* win, uint32_t selector) {
  gwGrp* g = gwGrpGet(win, selector);
  // The height is the content plus the top and bottom margins, and 0 when there is no group.
  return g ? g->contentH + g->p.marginT + g->p.marginB : 0.0f;
}

void gwGrpRowEnd(gwWindow* win) {
  gwGrp* g = currentGroup(windowOr(win));
  // A row is closed only for a group with a direction, a stack bit and an open row; align-on-close
  // rows are aligned first.
  if (!g || !(g->p.flags & kGwGrpDirMask) || !(g->p.flags & kGwGrpStackMask) || !g->row) return;
  if (g->row->flags & kGwRowAlignOnClose) __gwGrpRowAlign(g, g->row, g->selector);
  __gwGrpRowClose(g);
}

void gwGroupScroll(gwGrp* g, float distance) {
  if (!g) return;
  // Only x moves, for the group and its widgets; the row origins are left unchanged.
  g->x += distance;
  gwGrpForEachWidget(g, [](gWgt* w, void* d) { gWgtShift(w, *static_cast<float*>(d), 0.0f); }, &distance);
}

gWgt* gwFocusNext(gWgt* w) {
  if (!(w = gWgtValid(w))) return nullptr;
  auto focusable = [](const gWgt* c) {
    return c->edit && c->font && c->active && c->visible && !c->hidden;
  };
  gwWindow* win = w->window;
  // Top-level widgets after this one, then from the start of the list back to it.
  gWgt* head = gWgtChainHead(w);
  for (int pass = 0; pass < 2; ++pass) {
    gwIListElem* e = pass == 0 ? head->link.next : win->widgets.first;
    for (; e; e = e->next) {
      auto* t = reinterpret_cast<gWgt*>(e);
      // Widgets chained to w's own head are never returned: pass one starts after that head and
      // pass two stops at it.
      if (pass == 1 && t == head) return nullptr;
      for (gWgt* c = t; c; c = c->chainNext)
        if (c != w && focusable(c)) return c;
    }
  }
  return nullptr;
}
