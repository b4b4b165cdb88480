// The graph layer's slots: the check that pulls a curve from its source, the copy of the
// statistics text, and the event handler that turns keys into scrolling, marker moves, X and
// Y zoom, Y shifts and display switches.
#include <cfloat>
#include <climits>
#include <cmath>
#include <string>

#include "app/app.h"
#include "graph/board.h"
#include "app/wgt/mlist.h"
#include "gw/key.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/clipboard.h"
#include "proc/cell/slice_cell.h"
#include "util/log.h"
#include "view/closekeys.h"
#include "view/drawarea.h"
#include "view/graph.h"

namespace {

constexpr uint32_t kKeyLow = 0xFFFF;
constexpr uint32_t kPeerHidden = 0x1d3c;
constexpr uint32_t kAxisYBar1 = 0x200, kAxisYBar2 = 0x400;
constexpr int32_t kZoomRowsMax = 0x400001;
constexpr double kTallestMax = 4194305.0;
// Slice task defaults and the range of its mode word.
constexpr double kTaskFactor = 1.0;
constexpr uint32_t kTaskModeMax = 6, kTaskModeDefault = 2;

bool has(uint32_t e, uint32_t bits) { return (e & bits) != 0; }

// Scales a step by the key's repeat count: r repeats give n * (r + 1), so n = 3 with r = 2 moves
// 9. The integer form stops at the largest 32-bit value instead of wrapping.
uint32_t repeatStep(uint32_t n, uint32_t r) {
  const uint64_t v = r ? uint64_t{n} * r + n : n;
  return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}
double repeatStep(double n, uint32_t r) { return r ? n * r + n : n; }

// The layer holds something to show.
bool layerState(CellDraw* c) {
  const DrawLayer* a = __drawActive(c);
  return a && a->data && a->data->data;
}

Cell2Dto1D* sliceOf(CellDraw* c) {
  const DrawLayer* a = __drawActive(c);
  return a ? __cell_2Dto1D_of(a->source) : nullptr;
}

// Moves the Y range by half its span for the page keys or with Alt, otherwise by one pixel row's
// worth (span over plotBottom), ten rows with Ctrl. For example, a span of 200 over 100 rows steps
// 2, or 20 with Ctrl. Up and PageUp come in with down set and lower the origin, and a step that
// would overflow leaves the origin as it is.
void yShift(CellDraw* c, uint32_t code, uint32_t e, uint32_t r, bool down) {
  DrawGraphState& g = c->graph;
  const double base = g.ySpan != 0.0 ? g.ySpan : 1.0;
  double n;
  if (code == kGwKeyPageUp || code == kGwKeyPageDown || has(e, kGwKeyAlt)) {
    n = 0.5 * base;
  } else {
    n = g.plotBottom ? base / g.plotBottom : 1.0;
    if (has(e, kGwKeyCtrl)) n *= 10.0;
  }
  n = repeatStep(n, r);
  if (down) {
    if (n < DBL_MAX && c->yOrigin - n > -DBL_MAX) c->yOrigin -= n;
  } else if (n < DBL_MAX && c->yOrigin + g.ySpan < DBL_MAX - n) {
    c->yOrigin += n;
  }
  __drawGraphRangeApply(c);
}

// Shift scrolls the first shown sample by a third of the samples across the gliph (half with
// Ctrl), clamped to 0 and count - 1; 30 visible samples with one repeat scroll by 20. Otherwise,
// without Alt and while a sample takes at least a pixel, the marker moves by whole samples. In the
// remaining cases it moves through MarkerAt, by pixels with Alt.
void markerKey(CellDraw* c, uint32_t e, uint32_t r, bool right) {
  DrawCurve* k = __drawGraphCursorCurve(c);
  if (!k || !layerState(c)) return;
  const uint32_t count = c->sampleCount;
  // Moving right needs a sample, which also keeps count - 1 below from wrapping.
  if (right && !count) return;
  const double wpx = c->gliphW > 0 ? c->gliphW : 1;
  double vd = std::trunc(wpx * __graphSpp(c));
  const uint32_t v = vd >= 1.0 ? (vd >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(vd)) : 1;
  const bool ctrl = has(e, kGwKeyCtrl);
  if (has(e, kGwKeyShift)) {
    uint32_t n = ctrl ? (v <= 2 ? 1 : v / 2) : (v <= 5 ? 2 : v / 3);
    n = repeatStep(n, r);
    const uint32_t first = __graphFirst(c);
    if (!right) {
      if (first == 0) return;
      __drawGraphScrollTo(c, first <= n ? 0 : first - n);
    } else {
      if (!(first < count - 1)) return;
      __drawGraphScrollTo(c, uint64_t{first} < uint64_t{count} - 1 - n ? first + n : count - 1);
    }
    return;
  }
  const double off = k->interp.xOffset;
  if (!has(e, kGwKeyAlt) && __graphPps(c) >= 1.0) {
    uint32_t n = ctrl ? (v <= 24 ? 8 : v / 3) : 1;
    n = repeatStep(n, r);
    const double m = __graphMarker(c);
    double t;
    if (!right) {
      t = std::ceil(m - n) - off;
      // Rounded up to a whole sample, then kept between the x offset and count - offset.
      t = std::fmax(off, std::fmin(t, count - off));
    } else {
      t = std::ceil(m + std::fmin(double(n), double(count))) - off;
      t = std::fmin(t, count - off);
    }
    __drawGraphMarkerSet(c, 0, t);
    return;
  }
  const int32_t w = c->gliphW;
  uint32_t n = ctrl ? (w <= 24 ? 8 : static_cast<uint32_t>(w / 3)) : 1;
  n = repeatStep(n, r);
  const int32_t d = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
  __drawGraphMarkerAt(c, right ? d : -d, 1, has(e, kGwKeyAlt) ? kMarkerByPixels : kMarkerWholeSamples);
}

// Zooms Y by changing the rows a curve unit takes. Plain keys step by two rows, kept odd when
// zooming in, and Ctrl steps by half the plot height (at least 2). The new span is then split
// around the cursor's Y so that value keeps its place.
void yZoom(CellDraw* c, uint32_t e, bool in) {
  DrawCurve* k = __drawGraphCursorCurve(c);
  if (!k) return;
  DrawGraphState& g = c->graph;
  double hk = std::ceil(k->height);
  if (hk > 4294967295.0) hk = 4294967295.0;
  int64_t kr = hk >= 1.0 ? static_cast<int64_t>(hk) : 1;
  const int64_t b = g.plotBottom;
  const bool ctrl = has(e, kGwKeyCtrl);
  int64_t m;
  if (in) {
    if (g.tallest >= kTallestMax) return;
    if (!(kr & 1)) kr += 1;
    if (!ctrl) {
      m = kr + 2;
      if (m > kZoomRowsMax) m = kZoomRowsMax;
    } else {
      const int64_t gs = b / 2 > 2 ? b / 2 : 2;
      m = kr + gs <= INT32_MAX ? kr + gs : (kZoomRowsMax / gs) * gs + b;
    }
  } else {
    if (g.tallest <= 1.0) return;
    if (!ctrl) {
      m = kr < 4 ? 1 : kr - 2;
    } else {
      const int64_t gs = b / 2 > 2 ? b / 2 : 2;
      if (gs < kr) {
        m = kr - gs;
        if (m > 1 && !(m & 1)) m -= 1;
      } else {
        m = 1;
      }
    }
  }
  if (m < 1) m = 1;
  // Half the new span: the plot's rows times the curve's local span and first factor, spread over
  // m rows. For example, 100 rows, span 1, factor 1 and m = 5 give t = 10, a span of 20.
  const double t = (double(b) * k->localSpan * k->interp.factors[0] / double(m)) * 0.5;
  const double o = c->yOrigin, span = g.ySpan, top = o + span;
  // Without a sample under the marker the zoom keeps the middle of the range in place.
  const double cy = c->cursor.y != -DBL_MAX ? c->cursor.y : o + 0.5 * span;
  double above, below;
  // The cursor keeps its share of the span: with origin 0, span 100 and the cursor at 25, a
  // quarter of the new span lies below it and three quarters above.
  if (cy > o && cy < top) {
    const double q = (cy - o) / span;
    above = (1.0 - q) * 2.0 * t;
    below = q * 2.0 * t;
  } else if (cy == o) {
    above = 2.0 * t;
    below = 0.0;
  } else if (cy == top) {
    above = 0.0;
    below = 2.0 * t;
  } else {
    above = below = t;
  }
  // Non-finite or vanishing spans leave the range as it was.
  if (!(t <= DBL_MAX) || !std::isfinite(cy - below) || !std::isfinite(cy + above)) return;
  const double ns = above + below;
  if (std::fabs(ns) < kGraphSpanTiny) return;
  c->yOrigin = cy - below;
  __drawGraphSpan(ns, &g.ySpan, &c->yScale[0]);
  __drawGraphRangeApply(c);
}

// The keys of the slice task: 'R', '1', '2'.
int sliceKey(CellDraw* c, uint32_t ch, uint32_t e) {
  Cell2Dto1D* s = sliceOf(c);
  SliceTask* t = s ? s->current : nullptr;
  // Every path returns 1, so these keys are consumed even without a slice task.
  if (!t) return 1;
  const bool ctrl = has(e, kGwKeyCtrl), alt = has(e, kGwKeyAlt);
  if (alt) {
    // Alt restores the task defaults; when they already hold, nothing is pulled again.
    if (t->factor == kTaskFactor && t->precision == 0 && t->histogram == 1 && t->rule == kTaskModeDefault) return 1;
    t->factor = kTaskFactor;
    t->precision = 0;
    t->histogram = 1;
    t->rule = kTaskModeDefault;
  } else if (ch == 'R') {
    t->precision = t->precision ? 0 : 1;
  } else if (ctrl) {
    if (ch == '2')
      t->histogram = t->histogram ? 0 : 1;
    else
      t->histogram = t->histogram ? t->histogram - 1 : 1;
  } else if (ch == '2') {
    // '2' advances the mode word, wrapping past the maximum to 0; '1' steps back and wraps from 0
    // to the maximum.
    t->rule = t->rule >= kTaskModeMax ? 0 : t->rule + 1;
  } else {
    t->rule = t->rule == 0 ? kTaskModeMax : t->rule - 1;
  }
  if (!__drawGraphCursorCurve(c)) return 1;
  // The slice cell keeps no output between pulls: a fresh check pulls the curve again with the
  // task's new parameters.
  if (DrawLayer* a = __drawActive(c)) {
    bool skipped = true;
    {
      // The check and any rebuild run under the app lock. A result of kCheckRebuild or more
      // rebuilds the curve, and a result below 1 counts as nothing done.
      AppLockGuard lock;
      const int r = __drawLayerCheck(c, a);
      if (r >= kCheckRebuild && a->build) a->build(c, a);
      skipped = r < 1;
    }
    if (!skipped && c->panelWindow) c->panelWindow->repaint = kGwRedrawWhole;
  }
  __drawGraphRecalc(c);
  if (__drawGuiRunning()) {
    if (c->panelWindow) c->panelWindow->repaint = kGwRedrawWhole;
    gwRedrawAll();
  }
  return 1;
}

// Offers a key the graph does not use to the stream's peer view, passing forwarded as 1 so the
// peer's own forward stops there and a key never bounces back. A missing peer, the view itself, or
// a window whose state has any kPeerHidden bit gets nothing.
int forward(CellDraw* c, const gwInputEvent* event, int forwarded) {
  if (forwarded) return 0;
  CellDraw* peer = __cell_draw_of(__cell_peerFind(c));
  if (!peer || peer == c || !peer->gliph || !peer->gliph->window || (peer->gliph->window->state & kPeerHidden))
    return 0;
  DrawKindHead* k = __drawKindOf(__drawActive(peer));
  return k && k->event ? k->event(peer, event, 1) : 0;
}

// Most letters act only when no bit above the low sixteen of the key word is set; otherwise they
// break out and go to the peer. 'G' is consumed whatever the modifiers.
int charKey(CellDraw* c, const gwInputEvent* event, int forwarded) {
  const uint32_t e = event->key, ch = e & kGwKeyCharMask;
  const bool none = (e & ~kKeyLow) == 0;
  switch (ch) {
    case 'B':
      if (!none) break;
      __drawBindSync(c);
      __drawGraphPanelUpdatePart(c, kGraphPanelBind);
      return 1;
    case 'C':
      if (has(e, kGwKeyCtrl) && __drawGraphCopy(c)) return 1;
      break;
    case 'D':
      if (!none) break;
      c->axes.x.flags ^= kAxisWhole;
      {
        AppLockGuard lock;
        // The finish slot, which __drawGraphSlots sets to __drawGraphUpdate, recomputes the cursor
        // read-outs for the changed axis before the repaint.
        if (DrawLayer* a = __drawActive(c); a && a->finish) a->finish(c, a);
      }
      __drawGraphAxisX(c, &c->axes.x);
      __drawViewInvalidate(c->area, &c->cursor);
      __drawGraphPaint(c);
      return 1;
    case 'E':
      if (!none) break;
      __drawGraphShowCycle(c);
      return 1;
    case 'F':
      if (!none) break;
      __drawGraphFreeCursorSet(c, c->axes.cursorFollow ? 0 : 1);
      __drawGridPageRefreshOf(c->area);
      return 1;
    case 'G':
      if (none) Filter1DAdaptiveToggle(c);
      return 1;
    case 'I':
      if (!none) break;
      return 1;
    case 'M': {
      if (!none) break;
      uint32_t& f = c->axes.y.flags;
      // Cycles the two bar bits: none, first, second, then none again.
      if (!(f & (kAxisYBar1 | kAxisYBar2)))
        f |= kAxisYBar1;
      else if (f & kAxisYBar1)
        f = (f & ~kAxisYBar1) | kAxisYBar2;
      else
        f &= ~(kAxisYBar1 | kAxisYBar2);
      __drawGraphAxisY(c, &c->axes.y);
      __drawGraphPaint(c);
      return 1;
    }
    case 'O':
      if (!none) break;
      // The finish slot decides from coordinate mode whether the Y axis shows values or pixel
      // rows, so it is re-run here.
      c->graph.showCoords = c->graph.showCoords ? 0 : 1;
      {
        AppLockGuard lock;
        if (DrawLayer* a = __drawActive(c); a && a->finish) a->finish(c, a);
      }
      __drawViewInvalidate(c->area, &c->cursor);
      __drawGraphPaint(c);
      return 1;
    case 'Q':
      if (!none) break;
      Filter1DSelectNext(c);
      return 1;
    case 'S':
      if (!none) break;
      __drawGraphRangeKindToggle(c);
      return 1;
    case 'W':
      if (__drawCloseKey(c, e)) return 1;
      break;
    case '1':
    case '2':
    case 'R':
      if (has(e, kGwKeyShift)) break;
      return sliceKey(c, ch, e);
    default:
      break;
  }
  return forward(c, event, forwarded);
}

}  // namespace

