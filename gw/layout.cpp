// Layout groups: placing widgets into rows as they are made, aligning and closing rows, and
// computing a group's final placement.
#include "gw/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gw/wgt.h"
#include "gw/window.h"
#include "util/log.h"

namespace {

uint32_t dirOf(const gwGrp* g) { return g->p.flags & kGwGrpDirMask; }
bool boxed(const gwGrp* g) { return g->p.flags & kGwGrpBoxed; }
float floorOf(float v) { return std::floor(v); }

// Walks the widgets by rowNext from first and stops after last, so a rowNext that leads past the
// row's end is never followed.
template <typename Fn>
void forRow(gwGrpRow* r, Fn fn) {
  for (gWgt* w = r->first; w; w = w == r->last ? nullptr : w->rowNext) fn(w);
}

void rowShift(gwGrpRow* r, float dx, float dy) {
  forRow(r, [&](gWgt* w) { gWgtShift(w, dx, dy); });
}

gwGrpRow* rowOf(ListNode* n) { return static_cast<gwGrpRow*>(n->data); }

// Joins a widget to the end of a row.
void join(gwGrpRow* r, gWgt* w) {
  if (!r->first) r->first = w;
  // The guard stops a widget that is joined again as last from linking to itself.
  if (r->last && r->last != w) r->last->rowNext = w;
  w->rowNext = nullptr;
  r->last = w;
  w->row = r;
  // Each widget stores the row's first widget; first is set only once per row, so the value is the
  // same for all its widgets.
  w->rowFirst = r->first;
}

// A column (vertical group) takes the widest of its widgets; a line (horizontal) the tallest.
// The row's alignment across it moves what is already there or the newcomer.
void crossFit(gwGrp* g, gwGrpRow* r, gWgt* w, bool vertical) {
  const float size = vertical ? w->outerW : w->outerH;
  float& run = vertical ? r->runW : r->runH;
  float& content = vertical ? g->contentW : g->contentH;
  // d is how far the newcomer's cross size exceeds the row's running size. A run of 20 and a size
  // of 30 give d 10, and the row grows. A size of 12 gives d -8, and only the newcomer moves.
  const float d = size - run;
  if (d == 0.0f) return;
  const uint32_t nearBit = vertical ? kGwSelectorLeft : kGwSelectorTop;
  const uint32_t farBit = vertical ? kGwSelectorRight : kGwSelectorBottom;
  const bool fixed = boxed(g);
  // In a group not fitted to a box, any cross flag on the row aligns. In a boxed group a widget
  // with the near bit still needs a row cross flag, and a widget with only the far bit aligns
  // unless the row asks for the far cross side.
  const bool aligned = ((!fixed || (w->style & nearBit)) && (r->flags & kGwRowCrossMask)) ||
                       (fixed && !(w->style & nearBit) && (w->style & farBit) && !(r->flags & kGwRowCrossFar));
  const bool centre = r->flags & kGwRowCrossCentre;
  // Without alignment the widgets stay at the row's near edge, and only a larger newcomer widens
  // the row and the group's content.
  if (!aligned) {
    if (d > 0.0f) {
      content += d;
      run = size;
    }
    return;
  }
  if (d > 0.0f) {
    // The newcomer is not joined yet, so only the earlier widgets move. They move by all of d, or
    // by half of d rounded down when centred (d 10 gives 5, d 7 gives 3).
    const float move = centre ? floorOf(d * 0.5f) : d;
    forRow(r, [&](gWgt* m) { gWgtShift(m, vertical ? move : 0.0f, vertical ? 0.0f : move); });
    content += d;
    run = size;
  } else {
    // A smaller newcomer moves itself instead, by -d or half of it, and the row's run and the
    // content stay as they are.
    const float move = centre ? floorOf(-d * 0.5f) : -d;
    gWgtShift(w, vertical ? move : 0.0f, vertical ? 0.0f : move);
  }
}

// Moves the widget through gWgtShift by the difference, so its x, y become the given point.
void place(gWgt* w, float x, float y) { gWgtShift(w, x - w->x, y - w->y); }

int boxCheck(gwGrp* g, const gWgt* w) {
  if (g->box) {
    const uint32_t f = g->p.flags;
    // When the content outgrows the box along a direction the tested flag bits select, both
    // content sizes are clipped to the box and 0 is returned. Otherwise the widget's visible flag
    // is returned.
    if (((f & 9) && g->contentW > g->box[0]) || ((f & 18) && g->contentH > g->box[1])) {
      g->contentW = std::min(g->contentW, g->box[0]);
      g->contentH = std::min(g->contentH, g->box[1]);
      return 0;
    }
  }
  return w->visible;
}

gwGrpRow* lastRow(const gwGrp* g) { return g->rows.last ? rowOf(g->rows.last) : nullptr; }

int rowCount(const gwGrp* g) {
  int n = 0;
  for (ListNode* node = g->rows.first; node; node = node->next) ++n;
  return n;
}

}  // namespace

