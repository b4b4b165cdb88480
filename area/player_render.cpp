// Frame rendering: the look of the views while a source plays, the per-frame check of the
// layers, and the renderers: the window-timer ones that the steps call on the GUI thread, the
// handlers of the draw message that the timer thread's steps send, and the seek renderer.
#include <GL/gl.h>

#include "app/app.h"
#include "graph/board.h"
#include "graph/cell.h"
#include "area/area.h"
#include "area/page.h"
#include "area/readout.h"
#include "area/player.h"
#include "area/rulers.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "view/drawarea.h"

namespace {

constexpr int kSelBoxPivot = 10;
constexpr int kSelBoxLabel = 11;
constexpr uint32_t kModeWhole = 5;  // above this the select box frames the object

bool playingNow() { return AppState.tick.source.load() != nullptr; }
bool delayPending() { return AppState.tick.delayTimer != 0; }

gwWindow* windowOf(CellDraw* d) { return d ? __drawGliphWindow(d) : nullptr; }

// The peers of a draw cell: other peer draw cells fed by its stream's input cell on its
// connection. `all` keeps disabled pins too.
template <typename F>
void forEachPeer(CellDraw* d, bool all, F fn) {
  Stream* st = d ? d->stream : nullptr;
  Cell* input = st ? st->input : nullptr;
  if (!input) return;
  Connection* tag = d->curPort ? d->curPort->tag : nullptr;
  for (Pin* p = input->pins; p;) {
    Pin* next = p->next;
    CellDraw* peer = __cell_draw_of(p->consumer);
    if (peer && peer != d && (peer->flags & kCellPeer) && p->tag == tag && (all || !p->data.disabled))
      fn(peer, &p->data);
    p = next;
  }
}

// The curve views of the stream's slice cell on the view's connection: the profile or the
// statistics of an object over the picture sample the frame the view shows.
template <typename F>
void forEachSliceView(CellDraw* d, F fn) {
  Stream* st = d ? d->stream : nullptr;
  Cell* slice = st ? st->slice : nullptr;
  if (!slice || slice == d || !d->curPort) return;
  Connection* tag = d->curPort->tag;
  for (Pin* p = slice->pins; p;) {
    Pin* next = p->next;
    CellDraw* view = __cell_draw_of(p->consumer);
    if (view && view != d && (view->flags & kCellPeer) && p->tag == tag && !p->data.disabled &&
        __drawActive(view) == &p->data)
      fn(view, &p->data);
    p = next;
  }
}

// Samples the slice cell again for the frame now shown and paints each curve view that took it.
void sliceViewsRender(CellDraw* d) {
  forEachSliceView(d, [](CellDraw* view, DrawLayer* l) {
    int state;
    {
      AppLockGuard lock;
      // The slice cell's block holds the samples of the frame before, for the same rectangle:
      // the reader would serve them again as cached.
      __cell_pinInvalidate(view, 0);
      state = __drawLayerCheck(view, l);
      if (state >= kCheckRebuild && l->build) l->build(view, l);
      if (state >= kCheckSkip && l->finish) l->finish(view, l);
    }
    if (state >= kCheckSkip && AppGuiRunning.load()) __drawGliphRedraw(view, kLevelNow);
  });
}

// A widget drawn at once, under its own projection.
void drawNow(gWgt* w) {
  if (!w || w->hidden || !w->visible || !w->draw) return;
  __drawWidgetProjection(w);
  w->draw(w);
  glLoadIdentity();
}

void inactiveSet(gWgt* w, int32_t on) {
  if (w) w->hidden = on;
}

void overlaysInactive(CellDraw* d, int32_t on) {
  SobjSet& o = d->saved.objects;
  int guard = 0;
  for (gWgt* w = o.first; w && guard < 100000; w = reinterpret_cast<gWgt*>(w->link.next), ++guard) {
    inactiveSet(w, on);
    if (w == o.last) break;
  }
  if (o.selBox[0])
    for (gWgt* w : o.selBox) inactiveSet(w, on);
}

void gliphDraw(CellDraw* d) {
  if (gWgt* g = gWgtValid(d->gliph); g && g->draw) {
    g->draw(g);
    glLoadIdentity();
  }
}

// The chained widgets behind the select-box frame, those shown only with `shownOnly`.
void frameChainDraw(gWgt* frame, bool shownOnly) {
  __drawWidgetProjection(frame);
  for (gWgt* w = frame; w; w = w->chainNext)
    if (w->draw && (!shownOnly || (w->visible && !w->hidden))) w->draw(w);
  glLoadIdentity();
}

enum class Overlay { Plain, Kind2 };

// Vector objects over a frame (only while the delayed-action timer pends, or `always`), and the
// select box of the current object.
void overlaysDraw(CellDraw* d, Overlay form, bool objects, bool selBox) {
  SobjSet& o = d->saved.objects;
  if (objects) {
    if (o.enabled && o.first) {
      int guard = 0;
      for (gWgt* w = o.first; w && guard < 100000; w = reinterpret_cast<gWgt*>(w->link.next), ++guard) {
        drawNow(w);
        if (w == o.last) break;
      }
    }
    if (o.mode == kSobjModePivotShown) drawNow(o.selBox[kSelBoxPivot]);
    if (gWgt* frame = o.selBox[0]; frame && frame->visible) frameChainDraw(frame, false);
  }
  if (!selBox) return;
  const bool has = form == Overlay::Kind2 ? o.currentWidget != nullptr : o.current != nullptr;
  if (!has || o.mode <= kModeWhole) return;
  if (gWgt* frame = o.selBox[0]; frame && frame->visible && !frame->hidden) frameChainDraw(frame, true);
  if (form == Overlay::Kind2) {
    drawNow(o.selBox[kSelBoxLabel]);
    if (o.mode == kSobjModePivotShown) drawNow(o.selBox[kSelBoxPivot]);
  }
}

void lensDraw(CellDrawArea* a, bool testShown) {
  gWgt* lens = a ? a->lensWidget : nullptr;
  if (!lens || !lens->draw) return;
  if (testShown && (lens->hidden || !gWgtShown(lens))) return;
  lens->draw(lens);
  glLoadIdentity();
}

// The value read-out drawn into the frame: a played frame repaints neither the window nor its
// pages.
void valueNow(CellDraw* d) {
  if (d->area) __drawValueUpdateNow(d->area, &d->cursor);
}

struct KindRule {
  bool needsWindow;
  bool update;      // threaded: update after build
  bool value;       // the value read-out
  bool lens;        // the lens widget
  Overlay overlay;
};

// file-local: this file's table of its own kinds
constexpr KindRule kKinds[4] = {
    {.needsWindow = false, .update = false, .value = false, .lens = false, .overlay = Overlay::Plain},
    {.needsWindow = true, .update = true, .value = true, .lens = false, .overlay = Overlay::Plain},
    {.needsWindow = false, .update = false, .value = false, .lens = true, .overlay = Overlay::Kind2},
    {.needsWindow = true, .update = true, .value = true, .lens = true, .overlay = Overlay::Plain},
};

// Steps 2 to 5 of a renderer: gliph, overlays, the kind's extras, the swap.
void frameDraw(CellDraw* d, const KindRule& k) {
  gwWindow* win = windowOf(d);
  if (!win || !gwWindowMakeCurrent(win)) return;
  gliphDraw(d);
  if (delayPending()) overlaysDraw(d, k.overlay, true, true);
  if (k.value) valueNow(d);
  if (k.lens) lensDraw(d->area, false);
  const PlayerFrameWidgets page = __playerFrameWidgetsFor(d);
  gWgt* const widgets[] = {page.frame, page.slider};
  gwWindow* pageWin = nullptr;
  for (gWgt* w : widgets) {
    if (!w) continue;
    if (w->window == win) drawNow(w);
    else pageWin = w->window;
  }
  gwWindowPresent(win);
  if (pageWin && gwWindowMakeCurrentIfDrawable(pageWin)) {
    for (gWgt* w : widgets)
      if (w && w->window == pageWin) drawNow(w);
    gwWindowPresent(pageWin);
  }
}

void peerGliphNow(CellDraw* p) {
  gwWindow* win = windowOf(p);
  if (!win || !gwWindowMakeCurrent(win)) return;
  gliphDraw(p);
  gwWindowPresent(win);
}

void windowRender(CellDraw* d, const KindRule& k) {
  if (!d || (k.needsWindow && !windowOf(d))) return;
  if (!__drawPlayFramePrepare(d)) return;
  frameDraw(d, k);
  sliceViewsRender(d);
}

// The handler of the draw message: the timer thread checked the layers under the lock and now
// waits for this to return.
void threadedRender(const KindRule& k) {
  auto* d = static_cast<CellDraw*>(AppState.tick.target);
  if (!d) return;
  if (DrawLayer* l = __drawActive(d); l && l->build) {
    const int built = l->build(d, l);
    if (k.update && l->finish) l->finish(d, l);
    if (built && (!k.needsWindow || windowOf(d))) frameDraw(d, k);
  }
  forEachPeer(d, false, [&](CellDraw* p, DrawLayer* l) {
    if (!l->data || !l->build || !l->build(p, l)) return;
    if (k.needsWindow && !windowOf(p)) return;
    if (k.update && l == __drawActive(p) && l->finish) l->finish(p, l);
    frameDraw(p, k);
  });
  sliceViewsRender(d);
}

}  // namespace

