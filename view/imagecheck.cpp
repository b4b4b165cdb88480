// The image layer's check: whether the picture lies in the gliph, which part of it the view
// needs, and the pull of that part when it changed; and the cursor read-out of its update.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "gw/wgt.h"
#include "proc/stage_io.h"
#include "util/numconv.h"
#include "view/drawarea.h"
#include "view/imagegeom.h"

namespace {

constexpr int32_t kWholeSlack = 50;  // a picture this much larger than the gliph is pulled whole

struct Span {
  int32_t start = 0, length = 0;
};

// One axis of the request: the whole picture when it nearly fits, else the visible part
// with a margin of the integer scale.
Span spanOf(int32_t pos, int32_t shown, int32_t gliph, int32_t k, int32_t m, bool& whole) {
  Span s;
  if (shown <= gliph + kWholeSlack) {
    s.length = shown;
    return s;
  }
  whole = false;
  const int64_t start = -(int64_t{pos} + m);
  s.start = start > 0 ? satNarrow<int32_t>(start) : 0;
  const int64_t rest = int64_t{shown} - s.start;
  const int64_t view = int64_t{gliph} + 4 * int64_t{k};
  s.length = satNarrow<int32_t>(view < rest ? view : rest);
  return s;
}

bool sameRequest(const CellAreaRequest& a, const CellAreaRequest& b) {
  return a.x == b.x && a.y == b.y && a.placeX == b.placeX && a.placeY == b.placeY && a.width == b.width &&
         a.height == b.height;
}

}  // namespace

int __drawImageCheck(CellDraw* c, DrawLayer* layer, const float size[2]) {
  ImageGeometry* g = __drawImageOf(layer);
  int32_t src[2];
  if (!c || !g || !layer->source || !__drawImageSourceSize(g, src) || src[0] <= 0) return kCheckNothing;
  DrawKindHead& k = g->head;
  int64_t px = int64_t{c->saved.scrollX} + g->originX, py = int64_t{c->saved.scrollY} + g->originY;
  if (!c->area && c->gliph) {
    px += satTrunc<int32_t>(c->gliph->x);
    py += satTrunc<int32_t>(c->gliph->y);
  }
  const int32_t dw = g->shownW, dh = g->shownH;
  const int32_t W = satTrunc<int32_t>(size[0]), H = satTrunc<int32_t>(size[1]);
  auto outside = [&]() {
    if (!k.outside) {
      k.outside = 1;
      return kCheckDraw;
    }
    return kCheckSkip;
  };
  if ((px < 0 && dw < -px) || px > W || (py < 0 && dh < -py) || py > H) return outside();
  k.outside = 0;
  const bool gl = !__drawStreamResampled(layer);
  const GeomParams* p = k.geometry;
  const int32_t kx = gl && p && p->magX > 1 ? p->magX : 0, ky = gl && p && p->magY > 1 ? p->magY : 0;
  const int32_t mx = p && p->flipX ? 2 * kx : kx, my = p && p->flipY ? 2 * ky : ky;
  bool whole = true;
  const Span sx = spanOf(satNarrow<int32_t>(px), dw, W, kx, mx, whole);
  const Span sy = spanOf(satNarrow<int32_t>(py), dh, H, ky, my, whole);
  if (whole) k.force = 0;
  CellAreaRequest req;
  req.x = req.placeX = sx.start;
  req.y = req.placeY = sy.start;
  req.width = sx.length;
  req.height = sy.length;
  if (gl && p && !__geom_map_rect(p, &req, src)) return outside();
  k.visibleX = sx.start;
  k.visibleY = sy.start;
  const bool dirty = (layer->pin && layer->pin->dirty) || k.force;
  if (k.haveRequest && sameRequest(req, k.request) && !dirty && layer->data)
    return g->tex.list ? kCheckDraw : kCheckRebuild;
  k.request = req;
  k.haveRequest = 1;
  k.force = 0;
  CellAreaRequest pull = req;
  const int r = __cell_draw_exec(c, layer, &pull);
  if (r >= 2 && layer->pin) layer->pin->dirty = 0;
  return r;
}

namespace {

constexpr double kNoValue = -DBL_MAX;

// The sample at a column and row of the samples the bitmap convertor turned into the picture
// last (its incoming block, in the source's pixels); none outside them.
double sampleAt(const Cell* src, double col, double row) {
  const CellDataBlock* b = src && src->type == kCellBitmap ? src->fill.block : nullptr;
  if (!b || !std::isfinite(col) || !std::isfinite(row)) return kNoValue;
  const double x = col - b->x0, y = row - b->y0;
  if (x < 0 || y < 0 || x >= b->fullW || y >= b->fullH) return kNoValue;
  const uint64_t channels = b->channels >= 1 ? b->channels : 1;
  if (!__stage_block_holds(b, uint64_t(uint32_t(b->fullW)) * uint32_t(b->fullH) * channels)) return kNoValue;
  const uint64_t at = (uint64_t(y) * uint32_t(b->fullW) + uint64_t(x)) * channels;
  return static_cast<const double*>(b->data)[at];
}

// Column and row under the cross-hair. A geometry the view applies itself is undone for its
// scales and flips; under a rotation there is no column to name.
bool pixelUnder(ImageGeometry* g, double ix, double iy, double* col, double* row) {
  *col = std::ceil(ix) - 1.0;
  *row = std::ceil(iy) - 1.0;
  const GeomParams* p = g->head.geometry;
  if (!p || __drawStreamResampled(g->head.layer)) return true;
  if (p->rotated) return false;
  if (p->scaledX) *col = std::floor(ix * p->factorX);
  if (p->scaledY) *row = std::floor(iy * p->factorY);
  int32_t size[2];
  if ((p->flipX || p->flipY) && !__drawImageSourceSize(g, size)) return false;
  if (p->flipX) *col = size[0] - 1 - *col;
  if (p->flipY) *row = size[1] - 1 - *row;
  return true;
}

}  // namespace

void __drawImageUpdate(CellDraw* c) {
  ImageGeometry* g = __drawImageCurrent(c);
  if (!g) return;
  DrawCursor& cur = c->cursor;
  cur.px = std::ceil(g->crossX);
  cur.py = std::ceil(g->crossY);
  cur.x = g->crossX - (g->centringX + g->panX) - g->layoutX;
  cur.y = g->crossY - (g->centringY + g->panY) - g->layoutY;
  double col = 0.0, row = 0.0;
  cur.value = pixelUnder(g, cur.x, cur.y, &col, &row) ? sampleAt(g->head.layer ? g->head.layer->source : nullptr, col, row)
                                                      : kNoValue;
}
