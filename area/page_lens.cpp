// The lens page: the lens and values switches, the size and zoom fields with their reset and
// step buttons, and the lens widget placed again whenever its size or zoom changed.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/app.h"
#include "app/board/board_gui.h"
#include "app/panel/gui.h"
#include "area/lens.h"
#include "area/page.h"
#include "gw/edit.h"
#include "gw/font.h"
#include "gw/input.h"
#include "gw/layout.h"
#include "gw/wclass.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "util/numconv.h"

namespace {

using namespace areapage;

// Caption of both reset buttons.
constexpr const char* kReset = "D";
// kLensGap separates the lens square from the right edge of the usable width; kStripPad is added
// to the font's line height to size the values strip.
constexpr float kLensGap = 4.0f;
constexpr float kStripPad = 4.0f;

gWgt* wgt(gui* g, int i) { return g && g->widgets ? g->widgets[i] : nullptr; }

void fieldsShow(CellDrawArea* a, gui* g) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d", a->lens.size);
  text(wgt(g, kLensSize), buf);
  std::snprintf(buf, sizeof buf, "%d", static_cast<int>(a->lens.size * a->lens.zoom + 0.5f));
  text(wgt(g, kLensShown), buf);
  __drawLensZoomText(a->lens.zoom, buf, sizeof buf);
  text(wgt(g, kLensZoom), buf);
}

// A step or an edit: the fields follow and the lens is placed again when anything changed.
int changed(gui* g, CellDrawArea* a, int result) {
  // The fields are rewritten even when nothing changed, so a rejected edit shows the stored values
  // again. The lens is placed again only on a nonzero result, and the function always returns 1.
  fieldsShow(a, g);
  if (result) __drawLensUpdate(a);
  return 1;
}

using LensStep = int (*)(CellDrawArea*);
// Runs the area step fn; its result alone decides whether the lens is placed again.
template <LensStep fn>
int stepCb(gWgt*, void* user) {
  gui* g = static_cast<gui*>(user);
  CellDrawArea* a = __drawAreaOfPage(g);
  if (!a) return 0;
  return changed(g, a, fn(a));
}

// Enter in the size or the zoom field: a text that reads as no number above 0 only puts the
// field back (the status line says why a text does not read).
using LensTyped = int (*)(CellDrawArea*, double);
// The double read from the field is converted with satTrunc<int32_t> before it reaches the size
// setter.
int sizeTyped(CellDrawArea* a, double v) { return __drawLensSizeEdit(a, satTrunc<int32_t>(v)); }
// Texts put back into the field when the page has no area.
constexpr char kSizeFallback[] = "24";
constexpr char kZoomFallback[] = "6.0";

template <LensTyped fn, const char* fallback>
int editCb(gWgt* w, void* user) {
  gui* g = static_cast<gui*>(user);
  CellDrawArea* a = __drawAreaOfPage(g);
  if (!a) {
    text(w, fallback);
    return 0;
  }
  double v = 0.0;
  // The text must read and be above 0. Zero, a negative value or an unreadable text passes a
  // result of 0, so changed() only rewrites the fields.
  const bool ok = GUIEditValueGet(w, &v, 1) && v > 0.0;
  return changed(g, a, ok ? fn(a, v) : 0);
}

// All edit fields here are 22 wide and use the field colour; type selects integer (size) or float
// (zoom) parsing.
gWgt* field(gwWindow* win, const char* t, uint32_t type, gui* g, int (*enter)(gWgt*, void*)) {
  return put(win,
             {.kind = kGwKindEdit,
              .width = 22.0f,
              .text = t,
              .align = kGwAlignNumber,
              .color = kColorField,
              .valueType = type},
             g, nullptr, enter);
}

gWgt* reset(gwWindow* win, gui* g, int (*command)(gWgt*, void*)) {
  return put(win, {.kind = kGwKindTextButton, .width = 13.0f, .text = kReset, .align = kGwAlignCaption}, g, command);
}

// False for a null widget as well as for a hidden one.
bool lensShown(const gWgt* w) { return w && gWgtShown(w); }

}  // namespace

// The lens page's commands (the page is the user word).
static int __cb_lens_on(gWgt* w, void* user) {
  // Sets the on word and userSet from the toggle, then redraws the area.
  CellDrawArea* a = __drawAreaOfPage(static_cast<gui*>(user));
  if (!a) return 0;
  a->lens.on = w->pressed ? 1 : 0;
  a->lens.userSet = 1;
  __drawAreaRedraw(a);
  return 1;
}

