// Graph Y range, curve values and the build slot: each curve keeps its samples normalised
// to its own range; the view maps one Y range onto the plot rows and places every curve in
// it by an offset and a height.
#include <cfloat>
#include <cmath>

#include "app/app.h"
#include "io/desc.h"
#include "view/drawarea.h"
#include "view/graph.h"

// The data set's range from the input cell of the view's stream; false without one.
static bool __drawGraphGlobalRange(CellDraw* c, double out[2]);

namespace {

bool hasCurves(CellDraw* c) { return __drawGraphCursorCurve(c) != nullptr; }

// The span goes through __drawGraphSpan, so tiny, near-1 and non-finite spans become 1 with a
// scale of 1.
void originSpan(CellDraw* c, double origin, double d) {
  c->yOrigin = origin;
  __drawGraphSpan(d, &c->graph.ySpan, &c->yScale[0]);
}

// The data's range by the mode bits: the data set's when global applies, else the curve's.
void dataRange(CellDraw* c, DrawCurve* k, uint32_t bits) {
  double global[2];
  const DrawCurveData* d = k->head.layer ? k->head.layer->data : nullptr;
  const bool noGlobal = d && (d->changed & kGraphDataNoGlobal);
  // The global range is used only when it is requested, the layer's data does not carry
  // kGraphDataNoGlobal, and the input cell has valid, finite stats. Min -2 and max 6 give origin
  // -2, span 8 and scale 0.125.
  if ((bits & kGraphRangeGlobal) && !noGlobal && __drawGraphGlobalRange(c, global)) {
    originSpan(c, global[0], global[1] - global[0]);
    return;
  }
  // Otherwise the curve's local range is copied as it stands.
  c->yOrigin = k->localOrigin;
  c->graph.ySpan = k->localSpan;
  c->yScale[0] = k->localScale;
}

int autoOff(CellDraw* c) {
  // Returns the previous auto bit as 0 or 1; the setters pass it on so the panel knows when to
  // refresh its Auto button.
  const int was = (__graphRangeFlags(c) & kGraphRangeAuto) ? 1 : 0;
  __graphRangeFlags(c) &= ~kGraphRangeAuto;
  return was;
}

}  // namespace

void __drawGraphSpan(double d, double* span, double* scale) {
  // A span below kGraphSpanTiny, within DBL_EPSILON of 1, or non-finite becomes 1 with a scale of
  // 1; d = 4 gives span 4 and scale 0.25.
  if (std::fabs(d) < kGraphSpanTiny || std::fabs(1.0 - d) < DBL_EPSILON || !std::isfinite(d)) {
    *span = 1.0;
    *scale = 1.0;
    return;
  }
  *span = d;
  *scale = 1.0 / d;
}

void __f64LowHigh(const double* v, uint32_t n, double out[2]) {
  // Empty input, or any non-finite value in it, leaves 0 and 0; {3, -1, 5} gives -1 and 5.
  out[0] = out[1] = 0.0;
  if (!v || n == 0) return;
  double lo = v[0], hi = v[0];
  bool finite = std::isfinite(v[0]);
  for (uint32_t i = 1; i < n; ++i) {
    const double x = v[i];
    finite = finite && std::isfinite(x);
    if (x >= lo) {
      if (x > hi) hi = x;
    } else {
      lo = x;
    }
  }
  if (!finite || !std::isfinite(lo) || !std::isfinite(hi)) return;
  out[0] = lo;
  out[1] = hi;
}

static bool __drawGraphGlobalRange(CellDraw* c, double out[2]) {
  const Cell* input = c && c->stream ? c->stream->input : nullptr;
  const FrmDataDesc* d = input ? input->desc : nullptr;
  if (!d || !d->stat.valid || !std::isfinite(d->stat.min) || !std::isfinite(d->stat.max)) return false;
  out[0] = d->stat.min;
  out[1] = d->stat.max;
  return true;
}

static void __drawGraphCurveRange(CellDraw*, DrawCurve* k) {
  uint32_t n = 0;
  const double* v = __drawGraphInput(k, &n);
  // Covers every stored value, both channels when there are two, clamped to 32 bits.
  const uint64_t all = uint64_t{n} * k->perSample;
  double lh[2];
  __f64LowHigh(v, all > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(all), lh);
  k->high = lh[1];
  // Flat data is given a span of one below its value: all values 5 give origin 4, span 1 and scale
  // 1.
  const double low = lh[0] == lh[1] ? lh[1] - 1.0 : lh[0];
  __drawGraphSpan(k->high - low, &k->localSpan, &k->localScale);
  k->localOrigin = low;
}

