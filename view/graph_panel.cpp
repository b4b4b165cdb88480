// The graph control panel: the current curve's line and points, their smoothing, width and
// size, the interpolator family with its order, points and threshold, the Y range with its
// stored ranges, and the X position, visible count and zoom ratio.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/board/board_gui.h"
#include "app/panel/gui.h"
#include "app/panel/wgtput.h"
#include "gw/input.h"
#include "gw/key.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "io/cell/panel_pages.h"
#include "view/drawarea.h"
#include "view/graph.h"
#include "util/xstr.h"

namespace {

// Indices into the panel's widget array, filled by __drawGraphPanelCreate; the order matters where
// code adds an offset: kGpApprox + i walks the four method buttons in kMethodGroups order, and
// kGpM1 + k walks the stored-range markers.
enum GraphWgt : int {
  kGpBind, kGpReset, kGpCurve, kGpLineSmooth, kGpPoints, kGpPointSmooth, kGpWidth, kGpSize,
  kGpApprox, kGpInterp, kGpSmooth, kGpOther, kGpFast, kGpSlow, kGpOrder, kGpPointsText,
  kGpThresh, kGpE, kGpName, kGpPrev, kGpNext, kGpGet, kGpIn, kGpOut, kGpAuto, kGpKind,
  kGpRangeY, kGpMax, kGpMin, kGpM1, kGpM2, kGpM3, kGpM4, kGpX, kGpVisible, kGpFull, kGpRatio,
  kGpWidgets
};
// The array is sized by the shared kGraphPanelWidgets, so the enum's count has to match it or the
// last indices would fall outside the array.
static_assert(kGpWidgets == kGraphPanelWidgets);

// Once a view has built its panel this many times and the array already holds a first widget,
// __drawGraphPanelCreate returns before adding any widgets.
constexpr int32_t kPanelBuildsMax = 3;
// Colours of a marker button, set when its stored-range slot is cleared (kColorEmpty) or filled
// (kColorStored).
constexpr uint32_t kColorEmpty = 0x4625a5a;
constexpr uint32_t kColorStored = 0x439407d;
// Position i matches the method button kGpApprox + i, so a button's index picks its class bit and
// the first set bit picks the pressed button.
constexpr uint32_t kMethodGroups[4] = {kFilter1DApproximating, kFilter1DInterpolating, kFilter1DSmoothing,
                                       kFilter1DOther};
// Mouse-button values that clear a stored-range slot, just as Ctrl does.
constexpr uint32_t kButtonRight = 5, kButtonOther = 6;
constexpr float kSpacingAfterSwitches = 5.0f;  // between the rows below the switches

// Walks from the panel through its owner slot to the slot's cell; any missing link yields null.
CellDraw* viewOf(gui* g) {
  guiCtrl* slot = g ? g->owner : nullptr;
  return slot ? __cell_draw_of(slot->cell) : nullptr;
}

gui* groupOf(void* user) { return static_cast<gui*>(user); }

// Null when the group or its widget array is missing; callers pass kGp indices below kGpWidgets.
gWgt* at(gui* g, int i) { return g && g->widgets ? g->widgets[i] : nullptr; }

void setText(gWgt* w, const char* s) {
  if (w) iopanel::text(w, s);
}

void pressed(gWgt* w, bool on) {
  if (w) w->pressed = on ? 1 : 0;
}

void activeWord(gWgt* w, bool on) {
  if (w) w->active = on ? 1 : 0;
}

// Formats with n significant digits: with n = 11, 0.1 gives "0.1" and 123456789012 gives
// "1.2345678901e+11".
void digits(double v, int n, char* out, size_t cap) {
  std::snprintf(out, cap, "%.*g", n, v);
}

// The view's panel group, when the panel was built.
gui* panelOf(CellDraw* c) { return c ? c->graph.panel : nullptr; }

bool hasCurve(CellDraw* c) { return __drawGraphCursorCurve(c) != nullptr; }

// Without a cursor curve the field shows the text for 100.
void threshText(CellDraw* c, gui* g) {
  const DrawCurve* k = __drawGraphCursorCurve(c);
  char t[24];
  __drawGraphThreshText(k ? k->interp.threshold : 100.0f, t, sizeof t);
  setText(at(g, kGpThresh), t);
}

}  // namespace

static void __drawGraphPanelButtons(CellDraw* c, gui* g) {
  const DrawCurve* k = __drawGraphCursorCurve(c);
  // The low bits are masked off before the four display bits are tested; without a curve every
  // switch shows released, with width 1 and size 3.
  const uint32_t f = k ? k->interp.flags & ~kFilter1DLowBits : 0;
  pressed(at(g, kGpCurve), f & kFilter1DDrawLine);
  pressed(at(g, kGpLineSmooth), f & kFilter1DSmoothLine);
  pressed(at(g, kGpPoints), f & kFilter1DDrawPoints);
  pressed(at(g, kGpPointSmooth), f & kFilter1DSmoothPoints);
  char t[16];
  std::snprintf(t, sizeof t, "%u", k ? static_cast<uint32_t>(k->lineWidth) : 1u);
  setText(at(g, kGpWidth), t);
  std::snprintf(t, sizeof t, "%u", k ? static_cast<uint32_t>(k->pointSize) : 3u);
  setText(at(g, kGpSize), t);
}

