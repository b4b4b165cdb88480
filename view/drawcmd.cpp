// The draw cell's notify operation: the event codes its sources, the panels and the cell
// itself send, each a few shared steps.
#include "app/app.h"
#include "graph/services.h"
#include "gw/wgt.h"
#include "proc/cell/conv_cell.h"
#include "gw/window.h"
#include "view/drawarea.h"
#include "view/graph.h"
#include "view/imagegeom.h"
#include "view/imageview.h"

namespace {

bool onScreen(const CellDraw* c) { return __drawGuiRunning() && c->panelWindow && c->gliph; }

void redraw(CellDraw* c, int32_t level) {
  if (!__drawGuiRunning() || !c->panelWindow) return;
  if (level >= kLevelMark) c->panelWindow->repaint = kGwRedrawWhole;
  if (level == kLevelNow) gwRedrawAll();
}

void reload(DrawLayer* l) {
  if (l->data) l->data->ready = 0;
  if (l->pin) l->pin->dirty = 1;
}

void reloadFully(DrawLayer* l) {
  if (l->pin) l->pin->dirty = 1;
  l->delivered = nullptr;
  if (l->data) l->data->ready = 0;
  l->data = nullptr;
}

bool isCurrentOfArea(const CellDraw* c) { return c->area && c->area->current == c; }

void rebuild(CellDraw* c, DrawLayer* l, int32_t level) {
  if (!onScreen(c)) return;
  const bool active = l == __drawActive(c);
  {
    AppLockGuard lock;
    if (__drawLayerCheck(c, l) < kCheckDraw) return;
    if (l->build) l->build(c, l);
    if (active && l->finish) l->finish(c, l);
  }
  if (active && isCurrentOfArea(c)) __drawViewInvalidate(c->area, &c->cursor);
  redraw(c, level);
}

void activate(CellDraw* c, DrawLayer* l, int32_t level) {
  c->live.active = l;
  Cell* src = l->source;
  c->stream = src ? src->stream : nullptr;
  int guard = 0;
  c->desc = nullptr;
  for (Cell* s = src; s && guard < 1024 && !c->desc; s = s->source, ++guard) c->desc = s->desc;
  __drawViewLayerSetup(c);
  if (__drawGuiRunning() && c->gliph) {
    AppLockGuard lock;
    const int r = __drawLayerCheck(c, l);
    if (r >= kCheckRebuild && l->build) l->build(c, l);
    if (r >= 1 && l->finish) l->finish(c, l);
  }
  __drawViewRefresh(c, kLevelMark);
  redraw(c, level);
}

void geometry(CellDraw* c, DrawLayer* l) {
  ImageGeometry* g = __drawImageOf(l);
  int32_t size[2];
  if (!g || !__drawImageSourceSize(g, size)) return;
  const int32_t oldX = g->layoutX, oldY = g->layoutY;
  __drawImageGeometry(g, size[0], size[1]);
  // A resampled bitmap belongs to the geometry it was made with: it is pulled again, also for
  // the same area of the view.
  if (__drawStreamResampled(l)) reload(l);
  if (c->image.current == &g->head) {
    c->axes.x.origin = g->originX;
    c->axes.y.origin = g->originY;
  }
  const int32_t shift[2] = {oldX - g->layoutX, oldY - g->layoutY};
  __drawSobj().setShift(&c->saved.objects, l, shift);
}

// The layer's objects follow its picture also after a change that brings no new layout (a
// rotation, flip or scale that the picture takes in GL); the objects keep the mapping they
// were placed by, and a shift of nothing only compares it with the picture's.
void follow(CellDraw* c, DrawLayer* l) {
  static constexpr int32_t kNone[2] = {0, 0};
  if (l && l->type == kPinImage && __drawImageOf(l)) __drawSobj().setShift(&c->saved.objects, l, kNone);
}

bool hasDesc(DrawLayer* l) {
  int guard = 0;
  for (Cell* s = l ? l->source : nullptr; s && guard < 1024; s = s->source, ++guard)
    if (s->desc) return true;
  return false;
}

void filterAll(CellDraw* c, DrawLayer* l) {
  if (ImageGeometry* g = __drawImageOf(l)) __drawImageTexFilterAll(c, g, __drawStreamResampled(l));
}

int streamState(const DrawLayer* l) {
  const Cell* s = l ? l->source : nullptr;
  return s && s->stream ? s->stream->state : 0;
}

void pages(CellDraw* c, CellEventCode what) {
  if (c->area) __drawAreaOps().pages(c->area, c, cellEventWord(what));
}

// DataChanged and Flip (and what leads into them).
void dataChanged(CellDraw* c, DrawLayer* l, CellEventCode code, int32_t level) {
  if (l->type == kPinImage && hasDesc(l)) {
    geometry(c, l);
    filterAll(c, l);
    if (code == CellEventCode::Reread) __drawImageKeepVisible(c);
  }
  if (!onScreen(c)) return;
  reload(l);
  rebuild(c, l, level);
}

}  // namespace

