/*
 * Builds and drives the convertor's panel: two gui groups in the cell's slot, the geometry rows
 * and the plug-in chain row, created by __cell_conv_panel through __gui_group_create under one
 * key. Geometry callbacks change the convertor's GeomParams under the global lock, rewrite their
 * fields, and then report the change through __cell_conv_changed. The chain row steps the current
 * stage along the filter's instance list and shows that stage's own panel in a group keyed by its
 * plug-in, hiding the panels of other plug-ins. The geometry and convolution plug-in panels share
 * a three-row layout and resolve their stage from the group's key on each click. Formatting
 * helpers turn scales, angles, substrates and kernel coefficients into field text.
 */
#include "proc/cell/conv_panel.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/board/board_gui.h"
#include "app/panel/gui.h"
#include "flow/workbuf.h"
#include "gw/edit.h"
#include "gw/input.h"
#include "gw/key.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "io/cell/panel_pages.h"
#include "proc/cell/cellcodes.h"
#include "proc/cell/conv_cell.h"
#include "proc/cell/conv_plug.h"
#include "proc/cell/geom_plug.h"

// The rotate arrows with the key-state word: 1 when the angle changed.
static int __conv_panel_angle_step(Cell* cell, int forward, uint32_t keys);
// The "D" of the rotate row: sets the angle to 0 under the lock and reports DataChanged; 0 when
// the cell is refused, locked or already at 0.
static int __conv_panel_angle_zero(Cell* cell);
// The step arrows of a scale (axis 0 X, 1 Y) with the key-state word and the repeat count.
static int __conv_panel_scale_step(Cell* cell, int axis, int up, uint32_t keys, uint32_t repeat);
// "D" of one axis (axis 0, 1) or of both (axis -1).
static int __conv_panel_scale_reset(Cell* cell, int axis);

using iopanel::add;
using iopanel::enabled;
using iopanel::pressed;
using iopanel::text;

