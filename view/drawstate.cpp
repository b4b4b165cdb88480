// Layers and view states of a draw cell: the kind record and slots of a new pin, the view
// reset, the layer-kind set-up of the gliph, the switch between saved view states and the
// "Bind src" switch.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <new>

#include "app/app.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "util/numconv.h"
#include "view/drawarea.h"
#include "view/drawcurve.h"
#include "view/graph.h"
#include "view/imagegeom.h"
#include "view/imageinput.h"

namespace {

Cell* consumerOf(DrawLayer* layer) { return layer && layer->pin ? layer->pin->consumer : nullptr; }

Cell* sourceDescCell(Cell* from) {
  int guard = 0;
  for (Cell* c = from; c && guard < 1024; c = c->source, ++guard)
    if (c->desc) return c;
  return nullptr;
}

// The kind records of a group, first to last (the port's layers of one kind).
template <typename F>
void forEachKind(DrawGroup& g, F fn) {
  int guard = 0;
  for (DrawKindHead* k = g.first; k && guard < 1024; ++guard) {
    fn(k);
    DrawLayer* next = k->layer ? k->layer->sameNext : nullptr;
    k = __drawKindOf(next);
  }
}

DrawKindHead* firstKindOf(Port* port, uint32_t type) {
  for (Pin* p = port ? port->pins : nullptr; p; p = p->portNext)
    if (p->data.type == type) return __drawKindOf(&p->data);
  return nullptr;
}

int imagePrepare(Cell* cell, DrawLayer* layer, DrawViewState*) {
  CellDraw* c = __cell_draw_of(cell);
  if (!c) return kCheckNothing;
  const float size[2] = {static_cast<float>(c->gliphW), static_cast<float>(c->gliphH)};
  const int r = __drawImageCheck(c, layer, size);
  // What is ready to be drawn asks for a repaint of the gliph's window.
  if (r >= kCheckSkip && c->panelWindow && __drawGuiRunning()) c->panelWindow->repaint = kGwRedrawWhole;
  return r;
}

int imageFinish(Cell* cell, DrawLayer*) {
  __drawImageUpdate(__cell_draw_of(cell));
  return 1;
}

void gliphMove(CellDraw* c, float x, float y) {
  if (gWgt* g = gWgtValid(c->gliph)) gWgtMoveTo(g, x, y);
}

uint32_t visibleSamples(const CellDraw* c) {
  const double n = std::ceil(static_cast<double>(c->gliphW) * c->saved.scaleX[0]);
  return n >= 4294967295.0 ? 0xffffffffu : satTrunc<uint32_t>(n);
}

void renderRule1(CellDraw* c, DrawLayer* layer) {
  const int r = __drawLayerCheck(c, layer);
  const bool active = layer == __drawActive(c);
  if (r >= kCheckRebuild) {
    if (layer->build) layer->build(c, layer);
    if (active && layer->finish) layer->finish(c, layer);
  } else if (r >= 1 && active && layer->finish) {
    layer->finish(c, layer);
  }
}

}  // namespace

int __drawLayerCheck(CellDraw* c, DrawLayer* layer) {
  if (!c || !layer || !layer->prepare) return kCheckNothing;
  return layer->prepare(c, layer, &c->live);
}

// ---------------------------------------------------------------- kind records and slots

int __drawLayerKindInit(DrawLayer* layer) {
  if (!layer) return 0;
  __drawLayerKindFree(layer);
  CellDraw* c = __cell_draw_of(consumerOf(layer));
  DrawKindHead* head = nullptr;
  if (layer->type == kPinImage) {
    auto* g = new (std::nothrow) ImageGeometry();
    if (!g) return 0;
    __geom_params_reset(c, &g->defaults);
    g->head.geometry = &g->defaults.geom;
    g->head.rgba = &g->defaults.rgba;
    g->tex.holder = c;
    layer->textures = &g->tex;
    head = &g->head;
  } else {
    auto* k = new (std::nothrow) DrawCurve();
    if (!k) return 0;
    Filter1DViewInit(k, c);
    head = &k->head;
  }
  head->layer = layer;
  head->cell = c;
  layer->kind = head;
  return 1;
}

void __drawLayerKindFree(DrawLayer* layer) {
  if (!layer || !layer->kind) return;
  auto* head = static_cast<DrawKindHead*>(layer->kind);
  if (layer->type == kPinImage) {
    auto* g = reinterpret_cast<ImageGeometry*>(head);
    // A pin whose consumer has gone (the board frees its cells before its connections) keeps a
    // stale holder: its textures go through the shared context instead.
    if (!layer->pin || !layer->pin->consumer) g->tex.holder = nullptr;
    if (g->tex.count && __drawGuiRunning()) __drawImageTexRelease(g->tex.holder, &g->tex);
    delete g;
  } else {
    Filter1DViewFree(head);
  }
  layer->kind = nullptr;
  layer->textures = nullptr;
}

