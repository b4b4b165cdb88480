// Objects follow their picture: the views' picture transform, image pixels to displayed
// pixels, taken before and after a change and applied to the vertices in between.
#include "sobj/draw/follow.h"

#include <cmath>
#include <numbers>

#include "graph/drawlayer.h"
#include "proc/geom/geom_params.h"
#include "sobj/edit/edit.h"
#include "sobj/host.h"
#include "sobj/set.h"
#include "sobj/twin.h"
#include "view/imagegeom.h"

namespace {

// Column-major 2-D affine map as GL keeps it: x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // This map after another: the GL order of glMultMatrix (the other applies first).
  Affine then(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d, a * o.e + c * o.f + e,
            b * o.e + d * o.f + f};
  }
  void apply(double x, double y, double* ox, double* oy) const {
    *ox = a * x + c * y + e;
    *oy = b * x + d * y + f;
  }
};

Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
Affine scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }
// glRotated about z by deg degrees.
Affine rotate(double deg) {
  const double r = deg * std::numbers::pi / 180.0, cs = std::cos(r), sn = std::sin(r);
  return {cs, sn, -sn, cs, 0, 0};
}

// The picture's GL transform as the image drawing applies it when the stream has not resampled
// (a resampled bitmap is that picture already), less the layout offset the objects' origin holds.
Affine pictureMap(const ImageGeometry* g, const GeomParams* p, int32_t w, int32_t h) {
  Affine m;
  bool applied = false;
  if (!p->order && p->scaling) {
    m = m.then(scale(p->scaleX, p->scaleY));
    applied = true;
  }
  if (p->rotated) {
    const double px = applied ? g->pivotX * p->factorX : g->pivotX;
    const double py = applied ? g->pivotY * p->factorY : g->pivotY;
    m = m.then(translate(px, py)).then(rotate(-p->angle)).then(translate(-px, -py));
  }
  if (p->flipX) m = m.then(translate(w * (p->order && p->scaledX ? p->scaleX : 1.0), 0)).then(scale(-1, 1));
  if (p->flipY) m = m.then(translate(0, h * (p->order && p->scaledY ? p->scaleY : 1.0))).then(scale(1, -1));
  if (p->order && p->scaling) m = m.then(scale(p->scaleX, p->scaleY));
  return translate(-g->layoutX, -g->layoutY).then(m);
}

