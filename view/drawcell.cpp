// The draw cell: creation, type acceptance, the pull of one layer, the statistics hand-over,
// the gliph's build and the cell's release.
#include "view/drawcell.h"

#include <cfloat>
#include <cmath>
#include <new>

#include <GL/gl.h>

#include "app/app.h"
#include "graph/board.h"
#include "graph/guictrl.h"
#include "graph/services.h"
#include "app/panel/gui.h"
#include "app/wgt/mlist.h"
#include "app/wgt/ruler.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "util/block.h"
#include "util/log.h"
#include "util/xstr.h"
#include "view/drawarea.h"
#include "view/drawcurve.h"
#include "view/graph.h"
#include "view/imageview.h"
#include "proc/slice/slice_stat.h"
#include "view/imagegeom.h"

namespace {

constexpr float kGliphInset[4] = {3.0f, 3.0f, 5.0f, 4.0f};  // x, y, width, height
constexpr float kGliphNoArea[4] = {40.0f, 40.0f, 200.0f, 200.0f};

// The window flags that keep display lists from being touched.
constexpr uint32_t kNoListsState = 0x1c;

// The statistics list beside the gliph: its layout and width.
constexpr wgtMListLayout kStatListLayout{2.0f, 2.0f, 0.0f, 5.0f, 14.0f, 48.0f, 98.0f};
constexpr float kStatListWidth = 150.0f;
constexpr uint32_t kGraphPageSelector = kGwSelectorPlain;
constexpr int32_t kGraphPageMessage = 37;
constexpr int32_t kGraphPagePart = 1;  // the builder message of the cell's one page

void statRowsSet(CellDraw* c, gWgt* list, const SliceStat* stat) {
  if (c->statRows != stat->desc && stat->desc->labels) {
    if (wgtMListSetRows(list, 0, stat->desc->labels, static_cast<int>(stat->desc->lines))) c->statRows = const_cast<SliceStatDesc*>(stat->desc);
  }
  const SliceStatValues* v = stat->values;
  if (!v || !v->count) return;
  __drawSobj().statText(list, v);
}

void statRowsShow(CellDraw* c, const SliceStat* stat) {
  gWgt* list = gWgtValid(c->statList);
  if (!list || !stat || !stat->desc) return;
  // Rows wider than the list widen it to the left: the right edge stays where it stood.
  const float right = list->x + list->w;
  statRowsSet(c, list, stat);
  __drawStatListFit(c, right);
}

}  // namespace

int __drawGuiRunning() { return AppGuiRunning.load() ? 1 : 0; }

void __drawStatListFit(CellDraw* c, float right) {
  gWgt* list = c ? gWgtValid(c->statList) : nullptr;
  const gWgt* g = c ? gWgtValid(c->gliph) : nullptr;
  if (!list || !g) return;
  const float x = std::max(g->x, std::min(right, g->x + g->w) - list->w);
  const float y = std::max(g->y, std::min(list->y, g->y + g->h - list->h));
  list->x = list->savedX = x;
  list->y = list->savedY = y;
}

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
  c->query = __cb_return_zero;  // the draw cell feeds nobody
  // No descriptor slot: that slot is asked only upstream of a pin, and each layer's exchange
  // record is typed and pointed at the layer's own block before every pull.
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
  // Kept, a histogram's smallest sample would go on shifting the next profile's X axis.
  r->offset = 0.0;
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
  layer->delivered = nullptr;
  layer->data = k->target.block;
  Cell* src = layer->source;
  if (!src || !src->process) return 0;
  layer->delivered = nullptr;
  const int r = src->process(src, &k->target, request);
  if (r >= 2) {
    layer->data = k->target.block;
    layer->delivered = k->target.event;
    if (const CellHandover* ev = k->target.event; ev && ev->stat)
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
  } else if (DrawCurve* curve = __drawCurveOf(k); curve && curve->samples.count) {
    __drawViewReset(c);
    __BlockFree(&curve->samples);
    curve->samples = DataBlock{};
    curve->fromFirst = curve->visible = 0;
    if (c->sampleCount) {
      __drawGraphReset(c);
      __drawGraphViewReset(c);
    }
    return 1;
  }
  return outcome;
}

