// The draw cell: creation, type acceptance, the pull of one layer, the statistics hand-over,
// the gliph's build and the cell's release.
#include "view/drawcell.h"

#include <cfloat>
#include <new>

#include <GL/gl.h>

#include "app/app.h"
#include "app/graph/board.h"
#include "app/graph/guictrl.h"
#include "app/graph/services.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "util/block.h"
#include "util/log.h"
#include "view/drawarea.h"
#include "view/imagegeom.h"

namespace {

constexpr float kGliphInset[4] = {3.0f, 3.0f, 5.0f, 4.0f};  // x, y, width, height
constexpr float kGliphNoArea[4] = {40.0f, 40.0f, 200.0f, 200.0f};

// The window flags that keep display lists from being touched.
constexpr uint32_t kNoListsState = 0x1c;

}  // namespace

int __drawGuiRunning() { return AppGuiRunning.load() ? 1 : 0; }

CellDraw* __cell_draw_create(Board* board) {
  void* mem = __alignedAlloc(sizeof(CellDraw), 32);
  if (!mem) {
    __clibError(kFnDrawCreate, kClibNoMemory);
    return nullptr;
  }
  auto* c = new (mem) CellDraw();
  c->type = kCellDraw;
  c->title = kDrawTitle;
  c->board = board;
  c->accept = __cell_draw_TypeAccept;
  c->panel = __cell_draw_gliph;
  c->query = [](Cell*, Cell*) -> uint32_t { return 0; };  // the draw cell feeds nobody
  c->destroy = __cell_draw_destroy;
  c->notify = __cell_draw_command;
  c->viewSwitch = __cell_draw_StateSelect;
  c->liveView = &c->live;
  c->range = c->ownRange;
  for (double& m : c->markers) m = -DBL_MAX;
  __drawAxisStateInit(&c->axes);
  __drawViewReset(c);
  c->saved.graphState = 3;
  if (!__cell_add(board, c)) return nullptr;
  return c;
}

uint32_t __cell_draw_TypeAccept(Cell* cell, uint32_t type) {
  uint32_t r = 0;
  if (type & kDrawRefuseBits) {
    r = 0;
  } else if (type & kDrawImageKinds) {
    const bool ok = (type & kDrawPixelNeeds) && (type & kDrawPixelElems) && (type & kDtUnsigned);
    r = ok ? type & kDrawImageMask : 0;
  } else if (type & kDrawOtherElems) {
    r = 0;
  } else if (type & kDtFloat64) {
    r = type | kDtCurve;
  }
  if (r && cell) cell->acceptType = r;
  return r;
}

void __drawValueRangeReset(CellDraw* c) {
  c->axes.x.flags &= ~kAxisRangeSet;
  DrawValueRange* r = c->range ? c->range : c->ownRange;
  r->mode = kRangeAsIs;
  if (r->scaleGiven) {
    r->scale = 1.0;
    r->scaleGiven = 0;
  }
  if (c->statBinding) {
    c->statBinding->visible = 0;
    c->statBinding->hidden = 1;
    c->statBinding = nullptr;
  }
}

int __cell_draw_exec(CellDraw* c, DrawLayer* layer, CellAreaRequest* request) {
  DrawKindHead* k = __drawKindOf(layer);
  if (!c || !k) return 0;
  k->target.block = &layer->buffer.block;
  k->target.event = nullptr;
  layer->data = k->target.block;
  Cell* src = layer->source;
  if (!src || !src->process) return 0;
  layer->delivered = nullptr;
  const int r = src->process(src, &k->target, request);
  if (r >= 2) {
    layer->data = k->target.block;
    layer->delivered = k->target.event;
    const auto* ev = static_cast<const int32_t*>(k->target.event);
    if (ev && ev[1])
      __cell_draw_input_event(c, ev);
    else
      __drawValueRangeReset(c);
    return r;
  }
  __drawValueRangeReset(c);
  k->haveRequest = 0;
  const int outcome = k->target.block ? 1 : 0;
  k->target.block = nullptr;
  layer->data = nullptr;
  if (layer->type == kPinImage) {
    ImageGeometry* g = __drawImageOf(layer);
    if (g && g->tex.count && __drawGuiRunning() && c->panelWindow) return __drawImageTexRelease(c, &g->tex) ? 1 : 0;
  }
  return outcome;
}

