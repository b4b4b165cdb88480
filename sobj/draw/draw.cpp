// Per-kind drawing of vector objects in the paint pass and the selection pass of their window.
// Marks stay visible on any image through inverse drawing: the colour is modulated by the
// inverse of what lies below.
#include "sobj/draw/draw.h"

#include <GL/gl.h>

#include <cmath>

#include "app/circle.h"
#include "gw/window.h"
#include "gw/wgt.h"
#include "plat/glscope.h"
#include "sobj/region/curve.h"
#include "sobj/region/path_blocks.h"
#include "sobj/twin.h"
#include "util/slots.h"

namespace {

// Until the draw cells are wired an object draws in no frame: the empty one.
int noFrame(const SobjRecord*, SobjDrawFrame*) { return 0; }
constinit slots::Slot<SobjFrameFn> gFrame{noFrame, "__sobjDrawFrameSet"};

struct RGB {
  float r, g, b;
};

// Colour schemes: current pressed, current with flag 1, current with flag 0, not current.
constexpr RGB kLineBand[4] = {{0.6f, 0.9f, 0.9f}, {0.4f, 0.8f, 0.8f}, {0.9f, 0.7f, 0.0f}, {0.9f, 0.0f, 0.3f}};
constexpr RGB kLineShape[4] = {{0.9f, 1.0f, 1.0f}, {0.6f, 0.9f, 1.0f}, {1.0f, 0.8f, 0.4f}, {1.0f, 0.0f, 0.4f}};
constexpr RGB kAreaBand[4] = {{0.3f, 0.7f, 0.7f}, {0.2f, 0.6f, 0.6f}, {1.0f, 1.0f, 0.8f}, {0.6f, 0.4f, 0.8f}};
constexpr RGB kAreaShape[4] = {{0.6f, 1.0f, 1.0f}, {0.4f, 0.8f, 0.8f}, {1.0f, 0.7f, 0.0f}, {1.0f, 0.0f, 0.4f}};

void color(const RGB& c) { glColor3f(c.r, c.g, c.b); }

struct Ctx {
  gWgt* w;
  SobjRecord* o;
  SobjSet* s;
  SobjDrawFrame f;
  bool current;
  int scheme;  // index into the colour schemes
  int fill;    // the set's fill mode, negative as 1
  int label;   // label mode
};

bool context(gWgt* w, Ctx* c) {
  if (!w || !w->user) return false;
  c->w = w;
  c->o = static_cast<SobjRecord*>(w->user);
  c->s = c->o->set;
  // The set's display switch (key F): hidden objects neither show nor take the pointer.
  if (c->s && !c->s->enabled) return false;
  c->f = SobjDrawFrame{};
  gFrame()(c->o, &c->f);
  c->current = c->s && c->s->current == c->o;
  if (!c->current) {
    c->scheme = 3;
  } else if (w->pressed) {
    c->scheme = 0;
  } else {
    c->scheme = c->s->editing == 1 ? 1 : 2;
  }
  c->fill = c->s ? c->s->fillMode : 1;
  if (c->fill < 0) c->fill = 1;
  c->label = c->s && c->s->labelMode ? c->s->labelMode : static_cast<int>(c->o->inherited);
  return true;
}

bool picking(const gWgt* w) { return w->window && w->window->picking; }

void inverse(bool on) {
  if (on) {
    glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
    glEnable(GL_BLEND);
  } else {
    glDisable(GL_BLEND);
  }
}
bool inverts(int fill) { return fill == 0 || fill == 2; }

void clipPlanes(bool on) {
  for (GLenum p : {GL_CLIP_PLANE0, GL_CLIP_PLANE1, GL_CLIP_PLANE2, GL_CLIP_PLANE3}) on ? glEnable(p) : glDisable(p);
}

// Leaves the state as the drawing found it.
void restore() {
  glPointSize(1.0f);
  glDisable(GL_BLEND);
  glDisable(GL_LINE_STIPPLE);
  clipPlanes(false);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void array(GLenum mode, const void* pts, uint32_t n, uint32_t strideFloats = 2) {
  if (!n || !pts) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, static_cast<GLsizei>(strideFloats * sizeof(float)), pts);
  glDrawArrays(mode, 0, static_cast<GLsizei>(n));
  glDisableClientState(GL_VERTEX_ARRAY);
}
void array(GLenum mode, const DataBlockE& b) { array(mode, b.data, b.count, b.elemSize ? b.elemSize : 2); }

void cross(float x = 0.0f, float y = 0.0f) {
  glBegin(GL_LINES);
  glVertex2f(x - 2, y - 2);
  glVertex2f(x + 3, y + 3);
  glVertex2f(x + 2, y - 2);
  glVertex2f(x - 3, y + 3);
  glEnd();
}

void segment(float x0, float y0, float x1, float y1) {
  glBegin(GL_LINES);
  glVertex2f(x0, y0);
  glVertex2f(x1, y1);
  glEnd();
}

void loop(float x0, float y0, float x1, float y1) {
  glBegin(GL_LINE_LOOP);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
}

void point(float x, float y, float size) {
  glPointSize(size);
  glBegin(GL_POINTS);
  glVertex2f(x, y);
  glEnd();
  glPointSize(1.0f);
}

void stipple(GLushort pattern) {
  glLineStipple(1, pattern);
  glEnable(GL_LINE_STIPPLE);
}

const float* vtx(const SobjRecord* o, uint32_t i) { return __sobj_point_at(&o->vertices, i); }

float originX(const Ctx& c) {
  return static_cast<float>(c.f.imageX) + c.f.gliphX + static_cast<float>(c.f.layerX);
}
float originY(const Ctx& c) {
  return static_cast<float>(c.f.imageY) + c.f.gliphY + static_cast<float>(c.f.layerY);
}

// Selection pass: translated by the gliph, clipped to the view rectangle.
void pickSetup(const Ctx& c, bool planes) {
  glTranslatef(c.f.gliphX, c.f.gliphY, 0.0f);
  if (!planes) return;
  const double W = c.f.viewW, H = c.f.viewH;
  const double p0[4] = {0, 1, 0, 0}, p1[4] = {0, -1, 0, H}, p2[4] = {1, 0, 0, 0}, p3[4] = {-1, 0, 0, W};
  glClipPlane(GL_CLIP_PLANE0, p0);
  glClipPlane(GL_CLIP_PLANE1, p1);
  glClipPlane(GL_CLIP_PLANE2, p2);
  glClipPlane(GL_CLIP_PLANE3, p3);
  clipPlanes(true);
}

bool marksOn(const Ctx& c) { return c.s && c.s->editing == 1 && c.current && c.s->mode != 0; }

void curveSink(void*, float x, float y) { glVertex2f(x, y); }

void curveStrip(const float* pts, uint32_t n) {
  if (n < 2) return;
  glBegin(GL_LINE_STRIP);
  __sobj_curve_strip(pts, n, curveSink, nullptr);
  glEnd();
}

// ---------------------------------------------------------------- line kinds

void drawLine(gWgt* w, bool curve) {
  Ctx c;
  if (!context(w, &c)) return;
  SobjRecord* o = c.o;
  if (!o->vertices.count) return;
  const float x0 = vtx(o, 0)[0], y0 = vtx(o, 0)[1];
  const bool marks = marksOn(c) && !c.s->lastLine;
  if (picking(w)) {
    pickSetup(c, true);
    glTranslatef(static_cast<float>(c.f.imageX + c.f.layerX), static_cast<float>(c.f.imageY + c.f.layerY) + 0.5f, 0);
    if (!curve) {
      if (marks) {
        const uint32_t n = o->vertices.count;
        glBegin(GL_QUADS);
        for (const float* v : {vtx(o, 0), vtx(o, n - 1)}) {
          glVertex2f(v[0] - 4, v[1] - 4);
          glVertex2f(v[0] + 3, v[1] - 4);
          glVertex2f(v[0] + 3, v[1] + 3);
          glVertex2f(v[0] - 4, v[1] + 3);
        }
        glEnd();
      }
      array(GL_LINE_STRIP, o->vertices);
    } else {
      // The inner vertices are pickable whatever the editing mode, so a press can start one.
      if (o->vertices.count > 2 && c.s && c.s->editing == 1 && c.current && !c.s->lastLine) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, vtx(o, 1));
        glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(o->vertices.count - 2));
        glDisableClientState(GL_VERTEX_ARRAY);
      }
      glTranslatef(x0, y0, 0);
      if (o->image.path.count > 1) {
        array(GL_LINE_STRIP, o->image.path);
      } else {
        point(0, 0, 1.0f);
      }
    }
    restore();
    return;
  }

  clipPlanes(true);
  glTranslatef(originX(c), originY(c), 0.0f);
  // The shape before the current edit.
  if (c.s && c.s->moved && o->editCopy.count > 1 && c.current) {
    if (!curve) {
      glColor3f(0.7f, 0.7f, 0.7f);
      inverse(true);
      array(GL_LINE_STRIP, o->editCopy);
      inverse(false);
    } else {
      glColor3f(0.7f, 0.7f, 1.0f);
      curveStrip(static_cast<const float*>(o->editCopy.data), o->editCopy.count);
    }
  }
  // Band.
  if (o->image.band.count > 3) {
    color(kLineBand[c.scheme]);
    if (c.fill >= 2) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    inverse(inverts(c.fill));
    {
      const plat::GlScope matrix;
      glTranslatef(x0, y0, 0);
      // A PolyLine's band is a quad per segment (the slice samples each); drawn as one polygon
      // the quads of a bent line would fill the space between its segments.
      array(curve ? GL_QUAD_STRIP : GL_QUADS, o->image.band);
      if (o->bandStyle.editMode == kSobjBandHandle) {
        const float* b = static_cast<const float*>(o->image.band.data);
        glColor3f(1.0f, 1.0f, 1.0f);
        stipple(0xAAAA);
        segment(b[0] * 1.5f, b[1] * 1.5f, b[2] * 1.5f, b[3] * 1.5f);
        glDisable(GL_LINE_STIPPLE);
      }
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  }
  // Box and frame. Without them the blending of the band goes on into the shape, which takes
  // the same (a renderer pays for every state change).
  const float bw = static_cast<float>(o->box[2]), bh = static_cast<float>(o->box[3]);
  const bool dashed = bw != 0 && bh != 0 && c.s && c.s->drag;
  if (dashed || c.label == 1) inverse(false);
  if (dashed) {
    const plat::GlScope matrix;
    glTranslatef(static_cast<float>(o->box[0]), static_cast<float>(o->box[1]), 0);
    glColor3f(0.7f, 0.7f, 0.7f);
    stipple(0xCCCC);
    loop(0, 0, bw, bh);
    glDisable(GL_LINE_STIPPLE);
  } else if (c.label == 1) {
    const plat::GlScope matrix;
    glTranslatef(static_cast<float>(o->box[0]), static_cast<float>(o->box[1]), 0);
    const float g = std::fabs(bh) >= 3 ? 0.0f : 5.0f;
    glColor3f(0.95f, 0.95f, 0.3f);
    loop(-g, -g, bw + g, bh + g);
    glColor3f(0.0f, 0.3f, 0.95f);
    loop(-1 - g, -1 - g, bw + 1 + g, bh + 1 + g);
  }
  // Shape.
  color(kLineShape[c.scheme]);
  {
    const plat::GlScope matrix;
    glTranslatef(x0, y0, 0);
    inverse(inverts(c.fill));
    if (!curve) {
      if (o->points.count == 0 || (bw == 0 && bh == 0)) {
        cross();
      } else {
        glPointSize(1.0f);
        array(GL_POINTS, o->points);
      }
    } else if (o->image.path.count < 2) {
      cross();
    } else {
      array(GL_LINE_STRIP, o->image.path);
    }
  }
  // Vertex marks.
  if (marks) {
    if (curve) {
      glColor3f(0.6f, 0.6f, 0.6f);
      stipple(0xCCCC);
      array(GL_LINE_STRIP, o->vertices);
      glDisable(GL_LINE_STIPPLE);
    }
    switch (o->bandStyle.editMode) {
      case kSobjBandPerpendicular: glColor3f(1.0f, 1.0f, 0.0f); break;
      case kSobjBandAxis: glColor3f(0.0f, 1.0f, 1.0f); break;
      case kSobjBandNormals: glColor3f(1.0f, 0.0f, 0.0f); break;
      case kSobjBandDragged: glColor3f(1.0f, 0.0f, 1.0f); break;
      default: glColor3f(0.6f, 0.6f, 1.0f); break;
    }
    point(x0, y0, 7.0f);
    if (bw != 0 || bh != 0) {
      glPointSize(5.0f);
      const uint32_t n = o->vertices.count;
      const uint8_t* m = o->vertices.mask;
      if (o->selected > 0 && m) {
        for (int pass = 0; pass < 2; ++pass) {
          pass ? glColor3f(1.0f, 1.0f, 1.0f) : glColor3f(1.0f, 0.6f, 0.6f);
          glBegin(GL_POINTS);
          for (uint32_t i = 0; i < n; ++i) {
            if ((pass == 0 && m[i] != 1) || (pass == 1 && m[i] != 0)) glVertex2f(vtx(o, i)[0], vtx(o, i)[1]);
          }
          glEnd();
        }
      } else {
        o->selected == -1 ? glColor3f(1.0f, 1.0f, 1.0f) : glColor3f(1.0f, 0.6f, 0.6f);
        array(GL_POINTS, o->vertices);
      }
      glPointSize(1.0f);
    }
  }
  inverse(false);
  if (c.label > 1 && w->font) __sobj_label_draw(w, o, c.f, 1);
  restore();
}