static void __drawGraphPanelOrder(CellDraw* c, gui* g) {
  const DrawCurve* k = __drawGraphCursorCurve(c);
  char t[32];
  const int32_t order = k ? Filter1DOrder(&k->interp) : kFilter1DNoEntry;
  const int32_t points = k ? Filter1DPoints(&k->interp) : kFilter1DNoEntry;
  // A negative order is shown as a word: -1 reads "[max(order)]" and any other negative "Inf".
  if (order >= 0)
    std::snprintf(t, sizeof t, "%u", static_cast<uint32_t>(order));
  else
    std::snprintf(t, sizeof t, "%s", order == -1 ? "[max(order)]" : "Inf");
  setText(at(g, kGpOrder), t);
  // Point counts below 1 become words: -1 reads "[all point(s)]", while 0 and other negatives read
  // "Inf".
  if (points >= 1)
    std::snprintf(t, sizeof t, "%u", static_cast<uint32_t>(points));
  else
    std::snprintf(t, sizeof t, "%s", points == -1 ? "[all point(s)]" : "Inf");
  setText(at(g, kGpPointsText), t);
  const Filter1DDesc* d = k ? k->interp.current.desc : nullptr;
  // "0" without a curve, "[noname]" when the curve has no descriptor or the descriptor has no long
  // name.
  setText(at(g, kGpName), !k ? "0" : d && d->longName ? d->longName : "[noname]");
}

static void __drawGraphPanelMethod(CellDraw* c, gui* g) {
  const DrawCurve* k = __drawGraphCursorCurve(c);
  const uint32_t f = k ? k->interp.flags : 0;
  int on = 1;  // "Interp" when no class bit is set
  // The first class bit found in kMethodGroups order wins, so exactly one of the four buttons ends
  // up pressed.
  for (int i = 0; i < 4; ++i)
    if (f & kMethodGroups[i]) {
      on = i;
      break;
    }
  for (int i = 0; i < 4; ++i) pressed(at(g, kGpApprox + i), i == on);
  // Fast and Slow mirror the single slow bit, so exactly one of them shows pressed.
  pressed(at(g, kGpSlow), f & kFilter1DSlow);
  pressed(at(g, kGpFast), !(f & kFilter1DSlow));
  // Prev and Next are active only when the match count is above 1 or negative.
  const int32_t m = Filter1DMatchCount(c);
  activeWord(at(g, kGpPrev), m < 0 || m > 1);
  activeWord(at(g, kGpNext), m < 0 || m > 1);
  pressed(at(g, kGpE), f & kFilter1DAdaptive);
  const Filter1DDesc* d = k ? k->interp.current.desc : nullptr;
  // The class flags come from the current method's descriptor when it has one, else from the
  // curve's own flags.
  const uint32_t own = d ? d->classFlags : f;
  // Threshold and E are usable only for a method of order above 1 whose class carries the adaptive
  // bit.
  const bool adaptive = k && Filter1DOrder(&k->interp) > 1 && (own & kFilter1DHasAdaptive);
  activeWord(at(g, kGpThresh), adaptive);
  activeWord(at(g, kGpE), adaptive);
}

static void __drawGraphPanelRangeTexts(CellDraw* c, gui* g) {
  char t[40];
  // Without a view the texts fall back to 0..1.
  const double mn = c ? c->saved.yMin : 0.0, mx = c ? c->saved.yMax : 1.0;
  double span = mx - mn;
  // A span that is tiny or within DBL_EPSILON of 1 shows as 1; min 2 and max 2 give span 0 and
  // read "1".
  if (std::fabs(span) < kGraphSpanTiny || std::fabs(span - 1.0) < DBL_EPSILON) span = 1.0;
  digits(span, 11, t, sizeof t);
  setText(at(g, kGpRangeY), t);
  digits(mx, 11, t, sizeof t);
  setText(at(g, kGpMax), t);
  digits(mn, 11, t, sizeof t);
  setText(at(g, kGpMin), t);
}

static void __drawGraphPanelRangeKind(gui* g, int global) {
  setText(at(g, kGpKind), global ? "Range global" : "Range local");
}

static void __drawGraphPanelAuto(CellDraw* c, gui* g) {
  const uint32_t f = c ? __graphRangeFlags(c) : 0;
  const bool on = f & kGraphRangeAuto;
  pressed(at(g, kGpAuto), on);
  activeWord(at(g, kGpGet), on);
  activeWord(at(g, kGpKind), on);
  // The label reads "Range global" when bit value 4 is set among the low three range flags.
  __drawGraphPanelRangeKind(g, (f & 7) >= 4);
}