static void __drawPlayLookSet(CellDrawArea* a, int hide) {
  if (!a || !a->lensWidget) return;
  a->lensWidget->hidden = hide;
  for (int slot : {kRulerH, kRulerV}) {
    gWgt* r = a->rulers[slot];
    if (!r) continue;
    if (r->kind == kRulerFixedH || r->kind == kRulerFixedV) r->flags &= ~kRulerMoveFlags;
    else r->hidden = 1;
  }
}

static void __drawPlayLookReset(CellDrawArea* a) {
  if (!a || !a->lensWidget) return;
  a->lensWidget->hidden = 0;
  for (int slot : {kRulerH, kRulerV}) {
    gWgt* r = a->rulers[slot];
    if (!r) continue;
    r->hidden = 0;
    if (!(r->flags & kRulerMoveFlags)) r->flags |= kRulerMoveFlags;
  }
}

void __drawPlayPrepare(CellDraw* d, int hideLens) {
  if (!d) return;
  if (d->area) {
    __drawPlayLookSet(d->area, hideLens);
    overlaysInactive(d, 1);
  }
  forEachPeer(d, false, [](CellDraw* p, DrawLayer*) {
    if (!p->area) return;
    __drawPlayLookSet(p->area, 1);
    overlaysInactive(p, 1);
    if (AppGuiRunning.load()) peerGliphNow(p);
  });
}

