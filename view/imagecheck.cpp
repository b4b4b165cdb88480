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
#include "view/texlimits.h"

namespace {

constexpr int32_t kWholeSlack = 50;  // a picture this much larger than the gliph is pulled whole
// Samples a reduced picture may hold (32 MiB of doubles), and those of the whole picture
// when a reduced view takes it whole: zooming within one reduction then only draws.
constexpr int64_t kReducedMost = int64_t{1} << 22;
constexpr int64_t kReducedWhole = int64_t{1} << 21;
constexpr int32_t kTilesAcross = 3;  // the nine tiles of a texture set, per direction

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
         a.height == b.height && a.stepX == b.stepX && a.stepY == b.stepY;
}

// Whether a request lies within the last one (as a reduction of the same step): under the GL
// geometry the bitmap does not depend on the scale, so a zoom in or a small move that stays
// within what the last pull delivered draws from it again.
bool within(const CellAreaRequest& a, const CellAreaRequest& b) {
  return a.stepX == b.stepX && a.stepY == b.stepY && a.x >= b.x && a.y >= b.y &&
         int64_t{a.x} + a.width <= int64_t{b.x} + b.width && int64_t{a.y} + a.height <= int64_t{b.y} + b.height;
}

// The largest power of two not above f (at least 1), and not above the limit.
int32_t pow2Within(double f, int32_t limit) {
  int32_t k = 1;
  while (k <= f / 2.0 && k <= limit / 2 && k < (1 << 29)) k <<= 1;
  return k;
}

int64_t cellsOf(int64_t n, int32_t k) { return (n + k - 1) / k; }

// A source span cut into cells of k pixels from a multiple of k: the first cell and the cell
// count, without a last cell whose middle pixel (the one a reduction takes) lies outside.
void cellSpan(int64_t start, int64_t length, int32_t k, int32_t size, int32_t* first, int32_t* count) {
  const int64_t c0 = start / k;
  int64_t n = cellsOf(start + length - c0 * k, k);
  while (n > 0 && (c0 + n - 1) * k + k / 2 >= size) --n;
  *first = satNarrow<int32_t>(c0);
  *count = satNarrow<int32_t>(n);
}

// A view that shows the source smaller than its pixels asks for a reduced picture, each sample
// standing for k x k source pixels: k the largest power of two within the view's factor, so
// that the picture holds one to two samples per shown pixel, or larger while the picture would
// exceed its bound or the nine tiles. A small enough reduced picture is asked for whole.
void reduceRequest(const GeomParams* p, const int32_t src[2], int32_t side, CellAreaRequest* req) {
  int32_t kx = p->scaledX ? pow2Within(p->factorX, src[0]) : 1;
  int32_t ky = p->scaledY ? pow2Within(p->factorY, src[1]) : 1;
  if (kx == 1 && ky == 1) return;
  if (cellsOf(src[0], kx) * cellsOf(src[1], ky) <= kReducedWhole) {
    req->x = req->y = 0;
    req->width = src[0];
    req->height = src[1];
  }
  const int64_t across = int64_t{kTilesAcross} * (side > 0 ? side : kTexLimitDefault);
  for (int guard = 0; guard < 64; ++guard) {
    const int64_t nx = cellsOf(req->width, kx), ny = cellsOf(req->height, ky);
    const bool wideX = nx > across || (nx * ny > kReducedMost && nx >= ny);
    const bool wideY = ny > across || (nx * ny > kReducedMost && ny > nx);
    if (wideX && kx <= src[0] / 2)
      kx <<= 1;
    else if (wideY && ky <= src[1] / 2)
      ky <<= 1;
    else
      break;
  }
  int32_t first = 0, count = 0;
  cellSpan(req->x, req->width, kx, src[0], &first, &count);
  req->x = req->placeX = first;
  req->width = count;
  req->stepX = kx;
  cellSpan(req->y, req->height, ky, src[1], &first, &count);
  req->y = req->placeY = first;
  req->height = count;
  req->stepY = ky;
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
  if (gl && p) {
    if (!__geom_map_rect(p, &req, src)) return outside();
    const DrawTexLimits limits = __drawTexLimits(__drawGliphWindow(c));
    reduceRequest(p, src, std::min(limits.rgb8, limits.rgb16), &req);
  }
  k.visibleX = sx.start;
  k.visibleY = sy.start;
  const bool dirty = (layer->pin && layer->pin->dirty) || k.force;
  if (k.haveRequest && (sameRequest(req, k.request) || (gl && within(req, k.request))) && !dirty && layer->data)
    return g->tex.list ? kCheckDraw : kCheckRebuild;
  k.request = req;
  k.haveRequest = 1;
  k.force = 0;
  CellAreaRequest pull = req;
  g->tex.stale = 1;
  const int r = __cell_draw_exec(c, layer, &pull);
  if (r >= 2 && layer->pin) layer->pin->dirty = 0;
  return r;
}