static void __drawGraphPanelRatio(CellDraw* c, gui* g) {
  char t[24];
  // The ratio text is built from the pixels-per-sample and samples-per-pixel values.
  __drawGraphRatioText(__graphPps(c), __graphSpp(c), t, sizeof t);
  setText(at(g, kGpRatio), t);
}

// Any widget that is not a marker button maps to 0, so it acts on the first stored slot.
int __drawGraphPanelMarkerIndex(gWgt* w, gui* g) {
  for (int k = 0; k < kGraphStoredRanges; ++k)
    if (w && w == at(g, kGpM1 + k)) return k;
  return 0;
}

namespace {

// Refreshes the first shown sample, the visible count and the ratio together, since scrolling and
// zooming change all three.
void xFields(CellDraw* c, gui* g) {
  char t[16];
  std::snprintf(t, sizeof t, "%u", __graphFirst(c));
  setText(at(g, kGpX), t);
  // Visible count = truncated view width times samples per pixel: a width of 200 at 2.5 samples
  // per pixel gives 500. A width of 0 counts as 1.
  const double v = std::trunc((c->gliphW > 0 ? c->gliphW : 1) * __graphSpp(c));
  // Results below 1 read 1, and results at or above 4294967295 read 0xFFFFFFFF, so the value fits
  // the %u field.
  std::snprintf(t, sizeof t, "%u", v >= 1.0 ? (v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(v)) : 1u);
  setText(at(g, kGpVisible), t);
  __drawGraphPanelRatio(c, g);
}

// The whole page, its captions ("Width:", "Range Y:", ...) with it: a page of bare captions
// would stay behind otherwise.
void shownAll(gui* g, bool shown) {
  // The flag is passed by address because the lambda captures nothing, which lets it convert to
  // the plain callback the group walk takes.
  int hidden = shown ? 0 : 1;
  for (int i = 0; i < kGpWidgets; ++i)
    if (gWgt* w = at(g, i)) w->hidden = hidden;
  // The group walk also reaches the caption labels, which are not kept in the widget array.
  if (g && g->group) gwGrpForEachWidget(g->group, [](gWgt* w, void* h) { w->hidden = *static_cast<int*>(h); }, &hidden);
}

// Acts only when a repaint is pending, which markRedraw sets up first.
void windowRedraw(gui* g) {
  if (g && g->window && g->window->repaint) gwWindowRedraw(g->window);
}

void markRedraw(gui* g) {
  if (g && g->window) g->window->repaint = kGwRedrawWhole;
}

// --- callbacks: each finds its view through the panel's owner ---

struct Hit {
  gui* g;
  CellDraw* c;
};
// c stays null unless the view has a cursor curve; each callback then puts its widget back to a
// neutral state instead of acting.
Hit hit(void* user) {
  gui* g = groupOf(user);
  CellDraw* c = viewOf(g);
  return {g, hasCurve(c) ? c : nullptr};
}

int showSwitch(gWgt* w, void* user, uint32_t bits) {
  Hit h = hit(user);
  // With no curve the toggle is released again, so it never shows a state the view does not hold.
  if (!h.c) {
    pressed(w, false);
    return 1;
  }
  // The button's new pressed state turns the given display bit on or off.
  __drawGraphShowSet(h.c, bits, w->pressed);
  return 1;
}

int smoothSwitch(gWgt* w, void* user, bool line) {
  Hit h = hit(user);
  if (!h.c) {
    pressed(w, false);
    return 1;
  }
  if (line)
    __drawGraphLineSmoothToggle(h.c);
  else
    __drawGraphPointSmoothToggle(h.c);
  return 1;
}

int widthOrSize(gWgt* w, void* user, bool width) {
  Hit h = hit(user);
  if (!h.c) {
    setText(w, "1");
    return 1;
  }
  uint32_t v = 0;
  // On a parse failure the field is refilled from the curve's current width or size. Otherwise v
  // is passed by address and the field is rewritten from v afterwards, so it shows whatever v
  // holds once the setter returns.
  if (GUIEditValueGetU32(w, &v, 1)) {
    if (width)
      __drawGraphWidthSet(h.c, &v);
    else
      __drawGraphPointSizeSet(h.c, &v);
  } else {
    const DrawCurve* k = __drawGraphCursorCurve(h.c);
    v = static_cast<uint32_t>(width ? k->lineWidth : k->pointSize);
  }
  char t[16];
  // The 11-byte limit holds the 10 digits of the largest uint32_t plus the terminator.
  std::snprintf(t, 11, "%u", v);
  setText(w, t);
  return 1;
}

int maxOrMin(gWgt* w, void* user, bool max) {
  Hit h = hit(user);
  if (!h.c) {
    setText(w, "1");
    return 1;
  }
  double v = 0.0;
  if (GUIEditValueGet(w, &v, 1)) {
    // The setters return 1 when they switched Auto off, and only then is the Auto row refreshed.
    if (max ? __drawGraphMaxSet(h.c, v) : __drawGraphMinSet(h.c, v)) __drawGraphPanelAuto(h.c, h.g);
    __drawGraphRepaintY(h.c);
  }
  // The texts are rewritten even when parsing fails, which replaces bad input with the stored
  // range.
  __drawGraphPanelRangeTexts(h.c, h.g);
  return 1;
}

}  // namespace