uint32_t gwGrpFlagsNormalize(uint32_t flags) {
  uint32_t low = 0;
  if (flags & kGwGrpHorizontal) {
    // Only one direction is kept, with horizontal ahead of vertical ahead of stacked, plus at most
    // one of that direction's two allowed bits. For example, 0x1B normalises to 0x11: horizontal
    // wins, 16 is kept and 8 is dropped.
    low = kGwGrpHorizontal | (flags & 16 ? 16 : flags & 32 ? 32 : 0);
  } else if (flags & kGwGrpVertical) {
    low = kGwGrpVertical | (flags & 8 ? 8 : flags & 32 ? 32 : 0);
  } else if (flags & kGwGrpStacked) {
    low = kGwGrpStacked | (flags & 8 ? 8 : flags & 16 ? 16 : 0);
  }
  // Bits under 0xFF00C0 pass through unchanged; the low bits are rebuilt above and all other bits
  // are dropped.
  return (flags & 0xFF00C0u) | low;
}

uint32_t gwAlignFlagsMerge(uint32_t style, uint32_t old) {
  // A style with nothing in bits 8-15 leaves old unchanged. Otherwise each bit group of the style
  // that has a bit set replaces the same group in old with one bit, picked in the order tested.
  // Style 0x300 with old 0x4100 gives 0x4200.
  if (!(style & 0xFF00u)) return old;
  uint32_t out = old;
  if (style & 0x700u) {
    const uint32_t pick = style & 0x200u ? 0x200u : style & 0x400u ? 0x400u : 0x100u;
    out = (out & ~0x700u) | pick;
  }
  if (style & 0xC000u) out = (out & ~0xC000u) | (style & 0x8000u ? 0x8000u : 0x4000u);
  if (style & 0x3800u) {
    const uint32_t pick = style & 0x1000u ? 0x1000u : style & 0x2000u ? 0x2000u : 0x800u;
    out = (out & ~0x3800u) | pick;
  }
  return out;
}

