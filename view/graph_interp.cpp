// A curve's kind record: its set-up and release, and the interpolation commands of the panel
// and the keys on the view's current curve.
#include <new>

#include "view/graph.h"

// Gives a new curve black 1-pixel lines and reddish 3-pixel points, then points its head's
// geometry and colour records at the curve's own defaults. The group link is set only when a view
// is given, and a null curve is left alone.
void Filter1DViewInit(DrawCurve* k, CellDraw* c) {
  if (!k) return;
  k->hidden = 0;
  k->lineColor[0] = k->lineColor[1] = k->lineColor[2] = 0.0f;
  k->pointColor[0] = 0.7f;
  k->pointColor[1] = 0.2f;
  k->pointColor[2] = 0.2f;
  k->lineWidth = 1.0f;
  k->pointSize = 3.0f;
  Filter1DBlockInit(&k->interp);
  // A convertor up the chain writes its own records over these when the pin is made.
  __geom_params_reset(c, &k->defaults);
  k->head.geometry = &k->defaults.geom;
  k->head.rgba = &k->defaults.rgba;
  if (c) k->head.group = &c->curve;
}

// Releases the filter block and the sample block before the record itself, which is deleted here
// and so must come from new; a null pointer does nothing.
void Filter1DViewFree(void* curveView) {
  auto* k = static_cast<DrawCurve*>(curveView);
  if (!k) return;
  Filter1DBlockFree(&k->interp);
  __BlockFree(&k->samples);
  delete k;
}

int32_t Filter1DMatchCount(CellDraw* c) {
  const DrawCurve* k = __drawGraphCursorCurve(c);
  return k ? k->interp.matchCount : 0;
}

namespace {

// The commands below act on the filter block of the view's cursor curve and report 0 when the view
// has none.
Filter1DBlock* blockOf(CellDraw* c) {
  DrawCurve* k = __drawGraphCursorCurve(c);
  return k ? &k->interp : nullptr;
}

// A command that changed the filter gets a redraw with a refit of the range; its result passes
// through unchanged.
int changed(CellDraw* c, int r) {
  if (r) __drawGraphRedrawFit(c);
  return r;
}

// Parameter and adaptive changes only repaint and keep the current range.
int repainted(CellDraw* c, int r) {
  if (r) __drawGraphPaint(c);
  return r;
}

}  // namespace

int Filter1DClassSelect(CellDraw* c, uint32_t group, uint32_t excluded) {
  Filter1DBlock* b = blockOf(c);
  return b ? changed(c, Filter1DCmdClassSelect(b, group, excluded)) : 0;
}

// A new method also refreshes the panel's method part before the redraw.
int Filter1DSelectNext(CellDraw* c) {
  Filter1DBlock* b = blockOf(c);
  if (!b) return 0;
  const int r = Filter1DCmdSelectNext(b);
  if (r) __drawGraphPanelUpdatePart(c, kGraphPanelMethod);
  return changed(c, r);
}

int Filter1DStepSameKind(CellDraw* c, uint32_t excluded, int forward) {
  Filter1DBlock* b = blockOf(c);
  return b ? changed(c, Filter1DCmdStepSameKind(b, excluded, forward != 0)) : 0;
}

int Filter1DSelectOrder(CellDraw* c, uint32_t excluded, int32_t order) {
  Filter1DBlock* b = blockOf(c);
  return b ? changed(c, Filter1DCmdSelectOrder(b, excluded, order)) : 0;
}

int Filter1DSpeedSet(CellDraw* c, int slow) {
  Filter1DBlock* b = blockOf(c);
  return b ? changed(c, Filter1DCmdSpeedSet(b, slow != 0)) : 0;
}

int Filter1DViewSetParam(CellDraw* c, float value) {
  Filter1DBlock* b = blockOf(c);
  return b ? repainted(c, Filter1DCmdSetParam(b, value)) : 0;
}

int Filter1DAdaptiveSet(CellDraw* c, int on) {
  Filter1DBlock* b = blockOf(c);
  return b ? repainted(c, Filter1DCmdAdaptiveSet(b, on != 0)) : 0;
}

int Filter1DAdaptiveToggle(CellDraw* c) {
  Filter1DBlock* b = blockOf(c);
  return b ? repainted(c, Filter1DCmdAdaptiveToggle(b)) : 0;
}
