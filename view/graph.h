// The graph layer: the 1-D inputs of a draw cell shown as curves over a common sample axis,
// with X navigation (scroll, zoom codes, wheel steps, marker), the Y range, the build and
// update slots, the drawing, the event handler and the control panel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "view/drawcurve.h"

struct gWgt;
struct gui;
struct gwInputEvent;
struct guiCtrl;
struct gwWindow;

// Range flags.
constexpr uint32_t kGraphRangeAuto = 0x1;
constexpr uint32_t kGraphRangeGlobal = 0x4;
// Flags of a curve's input data.
constexpr uint32_t kGraphDataTail = 0x2;      // the line goes one sample interval past the last
constexpr uint32_t kGraphDataNoGlobal = 0x100;  // never use the data set's range

// Zoom-code record flag: the magnitude counts samples per pixel.
constexpr uint32_t kGraphZoomSamples = 0x40000000;

constexpr double kGraphFar = 8388608.0;  // 2^23: pixel columns are limited to it
constexpr double kGraphSpanTiny = 1e-307;
constexpr float kGraphLift = 4.5f;       // rows all curves are lifted by
constexpr const char* kGraphEmpty = "EMPTY";
constexpr const char* kGraphCopyTag = "copy";

// Parts of the panel an update touches.
enum GraphPanelPart : int32_t {
  kGraphPanelX = 1,
  kGraphPanelY = 2,
  kGraphPanelCurve = 3,
  kGraphPanelMethod = 4,
  kGraphPanelBind = 5,
  kGraphPanelAll = 0,
};

// The view's curves and its X fields, as the saved block keeps them.
inline uint32_t& __graphFirst(CellDraw* c) { return c->saved.firstSample; }
inline double& __graphMarker(CellDraw* c) { return c->saved.viewPos; }
inline double& __graphSpp(CellDraw* c) { return c->saved.scaleX[0]; }  // samples per pixel
inline double& __graphPps(CellDraw* c) { return c->saved.scaleX[1]; }  // pixels per sample
inline int32_t& __graphZoomCode(CellDraw* c) { return c->saved.zoomCode[0]; }
// The Y range mode (bit 0 auto, bit 2 global): the graph state word, 3 on a new view.
inline uint32_t& __graphRangeFlags(CellDraw* c) { return c->saved.graphState; }
// The curve whose value the cursor reads, which is also the one the panel and keys edit.
DrawCurve* __drawGraphCursorCurve(CellDraw* c);
// Calls fn for every curve of the view state, first pin first.
template <typename F>
void __drawGraphForEach(CellDraw* c, F fn) {
  Pin* p = c && c->layers ? c->layers->pin : nullptr;
  for (int guard = 0; p && guard < 4096; p = p->portNext, ++guard)
    if (p->data.type == kPinCurve)
      if (DrawCurve* k = __drawCurveOf(__drawKindOf(&p->data))) fn(k);
}
// The curve counts toward the view: neither it nor its input is hidden.
inline bool __drawGraphShown(const DrawCurve* k) { return k && !k->hidden && !k->head.hidden; }
// The curve's input values (null without data).
const double* __drawGraphInput(const DrawCurve* k, uint32_t* count);

// --- view state and X navigation ---
void __drawGraphRedraw(CellDraw* c);
void __drawGraphRecalc(CellDraw* c);
void __drawGraphRecalcPaint(CellDraw* c);
void __drawGraphRedrawNotify(CellDraw* c);
void __drawGraphScrollTo(CellDraw* c, uint32_t first);
void __drawGraphVisibleSet(CellDraw* c, uint32_t count);
int __drawGraphZoomSet(CellDraw* c, int32_t code);
int __drawGraphZoomApply(CellDraw* c, const GraphZoomRatio* r);
void __drawGraphZoomStep(CellDraw* c, int in);
void __drawGraphZoomReset(CellDraw* c);
void __drawGraphFit(CellDraw* c);
void __drawGraphViewReset(CellDraw* c);
void __drawGraphReset(CellDraw* c);
void __drawGraphMarkerSet(CellDraw* c, int follow, double position);
// How a marker moves by a pixel delta: by whole samples, or as far as the pixels cover.
constexpr int kMarkerWholeSamples = 0;
constexpr int kMarkerByPixels = 1;
void __drawGraphMarkerAt(CellDraw* c, int32_t delta, int follow, int mode);
void __drawGraphMarkerMove(CellDraw* c, float column);
void __drawGraphSnapSet(CellDraw* c, int on);
void __drawGraphVisibleCount(CellDraw* c);
void __drawGraphScrollFix(CellDraw* c);
void __drawGraphAxisX(CellDraw* c, AxisRecord* axis);
void __drawGraphAxisY(CellDraw* c, AxisRecord* axis);
// Index of the sample under a marker position.
uint32_t __drawGraphMarkerIndex(double position);
// The ratio text of the zoom ("%u : 1", "1 : %u" or with two decimals).
void __drawGraphRatioText(double pxPerSample, double samplesPerPx, char* out, size_t cap);
// The 1-D layer became active: the gliph's callbacks, the axes and the zoom.
void __drawGraphLayerSetup(CellDraw* c);
// The gliph changed size: the X fields, the mapping and the ticks again.
void __drawGraphResize(CellDraw* c);
// The update slot under the lock, the X ticks, the cursor's row and value, the Y ticks and the
// read-outs.
void __drawGraphTicks(CellDraw* c);
// The cursor's row and value from the current mapping.
void __drawGraphCursorRow(CellDraw* c);

