// Curve rendering into the gliph, the cursor read-out that the layer's update slot keeps, the
// mouse over the graph, the full refresh and the small setters of a curve's drawing style.
#include <GL/gl.h>

#include <cfloat>
#include <cmath>

#include "app/app.h"
#include "gw/text.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/glscope.h"
#include "view/drawarea.h"
#include "view/graph.h"
#include "view/imagegeom.h"
#include "view/imageinput.h"
#include "view/interp/gl/filter1d_gl.h"

namespace {

// file-local: the GL plane names a drawing switches off here; the drawing code has no shared GL header
constexpr GLenum kClipPlanes[4] = {GL_CLIP_PLANE0, GL_CLIP_PLANE1, GL_CLIP_PLANE2, GL_CLIP_PLANE3};
constexpr float kBeyond[3] = {0.8f, 0.9f, 1.0f};
constexpr float kZeroLine[3] = {0.9f, 0.7f, 0.7f};
constexpr float kEmptyColor[3] = {0.8f, 0.0f, 0.0f};
constexpr float kLineSmoothExtra = 0.2f;
constexpr float kPointSmoothExtra = 0.3f;
constexpr float kPointSmoothFrom = 3.0f;
constexpr uint32_t kAxisYBars = 0x600;

// The user clipping limits: x from -1 to w + 1, y from -1 to h + 1.
void clipOn(double w, double h) {
  const double eq[4][4] = {{1, 0, 0, 1}, {-1, 0, 0, w + 1}, {0, 1, 0, 1}, {0, -1, 0, h + 1}};
  for (int i = 0; i < 4; ++i) {
    glClipPlane(kClipPlanes[i], eq[i]);
    glEnable(kClipPlanes[i]);
  }
}

void clipOff() {
  for (GLenum p : kClipPlanes) glDisable(p);
}

void blendOn() {
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
}

void pointsDraw(CellDraw* c, DrawCurve* k) {
  const uint32_t flags = k->interp.flags;
  float s = k->pointSize;
  if ((flags & kFilter1DDrawLine) && s <= k->lineWidth) s = k->lineWidth + 2.0f;
  if (!(flags & kFilter1DDrawLine) && s == 0.0f) return;
  const bool smooth = (flags & kFilter1DSmoothPoints) && s >= kPointSmoothFrom;
  if (smooth) {
    s += kPointSmoothExtra;
    glEnable(GL_POINT_SMOOTH);
    blendOn();
  }
  glColor3fv(k->pointColor);
  glPointSize(s);
  __drawGraphDrawPoints(c, k);
  if (smooth) {
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_BLEND);
  }
}

void lineDraw(CellDraw* c, DrawCurve* k) {
  const uint32_t flags = k->interp.flags;
  float w = k->lineWidth;
  const bool smooth = (flags & kFilter1DSmoothLine) != 0;
  if (smooth) {
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    blendOn();
    glEnable(GL_LINE_SMOOTH);
    w += kLineSmoothExtra;
  }
  glColor3fv(k->lineColor);
  glLineWidth(w);
  const DrawCurveData* d = k->head.layer ? k->head.layer->data : nullptr;
  const bool tail = d && (d->changed & kGraphDataTail);
  float step = static_cast<float>(__graphSpp(c));
  if (!(step > 0.0f)) step = 1.0f;
  Filter1DDraw(&k->interp, static_cast<const double*>(k->samples.data), k->samples.count, __graphFirst(c),
               k->visible, step, tail, &kFilter1DGLSink);
  if (smooth) {
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
    glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
  }
}

DrawCurve* current(CellDraw* c) { return __drawGraphCursorCurve(c); }

}  // namespace

void __drawGraphDrawPoints(CellDraw* c, DrawCurve* k) {
  const auto* v = static_cast<const double*>(k->samples.data);
  const uint32_t first = __graphFirst(c);
  if (!v || first >= k->samples.count) return;
  uint32_t n = k->visible;
  if (n > k->samples.count - first) n = k->samples.count - first;
  glBegin(GL_POINTS);
  float x = k->interp.xOffset;
  for (uint32_t i = 0; i < n; ++i, x += 1.0f) glVertex2f(x, static_cast<float>(v[first + i]));
  glEnd();
}

