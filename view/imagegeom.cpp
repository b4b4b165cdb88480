// Image layout: where the picture of an image layer lies in the gliph, from the image size and
// the geometry it is drawn with; the neutral view and the centring.
#include "view/imagegeom.h"

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "graph/board.h"
#include "app/plugin/plugin.h"
#include "gw/wgt.h"
#include "io/desc.h"
#include "util/numconv.h"
#include "view/drawarea.h"
#include "view/imageview.h"
#include "view/procslots.h"

namespace {

int32_t roundShown(double v) { return v > 0.0 ? satTrunc<int32_t>(v + 0.5) : 0; }

void originUpdate(ImageGeometry* g) {
  g->originX = g->layoutX + g->centringX + g->panX;
  g->originY = g->layoutY + g->centringY + g->panY;
}

// Centring from the gliph and the displayed size; the doubles only when they change.
void centringUpdate(ImageGeometry* g, const CellDraw* c) {
  int32_t cx = 0, cy = 0;
  if (c && c->gliph && g->shownW > 0) {
    cx = (c->gliphW >> 1) - (g->shownW >> 1);
    cy = (c->gliphH >> 1) - (g->shownH >> 1);
  }
  if (cx != g->centringX) g->centringXd = cx;
  if (cy != g->centringY) g->centringYd = cy;
  g->centringX = cx;
  g->centringY = cy;
}

}  // namespace

GeomWords __drawGeomWords(ImageGeometry* g) {
  GeomWords w;
  if (!g) return w;
  if (g->head.geometry == &g->defaults.geom || !g->head.layer) {
    w.lock = g->defaults.words.lock;
    w.smoothing = g->defaults.words.modeFlags & 1;
    return w;
  }
  int guard = 0;
  for (Cell* c = g->head.layer->source; c && guard < 1024; c = c->source, ++guard) {
    PlugIfaceFilter* f = PlugIfaceFilterOf(c);
    if (f && f->geometry == g->head.geometry) {
      w.lock = f->lock;
      w.smoothing = f->modeFlags & 1;
      w.owner = c;
      break;
    }
  }
  return w;
}

int __drawStreamResampled(DrawLayer* layer) {
  const Stream* s = layer && layer->source ? layer->source->stream : nullptr;
  return s && (s->filter >= 1 || s->resampled) ? 1 : 0;
}

bool __drawImageSourceSize(ImageGeometry* g, int32_t size[2]) {
  int guard = 0;
  for (Cell* c = g && g->head.layer ? g->head.layer->source : nullptr; c && guard < 1024; c = c->source, ++guard) {
    if (!c->desc) continue;
    size[0] = std::max(c->desc->core.sizeX, 0);
    size[1] = std::max(c->desc->core.sizeY, 1);
    return true;
  }
  return false;
}

int __drawLayerSizeGet(DrawLayer* layer, int32_t size[2]) {
  ImageGeometry* g = __drawImageOf(layer);
  if (!g || !layer->data) return 0;
  return __drawImageSourceSize(g, size) ? 1 : 0;
}

void __drawImageLayerInit(ImageGeometry* g, CellDraw* c) {
  if (!g) return;
  __geom_params_reset(c, &g->defaults);
  // A layer made before its data has no picture to stand in the middle of.
  int32_t size[2];
  if (c && c->gliph && __drawImageSourceSize(g, size)) {
    g->crossX = static_cast<float>(c->gliphW >> 1) + 0.5f;
    g->crossY = static_cast<float>(c->gliphH >> 1) + 0.5f;
  } else {
    g->crossX = g->crossY = 0.5f;
  }
  centringUpdate(g, c);
  originUpdate(g);
  if (c) g->head.group = &c->image;
}

void __drawImageGeometry(ImageGeometry* g, int32_t w, int32_t h) {
  GeomParams* p = g ? g->head.geometry : nullptr;
  if (!p) return;
  const double sx = p->scaleX, sy = p->scaleY, ox = p->shiftX, oy = p->shiftY;
  if (!p->rotated) {
    g->layoutX = g->layoutY = 0;
    g->shownW = p->scaledX ? roundShown(sx * w) : w;
    g->shownH = p->scaledY ? roundShown(sy * h) : h;
    g->pivotX = (p->scaledX ? sx * w : double(w)) / 2.0 + ox;
    g->pivotY = (p->scaledY ? sy * h : double(h)) / 2.0 + oy;
  } else {
    double W = w, H = h, cx, cy;
    if (p->order) {
      W = w * sx, H = h * sy;
      cx = W / 2.0 + ox, cy = H / 2.0 + oy;
    } else {
      cx = w / 2.0 + (ox != 0.0 ? ox * p->factorX : 0.0);
      cy = h / 2.0 + (oy != 0.0 ? oy * p->factorY : 0.0);
    }
    const double cs = p->cosine, sn = p->sine;
    const double dxs[2] = {-cx, W - cx}, dys[2] = {cy, -(H - cy)};
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;
    for (double dx : dxs)
      for (double dy : dys) {
        const double x = dx * cs - dy * sn, y = dx * sn + dy * cs;
        if (first || x < minX) minX = x;
        if (first || x > maxX) maxX = x;
        if (first || y < minY) minY = y;
        if (first || y > maxY) maxY = y;
        first = false;
      }
    double bw = maxX - minX, bh = maxY - minY, left = minX + cx, bottom = cy - maxY;
    g->pivotX = cx, g->pivotY = cy;
    if (!p->order) {
      bw *= sx, left *= sx, g->pivotX *= sx;
      bh *= sy, bottom *= sy, g->pivotY *= sy;
    }
    g->shownW = roundShown(bw);
    g->shownH = roundShown(bh);
    g->layoutX = satTrunc<int32_t>(std::floor(left));
    g->layoutY = satTrunc<int32_t>(std::floor(bottom));
  }
  // The processing stages place their output by the pivot within the displayed box.
  p->centreX = g->pivotX - g->layoutX;
  p->centreY = g->pivotY - g->layoutY;
  originUpdate(g);
}

