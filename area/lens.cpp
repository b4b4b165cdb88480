// The magnifier: the size and zoom rules of its page (the square stays between 70 and 500
// pixels on screen) and its drawing from the frame buffer around the cursor.
#include "area/lens.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "flow/workbuf.h"
#include "graph/board.h"
#include "gw/font.h"
#include "gw/text.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/glscope.h"
#include "util/numconv.h"
#include "view/imagegeom.h"

namespace {

constexpr double kShownMin = 70.0, kShownMax = 500.0;
constexpr int32_t kStepSizeMin = 10;
// What a reset makes of a lens shown too small or too large; the large one is taken as it is.
constexpr int32_t kResetSizeSmall = 12, kResetSizeLarge = 83;

int32_t evenUp(int32_t n) { return (n + 1) & ~1; }

// A zoom near a multiple of 0.01 is that multiple (float noise of the 0.1 steps).
float snapZoom(float z) {
  AngleNormalizeF32(&z);
  return z;
}

bool setSize(CellDrawArea* a, int32_t n) {
  if (n == a->lens.size) return false;
  __drawLensSizeSet(&a->lens, n);
  return true;
}

bool setZoom(CellDrawArea* a, float z) {
  if (z == a->lens.zoom) return false;
  a->lens.zoom = z;
  return true;
}

}  // namespace

int32_t __drawLensMaxSize(CellDrawArea* a, float zoom) {
  if (!a || zoom >= 1.0f) return kLensSizeMax;
  CellDraw* c = a->current;
  gWgt* g = c ? gWgtValid(c->gliph) : nullptr;
  gwWindow* parent = g && g->window ? g->window->parent : nullptr;
  if (!parent) return kLensSizeMax;
  // The area window stands in its board window beside the column on the left and above the
  // row at the foot: the square is kept within what is left for the canvas.
  int32_t left = 0, bottom = 0;
  for (int k = 0; a->board && k < kBoardWindows; ++k)
    if (a->board->windows[k].window == parent) {
      left = a->board->windows[k].leftWidth;
      bottom = a->board->windows[k].bottomHeight;
    }
  const int32_t w = parent->width - satTrunc<int32_t>(a->marginH) - left - 1;
  const int32_t h = parent->height - satTrunc<int32_t>(a->marginV) - bottom + 1;
  return std::clamp(std::min(w, h), kStepSizeMin, kLensSizeMax);
}

int __drawLensSizeInc(CellDrawArea* a) {
  if (!a || a->lens.size >= kLensSizeMax) return 0;
  int32_t n = (a->lens.size + 3) & ~1;
  n = std::min(n, __drawLensMaxSize(a, a->lens.zoom));
  if (n * static_cast<double>(a->lens.zoom) > kShownMax) return 0;
  return setSize(a, n);
}

int __drawLensSizeDec(CellDrawArea* a) {
  if (!a || a->lens.size <= kStepSizeMin) return 0;
  const int32_t n = std::max((a->lens.size - 1) & ~1, kStepSizeMin);
  if (n * static_cast<double>(a->lens.zoom) < kShownMin) return 0;
  return setSize(a, n);
}

int __drawLensSizeEdit(CellDrawArea* a, int32_t v) {
  if (!a || v <= 0) return 0;
  const double z = a->lens.zoom;
  int32_t n = evenUp(std::min(v, kLensSizeMax + 1));
  if (n * z < kShownMin) n = evenUp(satTrunc<int32_t>(std::ceil(kShownMin / z)));
  if (n * z > kShownMax) n = (satTrunc<int32_t>(std::floor(kShownMax / z)) - 1) & ~1;
  n = n < kStepSizeMin ? kStepSizeMin : std::min(n, __drawLensMaxSize(a, a->lens.zoom));
  return setSize(a, n);
}

int __drawLensSizeReset(CellDrawArea* a) {
  if (!a || a->lens.size == kLensSizeDefault) return 0;
  const double s = kLensSizeDefault * static_cast<double>(a->lens.zoom);
  if (s < kShownMin) a->lens.zoom = static_cast<float>(kShownMin / kLensSizeDefault);
  if (s > kShownMax) a->lens.zoom = static_cast<float>(kShownMax / kLensSizeDefault);
  return setSize(a, kLensSizeDefault);
}

int __drawLensZoomInc(CellDrawArea* a) {
  if (!a || a->lens.zoom >= kLensZoomMax) return 0;
  const float z = std::min(snapZoom(a->lens.zoom + 0.1f), kLensZoomMax);
  if (a->lens.size * static_cast<double>(z) > kShownMax) {
    const int32_t n = std::min((satTrunc<int32_t>(std::floor(kShownMax / z)) - 1) & ~1,
                               __drawLensMaxSize(a, z));
    const bool sized = setSize(a, n);
    return setZoom(a, static_cast<float>(kShownMax / n)) || sized;
  }
  return setZoom(a, z);
}