int __gwGrpAddGliph(gwGrp* g, gWgt* w) {
  if (!g || !w) return 0;
  const uint32_t dir = dirOf(g);
  // A group with no direction accepts the widget without placing it and reports 1.
  if (!dir) return 1;
  const uint32_t f = g->p.flags;
  if (gwGrpRow* r = g->row) {
    // The widget starts at the row origin, which sets its cross coordinate at the row's near edge
    // before crossFit adjusts it.
    place(w, r->x, r->y);
    if (dir == kGwGrpVertical) {
      if (boxed(g) && (w->style & kGwSelectorBottom)) {
        // Anchored at the bottom: the newcomer takes the top and the others move on.
        const float growth = w->outerH + g->p.spacingY;
        r->runH += growth;
        forRow(r, [&](gWgt* m) { gWgtShift(m, 0.0f, growth); });
      } else {
        // The widget goes below the run plus spacing. With runH 20, spacing 2 and a widget 15
        // tall, it lands at r->y + 22 and runH becomes 37.
        r->runH += g->p.spacingY;
        place(w, w->x, r->y + r->runH);
        r->runH += w->outerH;
      }
      // contentH only grows, and it counts the row's inset, extent and the top margin.
      g->contentH = std::max(g->contentH, r->runH + r->insetY + r->extentY + g->p.marginT);
      crossFit(g, r, w, true);
    } else if (dir == kGwGrpHorizontal) {
      // When a widget is right-anchored in a boxed group, the newcomer keeps the row origin and
      // the widgets already there move right by its width plus spacing.
      if (boxed(g) && (w->style & kGwSelectorRight)) {
        const float growth = w->outerW + g->p.spacingX;
        r->runW += growth;
        forRow(r, [&](gWgt* m) { gWgtShift(m, growth, 0.0f); });
      } else {
        r->runW += g->p.spacingX;
        place(w, r->x + r->runW, w->y);
        r->runW += w->outerW;
      }
      g->contentW = std::max(g->contentW, r->runW + r->insetX + r->extentX);
      crossFit(g, r, w, false);
    }
    join(r, w);
    return boxCheck(g, w);
  }

  // With no open row a new row is opened. calloc zeroes it, so its running and final sizes start
  // at 0.
  auto* r = static_cast<gwGrpRow*>(std::calloc(1, sizeof(gwGrpRow)));
  if (!r) {
    __clibError(kFnGrpAddGliph, kClibNoMemory);
    return 0;
  }
  // The previous last row is read before the append because the new row's origin is derived from
  // it.
  gwGrpRow* p = lastRow(g);
  if (!ListBeginAppendData(&g->rows, r)) {
    std::free(r);
    return 0;
  }
  r->flags = g->tmpl.align;
  r->insetX = g->tmpl.insetX;
  r->insetY = g->tmpl.insetY;
  r->extentX = g->tmpl.extentX;
  r->extentY = g->tmpl.extentY;
  // The first row's origin is the group origin plus the left or top margin plus the row inset.
  const float firstX = g->x + g->p.marginL + r->insetX, firstY = g->y + g->p.marginT + r->insetY;
  if (!p) {
    r->x = firstX;
    r->y = firstY;
  } else if (dir == kGwGrpHorizontal) {
    r->x = firstX;
    r->y = p->y + ((f & kGwGrpNextBelow) ? p->finalH + g->p.spacingY : 0.0f);
  } else if (dir == kGwGrpVertical) {
    r->x = p->x + ((f & kGwGrpNextRight) ? p->finalW + g->p.spacingX : 0.0f);
    r->y = firstY;
  } else {
    // In a stacked group a new row keeps the previous y and moves right only with NextRight.
    r->x = p->x + ((f & kGwGrpNextRight) ? p->finalW + g->p.spacingX : 0.0f);
    r->y = p->y;
  }
  place(w, r->x, r->y);
  // With RowsEmpty the run starts at 0, so the first widget adds nothing to the run.
  if (!(f & kGwGrpRowsEmpty)) {
    r->runW = w->outerW;
    r->runH = w->outerH;
  }
  if (!p) {
    // For the first row the content is the run plus the inset on both sides. A 40×15 widget with
    // insets 3 and 2 gives 46×19.
    g->contentW = r->runW + 2.0f * r->insetX;
    g->contentH = r->runH + 2.0f * r->insetY;
  } else {
    // NextRight adds this row's run and spacing to the width, and NextBelow adds them to the
    // height; otherwise the larger value is kept.
    g->contentW = (f & kGwGrpNextRight) ? g->contentW + r->runW + g->p.spacingX
                                        : std::max(g->contentW, r->runW + r->insetX + r->extentX);
    g->contentH = (f & kGwGrpNextBelow) ? r->runH + g->contentH + g->p.spacingY
                                        : std::max(g->contentH, r->runH + 2.0f * r->insetY);
  }
  g->lastX = r->x;
  g->lastY = r->y;
  // The new row stays open, receiving later widgets, until __gwGrpRowClose.
  g->row = r;
  join(r, w);
  return boxCheck(g, w);
}