void __drawLayerSlotsImage(DrawLayer* layer) {
  ImageGeometry* g = __drawImageOf(layer);
  if (!g) return;
  CellDraw* c = g->head.cell;
  __drawImageLayerInit(g, c);
  int32_t size[2];
  if (__drawImageSourceSize(g, size)) __drawImageGeometry(g, size[0], size[1]);
  // The picture starts centred in the gliph, by its displayed size.
  __drawImageCentring(g, c);
  layer->prepare = imagePrepare;
  layer->build = __drawImageTexturesCreate;
  layer->finish = imageFinish;
  g->head.event = __drawImageEvent;
  g->head.cursorShape = __drawImageCursorShape;
  if (gWgt* w = c ? gWgtValid(c->gliph) : nullptr) {
    if (!w->mouse || w->mouse == kGwMouseNever || w->mouse == __cb_image_cursor) __drawImageMouseOpsSet(w, 1);
    w->wheel = __cb_image_wheel;
  }
}

void __drawLayerSlotsGraph(DrawLayer* layer) {
  if (!layer) return;
  __drawGraphSlots(layer);
  // A view that shows curves gets its graph panel (an image view's spare pin of the input
  // does not count).
  if (layer->pin && !layer->disabled) __drawGraphPanelAttach(__cell_draw_of(layer->pin->consumer));
}

// ---------------------------------------------------------------- view fields

void __drawViewReset(CellDraw* c) {
  if (!c) return;
  DrawSavedBlock& s = c->saved;
  s.zoom = 1.0f;
  s.scrollX = s.scrollY = 0;
  s.viewWord = 0;
  for (uint32_t& w : s.viewWords) w = 0;
  s.scaleX[0] = s.scaleX[1] = 1.0;
  c->yScale[0] = c->yScale[1] = 1.0;
  s.firstSample = 0;
  s.viewPos = 0.0;
  c->graphScale = 0;
  s.zoomCode[0] = s.zoomCode[1] = 1;
  __cell_draw_scale_reset(c);
}

static void __drawGroupHiddenSet(DrawGroup* group) {
  if (!group) return;
  uint32_t hidden = 1;
  forEachKind(*group, [&](DrawKindHead* k) {
    if (!k->hidden) hidden = 0;
  });
  group->allHidden = hidden;
}

void __drawViewLayerSetup(CellDraw* c) {
  DrawLayer* a = __drawActive(c);
  DrawKindHead* k = __drawKindOf(a);
  if (!c || !k) return;
  c->range = k->range;
  if (c->area) c->area->rangeInUse = c->range;
  __drawSelLineOff(c);
  if (a->type != kPinImage) {
    c->image.current = nullptr;
    c->curve.current = c->curve.lastCurrent = k;
    if (gWgt* g = c->gliph) {
      g->cursor = g->cursorAlt = gwCursorGet(kGwCursorIBeam);
      // The marker follows the pointer also without a button, after an empty view too.
      g->flags |= kGwDragHoverMoves;
    }
    __drawGraphLayerSetup(c);
    return;
  }
  c->curve.lastCurrent = c->curve.current;
  c->curve.current = nullptr;
  c->image.current = c->image.lastCurrent = k;
  c->axes.y.flags &= ~kAxisValues;  // a picture's Y counts rows
  if (gWgt* g = c->gliph) {
    void* arrow = gwCursorGet(kGwCursorArrow);
    g->cursor = g->cursorAlt = arrow;
    // The image's mouse and wheel back, also after a curve layer or an empty view had the gliph
    // (pan mode, while the space bar is held, is left as it is).
    if (g->mouse != __cb_image_cursor && g->mouse != __drawImagePanMotion) __drawImageMouseOpsSet(g, 1);
    g->wheel = __cb_image_wheel;
    g->flags |= kGwDragHoverMoves;
  }
  ImageGeometry* g = __drawImageOf(k);
  if (g->head.geometry) {
    c->scaleXf = static_cast<float>(g->head.geometry->scaleX);
    c->scaleYf = static_cast<float>(g->head.geometry->scaleY);
  }
  __drawImageAxisPrepare(&c->axes);
  c->axes.x.origin = g->originX;
  c->axes.y.origin = g->originY;
  // Curves of the same view are still drawn behind the picture, at the zoom of this gliph.
  if (c->curve.lastCurrent) __drawGraphZoomSet(c, __graphZoomCode(c));
}

