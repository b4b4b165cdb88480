// Image rendering: the picture of the current image layer in its gliph, cut to the gliph by
// the four user clip planes, placed by the layout and drawn with the geometry in GL unless
// the stream has resampled the bitmap already; the colour stage's overlays and the pivot
// marker.
#include <GL/gl.h>

#include <cmath>

#include "app/circle.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/glscope.h"
#include "sobj/object.h"
#include "view/imagegeom.h"
#include "view/sobj_slots.h"

namespace {

// file-local: the GL plane names a drawing switches off here; the drawing code has no shared GL header
constexpr GLenum kClipPlanes[4] = {GL_CLIP_PLANE0, GL_CLIP_PLANE1, GL_CLIP_PLANE2, GL_CLIP_PLANE3};

void markerDraw(CellDraw* c, const ImageGeometry* g) {
  const plat::GlScope matrix;
  glTranslated(g->pivotX, g->pivotY, 0.0);
  glColor3f(1.0f, 0.3f, 0.3f);
  glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
  glEnable(GL_BLEND);
  uint32_t& list = c->lists[kDrawListMarker];
  if (list) {
    glCallList(list);
  } else if ((list = glGenLists(1)) != 0) {
    glNewList(list, GL_COMPILE_AND_EXECUTE);
    GLCirclePoints(10.0f);
    glBegin(GL_LINES);
    const float seg[8][2] = {{0, -13}, {0, -2}, {0, 1}, {0, 12}, {-12, 0}, {-1, 0}, {2, 0}, {13, 0}};
    for (const auto& v : seg) glVertex2f(v[0], v[1]);
    glEnd();
    glEndList();
  }
  glDisable(GL_BLEND);
}

// The geometry in GL (the stream has not resampled): scale, rotation about the pivot and
// flips, in the order the geometry's order flag gives, onto the model-view matrix.
void geometryApply(const ImageGeometry* g, const GeomParams* p, int32_t imageW, int32_t imageH) {
  bool applied = false;
  if (!p->order && p->scaling) {
    glScaled(p->scaleX, p->scaleY, 1.0);
    applied = true;
  }
  if (p->rotated) {
    const double px = applied ? g->pivotX * p->factorX : g->pivotX;
    const double py = applied ? g->pivotY * p->factorY : g->pivotY;
    glTranslated(px, py, 0.0);
    glRotated(-p->angle, 0.0, 0.0, 1.0);
    glTranslated(-px, -py, 0.0);
  }
  if (p->flipX) {
    glTranslated(imageW * (p->order && p->scaledX ? p->scaleX : 1.0), 0.0, 0.0);
    glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
  }
  if (p->flipY) {
    glTranslated(0.0, imageH * (p->order && p->scaledY ? p->scaleY : 1.0), 0.0);
    glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
  }
  if (p->order && p->scaling) {
    glScaled(p->scaleX, p->scaleY, 1.0);
    if (g->shiftX != 0.0f || g->shiftY != 0.0f) glTranslatef(g->shiftX, g->shiftY, 0.0f);
  } else if (g->shiftX != 0.0f || g->shiftY != 0.0f) {
    glTranslatef(g->shiftX, g->shiftY, 0.0f);
  }
}

// Whole pixels away from zero, then halved by a shift: the half-axes of a round rubber band.
int32_t halfAway(float d) {
  const double r = d < 0.0f ? std::floor(d) : std::ceil(d);
  return static_cast<int32_t>(std::fmax(std::fmin(r, 1.0e9), -1.0e9)) >> 1;
}

// The outline of the object being drawn, from its start to the cursor point. Those points are
// the gliph's, scroll included, so the scroll the picture was drawn with is taken off again.
void rubberBandDraw(CellDraw* c, const ImageGeometry* g) {
  const DrawObjectInput& in = c->input;
  if (!in.active || !in.rubber) return;
  const float sx = static_cast<float>(c->saved.scrollX), sy = static_cast<float>(c->saved.scrollY);
  const float x0 = in.startX - sx, y0 = in.startY - sy;
  const float dx = in.cursorX - in.startX, dy = in.cursorY - in.startY;
  const DrawSobjOps& ops = __drawSobj();
  const SobjRecord* current = c->saved.objects.current;
  const plat::GlScope band;
  glColor3f(1.0f, 1.0f, 0.6f);
  glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
  glEnable(GL_BLEND);
  switch (static_cast<int32_t>(in.kind)) {
    case kSobjRect:
    case kSobjPolygon:
      glTranslatef(x0, y0, 0.0f);
      if (dx != 0.0f && dy != 0.0f) {
        glBegin(GL_LINE_LOOP);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(dx, 0.0f);
        glVertex2f(dx, dy);
        glVertex2f(0.0f, dy);
        glEnd();
      }
      break;
    case kSobjCircle:
    case kSobjEllipse: {
      const int32_t hx = halfAway(dx), hy = halfAway(dy);
      glTranslatef(x0 + static_cast<float>(hx), y0 + static_cast<float>(hy), 0.0f);
      GLEllipsePoints(hx, hy);
      break;
    }
    case kSobjCurve:
      if (current && current->vertices.count >= 2 && current->vertices.data && current->vertices.elemSize <= 2) {
        // The object's vertices are held in the picture's frame, from its origin.
        glTranslated(g->originX, g->originY, 0.0);
        const float cursor[2] = {in.cursorX - sx - static_cast<float>(g->originX),
                                 in.cursorY - sy - static_cast<float>(g->originY)};
        ops.curvePreview(static_cast<const float*>(current->vertices.data), current->vertices.count, cursor);
        break;
      }
      [[fallthrough]];
    case kSobjPolyLine:
      glTranslatef(x0, y0, 0.0f);
      ops.linePoints(dx, dy);
      break;
    default:
      break;
  }
  glDisable(GL_BLEND);
}

}  // namespace

