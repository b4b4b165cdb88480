// The grid and rule page: the master and axis switches of the grid and the rule, the line
// style and colour presets, the major spacing for images and the minimal step for curves, and
// the cursor options of curves. Every switch writes the axis pair the area uses.
#include <cstdio>

#include "app/app.h"
#include "app/board/board_gui.h"
#include "app/panel/gui.h"
#include "area/gridinfo.h"
#include "area/page.h"
#include "gw/edit.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "view/graph.h"

namespace {

using namespace areapage;

// Widths shared by several widgets: kStyleW for the four style toggles and the two cursor toggles,
// kAxisW for the H, V and inner X/Y toggles, and kSpacingW for the four spacing fields.
constexpr float kStyleW = 47.0f;
constexpr float kAxisW = 14.0f;
constexpr float kSpacingW = 44.0f;

// Gives null when the page or its widget table is absent, instead of indexing through a null
// table.
gWgt* wgt(gui* g, int i) { return g && g->widgets ? g->widgets[i] : nullptr; }

// Uses the pair in axesInUse when one is set, else the area's own axes. The callbacks and the show
// routines all go through this choice, so they read and write the same words.
AxisStatePair* pairOf(CellDrawArea* a) { return a->axesInUse ? a->axesInUse : &a->axes; }

// A flat toggle with a caption. Without a command, as for the rule's "x 2" and the inner X/Y
// toggles, pressing it changes only the widget.
gWgt* toggle(gwWindow* win, float width, const char* t, gui* g, int (*command)(gWgt*, void*) = nullptr) {
  return put(win, {.kind = kGwKindFlatToggle, .width = width, .text = t, .align = kGwAlignCaption}, g, command);
}

void label(gwWindow* win, const char* t) { put(win, {.kind = kGwKindLabel, .text = t, .align = kGwAlignLabel}); }

// An unsigned-integer edit field whose callback runs on Enter; the command slot stays null.
gWgt* field(gwWindow* win, float width, const char* t, gui* g, int (*enter)(gWgt*, void*) = nullptr) {
  return put(win, {.kind = kGwKindEdit, .width = width, .text = t, .align = kGwAlignNumber, .valueType = kGwEditUInt},
             g, nullptr, enter);
}

// The grid and the rule work alike on their own words and toggles.
struct Switches {
  // Member pointers let one set of routines serve both the grid and the rule: master is the pair's
  // master word, on is the per-axis word inside each AxisRecord.
  uint32_t AxisStatePair::*master;
  uint32_t AxisRecord::*on;
  // Indices into the page's widget table for the master, H (x axis) and V (y axis) toggles.
  int masterWgt, hWgt, vWgt;
  void (*sync)(CellDrawArea* a, gui* g);  // brings the master in line with the axes
};
// The sync functions are defined further down at file scope. axisCb reaches them through s.sync,
// and each one calls masterSync with this same table.
constexpr Switches kGrid{&AxisStatePair::gridMaster, &AxisRecord::gridOn, kGridMaster, kGridH, kGridV,
                         __drawGridMasterSync};
constexpr Switches kRule{&AxisStatePair::ruleMaster, &AxisRecord::ruleOn, kRuleMaster, kRuleH, kRuleV,
                         __drawRuleMasterSync};

// Only sets the three toggles from the pair: H shows x, V shows y. Neither the area nor the pair
// changes.
void switchesShow(gui* g, const AxisStatePair* p, const Switches& s) {
  pressed(wgt(g, s.masterWgt), p->*s.master);
  pressed(wgt(g, s.hWgt), p->x.*s.on);
  pressed(wgt(g, s.vWgt), p->y.*s.on);
}

void redraw(CellDrawArea* a) { __drawAreaRedraw(a); }

// Master toggle handler. It stores the pressed state as the master word, then rebuilds the ruler
// painters and redraws. It returns 0 when the page has no area.
int masterCb(gui* g, gWgt* w, const Switches& s) {
  CellDrawArea* a = __drawAreaOfPage(g);
  if (!a) return 0;
  AxisStatePair* p = pairOf(a);
  p->*s.master = w->pressed ? 1 : 0;
  // Switched on with neither axis on: both come on.
  if (p->*s.master && !(p->x.*s.on) && !(p->y.*s.on)) {
    p->x.*s.on = p->y.*s.on = 1;
    // The axis toggles are pressed to match the words just set; otherwise they would show off
    // while both axes are on.
    switchesShow(g, p, s);
  }
  __drawAreaRulerPaintersSet(a);
  redraw(a);
  return 1;
}

// Derives the master from the axes: 1 if either axis is on, 0 only when both are off (x on, y off
// gives 1). It shows the result and rebuilds the painters but does not redraw; its callers do
// that.
void masterSync(CellDrawArea* a, gui* g, const Switches& s) {
  AxisStatePair* p = pairOf(a);
  p->*s.master = (p->x.*s.on || p->y.*s.on) ? 1 : 0;
  pressed(wgt(g, s.masterWgt), p->*s.master);
  __drawAreaRulerPaintersSet(a);
}

// y is 0 for the H toggle (x record) and 1 for the V toggle (y record).
int axisCb(gui* g, gWgt* w, const Switches& s, int y) {
  CellDrawArea* a = __drawAreaOfPage(g);
  if (!a) return 0;
  AxisStatePair* p = pairOf(a);
  const uint32_t on = w->pressed ? 1 : 0;
  AxisRecord& r = y ? p->y : p->x;
  r.*s.on = on;
  // Resyncs when the master was on, so switching the last axis off turns it off, or when an axis
  // comes on, so the first axis on turns it on. With the master off and an axis switched off, the
  // master stays off even if the other axis is still on.
  if (p->*s.master || on) s.sync(a, g);
  redraw(a);
  return 1;
}

// The four style words: Color and Bold also recolour both axes.
template <uint32_t AxisStatePair::*word>
int styleCb(gWgt* w, void* u) {
  // The widget's user word is the page.
  CellDrawArea* a = __drawAreaOfPage(static_cast<gui*>(u));
  if (!a) return 0;
  AxisStatePair* p = pairOf(a);
  p->*word = w->pressed ? 1 : 0;
  // Decided at compile time. Color and Bold rebuild both axes' style and pass both presets each
  // time, so changing one keeps the other. Stipple, Blend and "x 2" only store their word and
  // redraw.
  if constexpr (word == &AxisStatePair::presetColor || word == &AxisStatePair::presetBold) {
    __drawGridStyleSet(&p->x, p->presetBold, p->presetColor);
    __drawGridStyleSet(&p->y, p->presetBold, p->presetColor);
  }
  redraw(a);
  return 1;
}

}  // namespace