static int __cb_lens_side(gWgt* w, void* user) {
  gui* g = static_cast<gui*>(user);
  CellDrawArea* a = __drawAreaOfPage(g);
  if (!a) return 0;
  const uint32_t on = w->pressed ? 1 : 0;
  // Turning values on while the lens is off also turns the lens on and presses Lns. Turning values
  // off leaves the lens on.
  if (on && !a->lens.on) {
    a->lens.on = 1;
    a->lens.userSet = 1;
    pressed(wgt(g, kLensOn), 1);
    gWgtSetState(wgt(g, kLensOn), kGwStateRedraw);
  }
  // Called with either state; __drawLensSideSet itself ignores a value that did not change.
  __drawLensSideSet(a, on);
  return 1;
}

static int __cb_lens_size_inc(gWgt* w, void* user) { return stepCb<__drawLensSizeInc>(w, user); }
static int __cb_lens_size_dec(gWgt* w, void* user) { return stepCb<__drawLensSizeDec>(w, user); }
static int __cb_lens_size_reset(gWgt* w, void* user) { return stepCb<__drawLensSizeReset>(w, user); }
static int __cb_lens_size_edit(gWgt* w, void* user) { return editCb<sizeTyped, kSizeFallback>(w, user); }
static int __cb_lens_zoom_inc(gWgt* w, void* user) { return stepCb<__drawLensZoomInc>(w, user); }
static int __cb_lens_zoom_dec(gWgt* w, void* user) { return stepCb<__drawLensZoomDec>(w, user); }
static int __cb_lens_zoom_reset(gWgt* w, void* user) { return stepCb<__drawLensZoomReset>(w, user); }
static int __cb_lens_zoom_edit(gWgt* w, void* user) { return editCb<__drawLensZoomEdit, kZoomFallback>(w, user); }

void __drawLensPageCreate(gwWindow* win, gui* g, gWgt** w) {
  if (!g || !w) return;
  if (__xstrLen(g->title) == 0) __xstrAssign(&g->title, "L");
  gwGrpFlagsSet(win, 17);
  gwGrpSpacingXSet(win, 2.0f);
  gwGrpSpacingYSet(win, 2.0f);
  auto sizeRow = [&] {
    w[kLensShown] = put(win, {.kind = kGwKindLabelBox, .width = 26.0f, .text = "50", .align = kGwAlignNumber});
    w[kLensSize] = field(win, "50", kGwEditInt, g, __cb_lens_size_edit);
    reset(win, g, __cb_lens_size_reset);
    step(win, kStepBack, g, __cb_lens_size_dec);
    step(win, kStepNext, g, __cb_lens_size_inc);
    rowEnd(win);
  };
  auto zoomRow = [&] {
    w[kLensOn] = caption(win, 24.0f, "Lns", g, __cb_lens_on);
    w[kLensValues] =
        put(win, {.kind = kGwKindFlatToggle, .width = 8.0f, .height = 11.0f, .text = "V", .align = kGwAlignCaption}, g,
            __cb_lens_side);
    // The V toggle is drawn and painted by __drawLensPageDraw, which shows the colour bars while
    // it is pressed.
    if (w[kLensValues]) w[kLensValues]->draw = w[kLensValues]->paint = __drawLensPageDraw;
    w[kLensZoom] = field(win, "6.0", kGwEditFloat, g, __cb_lens_zoom_edit);
    reset(win, g, __cb_lens_zoom_reset);
    step(win, kStepBack, g, __cb_lens_zoom_dec);
    step(win, kStepNext, g, __cb_lens_zoom_inc);
    rowEnd(win);
  };
  // The switches' row stands above the size row: rows of a group measured from the bottom
  // stack upwards, those of one measured from the top downwards.
  if (g->group && (g->group->selector & kGwSelectorBottom)) {
    sizeRow();
    zoomRow();
  } else {
    zoomRow();
    sizeRow();
  }
}

// Sets both switches and the three fields from the area; it does nothing without an area or a
// widget table.
void __drawLensPageUpdate(gwWindow*, guiCtrl* ctrl, gui* g, int32_t) {
  CellDrawArea* a = __cell_draw_area_of(ctrl ? ctrl->cell : nullptr);
  if (!a || !g || !g->widgets) return;
  pressed(wgt(g, kLensOn), a->lens.on);
  pressed(wgt(g, kLensValues), a->lens.values);
  fieldsShow(a, g);
}

// Only the Lns toggle follows the area. This needs the GUI running and a panel window, and does
// nothing if the page has no Lns widget.
void __drawLensNotify(CellDrawArea* a) {
  if (!a || !AppGuiRunning.load() || !a->panelWindow) return;
  gui* g = __drawAreaPage(a, kPageLens);
  gWgt* on = wgt(g, kLensOn);
  if (!on) return;
  gWgtCheckSet(on, a->lens.on ? 1 : 0);
  gWgtSetState(on, kGwStateRedraw);
}