int __cb_graph_curve(gWgt* w, void* user) { return showSwitch(w, user, kFilter1DDrawLine); }
int __cb_graph_points(gWgt* w, void* user) { return showSwitch(w, user, kFilter1DDrawPoints); }
int __cb_graph_line_smooth(gWgt* w, void* user) { return smoothSwitch(w, user, true); }
int __cb_graph_point_smooth(gWgt* w, void* user) { return smoothSwitch(w, user, false); }
int __cb_graph_width(gWgt* w, void* user) { return widthOrSize(w, user, true); }
int __cb_graph_size(gWgt* w, void* user) { return widthOrSize(w, user, false); }
int __cb_graph_maximum(gWgt* w, void* user) { return maxOrMin(w, user, true); }
int __cb_graph_minimum(gWgt* w, void* user) { return maxOrMin(w, user, false); }

int __cb_graph_bind_src(gWgt* w, void* user) {
  Hit h = hit(user);
  if (!h.c) {
    pressed(w, false);
    return 1;
  }
  __drawBindSync(h.c);
  return 1;
}

int __cb_graph_reset(gWgt*, void* user) {
  if (Hit h = hit(user); h.c) __drawGraphRefresh(h.c);
  return 1;
}

int __cb_graph_method(gWgt* w, void* user) {
  Hit h = hit(user);
  if (!h.c) {
    pressed(w, false);
    return 1;
  }
  for (int i = 0; i < 4; ++i)
    if (w == at(h.g, kGpApprox + i)) Filter1DClassSelect(h.c, kMethodGroups[i], kFilter1DPanelExcluded);
  // A class change can change the order, point count and name, so both rows are refreshed.
  __drawGraphPanelMethod(h.c, h.g);
  __drawGraphPanelOrder(h.c, h.g);
  return 1;
}

int __cb_graph_speed(gWgt* w, void* user) {
  Hit h = hit(user);
  if (!h.c) {
    pressed(w, false);
    return 1;
  }
  // The Slow button selects slow; every other widget that shares this callback selects fast.
  Filter1DSpeedSet(h.c, w == at(h.g, kGpSlow) ? 1 : 0);
  __drawGraphPanelMethod(h.c, h.g);
  __drawGraphPanelOrder(h.c, h.g);
  return 1;
}

int __cb_graph_order(gWgt* w, void* user) {
  Hit h = hit(user);
  if (!h.c) {
    setText(w, "0");
    return 1;
  }
  int32_t v = 0;
  // Negative orders are rejected before selection. On success the method row is refreshed, since
  // Threshold and E depend on the order being above 1.
  if (GUIEditValueGetI32(w, &v, 1) && v >= 0 && Filter1DSelectOrder(h.c, kFilter1DPanelExcluded, v))
    __drawGraphPanelMethod(h.c, h.g);
  // Always rewritten, so a rejected value is replaced by the current order.
  __drawGraphPanelOrder(h.c, h.g);
  return 1;
}

int __cb_graph_thresh(gWgt* w, void* user) {
  Hit h = hit(user);
  if (!h.c) {
    char t[24];
    __drawGraphThreshText(100.0f, t, sizeof t);
    setText(w, t);
    return 1;
  }
  float v = 0.0f;
  if (GUIEditValueGetF32(w, &v, 1)) Filter1DViewSetParam(h.c, v);
  // The threshold is read back from the curve, so the field shows what was kept, formatted by
  // __drawGraphThreshText.
  threshText(h.c, h.g);
  __drawGraphPanelMethod(h.c, h.g);
  return 1;
}

int __cb_graph_e(gWgt* w, void* user) {
  Hit h = hit(user);
  if (!h.c) {
    pressed(w, false);
    return 1;
  }
  Filter1DAdaptiveSet(h.c, w->pressed);
  return 1;
}

int __cb_graph_prev_next(gWgt* w, void* user) {
  Hit h = hit(user);
  if (!h.c) return 1;
  // Next steps forward (1) and Prev backward (0); the rows change only if a step happened.
  if (Filter1DStepSameKind(h.c, kFilter1DPanelExcluded, w == at(h.g, kGpNext) ? 1 : 0)) {
    __drawGraphPanelMethod(h.c, h.g);
    __drawGraphPanelOrder(h.c, h.g);
  }
  return 1;
}