namespace {

// Indices into the slot's group array: geomWidgets looks for the geometry group at index 0, and
// the chain row is built as group 1.
constexpr int32_t kGroupGeom = 0;
constexpr int32_t kGroupPlug = 1;
// file-local: this panel's own count of groups
constexpr int32_t kGroups = 2;
// Tolerance under which an entered angle counts as equal to the stored one, so that
// __conv_panel_angle_enter does nothing.
constexpr double kAngleEqual = 2.220446049250313e-16;
// Label of the forward and "older stage" arrow buttons; the back arrow's label comes from the
// included headers.
constexpr const char* kArrowForward = "\x04";
// Appended by __conv_panel_angle_text, and used by onAngleEnter for the text it shows when the
// panel has no cell.
constexpr const char* kDegree = "\xB0";

// A cell the panel may act on: a convertor with a stream.
CellConv* actOn(Cell* cell) {
  // Every callback and operation goes through this check, so a panel bound to a convertor without
  // a stream, or to a cell of another type, changes nothing.
  CellConv* c = __cell_conv_of(cell);
  return c && c->stream ? c : nullptr;
}

// The group's owner slot names the cell; a null group or owner yields null.
CellConv* cellOf(gui* g) { return actOn(g && g->owner ? g->owner->cell : nullptr); }

// The geometry widgets of the panel bound to the cell; found through the slot every time, so
// that a destroyed panel leaves nothing behind in the cell.
gWgt** geomWidgets(CellConv* c) {
  guiCtrl* s = c ? c->gui : nullptr;
  // The slot must already hold both groups; otherwise the cell's panel is not built (or was
  // destroyed), and callers get null.
  if (!s || !s->groupArray || s->groupCount < static_cast<uint32_t>(kGroups)) return nullptr;
  gui* g = s->groupArray[kGroupGeom];
  // A group 0 keyed by another builder is not this panel's geometry group.
  return g && g->key == __gui_key(__cell_conv_panel) ? g->widgets : nullptr;
}

gWgt* geomWidget(CellConv* c, int index) {
  gWgt** w = geomWidgets(c);
  // Each stored widget pointer passes through gWgtValid, and a missing panel yields null.
  return w ? gWgtValid(w[index]) : nullptr;
}

// Axis 0 is X; any nonzero axis is Y.
double& scaleOf(GeomParams& g, int axis) { return axis ? g.scaleY : g.scaleX; }

void showScale(CellConv* c, int axis) {
  char buffer[32];
  // Writes the formatted scale into the X or Y edit field.
  __conv_panel_scale_text(scaleOf(c->geom, axis), buffer, sizeof buffer);
  text(geomWidget(c, axis ? kCgY : kCgX), buffer);
}

void showAngle(CellConv* c) {
  char buffer[40];
  __conv_panel_angle_text(c->geom.angle, buffer, sizeof buffer);
  text(geomWidget(c, kCgAngle), buffer);
}

// The convertor whose geometry block this is.
CellConv* ownerOf(const GeomParams* geometry) {
  // Linear scan of the board's cells comparing addresses; used by the show hooks that get only a
  // GeomParams pointer. A geometry that no convertor on the board owns yields null.
  if (!geometry) return nullptr;
  for (ListNode* n = AppState.board.cells; n; n = n->next) {
    CellConv* c = __cell_conv_of(static_cast<Cell*>(n->data));
    if (c && &c->geom == geometry) return c;
  }
  return nullptr;
}

// The lock keeps the geometry as it is: only Lock and "S" act.
bool locked(const CellConv* c) { return c->filter.lock != 0; }

void lockWidgets(gWgt** w, bool on) {
  // Enables or disables every widget whose index runs from kCgFlipY to kCgYUp, so this relies on
  // the kCg index order placing the lockable widgets inside that range.
  for (int i = kCgFlipY; i <= kCgYUp; ++i) enabled(w[i], on ? 0 : 1);
}

// Shift, Ctrl and Alt as the step buttons read them.
bool has(uint32_t keys, uint32_t bits) { return (keys & bits) != 0; }

// Worked values: Ctrl+Shift gives 1 degree, Ctrl 0.1, Alt+Shift 90, Alt 45, Shift 180, and no key
// 90. Ctrl is tested before Alt, so Ctrl+Alt acts as Ctrl.
double angleStep(uint32_t keys) {
  const bool shift = has(keys, kGwKeyShift);
  if (has(keys, kGwKeyCtrl)) return shift ? 1.0 : 0.1;
  if (has(keys, kGwKeyAlt)) return shift ? 90.0 : 45.0;
  return shift ? 180.0 : 90.0;
}

// The frame player's timer thread reads the geometry while it checks the layers under the
// global lock: the panel writes it under the same lock.
using GeomWrite = AppLockGuard;

// Default 0.01; Ctrl gives 0.0001, Ctrl+Shift 0.001, and Shift alone changes nothing. The step
// grows with the button's repeat count: no keys with repeat 4 gives 0.01 × 5 = 0.05.
double scaleStep(uint32_t keys, uint32_t repeat) {
  double step = 0.01;
  if (has(keys, kGwKeyCtrl)) step = has(keys, kGwKeyShift) ? 0.001 : 0.0001;
  return step * (static_cast<double>(repeat) + 1.0);
}

// bounds[0] is the minimum and bounds[1] the maximum; a NaN fails both comparisons and passes
// through, which is why scale_enter refuses NaN before it calls this.
double clampTo(double v, const double bounds[2]) { return v < bounds[0] ? bounds[0] : v > bounds[1] ? bounds[1] : v; }

// The scale of one axis takes v; with Link the other follows, unless it already sits at the
// bound it would move towards. The events go out linked axis first.
int scaleApply(CellConv* c, int axis, double v) {
  GeomParams& g = c->geom;
  const double old = scaleOf(g, axis);
  // An unchanged value sends no events and returns 0.
  if (v == old) return 0;
  const int other = axis ? 0 : 1;
  const double otherOld = scaleOf(g, other);
  double ratio;
  bool linked = false;
  {
    GeomWrite lock;
    __geom_scale_set(&g, axis, v);
    // The ratio is taken from the stored value, read back after __geom_scale_set, over the old
    // one; it is also the value sent with the scale events.
    ratio = scaleOf(g, axis) / old;
    if (c->filter.link) {
      double bounds[2];
      __conv_panel_scale_bounds(c, other, bounds);
      const bool up = v > old;
      // With Link on, raising one axis does not drag the other past its maximum, nor does lowering
      // drag it below its minimum; a partner already sitting at that bound stays.
      const bool atBound = up ? otherOld >= bounds[1] : otherOld <= bounds[0];
      if (!atBound) {
        // Equal axes stay equal by copying the stored value; otherwise the partner is scaled by
        // the same ratio and clamped. For example, X 1.0→2.0 with Y at 0.5 gives a ratio of 2 and
        // Y becomes 1.0 if the bounds allow it.
        const double nv = otherOld == old ? scaleOf(g, axis) : clampTo(otherOld * ratio, bounds);
        __geom_scale_set(&g, other, nv);
        // The partner's event is sent only when its stored value actually moved.
        linked = scaleOf(g, other) != otherOld;
      }
    }
  }
  // Fields are rewritten and events sent after the lock is released, so the consumers' handlers do
  // not run under the global lock.
  showScale(c, axis);
  if (linked) {
    showScale(c, other);
    __cell_conv_changed(c, other ? CellEventCode::ScaleY : CellEventCode::ScaleX, ratio);
  }
  __cell_conv_changed(c, axis ? CellEventCode::ScaleY : CellEventCode::ScaleX, ratio);
  __cell_conv_changed(c, CellEventCode::DataChanged, 0.0);
  return 1;
}

bool resetAxis(CellConv* c, int axis) {
  // An axis already at 1.0 is left alone, and false tells the caller that nothing changed; the
  // ScaleReset event is left to the caller.
  if (scaleOf(c->geom, axis) == 1.0) return false;
  {
    GeomWrite lock;
    __geom_scale_set(&c->geom, axis, 1.0);
  }
  showScale(c, axis);
  return true;
}

// ---- widget callbacks ----

CellConv* clickedCell(void* user) { return cellOf(static_cast<gui*>(user)); }

// The key-state word read when the callback runs, used for the step sizes.
uint32_t keys() { return gwKeyDown().key; }

// Lock is the one toggle that acts while locked: it stores the state, then enables or disables the
// lockable widgets and redraws all windows.
int onLock(gWgt* w, void* user) {
  CellConv* c = clickedCell(user);
  if (!c) return 1;
  c->filter.lock = w->pressed ? 1 : 0;
  if (gWgt** ws = geomWidgets(c)) lockWidgets(ws, locked(c));
  gwRedrawAll();
  return 1;
}

int onOrder(gWgt* w, void* user) {
  CellConv* c = clickedCell(user);
  if (!c) return 1;
  // While locked, the button's pressed state is put back to match the stored order, which undoes
  // the click.
  if (locked(c)) {
    pressed(w, c->geom.order == 0);
    return 1;
  }
  // Pressed means order 0 and released means 1, matching __cell_conv_geom_refresh; the button text
  // follows kGeomOrderNames.
  const uint32_t order = w->pressed ? 0 : 1;
  if (order != c->geom.order) {
    {
      GeomWrite lock;
      c->geom.order = order;
    }
    text(w, kGeomOrderNames[order]);
    __cell_conv_changed(c, CellEventCode::DataChanged, 0.0);
  }
  return 1;
}

// "S" is not refused by the lock: it sets or clears the smoothing bit, lets
// __cell_conv_plug_update pick the stage, and reports DataChanged only while processing is on,
// GeomIdle otherwise.
int onSmooth(gWgt* w, void* user) {
  CellConv* c = clickedCell(user);
  if (!c) return 1;
  if (w->pressed)
    c->filter.modeFlags |= kConvSmoothing;
  else
    c->filter.modeFlags &= ~kConvSmoothing;
  __cell_conv_plug_update(c);
  __cell_conv_changed(c, __cell_conv_processing_on(c) ? CellEventCode::DataChanged : CellEventCode::GeomIdle, 0.0);
  return 1;
}

int onFlip(gWgt* w, void* user) {
  CellConv* c = clickedCell(user);
  if (!c) return 1;
  // Both flip buttons share this callback; any widget other than the H button is treated as the
  // vertical flip.
  const bool isX = w == geomWidget(c, kCgFlipX);
  uint32_t& flip = isX ? c->geom.flipX : c->geom.flipY;
  // While locked, the button is pressed back to the stored flag, which undoes the click.
  if (locked(c)) {
    pressed(w, flip);
    return 1;
  }
  {
    GeomWrite lock;
    flip = w->pressed ? 1 : 0;
    // The flag is written and applied to the geometry inside the same lock, so the timer thread
    // never sees one without the other.
    __geom_flip_apply(&c->geom);
  }
  __cell_conv_changed(c, CellEventCode::Flip, 0.0);
  return 1;
}

int onLink(gWgt* w, void* user) {
  CellConv* c = clickedCell(user);
  if (!c) return 1;
  if (locked(c)) {
    pressed(w, c->filter.link);
    return 1;
  }
  // Link only stores the flag; scaleApply and __conv_panel_scale_reset read it.
  c->filter.link = w->pressed ? 1 : 0;
  return 1;
}

int onAngleZero(gWgt*, void* user) {
  if (CellConv* c = clickedCell(user)) __conv_panel_angle_zero(c);
  return 1;
}
int onAngleBack(gWgt*, void* user) {
  if (CellConv* c = clickedCell(user)) __conv_panel_angle_step(c, 0, keys());
  return 1;
}
int onAngleForward(gWgt*, void* user) {
  if (CellConv* c = clickedCell(user)) __conv_panel_angle_step(c, 1, keys());
  return 1;
}
// Without a cell, the field is reset to zero degrees and nothing else happens.
int onAngleEnter(gWgt* w, void* user) {
  CellConv* c = clickedCell(user);
  if (!c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0%s", kDegree);
    text(w, buffer);
    return 1;
  }
  double v = 0.0;
  // A text that does not parse leaves the angle unchanged; showAngle then rewrites the field
  // either way, so a rejected or equal entry shows the stored angle again.
  if (iopanel::value(w, &v)) __conv_panel_angle_enter(c, v);
  showAngle(c);
  return 1;
}

int onScaleReset(gWgt* w, void* user) {
  CellConv* c = clickedCell(user);
  if (!c) return 1;
  // The row-level "D" (kCgScaleReset) matches neither axis button and resets both axes, through
  // axis -1.
  int axis = -1;
  if (w == geomWidget(c, kCgXReset)) axis = 0;
  if (w == geomWidget(c, kCgYReset)) axis = 1;
  __conv_panel_scale_reset(c, axis);
  return 1;
}

int onScaleStep(gWgt* w, void* user) {
  CellConv* c = clickedCell(user);
  if (!c) return 1;
  // Y when the widget is either Y arrow, up when it is either up arrow; the repeat count comes
  // from the same gwKeyDown state.
  const bool y = w == geomWidget(c, kCgYDown) || w == geomWidget(c, kCgYUp);
  const bool up = w == geomWidget(c, kCgXUp) || w == geomWidget(c, kCgYUp);
  __conv_panel_scale_step(c, y ? 1 : 0, up ? 1 : 0, keys(), gwKeyDown().repeat);
  return 1;
}

int onScaleEnter(gWgt* w, void* user) {
  CellConv* c = clickedCell(user);
  if (!c) return 1;
  // Any field other than Y is taken as the X field.
  const int axis = w == geomWidget(c, kCgY) ? 1 : 0;
  double v = 0.0;
  // On success scaleApply already rewrote the field; it is redrawn here only when parsing fails or
  // the entry is refused (locked, NaN or equal), so the stored value shows again.
  if (!iopanel::value(w, &v) || !__conv_panel_scale_enter(c, axis, v)) showScale(c, axis);
  return 1;
}

// ---- the groups ----

void geomCreate(gwWindow* win, gui* g, gWgt** w) {
  using namespace iopanel;
  // Each rowEnd closes a row of the window's layout; the indices stored in w are those the
  // callbacks compare clicked widgets against. The initial texts are placeholders until geomUpdate
  // calls __cell_conv_geom_refresh.
  rowsStart(win);
  add(win, kGwKindLabel, 48.0f, "Geometry:");
  w[kCgLock] = add(win, kGwKindFlatToggle, 30.0f, "Lock", onLock, g);
  w[kCgOrder] = add(win, kGwKindFlatToggle, 82.0f, kGeomOrderNames[1], onOrder, g);
  w[kCgSmooth] = add(win, kGwKindFlatToggle, 12.0f, "S", onSmooth, g);
  add(win, kGwKindLabel, 20.0f, "Flip:");
  w[kCgFlipY] = add(win, kGwKindFlatToggle, 18.0f, "V", onFlip, g);
  w[kCgFlipX] = add(win, kGwKindFlatToggle, 18.0f, "H", onFlip, g);
  rowEnd(win);
  add(win, kGwKindLabel, 50.0f, "Rotate [Z]");
  w[kCgAngleZero] = add(win, kGwKindTextButton, 13.0f, "D", onAngleZero, g);
  w[kCgAngleBack] = add(win, kGwKindTextButtonRepeat, 10.0f, kArrowBack, onAngleBack, g);
  w[kCgAngleForward] = add(win, kGwKindTextButtonRepeat, 10.0f, kArrowForward, onAngleForward, g);
  w[kCgAngle] = edit(win, 98.0f, "0.0", onAngleEnter, g);
  // An angle field: editing starts without the degree sign, Escape shows the angle again.
  if (w[kCgAngle]) w[kCgAngle]->valueType = kGwEditAngle;
  rowEnd(win);
  add(win, kGwKindLabel, 60.0f, "Scale [XY]");
  w[kCgScaleReset] = add(win, kGwKindTextButton, 13.0f, "D", onScaleReset, g);
  w[kCgLink] = add(win, kGwKindFlatToggle, 22.0f, "Link", onLink, g);
  rowEnd(win);
  add(win, kGwKindLabel, 14.0f, "X:");
  w[kCgXReset] = add(win, kGwKindTextButton, 13.0f, "D", onScaleReset, g);
  w[kCgXDown] = add(win, kGwKindTextButtonRepeat, 10.0f, kArrowBack, onScaleStep, g);
  w[kCgXUp] = add(win, kGwKindTextButtonRepeat, 10.0f, kArrowForward, onScaleStep, g);
  w[kCgX] = edit(win, 98.0f, "1", onScaleEnter, g);
  rowEnd(win);
  add(win, kGwKindLabel, 14.0f, "Y:");
  w[kCgYReset] = add(win, kGwKindTextButton, 13.0f, "D", onScaleReset, g);
  w[kCgYDown] = add(win, kGwKindTextButtonRepeat, 10.0f, kArrowBack, onScaleStep, g);
  w[kCgYUp] = add(win, kGwKindTextButtonRepeat, 10.0f, kArrowForward, onScaleStep, g);
  w[kCgY] = edit(win, 98.0f, "100%", onScaleEnter, g);
  rowEnd(win);
}

void geomUpdate(gwWindow*, guiCtrl* slot, gui* g, int32_t message) {
  if (!g || !g->widgets) return;
  // A look-up message refreshes with no cell, which disables every geometry widget.
  CellConv* c = message == kPanelLookUp ? nullptr : actOn(slot ? slot->cell : nullptr);
  __cell_conv_geom_refresh(g->widgets, c);
}

PlugIfaceInstance* currentStage(CellConv* c) {
  // The current stage defaults to the geometry stage the first time it is asked for, and stays
  // null if that stage is null too.
  if (!c->filter.current) c->filter.current = c->filter.geometryInstance;
  return c->filter.current;
}

// A stage's own panel is keyed by its plug-in, not by the stage: the slot shows whichever
// convertor it is bound to, and a key naming a stage would outlive the stages of a closed source.
bool isStageGroup(const gui* g) { return g->key && g->key != __gui_key(__cell_conv_panel); }

gui* stageGroupIn(guiCtrl* slot, const PlugIfaceInstance* inst) {
  // A stage whose key is 0 matches no group.
  const uintptr_t key = __cell_conv_stage_key(inst);
  gui* found = nullptr;
  __guiCtrl_each(slot, [&](gui* g) {
    // Only the first group with the plug-in's key is taken.
    if (!found && key && g->key == key) found = g;
  });
  return found;
}

// The stage of the convertor that a panel of the plug-in keyed so stands for: its current stage
// when it is of that plug-in, else its first stage of it.
PlugIfaceInstance* stageOf(CellConv* c, uintptr_t key) {
  if (!c || !key) return nullptr;
  // The current stage wins when it belongs to the keyed plug-in; otherwise the instance list is
  // scanned in order, and each list element is cast as the instance it begins.
  if (PlugIfaceInstance* current = currentStage(c); __cell_conv_stage_key(current) == key) return current;
  for (gwIListElem* e = c->filter.instances.first; e; e = e->next) {
    auto* inst = reinterpret_cast<PlugIfaceInstance*>(e);
    if (__cell_conv_stage_key(inst) == key) return inst;
  }
  return nullptr;
}

// The stage's own panel, in a gui group of its own; its widgets stand in the chain group's
// rows, below the name and the arrows, whatever group the window built last.
void stagePanel(gui* g, PlugIfaceInstance* inst) {
  // Stages without a panel operation show nothing; the group is found in the slot or added there
  // under the plug-in's key, and recorded in the stage.
  if (!inst || !inst->ops.panel || !g || !g->owner) return;
  gui* p = stageGroupIn(g->owner, inst);
  if (!p) p = __gui_find_or_add(g->owner, __cell_conv_stage_key(inst), g->window);
  if (!p) return;
  inst->panel = p;
  // A group without widgets is about to be built: making the chain group and its window current
  // places the new widgets in the chain group's rows, whatever group was built last.
  if (!p->widgets && g->group && g->window) {
    gwGrpSetCurrent(g->group);
    gWgtSetCurrent(g->window, nullptr);
  }
  // The plug-in's panel operation builds the widgets on the first call and only refreshes them
  // after that.
  inst->ops.panel(g->window, inst, p);
}

void groupShow(gui* p, bool show) {
  // Groups that have not been built yet are skipped.
  if (!p || !p->widgets) return;
  for (int32_t i = 0; i < p->count; ++i)
    if (gWgt* w = gWgtValid(p->widgets[i])) w->hidden = show ? 0 : 1;
}

// Only the current stage's panel shows: a slot that showed another convertor may hold the
// panel of a plug-in that is not this one's current stage.
void stagesShowOnly(guiCtrl* slot, const PlugIfaceInstance* current) {
  const uintptr_t key = __cell_conv_stage_key(current);
  // Non-stage groups always show. With a null current stage the key is 0, and since stage groups
  // have nonzero keys, every stage panel is hidden.
  __guiCtrl_each(slot, [&](gui* g) { groupShow(g, !isStageGroup(g) || g->key == key); });
}

// The chain group laid out again after a stage panel came or went (its frame follows it).
void plugRelayout(gui* g) {
  if (!g || !g->group) return;
  // Clearing laidOut forces the layout to run again; a framed slot lays out through its frame so
  // the frame follows the new size.
  g->group->laidOut = 0;
  if (g->owner && (g->owner->flags & kGuiFramed))
    __gui_frame_layout(g);
  else
    gwLayoutCompute(g->group);
}

void plugCreate(gwWindow* win, gui* g, gWgt** w) {
  using namespace iopanel;
  rowsStart(win);
  CellConv* c = cellOf(g);
  // The stage name label, filled from the current stage; a panel without a cell shows no stage.
  w[kCpName] = boxLabel(win, 216.0f, kConvNoPlugName);
  GUIWgtPlugName(w[kCpName], c ? currentStage(c) : nullptr);
  // The back arrow moves to the newer stage (the list's previous element) and the forward arrow
  // moves to the older one.
  w[kCpNewer] = add(win, kGwKindTextButtonRepeat, 10.0f, kArrowBack, __cell_conv_plug_next, g);
  w[kCpOlder] = add(win, kGwKindTextButtonRepeat, 10.0f, kArrowForward, __cell_conv_plug_prev, g);
  rowEnd(win);
}

void plugUpdate(gwWindow*, guiCtrl* slot, gui* g, int32_t message) {
  if (!g || !g->widgets) return;
  CellConv* c = message == kPanelLookUp ? nullptr : actOn(slot ? slot->cell : nullptr);
  PlugIfaceInstance* inst = c ? currentStage(c) : nullptr;
  GUIWgtPlugName(g->widgets[kCpName], inst);
  // Without a usable cell the arrows are disabled and no stage panel is built or shown.
  for (int i = kCpNewer; i <= kCpOlder; ++i) enabled(g->widgets[i], c ? 1 : 0);
  if (!c) return;
  stagePanel(g, inst);
  stagesShowOnly(slot, inst);
}

int plugMove(gWgt*, void* user, bool newer) {
  gui* g = static_cast<gui*>(user);
  CellConv* c = cellOf(g);
  if (!c) return 1;
  PlugIfaceInstance* inst = currentStage(c);
  // At either end of the list there is no neighbour and the click does nothing.
  gwIListElem* e = inst ? (newer ? inst->link.prev : inst->link.next) : nullptr;
  if (!e) return 1;
  auto* next = reinterpret_cast<PlugIfaceInstance*>(e);
  // Moving only changes which stage the panel stands for; no change event is sent here.
  c->filter.current = next;
  GUIWgtPlugName(g->widgets[kCpName], next);
  stagePanel(g, next);
  stagesShowOnly(g->owner, next);
  // A different stage panel may have appeared or been hidden, so the chain group is laid out again
  // and the window redrawn.
  plugRelayout(g);
  if (g->window) gwWindowRedrawAll(g->window);
  return 1;
}

}  // namespace