void __drawGraphDrawCurves(gWgt* gliph, CellDraw* c) {
  // Without a cursor curve the view shows another kind (a picture whose port also holds a
  // curve): nothing of the graph is drawn over it.
  if (!gliph || !__drawGraphCursorCurve(c)) return;
  gwWindow* win = gliph->window;
  const float w = static_cast<float>(c->gliphW), h = static_cast<float>(c->gliphH);
  glLoadIdentity();
  if (win && win->picking) {
    // The pick pass has loaded the gliph's own projection behind the pick matrix: a second
    // one over it would put the plot off the picked point, and the pointer would never reach
    // the graph.
    glTranslatef(gliph->x, gliph->y, 0.0f);
    glRectf(0.0f, 0.0f, w, h);
    return;
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, win ? win->width : 1, win ? win->height : 1, 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(gliph->x, gliph->y, 0.0f);
  clipOn(w, h);
  const DrawGraphState& g = c->graph;
  if (g.rightEdge <= w - 1.0f) {
    glColor3fv(kBeyond);
    glRectf(g.rightEdge, 0.0f, w, h);
  }
  if (g.rightEdge != 0.0f) {
    glColor3f(1.0f, 1.0f, 1.0f);
    glRectf(0.0f, 0.0f, g.rightEdge, h);
  }
  glTranslatef(0.0f, h, 0.0f);
  glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
  if (g.zeroRow > 0.0f && g.zeroRow <= h) {
    glColor3fv(kZeroLine);
    glRectf(0.0f, g.zeroRow, w, g.zeroRow + 1.0f);
  }
  if (c->sampleCount) {
    glTranslatef(0.0f, kGraphLift, 0.0f);
    const float pps = static_cast<float>(__graphPps(c));
    __drawGraphForEach(c, [&](DrawCurve* k) {
      if (k->head.hidden || !k->visible || !k->samples.data) return;
      const plat::GlScope matrix;
      if (k->yOffset != 0.0) glTranslated(0.0, k->yOffset, 0.0);
      glScalef(pps, static_cast<float>(k->height), 1.0f);
      if (k->interp.flags & kFilter1DDrawPoints) pointsDraw(c, k);
      if (k->interp.flags & kFilter1DDrawLine) lineDraw(c, k);
    });
    glLineWidth(1.0f);
    glPointSize(1.0f);
  } else if (const gwFont* font = c->area ? c->area->font : nullptr) {
    glColor3fv(kEmptyColor);
    glRasterPos2f(w * 0.5f - 12.0f, h * 0.5f);
    gwFontDrawBytes(font, kGraphEmpty, 5);
  }
  clipOff();
}

namespace {

// The path point under the marker handed to the image view of the stream; with "Bind src"
// its cross-hair goes to that pixel.
void imageFollow(CellDraw* c, double x, double y) {
  Cell* bound = c->stream ? c->stream->draw : nullptr;
  CellDraw* b = bound != c ? __cell_draw_of(bound) : nullptr;
  ImageGeometry* g = b ? __drawImageCurrent(b) : nullptr;
  if (!g) return;
  double pt[2] = {x, y};
  int32_t size[2] = {0, 0};
  // A stream that resampled its bitmap has the path in the picture's pixels already.
  const GeomParams* p = g->head.geometry;
  const bool mapped = !__drawStreamResampled(g->head.layer) && p && (p->transform || p->scaling) &&
                      __drawImageSourceSize(g, size);
  if (mapped) __drawImageToWin(g, pt, size);
  if (!c->axes.bindSrc) return;
  // A mapped point is a position within its pixel; a plain one is the pixel's own index.
  const double px = mapped ? std::floor(pt[0]) : std::rint(pt[0]), py = mapped ? std::floor(pt[1]) : std::rint(pt[1]);
  const float cross[2] = {static_cast<float>(g->originX + px + 0.5), static_cast<float>(g->originY + py + 0.5)};
  __drawImageCursorSet(b, cross);
}

}  // namespace

int __drawGraphUpdate(Cell* cell, DrawLayer*) {
  CellDraw* c = __cell_draw_of(cell);
  DrawCurve* k = current(c);
  uint32_t n = 0;
  const double* v = __drawGraphInput(k, &n);
  if (!k || !v || !k->samples.data) return 0;
  const double marker = __graphMarker(c);
  if (marker < 0.0 || c->graph.markerIndex >= n) {
    const bool changed = c->cursor.value != -DBL_MAX;
    c->cursor.value = -DBL_MAX;
    // No sample under the marker: the read-outs go blank rather than keep the last curve's
    // place and value (the free Y cursor keeps the pointer's).
    c->cursor.x = -DBL_MAX;
    if (!c->axes.cursorFollow) c->cursor.y = -DBL_MAX;
    return changed ? 1 : 0;
  }
  const DrawValueRange* range = c->range ? c->range : c->ownRange;
  double x = marker;
  if (range->scaleGiven) x *= range->scale;
  if ((range->mode & kRangeScaled) && range->offset != 0.0)
    x += range->offset;
  else if ((range->mode & kRangeAsIs) && range->offset != 0.0)
    x += std::trunc(range->offset);
  // Coordinate mode: the image position of the sample under the marker (a profile's path).
  const CellDataBlock* path = nullptr;
  if (c->graph.showCoords && !c->axes.cursorFollow && k->head.layer) {
    const CellDataBlock* xy = &k->head.layer->buffer.second;
    if (xy->data && xy->count && xy->channels == 2 && k->head.layer->data == &k->head.layer->buffer.block) path = xy;
  }
  // The path point is a place in the picture: its Y is a pixel row again, not a value.
  if (path)
    c->axes.y.flags &= ~kAxisValues;
  else
    c->axes.y.flags |= kAxisValues;
  if (path) {
    const uint32_t i = c->graph.markerIndex < path->count ? c->graph.markerIndex : path->count - 1;
    const auto* p = static_cast<const float*>(path->data);
    c->cursor.x = p[2 * uint64_t{i}];
    c->cursor.y = p[2 * uint64_t{i} + 1];
    imageFollow(c, c->cursor.x, c->cursor.y);
  } else {
    c->cursor.x = x;
  }
  const double value = Filter1DValueAt(&k->interp, v, n, marker);
  if (!path && !c->axes.cursorFollow) c->cursor.y = value;
  if (value == c->cursor.value) return 0;
  c->cursor.value = value;
  if (!c->axes.cursorFollow) __drawGraphCursorRow(c);
  return 1;
}

void __cb_graph_mouse(gWgt* gliph, const int32_t* pos) {
  CellDraw* c = gliph ? __cell_draw_of(static_cast<Cell*>(gliph->user)) : nullptr;
  DrawCurve* k = current(c);
  if (!k || !pos) return;
  double x = pos[0];
  if (x < -kGraphFar) x = -kGraphFar;
  if (x > kGraphFar) x = kGraphFar;
  double row = pos[1] - gliph->y;
  if (row < 0.0) row = 0.0;
  if (row > gliph->h) row = gliph->h;
  const float column = static_cast<float>(1.0 - gliph->x + x);
  DrawGraphState& g = c->graph;
  if (c->axes.cursorFollow) {
    k->cursorRow = static_cast<float>(row);
    c->cursor.py = static_cast<float>(row);
    if (g.pxPerY != 0.0) c->cursor.y = (g.plotBottom + 4.0 - row) / g.pxPerY + c->yOrigin;
  }
  if (column == k->markerColumn) {
    if (c->axes.cursorFollow) __drawGraphRedraw(c);
    return;
  }
  if (column >= 0.0f && column <= g.rightEdge) {
    __drawGraphMarkerMove(c, column);
    __drawGraphRedrawNotify(c);
    return;
  }
  if (!g.boundsLock)
    __drawGraphMarkerAt(c, static_cast<int32_t>(std::trunc(column - k->markerColumn)), 0, kMarkerByPixels);
}

void __drawGraphRefresh(CellDraw* c) {
  if (!c) return;
  if (DrawCurve* k = current(c)) {
    if (k->stamp != c->graph.stamp) k->stamp = c->graph.stamp;
    double* f = k->interp.factors;
    f[0] = f[1] = 1.0;
    f[2] = f[3] = 0.0;
  }
  c->axes.bindSrc = 0;
  c->graph.freeX = 0;
  c->axes.cursorFollow = 0;
  c->graph.boundsLock = 0;
  __drawGraphZoomReset(c);
  __drawGraphFit(c);
  __drawGraphRangeAutoOn(c);
  const bool curve = current(c) != nullptr;
  if (curve) {
    c->axes.y.flags &= ~kAxisYBars;
    __drawGridPageRefreshOf(c->area);
  }
  __drawGraphPanelRefresh(c);
  if (curve) __drawGraphRecalc(c);
  if (__drawGuiRunning()) {
    if (gwWindow* win = __drawGliphWindow(c)) win->repaint = kGwRedrawWhole;
    gwRedrawAll();
  }
}

int __drawGraphWidthSet(CellDraw* c, uint32_t* width) {
  DrawCurve* k = current(c);
  if (!k) {
    if (*width == 1) return 0;
    *width = 1;
    return 1;
  }
  if (*width == 0) *width = 1;
  if (*width > 3) *width = 3;
  if (k->lineWidth != static_cast<float>(*width)) k->lineWidth = static_cast<float>(*width);
  __drawGraphPaint(c);
  return 1;
}

int __drawGraphPointSizeSet(CellDraw* c, uint32_t* size) {
  DrawCurve* k = current(c);
  if (!k) {
    if (*size == 1) return 0;
    *size = 1;
    return 1;
  }
  const uint32_t asked = *size;
  if (*size == 0) *size = 1;
  if (*size >= 12) *size = 11;
  if (!(*size & 1)) *size += 1;
  k->pointSize = static_cast<float>(*size);
  __drawGraphPaint(c);
  return asked != *size ? 1 : 0;
}

void __drawGraphShowSet(CellDraw* c, uint32_t bits, int on) {
  DrawCurve* k = current(c);
  if (!k) return;
  const uint32_t b = bits & (kFilter1DDrawLine | kFilter1DDrawPoints);
  if (on)
    k->interp.flags |= b;
  else
    k->interp.flags &= ~b;
  k->hidden = (k->interp.flags & (kFilter1DDrawLine | kFilter1DDrawPoints)) ? 0 : 1;
  __drawGraphPaint(c);
}

void __drawGraphLineSmoothToggle(CellDraw* c) {
  if (DrawCurve* k = current(c)) {
    k->interp.flags ^= kFilter1DSmoothLine;
    __drawGraphPaint(c);
  }
}

void __drawGraphPointSmoothToggle(CellDraw* c) {
  if (DrawCurve* k = current(c)) {
    k->interp.flags ^= kFilter1DSmoothPoints;
    __drawGraphPaint(c);
  }
}