int __cb_graph_range_y(gWgt* w, void* user) {
  Hit h = hit(user);
  if (!h.c) {
    setText(w, "1");
    return 1;
  }
  double v = 0.0;
  // A span of 0 is rejected here as well as in __drawGraphRangeYSpan.
  if (GUIEditValueGet(w, &v, 1) && v != 0.0) {
    if (__drawGraphRangeYSpan(h.c, v)) __drawGraphPanelAuto(h.c, h.g);
    __drawGraphRepaintY(h.c);
  }
  __drawGraphPanelRangeTexts(h.c, h.g);
  return 1;
}

int __cb_graph_get(gWgt*, void* user) {
  Hit h = hit(user);
  if (!h.c) return 1;
  // With Auto on, Get copies the range now on screen into the saved range, so the screen does not
  // need repainting. With Auto off it loads the data range for the current mode, stores it, and
  // repaints.
  const bool autoOn = __graphRangeFlags(h.c) & kGraphRangeAuto;
  if (autoOn)
    __drawGraphRangeKeep(h.c);
  else
    __drawGraphRangeGet(h.c);
  __drawGraphPanelRangeTexts(h.c, h.g);
  if (!autoOn) __drawGraphRepaintY(h.c);
  return 1;
}

int __cb_graph_in_out_auto(gWgt* w, void* user) {
  Hit h = hit(user);
  if (!h.c) {
    pressed(w, false);
    return 1;
  }
  CellDraw* c = h.c;
  // The Auto button sets the auto bit to its own pressed state.
  if (w == at(h.g, kGpAuto)) {
    if (__drawGraphRangeModeSet(c, kGraphRangeAuto, w->pressed)) __drawGraphPanelRangeTexts(c, h.g);
  } else {
    const bool in = w == at(h.g, kGpIn);
    // With Auto off, In loads the global data range and Out the curve's local one, once. The
    // result is stored and shown, and the Auto row is left as it was.
    if (!(__graphRangeFlags(c) & kGraphRangeAuto)) {
      __drawGraphRangeAuto(c, in ? kGraphRangeGlobal : 0);
      __drawGraphPanelRangeTexts(c, h.g);
      __drawGraphRepaintY(c);
      return 1;
    }
    // With Auto on, In and Out only set or clear the global bit, and the range then follows the
    // data.
    if (__drawGraphRangeModeSet(c, kGraphRangeGlobal, in)) __drawGraphPanelRangeTexts(c, h.g);
  }
  __drawGraphPanelAuto(c, h.g);
  return 1;
}

int __cb_graph_marker_range(gWgt* w, void* user) {
  Hit h = hit(user);
  if (!h.c) return 1;
  CellDraw* c = h.c;
  double* slot = c->graph.stored[__drawGraphPanelMarkerIndex(w, h.g)];
  const uint32_t keys = gwKeyDown().key;
  const uint32_t mouse = gwInput().buttons;
  // Ctrl or one of the listed mouse buttons clears the slot; an empty slot is marked by -DBL_MAX
  // in its first element.
  if ((keys & kGwKeyCtrl) || mouse == kButtonRight || mouse == kButtonOther) {
    if (slot[0] != -DBL_MAX) {
      slot[0] = -DBL_MAX;
      gWgtColorSet(w, kColorEmpty);
    }
    return 1;
  }
  // Shift stores the range now on screen as origin to origin + span.
  if (keys & kGwKeyShift) {
    slot[0] = c->yOrigin;
    slot[1] = c->yOrigin + c->graph.ySpan;
    gWgtColorSet(w, kColorStored);
    return 1;
  }
  // A plain click applies the slot only when both ends hold values, and applying it switches Auto
  // off.
  if (slot[0] > -DBL_MAX && slot[1] > -DBL_MAX) {
    if (__drawGraphRangeYSet(c, slot)) __drawGraphPanelAuto(c, h.g);
    __drawGraphPanelRangeTexts(c, h.g);
    __drawGraphRepaintY(c);
  }
  return 1;
}

int __cb_graph_x(gWgt* w, void* user) {
  Hit h = hit(user);
  if (!h.c) {
    setText(w, "0");
    return 1;
  }
  uint32_t v = 0;
  // An unparsable value leaves the view as it is; the fields are then rewritten from the view
  // either way.
  if (GUIEditValueGetU32(w, &v, 1)) __drawGraphScrollTo(h.c, v);
  xFields(h.c, h.g);
  return 1;
}

int __cb_graph_visible_points(gWgt* w, void* user) {
  Hit h = hit(user);
  if (!h.c) {
    setText(w, "0");
    return 1;
  }
  uint32_t v = 0;
  if (GUIEditValueGetU32(w, &v, 1)) __drawGraphVisibleSet(h.c, v);
  xFields(h.c, h.g);
  return 1;
}