void __cell_conv_panel(guiCtrl* slot, gwWindow* win, int32_t message) {
  // Slots owned by another builder are ignored.
  if (!slot || !__gui_owner_test(slot, __cell_conv_panel)) return;
  // The first window given is remembered, so later calls without a window reuse it.
  if (!slot->head.window) slot->head.window = win;
  if (!win) win = slot->head.window;
  // A control cell asks before its window exists: the panel waits for the window.
  if (!win) return;
  CellConv* c = __cell_conv_of(slot->cell);
  // A convertor whose filter does not carry kConvFilterPanel gets no panel; a slot whose cell is
  // not a convertor still gets the groups, and their widgets stay disabled.
  if (c && !(c->filter.flags & kConvFilterPanel)) return;
  const uintptr_t key = __gui_key(__cell_conv_panel);
  // Both groups share one key and are told the total count of groups, with the geometry group at
  // index 0 and the chain row at index 1.
  __gui_group_create(win, slot, 0, key, kCgWidgets, kGroupGeom, kGroups, message, geomCreate, geomUpdate);
  gui* chain = __gui_group_create(win, slot, 0, key, kCpWidgets, kGroupPlug, kGroups, message, plugCreate, plugUpdate);
  // The filter's panel hook runs last and receives the chain group.
  if (c && c->filter.method) c->filter.method(win, &c->filter, chain);
}

