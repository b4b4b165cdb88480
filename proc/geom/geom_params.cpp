/*
 * Keeps a GeomParams block consistent as its angle, flips and scales change, and maps output
 * rectangles and positions back into source pixels. Each setter stores the raw value and then
 * recomputes the derived words: the angle rule sets rotated, rightAngle, sine and cosine; the flip
 * rule sets flipped; both set transform; the scale setter stores the reciprocal factor and mag.
 * The mapping functions read only derived words (cosine, sine, factors, flips, shift, centre), so
 * a setter must run after every change before any mapping is asked for.
 */
#include "proc/geom/geom_params.h"

#include <algorithm>
#include <cmath>

#include "util/block.h"
#include "util/numconv.h"

// The rules applied after every change of the angle, a flip or a scale.
static void __geom_angle_apply(GeomParams* g);

namespace {

// file-local: what the geometry takes as no angle or offset
constexpr double kTiny = 1e-307;

// Treats anything inside ±1e-307 as zero.
bool nearZero(double a) { return a > -kTiny && a < kTiny; }

int64_t clampI64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }


// Source box shared by the two orders; corners are mapped exactly as the kernels map pixels.
int srcBox(const GeomParams* g, int32_t rect[4], const int32_t size[2], bool scaleFirst) {
  // Maps the four corners of the output rectangle into the source and takes their bounding box.
  if (!g || !rect || !size) return 0;
  const int64_t W = std::max<int32_t>(size[0], 0), H = std::max<int32_t>(size[1], 0);
  // Source middle moved by the shift converted to source pixels: size 200, shift 10, factor 0.5
  // give 105.
  double sx0 = size[0] * 0.5, sy0 = size[1] * 0.5;
  if (g->shiftX != 0.0) sx0 += g->shiftX * g->factorX;
  if (g->shiftY != 0.0) sy0 += g->shiftY * g->factorY;
  const double x0 = rect[0], y0 = rect[1];
  const double x1 = x0 + rect[2], y1 = y0 + rect[3];
  const double cx[4] = {x0, x1, x0, x1}, cy[4] = {y0, y0, y1, y1};
  int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
  for (int k = 0; k < 4; ++k) {
    const double dx = cx[k] - g->centreX, dy = cy[k] - g->centreY;
    double u, v;
    // Scale-first rotates and then scales with the flip folded into the factor; the other order
    // scales each term before rotating and flips the sum.
    if (scaleFirst) {
      const double fx = g->flipX ? -g->factorX : g->factorX;
      const double fy = g->flipY ? -g->factorY : g->factorY;
      u = (dx * g->cosine - dy * g->sine) * fx + sx0;
      v = (dx * g->sine + dy * g->cosine) * fy + sy0;
    } else {
      const double s = g->flipX ? -1.0 : 1.0, t = g->flipY ? -1.0 : 1.0;
      u = s * (dx * g->cosine * g->factorX - dy * g->sine * g->factorY) + sx0;
      v = t * (dx * g->sine * g->factorX + dy * g->cosine * g->factorY) + sy0;
    }
    // Floored and clamped to [0, W] and [0, H], so corners outside the source collapse onto its
    // edges.
    const int64_t px = clampI64(satTrunc<int64_t>(std::floor(u)), 0, W);
    const int64_t py = clampI64(satTrunc<int64_t>(std::floor(v)), 0, H);
    minX = std::min(minX, px), maxX = std::max(maxX, px);
    minY = std::min(minY, py), maxY = std::max(maxY, py);
  }
  // All four corners on one point means no extent on either axis.
  if (minX == maxX && minY == maxY) return 0;
  rect[0] = satNarrow<int32_t>(minX);
  rect[1] = satNarrow<int32_t>(minY);
  rect[2] = satNarrow<int32_t>(maxX - minX);
  rect[3] = satNarrow<int32_t>(maxY - minY);
  return 1;
}

}  // namespace

void __geom_params_init(GeomParams* g) {
  if (!g) return;
  *g = GeomParams{};
  __geom_angle_apply(g);
}