bool invert(const Affine& m, Affine* out) {
  const double v[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
  double r[6];
  if (!__sobj_affine_invert(v, r)) return false;
  *out = Affine{r[0], r[1], r[2], r[3], r[4], r[5]};
  return true;
}

Affine stored(const DrawLayer* l) {
  const double* v = l->objectsView;
  return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

// A line's vertex names the pixel it lies on: its centre goes where that image pixel now
// shows. An area's vertices are corners between pixels and go where those corners show.
double half(int32_t kind) { return __sobj_is_area_kind(kind) ? 0.0 : 0.5; }

void movePoint(const Affine& step, double h, double p[2]) {
  double x, y;
  step.apply(p[0] + h, p[1] + h, &x, &y);
  p[0] = x - h;
  p[1] = y - h;
}

void movePoints(const Affine& step, double h, DataBlockE* b) {
  if (!b->data) return;
  const uint32_t stride = b->elemSize ? b->elemSize : 2;
  for (uint32_t i = 0; i < b->count; ++i) {
    float* v = static_cast<float*>(b->data) + size_t{i} * stride;
    double p[2] = {v[0], v[1]};
    movePoint(step, h, p);
    v[0] = static_cast<float>(p[0]);
    v[1] = static_cast<float>(p[1]);
  }
}

// A box (x, y, width, height) becomes the box around its moved corners.
void moveBox(const Affine& step, double h, double box[4]) {
  double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
  for (int i = 0; i < 4; ++i) {
    double p[2] = {box[0] + (i & 1 ? box[2] : 0.0), box[1] + (i & 2 ? box[3] : 0.0)};
    movePoint(step, h, p);
    for (int k = 0; k < 2; ++k) {
      lo[k] = std::fmin(lo[k], p[k]);
      hi[k] = std::fmax(hi[k], p[k]);
    }
  }
  box[0] = lo[0], box[1] = lo[1], box[2] = hi[0] - lo[0], box[3] = hi[1] - lo[1];
}

// Runs fn on every object of the set that lies on the layer and has vertices; 1 when any did.
template <typename F>
int eachOnLayer(SobjSet* s, DrawLayer* layer, F&& fn) {
  const SobjHost& h = __sobj_host();
  if (!s || !s->first) return 0;
  int any = 0;
  uint32_t guard = 0;
  for (gWgt* w = s->first; w && guard < 0x1000000; ++guard) {
    gWgt* next = w == s->last ? nullptr : h.next(w);
    SobjRecord* o = h.objectOf(w);
    if (o && o->layer == layer && o->vertices.count) {
      fn(o);
      any = 1;
    }
    w = next;
  }
  return any;
}

}  // namespace

int __sobj_follow_map(DrawLayer* layer, double out[6]) {
  ImageGeometry* g = __drawImageOf(layer);
  const GeomParams* p = g ? g->head.geometry : nullptr;
  if (!p) return 0;
  int32_t size[2] = {g->tex.width, g->tex.height};
  __drawImageSourceSize(g, size);
  const Affine m = pictureMap(g, p, size[0], size[1]);
  const double v[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
  for (int i = 0; i < 6; ++i) out[i] = v[i];
  return 1;
}

int __sobj_follow_data_map(DrawLayer* layer, double m[6]) {
  if (!layer || __drawStreamResampled(layer)) return 0;
  double placed[6];
  if (layer->objectsViewSet) {
    for (int i = 0; i < 6; ++i) placed[i] = layer->objectsView[i];
  } else if (!__sobj_follow_map(layer, placed)) {
    return 0;
  }
  const bool identity = placed[0] == 1.0 && placed[1] == 0.0 && placed[2] == 0.0 && placed[3] == 1.0 &&
                        placed[4] == 0.0 && placed[5] == 0.0;
  return !identity && __sobj_affine_invert(placed, m) ? 1 : 0;
}

int __sobj_follow_data_size(DrawLayer* layer, int32_t out[2]) {
  const ImageGeometry* g = __drawImageOf(layer);
  if (!g || !__drawStreamResampled(layer) || g->shownW <= 0 || g->shownH <= 0) return 0;
  out[0] = g->shownW;
  out[1] = g->shownH;
  return 1;
}

int __sobj_follow(SobjSet* s, DrawLayer* layer) {
  double now[6];
  if (!layer || !__sobj_follow_map(layer, now)) return 0;
  const Affine before = stored(layer);
  const bool had = layer->objectsViewSet != 0;
  bool same = had;
  for (int i = 0; i < 6 && same; ++i) same = now[i] == layer->objectsView[i];
  for (int i = 0; i < 6; ++i) layer->objectsView[i] = now[i];
  layer->objectsViewSet = 1;
  const uint32_t resampled = __drawStreamResampled(layer) ? 1 : 0;
  const bool switched = had && resampled != layer->objectsResampled;
  layer->objectsResampled = resampled;
  if (same && switched) {
    return eachOnLayer(s, layer, [](SobjRecord* o) { __sobj_update_recentre(o, kSobjUpdateFull); });
  }
  Affine back;
  if (same || !had || !invert(before, &back)) return 0;
  const Affine step = Affine{now[0], now[1], now[2], now[3], now[4], now[5]}.then(back);
  const auto move = [&step](SobjRecord* o) {
    const double h = half(o->kind);
    movePoints(step, h, &o->vertices);
    // A pivot the user put down stays over its image point; any other centre follows the box.
    if (o->absolute) movePoint(step, h, o->centre);
    __sobj_update_recentre(o, kSobjUpdateFull);
  };
  const int moved = eachOnLayer(s, layer, move);
  // The states undo goes back to lie in the same pixels as the objects, and so do the objects
  // that undo or redo can bring back.
  if (SobjEditState* st = __sobj_edit_state(s)) {
    SobjRecord* gone[kSobjUndoRing];
    int goneCount = 0;
    for (SobjUndoRecord& r : st->ring) {
      SobjRecord* o = r.object;
      if ((r.type != kSobjUndoCreated && r.type != kSobjUndoDestroyed) || !r.held || !o || o->layer != layer ||
          __sobj_in_set(s, o))
        continue;
      bool seen = false;
      for (int i = 0; i < goneCount && !seen; ++i) seen = gone[i] == o;
      if (seen) continue;
      gone[goneCount++] = o;
      move(o);
    }
    for (SobjUndoRecord& r : st->ring) {
      if (r.type != kSobjUndoChanged || !r.object || r.object->layer != layer) continue;
      const double h = half(r.kind);
      movePoints(step, h, &r.vertices);
      moveBox(step, h, r.geom.box);
      moveBox(step, h, r.geom.bandBox);
      movePoint(step, h, r.geom.centre);
    }
  }
  if (moved && s->editing && (s->mode == kSobjModeBoxShown || s->mode == kSobjModePivotShown)) __sobj_selbox_place(s);
  return moved;
}