void __cell_conv_geom_refresh(gWgt** w, Cell* cell) {
  if (!w) return;
  CellConv* c = actOn(cell);
  // All geometry widgets are enabled first, so when unlocked nothing else is needed, and only a
  // lock needs the second pass below.
  for (int i = 0; i < kCgWidgets; ++i) enabled(w[i], c ? 1 : 0);
  if (!c) return;
  char buffer[40];
  __conv_panel_angle_text(c->geom.angle, buffer, sizeof buffer);
  text(w[kCgAngle], buffer);
  pressed(w[kCgLink], c->filter.link);
  for (int axis = 0; axis < 2; ++axis) {
    __conv_panel_scale_text(scaleOf(c->geom, axis), buffer, sizeof buffer);
    text(w[axis ? kCgY : kCgX], buffer);
  }
  __cell_conv_smooth_show(c, w);
  pressed(w[kCgFlipX], c->geom.flipX);
  pressed(w[kCgFlipY], c->geom.flipY);
  pressed(w[kCgLock], c->filter.lock);
  if (c->filter.lock) lockWidgets(w, true);
  // Pressed stands for order 0, as in onOrder.
  pressed(w[kCgOrder], c->geom.order == 0);
  text(w[kCgOrder], kGeomOrderNames[c->geom.order ? 1 : 0]);
}