// ---------------------------------------------------------------- area kinds

enum class Area { Rect, Ellipse, Polygon };

// The rectangles of one band: same top and bottom, in x order.
uint32_t bandEnd(const IRect* q, uint32_t n, uint32_t i) {
  uint32_t j = i + 1;
  while (j < n && q[j].top == q[i].top && q[j].bottom == q[i].bottom) ++j;
  return j;
}

bool sameSpans(const IRect* q, uint32_t a, uint32_t b, uint32_t count) {
  for (uint32_t t = 0; t < count; ++t) {
    if (q[a + t].left != q[b + t].left || q[a + t].right != q[b + t].right) return false;
  }
  return true;
}

// The region's rectangles, each band joined with the bands right below it that have the same
// spans: the same pixels in fewer primitives (a renderer pays for every one).
void regionRects(const Region& r) {
  const IRect* q = r.rects;
  const uint32_t n = q ? r.count : 0;
  if (!n) return;
  glBegin(GL_QUADS);
  for (uint32_t i = 0; i < n;) {
    const uint32_t j = bandEnd(q, n, i);
    int32_t bottom = q[i].bottom;
    uint32_t k = j;
    while (k < n && q[k].top == bottom) {
      const uint32_t m = bandEnd(q, n, k);
      if (m - k != j - i || !sameSpans(q, i, k, j - i)) break;
      bottom = q[k].bottom;
      k = m;
    }
    for (uint32_t t = i; t < j; ++t) {
      glVertex2i(q[t].left, q[t].top);
      glVertex2i(q[t].right, q[t].top);
      glVertex2i(q[t].right, bottom);
      glVertex2i(q[t].left, bottom);
    }
    i = k;
  }
  glEnd();
}