int __cb_graph_full(gWgt*, void* user) {
  Hit h = hit(user);
  if (!h.c) return 1;
  // The order is zoom, then view, then recalculation and paint.
  __drawGraphZoomReset(h.c);
  __drawGraphViewReset(h.c);
  __drawGraphRecalcPaint(h.c);
  return 1;
}

namespace {

// Every widget of the panel is one row high, in the colour pair of its kind.
// file-local: this panel's row height
constexpr float kRowHeight = 13.0f;
constexpr uint32_t kShadeLight = 0xf1a1a1a;
struct KindLook {
  uint32_t kind, color, shade;
};
// Looked up by widget kind in put; a kind not listed keeps the spec's default colours.
constexpr KindLook kLooks[] = {
    {.kind = kGwKindFlatToggle, .color = 0x4625a5a, .shade = 0x4625a5a},
    {.kind = kGwKindTextButton, .color = 0x4625a5a, .shade = kShadeLight},
    {.kind = kGwKindLabel, .color = 0x4212429, .shade = kShadeLight},
    {.kind = kGwKindEdit, .color = 0x47f7c7e, .shade = kShadeLight},
    {.kind = kGwKindLabelBox, .color = 0x47f7c7e, .shade = kShadeLight},
};

// A widget of the panel in its kind's look; the command runs on a click, enter on Enter.
gWgt* put(gwWindow* win, uint32_t kind, float width, const char* text, gui* g = nullptr,
          gWgtCallback command = nullptr, gWgtCallback enter = nullptr) {
  // Every widget is kRowHeight high; width and text come from the caller.
  guiWgtSpec spec{.kind = kind, .width = width, .height = kRowHeight, .text = text};
  for (const KindLook& l : kLooks)
    if (l.kind == kind) {
      spec.color = l.color;
      spec.shade = l.shade;
    }
  return __gui_wgt_put(win, spec, g, command, enter);
}

gWgt* button(gwWindow* win, uint32_t kind, float width, const char* text, gWgtCallback fn, gui* g) {
  return put(win, kind, width, text, g, fn);
}

// An edit field whose Enter runs the callback; maxLen 0 keeps the toolkit's limit.
gWgt* field(gwWindow* win, float width, const char* text, gWgtCallback fn, gui* g, int32_t maxLen = 0) {
  gWgt* w = put(win, kGwKindEdit, width, text, g, nullptr, fn);
  // Applied only to a field that was created and only for a positive limit.
  if (w && maxLen > 0) w->text.maxLen = maxLen;
  return w;
}

void label(gwWindow* win, const char* text) { put(win, kGwKindLabel, -1.0f, text); }

}  // namespace

void __drawGraphThreshText(float value, char* out, size_t cap) {
  char t[32];
  // Two decimals, then trailing zeros are cut: 40.00 gives "40", 40.50 gives "40.5", and 40.25
  // stays "40.25".
  std::snprintf(t, 20, "%.2f", static_cast<double>(value));
  size_t n = std::strlen(t);
  if (n >= 3 && t[n - 3] == '.') {
    if (t[n - 1] == '0' && t[n - 2] == '0')
      t[n - 3] = 0;
    else if (t[n - 1] == '0')
      t[n - 1] = 0;
  }
  std::snprintf(out, cap, "%s", t);
}

int __drawGraphRangeYSpan(CellDraw* c, double v) {
  if (!c || v == 0.0) return 0;
  // The new span is centred on the saved range's middle and its sign is dropped: with saved 0..10,
  // typing 4 or -4 gives 3..7.
  const double centre = (c->saved.yMin + c->saved.yMax) * 0.5, half = std::fabs(v) * 0.5;
  const double pair[2] = {centre - half, centre + half};
  return __drawGraphRangeYSet(c, pair);
}