void __cell_conv_scale_x_show(GeomParams* geometry) {
  // The show hooks do nothing when no convertor owns the geometry or when its panel has no
  // geometry group.
  if (CellConv* c = ownerOf(geometry); c && geomWidgets(c)) showScale(c, 0);
}

void __cell_conv_scale_y_show(GeomParams* geometry) {
  if (CellConv* c = ownerOf(geometry); c && geomWidgets(c)) showScale(c, 1);
}

void __cell_conv_angle_show(GeomParams* geometry) {
  if (CellConv* c = ownerOf(geometry); c && geomWidgets(c)) showAngle(c);
}

void __cell_conv_smooth_show(CellConv* c, gWgt** w) {
  // Both the cell and the widget array must be present; the "S" widget passes through gWgtValid.
  if (c && w) pressed(gWgtValid(w[kCgSmooth]), c->filter.modeFlags & kConvSmoothing);
}

void __cell_conv_smooth_refresh(Cell* cell) {
  CellConv* c = __cell_conv_of(cell);
  // Returns early when the cell is not a convertor or its panel is not built.
  if (!c || !geomWidgets(c)) return;
  __cell_conv_smooth_show(c, geomWidgets(c));
}

// ---------------------------------------------------------------- geometry plug-in panel

namespace {

// The three rows both plug-in panels begin with: a name with its arrows, a toggle beside an
// item with its arrows, and the substrate's switch, field and "R".
struct StageRows {
  // Indices into the group's widget array for each widget of the three rows; each plug-in panel
  // fills in its own.
  int name, nameBack, nameNext, toggle, item, itemBack, itemNext, substrateOn, substrate, fromData;
  const char* toggleText;
  gWgtCallback onName, onToggle, onItem, onSubstrateOn, onSubstrate, onFromData;
};

// The substrate field's text: 20 significant digits, "[Exclude]" while off, "Inf" without a stage.
void substrateText(bool stage, bool on, double value, char* out, size_t size) {
  // Worked values: with no stage the text is "Inf"; with the switch off it is the exclude text;
  // with 0.5 on it is "0.5", and with 0.1 on, %.20g prints "0.10000000000000000555".
  if (!out || !size) return;
  if (!stage) std::snprintf(out, size, "Inf");
  else if (!on) std::snprintf(out, size, "%s", kGeomExclude);
  else std::snprintf(out, size, "%.20g", value);
}

void stageRowsCreate(gwWindow* win, gui* g, const StageRows& r) {
  using namespace iopanel;
  gWgt** w = g->widgets;
  // An empty frame opens the first row.
  add(win, kGwKindPanelFrameEmpty, 10.0f, nullptr);
  w[r.name] = boxLabel(win, 214.0f, kConvNoPlugName);
  // Both name arrows share one callback, which tells them apart by comparing against the "next"
  // widget; the item arrows do the same.
  w[r.nameBack] = add(win, kGwKindTextButtonRepeat, 10.0f, kArrowBack, r.onName, g);
  w[r.nameNext] = add(win, kGwKindTextButtonRepeat, 10.0f, kArrowForward, r.onName, g);
  rowEnd(win);
  w[r.toggle] = add(win, kGwKindFlatToggle, 80.0f, r.toggleText, r.onToggle, g);
  w[r.item] = boxLabel(win, 130.0f, kConvNoPlugName);
  w[r.itemBack] = add(win, kGwKindTextButtonRepeat, 10.0f, kArrowBack, r.onItem, g);
  w[r.itemNext] = add(win, kGwKindTextButtonRepeat, 10.0f, kArrowForward, r.onItem, g);
  rowEnd(win);
  w[r.substrateOn] = add(win, kGwKindFlatToggle, 80.0f, "SUBSTRATE", r.onSubstrateOn, g);
  w[r.substrate] = edit(win, 140.0f, kGeomExclude, r.onSubstrate, g);
  w[r.fromData] = add(win, kGwKindTextButton, 10.0f, "R", r.onFromData, g);
  rowEnd(win);
}

// What a plug-in panel's callback works on: the stage of its group's plug-in in the convertor
// the panel is bound to, its local data and that cell (none of them without a cell with stream).
template <typename Local>
struct StageClicked {
  // Left null when the click cannot be tied to a stage with local data; callbacks test local
  // before using the others.
  CellConv* cell = nullptr;
  PlugIfaceInstance* inst = nullptr;
  Local* local = nullptr;
  gui* group = nullptr;
};

template <typename Local>
StageClicked<Local> stageClicked(void* user, Local* (*localOf)(PlugIfaceInstance*)) {
  // The group comes from the callback's user pointer, and its key names the plug-in whose stage is
  // looked up in the bound convertor.
  StageClicked<Local> k;
  k.group = static_cast<gui*>(user);
  CellConv* c = cellOf(k.group);
  k.inst = stageOf(c, k.group ? k.group->key : 0);
  k.local = localOf(k.inst);
  // The cell is set only when local data was found, so a callback that checks local may use cell.
  k.cell = k.local ? c : nullptr;
  return k;
}

using GeomClicked = StageClicked<GeomInstance>;
GeomClicked geomClicked(void* user) { return stageClicked(user, __geom_plug_local); }

// Returns null for a group without widgets and for an invalid entry; the convolution panel uses it
// too.
gWgt* geomPanelWgt(gui* g, int i) { return g && g->widgets ? gWgtValid(g->widgets[i]) : nullptr; }

void geomPanelShow(gui* g, PlugIfaceInstance* inst) {
  // Without local data every field shows its empty state and the substrate shows "Inf".
  GeomInstance* local = __geom_plug_local(inst);
  CellConv* c = local ? actOn(inst->cell) : nullptr;
  GUIWgtPlugModeName(geomPanelWgt(g, kGpGroup), local ? inst : nullptr);
  const char* mode = local && local->selected && local->selected->name ? local->selected->name : kConvNoPlugName;
  text(geomPanelWgt(g, kGpMode), mode);
  // The FILTER toggle mirrors the cell's smoothing bit, not a flag of the stage.
  pressed(geomPanelWgt(g, kGpFilter), c && (c->filter.modeFlags & kConvSmoothing));
  pressed(geomPanelWgt(g, kGpSubstrateOn), local && local->substrateOn);
  char buffer[64];
  substrateText(local != nullptr, local && local->substrateOn, local ? local->substrate : 0.0, buffer, sizeof buffer);
  text(geomPanelWgt(g, kGpSubstrate), buffer);
  // The substrate field takes input only while its switch is on.
  if (gWgt* f = geomPanelWgt(g, kGpSubstrate)) f->active = local && local->substrateOn ? 1 : 0;
}

CellEventCode geomCode(CellConv* c) {
  // DataChanged while the stream's processing switch is on, GeomIdle otherwise.
  return __cell_conv_processing_on(c) ? CellEventCode::DataChanged : CellEventCode::GeomIdle;
}

// A panel's smoothing toggle: the cell's bit, the geometry stage's process op when given, the
// convertor panel's "S", and the consumers told.
void smoothingSet(CellConv* c, bool on, PlugIfaceInstance* geometry) {
  if (on) c->filter.modeFlags |= kConvSmoothing;
  else c->filter.modeFlags &= ~kConvSmoothing;
  // Only the geometry stage's process operation is reselected; the convolution panel passes null.
  if (geometry) __geom_plug_process_select(geometry);
  // Keeps the convertor panel's "S" in step with the plug-in toggle.
  __cell_conv_smooth_refresh(c);
  __cell_conv_changed(c, geomCode(c), 0.0);
}

int onGeomGroup(gWgt* w, void* user) {
  GeomClicked k = geomClicked(user);
  if (!k.local) return 1;
  const bool next = w == geomPanelWgt(k.group, kGpGroupNext);
  // The group steps by one within 0 to kGeomGroupCount-1 and keeps the current mode index; when
  // mode_select refuses, nothing changes.
  const int32_t to = k.local->group + (next ? 1 : -1);
  if (to < 0 || to >= kGeomGroupCount || !__geom_plug_mode_select(k.local, to, k.local->mode)) return 1;
  __geom_plug_process_select(k.inst);
  geomPanelShow(k.group, k.inst);
  __cell_conv_changed(k.cell, CellEventCode::DataChanged, 0.0);
  return 1;
}

int onGeomMode(gWgt* w, void* user) {
  GeomClicked k = geomClicked(user);
  if (!k.local) return 1;
  const bool next = w == geomPanelWgt(k.group, kGpModeNext);
  // Stepping back stops at mode 0; going past the last mode is refused by __geom_plug_mode_select.
  if (!next && k.local->mode <= 0) return 1;
  if (!__geom_plug_mode_select(k.local, k.local->group, k.local->mode + (next ? 1 : -1))) return 1;
  __geom_plug_process_select(k.inst);
  geomPanelShow(k.group, k.inst);
  __cell_conv_changed(k.cell, CellEventCode::DataChanged, 0.0);
  return 1;
}

int onGeomFilter(gWgt* w, void* user) {
  GeomClicked k = geomClicked(user);
  if (!k.local) return 1;
  smoothingSet(k.cell, w->pressed != 0, k.inst);
  return 1;
}

// The minimum of the data as read, when the input cell has statistics.
bool dataMinimum(CellConv* c, double* out) {
  // Reads the statistics of the stream's input cell; a description with no samples counts as
  // having none.
  const Cell* input = c->stream ? c->stream->input : nullptr;
  const FrmDataDesc* d = input ? input->desc : nullptr;
  if (!d || d->sampleCount == 0) return false;
  *out = d->stat.min;
  return true;
}

int onGeomSubstrateOn(gWgt* w, void* user) {
  GeomClicked k = geomClicked(user);
  if (!k.local) return 1;
  k.local->substrateOn = w->pressed ? 1 : 0;
  double minimum = 0.0;
  // The first switch-on that finds data statistics seeds the kept substrate with the data minimum,
  // and only once, since initFromData stays set.
  if (k.local->substrateOn && !k.local->initFromData && dataMinimum(k.cell, &minimum)) {
    k.local->lastSubstrate = minimum;
    k.local->initFromData = 1;
  }
  // Switching off writes kExcludeValue into the live substrate but keeps lastSubstrate, so
  // switching on again restores the earlier value.
  k.local->substrate = k.local->substrateOn ? k.local->lastSubstrate : kExcludeValue;
  geomPanelShow(k.group, k.inst);
  __cell_conv_changed(k.cell, CellEventCode::DataChanged, 0.0);
  return 1;
}

int onGeomSubstrate(gWgt* w, void* user) {
  GeomClicked k = geomClicked(user);
  if (!k.local) return 1;
  double v = 0.0;
  // A text that does not parse, or a value the setter refuses, sends no event.
  const bool changed = iopanel::value(w, &v) && __geom_plug_substrate_set(k.local, v);
  // The panel is redrawn either way, so a rejected entry shows the stored substrate again.
  geomPanelShow(k.group, k.inst);
  if (changed) __cell_conv_changed(k.cell, CellEventCode::DataChanged, 0.0);
  return 1;
}

int onGeomFromData(gWgt*, void* user) {
  GeomClicked k = geomClicked(user);
  double minimum = 0.0;
  // "R" needs data statistics; without them the click does nothing.
  if (!k.local || !dataMinimum(k.cell, &minimum)) return 1;
  const bool changed = __geom_plug_substrate_set(k.local, minimum);
  // The switch is pressed back to the stored state even when the value did not change.
  pressed(geomPanelWgt(k.group, kGpSubstrateOn), k.local->substrateOn);
  if (!changed) return 1;
  geomPanelShow(k.group, k.inst);
  __cell_conv_changed(k.cell, CellEventCode::DataChanged, 0.0);
  return 1;
}

}  // namespace