int __drawLensZoomDec(CellDrawArea* a) {
  if (!a || a->lens.zoom <= kLensZoomMin) return 0;
  const float z = std::max(snapZoom(a->lens.zoom - 0.1f), kLensZoomMin);
  if (a->lens.size * static_cast<double>(z) < kShownMin) {
    const int32_t n = std::min(evenUp(satTrunc<int32_t>(std::ceil(kShownMin / z))), __drawLensMaxSize(a, z));
    const bool sized = setSize(a, n);
    return setZoom(a, static_cast<float>(kShownMin / n)) || sized;
  }
  return setZoom(a, z);
}

int __drawLensZoomEdit(CellDrawArea* a, double v) {
  if (!a || !(v > 0)) return 0;
  double z = std::clamp(v, double{kLensZoomMin}, double{kLensZoomMax});
  bool sized = false;
  if (a->lens.size * z < kShownMin) {
    const int32_t n = std::min(evenUp(satTrunc<int32_t>(std::ceil(kShownMin / z))),
                               __drawLensMaxSize(a, static_cast<float>(z)));
    sized = setSize(a, n);
    z = kShownMin / n;
  } else if (a->lens.size * z > kShownMax) {
    z = kShownMax / a->lens.size;
  }
  z = std::clamp(z, double{kLensZoomMin}, double{kLensZoomMax});
  return setZoom(a, static_cast<float>(z)) || sized;
}

int __drawLensZoomReset(CellDrawArea* a) {
  if (!a || a->lens.zoom == kLensZoomDefault) return 0;
  const int32_t largest = __drawLensMaxSize(a, kLensZoomDefault);
  const int32_t t = a->lens.size * 6;
  int32_t n = a->lens.size;
  if (t < kShownMin) {
    n = kResetSizeSmall;
  } else if (t > kShownMax) {
    n = largest >= kResetSizeLarge ? kResetSizeLarge : largest;
  }
  if (n != kResetSizeLarge) n = std::clamp(n, kStepSizeMin, std::max(kStepSizeMin, largest));
  a->lens.zoom = kLensZoomDefault;
  setSize(a, n);
  return 1;
}

void __drawLensZoomText(float zoom, char* out, size_t size) {
  if (!out || size == 0) return;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", zoom);
  const size_t n = std::strlen(buf);
  if (n > 1 && buf[n - 1] == '0') buf[n - 2] = 0;
  std::snprintf(out, size, "%s", buf);
}

namespace {

// The centre pixel's red, green and blue bytes on a strip under the lens, each group of three
// characters in its own colour.
void valuesStrip(const LensState& L, const gwFont* font, float W, int32_t at) {
  if (!font || !font->built || at < 0 || at + 3 > L.capacity) return;
  const uint8_t* p = L.buffer + at;
  char t[16];
  std::snprintf(t, sizeof t, "%3u%3u%3u", unsigned{p[0]}, unsigned{p[1]}, unsigned{p[2]});
  glColor3f(0.049f, 0.2f, 0.3f);
  glRectf(W - 66.0f, -L.strip, W, -2.0f);
  constexpr float kAt[3] = {64.0f, 42.0f, 20.0f};
  constexpr float kInk[3][3] = {{1.0f, 0.2f, 0.2f}, {0.1f, 1.0f, 0.3f}, {0.5f, 0.4f, 1.0f}};
  for (int i = 0; i < 3; ++i) {
    glColor3fv(kInk[i]);
    const gwTextBox at{0, W - kAt[i], -L.strip + 2.0f, 0.0f, 0.0f};
    gwTextBoxDraw(font, at, 0.0f, 0.0f, t + 3 * i, 3, 0, nullptr);
  }
}

void invertingCross(float cx, float cy, float r) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
  glBegin(GL_LINES);
  glVertex2f(cx - r, cy);
  glVertex2f(cx + r, cy);
  glVertex2f(cx, cy + r);
  glVertex2f(cx, cy - r);
  glEnd();
  glDisable(GL_BLEND);
}