// Returns kCheckNothing for a missing cell or layer and for a slice with no current task;
// otherwise it returns the exec result, raised to kCheckRebuild in the cached case below.
int __drawGraphCheck(Cell* cell, DrawLayer* layer, DrawViewState*) {
  CellDraw* c = __cell_draw_of(cell);
  if (!c || !layer) return kCheckNothing;
  const Cell2Dto1D* s = __cell_2Dto1D_of(layer->source);
  if (s && !s->current) {
    layer->data = nullptr;
    // The statistics list and the X axis flag are the cell's, shared by the views of every
    // source: a layer that never held anything still takes down what another one showed.
    __drawValueRangeReset(c);
    // No sample under the marker: the read-outs go blank instead of keeping another view's.
    if (layer == __drawActive(c)) c->cursor.x = c->cursor.y = c->cursor.value = -DBL_MAX;
    return kCheckNothing;
  }
  const int r = __cell_draw_exec(c, layer, nullptr);
  // A source brought back by Tab serves its curve from the cache, but leaving it cleared the
  // cell's sample counts: the curve is built again, or the plot says "EMPTY".
  if (r > kCheckSkip && r < kCheckRebuild && !c->sampleCount && layer->data) return kCheckRebuild;
  return r;
}

// Copies the statistics list as tab-separated name and value lines ending in CRLF. Returns 1 only
// when the clipboard took the text. Returns 0 for an unbound or empty list, for a window without a
// native handle, or for any exception, which is logged.
int __drawGraphCopy(CellDraw* c) {
  try {
    gwWindow* win = __drawGliphWindow(c);
    gWgt* list = c ? gWgtValid(c->statList) : nullptr;
    // The list keeps the rows of the last statistics it showed; it is bound only while the task
    // in view delivers statistics.
    if (!list || c->statBinding != list) return 0;
    wgtMListCtrl* ctrl = wgtMListCtrlOf(list);
    if (!win || !win->hwnd || !ctrl || !ctrl->rowCount || !ctrl->rows) return 0;
    // The list keeps its rows as a name and a value: one line each, the two parts by a tab.
    std::string text;
    for (int32_t i = 0; i < ctrl->rowCount; ++i) {
      const wgtMListRow& r = ctrl->rows[i];
      if (const char* name = r.cells[0].text.c_str()) text += name;
      text += '\t';
      if (const char* value = r.cells[1].text.c_str()) text += value;
      text += "\r\n";
    }
    if (text.empty()) return 0;
    ctrl->selected = nullptr;
    if (!plat::clipboardSetText(text)) return 0;
    return 1;
  } catch (...) {
    __clibError(kGraphCopyTag, kClibException);
    return 0;
  }
}