int __geom_plug_panel(gwWindow* win, PlugIfaceInstance* inst, gui* g) {
  // Returns 0 (nothing shown) for a missing stage or group.
  if (!inst || !g) return 0;
  // A group that another builder keyed is not this panel's.
  if (g->key != __cell_conv_stage_key(inst)) return 0;
  // Widgets are built only once, on the first call that comes with a window; later calls, with or
  // without a window, only refresh.
  if (win && !g->widgets) {
    if (!__gui_create_wgt_array(g, kGpWidgets)) return 0;
    static constexpr StageRows kRows = {
        .name = kGpGroup, .nameBack = kGpGroupBack, .nameNext = kGpGroupNext, .toggle = kGpFilter,
        .item = kGpMode, .itemBack = kGpModeBack, .itemNext = kGpModeNext, .substrateOn = kGpSubstrateOn,
        .substrate = kGpSubstrate, .fromData = kGpFromData, .toggleText = "FILTER", .onName = onGeomGroup,
        .onToggle = onGeomFilter, .onItem = onGeomMode, .onSubstrateOn = onGeomSubstrateOn,
        .onSubstrate = onGeomSubstrate, .onFromData = onGeomFromData};
    stageRowsCreate(win, g, kRows);
  }
  if (!g->widgets) return 0;
  geomPanelShow(g, inst);
  return 1;
}

// ---------------------------------------------------------------- convolution plug-in panel