static int __drawGraphCurveLoad(CellDraw*, DrawCurve* k) {
  uint32_t n = 0;
  const double* v = __drawGraphInput(k, &n);
  k->countCopy = n;
  k->samples.count = 0;
  // If the allocation fails, fromFirst is cleared and the load reports failure with no samples.
  if (n && !__BlockEnsure(&k->samples, uint64_t{n} * sizeof(double))) {
    k->fromFirst = 0;
    return 0;
  }
  k->samples.count = n;
  k->fromFirst = n;
  auto* out = static_cast<double*>(k->samples.data);
  const uint32_t per = k->perSample;
  // The first selector picks the channel, and an out-of-range selector falls back to channel 0.
  const uint32_t at = k->selectors[0] < per ? k->selectors[0] : 0;
  for (uint32_t i = 0; i < n; ++i) {
    // Normalised with the local range that __drawGraphCurveRange has just set: origin -1, scale
    // 0.25 and value 3 give 1.0. Non-finite results store 0.
    const double x = (v[uint64_t{i} * per + at] - k->localOrigin) * k->localScale;
    out[i] = std::isfinite(x) ? x : 0.0;
  }
  return 1;
}

int __drawGraphBuild(Cell* cell, DrawLayer* layer) {
  CellDraw* c = __cell_draw_of(cell);
  DrawCurve* k = __drawCurveOf(__drawKindOf(layer));
  if (!c || !k) return 0;
  const DrawCurveData* d = layer->data;
  if (!d || !d->data) return 0;
  // A channel count of 0 is treated as 1.
  const uint32_t per = d->channels ? d->channels : 1;
  // Two values per sample only where the block holds them.
  const bool holds = d->base && d->data == d->base && uint64_t{d->count} * per * sizeof(double) <= d->capacity;
  // Only one or two channels are built; anything else leaves the curve with no samples.
  if ((per != 1 && per != 2) || !holds) {
    k->samples.count = 0;
    k->fromFirst = 0;
    return 0;
  }
  k->perSample = per;
  __drawGraphCurveRange(c, k);
  // Selectors are clamped to the channel count, and the view keeps the smallest of them.
  uint32_t least = per;
  for (uint32_t& s : k->selectors) {
    if (s > per) s = per;
    if (s < least) least = s;
  }
  c->graph.selector = least;
  if (!__drawGraphCurveLoad(c, k)) {
    k->samples.count = 0;
    k->fromFirst = 0;
    return 0;
  }
  // The order is reset, range follow, scroll fix, Y mapping, then ticks when a cursor curve
  // exists.
  __drawGraphReset(c);
  __drawGraphRangeFollow(c);
  __drawGraphScrollFix(c);
  __drawGraphMapY(c);
  if (hasCurves(c)) __drawGraphTicks(c);
  return 1;
}

int __drawGraphRangeYSet(CellDraw* c, const double pair[2]) {
  double mn = pair[0], mx = pair[1];
  // An empty or inverted pair gets a span of 1: (5, 5) becomes 5..6.
  if (mn >= mx) mx = mn + 1.0;
  if (mn != c->saved.yMin || mx != c->saved.yMax) {
    c->saved.yMin = mn;
    c->saved.yMax = mx;
  }
  originSpan(c, mn, mx - mn);
  return autoOff(c);
}

int __drawGraphMinSet(CellDraw* c, double v) {
  double& mn = c->saved.yMin;
  double& mx = c->saved.yMax;
  // The new minimum is kept below the maximum: with max 10, typing 12 stores 9.
  if (v >= mx) v = mx - 1.0;
  if (v != mn) {
    mn = v;
    c->graph.rangeGiven = 1;
  }
  if (mn >= mx) mx = mn + 1.0;
  originSpan(c, mn, mx - mn);
  return autoOff(c);
}

int __drawGraphMaxSet(CellDraw* c, double v) {
  double& mn = c->saved.yMin;
  double& mx = c->saved.yMax;
  // The new maximum is kept above the minimum: with min 0, typing -3 stores 1.
  if (v <= mn) v = mn + 1.0;
  if (v != mx) {
    mx = v;
    c->graph.rangeGiven = 1;
  }
  if (mn >= mx) mx = mn + 1.0;
  originSpan(c, mn, mx - mn);
  return autoOff(c);
}

static void __drawGraphRangeStore(CellDraw* c, const double pair[2]) {
  c->saved.yMin = pair[0];
  c->saved.yMax = pair[1];
  c->graph.rangeGiven = 1;
}

void __drawGraphRangeKeep(CellDraw* c) {
  const double pair[2] = {c->yOrigin, c->yOrigin + c->graph.ySpan};
  __drawGraphRangeStore(c, pair);
}

void __drawGraphRangeAuto(CellDraw* c, uint32_t mode) {
  DrawCurve* k = __drawGraphCursorCurve(c);
  if (!k) return;
  dataRange(c, k, mode);
  __drawGraphRangeKeep(c);
}

void __drawGraphRangeGet(CellDraw* c) { __drawGraphRangeAuto(c, __graphRangeFlags(c)); }