// The cross-hair over a shown, built picture, cut to the gliph, with a one-pixel gap at the
// pixel under it. It shows while it is set on (what the mouse leaves it at) or shown (what the
// keys make of it: a cross-hair steered by keys shows even when set off, until C hides it).
void crossHair(gwWindow* win, gWgt* gliph, CellDraw* c) {
  ImageGeometry* g = __drawImageCurrent(c);
  if (!g || g->head.hidden || !g->tex.count || !g->tex.list) return;
  // Drawn while either flag is on: the setting is what the mouse leaves, the shown flag what the
  // keys make of it, so that C turns a cross-hair off however it came to be shown.
  if (!g->crossShown && !g->crossSetting) return;
  const plat::GlScope matrices(plat::kGlModelView | plat::kGlProjection);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, win->width, win->height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(gliph->x, gliph->y, 0.0f);
  __drawClipOn(c->gliphW, c->gliphH);
  glTranslatef(g->crossX + c->saved.scrollX, g->crossY + c->saved.scrollY, 0.0f);
  glColor3f(0.8f, 0.8f, 1.0f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
  glBegin(GL_LINES);
  const float seg[8][2] = {{-9, 0}, {0, 0}, {1, 0}, {10, 0}, {0, 9}, {0, 0}, {0, -1}, {0, -10}};
  for (const auto& v : seg) glVertex2f(v[0], v[1]);
  glEnd();
  glDisable(GL_BLEND);
  __drawClipOff();
}

}  // namespace

void __drawLensDraw(gWgt* w) {
  auto* a = w ? static_cast<CellDrawArea*>(w->user) : nullptr;
  gwWindow* win = w ? w->window : nullptr;
  if (!a || !win || (win->state & kGwStateNotDrawable)) return;
  const LensState& L = a->lens;
  CellDraw* c = a->current;
  gWgt* gl = c ? gWgtValid(c->gliph) : nullptr;
  if (L.on) {
    const plat::GlScope matrices(plat::kGlModelView | plat::kGlProjection);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, win->width, 0, win->height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(w->x, w->y - 1.0f, 0.0f);
    const float W = w->w + 1.0f, H = w->h + 1.0f, z2 = L.zoom * 0.5f;
    const int32_t N = L.size;
    // The cross marks the cross-hair's pixel: the middle of the square, or off it where the
    // square is held inside the gliph near its edges (columns rightwards, rows upwards).
    int32_t markCol = N / 2, markRow = N / 2 - 1;
    // Sampling needs a gliph and a buffer that holds the whole square.
    const bool sample = gl && N >= 1 && N <= kLensSizeMax && L.buffer && L.capacity >= N * N * 3;
    if (!sample) {
      glColor3f(0.0f, 0.0f, 0.0f);
      glRectf(1.0f, 1.0f, W, H);
      if (!gl) {
        glColor3f(0.6f, 0.6f, 0.6f);
        glLineWidth(2.0f);
        const float cx = W * 0.5f + z2, cy = H * 0.5f - z2;
        glBegin(GL_LINES);
        glVertex2f(cx - 10.0f, cy - 10.0f);
        glVertex2f(cx + 10.0f, cy + 10.0f);
        glVertex2f(cx - 10.0f, cy + 10.0f);
        glVertex2f(cx + 10.0f, cy - 10.0f);
        glEnd();
        glLineWidth(1.0f);
      }
    } else {
      const int32_t gw = c->gliphW, gh = c->gliphH;
      auto unheld = [N](float pos) { return satTrunc<int32_t>(std::round(pos)) - N / 2 - 1; };
      auto start = [N, unheld](float pos, int32_t limit) {
        int32_t v = unheld(pos);
        if (v < 0) v = 0;
        if (v > limit - N) v = std::max(0, limit - N);
        return v;
      };
      ImageGeometry* g = __drawImageCurrent(c);
      const float px = g ? g->crossX + c->saved.scrollX : c->cursor.px;
      const float py = g ? g->crossY + c->saved.scrollY : c->cursor.py;
      const int32_t x0 = start(px, gw), y0 = start(py, gh);
      markCol = std::clamp(markCol + unheld(px) - x0, 0, N - 1);
      markRow = std::clamp(markRow + y0 - unheld(py), 0, N - 1);
      const int32_t rx = satTrunc<int32_t>(gl->x) + x0;
      const int32_t ry = win->height - N - satTrunc<int32_t>(gl->y) - y0;
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glReadPixels(rx, ry, N, N, GL_RGB, GL_UNSIGNED_BYTE, L.buffer);
      glRasterPos2f(1.0f, 1.0f);
      glPixelZoom(L.zoom, L.zoom);
      glDrawPixels(N, N, GL_RGB, GL_UNSIGNED_BYTE, L.buffer);
      glPixelZoom(1.0f, 1.0f);
      if (L.values) valuesStrip(L, w->font, W, (markRow * N + markCol) * 3);
    }
    glColor3f(0.69f, 0.69f, 0.77f);
    glBegin(GL_LINE_LOOP);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(W, 0.0f);
    glVertex2f(W, H);
    glVertex2f(0.0f, H);
    glEnd();
    glColor3f(0.4f, 0.4f, 1.0f);
    invertingCross(W * 0.5f + z2 + (markCol - N / 2) * L.zoom, H * 0.5f - z2 + (markRow - (N / 2 - 1)) * L.zoom, 10.0f);
  }
  if (gl) crossHair(win, gl, c);
}