namespace {

using ConvClicked = StageClicked<ConvLocal>;
ConvClicked convClicked(void* user) { return stageClicked(user, __convolver_plug_local); }

void convPanelShow(gui* g, PlugIfaceInstance* inst) {
  ConvLocal* local = __convolver_plug_local(inst);
  CellConv* c = local ? actOn(inst->cell) : nullptr;
  // The method name comes from the convolver's entry, the kernel name from its kernel; missing
  // names show kConvNoPlugName.
  const char* method = __convolver_entry_get(local);
  text(geomPanelWgt(g, kCvMethod), method ? method : kConvNoPlugName);
  const ConvKernel* kernel = local ? local->kernel : nullptr;
  text(geomPanelWgt(g, kCvKernel), kernel && kernel->name ? kernel->name : kConvNoPlugName);
  // "Exclude Bound" mirrors the cell's smoothing bit.
  pressed(geomPanelWgt(g, kCvExclude), c && (c->filter.modeFlags & kConvSmoothing));
  pressed(geomPanelWgt(g, kCvSubstrateOn), local && local->substrateOn);
  char buffer[64];
  substrateText(local != nullptr, local && local->substrateOn, local ? local->substrate : 0.0, buffer, sizeof buffer);
  text(geomPanelWgt(g, kCvSubstrate), buffer);
  if (gWgt* f = geomPanelWgt(g, kCvSubstrate)) f->active = local && local->substrateOn ? 1 : 0;
  // The 3×3 coefficient labels, filled in row order through __convolver_coef_text.
  for (int i = 0; i < 9; ++i) {
    __convolver_coef_text(kernel, i, buffer, sizeof buffer);
    text(geomPanelWgt(g, kCvCoef0 + i), buffer);
  }
}

int onConvMethod(gWgt* w, void* user) {
  ConvClicked k = convClicked(user);
  if (!k.local) return 1;
  const bool next = w == geomPanelWgt(k.group, kCvMethodNext);
  int32_t count = 0;
  while (kConvMethods[count].name) ++count;
  const int32_t to = k.local->method + (next ? 1 : -1);
  if (to < 0 || to >= count) return 1;
  // A copy of the current process function is passed to __convolver_kernel_default; a refusal
  // there leaves the method unchanged and sends no event.
  ConvProcessFn slot = k.local->entry ? k.local->entry->process : nullptr;
  if (!__convolver_kernel_default(&slot, k.local, to, k.local->size)) return 1;
  convPanelShow(k.group, k.inst);
  __cell_conv_changed(k.cell, CellEventCode::DataChanged, 0.0);
  return 1;
}

int onConvKernel(gWgt* w, void* user) {
  ConvClicked k = convClicked(user);
  if (!k.local) return 1;
  const bool next = w == geomPanelWgt(k.group, kCvKernelNext);
  // The kernel steps within the current size; when there is no neighbour kernel, nothing changes.
  if (!(next ? __convolver_next(k.local, k.local->size) : __convolver_prev(k.local, k.local->size))) return 1;
  convPanelShow(k.group, k.inst);
  __cell_conv_changed(k.cell, CellEventCode::DataChanged, 0.0);
  return 1;
}

int onConvExclude(gWgt* w, void* user) {
  ConvClicked k = convClicked(user);
  if (!k.local) return 1;
  // Sets the cell's smoothing bit without reselecting a geometry stage.
  smoothingSet(k.cell, w->pressed != 0, nullptr);
  return 1;
}

int onConvSubstrateOn(gWgt* w, void* user) {
  ConvClicked k = convClicked(user);
  if (!k.local) return 1;
  k.local->substrateOn = w->pressed ? 1 : 0;
  double minimum = 0.0;
  // The data minimum is read only to mark initFromData; the kept substrate is not replaced.
  if (k.local->substrateOn && !k.local->initFromData && dataMinimum(k.cell, &minimum)) k.local->initFromData = 1;
  // Off writes kExcludeValue into the live substrate, and on restores lastSubstrate.
  k.local->substrate = k.local->substrateOn ? k.local->lastSubstrate : kExcludeValue;
  convPanelShow(k.group, k.inst);
  __cell_conv_changed(k.cell, CellEventCode::DataChanged, 0.0);
  return 1;
}

// The field and "R" only show the substrate again.
int onConvRedisplay(gWgt* w, void* user) {
  ConvClicked k = convClicked(user);
  double minimum = 0.0;
  // For "R", the panel is redrawn only when the input has data statistics.
  if (!k.local || (w == geomPanelWgt(k.group, kCvFromData) && !dataMinimum(k.cell, &minimum))) return 1;
  convPanelShow(k.group, k.inst);
  return 1;
}

}  // namespace

void __convolver_coef_text(const ConvKernel* kernel, int index, char* out, size_t size) {
  if (!out || !size) return;
  // Only indices 0 to 8 of a 3×3 kernel are shown; any other index, or a missing kernel, gives
  // "0".
  if (!kernel || index < 0 || index > 8) {
    std::snprintf(out, size, "0");
    return;
  }
  // Integer coefficients are printed whole and cut to 11 characters; real ones use %.7g with a
  // trailing dot removed; a kernel with neither array shows "1".
  if (kernel->icoef) {
    char whole[32];
    std::snprintf(whole, sizeof whole, "%d", kernel->icoef[index]);
    std::snprintf(out, size, "%.11s", whole);
  } else if (kernel->rcoef) {
    std::snprintf(out, size, "%.7g", kernel->rcoef[index]);
    const size_t n = std::strlen(out);
    if (n > 1 && out[n - 1] == '.') out[n - 1] = '\0';
  } else {
    std::snprintf(out, size, "1");
  }
}

int __convolver_panel(gwWindow* win, PlugIfaceInstance* inst, gui* g) {
  if (!inst || !g) return 0;
  // A group keyed for another plug-in is not this panel's.
  if (g->key != __cell_conv_stage_key(inst)) return 0;
  if (win && !g->widgets) {
    if (!__gui_create_wgt_array(g, kCvWidgets)) return 0;
    static constexpr StageRows kRows = {
        .name = kCvMethod, .nameBack = kCvMethodBack, .nameNext = kCvMethodNext, .toggle = kCvExclude,
        .item = kCvKernel, .itemBack = kCvKernelBack, .itemNext = kCvKernelNext, .substrateOn = kCvSubstrateOn,
        .substrate = kCvSubstrate, .fromData = kCvFromData, .toggleText = "Exclude Bound", .onName = onConvMethod,
        .onToggle = onConvExclude, .onItem = onConvKernel, .onSubstrateOn = onConvSubstrateOn,
        .onSubstrate = onConvRedisplay, .onFromData = onConvRedisplay};
    stageRowsCreate(win, g, kRows);
    using namespace iopanel;
    gWgt** w = g->widgets;
    // Nine coefficient labels follow the shared rows, and rowEnd after every third one makes the
    // 3×3 grid.
    for (int i = 0; i < 9; ++i) {
      w[kCvCoef0 + i] = boxLabel(win, 60.0f, "0");
      if (i % 3 == 2) rowEnd(win);
    }
    // The group keeps the window it was built in.
    g->window = win;
  }
  if (!g->widgets) return 0;
  convPanelShow(g, inst);
  return 1;
}

uintptr_t __cell_conv_stage_key(const PlugIfaceInstance* inst) {
  // The key is the plug-in descriptor's address, so every stage of one plug-in shares it; a null
  // stage gives 0, which matches no group.
  return inst ? reinterpret_cast<uintptr_t>(inst->desc) : 0;
}

