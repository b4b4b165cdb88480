// The coordinate page (X, Y and Z read-outs with the rounding switch) and the view/work mode
// page (the value under the cursor, its rounding switch and the stream's mode switch).
#include <GL/gl.h>

#include <cstdio>

#include "app/app.h"
#include "graph/board.h"
#include "app/panel/gui.h"
#include "area/page.h"
#include "area/readout.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"

namespace {

using namespace areapage;

// kCaptionW is the width of the row captions and R/I switches; kFieldW is the width of the
// read-outs and of the mode toggle.
constexpr float kCaptionW = 20.0f;
// file-local: the read-out page's field width
constexpr float kFieldW = 94.0f;

gWgt* wgt(gui* g, int i) { return g && g->widgets ? g->widgets[i] : nullptr; }

// A read-only field starting at "0", used for every coordinate and value row.
gWgt* readout(gwWindow* win) {
  return put(
      win, {.kind = kGwKindEdit, .width = kFieldW, .text = "0", .align = kGwAlignReadOnlyField, .color = kColorField});
}

// Layout shared by both pages: group flags, left margins and spacings, set before any row is
// added.
void rowsStart(gwWindow* win, gui* g) {
  gwGrpFlagsSet(win, 17);
  __gui_frame_margins_set(g->group, kMarginsLeft);
  gwGrpSpacingXSet(win, 2.0f);
  gwGrpSpacingYSet(win, 1.0f);
}

// The same choice of pair as the grid page makes: axesInUse when set, else the area's axes.
const AxisStatePair& axesOf(const CellDrawArea* a) { return a->axesInUse ? *a->axesInUse : a->axes; }

// y selects the Y row, formatting lastY with the y axis's flags; 0 selects X with lastX. Both rows
// use the area's coordRound.
void coordShow(CellDrawArea* a, gui* g, int y) {
  char buf[64];
  const AxisRecord& r = y ? axesOf(a).y : axesOf(a).x;
  __drawCoordText(y ? a->lastY : a->lastX, a->coordRound, r.flags, buf, sizeof buf);
  text(wgt(g, y ? kCoordY : kCoordX), buf);
}

void valueShow(CellDrawArea* a, gui* g) {
  char buf[64];
  __drawValueText(a->lastValue, a->valueRound, buf, sizeof buf);
  text(wgt(g, kModeValue1), buf);
}

Stream* streamOf(CellDrawArea* a) { return a && a->current ? a->current->stream : nullptr; }

}  // namespace

// Stores the rounding, then reformats both the X and Y read-outs.
int __cb_coord_rounding(gWgt* w, void* user) {
  CellDrawArea* a = __drawAreaOfPage(static_cast<gui*>(user));
  if (!a) return 0;
  a->coordRound = w->pressed ? 1 : 0;
  __drawCoordFormat(a);
  return 1;
}

// Stores the rounding and reformats the value read-out.
int __cb_value_rounding(gWgt* w, void* user) {
  CellDrawArea* a = __drawAreaOfPage(static_cast<gui*>(user));
  if (!a) return 0;
  a->valueRound = w->pressed ? 1 : 0;
  __drawValueFormat(a);
  return 1;
}

int __cb_mode_toggle(gWgt* w, void* user) {
  CellDrawArea* a = __drawAreaOfPage(static_cast<gui*>(user));
  Stream* s = streamOf(a);
  if (!s) return 0;
  const int32_t value = w->pressed ? 1 : 0;
  // Only an unlocked stream whose mode differs is changed. Both filter and filterCopy take the
  // value, and the stream's connections are then re-enabled.
  if (!s->lock && value != s->filter) {
    s->filter = s->filterCopy = value;
    __cell_connectsEnable(s);
  }
  // A locked stream keeps its mode: the switch goes back.
  if ((s->filter ? 1 : 0) != value) {
    gWgtCheckSet(w, s->filter ? 1 : 0);
    gWgtSetState(w, kGwStateRedraw);
  }
  // The label follows s->filter, not the pressed state. A locked stream in view mode with the
  // toggle pressed ends unchecked, reading the view text.
  __drawModeText(w, s->filter);
  return 1;
}

void __drawModeText(gWgt* toggle, int32_t work) { text(toggle, work ? kModeWork : kModeView); }

// The mode toggle follows the current draw cell's stream ("View mode" and off without one).
static void __drawModeToggleSync(gWgt* toggle, CellDrawArea* a) {
  if (!(toggle = gWgtValid(toggle))) return;
  if (!toggle->drawable) toggle->drawable = 1;
  Stream* s = streamOf(a);
  // Work mode only when filter is 1 or more; a zero or negative filter, or no stream, counts as
  // view.
  const uint32_t work = s && s->filter >= 1 ? 1 : 0;
  pressed(toggle, work);
  __drawModeText(toggle, work);
}