void __drawGraphPanelCreate(gwWindow* win, gui* g, gWgt** w) {
  if (!win || !g || !w) return;
  CellDraw* c = viewOf(g);
  // The page's tab reads the panel's caption.
  if (__xstrLen(g->title) == 0) {
    const XStr caption = g->owner ? g->owner->head.title : XStr{};
    __xstrAssign(&g->title, __xstrLen(caption) ? caption.c_str() : kGraphPanelCaption);
  }
  if (c) {
    // The view records its page before the build counter is checked, so later updates can find it
    // even when no widgets are added.
    c->graph.panel = g;
    if (++c->graph.panelBuilds >= kPanelBuildsMax && w[0]) return;
  }
  iopanel::rowsStart(win);
  w[kGpBind] = button(win, kGwKindFlatToggle, 48.0f, "Bind src", __cb_graph_bind_src, g);
  w[kGpReset] = button(win, kGwKindTextButton, 48.0f, "Reset", __cb_graph_reset, g);
  iopanel::rowEnd(win);
  w[kGpCurve] = button(win, kGwKindFlatToggle, 48.0f, "Curve", __cb_graph_curve, g);
  w[kGpLineSmooth] = button(win, kGwKindFlatToggle, 48.0f, "Smooth", __cb_graph_line_smooth, g);
  iopanel::rowEnd(win);
  w[kGpPoints] = button(win, kGwKindFlatToggle, 48.0f, "Points", __cb_graph_points, g);
  w[kGpPointSmooth] = button(win, kGwKindFlatToggle, 48.0f, "Smooth", __cb_graph_point_smooth, g);
  iopanel::rowEnd(win);
  gwGrpSpacingYSet(win, kSpacingAfterSwitches);
  label(win, "Width:");
  w[kGpWidth] = field(win, 10.0f, "1", __cb_graph_width, g, 9);
  label(win, "Size:");
  w[kGpSize] = field(win, 14.0f, "1", __cb_graph_size, g, 9);
  iopanel::rowEnd(win);
  const char* methods[4] = {"Approx", "Interp", "Smooth", "Other"};
  for (int i = 0; i < 4; ++i) {
    w[kGpApprox + i] = button(win, kGwKindFlatToggle, 48.0f, methods[i], __cb_graph_method, g);
    // The four method buttons fill two rows of two, a row ending after each odd index.
    if (i & 1) iopanel::rowEnd(win);
  }
  w[kGpFast] = button(win, kGwKindFlatToggle, 48.0f, "Fast", __cb_graph_speed, g);
  w[kGpSlow] = button(win, kGwKindFlatToggle, 48.0f, "Slow", __cb_graph_speed, g);
  iopanel::rowEnd(win);
  label(win, "Order:");
  w[kGpOrder] = field(win, 58.0f, "0", __cb_graph_order, g);
  iopanel::rowEnd(win);
  label(win, "Points:");
  // A label box, not an edit field: the point count is only shown here, through
  // __drawGraphPanelOrder.
  w[kGpPointsText] = put(win, kGwKindLabelBox, 58.0f, "0");
  iopanel::rowEnd(win);
  label(win, "Thresh:");
  w[kGpThresh] = field(win, 44.0f, "40.0", __cb_graph_thresh, g, 15);
  w[kGpE] = button(win, kGwKindFlatToggle, 10.0f, "E", __cb_graph_e, g);
  iopanel::rowEnd(win);
  w[kGpName] = put(win, kGwKindLabelBox, 98.0f, "0");
  iopanel::rowEnd(win);
  w[kGpPrev] = button(win, kGwKindTextButton, 48.0f, "Prev", __cb_graph_prev_next, g);
  w[kGpNext] = button(win, kGwKindTextButton, 48.0f, "Next", __cb_graph_prev_next, g);
  iopanel::rowEnd(win);
  label(win, "Range Y:");
  iopanel::rowEnd(win);
  w[kGpRangeY] = field(win, 100.0f, "1.0", __cb_graph_range_y, g, 19);
  iopanel::rowEnd(win);
  label(win, "Maximum / Minimum:");
  iopanel::rowEnd(win);
  w[kGpMax] = field(win, 100.0f, "1.0", __cb_graph_maximum, g, 19);
  iopanel::rowEnd(win);
  iopanel::rowEnd(win);
  w[kGpMin] = field(win, 100.0f, "0.0", __cb_graph_minimum, g, 19);
  iopanel::rowEnd(win);
  w[kGpGet] = button(win, kGwKindTextButton, 32.0f, "Get", __cb_graph_get, g);
  w[kGpIn] = button(win, kGwKindTextButton, 31.0f, "In", __cb_graph_in_out_auto, g);
  w[kGpOut] = button(win, kGwKindTextButton, 31.0f, "Out", __cb_graph_in_out_auto, g);
  iopanel::rowEnd(win);
  w[kGpAuto] = button(win, kGwKindFlatToggle, 28.0f, "Auto", __cb_graph_in_out_auto, g);
  w[kGpKind] = put(win, kGwKindLabelBox, 70.0f, "0");
  iopanel::rowEnd(win);
  const char* marks[4] = {"M1", "M2", "M3", "M4"};
  for (int i = 0; i < 4; ++i)
    w[kGpM1 + i] = button(win, kGwKindTextButton, i == 3 ? 23.0f : 22.0f, marks[i], __cb_graph_marker_range, g);
  iopanel::rowEnd(win);
  label(win, "X:");
  w[kGpX] = field(win, 66.0f, "0", __cb_graph_x, g, 9);
  iopanel::rowEnd(win);
  label(win, "Points:");
  w[kGpVisible] = field(win, 66.0f, "0", __cb_graph_visible_points, g, 9);
  iopanel::rowEnd(win);
  w[kGpFull] = button(win, kGwKindTextButton, 28.0f, "Full", __cb_graph_full, g);
  w[kGpRatio] = put(win, kGwKindLabelBox, 60.0f, "1 : 1");
  iopanel::rowEnd(win);
}