void __gwGrpRowClose(gwGrp* g) {
  if (!g || !g->row) return;
  gwGrpRow* r = g->row;
  // The final size is the run. Along the group's direction the extent and inset are added, and the
  // origin moves back by the inset so the row covers it.
  r->finalW = r->runW;
  r->finalH = r->runH;
  if (dirOf(g) == kGwGrpHorizontal) {
    r->finalW += r->extentX + r->insetX;
    r->x -= r->insetX;
    g->contentW = std::max(g->contentW, r->finalW);
  } else if (dirOf(g) == kGwGrpVertical) {
    r->finalH += r->extentY + r->insetY;
    r->y -= r->insetY;
    g->contentH = std::max(g->contentH, r->finalH);
  }
  // Without an open row, the next widget added opens a new row offset by the final sizes set here.
  g->row = nullptr;
}

void __gwGrpRowAlign(gwGrp* g, gwGrpRow* r, uint32_t s) {
  if (!g) return;
  if (!r) r = g->row;
  if (!r) return;
  if (!s) s = g->selector;
  const bool fixed = boxed(g);
  const uint32_t dir = dirOf(g);
  if (dir == kGwGrpHorizontal) {
    // In a boxed group the selector overrides the row. Far alignment needs the Left selector bit,
    // and a Right selector aligns a row that has no alignment flags. With content 100 and run 62
    // the row shifts by 38.
    if (((r->flags & kGwRowAlignFar) && !(fixed && !(s & kGwSelectorLeft))) ||
        (fixed && (s & kGwSelectorRight) && !(r->flags & kGwRowAlignMask))) {
      rowShift(r, floorOf(g->contentW - r->runW), 0.0f);
      return;
    }
  } else if (dir == kGwGrpVertical) {
    // The vertical rule is the same: Far alignment in a boxed group needs the Top bit, and a
    // Bottom selector aligns a row without alignment flags.
    if (((r->flags & kGwRowAlignFar) && (!fixed || (s & kGwSelectorTop))) ||
        (fixed && (s & kGwSelectorBottom) && !(r->flags & kGwRowAlignMask))) {
      rowShift(r, 0.0f, floorOf(g->contentH - r->runH));
      return;
    }
  }
  // Centring is reached only when far alignment did not apply, and it shifts by half the spare
  // space rounded down.
  if (r->flags & kGwRowAlignCentre) {
    if (dir == kGwGrpHorizontal) rowShift(r, floorOf((g->contentW - r->runW) * 0.5f), 0.0f);
    if (dir == kGwGrpVertical) rowShift(r, 0.0f, floorOf((g->contentH - r->runH) * 0.5f));
  }
}

