// Graph view state and X navigation: scroll, visible count, zoom codes and their ratios, the
// wheel steps, show-all, the marker and the tick generators of the two axes.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "gw/key.h"
#include "gw/text.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "util/numconv.h"
#include "util/text.h"
#include "view/drawarea.h"
#include "view/graph.h"

// Declared ahead of the anonymous namespace because moved() calls it before its definition further
// down.
static void __drawGraphMarkerColumn(CellDraw* c);

namespace {

// Zoom codes below 0 count samples a pixel; a derived one counts at least two.
constexpr int64_t kZoomCodeFewestSamples = -2;

// 2^32, the bound at which doubles are saturated to 0xFFFFFFFF instead of cast to uint32_t.
constexpr double kTwo32 = 4294967296.0;
constexpr uint32_t kAxisXGraph = 0x4;             // X half's flags for the graph
// A curve's Y is a value, not a pixel index.
constexpr uint32_t kAxisYGraph = 0x1 | 0x4 | kAxisValues;
// The axis mode whose labels step by labelStep.value and start at labelStart.value, as opposed to
// kAxisPixelMode with its integer pixel fields; both tick generators set it.
constexpr uint32_t kAxisRealMode = 0x100000;
// Cap on the samples-per-pixel magnitude a zoom-out step may reach from an already far-out code.
constexpr int32_t kCodeOutLimit = 0x10000000;

// Gliph width in pixels, with 1 for a zero or negative width so every division by it stays
// defined.
double width(const CellDraw* c) { return c->gliphW > 0 ? c->gliphW : 1.0; }

// Rounds a count up and saturates at 0xFFFFFFFF; zero, negative and NaN give 0 (the negated test
// catches NaN). Example: 12.3 gives 13.
uint32_t ceilCount(double v) {
  if (!(v > 0.0)) return 0;
  const double r = std::ceil(v);
  return r >= kTwo32 - 1.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(r);
}

// Samples that fit the width at the current scale, at least 1.
uint32_t fitCount(CellDraw* c) {
  // Example: spp 2.5 and width 100 give 250; NaN or a result below 1 gives 1.
  const double v = std::trunc(__graphSpp(c) * width(c));
  if (!(v >= 1.0)) return 1;
  return v >= kTwo32 ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

// Keeps the two scales reciprocal (pps 0 gives spp 1) and recounts the samples across the width.
// Example: width 400, pps 0.5 gives spp 2 and visibleCount 800.
void scalesSet(CellDraw* c, double pps) {
  __graphPps(c) = pps;
  __graphSpp(c) = pps != 0.0 ? 1.0 / pps : 1.0;
  c->visibleCount = ceilCount(width(c) * __graphSpp(c));
}

// Only the call that first sets kAxisBind also clears it from savedFlags; later calls change
// nothing.
void axisBindSet(AxisRecord* a) {
  if (!(a->flags & kAxisBind)) {
    a->flags |= kAxisBind;
    a->savedFlags &= ~kAxisBind;
  }
}

// Zero is not a power of two here.
bool isPow2(uint64_t v) { return v && !(v & (v - 1)); }
// Largest power of two not above v, 1 for v of 0 or 1. Example: 12 gives 8.
uint64_t pow2Below(uint64_t v) {
  uint64_t p = 1;
  while (p * 2 <= v) p *= 2;
  return p;
}
// Smallest power of two not below v, 1 for v of 0. Example: 12 gives 16.
uint64_t pow2Above(uint64_t v) {
  uint64_t p = 1;
  while (p < v) p *= 2;
  return p;
}

// Recount, place the marker column, show the X fields and redraw.
void moved(CellDraw* c) {
  // The count must come first: it sets rightEdge, which the marker column is clamped to.
  __drawGraphVisibleCount(c);
  __drawGraphMarkerColumn(c);
  __drawGraphPanelUpdatePart(c, kGraphPanelX);
  __drawGraphRedraw(c);
}

// The text of a real label: two decimals with a trailing zero, or both and the point, removed.
void trimmedFixed(double v, char* out, size_t cap) {
  // Example: 3.00 prints "3", 3.50 prints "3.5", 3.25 stays "3.25".
  std::snprintf(out, cap, "%.2f", v);
  size_t n = std::strlen(out);
  if (n >= 3 && out[n - 3] == '.') {
    if (out[n - 1] == '0' && out[n - 2] == '0')
      out[n - 3] = 0;
    else if (out[n - 1] == '0')
      out[n - 1] = 0;
  }
}

void trimPoint(char* s) {
  const size_t n = std::strlen(s);
  if (n && s[n - 1] == '.') s[n - 1] = 0;
}

}  // namespace

// Null when c is null or no curve is current; most entry points below return early on null.
DrawCurve* __drawGraphCursorCurve(CellDraw* c) { return c ? __drawCurveOf(c->curve.current) : nullptr; }

// A null curve, layer or data block gives a null pointer and a count of 0; the count is also 0
// when the block has no data pointer.
const double* __drawGraphInput(const DrawCurve* k, uint32_t* count) {
  const DrawLayer* l = k ? k->head.layer : nullptr;
  const DrawCurveData* d = l ? l->data : nullptr;
  if (count) *count = d && d->data ? d->count : 0;
  return d ? static_cast<const double*>(d->data) : nullptr;
}

// Marker positions are 1-based and continuous: index ceil(p)-1, 0 for p up to 1 or NaN. Example:
// 3.2 gives 3, 3.0 gives 2.
uint32_t __drawGraphMarkerIndex(double p) {
  if (!(p > 1.0)) return 0;
  const double i = std::ceil(p) - 1.0;
  return i >= kTwo32 ? 0xFFFFFFFFu : static_cast<uint32_t>(i);
}

// Paints nothing unless the GUI runs and the window exists, is drawable and can be made current.
void __drawGraphPaint(CellDraw* c) {
  gwWindow* win = __drawGliphWindow(c);
  if (!__drawGuiRunning() || !win || (win->state & kGwStateNotDrawable) || !gwWindowMakeCurrent(win)) return;
  gwWindowPaint(win);
  gwWindowPresent(win);
}

// Works in two directions: with cursorFollow it turns the pixel row into a Y value, otherwise it
// turns the value into a row. plotBottom+4 is the row of yOrigin. Example: plotBottom 200, pxPerY
// 2, yOrigin 0, value 10 gives row 204-20=184.
void __drawGraphCursorRow(CellDraw* c) {
  DrawGraphState& g = c->graph;
  const double base = g.plotBottom + 4.0;
  if (c->axes.cursorFollow) {
    // A zero pxPerY leaves the cursor's Y as it was.
    if (g.pxPerY != 0.0) c->cursor.y = (base - c->cursor.py) / g.pxPerY + c->yOrigin;
    return;
  }
  // In coordinate mode the cursor's Y is the path point's place in the picture; its row is the
  // curve's value there.
  const double value = g.showCoords && c->cursor.value != kDrawNoSample ? c->cursor.value : c->cursor.y;
  double row = base - (value - c->yOrigin) * g.pxPerY;
  // A non-finite or far row is pinned to ±kGraphFar, so the float cast stays bounded; NaN fails
  // row<0 and becomes +kGraphFar.
  if (!std::isfinite(row) || std::fabs(row) >= kGraphFar) row = row < 0.0 ? -kGraphFar : kGraphFar;
  c->cursor.py = static_cast<float>(row);
}

void __drawGraphTicks(CellDraw* c) {
  {
    // The layer's finish hook and both axes are recomputed under the application lock.
    AppLockGuard lock;
    if (DrawLayer* a = __drawActive(c); a && a->finish) a->finish(c, a);
    __drawGraphAxisX(c, &c->axes.x);
    __drawGraphCursorRow(c);
    __drawGraphAxisY(c, &c->axes.y);
  }
  // The cursor region is invalidated only after the lock is released.
  __drawViewInvalidate(c->area, &c->cursor);
}

void __drawGraphRedraw(CellDraw* c) {
  // Both redraw steps are skipped without a cursor curve.
  if (!__drawGraphCursorCurve(c)) return;
  __drawGraphTicks(c);
  __drawGraphPaint(c);
}

void __drawGraphRecalc(CellDraw* c) {
  if (!__drawGraphCursorCurve(c)) return;
  // Scroll is checked before the Y mapping and ticks, so the ticks see the final first sample and
  // visible count.
  __drawGraphScrollFix(c);
  __drawGraphMapY(c);
  // Held while the ticks run.
  AppLockGuard lock;
  __drawGraphTicks(c);
}

void __drawGraphRecalcPaint(CellDraw* c) {
  __drawGraphRecalc(c);
  __drawGraphPaint(c);
}

// Refreshes only the layer and the cursor region, without recomputing the axes.
void __drawGraphRedrawNotify(CellDraw* c) {
  if (!__drawGraphCursorCurve(c)) return;
  {
    AppLockGuard lock;
    if (DrawLayer* a = __drawActive(c); a && a->finish) a->finish(c, a);
    __drawViewInvalidate(c->area, &c->cursor);
  }
  // With the X axis bound as a source, the whole window is marked and every window is redrawn
  // instead of painting this one.
  if (c->axes.bindSrc) {
    if (gwWindow* win = __drawGliphWindow(c); win && __drawGuiRunning()) {
      win->repaint = kGwRedrawWhole;
      gwRedrawAll();
    }
    return;
  }
  __drawGraphPaint(c);
}

static void __drawGraphMarkerColumn(CellDraw* c) {
  DrawCurve* k = __drawGraphCursorCurve(c);
  if (!k) return;
  // Inverse of the column-to-position mapping in __drawGraphMarkerMove. Example: marker 15, first
  // 10, pps 4 gives column 21.
  double x = (__graphMarker(c) - __graphFirst(c)) * __graphPps(c) + 1.0;
  // A non-finite or far column becomes kGraphFar, so the next clamp pulls it to rightEdge.
  if (!(std::fabs(x) < kGraphFar)) x = kGraphFar;
  if (x > c->graph.rightEdge) x = c->graph.rightEdge;
  c->cursor.px = static_cast<float>(x);
  k->markerColumn = static_cast<float>(x);
}

void __drawGraphVisibleCount(CellDraw* c) {
  // Left as it was while every curve is hidden.
  if (!__drawGraphCursorCurve(c) || c->graph.allHidden) return;
  const uint32_t first = __graphFirst(c);
  __drawGraphForEach(c, [&](DrawCurve* k) {
    if (!__drawGraphShown(k)) return;
    // Each shown curve counts the samples it has past first, then keeps at most visibleCount of
    // them.
    k->fromFirst = k->samples.count > first ? k->samples.count - first : 0;
    k->visible = k->fromFirst < c->visibleCount ? k->fromFirst : c->visibleCount;
  });
  const uint32_t left = c->sampleCount > first ? c->sampleCount - first : 0;
  const uint32_t n = left < c->visibleCount ? left : c->visibleCount;
  const double w = width(c);
  if (!n) {
    c->graph.rightEdge = 0.0f;
    return;
  }
  // Example: 100 samples, first 90, visibleCount 50, pps 4, width 400 gives n 10 and rightEdge 40.
  const double px = n * __graphPps(c);
  c->graph.rightEdge = static_cast<float>(px >= kGraphFar ? std::fmin(w, kGraphFar) : std::fmin(w, std::ceil(px)));
}

void __drawGraphReset(CellDraw* c) {
  // sampleCount becomes the longest shown curve, and complex is set when any shown curve has two
  // values per sample.
  uint32_t count = 0, complex = 0;
  __drawGraphForEach(c, [&](DrawCurve* k) {
    if (!__drawGraphShown(k)) return;
    if (k->samples.count > count) count = k->samples.count;
    if (k->perSample == 2) complex = 1;
  });
  c->sampleCount = count;
  c->graph.complex = complex;
  // Pulls a marker beyond the new sample count back to the end.
  if (__graphMarker(c) > count) {
    __graphMarker(c) = count;
    c->graph.markerIndex = count ? count - 1 : 0;
  }
}

void __drawGraphScrollTo(CellDraw* c, uint32_t f) {
  if (!__drawGraphCursorCurve(c)) return;
  const uint32_t count = c->sampleCount;
  const uint32_t v = fitCount(c);
  // With no samples first is forced to 0; otherwise it is capped so count arithmetic cannot wrap.
  f = count ? (f < 0xFFFFFFFEu ? f : 0xFFFFFFFEu) : 0;
  // Signed arithmetic, because the fit count may exceed the sample count. A window that ends
  // within the samples only moves first, keeping the scale.
  if (int64_t{f} < int64_t{count} - int64_t{v}) {
    if (f == __graphFirst(c)) return;
    __graphFirst(c) = f;
    moved(c);
    return;
  }
  // Past that point the view stops at the last samples: first is capped at count-1 and the scale
  // is widened so the samples left fill the width. Example: 100 samples, fit 50, f 70 gives 30
  // samples across.
  const uint32_t f2 = count ? (f < count - 1 ? f : count - 1) : 0;
  if (f2 == __graphFirst(c)) return;
  const uint32_t v2 = v < count - f2 ? v : count - f2;
  __graphFirst(c) = f2;
  scalesSet(c, v2 ? width(c) / v2 : width(c));
  moved(c);
}

// Shows q samples across the width (pps = width/q), with q capped at the samples left past first.
// A q of 0 makes one sample the whole width. Example: width 400, q 80 gives pps 5.
void __drawGraphVisibleSet(CellDraw* c, uint32_t q) {
  if (!__drawGraphCursorCurve(c)) return;
  if (c->sampleCount) {
    const uint32_t left = c->sampleCount > __graphFirst(c) ? c->sampleCount - __graphFirst(c) : 0;
    if (q > left) q = left;
  } else {
    __graphFirst(c) = 0;
  }
  scalesSet(c, q ? width(c) / q : width(c));
  moved(c);
}

// code[0] flags, code[1] magnitude; both may change.
static void __drawGraphZoomRange(CellDraw* c, GraphZoomRatio* r, uint32_t code[2]) {
  // A code with kGraphZoomSamples counts samples per pixel, otherwise pixels per sample. Example:
  // pixel mode, m 8, width 400 gives pps 8, spp 0.125 and visible 50.
  const double w = width(c);
  uint32_t& flags = code[0];
  uint32_t& m = code[1];
  // A zero magnitude counts as 1:1.
  if (m == 0) m = 1;
  auto ratios = [&]() {
    if (flags & kGraphZoomSamples) {
      r->pxPerSample = 1.0 / m;
      r->samplesPerPx = m;
    } else {
      r->pxPerSample = m;
      r->samplesPerPx = 1.0 / m;
    }
  };
  if (m == 1) {
    r->pxPerSample = r->samplesPerPx = 1.0;
  } else if (flags & kGraphZoomSamples) {
    ratios();
    // Samples mode returns here without the width check: ceil(m*w) samples fit.
    r->visible = ceilCount(m * w);
    return;
  } else {
    ratios();
  }
  // More pixels per sample than the gliph is wide: the code is lowered to the width, or to 1:1
  // below two pixels, and exactly 2 samples count as visible. Example: width 400, m 500 becomes m
  // 400.
  if (w < m) {
    if (w < 2.0) {
      m = 1;
      flags &= ~kGraphZoomSamples;
    } else {
      m = static_cast<uint32_t>(w);
    }
    ratios();
    r->visible = 2;
    return;
  }
  r->visible = ceilCount(w * r->samplesPerPx);
}

int __drawGraphZoomSet(CellDraw* c, int32_t k) {
  // k of 2 or more means k pixels per sample, and 1 means 1:1. 0 down to -2 means two samples per
  // pixel, the fewest a samples code counts. Below that it means -k samples per pixel.
  uint32_t code[2] = {0, 1};
  if (k >= 2) {
    code[1] = static_cast<uint32_t>(k);
  } else if (k == 1) {
    code[1] = 1;
  } else if (k >= -2) {
    code[0] = kGraphZoomSamples;
    code[1] = 2;
  } else {
    code[0] = kGraphZoomSamples;
    // INT32_MIN is handled apart because negating it overflows.
    code[1] = k == INT32_MIN ? 0x80000000u : static_cast<uint32_t>(-k);
  }
  GraphZoomRatio r;
  __drawGraphZoomRange(c, &r, code);
  const int32_t m = code[1] > 0x7FFFFFFFu ? INT32_MAX : static_cast<int32_t>(code[1]);
  // The stored code is rebuilt from the range's result, so it may differ from k. Example: k 0 is
  // stored as -2.
  __graphZoomCode(c) = (code[0] & kGraphZoomSamples) && m != 1 ? -m : m;
  // Visible is capped at the sample count; the ratio is only stored here and is applied by
  // __drawGraphZoomApply.
  r.visible = r.visible < c->sampleCount ? r.visible : c->sampleCount;
  c->graph.ratio = r;
  return 1;
}

int __drawGraphZoomApply(CellDraw* c, const GraphZoomRatio* r) {
  const uint32_t count = c->sampleCount;
  // When the new zoom shows every sample, the view just fits them all.
  if (r->visible >= count) {
    __drawGraphViewReset(c);
    return 1;
  }
  // half is visible/2-1, and 0 below 3 visible samples.
  const uint32_t half = r->visible < 3 ? 0 : r->visible / 2 - 1;
  const uint32_t first = __graphFirst(c);
  const uint32_t oldV = fitCount(c);
  // The zoom centres on the marker while its index lies in the current window and its column is on
  // screen. Otherwise it centres on the middle of the window.
  const uint32_t mi = c->graph.markerIndex;
  int64_t z;
  if (mi >= first && uint64_t{mi} <= uint64_t{first} + oldV && c->cursor.px >= 0.0f &&
      c->cursor.px <= c->graph.rightEdge)
    z = mi;
  else
    z = int64_t{first} + oldV - oldV / 2;
  int64_t nf;
  // Example: 1000 samples, visible 100, half 49, marker 500 gives first 451. Near the end first is
  // set so the last samples end at the right edge.
  if (z <= half) {
    nf = 0;
  } else if (z >= int64_t{count} + half - r->visible) {
    nf = int64_t{count} - static_cast<int64_t>(std::trunc(r->samplesPerPx * width(c)));
    if (nf < 0) nf = 0;
  } else {
    nf = z - half;
  }
  // Returns 0 when neither first nor the scale changes; callers update the panel and redraw
  // themselves.
  if (nf == first && r->pxPerSample == __graphPps(c)) return 0;
  __graphFirst(c) = static_cast<uint32_t>(nf);
  __graphPps(c) = r->pxPerSample;
  __graphSpp(c) = r->samplesPerPx;
  c->visibleCount = ceilCount(width(c) * __graphSpp(c));
  __drawGraphVisibleCount(c);
  __drawGraphMarkerColumn(c);
  return 1;
}

void __drawGraphZoomStep(CellDraw* c, int in) {
  DrawCurve* cur = __drawGraphCursorCurve(c);
  if (!cur) return;
  // Zooming in stops below two visible samples of the cursor curve, and zooming out stops once
  // every sample is shown.
  if (in && cur->visible < 2) return;
  if (!in && c->sampleCount <= cur->visible) return;
  bool derived = false;
  // With no code in force, one is derived from the current scale. Example: pps 3.4 gives 4, spp
  // 2.5 gives -3, and spp 1.2 gives -2.
  if (!c->graph.zoomCodeSet) {
    const double pps = __graphPps(c);
    int64_t code;
    if (pps >= 1.0) {
      code = static_cast<int64_t>(std::ceil(pps));
    } else {
      code = -static_cast<int64_t>(std::ceil(__graphSpp(c)));
      if (code > kZoomCodeFewestSamples) code = kZoomCodeFewestSamples;
    }
    if (code > INT32_MAX) code = INT32_MAX;
    if (code < -INT32_MAX) code = -INT32_MAX;
    __graphZoomCode(c) = static_cast<int32_t>(code);
    derived = true;
  }
  const int64_t k = __graphZoomCode(c);
  const int64_t w = c->gliphW > 0 ? c->gliphW : 1;
  int64_t next = k;
  if (in) {
    if (k >= 0) {
      if (k >= w) return;
      // Pixel codes step 1→2→4, odd codes to the next even one, even codes by 2, and stop once the
      // code reaches the width.
      next = k >= 2 ? (k & 1 ? k + 1 : k + 2) : k + 1;
    } else if (k < -2) {
      // Samples codes halve to the power of two below. Example: -8 gives -4, -12 gives -8 and -3
      // gives -2; -1 and -2 step to 1.
      const uint64_t m = static_cast<uint64_t>(-k);
      uint64_t p = pow2Below(m);
      if (p == m) p /= 2;
      next = -static_cast<int64_t>(p);
    } else {
      next = 1;
    }
  } else if (k < 2) {
    int64_t m2;
    if (k >= -1) {
      m2 = 2;
    } else if (k <= -kCodeOutLimit) {
      m2 = kCodeOutLimit;
    } else {
      // Zooming out doubles after rounding up to a power of two. Example: -3 and -4 both give -8.
      const uint64_t m = static_cast<uint64_t>(-k);
      m2 = 2 * static_cast<int64_t>(isPow2(m) ? m : pow2Above(m));
    }
    // If the new code would show more samples than exist, it uses the samples-per-width ratio
    // rounded up to a power of two, or 1:1 when that ratio is 0. Example: 3000 samples, width 400,
    // m2 16 gives -8.
    if (int64_t{c->sampleCount} < w * m2) {
      const int64_t q = c->sampleCount / w;
      m2 = q == 0 ? -1 : static_cast<int64_t>(isPow2(static_cast<uint64_t>(q)) ? q : pow2Above(static_cast<uint64_t>(q)));
    }
    next = -m2;
  } else {
    // Example: 6 goes to 4, 5 to 4, 3 to 2 and 2 to 1.
    next = k >= 3 ? (k & 1 ? k - 1 : k - 2) : 1;
    if (next > w) next = w & ~int64_t{1};
  }
  // An unchanged code leaves a derived code stored but not marked in force.
  if (next == k) return;
  if (next > INT32_MAX) next = INT32_MAX;
  if (next < -INT32_MAX) next = -INT32_MAX;
  if (!__drawGraphZoomSet(c, static_cast<int32_t>(next))) return;
  // Only a step that takes effect puts a derived code in force and binds the X axis.
  if (derived) {
    axisBindSet(&c->axes.x);
    c->graph.zoomCodeSet = 1;
  }
  __drawGraphZoomApply(c, &c->graph.ratio);
  __drawGraphPanelUpdatePart(c, kGraphPanelX);
  __drawGraphRedraw(c);
}

void __drawGraphZoomReset(CellDraw* c) {
  // Only the code returns to 1:1; the current scale and scroll stay until the next fit or zoom.
  c->graph.zoomCodeSet = 0;
  __graphZoomCode(c) = 1;
}

// Shows every sample: first 0 and pps width/count. Example: width 400 and 1600 samples give pps
// 0.25, spp 4 and visibleCount 1600.
void __drawGraphFit(CellDraw* c) {
  if (!__drawGraphCursorCurve(c) || c->graph.allHidden) return;
  __drawGraphForEach(c, [](DrawCurve* k) {
    if (__drawGraphShown(k)) k->fromFirst = k->visible = k->samples.count;
  });
  __graphFirst(c) = 0;
  const uint32_t count = c->sampleCount;
  scalesSet(c, count ? width(c) / count : width(c));
  c->graph.rightEdge = count ? static_cast<float>(width(c)) : 0.0f;
  __drawGraphMarkerColumn(c);
}

void __drawGraphViewReset(CellDraw* c) {
  const uint32_t first = __graphFirst(c);
  const double pps = __graphPps(c);
  __drawGraphFit(c);
  // The X panel is refreshed only when first or the scale changed.
  if (first != 0 || pps != __graphPps(c)) __drawGraphPanelUpdatePart(c, kGraphPanelX);
}

void __drawGraphScrollFix(CellDraw* c) {
  if (c->graph.zoomCodeSet && c->sampleCount) {
    // e is where the zoomed window ends. Example: first 900, visibleCount 200, 1000 samples give e
    // 1100, and the view scrolls back to first 800.
    const uint64_t e = uint64_t{__graphFirst(c)} + c->visibleCount;
    const uint32_t count = c->sampleCount;
    if (e <= count) {
      __drawGraphVisibleCount(c);
      __drawGraphMarkerColumn(c);
    } else if (__graphFirst(c) <= e - count) {
      c->graph.zoomCodeSet = 0;
      __drawGraphViewReset(c);
    } else {
      __graphFirst(c) -= static_cast<uint32_t>(e - count);
      __drawGraphVisibleCount(c);
      __drawGraphMarkerColumn(c);
    }
    return;
  }
  // Without a code in force, or without samples, the view always fits all samples.
  __drawGraphViewReset(c);
}

void __drawGraphMarkerSet(CellDraw* c, int follow, double p) {
  DrawCurve* cur = __drawGraphCursorCurve(c);
  if (!cur) return;
  // The X axis is bound even when the marker does not move.
  axisBindSet(&c->axes.x);
  // NaN and negatives become 0, and positions are capped at the largest uint32_t.
  if (!(p >= 0.0)) p = 0.0;
  if (p > 4294967295.0) p = 4294967295.0;
  if (p == __graphMarker(c)) return;
  const uint32_t i = __drawGraphMarkerIndex(p);
  const uint32_t count = c->sampleCount;
  const double w = width(c), pps = __graphPps(c);
  const uint32_t v = fitCount(c);
  const uint32_t first = __graphFirst(c);
  const float edge = c->graph.rightEdge;
  if (i < count) {
    const uint32_t oldIndex = c->graph.markerIndex;
    __graphMarker(c) = p;
    c->graph.markerIndex = i;
    const double x = (p - first) * pps + 1.0;
    const double e = cur->visible * pps;
    // No scroll is needed when the whole cursor curve fits from sample 0, or when the new column
    // is on screen and not at the last sample.
    if ((first == 0 && e <= w) || (x >= 0.0 && x <= edge && i != count - 1)) {
      __drawGraphMarkerColumn(c);
      __drawGraphRedrawNotify(c);
      return;
    }
    // With boundsLock set the marker is stored, but the view neither scrolls nor redraws here.
    if (c->graph.boundsLock) return;
    int64_t nf;
    // back is ceil(v/2). Example: v 51 gives 26, so a following marker sits mid-window.
    const int64_t back = int64_t{v} - v / 2;
    if (i < first) {
      nf = follow && v > 1 ? int64_t{i} - back : i;
    } else if (!follow) {
      if (i == count - 1) {
        nf = int64_t{count} - v;
      } else {
        nf = int64_t{first} + (int64_t{i} - oldIndex);
        const double x2 = (p - static_cast<double>(nf)) * pps + 1.0;
        // When the column is still past the edge, first moves by the samples that the old column
        // lay beyond the edge.
        if (x2 > edge) nf += static_cast<int64_t>(std::ceil(__graphSpp(c) * (x - edge)));
      }
    } else {
      nf = int64_t{count} - i < v / 2 ? int64_t{count} - v : int64_t{i} - back;
    }
    if (nf < 0) nf = 0;
    if (nf >= count) nf = count - 1;
    __graphFirst(c) = static_cast<uint32_t>(nf);
    moved(c);
    return;
  }
  // From here the index is at or past the sample count.
  if (!count) return;
  const uint32_t shown = v < count ? v : count;
  const float col = c->cursor.px;
  // An off-screen marker column only scrolls the view to its last samples. A column short of the
  // edge also moves the marker to the last sample; a column at the edge changes nothing.
  if (col < 0.0f || col > edge) {
    __graphFirst(c) = count - shown;
    moved(c);
  } else if (col != edge) {
    __graphMarker(c) = count;
    c->graph.markerIndex = count - 1;
    __graphFirst(c) = count - shown;
    moved(c);
  }
}

void __drawGraphMarkerAt(CellDraw* c, int32_t d, int follow, int mode) {
  DrawCurve* cur = __drawGraphCursorCurve(c);
  // A zero step does nothing.
  if (!cur || d == 0) return;
  const double count = c->sampleCount;
  double t;
  if (mode == kMarkerByPixels) {
    // Pixel steps move continuously by d*spp samples, clamped to 0..count.
    t = __graphMarker(c) + d * __graphSpp(c);
    t = std::fmax(0.0, std::fmin(t, count));
  } else {
    const double ds = d * __graphSpp(c);
    double step = d < 0 ? std::floor(ds) : std::ceil(ds);
    // Sample steps round outward and move at least one sample in d's direction; -floor(-x) is
    // ceil(x). Example: marker 10, spp 0.25, d 1 gives 11 minus xOffset.
    if (step == 0.0) step = d < 0 ? -1.0 : 1.0;
    const double off = cur->interp.xOffset;
    t = -std::floor(-(__graphMarker(c) + step)) - off;
    t = std::fmax(off, std::fmin(t, count - off));
  }
  __drawGraphMarkerSet(c, follow, t);
}

void __drawGraphMarkerMove(CellDraw* c, float column) {
  DrawCurve* cur = __drawGraphCursorCurve(c);
  if (!cur) return;
  const uint32_t first = __graphFirst(c);
  double x = column;
  // Inverse of the marker column mapping. Example: first 10, spp 0.5, column 7 gives position 13.
  double pos = first + (x - 1.0) * __graphSpp(c);
  const gwModReader mods = gwModReaderGet();
  // A null reader counts as Alt not held.
  const bool alt = mods && (mods() & kGwKeyAlt);
  // Alt inverts freeX: without free movement the position snaps to a sample (minus the curve's
  // xOffset), and the column is recomputed from it.
  if (!c->graph.freeX != alt) {
    pos = std::ceil(pos) - cur->interp.xOffset;
    x = (pos - first) * __graphPps(c) + 1.0;
    if (!(std::fabs(x) < kGraphFar)) x = kGraphFar;
  }
  if (x > c->graph.rightEdge) x = c->graph.rightEdge;
  c->cursor.px = static_cast<float>(x);
  cur->markerColumn = static_cast<float>(x);
  __graphMarker(c) = pos;
  // No redraw here; callers such as __drawGraphSnapSet notify.
  c->graph.markerIndex = __drawGraphMarkerIndex(pos);
}

void __drawGraphSnapSet(CellDraw* c, int on) {
  if (!c) return;
  c->graph.freeX = on ? 1 : 0;
  // The flag is always stored, but the marker is re-placed and redrawn only while the GUI runs
  // with a cursor curve.
  if (!__drawGuiRunning() || !__drawGraphCursorCurve(c)) return;
  __drawGraphMarkerMove(c, c->cursor.px);
  __drawGraphRedrawNotify(c);
}

void __drawGraphRatioText(double pps, double spp, char* out, size_t cap) {
  char text[64];
  // Example: pps 4 prints "4 : 1"; pps 0.4 (spp 2.5) prints "1 : 2.50"; whole values print without
  // decimals.
  if (pps >= 1.0) {
    if (pps == std::floor(pps) && pps < kTwo32)
      std::snprintf(text, sizeof text, "%u : 1", static_cast<uint32_t>(pps));
    else
      std::snprintf(text, sizeof text, "%.2f : 1", pps);
  } else if (spp == std::floor(spp) && spp < kTwo32) {
    std::snprintf(text, sizeof text, "1 : %u", static_cast<uint32_t>(spp));
  } else {
    std::snprintf(text, sizeof text, "1 : %.2f", spp);
  }
  // The text is cut to 17 characters before it is copied out.
  text[17] = 0;
  std::snprintf(out, cap, "%s", text);
}

// The tick functions are called by name from the redraw paths: the axis record keeps no slot
// for them.
static void __drawGraphAxisInit(CellDraw* c) {
  // Both axes start in pixel mode with origin 0 and one tick per gliph width (X) or height (Y).
  AxisRecord& x = c->axes.x;
  AxisRecord& y = c->axes.y;
  x.flags |= kAxisXGraph;
  y.flags |= kAxisYGraph;
  x.origin = y.origin = 0.0;
  const int32_t dims[2] = {c->gliphW, c->gliphH};
  AxisRecord* axes[2] = {&x, &y};
  for (int i = 0; i < 2; ++i) {
    axes[i]->mode = kAxisPixelMode;
    axes[i]->step = dims[i];
    axes[i]->labelStep.pixels = dims[i];
    axes[i]->labelStart.pixels = 0;
  }
}

void __drawGraphAxisX(CellDraw* c, AxisRecord* ax) {
  if (!c || !ax) return;
  const double pps = __graphPps(c), spp = __graphSpp(c), w = width(c);
  // Pixel column of sample 0, shifted by one unless kAxisWhole is set.
  ax->origin = -(__graphFirst(c) * pps) + ((ax->flags & kAxisWhole) ? 0.0 : 1.0);
  // With nothing visible, a single tick spans the width.
  if (!c->visibleCount) {
    ax->mode = kAxisPixelMode;
    ax->step = w;
    ax->labelStep.pixels = static_cast<int32_t>(w);
    ax->labelStart.pixels = 0;
    return;
  }
  const DrawValueRange* range = c->range ? c->range : c->ownRange;
  const bool scaled = range->scaleGiven != 0;
  const bool real = (range->mode & kRangeScaled) != 0;
  const double scale = scaled ? range->scale : 1.0;
  // The label of the last visible sample, after the range's scale and, for a scaled range, its
  // offset. Its text width sets the minimum tick spacing m.
  const double top = (double(__graphFirst(c)) + c->visibleCount) * scale + (real ? range->offset : 0.0);
  double m = ax->curveSpacing;
  const gwFont* font = c->area ? c->area->font : nullptr;
  if (font) {
    char text[64];
    double labelW;
    const double mag = std::fabs(top);
    if (!real && mag >= 3.0 && mag <= 2147483647.0) {
      __strFromInt(text, satTrunc<int32_t>(std::ceil(top)));
      labelW = gwTextWidth(font, text) + 14.0;
    } else if (top < -1.0 || top > 1.0) {
      trimmedFixed(top, text, 50);
      labelW = gwTextWidth(font, text) + 15.0;
    } else {
      std::snprintf(text, sizeof text, "%.15g", top);
      trimPoint(text);
      labelW = gwTextWidth(font, text) + 15.0;
    }
    if (labelW > m) m = labelW;
  }
  // u is label units per pixel and p pixels per label unit; s is the units that m pixels cover.
  const double u = spp * scale, p = pps / scale;
  const double s = std::ceil(m * u);
  double step, spacing = -1.0;
  bool realStep = real;
  // Within a unit per m pixels, steps become tenths when a unit spans over 2m pixels; a step wider
  // than the gliph becomes one tick across the width.
  if (s <= 1.0) {
    if (p > 2.0 * m) {
      step = std::ceil(10.0 * m * u) / 10.0;
      realStep = true;
      if (step * p > w) {
        step = w * u;
        spacing = w;
      }
    } else {
      step = 1.0;
    }
  } else if (s <= 4.0) {
    // Steps round to even numbers, multiples of 5 or multiples of 10, and go one notch up when the
    // step would fall below m pixels. Example: spp 4, m 40 gives step 160 at 40 pixels.
    step = static_cast<double>(static_cast<int64_t>(std::rint(s)) & ~int64_t{1});
    if (step == 0.0) step = 2.0;
    if (step * p < m) step += 2.0;
  } else if (s <= 9.0) {
    step = static_cast<double>(static_cast<int64_t>(std::rint(s)) / 5 * 5);
    if (step == 0.0) step = 5.0;
    if (step * p < m) step += 5.0;
  } else {
    const double r = std::rint(s);
    step = r <= 2147483647.0 ? static_cast<double>(static_cast<int64_t>(r) / 10 * 10) : s - std::fmod(s, 10.0);
    if (step == 0.0) step = 10.0;
    if (step * p < m) step += 10.0;
  }
  ax->step = spacing >= 0.0 ? spacing : step * p;
  // Fractional steps use value labels from the offset; whole steps use pixel labels, which start
  // at the offset only for kRangeAsIs ranges.
  if (realStep) {
    ax->mode = kAxisRealMode;
    ax->labelStep.value = step;
    ax->labelStart.value = real ? range->offset : 0.0;
  } else {
    ax->mode = kAxisPixelMode;
    ax->labelStep.pixels = step >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(step);
    ax->labelStart.pixels = (range->mode & kRangeAsIs) ? satTrunc<int32_t>(range->offset) : 0;
  }
}

void __drawGraphAxisY(CellDraw* c, AxisRecord* ax) {
  // Leaves the axis as it was without a cursor curve or samples.
  if (!c || !ax || !__drawGraphCursorCurve(c) || !c->sampleCount) return;
  const DrawGraphState& g = c->graph;
  const double span = g.ySpan != 0.0 ? g.ySpan : 1.0;
  // A zero span or a non-positive plotBottom counts as 1, so the scale divisions stay defined.
  const double pb = g.plotBottom > 0 ? g.plotBottom : 1.0;
  ax->mode = kAxisRealMode;
  ax->labelStart.value = 0.0;
  ax->origin = c->yOrigin * (pb / span) + pb + 4.0;
  double m = ax->curveSpacing;
  if (const gwFont* font = c->area ? c->area->font : nullptr) {
    const double t = c->yOrigin + span;
    // The top label is rounded away from zero, so its text is the widest whole value.
    const double top = t >= 0.0 ? std::ceil(t) : std::floor(t);
    char text[64];
    std::snprintf(text, sizeof text, "%.8g", top);
    trimPoint(text);
    const int n = static_cast<int>(std::strlen(text));
    // Vertical labels advance by the area's step when it is positive, else by a line height plus
    // one.
    const float stepV = c->area->labelStepV > 0.0f ? c->area->labelStepV : font->lineHeight + 1.0f;
    const double h = n ? gwNumberVerticalHeight(text, n, stepV) + stepV : 0.0;
    if (h + 6.0 > m) m = h + 6.0;
  }
  // q is the data span that m pixels cover.
  const double q = span * m / pb;
  double step = 1.0, spacing = m;
  if (q < 1.0 && q > 0.0) {
    // Below one, the step is q rounded up to a decimal unit. Example: q 0.03 gives e -6, k 2, unit
    // 0.01 and step 0.03.
    const double e = std::floor(std::log2(q));
    const double k = std::ceil(-e * std::log10(2.0));
    const double unit = std::pow(10.0, -k);
    const double st = unit * std::ceil(q / unit);
    // A spacing that rounds to nothing in float keeps the default step.
    if (st * pb / span > FLT_MIN) {
      step = st;
      spacing = st * pb / span;
    }
  } else if (q > 1.0) {
    // Above one, the step is the next multiple of 5 above q. Example: q 12 gives 15. A q of
    // exactly 1 or 0 and below keeps step 1 at m pixels.
    const double st = 5.0 * (std::trunc(0.2 * q) + 1.0);
    if (st * pb / span > FLT_MIN) {
      step = st;
      spacing = st * pb / span;
    }
  }
  ax->step = spacing;
  ax->labelStep.value = step;
}

void __drawGraphLayerSetup(CellDraw* c) {
  if (!c) return;
  if (gWgt* g = gWgtValid(c->gliph)) {
    // The widget's wheel handler is cleared and the graph's mouse callback is installed.
    g->wheel = nullptr;
    gWgtMouseCallbackSet(g, __cb_graph_mouse);
  }
  __drawGraphAxisInit(c);
  // Rebuilds the zoom ratio from the stored code; it is applied later.
  __drawGraphZoomSet(c, __graphZoomCode(c));
}

void __drawGraphResize(CellDraw* c) {
  DrawCurve* last = c ? __drawCurveOf(c->curve.lastCurrent) : nullptr;
  if (!last || last->head.hidden) return;
  // A new width keeps spp and recounts the samples that fit, then rechecks zoom and scroll.
  c->visibleCount = ceilCount(width(c) * __graphSpp(c));
  __drawGraphZoomSet(c, __graphZoomCode(c));
  __drawGraphScrollFix(c);
  __drawGraphPanelUpdatePart(c, kGraphPanelX);
  auto scaleKeep = [c, last]() {
    if (!c->curve.current) return;
    double s = (__graphMarker(c) - __graphFirst(c)) * __graphPps(c) + 1.0;
    if (!(std::fabs(s) < kGraphFar)) s = kGraphFar;
    // scaleXf is the marker's column, capped at xScaleLimit when that is positive; it is also
    // copied to the last current curve.
    if (c->xScaleLimit > 0.0 && s > c->xScaleLimit) s = c->xScaleLimit;
    c->scaleXf = static_cast<float>(s);
    last->scale = c->scaleXf;
  };
  scaleKeep();
  __drawGraphMapY(c);
  scaleKeep();
  // Curves behind a picture take the new width only: the axes and the cross-hair are the
  // picture's (the rulers count its pixels from its edge at the grid's spacing).
  if (!__drawGraphCursorCurve(c)) return;
  __drawGraphAxisX(c, &c->axes.x);
  __drawGraphCursorRow(c);
  __drawGraphAxisY(c, &c->axes.y);
}