int __cb_grid_color(gWgt* w, void* u) { return styleCb<&AxisStatePair::presetColor>(w, u); }
int __cb_grid_bold(gWgt* w, void* u) { return styleCb<&AxisStatePair::presetBold>(w, u); }
int __cb_grid_stipple(gWgt* w, void* u) { return styleCb<&AxisStatePair::stipple>(w, u); }
int __cb_grid_blend(gWgt* w, void* u) { return styleCb<&AxisStatePair::blend>(w, u); }
// The "x 2" toggle writes halfStep.
int __cb_grid_double(gWgt* w, void* u) { return styleCb<&AxisStatePair::halfStep>(w, u); }
// All handlers take the page as the user word; x is the H toggle, y the V toggle.
int __cb_grid_master(gWgt* w, void* u) { return masterCb(static_cast<gui*>(u), w, kGrid); }
int __cb_rule_master(gWgt* w, void* u) { return masterCb(static_cast<gui*>(u), w, kRule); }
int __cb_grid_x(gWgt* w, void* u) { return axisCb(static_cast<gui*>(u), w, kGrid, 0); }
int __cb_grid_y(gWgt* w, void* u) { return axisCb(static_cast<gui*>(u), w, kGrid, 1); }
int __cb_rule_x(gWgt* w, void* u) { return axisCb(static_cast<gui*>(u), w, kRule, 0); }
int __cb_rule_y(gWgt* w, void* u) { return axisCb(static_cast<gui*>(u), w, kRule, 1); }