gui* __cell_conv_stage_panel(PlugIfaceInstance* inst) {
  CellConv* c = inst ? __cell_conv_of(inst->cell) : nullptr;
  if (!c) return nullptr;
  // The panel shows another convertor, or another stage of this plug-in: it is not this one's.
  const bool shown = c->gui && c->gui->cell == c && stageOf(c, __cell_conv_stage_key(inst)) == inst;
  // The stage's panel pointer is rewritten on every call, and cleared when the panel is not its
  // own.
  inst->panel = shown ? stageGroupIn(c->gui, inst) : nullptr;
  return inst->panel;
}

// The back arrow: moves the panel to the newer stage.
int __cell_conv_plug_next(gWgt* w, void* user) { return plugMove(w, user, true); }
// The forward arrow: moves the panel to the older stage.
int __cell_conv_plug_prev(gWgt* w, void* user) { return plugMove(w, user, false); }

// ---------------------------------------------------------------- operations

void __conv_panel_scale_text(double v, char* out, size_t size) {
  // Does nothing for a missing or empty buffer.
  if (!out || size == 0) return;
  const double a = std::fabs(v);
  // %.12g is used for magnitudes of 0.1 and above, or 1e-12 and below; between them fixed notation
  // avoids exponents. For example, 0.05 prints "0.050000000000" and trims to "0.05", and 1e-5
  // gives "0.00001" where %g would give "1e-05".
  if (a >= 0.1 || a <= 1e-12) {
    std::snprintf(out, size, "%.12g", v);
  } else {
    char buffer[22];
    std::snprintf(buffer, sizeof buffer, "%.12f", v);
    size_t n = std::strlen(buffer);
    if (std::strchr(buffer, '.'))
      while (n > 1 && buffer[n - 1] == '0') buffer[--n] = 0;
    std::snprintf(out, size, "%s", buffer);
  }
  const size_t n = std::strlen(out);
  // A result that ends in a dot loses the dot.
  if (n > 1 && out[n - 1] == '.') out[n - 1] = 0;
}

void __conv_panel_angle_text(double degrees, char* out, size_t size) {
  if (!out || size == 0) return;
  // For example, 90 prints "90" and then gets the degree sign appended, within the space left in
  // the buffer.
  std::snprintf(out, size, "%.12g", degrees);
  const size_t n = std::strlen(out);
  if (n > 0 && out[n - 1] == '.') out[n - 1] = 0;
  std::strncat(out, kDegree, size - std::strlen(out) - 1);
}

// Returns 0 when the cell is refused or locked.
static int __conv_panel_angle_step(Cell* cell, int forward, uint32_t keys) {
  CellConv* c = actOn(cell);
  if (!c || locked(c)) return 0;
  const double step = angleStep(keys);
  double a = c->geom.angle;
  if (forward) {
    a += step;
    // One wrap is applied before AngleNormalize: for example, 300 forward by 90 gives 390, then
    // 30.
    if (a >= 360.0) a -= 360.0;
  } else {
    a -= step;
    if (a <= -360.0) a += 360.0;
  }
  AngleNormalize(&a);
  // A step that lands on the same angle sends no event.
  if (a == c->geom.angle) return 0;
  {
    GeomWrite lock;
    __geom_angle_set(&c->geom, a);
  }
  showAngle(c);
  __cell_conv_changed(c, CellEventCode::DataChanged, 0.0);
  return 1;
}

// Returns 0 for a refused or locked cell and for an infinite or NaN entry.
int __conv_panel_angle_enter(Cell* cell, double degrees) {
  CellConv* c = actOn(cell);
  if (!c || locked(c) || !std::isfinite(degrees)) return 0;
  // fmod keeps the sign: 725 gives 5 and -450 gives -90.
  const double r = std::fmod(degrees, 360.0);
  if (std::fabs(r - c->geom.angle) < kAngleEqual) return 0;
  {
    GeomWrite lock;
    __geom_angle_set(&c->geom, r);
  }
  showAngle(c);
  __cell_conv_changed(c, CellEventCode::DataChanged, 0.0);
  return 1;
}

static int __conv_panel_angle_zero(Cell* cell) {
  CellConv* c = actOn(cell);
  // Refused, locked and already-zero cases return 0 with no event.
  if (!c || locked(c) || c->geom.angle == 0.0) return 0;
  {
    GeomWrite lock;
    __geom_angle_set(&c->geom, 0.0);
  }
  showAngle(c);
  __cell_conv_changed(c, CellEventCode::DataChanged, 0.0);
  return 1;
}

void __conv_panel_scale_bounds(Cell* cell, int axis, double out[2]) {
  double pixel[2];
  // The minimum is that axis's pixel size, which is 1/width for X and 1/height for Y: a width of
  // 500 gives a minimum of 0.002. The maximum is kConvScaleMax.
  __conv_pixel_size(__cell_conv_desc(cell), pixel);
  out[0] = pixel[axis ? 1 : 0];
  out[1] = kConvScaleMax;
}

static int __conv_panel_scale_step(Cell* cell, int axis, int up, uint32_t keys, uint32_t repeat) {
  CellConv* c = actOn(cell);
  // Returns 0 when the cell is refused or locked.
  if (!c || locked(c)) return 0;
  double bounds[2];
  __conv_panel_scale_bounds(c, axis, bounds);
  const double old = scaleOf(c->geom, axis);
  // An arrow pointing past a bound the scale already sits at does nothing.
  if (up ? old >= bounds[1] : old <= bounds[0]) return 0;
  const double step = scaleStep(keys, repeat);
  double v = up ? old + step : old - step;
  // The sum is snapped before clamping, which keeps repeated steps on round decimals; for example,
  // 1.0 up with no keys gives 1.01.
  ValueSnapDecimals(&v);
  return scaleApply(c, axis, clampTo(v, bounds));
}

int __conv_panel_scale_enter(Cell* cell, int axis, double v) {
  CellConv* c = actOn(cell);
  // NaN is refused; infinities are clamped to the bounds.
  if (!c || locked(c) || std::isnan(v)) return 0;
  double bounds[2];
  __conv_panel_scale_bounds(c, axis, bounds);
  return scaleApply(c, axis, clampTo(v, bounds));
}

static int __conv_panel_scale_reset(Cell* cell, int axis) {
  CellConv* c = actOn(cell);
  if (!c || locked(c)) return 0;
  bool changed = false;
  // With axis -1 both axes are reset; the second call comes first in the || so it always runs.
  if (axis < 0) {
    changed = resetAxis(c, 0);
    changed = resetAxis(c, 1) || changed;
  } else {
    changed = resetAxis(c, axis);
    // On a single axis, Link resets the partner too, but only when this axis actually changed.
    if (changed && c->filter.link) resetAxis(c, axis ? 0 : 1);
  }
  // One ScaleReset event covers however many axes were reset.
  if (changed) __cell_conv_changed(c, CellEventCode::ScaleReset, 0.0);
  return changed ? 1 : 0;
}