void __cell_draw_input_event(CellDraw* c, const void* record) {
  // {event code, pointer to {valid word, ..., statistics record, row data}}: the slice cell's
  // statistics come with the graph views; until then every record resets the range.
  (void)record;
  __drawValueRangeReset(c);
}

void __cell_draw_scale_reset(CellDraw* c) {
  if (!c) return;
  c->viewScale = 0.0;
  c->graphScale = 0;
  if (c->curve.current) c->scaleXf = 1.0f;
}

int __cell_draw_gliph_build(CellDraw* c, gwWindow* window) {
  if (!c || !window) return 0;
  c->panelWindow = window;
  if (c->gliph) return 1;
  float rect[4];
  const gWgt* canvas = c->area ? c->area->canvas : nullptr;
  if (canvas) {
    rect[0] = canvas->x + kGliphInset[0];
    rect[1] = canvas->y + kGliphInset[1];
    rect[2] = canvas->w - kGliphInset[2];
    rect[3] = canvas->h - kGliphInset[3];
  } else {
    for (int i = 0; i < 4; ++i) rect[i] = kGliphNoArea[i];
  }
  if (!__drawGliphCreate(window, c, rect)) {
    __clibLog("%s", kMsgCantCreateGliph);
    c->panelWindow = nullptr;
    return 0;
  }
  return 1;
}

void __cell_draw_gliph(guiCtrl* ctrl, gwWindow* window, int32_t message) {
  // The cell's page (message -1 and 1) comes with the graph panel; message 0 builds the gliph.
  if (message != 0 || !ctrl) return;
  CellDraw* c = __cell_draw_of(ctrl->cell);
  if (!c || c->panel != __cell_draw_gliph) return;
  if (!ctrl->head.window) ctrl->head.window = window;
  __cell_draw_gliph_build(c, window);
}

void __cell_draw_gl_release(CellDraw* c) {
  if (!c || !__drawGuiRunning()) return;
  __drawSobj().detachAll(&c->saved.objects, 1);
  gwWindow* win = c->panelWindow;
  if (!win) return;
  if (!(win->state & kNoListsState) && gwWindowMakeCurrent(win)) {
    for (uint32_t& list : c->lists) {
      if (list) glDeleteLists(list, 1);
      list = 0;
    }
  }
  CellDrawArea* area = c->area;
  if (area && area->current == c && area->lens.on && !area->lens.userSet) {
    area->lens.on = 0;
    if (__drawAreaOps().lensNotify) __drawAreaOps().lensNotify(area);
  }
  win->repaint = kGwRedrawWhole;
}

void __cell_draw_detach(CellDraw* c) {
  if (!c) return;
  __cell_draw_gl_release(c);
  CellDrawArea* area = c->area;
  if (area && area->current == c) {
    __drawAreaCellDetach(area, c);
    __drawAreaCellMakeCurrent(area, __drawAreaCellCurrent(area));
  }
}

void __cell_draw_destroy(Cell* cell) {
  CellDraw* c = __cell_draw_of(cell);
  if (!c) return;
  if (c->board) __port_detach(&c->board->connections, c);
  __cell_draw_detach(c);
  // The record goes away with the cell: no area slot and no widget may keep it.
  if (c->area) __drawAreaCellDetach(c->area, c);
  if (gWgt* g = gWgtValid(c->gliph)) {
    gWgtUnlink(g, 1);
    gWgtFreeChain(g);
  }
  c->gliph = nullptr;
  if (__drawGuiRunning()) gwRedrawAll();
}
