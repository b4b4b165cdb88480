// The position bar widget.
#include "app/wgt/ruler.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gw/color.h"
#include "gw/input.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "util/log.h"

namespace {

constexpr uint32_t kContinuousDrag = 0x200;
// The shade the scheme's background painter clears a window to: its own set's base level.
constexpr gwColorWord kGround = (kGwColorRefOwnSet << 28) | (4u << 24);

// The owner's callbacks default to these. The setter that answers 0 (nothing changed) is kept
// here: the I/O cells that also offer one sit above this layer.
int32_t stateEmpty(void*) { return 1; }
void getNothing(void*, double*) {}
void notifyNothing(void*) {}

float span(const gWgt* w) { return std::max(0.0f, w->outerW - 2.0f); }

float placed(const gWgt* w, double fraction) {
  const double p = std::round(fraction * static_cast<double>(span(w)));  // halves away from zero
  return static_cast<float>(std::clamp(p, 0.0, static_cast<double>(span(w))));
}

}  // namespace

int __cb_return_zero(void*, double*) { return 0; }

wgtRulerData* wgtRulerDataOf(const gWgt* w) {
  return w && w->kind == kWgtKindRuler ? static_cast<wgtRulerData*>(w->custom) : nullptr;
}

gWgt* wgtRulerCreate(gwWindow* win, const wgtRulerData* record, const float size[2]) {
  auto* r = static_cast<wgtRulerData*>(std::calloc(1, sizeof(wgtRulerData)));
  if (!r) {
    __clibError("wgt ruler:", kClibNoMemory);
    return nullptr;
  }
  if (record) *r = *record;
  if (!r->state) r->state = stateEmpty;
  if (!r->set) r->set = __cb_return_zero;
  if (!r->get) r->get = getNothing;
  if (!r->notify) r->notify = notifyNothing;
  gWgtDesc d{};
  d.version = kGwDescVersion;
  d.kind = kWgtKindRuler;
  d.style = kWgtRulerStyle | kGwStyleInGroup;
  d.width = size ? size[0] : 100.0f;
  d.height = size ? size[1] : 8.0f;
  d.color = kGwColorClassDefault;
  d.paint = wgtRulerPaint;
  d.command = wgtRulerRelease;
  d.customRelease = wgtRulerFree;
  gWgt* w = gWgtAdd(win, nullptr, &d, 0);
  if (!w) {
    std::free(r);
    return nullptr;
  }
  w->custom = r;
  r->position = std::clamp(r->position, 0.0f, span(w));
  return w;
}

void wgtRulerFree(void* data) { std::free(data); }

int wgtRulerStateCheck(gWgt* w) {
  wgtRulerData* r = wgtRulerDataOf(w);
  if (!r) return -1;
  const int32_t s = r->state(r->user);
  if (s == 0) {
    w->flags |= kContinuousDrag;
    w->mouse = wgtRulerDrag;
    return 0;
  }
  w->flags &= ~kContinuousDrag;
  w->mouse = nullptr;
  const float p = s == 2 ? span(w) : 0.0f;
  if (p == r->position) return -1;
  r->position = p;
  return 1;
}

int wgtRulerExtentUpdate(gWgt* w) {
  wgtRulerData* r = wgtRulerDataOf(w);
  if (!r) return 0;
  const int s = wgtRulerStateCheck(w);
  if (s == 1) return 1;
  if (s != 0) return 0;
  double f = 0.0;
  r->get(r->user, &f);
  const float p = placed(w, f);
  if (p == r->position) return 0;
  r->position = p;
  return 1;
}

int wgtRulerStateSet(gWgt* w, uint32_t mode) {
  wgtRulerData* r = wgtRulerDataOf(w);
  if (!r || r->mode == mode) return 0;
  r->mode = mode;
  return 1;
}

void wgtRulerDrag(gWgt* w, const int32_t* pos) {
  wgtRulerData* r = wgtRulerDataOf(w);
  if (!r || !pos) return;
  const float d = std::clamp(static_cast<float>(pos[0]) - w->x - 1.0f, 0.0f, span(w));
  double f = span(w) > 0.0f ? static_cast<double>(d) / span(w) : 0.0;
  const int changed = r->set(r->user, &f);
  const float p = placed(w, f);
  if (p != r->position) {
    r->position = p;
    if (gWgtShown(w) && gwWindowIsDrawable(w->window)) gWgtRedrawNow(w);
  }
  if (changed) r->notify(r->user);
}

int wgtRulerRelease(gWgt* w, void*) {
  if (wgtRulerStateCheck(w) != 0) return 0;
  const int32_t pos[2] = {gwInput().x, gwInput().y};
  wgtRulerDrag(w, pos);
  return 1;
}

void wgtRulerPaint(gWgt* w) {
  const wgtRulerData* r = wgtRulerDataOf(w);
  if (!r) return;
  const float x0 = w->x, y0 = w->y, x1 = w->x + w->outerW, y1 = w->y + w->outerH;
  if (w->window->picking) {
    glRectf(x0, y0, x1, y1);
    return;
  }
  // The lighter colours are the enabled bar's, whether or not the pointer is over it.
  const bool lit = w->active != 0;
  if (lit)
    glColor3f(0.298f, 0.298f, 0.377f);
  else
    glColor3f(0.398f, 0.398f, 0.477f);
  glBegin(GL_LINE_LOOP);
  glVertex2f(x0 + 0.5f, y0 + 0.5f);
  glVertex2f(x1 - 0.5f, y0 + 0.5f);
  glVertex2f(x1 - 0.5f, y1 - 0.5f);
  glVertex2f(x0 + 0.5f, y1 - 0.5f);
  glEnd();
  const float at = x0 + r->position;
  if (r->mode == 0) {
    // The frame player draws the bar alone over its last drawing: the inside goes back to the
    // window's ground first, or a bar that moved back would keep its old length.
    gwColorSelect(w->window, kGround);
    glRectf(x0 + 1.0f, y0 + 1.0f, x1 - 1.0f, y1 - 1.0f);
    if (r->position > 1.0f) {
      if (lit)
        glColor3f(0.73f, 0.78f, 0.91f);
      else
        glColor3f(0.7f, 0.75f, 0.87f);
      glRectf(x0 + 1.0f, y0 + 1.0f, at, y1 - 1.0f);
    }
    glColor3f(1.0f, 1.0f, 0.75f);
  } else {
    if (lit)
      glColor3f(0.7f, 0.87f, 0.75f);
    else
      glColor3f(0.65f, 0.82f, 0.7f);
    glRectf(at + 1.0f, y0 + 1.0f, x1 - 1.0f, y1 - 1.0f);
    glColor3f(1.0f, 0.75f, 0.75f);
  }
  glBegin(GL_LINES);
  glVertex2f(at + 0.5f, y0 + 1.0f);
  glVertex2f(at + 0.5f, y1 - 1.0f);
  glEnd();
}