void __drawGraphRangeAutoOn(CellDraw* c) {
  // Keeps only the two lowest mode bits and sets auto, then reloads the range from the data.
  __graphRangeFlags(c) = (__graphRangeFlags(c) & 3) | kGraphRangeAuto;
  __drawGraphRangeFollow(c);
}

void __drawGraphRangeFollow(CellDraw* c) {
  DrawCurve* k = __drawGraphCursorCurve(c);
  if (!k) return;
  // With Auto off the saved range is used, repaired to a span of at least 1.
  if (!(__graphRangeFlags(c) & kGraphRangeAuto)) {
    if (c->saved.yMin >= c->saved.yMax) c->saved.yMax = c->saved.yMin + 1.0;
    originSpan(c, c->saved.yMin, c->saved.yMax - c->saved.yMin);
    return;
  }
  dataRange(c, k, __graphRangeFlags(c));
}

int __drawGraphRangeModeSet(CellDraw* c, uint32_t bits, int on) {
  // Only the low three bits are kept.
  uint32_t f = __graphRangeFlags(c) & 7;
  if (on)
    f |= bits & 7;
  else
    f &= ~(bits & 7);
  __graphRangeFlags(c) = f;
  if (!__drawGraphCursorCurve(c)) return 0;
  // With Auto off, setting the global bit or having no given range stores a fresh range and
  // returns 1 so the caller rewrites the texts. Otherwise the range just follows the mode.
  if (((bits & kGraphRangeGlobal) || !c->graph.rangeGiven) && !(f & kGraphRangeAuto)) {
    if (bits & kGraphRangeGlobal)
      __drawGraphRangeGet(c);
    else
      __drawGraphRangeKeep(c);
    __drawGraphRepaintY(c);
    return 1;
  }
  __drawGraphRangeFollow(c);
  __drawGraphRepaintY(c);
  return 0;
}

void __drawGraphRangeKindToggle(CellDraw* c) {
  const int on = (__graphRangeFlags(c) & kGraphRangeGlobal) ? 0 : 1;
  if (__drawGraphRangeModeSet(c, kGraphRangeGlobal, on) == 1) __drawGraphPanelUpdatePart(c, kGraphPanelY);
}

void __drawGraphRangeApply(CellDraw* c) {
  if (!(__graphRangeFlags(c) & kGraphRangeAuto)) {
    __drawGraphRangeKeep(c);
    __drawGraphPanelUpdatePart(c, kGraphPanelY);
  }
  __drawGraphRepaintY(c);
}

void __drawGraphMapY(CellDraw* c) {
  if (!hasCurves(c) || c->graph.allHidden) return;
  DrawGraphState& g = c->graph;
  // The plot height is the glyph height less 8: a height of 108 gives 100 rows.
  g.plotBottom = c->gliphH - 8;
  const double p = c->yScale[0] * g.plotBottom;
  g.pxPerY = p;
  // Origin -2 with span 8 gives 12.5 pixels per unit, a = -25 and a zero row of 29. Offsets beyond
  // kGraphFar are clamped.
  const double a = c->yOrigin * p;
  if (a > kGraphFar)
    g.zeroRow = static_cast<float>(-kGraphFar);
  else if (a < -kGraphFar)
    g.zeroRow = static_cast<float>(kGraphFar);
  else
    g.zeroRow = static_cast<float>(4.0 - a);
  double tallest = 0.0;
  __drawGraphForEach(c, [&](DrawCurve* k) {
    if (!__drawGraphShown(k)) return;
    // A curve whose local origin equals the view's needs no offset.
    k->yOffset = k->localOrigin == c->yOrigin ? 0.0 : k->localOrigin * p - a;
    k->height = k->interp.factors[0] * g.plotBottom;
    // Height is scaled by the curve's span relative to the view's: a local span of 4 in a view
    // span of 8 halves it.
    if (k->localSpan != g.ySpan) k->height *= c->yScale[0] * k->localSpan;
    if (k->height > tallest) tallest = k->height;
  });
  g.tallest = tallest;
}

void __drawGraphRepaintY(CellDraw* c) {
  // The mapping is always refreshed; painting happens only while the GUI runs and a curve exists.
  __drawGraphMapY(c);
  if (!__drawGuiRunning() || !hasCurves(c)) return;
  __drawGraphCursorRow(c);
  __drawGraphAxisY(c, &c->axes.y);
  __drawGraphPaint(c);
}

void __drawGraphRedrawFit(CellDraw* c) {
  if (!hasCurves(c)) return;
  {
    // The active layer's finish step runs under the app lock before the cursor row, axis and paint
    // steps.
    AppLockGuard lock;
    if (DrawLayer* a = __drawActive(c); a && a->finish) a->finish(c, a);
  }
  __drawGraphCursorRow(c);
  __drawGraphAxisY(c, &c->axes.y);
  __drawViewInvalidate(c->area, &c->cursor);
  __drawGraphPaint(c);
}