// A flat or one-point shape: the cross, or a segment with its midpoint cross.
void flatShape(float dx, float dy) {
  if (dx == 0 && dy == 0) {
    cross();
  } else if (dy == 0) {
    segment(0, 0, dx, 0);
    cross(std::floor(dx * 0.5f), 0);
  } else {
    segment(0, 0, 0, dy);
    cross(0, std::floor(dy * 0.5f));
  }
}

void outlineShape(const DataBlock3& path) {
  const uint32_t n = path.count;
  if (n >= 3) {
    array(GL_POLYGON, path);
  } else if (n == 2) {
    const float* a = __sobj_point_at(&path, 0);
    const float* b = __sobj_point_at(&path, 1);
    const float ex = b[0] - a[0], ey = b[1] - a[1];
    if (ex == 0 || ey == 0) {
      flatShape(ex, ey);
    } else {
      glRectf(0, 0, ex, ey);
    }
  } else if (n == 1) {
    point(__sobj_point_at(&path, 0)[0], __sobj_point_at(&path, 0)[1], 1.0f);
  }
}

void drawArea(gWgt* w, Area kind) {
  Ctx c;
  if (!context(w, &c)) return;
  SobjRecord* o = c.o;
  if (!o->vertices.count) return;
  const float x0 = vtx(o, 0)[0], y0 = vtx(o, 0)[1];
  float dx, dy;
  if (kind == Area::Rect && o->vertices.count >= 2) {
    dx = vtx(o, 1)[0] - x0;
    dy = vtx(o, 1)[1] - y0;
  } else {
    dx = static_cast<float>(o->box[2]);
    dy = static_cast<float>(o->box[3]);
  }
  if (picking(w)) {
    const float X = x0 + static_cast<float>(c.f.imageX + c.f.layerX);
    const float Y = y0 + static_cast<float>(c.f.imageY + c.f.layerY);
    const float W = static_cast<float>(c.f.viewW), H = static_cast<float>(c.f.viewH);
    // The extent normalised first: a box drawn right to left is picked where it shows.
    const float l = std::fmin(X, X + dx), r = std::fmax(X, X + dx);
    const float t = std::fmin(Y, Y + dy), b = std::fmax(Y, Y + dy);
    if (l > W || t > H || r < 0 || b < 0) return;
    pickSetup(c, false);
    if (dx == 0 && dy == 0) {
      point(X, Y, 5.0f);
    } else {
      const float cl = std::fmax(l, 0.0f), ct = std::fmax(t, 0.0f), cr = std::fmin(r, W), cb = std::fmin(b, H);
      if (dx != 0 && dy != 0) {
        glRectf(cl, ct, cr, cb);
      } else {
        segment(cl, ct, cr, cb);
      }
    }
    restore();
    return;
  }

  clipPlanes(true);
  glTranslatef(originX(c), originY(c), 0.0f);
  if (c.fill >= 2) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  // The shape before the current edit.
  if (c.s && c.s->moved && o->editCopy.count > 1 && c.current) {
    const float* a = __sobj_point_at(&o->editCopy, 0);
    const float* b = __sobj_point_at(&o->editCopy, 1);
    const float sdx = b[0] - a[0], sdy = b[1] - a[1];
    inverse(true);
    {
      const plat::GlScope matrix;
      if (kind == Area::Rect) {
        glColor3f(0.7f, 0.7f, 1.0f);
        glTranslatef(a[0], a[1], 0);
        if (sdx == 0 || sdy == 0) {
          segment(0, 0, sdx, sdy);
        } else {
          loop(0, 0, sdx, sdy);
        }
      } else {
        glColor3f(0.7f, 0.6f, 1.0f);
        const int32_t rx = static_cast<int32_t>(std::floor(std::ceil(sdx) / 2.0f));
        const int32_t ry = static_cast<int32_t>(std::floor(std::ceil(sdy) / 2.0f));
        glTranslatef(a[0] + static_cast<float>(rx), a[1] + static_cast<float>(ry), 0);
        if (kind != Area::Polygon && rx == 0 && ry == 0) {
          cross();
        } else {
          GLEllipsePoints(rx, ry);
        }
      }
    }
    inverse(false);
  }
  {
    const plat::GlScope matrix;
    glTranslatef(x0, y0, 0);
    // Band.
    const uint32_t bandMin = kind == Area::Polygon ? 1 : 3;
    if (o->image.band.count > bandMin) {
      color(kAreaBand[c.scheme]);
      inverse(inverts(c.fill));
      if (kind == Area::Polygon) {
        array(GL_POLYGON, o->image.band);
      } else if (c.fill <= 1) {
        regionRects(o->image.bandRegion);
      } else {
        array(GL_LINE_LOOP, o->image.band);
      }
      // The shape takes the same blending unless a frame comes between.
      if (o->bandStyle.widthLess1 == 0) inverse(false);
    }
    // Box and frame.
    if (o->bandStyle.widthLess1 == 0) {
      if (dx != 0 && dy != 0 && c.s && c.s->drag) {
        glColor3f(1.0f, 1.0f, 1.0f);
        stipple(0xCCCC);
        loop(0, 0, dx, dy);
        glDisable(GL_LINE_STIPPLE);
      } else if (c.label == 1) {
        const float ax = dx >= 0 ? -5.0f : 5.0f, ay = dy >= 0 ? -5.0f : 5.0f;
        glColor3f(1.0f, 0.3f, 0.3f);
        loop(ax, ay, dx - ax, dy - ay);
        glColor3f(0.0f, 0.8f, 0.95f);
        loop(ax - 1, ay - 1, dx - ax + 1, dy - ay + 1);
      }
    }
    // Shape.
    color(kAreaShape[c.scheme]);
    inverse(inverts(c.fill));
    switch (kind) {
      case Area::Rect:
        if (dx == 0 || dy == 0) {
          flatShape(dx, dy);
        } else {
          glRectf(0, 0, dx, dy);
        }
        break;
      case Area::Ellipse:
        if (o->image.path.count && dx != 0 && dy != 0) {
          if (c.fill <= 1) {
            regionRects(o->image.fillRegion);
          } else {
            outlineShape(o->image.path);
          }
        } else if (dx == 0 && dy == 0) {
          cross();
        } else if (dx == 0) {
          flatShape(0, dy);
        } else {
          segment(0, 0, dx, dy);
          cross(std::floor(dx * 0.5f), 0);
        }
        break;
      case Area::Polygon:
        if (!o->image.path.count || dx == 0 || dy == 0) {
          if (dx == 0 && dy == 0) {
            point(0, 0, 1.0f);
          } else {
            segment(0, 0, dx, dy);
          }
        } else {
          outlineShape(o->image.path);
        }
        break;
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Vertex marks.
    if (marksOn(c)) {
      glPointSize(5.0f);
      const uint8_t* m = o->vertices.mask;
      if (kind != Area::Polygon && dx == 0 && dy == 0) {
        o->selected ? glColor3f(1.0f, 1.0f, 1.0f) : glColor3f(1.0f, 0.6f, 0.6f);
        point(0, 0, 5.0f);
      } else if (o->selected < 0) {
        glColor3f(1.0f, 1.0f, 1.0f);
        glBegin(GL_POINTS);
        glVertex2f(0, 0);
        glVertex2f(dx, dy);
        glEnd();
      } else {
        const bool s0 = m && m[0], s1 = m && o->vertices.count > 1 && m[1];
        s0 ? glColor3f(1.0f, 1.0f, 1.0f) : glColor3f(1.0f, 0.6f, 0.6f);
        point(0, 0, 5.0f);
        s1 ? glColor3f(1.0f, 1.0f, 1.0f) : glColor3f(1.0f, 0.6f, 0.6f);
        point(dx, dy, 5.0f);
      }
      glPointSize(1.0f);
    }
    inverse(false);
  }
  if (c.label > 1 && w->font) {
    const plat::GlScope matrix;
    __sobj_label_draw(w, o, c.f, 0);
  }
  // Statistics marker. A marker never written (all 0) draws at (0, 0.5): the record starts so.
  if (c.s && !c.s->markerOff && o->marker[0] >= 0.0f) {
    // Held in the data's pixels: into the object's pixels by the view's map of now, as the
    // vertices stand.
    float mx = o->marker[0], my = o->marker[1], radius = o->marker[2];
    __sobj_data_to_object(o, &mx, &my, &radius);
    glTranslatef(mx, my + 0.5f, 0);
    glColor3f(1.0f, 0.0f, 0.0f);
    point(0, 0, 1.0f);
    if (radius > 1.0f && radius < 500.0f) GLCirclePoints(radius);
  }
  restore();
}

}  // namespace