int __cb_grid_spacing(gWgt* w, void* u) {
  gui* g = static_cast<gui*>(u);
  CellDrawArea* a = __drawAreaOfPage(g);
  if (!a) {
    // Without an area the field text goes back to "100" and nothing is stored.
    text(w, "100");
    return 0;
  }
  // Finds which of the four fields fired by comparing it with the widget table; any other widget
  // leaves index at -1.
  int index = -1;
  for (int i : {kGridSpacingX, kGridSpacingY, kGridStepX, kGridStepY})
    if (wgt(g, i) == w) index = i;
  if (index < 0) return 0;
  AxisStatePair* p = pairOf(a);
  // The X fields write the x record, the Y fields the y record. curve is 1 for the two step
  // fields, which selects the curves' minimal step over the image spacing.
  AxisRecord* r = (index == kGridSpacingX || index == kGridStepX) ? &p->x : &p->y;
  const int curve = index == kGridStepX || index == kGridStepY;
  // Read as an unsigned value: rounded, a negative one 0 (which the lower bound then takes).
  // A text that does not read leaves the spacing as it was; the status line says why.
  uint32_t typed = 0;
  // The area is redrawn only when the text reads and the setter accepts the value.
  if (GUIEditValueGetU32(w, &typed, 1) && __drawGridSpacingSet(a->current, r, curve, typed)) redraw(a);
  // All four fields are rewritten from the pair either way, so a rejected or bounded entry shows
  // the value actually stored.
  __drawGridSpacingShow(g, p);
  return 1;
}

// The cursor options of curves belong to the current draw cell.
int __cb_grid_cursor_opt(gWgt* w, void* u) {
  gui* g = static_cast<gui*>(u);
  CellDrawArea* a = __drawAreaOfPage(g);
  CellDraw* c = a ? a->current : nullptr;
  // Needs both an area and a current draw cell.
  if (!c) return 0;
  // The Free X toggle goes to __drawGraphSnapSet, and every other widget reaching here (Free Y) to
  // __drawGraphFreeCursorSet. No redraw follows.
  if (w == wgt(g, kGridFreeX))
    __drawGraphSnapSet(c, w->pressed);
  else
    __drawGraphFreeCursorSet(c, w->pressed);
  return 1;
}

// Writes the lock straight into the current cell's graph, with no redraw. It returns 0 without an
// area or a current cell.
int __cb_grid_bounds_lock(gWgt* w, void* u) {
  CellDrawArea* a = __drawAreaOfPage(static_cast<gui*>(u));
  if (!a || !a->current) return 0;
  a->current->graph.boundsLock = w->pressed ? 1 : 0;
  return 1;
}


void __drawGridSpacingShow(gui* g, const AxisStatePair* p) {
  const struct {
    int index;
    int32_t value;
  } rows[] = {{kGridSpacingX, p->x.spacing}, {kGridSpacingY, p->y.spacing},
              {kGridStepX, p->x.curveSpacing}, {kGridStepY, p->y.curveSpacing}};
  // 16 bytes hold any 32-bit unsigned decimal (at most 10 digits) plus the terminator. For
  // example, x.spacing 100 writes "100" to the X field.
  char buf[16];
  for (const auto& r : rows) {
    std::snprintf(buf, sizeof buf, "%u", static_cast<uint32_t>(r.value));
    text(wgt(g, r.index), buf);
  }
}

// "Free X" and "Free Y" from the draw cell (off without one).
static void __drawGridCursorOptShow(gui* g, const CellDraw* c) {
  pressed(wgt(g, kGridFreeX), c ? c->graph.freeX : 0);
  pressed(wgt(g, kGridFreeY), c ? c->axes.cursorFollow : 0);
}

// The page's switches of the grid row ("Grid", "H", "V", "x 2") from the pair.
static void __drawGridToggleShow(gui* g, const AxisStatePair* p) {
  switchesShow(g, p, kGrid);
  // "x 2" is pressed only when halfStep is exactly 1.
  pressed(wgt(g, kGridDouble), p->halfStep == 1);
}

// Entry points that axisCb reaches through the Switches table; a null area does nothing.
void __drawGridMasterSync(CellDrawArea* a, gui* g) {
  if (a) masterSync(a, g, kGrid);
}

void __drawRuleMasterSync(CellDrawArea* a, gui* g) {
  if (a) masterSync(a, g, kRule);
}