void __drawImageDraw(gWgt* gliph, CellDraw* c) {
  if (!gliph || !c) return;
  gwWindow* win = gliph->window;
  const bool picking = win && win->picking;
  if (picking) {
    // The pick pass has loaded the gliph's own projection behind the pick matrix already.
    glTranslatef(gliph->x, gliph->y, 0.0f);
    glRectf(1.0f, 1.0f, gliph->w - 1.0f, gliph->h - 1.0f);
    return;
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, win ? win->width : 1, win ? win->height : 1, 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(gliph->x, gliph->y, 0.0f);
  ImageGeometry* g = __drawImageCurrent(c);
  if (!g || g->head.hidden) return;
  __drawClipOn(c->gliphW, c->gliphH);
  glTranslatef(static_cast<float>(c->saved.scrollX), static_cast<float>(c->saved.scrollY), 0.0f);
  {
    const plat::GlScope placed;
    glTranslatef(static_cast<float>(g->centringX + g->panX), static_cast<float>(g->centringY + g->panY), 0.0f);
    DrawLayer* layer = g->head.layer;
    const bool resampled = __drawStreamResampled(layer) != 0;
    if (resampled) glTranslatef(static_cast<float>(g->layoutX), static_cast<float>(g->layoutY), 0.0f);
    const GeomParams* p = g->head.geometry;
    const ImageColourRec* colour = g->head.rgba;
    const uint32_t effects = colour ? colour->switches : 0;
    int32_t size[2] = {g->tex.width, g->tex.height};
    __drawImageSourceSize(g, size);
    if (g->tex.count && g->tex.list) {
      const plat::GlScope geometry;
      if (!resampled && p) {
        geometryApply(g, p, size[0], size[1]);
      } else if (g->shiftX != 0.0f || g->shiftY != 0.0f) {
        glTranslatef(g->shiftX, g->shiftY, 0.0f);
      }
      if (effects & kRgbaSwitchI) {
        glColor3f(1.0f, 1.0f, 1.0f);
        glRecti(0, 0, size[0], size[1]);
        glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR);
        glEnable(GL_BLEND);
      }
      if (colour && !colour->passThrough) glColor4fv(colour->multipliers);
      glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
      // The bitmap holds the part of the picture the source delivered, a reduced picture's
      // pixels standing for step x step source pixels each.
      {
        const plat::GlScope reduced;
        if (g->tex.stepX != 1 || g->tex.stepY != 1) glScaled(g->tex.stepX, g->tex.stepY, 1.0);
        glTranslatef(static_cast<float>(g->tex.originX), static_cast<float>(g->tex.originY), 0.0f);
        glCallList(g->tex.list);
      }
      if (effects & kRgbaSwitchB) {
        glColor3f(0.2f, 0.2f, 0.2f);
        glBlendFunc(GL_ONE, GL_ONE);
        glEnable(GL_BLEND);
        glRecti(0, 0, size[0], size[1]);
      }
      glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
      if (effects & (kRgbaSwitchI | kRgbaSwitchB)) glDisable(GL_BLEND);
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (g->marker) markerDraw(c, g);
  }
  rubberBandDraw(c, g);
  __drawClipOff();
}

void __drawClipOn(double w, double h) {
  const double eq[4][4] = {{0, 1, 0, 0}, {0, -1, 0, h}, {1, 0, 0, 0}, {-1, 0, 0, w}};
  for (int i = 0; i < 4; ++i) {
    glClipPlane(kClipPlanes[i], eq[i]);
    glEnable(kClipPlanes[i]);
  }
}

void __drawClipOff() {
  for (GLenum p : kClipPlanes) glDisable(p);
}