int __sobjDrawFrameSet(SobjFrameFn fn) { return gFrame.set(fn); }
SobjFrameFn __sobjDrawFrameStandIn() { return gFrame.standIn(); }

static void __sobj_draw_point(gWgt* w) {
  Ctx c;
  if (!context(w, &c)) return;
  SobjRecord* o = c.o;
  const uint32_t n = o->vertices.count;
  if (!n) return;
  if (picking(w)) {
    pickSetup(c, true);
    glTranslatef(static_cast<float>(c.f.imageX + c.f.layerX), static_cast<float>(c.f.imageY + c.f.layerY) + 0.5f, 0);
    glPointSize(5.0f);
    array(GL_POINTS, o->vertices);
    restore();
    return;
  }
  clipPlanes(true);
  glTranslatef(originX(c), originY(c) + 1.0f, 0.0f);
  inverse(true);
  const auto plus = [o](uint32_t i) {
    const float x = vtx(o, i)[0], y = vtx(o, i)[1];
    glVertex2f(x, y - 5);
    glVertex2f(x, y + 4);
    glVertex2f(x + 1, y + 4);
    glVertex2f(x + 1, y - 5);
    glVertex2f(x - 4, y - 1);
    glVertex2f(x - 4, y);
    glVertex2f(x + 5, y);
    glVertex2f(x + 5, y - 1);
  };
  const auto selected = [o](uint32_t i) {
    if (o->selected == -1) return true;
    if (o->selected == 1) return static_cast<int32_t>(i) == o->currentVertex;
    return o->selected > 1 && o->vertices.mask && o->vertices.mask[i] == 1;
  };
  // Each colour goes inside its batch: a colour changed between two draws makes the GL renderer
  // keep one more state in the frame (a 64 KiB block on llvmpipe), and the selected colour, set
  // for a batch that is mostly empty, would otherwise stand between every two Point objects.
  glBegin(GL_QUADS);
  glColor3f(1.0f, 0.4f, 0.4f);
  for (uint32_t i = 0; i < n; ++i) {
    if (!selected(i)) plus(i);
  }
  glEnd();
  glBegin(GL_QUADS);
  glColor3f(0.3f, 1.0f, 1.0f);
  for (uint32_t i = 0; i < n; ++i) {
    if (selected(i)) plus(i);
  }
  glEnd();
  restore();
}