void __drawCoordPageCreate(gwWindow* win, gui* g, gWgt** w) {
  if (!g || !w) return;
  rowsStart(win, g);
  struct Row {
    int on, field, down, up;
    const char* caption;
  };
  // Rows are built top to bottom Z, Y, X. Only R/I gets a callback; the captions and step buttons
  // get none.
  constexpr Row kRows[] = {{kCoordZOn, kCoordZ, kCoordZDown, kCoordZUp, "Z:"},
                           {kCoordYOn, kCoordY, kCoordYDown, kCoordYUp, "Y:"},
                           {kCoordXOn, kCoordX, kCoordXDown, kCoordXUp, "X:"}};
  for (const Row& r : kRows) {
    w[r.on] = caption(win, kCaptionW, r.caption);
    w[r.field] = readout(win);
    w[r.down] = step(win, kStepBack);
    w[r.up] = step(win, kStepNext);
    rowEnd(win);
  }
  w[kCoordRound] = caption(win, kCaptionW, "R/I", g, __cb_coord_rounding);
  w[kCoordData] = caption(win, 116.0f, "Data coord");
  rowEnd(win);
}

// The X and Y captions are always pressed and Z is off, with its read-out hidden.
void __drawCoordPageUpdate(gwWindow*, guiCtrl* ctrl, gui* g, int32_t) {
  CellDrawArea* a = __cell_draw_area_of(ctrl ? ctrl->cell : nullptr);
  if (!a || !g || !g->widgets) return;
  pressed(wgt(g, kCoordRound), a->coordRound);
  pressed(wgt(g, kCoordXOn), 1);
  pressed(wgt(g, kCoordYOn), 1);
  pressed(wgt(g, kCoordZOn), 0);
  coordShow(a, g, 0);
  coordShow(a, g, 1);
  shown(wgt(g, kCoordZ), 0);
}

void __drawCoordFormat(CellDrawArea* a) {
  gui* g = __drawAreaPage(a, kPageCoord);
  if (!g) return;
  coordShow(a, g, 0);
  coordShow(a, g, 1);
}

void __drawCoordShow(CellDrawArea* a, int y) {
  if (gui* g = __drawAreaPage(a, kPageCoord)) coordShow(a, g, y);
}

void __drawValueFormat(CellDrawArea* a) {
  if (gui* g = __drawAreaPage(a, kPageMode)) valueShow(a, g);
}

void __drawValueUpdateNow(CellDrawArea* a, const DrawCursor* cursor) {
  __drawValueUpdate(a, cursor);
  gWgt* field = wgt(__drawAreaPage(a, kPageMode), kModeValue1);
  if (!field || !gWgtShown(field) || !field->draw || !AppGuiRunning.load()) return;
  // Drawn into the frame being rendered: the renderer swaps the buffers once, after it.
  if (!gwWindowMakeCurrentIfDrawable(field->window)) return;
  // Sets up the widget's projection, draws it, then resets the matrix to identity for the rest of
  // the frame.
  __drawWidgetProjection(field);
  field->draw(field);
  glLoadIdentity();
}

void __drawModePageCreate(gwWindow* win, gui* g, gWgt** w) {
  if (!g || !w) return;
  // Framed pages have groups of their own: this one stands beside the coordinates, not on them.
  gui* coord = __drawAreaPage(__drawAreaOfPage(g), kPageCoord);
  // Applied only when both pages have distinct groups in the same window and this group has no
  // rows yet. The group then starts 2 past the coordinate page's right edge, level with its top.
  if (coord && g->group && coord->group && coord->group != g->group && coord->window == win && !g->group->rows.first) {
    g->group->x = coord->x + coord->width + 2.0f;
    g->group->y = coord->group->y;
  }
  rowsStart(win, g);
  struct Row {
    int cap, field;
    const char* caption;
  };
  // Rows are built 3, 2, 1 from the top; only row 1 shows a value, and rows 2 and 3 are cleared
  // and hidden on update.
  constexpr Row kRows[] = {{kModeCap3, kModeValue3, "3:"}, {kModeCap2, kModeValue2, "2:"}, {kModeCap1, kModeValue1, "1:"}};
  for (const Row& r : kRows) {
    w[r.cap] = caption(win, kCaptionW, r.caption);
    w[r.field] = readout(win);
    rowEnd(win);
  }
  w[kModeRound] = caption(win, kCaptionW, "R/I", g, __cb_value_rounding);
  w[kModeToggle] = caption(win, kFieldW, kModeView, g, __cb_mode_toggle);
  rowEnd(win);
}

void __drawModePageUpdate(gwWindow*, guiCtrl* ctrl, gui* g, int32_t) {
  CellDrawArea* a = __cell_draw_area_of(ctrl ? ctrl->cell : nullptr);
  if (!a || !g || !g->widgets) return;
  __drawModeToggleSync(wgt(g, kModeToggle), a);
  valueShow(a, g);
  for (int i : {kModeValue2, kModeValue3}) {
    text(wgt(g, i), "");
    shown(wgt(g, i), 0);
  }
  pressed(wgt(g, kModeRound), a->valueRound);
  // The "1:" caption is pressed to mark the one live row.
  pressed(wgt(g, kModeCap1), 1);
}

// Only the mode toggle follows the current stream here.
void __drawModePageRefresh(CellDrawArea* a) {
  if (gui* g = __drawAreaPage(a, kPageMode)) __drawModeToggleSync(wgt(g, kModeToggle), a);
}