void __drawGraphPanelUpdate(gwWindow*, guiCtrl* slot, gui* g, int32_t) {
  // A null slot, as passed by __drawGraphPanelDetach, leaves c null, and the page is hidden.
  CellDraw* c = slot ? __cell_draw_of(slot->cell) : nullptr;
  if (!g || !g->widgets) return;
  // A slot passed on to another view keeps its page: the page now serves that view.
  if (c) c->graph.panel = g;
  const DrawCurve* k = __drawGraphCursorCurve(c);
  // Contents are shown only when the view has a cursor curve, its curves are not all hidden, and
  // that curve itself is shown.
  if (k && !c->curve.allHidden && !k->head.hidden) {
    shownAll(g, true);
    markRedraw(g);
    pressed(at(g, kGpBind), c->axes.bindSrc);
    __drawGraphPanelMethod(c, g);
    threshText(c, g);
    __drawGraphPanelRangeTexts(c, g);
    __drawGraphPanelAuto(c, g);
    __drawGraphPanelOrder(c, g);
    __drawGraphPanelButtons(c, g);
    xFields(c, g);
  } else {
    shownAll(g, false);
    markRedraw(g);
  }
  // This redraws only because markRedraw above set the window's repaint state.
  windowRedraw(g);
}

void __drawGraphPanelRefresh(CellDraw* c) {
  gui* g = panelOf(c);
  // Nothing is done while the GUI is not running.
  if (!g || !AppGuiRunning.load()) return;
  __drawGraphPanelUpdate(g->window, g->owner, g, 0);
}

void __drawGraphPanelUpdatePart(CellDraw* c, int32_t part) {
  gui* g = panelOf(c);
  if (!g || !g->widgets || !AppGuiRunning.load()) return;
  // Each part refreshes only its own rows. Bind redraws its button at once and skips the window
  // redraw; unknown parts run the full update.
  switch (part) {
    case kGraphPanelX:
      xFields(c, g);
      break;
    case kGraphPanelY:
      __drawGraphPanelRangeTexts(c, g);
      break;
    case kGraphPanelCurve:
      __drawGraphPanelButtons(c, g);
      break;
    case kGraphPanelMethod:
      __drawGraphPanelMethod(c, g);
      __drawGraphPanelOrder(c, g);
      break;
    case kGraphPanelBind:
      pressed(at(g, kGpBind), c->axes.bindSrc);
      if (gWgt* w = at(g, kGpBind)) gWgtRedrawNow(w);
      return;
    default:
      __drawGraphPanelUpdate(g->window, g->owner, g, 0);
      return;
  }
  windowRedraw(g);
}

void __drawGraphPanelAttach(CellDraw* c) {
  if (!c || !c->board || !c->area || !c->panel || !AppGuiRunning.load()) return;
  // The view's slot already serves it, so there is nothing to attach.
  if (c->gui && c->gui->cell == c) return;
  // The board window that holds the view's draw area; the page is a tab of its strip.
  Board* board = c->board;
  gwWindow* areaWin = c->area->panelWindow;
  int kind = -1;
  // Finds the board window whose area window is the view's, or whose window is that area window's
  // parent.
  for (int k = 0; k < kBoardWindows && kind < 0 && areaWin; ++k)
    if (board->windows[k].window && (board->windows[k].areaWindow == areaWin || board->windows[k].window == areaWin->parent))
      kind = k;
  if (kind < 0) return;
  gwWindow* win = board->windows[kind].window;
  const uint32_t flags = GUIBoardPanelFlag(kind) | kGuiTabStrip;
  // One page per board window: a later view of the window takes the page over.
  guiCtrl* slot = __guiCtrl_find(board, win, __gui_key(c->panel), flags);
  if (slot) {
    // The view that held the page before loses its panel pointer, so its refreshes no longer write
    // into a page it does not own.
    if (CellDraw* before = __cell_draw_of(slot->cell); before && before != c) before->graph.panel = nullptr;
  } else {
    // A free slot is reused before a new one is added; if neither exists, nothing is attached.
    slot = __guiCtrl_find_free(board);
    if (!slot) slot = __guiCtrl_add(board);
    if (!slot) return;
  }
  if (!__guiCtrl_bind(slot, c)) return;
  slot->flags |= flags | kGuiCtrlInUse;
  // The first attach window is kept if one was already set.
  if (!slot->attachWindow) slot->attachWindow = win;
  // The hosted panels' standing message: a refresh of the cell's panel runs the page again.
  slot->head.message = kPanelHosted;
  c->panel(slot, win, kPanelHosted);
  GUIBoardLayout(board, kind);
}

void __drawGraphPanelDetach(CellDraw* c) {
  guiCtrl* slot = c ? c->gui : nullptr;
  gui* g = panelOf(c);
  if (!slot || slot->cell != c) return;
  // The page stays on the strip for the next view of the window, empty until then.
  if (g && g->widgets && AppGuiRunning.load()) __drawGraphPanelUpdate(g->window, nullptr, g, 0);
  c->graph.panel = nullptr;
}