void __drawImageRelayout(CellDraw* c, DrawLayer* l) {
  if (c && l && l->type == kPinImage) geometry(c, l);
}

int __cell_draw_command(Cell* cell, DrawLayer* layer, const CellEvent* ev, int32_t level) {
  CellDraw* c = __cell_draw_of(cell);
  if (!c || !ev) return 0;
  // An event finds the view as the last zoom left it, its picture included; the event's own
  // redraw shows it.
  __drawImageGeometryMarked(c);
  const CellEventCode code = ev->code;
  using enum CellEventCode;
  DrawLayer* l = layer;
  const bool image = l && l->type == kPinImage;
  switch (code) {
    case PortReleased:
      if (c->port) {
        __drawEmptyView(c);
        __cell_draw_detach(c);
        redraw(c, level);
      }
      break;
    case PinDetached:
      if (!l) {
        if (c->port) {
          __drawEmptyView(c);
          __cell_draw_detach(c);
          redraw(c, level);
        }
      } else if (Pin* p = l->pin) {
        Pin* other = p->portNext ? p->portNext : p->backLink;
        if (other) activate(c, &other->data, level);
      }
      break;
    case StreamSwitch:
      if (l && l != __drawActive(c)) activate(c, l, level);
      break;
    case ObjectsDetach:
    case PointsDelete:
      // A line being drawn would go on from a point of what is removed.
      __drawSelLineOff(c);
      __drawSobj().selboxHide(&c->saved.objects);
      if (code == ObjectsDetach)
        __drawSobj().detachAll(&c->saved.objects, 1);
      else
        __drawSobj().pointsDelete(&c->saved.objects);
      break;
    case ScaleX:
      if (image) __drawImageZoomX(c, ev->value);
      break;
    case ScaleY:
      if (image) __drawImageZoomY(c, ev->value);
      break;
    case Reload:
      if (!l) break;
      if (streamState(l) > 0) {
        reload(l);
        __drawLayerRefresh(c, l, level);
      } else {
        __drawGliphRedraw(c, level);
      }
      break;
    case Stale:
      if (!l) break;
      if (streamState(l) > 0 && l->data) l->data->ready = 0;
      if (l->pin) l->pin->dirty = 1;
      __drawLayerRefresh(c, l, level);
      break;
    case Centre:
    case Relayout:
    case Geometry:
      if (!l) break;
      if (code == Centre && image) __drawImageCenter(c);
      if (image) geometry(c, l);
      if (onScreen(c)) {
        if (streamState(l) > 0) reload(l);
        rebuild(c, l, level);
      }
      break;
    case ScaleReset:
      if (!l) break;
      if (image) __drawImageCenter(c);
      dataChanged(c, l, code, level);
      break;
    case DescChanged:
    case Reread:
      if (!l) break;
      if (isCurrentOfArea(c)) {
        reloadFully(l);
        if (l->source) __cell_chain_data_reset(l->source, 0);
        pages(c, code);
      }
      dataChanged(c, l, code, level);
      break;
    case DataChanged:
    case Flip:
      if (l) dataChanged(c, l, code, level);
      break;
    case Smoothing:
      if (!l) break;
      if (image && hasDesc(l)) filterAll(c, l);
      if (onScreen(c)) {
        reloadFully(l);
        if (l->source) __cell_chain_data_reset(l->source, 5);
        __drawSobj().layerVertices(&c->saved.objects, l, 0);
        rebuild(c, l, level);
      }
      break;
    case Dirty:
    case Bitmap:
    case Refresh:
      if (!l) break;
      // A new range or palette (Bitmap) gives the same request another bitmap: pull it again.
      if (code <= Bitmap && l->pin) l->pin->dirty = 1;
      if (code <= Bitmap && l->data) l->data->ready = 0;
      __drawLayerRefresh(c, l, level);
      break;
    case PaletteSwitch:
      __drawGliphRedraw(c, level);
      break;
    case GeomIdle:
    case ChannelMask:
      if (ImageGeometry* g = __drawImageOf(l)) {
        if (code == GeomIdle)
          __drawImageTexFilterAll(c, g, __drawStreamResampled(l));
        else
          __drawImageTexEnvAll(c, g);
      }
      __drawGliphRedraw(c, level);
      break;
    case Saved:
      if (__drawGuiRunning() && c->panelWindow && level >= kLevelMark && isCurrentOfArea(c)) {
        pages(c, code);
        __drawGraphPanelRefresh(c);
      }
      break;
    default:
      break;  // 8, 23, 27, 28 and codes outside 1..29 change nothing
  }
  if (code == StreamSwitch || (code >= ScaleX && code <= Smoothing) || code == GeomIdle) follow(c, l);
  return 1;
}