namespace {

// file-local: what the probe answers off the picture
constexpr double kNoValue = -DBL_MAX;

// The sample at a column and row of the samples the bitmap convertor turned into the picture
// last (its incoming block, in the source's pixels); none outside them. Of a reduced picture
// it is the sample shown for the pixel's cell.
const CellDataBlock* samplesOf(const Cell* src) { return src && src->type == kCellBitmap ? src->fill.block : nullptr; }

double sampleAt(const Cell* src, double col, double row) {
  const CellDataBlock* b = samplesOf(src);
  if (!b || !std::isfinite(col) || !std::isfinite(row)) return kNoValue;
  const double x = std::floor(col / std::max(b->stepX, 1)) - b->x0, y = std::floor(row / std::max(b->stepY, 1)) - b->y0;
  if (x < 0 || y < 0 || x >= b->fullW || y >= b->fullH) return kNoValue;
  const uint64_t channels = b->channels >= 1 ? b->channels : 1;
  if (!__stage_block_holds(b, uint64_t(uint32_t(b->fullW)) * uint32_t(b->fullH) * channels)) return kNoValue;
  const uint64_t at = (uint64_t(y) * uint32_t(b->fullW) + uint64_t(x)) * channels;
  return static_cast<const double*>(b->data)[at];
}

// A point of the picture (from its origin) back through the rotation about the pivot and the
// scales to image coordinates, flips not yet undone.
void unrotate(const ImageGeometry* g, const GeomParams* p, const int32_t size[2], double point[2]) {
  const double fx = p->scaledX ? p->factorX : 1.0, fy = p->scaledY ? p->factorY : 1.0;
  const double bx = 0.5 * size[0] + (p->shiftX != 0.0 ? p->shiftX * p->factorX : 0.0);
  const double by = 0.5 * size[1] + (p->shiftY != 0.0 ? p->shiftY * p->factorY : 0.0);
  // The vertical axis turned over: y grows upwards about the pivot.
  double dx = point[0] + g->layoutX - g->pivotX, dy = g->pivotY - g->layoutY - point[1];
  const double cs = p->cosine, sn = p->sine;
  if (p->order) {
    point[0] = bx + (dx * cs + dy * sn) * fx;
    point[1] = by + (dx * sn - dy * cs) * fy;
  } else {
    dx *= fx;
    dy *= fy;
    point[0] = bx + dx * cs + dy * sn;
    point[1] = by + dx * sn - dy * cs;
  }
}

// Column and row under the cross-hair, and where in the data the cross-hair stands (at). A
// geometry the view applies itself is undone: its rotation about the pivot, its scales and its
// flips.
bool pixelUnder(ImageGeometry* g, double ix, double iy, double* col, double* row, double at[2]) {
  *col = std::ceil(ix) - 1.0;
  *row = std::ceil(iy) - 1.0;
  at[0] = ix;
  at[1] = iy;
  const GeomParams* p = g->head.geometry;
  if (!p || __drawStreamResampled(g->head.layer)) return true;
  int32_t size[2];
  const bool sized = __drawImageSourceSize(g, size);
  if (p->rotated) {
    if (!sized) return false;
    unrotate(g, p, size, at);
    *col = std::floor(at[0]);
    *row = std::floor(at[1]);
  } else {
    if (p->scaledX) *col = std::floor(at[0] = ix * p->factorX);
    if (p->scaledY) *row = std::floor(at[1] = iy * p->factorY);
  }
  if ((p->flipX || p->flipY) && !sized) return false;
  if (p->flipX) {
    *col = size[0] - 1 - *col;
    at[0] = size[0] - at[0];
  }
  if (p->flipY) {
    *row = size[1] - 1 - *row;
    at[1] = size[1] - at[1];
  }
  return true;
}

// A read-out coordinate within its pixel; a point on the pixel's edge reads as its centre.
double inPixel(double at, double pixel) { return std::floor(at) == pixel ? at : pixel + 0.5; }

// A reduced picture shows of each cell of k pixels its middle one (the one the reduction took):
// the pixel of the cell under the cross-hair is that one.
double shownPixel(double pixel, int32_t k) {
  if (k <= 1 || !std::isfinite(pixel)) return pixel;
  return std::floor(pixel / k) * k + k / 2;
}

}  // namespace

void __drawImageWinToImage(const ImageGeometry* g, double point[2], const int32_t size[2]) {
  const GeomParams* p = g ? g->head.geometry : nullptr;
  if (!p || !point || !size) return;
  unrotate(g, p, size, point);
  if (p->flipX) point[0] = size[0] - 1.0 - point[0];
  if (p->flipY) point[1] = size[1] - 1.0 - point[1];
}

void __drawImageUpdate(CellDraw* c) {
  ImageGeometry* g = __drawImageCurrent(c);
  if (!g) return;
  DrawCursor& cur = c->cursor;
  cur.px = std::ceil(g->crossX);
  cur.py = std::ceil(g->crossY);
  const double ix = g->crossX - (g->centringX + g->panX) - g->layoutX;
  const double iy = g->crossY - (g->centringY + g->panY) - g->layoutY;
  double col = 0.0, row = 0.0, at[2];
  if (!pixelUnder(g, ix, iy, &col, &row, at)) {
    cur.x = ix;
    cur.y = iy;
    cur.value = kNoValue;
    return;
  }
  // The read-outs name the data pixel whose value they show, whatever the zoom, turn or flips.
  const Cell* src = g->head.layer ? g->head.layer->source : nullptr;
  if (const CellDataBlock* b = samplesOf(src)) {
    col = shownPixel(col, b->stepX);
    row = shownPixel(row, b->stepY);
  }
  cur.x = inPixel(at[0], col);
  cur.y = inPixel(at[1], row);
  cur.value = sampleAt(src, col, row);
}