int __geom_params_reset(void* owner, GeomView* view) {
  // Reports done even without a view.
  if (!view) return kGeomResetDone;
  __geom_params_init(&view->geom);
  view->words.link = 1;
  view->words.owner = owner;
  __rgba_mask_init(&view->rgba, 0, owner);
  return kGeomResetDone;
}

static void __geom_angle_apply(GeomParams* g) {
  if (!g) return;
  // fmod keeps the sign, so -450 becomes -90 and 720 becomes 0, which then counts as no rotation.
  g->angle = std::fmod(g->angle, 360.0);
  g->rotated = nearZero(g->angle) ? 0 : 1;
  // Reads flipped as well, so a change of angle keeps the combined flag right.
  g->transform = (g->rotated || g->flipped) ? 1 : 0;
  if (g->rotated) {
    g->rightAngle = nearZero(std::fmod(g->angle, 90.0)) ? 1 : 0;
    // A multiple of 90 is truncated to whole degrees before sine and cosine are taken.
    if (g->rightAngle) g->angle = std::trunc(g->angle);
    __sincosExact(&g->sine, &g->cosine, g->angle);
  } else {
    g->cosine = 1.0;
    g->sine = 0.0;
    g->rightAngle = 1;
  }
}

void __geom_angle_set(GeomParams* g, double degrees) {
  if (!g) return;
  g->angle = degrees;
  __geom_angle_apply(g);
}

void __geom_flip_apply(GeomParams* g) {
  if (!g) return;
  g->flipped = (g->flipX || g->flipY) ? 1 : 0;
  g->transform = (g->rotated || g->flipped) ? 1 : 0;
}

void __geom_flip_set(GeomParams* g, uint32_t flipX, uint32_t flipY) {
  if (!g) return;
  g->flipX = flipX ? 1 : 0;
  g->flipY = flipY ? 1 : 0;
  __geom_flip_apply(g);
}

void __geom_scale_set(GeomParams* g, int axis, double v) {
  if (!g) return;
  double& scale = axis ? g->scaleY : g->scaleX;
  double& factor = axis ? g->factorY : g->factorX;
  int32_t& mag = axis ? g->magY : g->magX;
  uint32_t& scaled = axis ? g->scaledY : g->scaledX;
  // Zero, negative or within about 2.2e-16 of 1 resets the axis to unit scale.
  if (v <= 0.0 || (v >= 0.9999999999999998 && v <= 1.0000000000000002)) {
    scale = 1.0, factor = 1.0, mag = 1, scaled = 0;
  } else {
    scale = v;
    factor = 1.0 / v;
    scaled = 1;
    // Adding 0.5 before truncating rounds: 2.5 gives 3, 2.4 gives 2.
    mag = v > 1.0 ? satTrunc<int32_t>(v + 0.5) : 1;
  }
  g->scaling = (g->scaledX || g->scaledY) ? 1 : 0;
}

int __geom_src_box_sr(const GeomParams* g, int32_t rect[4], const int32_t size[2]) {
  return srcBox(g, rect, size, true);
}

int __geom_src_box_rs(const GeomParams* g, int32_t rect[4], const int32_t size[2]) {
  return srcBox(g, rect, size, false);
}