// --- Y range, curve values and the build slot ---
int __drawGraphBuild(Cell* cell, DrawLayer* layer);
void __f64LowHigh(const double* values, uint32_t count, double out[2]);
// Span rule: span and scale of a candidate span.
void __drawGraphSpan(double d, double* span, double* scale);
int __drawGraphRangeYSet(CellDraw* c, const double pair[2]);
int __drawGraphMinSet(CellDraw* c, double v);
int __drawGraphMaxSet(CellDraw* c, double v);
void __drawGraphRangeKeep(CellDraw* c);
void __drawGraphRangeAuto(CellDraw* c, uint32_t mode);
void __drawGraphRangeGet(CellDraw* c);
void __drawGraphRangeAutoOn(CellDraw* c);
void __drawGraphRangeFollow(CellDraw* c);
int __drawGraphRangeModeSet(CellDraw* c, uint32_t bits, int on);
void __drawGraphRangeKindToggle(CellDraw* c);
void __drawGraphRangeApply(CellDraw* c);
void __drawGraphMapY(CellDraw* c);
void __drawGraphRepaintY(CellDraw* c);
void __drawGraphRedrawFit(CellDraw* c);

// --- rendering, cursor and styles ---
void __drawGraphDrawCurves(gWgt* gliph, CellDraw* c);
void __drawGraphDrawPoints(CellDraw* c, DrawCurve* k);
int __drawGraphUpdate(Cell* cell, DrawLayer* layer);
void __cb_graph_mouse(gWgt* gliph, const int32_t* pos);
void __drawGraphRefresh(CellDraw* c);
int __drawGraphWidthSet(CellDraw* c, uint32_t* width);
int __drawGraphPointSizeSet(CellDraw* c, uint32_t* size);
void __drawGraphShowSet(CellDraw* c, uint32_t bits, int on);
void __drawGraphLineSmoothToggle(CellDraw* c);
void __drawGraphPointSmoothToggle(CellDraw* c);
// Paints the gliph's window now, while the GUI runs and the window can be drawn.
void __drawGraphPaint(CellDraw* c);

// --- layer check, copy and event handler ---
int __drawGraphCheck(Cell* cell, DrawLayer* layer, DrawViewState* view);
int __drawGraphCopy(CellDraw* c);
int __drawGraphEvent(CellDraw* c, const gwInputEvent* event, int forwarded);
void __drawGraphFreeCursorSet(CellDraw* c, int on);
void __drawGraphShowCycle(CellDraw* c);
// The slots of a 1-D layer.
void __drawGraphSlots(DrawLayer* layer);

// --- interpolation commands of the current curve ---
int Filter1DClassSelect(CellDraw* c, uint32_t group, uint32_t excluded);
int Filter1DSelectNext(CellDraw* c);
int Filter1DStepSameKind(CellDraw* c, uint32_t excluded, int forward);
int Filter1DSelectOrder(CellDraw* c, uint32_t excluded, int32_t order);
int Filter1DSpeedSet(CellDraw* c, int slow);
int Filter1DViewSetParam(CellDraw* c, float value);
int Filter1DAdaptiveSet(CellDraw* c, int on);
int Filter1DAdaptiveToggle(CellDraw* c);

// --- the control panel ---
// The page builder (the draw cell registers it for its panel).
void __drawGraphPanelCreate(gwWindow* win, gui* g, gWgt** widgets);
constexpr int32_t kGraphPanelWidgets = 37;
constexpr const char* kGraphPanelCaption = "C";  // the panel's tab when its slot has no caption
void __drawGraphPanelUpdate(gwWindow* win, guiCtrl* slot, gui* g, int32_t flag);
void __drawGraphPanelRefresh(CellDraw* c);
void __drawGraphPanelUpdatePart(CellDraw* c, int32_t part);
// The graph panel of a view that shows curves: a page ("C") on the strip of the board window
// that holds the view's draw area, built with the hosted panels' message. A later view of the
// same window takes the page over; a view that goes leaves it hidden.
void __drawGraphPanelAttach(CellDraw* c);
void __drawGraphPanelDetach(CellDraw* c);
// The threshold text: two decimals with a trailing zero (or ".00") removed.
void __drawGraphThreshText(float value, char* out, size_t cap);
// "Range Y:" with a value v: the span |v| about the current centre; 0 leaves it.
int __drawGraphRangeYSpan(CellDraw* c, double v);
// Parts of the panel, each written from the view (none: the defaults).
// 0 to 3 for "M1" to "M4", 0 for any other widget.
int __drawGraphPanelMarkerIndex(gWgt* w, gui* g);
// The panel's widget callbacks; each finds its view through the panel's owner (user data).
int __cb_graph_bind_src(gWgt* w, void* user);
int __cb_graph_reset(gWgt* w, void* user);
int __cb_graph_curve(gWgt* w, void* user);
int __cb_graph_line_smooth(gWgt* w, void* user);
int __cb_graph_points(gWgt* w, void* user);
int __cb_graph_point_smooth(gWgt* w, void* user);
int __cb_graph_width(gWgt* w, void* user);
int __cb_graph_size(gWgt* w, void* user);
int __cb_graph_method(gWgt* w, void* user);
int __cb_graph_speed(gWgt* w, void* user);
int __cb_graph_order(gWgt* w, void* user);
int __cb_graph_thresh(gWgt* w, void* user);
int __cb_graph_e(gWgt* w, void* user);
int __cb_graph_prev_next(gWgt* w, void* user);
int __cb_graph_get(gWgt* w, void* user);
int __cb_graph_in_out_auto(gWgt* w, void* user);
int __cb_graph_range_y(gWgt* w, void* user);
int __cb_graph_maximum(gWgt* w, void* user);
int __cb_graph_minimum(gWgt* w, void* user);
int __cb_graph_marker_range(gWgt* w, void* user);
int __cb_graph_x(gWgt* w, void* user);
int __cb_graph_visible_points(gWgt* w, void* user);
int __cb_graph_full(gWgt* w, void* user);
