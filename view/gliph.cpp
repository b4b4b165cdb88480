// The drawing gliph: the widget a draw cell paints its layers in, its size, and the redraws
// that every view event ends with, down to the whole-window redraws that paint the canvas,
// the gliph, the vector objects, the rulers and the lens in one pass.
#include <GL/gl.h>

#include <cmath>

#include "app/app.h"
#include "app/panel/gui.h"
#include "graph/services.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "util/numconv.h"
#include "view/drawarea.h"
#include "view/graph.h"
#include "view/imageinput.h"
#include "view/imagegeom.h"

namespace {

constexpr uint32_t kGliphStyle = kGwSelectorPlain | kGwStyleFree;
constexpr float kGliphMinSide = 10.0f;
constexpr uint32_t kGliphHoverMoves = 0x10000;  // the toolkit passes moves without a button held
constexpr uint32_t kRulerJoinedH = 515, kRulerJoinedV = 517;

void storeSize(CellDraw* c) {
  c->gliphW = satTrunc<int32_t>(c->gliph->w);
  c->gliphH = satTrunc<int32_t>(c->gliph->h);
}

bool playing() { return AppState.tick.source.load() != nullptr; }
bool delayPending() { return AppState.tick.delayTimer != 0; }

// One widget under its own projection, then the model-view matrix back to identity.
void drawWidget(gWgt* w) {
  if (!w || !w->draw) return;
  __drawWidgetProjection(w);
  w->draw(w);
  glLoadIdentity();
}

bool shown(const gWgt* w) { return w && gWgtShown(w); }

void objectsDraw(CellDraw* c) {
  SobjSet& s = c->saved.objects;
  if (!s.enabled || !s.first) return;
  int guard = 0;
  // Object widgets are siblings in the window's widget list, not a chain.
  for (gWgt* w = s.first; w && guard < 100000; w = reinterpret_cast<gWgt*>(w->link.next), ++guard) {
    if (shown(w)) drawWidget(w);
    if (w == s.last) break;
  }
  if (s.mode == kSobjModePivotShown && shown(s.selBox[10])) drawWidget(s.selBox[10]);
  if (gWgt* frame = s.selBox[0]; frame && frame->visible) {
    __drawWidgetProjection(frame);
    for (gWgt* w = frame; w; w = w->chainNext)
      if (w->draw) w->draw(w);
    glLoadIdentity();
  }
}

void currentObjectDraw(CellDraw* c) {
  SobjSet& s = c->saved.objects;
  if (playing() || !s.current || s.mode < kSobjModeBoxShown) return;
  if (gWgt* frame = s.selBox[0]; shown(frame)) {
    __drawWidgetProjection(frame);
    for (gWgt* w = frame; w; w = w->chainNext)
      if (shown(w) && w->draw) w->draw(w);
    glLoadIdentity();
  }
  if (shown(s.selBox[11])) drawWidget(s.selBox[11]);
  if (s.mode == kSobjModePivotShown && shown(s.selBox[10])) drawWidget(s.selBox[10]);
}

void rulersDraw(CellDrawArea* a) {
  if (!a->lensWidget) return;
  const struct {
    gWgt* first;
    gWgt* second;
    uint32_t joined;
  } pairs[2] = {{a->rulers[kRulerH], a->rulers[kRulerH2], kRulerJoinedH},
                {a->rulers[kRulerV], a->rulers[kRulerV2], kRulerJoinedV}};
  for (const auto& p : pairs) {
    if (!p.first) continue;
    if (p.first->kind == p.joined) {
      drawWidget(p.first);
      continue;
    }
    if (!playing()) drawWidget(p.first);
    drawWidget(p.second);
  }
}

enum class Variant { Plain, Alt, Objects };

void windowRedraw(CellDraw* c, Variant v) {
  gwWindow* win = __drawGliphWindow(c);
  if (!win || !gwWindowMakeCurrent(win)) return;
  CellDrawArea* a = c->area;
  if (a && a->canvas) drawWidget(a->canvas);
  if (c->gliph) {
    if (c->gliph->draw) c->gliph->draw(c->gliph);
    glLoadIdentity();
  }
  const bool objects = v == Variant::Alt || !playing() || delayPending();
  if (objects) objectsDraw(c);
  if (v != Variant::Alt) currentObjectDraw(c);
  if (a && v != Variant::Objects) rulersDraw(a);
  if (a && shown(a->lensWidget) && a->lensWidget->draw) {
    a->lensWidget->draw(a->lensWidget);
    glLoadIdentity();
  }
  gwWindowPresent(win);
}

}  // namespace

gwWindow* __drawGliphWindow(CellDraw* c) {
  if (!c) return nullptr;
  if (gWgt* g = gWgtValid(c->gliph)) return g->window;
  return c->panelWindow;
}

// The toolkit's own projection: x from the left edge with selector 0x4000 and y upwards with
// 0x80000, as every window paint does, so a widget lands in the same place in both paths.
void __drawWidgetProjection(gWgt* w) {
  if (!w || !w->window) return;
  gWgtProjection(w, w->window->width, w->window->height);
}

