// Repainting windows: the background, every shown widget under its own projection, and
// presenting the result.
#include <GL/gl.h>

#include "gw/state.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/gl.h"

void gWgtProjection(const gWgt* w, int width, int height, const float* pick) {
  const uint32_t sel = w->style & kGwSelectorMask;
  if (!sel) return;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (pick) glMultMatrixf(pick);
  const double l = (sel & kGwSelectorLeft) ? 0.0 : width, r = (sel & kGwSelectorLeft) ? width : 0.0;
  const double b = (sel & kGwSelectorBottom) ? 0.0 : height, t = (sel & kGwSelectorBottom) ? height : 0.0;
  glOrtho(l, r, b, t, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
}

int gwWindowIsDrawable(const gwWindow* win) {
  return win && win->hwnd && win->hasDC && !(win->state & kGwStateNotDrawable);
}

int gwWindowMakeCurrent(gwWindow* win) {
  if (!win || !win->hwnd || !win->hasGL) return 0;
  if (plat::glCurrentWindow() == win->hwnd) return 1;
  return plat::glMakeCurrent(win->hwnd) ? 1 : 0;
}

int gwWindowMakeCurrentIfDrawable(gwWindow* win) {
  return gwWindowIsDrawable(win) ? gwWindowMakeCurrent(win) : 0;
}

int gwWindowPresent(gwWindow* win) { return win && win->hwnd && win->hasGL && plat::glPresent(win->hwnd) ? 1 : 0; }

namespace {

void drawWidget(gWgt* w, int width, int height) {
  gWgtProjection(w, width, height);
  if (w->draw) w->draw(w);
  for (gWgt* m = w->chainNext; m; m = m->chainNext)
    if (gWgtShown(m) && m->draw) m->draw(m);
  glLoadIdentity();
}

}  // namespace

void gwWindowPaint(gwWindow* win) {
  if (!win) return;
  win->repaint = kGwRedrawNone;
  if (win->background)
    win->background(win);
  else
    glClear(GL_COLOR_BUFFER_BIT);
  for (auto* e = win->widgets.first; e; e = e->next) {
    auto* w = reinterpret_cast<gWgt*>(e);
    if (gWgtShown(w)) drawWidget(w, win->width, win->height);
  }
}

void gwWindowRepaintDeferred(gwWindow* win) {
  if (!win) return;
  if (win->redrawList.first) win->redrawList.first->data = nullptr;
  gwWindowPaint(win);
}

void gwWindowRedraw(gwWindow* win) {
  if (!(win = gwWindowFromHandle(win))) return;
  if (win->state & (kGwStateNew | kGwStateDeferred)) {
    if (win->state & kGwStateNew) {
      win->repaint = kGwRedrawNone;
      ListBeginFreeNodes(&win->redrawList);
    }
    return;
  }
  if (!gwWindowMakeCurrentIfDrawable(win)) return;
  const uint32_t code = win->repaint;
  if (code == kGwRedrawWhole || code == kGwRedrawNoPresent) {
    gwWindowPaint(win);
    if (code != kGwRedrawNoPresent) gwWindowPresent(win);
    ListBeginFreeNodes(&win->redrawList);
    return;
  }
  win->repaint = kGwRedrawNone;
  for (ListNode* n = win->redrawList.first; n; n = n->next) {
    auto* w = static_cast<gWgt*>(n->data);
    if (w && w->visible && !w->hidden) drawWidget(w, win->width, win->height);
    n->data = nullptr;
  }
  gwWindowPresent(win);
}

void gwRedrawAll() {
  for (gwWindow* t = gwWindowFirst(); t; t = t->next) {
    if (t->repaint) gwWindowRedraw(t);
    for (gwWindow* c = t->child; c; c = c->child)
      if (c->repaint) gwWindowRedraw(c);
  }
}