int __geom_map_rect(const GeomParams* g, CellAreaRequest* req, const int32_t size[2]) {
  if (!g || !req || !size) return 0;
  const int64_t W = size[0], H = size[1];
  double sx0 = size[0] * 0.5, sy0 = size[1] * 0.5;
  // Negating the half size here, then the mapped point below, leaves the half size positive while
  // the rotated offset and the shift change sign.
  if (g->flipX) sx0 = -sx0;
  if (g->flipY) sy0 = -sy0;
  if (g->shiftX != 0.0) sx0 += g->shiftX * g->factorX;
  if (g->shiftY != 0.0) sy0 += g->shiftY * g->factorY;
  const double x0 = req->placeX, y0 = req->placeY;
  const double x1 = x0 + req->width, y1 = y0 + req->height;
  const double cx[4] = {x0, x1, x0, x1}, cy[4] = {y0, y0, y1, y1};
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int k = 0; k < 4; ++k) {
    const double dx = cx[k] - g->centreX, dy = cy[k] - g->centreY;
    double X, Y;
    if (g->order == 0) {
      X = dx * g->cosine * g->factorX - dy * g->sine * g->factorY + sx0;
      Y = dy * g->cosine * g->factorY + dx * g->sine * g->factorX + sy0;
    } else {
      X = (dx * g->cosine - dy * g->sine) * g->factorX + sx0;
      Y = (dy * g->cosine + dx * g->sine) * g->factorY + sy0;
    }
    if (g->flipX) X = -X;
    if (g->flipY) Y = -Y;
    // The first corner seeds all four bounds.
    if (k == 0 || X < minX) minX = X;
    if (k == 0 || X > maxX) maxX = X;
    if (k == 0 || Y < minY) minY = Y;
    if (k == 0 || Y > maxY) maxY = Y;
  }
  const int64_t bx = satTrunc<int32_t>(minX), by = satTrunc<int32_t>(minY);
  // The start is truncated and the extent rounded up, so a fractional span still covers its last
  // pixel.
  const int64_t bw = satTrunc<int32_t>(std::ceil(maxX - minX)), bh = satTrunc<int32_t>(std::ceil(maxY - minY));
  // A box wholly outside the source is written back unclipped and 0 returned.
  if (bx + bw < 0 || by + bh < 0 || bx >= W || by >= H) {
    req->placeX = satNarrow<int32_t>(bx), req->placeY = satNarrow<int32_t>(by);
    req->width = satNarrow<int32_t>(bw), req->height = satNarrow<int32_t>(bh);
    return 0;
  }
  // One axis of the box clipped to the source: start and extent.
  auto clip = [](int64_t b, int64_t extent, int64_t full, int32_t& place, int32_t& size) {
    place = b < 0 ? 0 : satNarrow<int32_t>(b);
    size = satNarrow<int32_t>(b < 0 ? std::min(b + extent, full) : std::min(extent, full - b));
  };
  clip(bx, bw, W, req->placeX, req->width);
  clip(by, bh, H, req->placeY, req->height);
  req->x = req->placeX;
  req->y = req->placeY;
  return 1;
}

void __geom_pixel_map(const GeomParams* g, const int32_t size[2], PixelMap* m) {
  if (!g || !size || !m) return;
  const double W = size[0], H = size[1];
  const double fx = g->factorX, fy = g->factorY;
  if (!g->rotated) {
    *m = PixelMap{g->flipX ? -fx : fx, 0.0, g->flipX ? W : 0.0, 0.0, g->flipY ? -fy : fy, g->flipY ? H : 0.0};
    return;
  }
  // The rotated fill's terms: the offset from the centre rotated and scaled (in the order the
  // geometry gives), flipped, and placed about the source's middle moved by the shift.
  const bool scaleFirst = g->order != 0;
  const double ax = scaleFirst ? g->cosine : g->cosine * fx;
  const double cx = scaleFirst ? g->sine : g->sine * fx;
  const double by = scaleFirst ? g->sine : g->sine * fy;
  const double dy = scaleFirst ? g->cosine : g->cosine * fy;
  const double sx = g->flipX ? -1.0 : 1.0, sy = g->flipY ? -1.0 : 1.0;
  // In scale-first order the factor applies after rotation, so it joins the flip here; otherwise
  // it is already folded into ax, cx, by and dy.
  const double gx = scaleFirst ? sx * fx : sx, gy = scaleFirst ? sy * fy : sy;
  const double xc = W * 0.5 + g->shiftX * fx, yc = H * 0.5 + g->shiftY * fy;
  m->xx = gx * ax;
  m->xy = -gx * by;
  // The centre is folded into the constant so the map is linear in output x and y.
  m->x0 = xc - gx * (ax * g->centreX - by * g->centreY);
  m->yx = gy * cx;
  m->yy = gy * dy;
  m->y0 = yc - gy * (cx * g->centreX + dy * g->centreY);
}