static void __drawStateApply(CellDraw* c, DrawLayer* active, DrawLayer* first) {
  if (!c) return;
  c->layers = first;
  c->live.active = active;
  Cell* src = active ? active->source : nullptr;
  c->stream = src ? src->stream : nullptr;
  Cell* d = sourceDescCell(src);
  c->desc = d ? d->desc : nullptr;
  __drawViewLayerSetup(c);
  Port* port = first && first->pin ? first->pin->port : nullptr;
  c->image.first = c->image.lastCurrent = firstKindOf(port, kPinImage);
  __drawGroupHiddenSet(&c->image);
  c->curve.first = c->curve.lastCurrent = firstKindOf(port, kPinCurve);
  __drawGroupHiddenSet(&c->curve);
}

void __drawViewClear(CellDraw* c, int release) {
  if (!c) return;
  AppLockGuard lock;
  c->sampleCount = 0;
  c->visibleCount = 0;
  if (!release) return;
  forEachKind(c->image, [c](DrawKindHead* k) {
    if (ImageGeometry* g = __drawImageOf(k)) __drawImageTexRelease(c, &g->tex);
  });
}

// A fresh set for a view shown for the first time. What the old one held (objects, undo ring,
// select box) was handed over with the view left, whose saved block ends it, or ended already.
static void __drawObjectsInit(CellDraw* c) {
  if (!c) return;
  SobjSet& s = c->saved.objects;
  s = SobjSet{};
  s.owner = c;
  s.enabled = 1;
  s.style = &c->style;
  s.undoWord = 0;
  __drawSobj().undoRingInit(&s);
}

// ---------------------------------------------------------------- view states

DrawSavedBlock* __drawPortSaved(Port* port, int make) {
  if (!port) return nullptr;
  auto* blk = static_cast<DrawSavedBlock*>(port->own.ext);
  if (!blk && make) {
    blk = new (std::nothrow) DrawSavedBlock();
    port->own.ext = blk;
  }
  return blk;
}

void __drawViewStateFree(DrawViewState* view) {
  if (!view) return;
  // A source closed while another one is shown takes the objects it kept along.
  if (auto* blk = static_cast<DrawSavedBlock*>(view->ext); blk && blk->saved && __drawGuiRunning())
    __drawSobj().detachAll(&blk->objects, 1);
  delete static_cast<DrawSavedBlock*>(view->ext);
  view->ext = nullptr;
}

namespace {

// The objects of a view state, their widgets and their undo ring, have one holder at a time:
// the cell while the state is shown, the port's saved block while it is not. The copy left
// behind by a hand-over keeps nothing of them, so that each is ended once, by its holder.
void disownObjects(SobjSet* s) {
  SobjSet empty{};
  empty.owner = s->owner;
  empty.enabled = s->enabled;
  empty.style = s->style;
  *s = empty;
}

}  // namespace

static void __drawStateObjectsRestore(CellDraw* c, Port* port) {
  if (!c) return;
  DrawSavedBlock* blk = __drawPortSaved(port, 0);
  const DrawSobjOps& ops = __drawSobj();
  if (blk && blk->saved) {
    if (c->saved.objects.enabled) ops.widgetsShow(&c->saved.objects, 0);
    const SobjSet& next = blk->objects;
    if (!(next.enabled && next.current && next.mode >= kSobjModeBoxShown)) ops.selboxHide(&c->saved.objects);
    c->saved = *blk;
    disownObjects(&blk->objects);
    if (c->saved.objects.enabled) {
      ops.widgetsShow(&c->saved.objects, 1);
      ops.selboxUpdate(&c->saved.objects);
    }
    gliphMove(c, c->saved.gliphX, c->saved.gliphY);
    c->visibleCount = visibleSamples(c);
    if (DrawCurve* k = __drawCurveOf(c->curve.current)) c->scaleXf = k->scale;
    return;
  }
  c->saved.saved = 1;
  gliphMove(c, c->gliphX0, c->gliphY0);
  ops.widgetsShow(&c->saved.objects, 0);
  ops.selboxHide(&c->saved.objects);
  __drawObjectsInit(c);
  __drawViewReset(c);
  c->saved.graphState = 3;
  if (c->stream && c->stream->input) {
    c->saved.yMin = 0.0;
    c->saved.yMax = 1.0;
    c->yOrigin = 0.0;
    c->yScale[0] = c->yScale[1] = 1.0;
  }
}