// Builds the page row by row and stores each widget in w at its index; the callbacks and show
// routines find them through wgt by those indices.
void __drawGridPageCreate(gwWindow* win, gui* g, gWgt** w) {
  if (!g || !w) return;
  // A title that is already set is kept.
  if (__xstrLen(g->title) == 0) __xstrAssign(&g->title, "G");
  gwGrpFlagsSet(win, 17);
  gwGrpSpacingXSet(win, 2.0f);
  gwGrpSpacingYSet(win, 2.0f);
  w[kGridColor] = toggle(win, kStyleW, "Color", g, __cb_grid_color);
  w[kGridBold] = toggle(win, kStyleW, "Bold", g, __cb_grid_bold);
  rowEnd(win);
  w[kGridStipple] = toggle(win, kStyleW, "Stipple", g, __cb_grid_stipple);
  w[kGridBlend] = toggle(win, kStyleW, "Blend", g, __cb_grid_blend);
  rowEnd(win);
  w[kGridMaster] = toggle(win, 38.0f, "Grid", g, __cb_grid_master);
  w[kGridH] = toggle(win, kAxisW, "H", g, __cb_grid_x);
  w[kGridV] = toggle(win, kAxisW, "V", g, __cb_grid_y);
  w[kGridDouble] = toggle(win, 23.0f, "x 2", g, __cb_grid_double);
  rowEnd(win);
  w[kRuleMaster] = toggle(win, 38.0f, "Rule", g, __cb_rule_master);
  w[kRuleH] = toggle(win, kAxisW, "H", g, __cb_rule_x);
  w[kRuleV] = toggle(win, kAxisW, "V", g, __cb_rule_y);
  w[kRuleDouble] = toggle(win, 23.0f, "x 2", g);
  rowEnd(win);
  label(win, "Major spacing [pix]:");
  rowEnd(win);
  label(win, "Bitmap [2D]:");
  rowEnd(win);
  label(win, "X:");
  // These initial texts are placeholders; __drawGridPageUpdate rewrites them from the pair.
  w[kGridSpacingX] = field(win, kSpacingW, "100", g, __cb_grid_spacing);
  rowEnd(win);
  label(win, "Y:");
  w[kGridSpacingY] = field(win, kSpacingW, "100", g, __cb_grid_spacing);
  rowEnd(win);
  label(win, "Curves minimal step [1D]:");
  rowEnd(win);
  label(win, "X:");
  w[kGridStepX] = field(win, kSpacingW, "40", g, __cb_grid_spacing);
  rowEnd(win);
  label(win, "Y:");
  w[kGridStepY] = field(win, kSpacingW, "40", g, __cb_grid_spacing);
  rowEnd(win);
  label(win, "Internal grid [points]:");
  rowEnd(win);
  // The inner grid toggles and fields get no callbacks, and none of the show routines here fill
  // them.
  w[kGridInnerXOn] = toggle(win, kAxisW, "X", g);
  w[kGridInnerX] = field(win, 48.0f, "2", g);
  rowEnd(win);
  w[kGridInnerYOn] = toggle(win, kAxisW, "Y", g);
  w[kGridInnerY] = field(win, 48.0f, "2", g);
  rowEnd(win);
  label(win, "Cursor opt. [curves]:");
  rowEnd(win);
  w[kGridFreeX] = toggle(win, kStyleW, "Free X", g, __cb_grid_cursor_opt);
  w[kGridFreeY] = toggle(win, kStyleW, "Free Y", g, __cb_grid_cursor_opt);
  rowEnd(win);
  w[kGridBoundsLock] = toggle(win, 98.0f, "Boundaries lock", g, __cb_grid_bounds_lock);
  rowEnd(win);
}

// Fills every switch and field from the pair in use and the current cell, after asking for a whole
// repaint. It does nothing without an area or a widget table.
void __drawGridPageUpdate(gwWindow*, guiCtrl* ctrl, gui* g, int32_t) {
  CellDrawArea* a = __cell_draw_area_of(ctrl ? ctrl->cell : nullptr);
  if (!a || !g || !g->widgets) return;
  if (g->window) g->window->repaint = kGwRedrawWhole;
  const AxisStatePair* p = pairOf(a);
  __drawGridToggleShow(g, p);
  __drawGridCursorOptShow(g, a->current);
  switchesShow(g, p, kRule);
  pressed(wgt(g, kGridColor), p->presetColor);
  pressed(wgt(g, kGridBold), p->presetBold);
  pressed(wgt(g, kGridStipple), p->stipple);
  pressed(wgt(g, kGridBlend), p->blend);
  __drawGridSpacingShow(g, p);
}

// Rewrites only the cursor options, and only while the GUI runs; a redraw is then queued rather
// than drawn.
void __drawGridPageRefresh(CellDrawArea* a) {
  gui* g = __drawAreaPage(a, kPageGrid);
  if (!g || !AppGuiRunning.load()) return;
  __drawGridCursorOptShow(g, a->current);
  gwWindowRedrawPending(g->window);
}