// The flag is set even without a curve or a running GUI. Rows and values map through y =
// (plotBottom + 4 - row) / pxPerY + yOrigin and its inverse; plotBottom 200, origin 0, pxPerY 2
// and value 10 give row 184. Turning it off puts the Y read-out back on the sample value, and
// turning it on keeps the current row and derives Y from it.
void __drawGraphFreeCursorSet(CellDraw* c, int on) {
  c->axes.cursorFollow = on ? 1 : 0;
  DrawCurve* k = __drawGraphCursorCurve(c);
  if (!k || !__drawGuiRunning()) return;
  const DrawGraphState& g = c->graph;
  k->cursorRow = c->cursor.py;
  if (!on) {
    c->cursor.y = c->cursor.value;
    c->cursor.py = static_cast<float>(g.plotBottom + 4.0 - (c->cursor.y - c->yOrigin) * g.pxPerY);
  } else if (g.pxPerY != 0.0) {
    c->cursor.py = k->cursorRow;
    c->cursor.y = (g.plotBottom + 4.0 - c->cursor.py) / g.pxPerY + c->yOrigin;
  }
  __drawViewInvalidate(c->area, &c->cursor);
  __drawGraphPaint(c);
}

// Cycles what the curve draws from line to points to both and back to line, and a curve drawing
// nothing starts at line. The low filter bits are cleared with it and the curve is unhidden.
void __drawGraphShowCycle(CellDraw* c) {
  DrawCurve* k = __drawGraphCursorCurve(c);
  if (!k) return;
  const uint32_t both = kFilter1DDrawLine | kFilter1DDrawPoints;
  const uint32_t f = k->interp.flags & both;
  const uint32_t next = (f == 0 || f == both) ? kFilter1DDrawLine : f == kFilter1DDrawLine ? kFilter1DDrawPoints : both;
  k->interp.flags = (k->interp.flags & ~(both | kFilter1DLowBits)) | next;
  k->hidden = 0;
  __drawGraphPanelUpdatePart(c, kGraphPanelCurve);
  __drawGraphPaint(c);
}