void __drawPlayReset(CellDraw* d) {
  if (!d) return;
  __drawPlayLookReset(d->area);
  overlaysInactive(d, 0);
  forEachPeer(d, true, [](CellDraw* p, DrawLayer*) {
    __drawPlayLookReset(p->area);
    overlaysInactive(p, 0);
  });
}

// The step cleared the source's data word only: the frame read last is held in the blocks the
// cells below the source fill, which the pin invalidation clears for the view and its peers.
void __drawPlayPrepareLocked(CellDraw* d) {
  DrawLayer* l = __drawActive(d);
  if (!l) return;
  __cell_pinInvalidate(d, 0);
  if (__drawLayerCheck(d, l) < kCheckDraw) return;
  forEachPeer(d, false, [](CellDraw* p, DrawLayer* pl) { __drawLayerCheck(p, pl); });
}

int __drawPlayFramePrepare(CellDraw* d) {
  AppLockGuard lock;
  DrawLayer* l = __drawActive(d);
  if (!l) return 0;
  __cell_pinInvalidate(d, 0);
  const int state = __drawLayerCheck(d, l);
  if (state < kCheckSkip) return 0;
  if (state >= kCheckRebuild && l->build) l->build(d, l);
  if (l == __drawActive(d) && l->finish) l->finish(d, l);
  if (gwWindow* win = windowOf(d)) win->repaint = kGwRedrawWhole;
  forEachPeer(d, false, [](CellDraw* p, DrawLayer* pl) {
    const int s = __drawLayerCheck(p, pl);
    if (s < kCheckSkip) return;
    if (s >= kCheckRebuild && pl->build) pl->build(p, pl);
    if (pl == __drawActive(p) && pl->finish) pl->finish(p, pl);
    peerGliphNow(p);
  });
  return 1;
}

void __drawPlayStep(CellDraw* d) { windowRender(d, kKinds[0]); }
void __drawRenderKind1(CellDraw* d) { windowRender(d, kKinds[1]); }
void __drawRenderKind2(CellDraw* d) { windowRender(d, kKinds[2]); }
void __drawRenderKind3(CellDraw* d) { windowRender(d, kKinds[3]); }

void __drawPlayRender0() { threadedRender(kKinds[0]); }
void __drawPlayRender() { threadedRender(kKinds[1]); }
void __drawPlayRender2() { threadedRender(kKinds[2]); }
void __drawPlayRender3() { threadedRender(kKinds[3]); }

void __drawRenderMain(CellDraw* d) {
  if (!d || !__drawPlayFramePrepare(d)) return;
  gwWindow* win = windowOf(d);
  if (!win || !gwWindowMakeCurrent(win)) return;
  gliphDraw(d);
  const bool plays = playingNow();
  overlaysDraw(d, Overlay::Kind2, !plays || delayPending(), !plays);
  valueNow(d);
  lensDraw(d->area, true);
  gwWindowPresent(win);
  sliceViewsRender(d);
}

void __drawPlaySliceRender(CellDraw* d) { sliceViewsRender(d); }

void __drawPlayRedrawSource(CellDraw* d) {
  auto redraw = [](CellDraw* c) {
    {
      // The renderers of the kinds without the value leave the cursor's value at the frame
      // played before: the read-outs take it for the frame shown now.
      AppLockGuard lock;
      if (DrawLayer* l = __drawActive(c); l && l->finish) l->finish(c, l);
    }
    if (c->area) __drawViewInvalidate(c->area, &c->cursor);
    gwWindow* win = windowOf(c);
    if (win && AppGuiRunning.load() && gwWindowMakeCurrent(win)) {
      gwWindowPaint(win);
      gwWindowPresent(win);
    }
  };
  if (!d) return;
  redraw(d);
  forEachPeer(d, false, [&](CellDraw* p, DrawLayer*) { redraw(p); });
}