ImageGeometry* __drawImageCurrent(CellDraw* c) { return c ? __drawImageOf(c->image.current) : nullptr; }

void __drawImageCentring(ImageGeometry* g, CellDraw* c) {
  if (!g) return;
  // The timer thread's layer check reads the origin under the lock.
  AppLockGuard lock;
  centringUpdate(g, c);
  originUpdate(g);
}

void __drawImageCenter(CellDraw* c) { __drawImageCentring(__drawImageCurrent(c), c); }

AxisStatePair* __drawImageAxisPrepare(AxisStatePair* pair) {
  if (!pair) return pair;
  pair->x.flags &= ~kAxisDark;
  pair->y.flags &= ~(kAxisReversed | kAxisDark);
  pair->x.reset = pair->y.reset = __drawAxisResetFnGet();
  // A picture's rulers count window pixels by the grid spacing: a pair that a curve of the same
  // view left with its value labels and steps comes back to them.
  __drawAxisReset(&pair->x);
  __drawAxisReset(&pair->y);
  return pair;
}

void __drawImageFit(CellDraw* c) {
  ImageGeometry* g = __drawImageCurrent(c);
  if (!g || __drawGeomWords(g).lock) return;
  GeomParams* p = g->head.geometry;
  bool layout = false, view = false, resetX = false, resetY = false, turned = false;
  {
    // The frame player's timer thread checks the layers, which read the geometry and the
    // scroll, under the lock.
    AppLockGuard lock;
    if (p->scaleX != 1.0) {
      p->scaleX = p->factorX = 1.0;
      p->magX = 1;
      p->scaledX = 0;
      p->scaling = p->scaledY;
      resetX = layout = true;
    }
    if (p->scaleY != 1.0) {
      p->scaleY = p->factorY = 1.0;
      p->magY = 1;
      p->scaledY = 0;
      p->scaling = p->scaledX;
      resetY = layout = true;
    }
    if (p->angle != 0.0) {
      __geom_angle_set(p, 0.0);
      layout = turned = true;
    }
    auto set = [&view](auto& word, auto value) {
      if (word != value) {
        word = value;
        view = true;
      }
    };
    set(g->panX, c->panX);
    set(g->panY, c->panY);
    set(c->saved.scrollX, 0);
    set(c->saved.scrollY, 0);
    if (gWgt* w = gWgtValid(c->gliph)) {
      if (w->x != c->gliphX0 || w->y != c->gliphY0) {
        gWgtMoveTo(w, c->gliphX0, c->gliphY0);
        view = true;
      }
    }
    set(g->crossX, static_cast<float>(c->gliphW >> 1) + 0.5f);
    set(g->crossY, static_cast<float>(c->gliphH >> 1) + 0.5f);
    if (layout) {
      const int32_t oldX = g->layoutX, oldY = g->layoutY;
      int32_t size[2];
      if (__drawImageSourceSize(g, size)) __drawImageGeometry(g, size[0], size[1]);
      const int32_t shift[2] = {oldX - g->layoutX, oldY - g->layoutY};
      if (shift[0] || shift[1]) __drawSobj().setShift(&c->saved.objects, g->head.layer, shift);
    }
    // The centring goes by the displayed size, which the layout above has just changed: taken
    // before it, the picture would stand where the zoomed one stood and need a second press.
    const int32_t cx = g->centringX, cy = g->centringY;
    centringUpdate(g, c);
    view |= cx != g->centringX || cy != g->centringY;
    originUpdate(g);
    c->axes.x.origin = g->originX;
    c->axes.y.origin = g->originY;
  }
  if (resetX) __drawProcOps().scaleXShow(p);
  if (resetY) __drawProcOps().scaleYShow(p);
  // The panel would go on showing the old turn, as it would the old scales.
  if (turned) __drawProcOps().angleShow(p);
  if (layout || view) __drawImageNotify(c, CellEventCode::DataChanged);
}

void __drawImageShownSize(DrawLayer* layer, int32_t out[2]) {
  ImageGeometry* g = __drawImageOf(layer);
  out[0] = g ? g->shownW : 0;
  out[1] = g ? g->shownH : 0;
}