// side = round(size*zoom), for example 24*6.0 = 144. x puts the square's left edge kLensGap short
// of width, so width 400 gives 400-4-144 = 252. Either output pointer may be null.
void __drawLensRect(const CellDrawArea* a, float* x, float* size, float width) {
  const float side = std::round(a->lens.size * a->lens.zoom);
  if (size) *size = side;
  if (x) *x = width - kLensGap - side;
}

void __drawLensUpdate(CellDrawArea* a) {
  gWgt* w = a ? gWgtValid(a->lensWidget) : nullptr;
  gwWindow* win = w ? w->window : nullptr;
  if (!win) return;
  float x = 0.0f, side = 0.0f;
  // The available width excludes the right margin.
  __drawLensRect(a, &x, &side, win->width - a->marginR);
  w->w = w->outerW = side;
  w->h = w->outerH = side;
  w->x = x;
  // Geometry and the repaint flag are set even when nothing can be painted now, so the next full
  // paint uses them.
  win->repaint = kGwRedrawWhole;
  // Paints and presents at once only while the GUI runs, the widget is shown, the window is
  // drawable and its context can be made current.
  if (!AppGuiRunning.load() || !lensShown(w) || (win->state & kGwStateNotDrawable)) return;
  if (!gwWindowMakeCurrent(win)) return;
  gwWindowPaint(win);
  gwWindowPresent(win);
}

int __drawLensSideFit(CellDrawArea* a, gWgt* w) {
  if (!a || !(w = gWgtValid(w)) || !w->font) return 0;
  // The strip height is computed once from the font (line height 12 gives 16) and kept afterwards.
  if (a->lens.strip <= 0.0f) a->lens.strip = kStripPad + w->font->lineHeight;
  // The widget sits on the bottom margin: the strip goes below it.
  const float lowest = a->marginB + 2.0f;
  // With values on, y rises by strip+1; with values off, it drops by the same amount but not below
  // marginB+2. An on/off pair therefore returns the widget to where it was, unless the floor
  // clipped it.
  w->y = a->lens.values ? w->y + 1.0f + a->lens.strip : std::max(lowest, w->y - 1.0f - a->lens.strip);
  return 1;
}

void __drawLensSideSet(CellDrawArea* a, uint32_t on) {
  // The early return on an unchanged state keeps the shift in __drawLensSideFit from being applied
  // twice in one direction.
  if (!a || a->lens.values == on) return;
  a->lens.values = on;
  __drawLensSideFit(a, a->lensWidget);
  __drawAreaRedraw(a);
}

void __drawLensPageDraw(gWgt* w) {
  if (!w || !w->window) return;
  const float x0 = w->x, y0 = w->y, x1 = w->x + w->w, y1 = w->y + w->h;
  // In the picking pass only the rectangle is filled, with whatever colour is current.
  if (w->window->picking) {
    glRectf(x0, y0, x1, y1);
    return;
  }
  // Released: the kind's default painter draws it, if the class has one.
  if (!w->pressed) {
    if (gWgtPaintFn plain = gwClassDefaultPainter(w->kind)) plain(w);
    return;
  }
  // Three bars shaded from dark to red, green and blue.
  const float third = (x1 - x0) / 3.0f;
  const float rgb[3][3] = {{1.0f, 0.2f, 0.2f}, {0.1f, 1.0f, 0.3f}, {0.3f, 0.4f, 1.0f}};
  glShadeModel(GL_SMOOTH);
  glBegin(GL_QUADS);
  for (int i = 0; i < 3; ++i) {
    const float a = x0 + third * i, b = a + third;
    // Each bar runs from 30% of its colour at y1 to the full colour at y0.
    glColor3f(rgb[i][0] * 0.3f, rgb[i][1] * 0.3f, rgb[i][2] * 0.3f);
    glVertex2f(a, y1);
    glVertex2f(b, y1);
    glColor3fv(rgb[i]);
    glVertex2f(b, y0);
    glVertex2f(a, y0);
  }
  glEnd();
  // While a button holds it (not merely under the pointer): a red square, a green band and a
  // violet square.
  const gwInputState& in = gwInput();
  if (in.press == w && in.buttons != kGwButtonNone) {
    const float mid = (y0 + y1) * 0.5f;
    glColor3f(1.0f, 0.2f, 0.2f);
    glRectf(x0, y0, x1, y0 + 2.0f);
    glColor3f(0.1f, 1.0f, 0.3f);
    glRectf(x0, mid - 1.0f, x1, mid + 1.0f);
    glColor3f(0.5f, 0.4f, 1.0f);
    glRectf(x0, y1 - 2.0f, x1, y1);
  }
}