void __cell_draw_input_event(CellDraw* c, const CellHandover* ev) {
  const SliceStat* stat = ev ? ev->stat : nullptr;
  if (!c || !ev || ev->code != CellEventCode::Statistics || !stat || !stat->count || !stat->values) {
    if (c) __drawValueRangeReset(c);
    return;
  }
  // A histogram's bins run from the smallest sample in steps of the bin width.
  DrawValueRange* r = c->range ? c->range : c->ownRange;
  r->mode = kRangeScaled;
  r->offset = stat->values->min;
  const double factor = stat->values->interval;
  if (factor == 0.0 || factor == 1.0 || !std::isfinite(factor)) {
    r->scale = 1.0;
    r->scaleGiven = 0;
  } else {
    r->scale = factor;
    r->scaleGiven = 1;
  }
  c->axes.x.flags |= kAxisRangeSet;
  if (gWgt* list = gWgtValid(c->statList)) {
    if (!c->statBinding) {
      c->statBinding = list;
      list->hidden = 0;
      list->visible = 1;
    }
    statRowsShow(c, stat);
  }
}

void __cell_draw_scale_reset(CellDraw* c) {
  if (!c) return;
  c->viewScale = 0.0;
  c->graphScale = 0;
  if (c->curve.current) c->scaleXf = 1.0f;
  // The last curve keeps its scale for the next visit of the view state: it goes back too.
  if (DrawCurve* last = __drawCurveOf(c->curve.lastCurrent)) last->scale = 1.0f;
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
  if (!c->statList) {
    float size[2] = {0.0f, 0.0f};
    gWgt* g = c->gliph;
    if (gWgt* list = wgtMListCreate(window, &kStatListLayout, size, g, nullptr)) {
      list->w = list->outerW = kStatListWidth;
      list->h = list->outerH = g->h;
      list->x = list->savedX = g->x + g->w - kStatListWidth;
      list->y = list->savedY = g->y;
      list->hidden = 1;
      list->visible = 0;
      c->statList = list;
    }
  }
  return 1;
}

void __cell_draw_gliph(guiCtrl* ctrl, gwWindow* window, int32_t message) {
  if (!ctrl) return;
  CellDraw* c = __cell_draw_of(ctrl->cell);
  if (!c || c->panel != __cell_draw_gliph) return;
  if (message == kPanelHosted || message == kGraphPagePart) {
    // The cell's page is the graph panel.
    if (!__gui_owner_test(ctrl, __cell_draw_gliph)) return;
    if (!ctrl->head.window) ctrl->head.window = window;
    if (__xstrLen(ctrl->head.title) == 0) __xstrAssign(&ctrl->head.title, kGraphPanelCaption);
    __gui_group_create(window ? window : ctrl->head.window, ctrl, message == kPanelHosted ? kGraphPageSelector : 0,
                       __gui_key(__cell_draw_gliph), kGraphPanelWidgets, 0, 1, kGraphPageMessage,
                       __drawGraphPanelCreate, __drawGraphPanelUpdate);
    return;
  }
  if (message != kPanelWhole || !__gui_owner_test(ctrl, __cell_draw_gliph)) return;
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
    __drawAreaOps().lensNotify(area);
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
  __drawImageGeometryDrop(c);
  __drawGraphPanelDetach(c);
  if (c->board) __port_detach(&c->board->connections, c);
  __cell_draw_detach(c);
  // The record goes away with the cell: no area slot and no widget may keep it.
  if (c->area) __drawAreaCellDetach(c->area, c);
  // The statistics list stands beside the gliph as a widget of its own.
  if (gWgt* list = gWgtValid(c->statList)) gWgtUnlink(list, 1);
  c->statList = nullptr;
  if (gWgt* g = gWgtValid(c->gliph)) {
    gWgtUnlink(g, 1);
    gWgtFreeChain(g);
  }
  c->gliph = nullptr;
  if (__drawGuiRunning()) gwRedrawAll();
}