void gwLayoutCompute(gwGrp* g) {
  // Each group is computed once: laidOut blocks repeats, and groups with no rows or no corner bits
  // in their selector are skipped.
  if (!g || g->laidOut || !g->rows.first || !(g->selector & kGwSelectorMask)) return;
  g->laidOut = 1;
  const uint32_t f = g->p.flags, s = g->selector;
  // A row that aligns itself when closed is aligned here only while it is the open last row.
  auto alignAt = [&](ListNode* n) {
    gwGrpRow* r = rowOf(n);
    if (!(r->flags & kGwRowAlignOnClose) || (!n->next && g->row)) __gwGrpRowAlign(g, r, s);
  };
  bool restacked = false;
  // Only boxed groups with more than one row are moved or restacked.
  if (rowCount(g) > 1 && boxed(g)) {
    if (g->box) {
      float dx = 0.0f, dy = 0.0f;
      // The group moves by the room the box leaves. Bottom-right moves it on both axes, Right on x
      // only, and a selector numerically at least the Bottom bit on y only.
      if ((s & kGwSelectorBottomRight) == kGwSelectorBottomRight) {
        dx = floorOf(g->box[0] - g->contentW);
        dy = floorOf(g->box[1] - g->contentH);
      } else if (s & kGwSelectorRight) {
        dx = floorOf(g->box[0] - g->contentW);
      } else if (s >= kGwSelectorBottom) {
        dy = floorOf(g->box[1] - g->contentH);
      }
      // The group origin, every row origin and every widget move by the same amount so the row
      // arithmetic below stays consistent.
      if (dx != 0.0f || dy != 0.0f) {
        g->x += dx;
        g->y += dy;
        for (ListNode* n = g->rows.first; n; n = n->next) {
          rowOf(n)->x += dx;
          rowOf(n)->y += dy;
          rowShift(rowOf(n), dx, dy);
        }
      }
    }
    // Rows are restacked upward from the content's bottom edge, first row lowest. With edge 200,
    // runs 30 and 20 and spacing 2, rows land at y 170 and 148.
    if ((f & kGwGrpNextBelow) && (s & kGwSelectorBottom)) {
      float edge = floorOf(g->y + g->contentH);
      for (ListNode* n = g->rows.first; n; n = n->next) {
        alignAt(n);
        gwGrpRow* r = rowOf(n);
        const float ny = edge - r->runH;
        rowShift(r, 0.0f, ny - r->y);
        r->y = ny;
        edge = ny - g->p.spacingY;
      }
      restacked = true;
    } else if ((f & kGwGrpNextRight) && (s & kGwSelectorRight)) {
      // Here the right edge also counts marginL, and rows are laid out leftward from it in list
      // order.
      float edge = floorOf(g->x + g->contentW + g->p.marginL);
      for (ListNode* n = g->rows.first; n; n = n->next) {
        alignAt(n);
        gwGrpRow* r = rowOf(n);
        const float nx = edge - r->runW;
        rowShift(r, nx - r->x, 0.0f);
        r->x = nx;
        edge = nx - g->p.spacingX;
      }
      restacked = true;
    }
  }
  if (!restacked)
    for (ListNode* n = g->rows.first; n; n = n->next) alignAt(n);
  // The open row is closed before the outer size is taken, so its final size counts in the
  // content.
  __gwGrpRowClose(g);
  g->outerW = g->contentW + g->p.marginL + g->p.marginR;
  g->outerH = g->contentH + g->p.marginT + g->p.marginB;
}

void gwLayoutComputeAll(gwLayout* layout) {
  if (!layout) return;
  for (gwGrpList& l : layout->lists)
    for (gwGrp* g = l.head; g; g = g->next) gwLayoutCompute(g);
}

namespace {

int extent(gwWindow* win, int32_t* w, int32_t* h, bool visibleOnly) {
  float mw = 0.0f, mh = 0.0f;
  win = gwWindowFromHandle(win);
  if (win && win->layout && win->layout->enabled) {
    for (gwGrpList& l : win->layout->lists)
      for (gwGrp* g = l.head; g; g = g->next) {
        // With visibleOnly, groups not shown or marked hidden are skipped.
        if (visibleOnly && (!g->shown || g->hidden)) continue;
        mw = std::max(mw, g->x + g->contentW + g->p.marginL + g->p.marginR);
        mh = std::max(mh, g->y + g->contentH + g->p.marginT + g->p.marginB);
      }
  }
  *w = static_cast<int32_t>(mw);
  *h = static_cast<int32_t>(mh);
  return *w || *h;
}

}  // namespace

int gwLayoutExtent(gwWindow* win, int32_t* w, int32_t* h) { return extent(win, w, h, false); }
int gwLayoutVisibleExtent(gwWindow* win, int32_t* w, int32_t* h) { return extent(win, w, h, true); }