namespace {

// The cell's own records again, nothing shown (a view state left for none).
void emptyView(CellDraw* c) {
  const bool release = __drawGuiRunning() && c->gliph;
  {
    AppLockGuard lock;
    if (DrawLayer* a = __drawActive(c)) a->data = nullptr;
    c->cursor = DrawCursor{};
    for (double& m : c->markers) m = -DBL_MAX;
    c->markerScale[0] = c->markerScale[1] = 1.0;
    __drawAxisStateInit(&c->axes);
  }
  __drawViewClear(c, release);
  __drawSelLineOff(c);
  if (__drawGuiRunning()) __drawSobj().selboxHide(&c->saved.objects);
  if (c->stream && c->stream->draw == c) c->stream->draw = nullptr;
  c->stream = nullptr;
  c->live.active = nullptr;
  c->image.current = c->image.lastCurrent = nullptr;
  c->curve.current = c->curve.lastCurrent = nullptr;
  c->desc = nullptr;
  c->range = c->ownRange;
  if (c->area) c->area->rangeInUse = c->area->current == c ? c->range : c->area->ownRange;
  if (gWgt* g = c->gliph) {
    g->flags = 0;
    g->cursor = g->cursorAlt = gwCursorGet(kGwCursorArrow);
    g->press = g->command = nullptr;
    g->wheel = nullptr;
    gWgtMouseCallbackSet(g, nullptr);
  }
  c->port = nullptr;
  c->viewKey = 0;
  c->layers = nullptr;
  c->image.first = c->curve.first = nullptr;
  __drawViewReset(c);
  if (release) __drawViewRefresh(c, kLevelMark);
}

}  // namespace

void __drawEmptyView(CellDraw* c) {
  if (c) emptyView(c);
}

int __cell_draw_StateSelect(Cell* cell, Port* next) {
  CellDraw* c = __cell_draw_of(cell);
  if (!c) return 0;
  Port* prev = c->port;
  bool handedOver = false;
  if (prev) {
    // A drawing under way belongs to the picture being left: it ends as with Escape, so the
    // objects kept with that view take clicks again when it comes back.
    if (next != prev && c->input.active) __drawImageObjectCommit(c, kObjectEnd);
    if (c->saved.saved) {
      if (DrawSavedBlock* blk = __drawPortSaved(prev, 1)) {
        *blk = c->saved;
        handedOver = true;
        if (c->gliph) {
          blk->gliphX = c->gliph->x;
          blk->gliphY = c->gliph->y;
        }
      }
    }
    prev->own.active = c->live.active;
    __drawViewClear(c, __drawGuiRunning() && c->gliph);
  }
  if (next) {
    DrawViewState* v = next->view ? next->view : &next->own;
    __drawStateApply(c, v->active, next->pins ? &next->pins->data : nullptr);
    c->viewKey = next->tag ? next->tag->serial : 0;
    c->port = next;
    gwWindow* win = __drawGliphWindow(c);
    if (c->gliph && win && win->width > 0 && win->height > 0) {
      c->projOffset = 0;
      c->projX = 2.0f * c->gliph->w / win->width;
      c->projY = (win->height - c->gliph->h) / win->height;
      c->projYNeg = -c->projY;
    }
    __drawStateObjectsRestore(c, next);
    if (!c->gliph) return 1;
    {
      AppLockGuard lock;
      for (Pin* p = next->pins; p; p = p->portNext)
        if (!p->data.disabled) renderRule1(c, &p->data);
    }
    if (c->panelWindow) c->panelWindow->repaint = kGwRedrawWhole;
    __drawViewRefresh(c, kLevelMark);
    return 1;
  }
  if (!prev) return 1;
  emptyView(c);
  if (handedOver) disownObjects(&c->saved.objects);
  return 1;
}

void __drawBindSync(CellDraw* c) {
  if (!c) return;
  Cell* bound = c->stream ? c->stream->draw : nullptr;
  CellDraw* b = bound != c ? __cell_draw_of(bound) : nullptr;
  auto paint = [](CellDraw* d) {
    gwWindow* win = __drawGliphWindow(d);
    if (!__drawGuiRunning() || !win || !gwWindowMakeCurrent(win)) return;
    gwWindowPaint(win);
    gwWindowPresent(win);
  };
  if (!c->axes.bindSrc) {
    auto on = [](CellDraw* d) {
      d->axes.bindSrc = 1;
      for (AxisRecord* a : {&d->axes.x, &d->axes.y}) {
        if (!(a->flags & kAxisBind)) {
          a->savedFlags &= ~kAxisBind;
          a->flags |= kAxisBind;
        }
      }
    };
    on(c);
    if (c->curve.current) {
      AppLockGuard lock;
      if (DrawLayer* a = __drawActive(c); a && a->finish) a->finish(c, a);
    }
    paint(c);
    if (b) {
      on(b);
      paint(b);
    }
    return;
  }
  auto off = [](CellDraw* d) {
    d->axes.bindSrc = 0;
    bool changed = false;
    for (AxisRecord* a : {&d->axes.x, &d->axes.y}) {
      const uint32_t want = (a->flags & ~kAxisBind) | (a->savedFlags & kAxisBind);
      changed |= want != a->flags;
      a->flags = want;
    }
    return changed;
  };
  if (off(c)) paint(c);
  if (b && off(b)) paint(b);
}