int __drawGraphEvent(CellDraw* c, const gwInputEvent* event, int forwarded) {
  if (!c || !event) return 0;
  // Without a cursor curve every event is consumed and nothing happens.
  if (!__drawGraphCursorCurve(c)) return 1;
  const uint32_t e = event->key, r = event->repeat;
  // The key code sits in the bits under kGwKeyCodeMask, shifted down by 8. A key with no code
  // falls through to the letter keys.
  const uint32_t code = (e & kGwKeyCodeMask) >> 8;
  const bool shift = has(e, kGwKeyShift), ctrl = has(e, kGwKeyCtrl);
  switch (code) {
    case kGwKeyNone:
      break;
    case kGwKeyF2:
      __stream_connectsToggle(c);
      return 1;
    case kGwKeyF3: {
      CellEvent ev{CellEventCode::Refresh};
      __cell_draw_command(c, __drawActive(c), &ev, kLevelNow);
      __drawViewInvalidate(c->area, &c->cursor);
      return 1;
    }
    case kGwKeyF10:
      __drawGraphRefresh(c);
      return 1;
    case kGwKeyTab:
      __board_cltNext(c->board, shift && ctrl ? 1 : 0);
      return 1;
    case kGwKeyPageUp:
    case kGwKeyUp:
      yShift(c, code, e, r, true);
      return 1;
    case kGwKeyPageDown:
    case kGwKeyDown:
      yShift(c, code, e, r, false);
      return 1;
    case kGwKeyLeft:
      markerKey(c, e, r, false);
      return 1;
    case kGwKeyRight:
      markerKey(c, e, r, true);
      return 1;
    case kGwKeyInsert:
      // Without Ctrl, or when the copy fails, Insert goes on to the letter keys.
      if (ctrl && __drawGraphCopy(c)) return 1;
      break;
    case kGwKeyPadAdd:
    case kGwKeyPadSubtract: {
      const bool in = code == kGwKeyPadAdd;
      // Shift zooms X when the layer holds data; plain or Ctrl zooms Y.
      if (shift) {
        if (layerState(c)) __drawGraphZoomStep(c, in ? 1 : 0);
      } else if (!has(e, kGwKeyAlt)) {
        yZoom(c, e, in);
      } else {
        // With Alt and without Shift these keys are not the graph's: the stream's other view
        // (an image zooms one axis by them) may take them.
        return forward(c, event, forwarded);
      }
      return 1;
    }
    default:
      return forward(c, event, forwarded);
  }
  return charKey(c, event, forwarded);
}

// Installs the graph slots on a layer whose kind carries a curve record and leaves other layers
// untouched.
void __drawGraphSlots(DrawLayer* layer) {
  DrawCurve* k = __drawCurveOf(__drawKindOf(layer));
  if (!k) return;
  layer->prepare = __drawGraphCheck;
  layer->build = __drawGraphBuild;
  layer->finish = __drawGraphUpdate;
  k->head.event = __drawGraphEvent;
  k->head.cursorShape = nullptr;
}