static void __sobj_draw_polyline(gWgt* w) { drawLine(w, false); }
static void __sobj_draw_curve(gWgt* w) { drawLine(w, true); }
static void __sobj_draw_rect(gWgt* w) { drawArea(w, Area::Rect); }
static void __sobj_draw_ellipse(gWgt* w) { drawArea(w, Area::Ellipse); }
static void __sobj_draw_polygon(gWgt* w) { drawArea(w, Area::Polygon); }

// No caller here: the area kinds draw their regions through regionRects, which joins bands of
// equal spans into one batch of quads instead of one rectangle call per record.
void __sobj_draw_rects(uint32_t count, const int32_t* rects) {
  for (uint32_t i = 0; i < count && rects; ++i) glRecti(rects[4 * i], rects[4 * i + 1], rects[4 * i + 2], rects[4 * i + 3]);
}

SobjDrawFn __sobj_draw_func(const SobjRecord* o) {
  switch (o ? o->kind : -1) {
    case kSobjPoint: return __sobj_draw_point;
    case kSobjCurve: return __sobj_draw_curve;
    case kSobjRect: return __sobj_draw_rect;
    case kSobjCircle:
    case kSobjEllipse: return __sobj_draw_ellipse;
    case kSobjPolygon: return __sobj_draw_polygon;
    default: return __sobj_draw_polyline;
  }
}

void DrawLinePoints(float dx, float dy) {
  glBegin(GL_POINTS);
  const int r = __sobj_line_points(dx, dy, curveSink, nullptr);
  glEnd();
  if (r == 1) segment(0, 0, dx, dy);
}

void DrawCurvePreview(const float* points, uint32_t count, const float cursor[2]) {
  if (!points || count < 2 || !cursor) return;
  glBegin(GL_LINE_STRIP);
  __sobj_curve_preview(points, count, SobjPoint{cursor[0], cursor[1]}, curveSink, nullptr);
  glEnd();
}