gWgt* __drawGliphCreate(gwWindow* window, CellDraw* c, const float rect[4]) {
  if (!window || !c || !rect) return nullptr;
  gWgtItem it{};
  it.d.version = kGwDescVersion;
  it.d.kind = kGwKindCustom;
  it.d.style = kGliphStyle;
  it.d.width = rect[2] == 0.0f ? kGliphMinSide : rect[2];
  it.d.height = rect[3] == 0.0f ? kGliphMinSide : rect[3];
  it.d.outerW = it.d.width;
  it.d.outerH = it.d.height;
  it.d.paint = __drawGliphDraw;
  it.d.color = kGwColorClassDefault;
  // Drawn only with the whole window: the objects, rulers and lens go over the picture.
  it.drawable = 2;
  it.active = it.visible = 1;
  // Right after the area's canvas: the objects follow the gliph, and the rulers and the lens,
  // which reads the gliph's pixels back, are painted over them.
  gWgt* canvas = c->area && c->area->canvas && c->area->canvas->window == window ? c->area->canvas : nullptr;
  gWgt* g = gWgtCreate(window, canvas, &it, kGwAddNotPlaced | (canvas ? kGwAddAfter : 0));
  if (!g) return nullptr;
  g->x = rect[0];
  g->y = rect[1];
  g->savedX = g->x;
  g->savedY = g->y;
  g->user = c;
  g->draw = __drawGliphDraw;
  // The cross-hair follows the mouse; the image layer's operations do nothing for other kinds.
  __drawImageMouseOpsSet(g, 1);
  g->flags |= kGliphHoverMoves;
  g->wheel = __cb_image_wheel;
  c->gliph = g;
  c->panelWindow = window;
  storeSize(c);
  c->gliphX0 = g->x;
  c->gliphY0 = g->y;
  return g;
}

void __drawGliphDraw(gWgt* gliph) {
  CellDraw* c = gliph ? __cell_draw_of(static_cast<Cell*>(gliph->user)) : nullptr;
  if (!c || !c->stream) return;
  if (c->image.first && !c->image.first->hidden) __drawImageDraw(gliph, c);
  if (c->curve.first && !c->curve.allHidden) __drawGraphDrawCurves(gliph, c);
}

void __drawGliphResize(gWgt* gliph) {
  CellDraw* c = gliph ? __cell_draw_of(static_cast<Cell*>(gliph->user)) : nullptr;
  if (!c || !c->layers) return;
  for (Pin* p = c->layers->pin; p; p = p->portNext) {
    DrawLayer* l = &p->data;
    if (l->disabled || !(l->accept & kDrawImageKinds)) continue;
    AppLockGuard lock;
    if (__drawLayerCheck(c, l) >= kCheckRebuild && l->build) l->build(c, l);
  }
  __drawGraphResize(c);
}

// The toolkit's widgets carry no resize operation: whoever sets the gliph's size calls it.
void __drawGliphSizeSet(CellDraw* c, const float size[2]) {
  gWgt* g = c ? gWgtValid(c->gliph) : nullptr;
  if (!g || !size) return;
  // The statistics list keeps its place from the gliph's right edge.
  const gWgt* list = gWgtValid(c->statList);
  const float fromRight = list ? g->x + g->w - (list->x + list->w) : 0.0f;
  g->w = g->outerW = size[0] - 5.0f;
  g->h = g->outerH = size[1] - 4.0f;
  if (list) __drawStatListFit(c, g->x + g->w - fromRight);
  storeSize(c);
  __drawGliphResize(g);
}

void __drawGliphRedraw(CellDraw* c, int32_t level) {
  if (!c || !c->panelWindow || !c->gliph || level < kLevelMark) return;
  gwWindow* win = __drawGliphWindow(c);
  if (!win) return;
  if (level == kLevelNow) {
    if (!(win->state & kGwStateNotDrawable) && gwWindowMakeCurrent(win)) {
      gwWindowPaint(win);
      gwWindowPresent(win);
    }
    return;
  }
  win->repaint = kGwRedrawWhole;
}

void __drawLayerRefresh(CellDraw* c, DrawLayer* layer, int32_t level) {
  if (!c || !layer || !c->panelWindow || !c->gliph) return;
  {
    AppLockGuard lock;
    const int r = __drawLayerCheck(c, layer);
    if (r < 1) return;
    if (r >= kCheckRebuild && layer->build) layer->build(c, layer);
  }
  __drawGliphRedraw(c, level);
}

void __drawViewRefresh(CellDraw* c, int32_t level) {
  if (!c) return;
  gwWindow* win = __drawGliphWindow(c);
  if (win) win->repaint = kGwRedrawWhole;
  if (c->gui) __cell_panel_rebuild(c, 0);
  if (CellDrawArea* a = c->area) {
    __drawAreaOps().pages(a, c, kPagesViewRefresh);
    if (a->current == c) __drawViewInvalidate(a, &c->cursor);
  }
  if (level == kLevelAll) {
    gwRedrawAll();
  } else if (level == kLevelNow && win && gwWindowMakeCurrent(win)) {
    gwWindowPaint(win);
    gwWindowPresent(win);
  }
}

void __drawWindowRedraw(CellDraw* c) {
  if (c) windowRedraw(c, Variant::Plain);
}

void __drawWindowRedrawAlt(CellDraw* c) {
  if (c) windowRedraw(c, Variant::Alt);
}

void __drawWindowRedrawObj(CellDraw* c) {
  if (c) windowRedraw(c, Variant::Objects);
}
