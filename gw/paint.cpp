// Repainting windows and widgets: the background, every shown widget under its own projection,
// queued and immediate redraws of single widgets, and presenting the result.
#include <GL/gl.h>

#include <vector>

#include "gw/state.h"
#include "gw/wgt.h"
#include "gw/wgt_internal.h"
#include "gw/window.h"
#include "plat/gl.h"
#include "plat/window.h"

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

void gWgtChainDraw(gWgt* head) {
  gwWindow* win = head->window;
  gWgtProjection(head, win->width, win->height);
  if (gWgtShown(head) && head->draw) head->draw(head);
  for (gWgt* m = head->chainNext; m; m = m->chainNext)
    if (gWgtShown(m) && m->draw) m->draw(m);
  glLoadIdentity();
}

namespace {

// Work waiting for the window's queued paint is done first by any paint: what it makes is what
// the paint shows. It is off while it runs, so the paints it makes itself do not start it again.
// False when the work took the window away.
bool beforePaintRun(gwWindow*& win) {
  const gwWindowFn work = win->beforePaint;
  if (!work) return true;
  win->beforePaint = nullptr;
  work(win);
  if (!(win = gwWindowFromHandle(win))) return false;
  if (!win->beforePaint) win->beforePaint = work;
  // The work may have painted other windows meanwhile.
  return !win->hasGL || gwWindowMakeCurrent(win) != 0;
}

void paintWidgets(gwWindow* win) {
  win->repaint = kGwRedrawNone;
  ++win->paints;
  if (win->background)
    win->background(win);
  else
    glClear(GL_COLOR_BUFFER_BIT);
  for (auto* e = win->widgets.first; e; e = e->next) {
    auto* w = reinterpret_cast<gWgt*>(e);
    if (gWgtShown(w)) gWgtChainDraw(w);
  }
}

// The shown children of a top-level window whose paint is waiting are painted now, as their
// own paint messages would, so that the top-level's present shows them too: a board opens in
// one frame rather than with its draw area black until the next one.
void paintWaitingChildren(gwWindow* top) {
  std::vector<gwWindow*> waiting;
  for (gwWindow* c = top->child; c; c = c->child)
    if (c->hwnd && plat::windowPaintPending(c->hwnd) && plat::windowIsVisible(c->hwnd)) waiting.push_back(c);
  if (waiting.empty()) return;
  for (gwWindow* c : waiting) {
    if (!(c = gwWindowFromHandle(c)) || !plat::windowPaintPending(c->hwnd)) continue;
    plat::windowValidate(c->hwnd);
    if (gwWindowMakeCurrentIfDrawable(c) && beforePaintRun(c)) paintWidgets(c);
  }
}

}  // namespace

void gwWindowPaint(gwWindow* win) {
  if (win && beforePaintRun(win)) paintWidgets(win);
}

void gwWindowPaintQueued(gwWindow* win) {
  if (!win) return;
  const uint32_t painted = win->paints;
  if (!beforePaintRun(win)) return;
  // The work painted the window already and nothing was marked since.
  if (win->paints != painted && !win->repaint) return;
  paintWidgets(win);
  if (!win->parent) {
    paintWaitingChildren(win);
    if (!(win = gwWindowFromHandle(win)) || !gwWindowMakeCurrent(win)) return;
  }
  gwWindowPresent(win);
}

// Drawing into the front buffer draws over what the window shows: here the window's own
// framebuffer holds what it shows, so the widgets are drawn over it there and presented.
void gwWindowRedrawFront(gwWindow* win) {
  if (!(win = gwWindowFromHandle(win)) || (win->state & kGwStateNew) || !gwWindowMakeCurrentIfDrawable(win)) return;
  if (!beforePaintRun(win)) return;
  for (auto* e = win->widgets.first; e; e = e->next) {
    auto* w = reinterpret_cast<gWgt*>(e);
    if (gWgtShown(w)) gWgtChainDraw(w);
  }
  gwWindowPresent(win);
}

void gwWindowInvalidate(gwWindow* win) {
  if ((win = gwWindowFromHandle(win)) && win->hwnd) plat::windowInvalidate(win->hwnd);
}

namespace {

// Queues a widget's chain head, once, in the first free entry of the window's list.
void listHead(gwWindow* win, gWgt* head) {
  ListNode* free = nullptr;
  for (ListNode* n = win->redrawList.first; n; n = n->next) {
    if (n->data == head) return;
    if (!n->data && !free) free = n;
  }
  if (free)
    free->data = head;
  else
    ListBeginAppendData(&win->redrawList, head);
}

void clearFirst(gwWindow* win) {
  if (win->redrawList.first) win->redrawList.first->data = nullptr;
}

bool changeState(gWgt* w, int code) {
  switch (code) {
    case kGwStateHide:
      if (!w->visible) return false;
      w->visible = 0;
      return true;
    case kGwStateShow:
      if (w->visible) return false;
      w->visible = 1;
      return true;
    case kGwStateRedraw:
    case kGwStateRedrawAll:
      return w->visible && !w->hidden;
    default:
      return false;
  }
}

void queue(gWgt* w, int code) {
  gwWindow* win = w->window;
  if (win->state & kGwStateNew) {
    clearFirst(win);
    win->repaint = kGwRedrawNone;
    return;
  }
  if (win->repaint == kGwRedrawWhole || win->repaint == kGwRedrawNoPresent) {
    win->repaint = kGwRedrawWhole;
    return;
  }
  if (code != kGwStateHide && w->drawable) {
    win->repaint = kGwRedrawListed;
    listHead(win, gWgtChainHead(w));
    return;
  }
  win->repaint = kGwRedrawWhole;
  clearFirst(win);
}

// A widget and its chain at once, or the whole window when that cannot be drawn alone.
void drawNow(gWgt* w, bool hiding) {
  gwWindow* win = w->window;
  if (!gwWindowMakeCurrentIfDrawable(win)) return;
  if (win->repaint != kGwRedrawWhole && win->repaint != kGwRedrawNoPresent && !hiding && w->drawable) {
    gWgt* head = gWgtChainHead(w);
    if (head->visible && !head->hidden) gWgtChainDraw(head);
  } else {
    gwWindowPaint(win);
  }
  gwWindowPresent(win);
}

void drawListed(gwWindow* win) {
  for (ListNode* n = win->redrawList.first; n; n = n->next) {
    auto* w = static_cast<gWgt*>(n->data);
    n->data = nullptr;
    if (w && __gWgtRegistered(w) && w->visible && !w->hidden) gWgtChainDraw(w);
  }
}

}  // namespace

void gWgtSetState(gWgt* w, int code) {
  if (!(w = gWgtValid(w)) || !changeState(w, code)) return;
  queue(w, code);
}

void gwWindowRedrawMode(gWgt* w, int code) {
  if (!(w = gWgtValid(w)) || !changeState(w, code)) return;
  queue(w, code);
  if (!(w->window->state & kGwStateDeferred)) drawNow(w, code == kGwStateHide);
}

void gWgtRedrawNow(gWgt* w) {
  if ((w = gWgtValid(w))) drawNow(w, false);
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
  drawListed(win);
  gwWindowPresent(win);
}

void gwWindowRedrawPending(gwWindow* win) {
  if ((win = gwWindowFromHandle(win)) && win->repaint) gwWindowRedraw(win);
}

int gwWidgetsDraw(gwWindow* win) {
  if (!(win = gwWindowFromHandle(win)) || !win->repaint) return 0;
  const uint32_t code = win->repaint;
  win->repaint = kGwRedrawNone;
  if (win->state & kGwStateNew) {
    ListBeginFreeNodes(&win->redrawList);
    return 0;
  }
  if (!gwWindowMakeCurrentIfDrawable(win)) return 0;
  if (code != kGwRedrawListed) {
    gwWindowPaint(win);
    return 1;
  }
  drawListed(win);
  return 1;
}

namespace {

// An edit field and then its caret; a chain member repaints its head first, marked as drawing
// on the member's behalf.
void editDraw(gwWindow* win, gWgt* w, bool withHead) {
  gWgt* head = gWgtChainHead(w);
  if (withHead && head != w) {
    win->chainDrawing = 1;
    gWgtProjection(head, win->width, win->height);
    if (gWgtShown(head) && head->draw) head->draw(head);
    win->chainDrawing = 0;
  }
  gWgtProjection(w, win->width, win->height);
  if (gWgtShown(w) && w->draw) w->draw(w);
  if (w->edit && w->edit->caret) w->edit->caret(w->edit);
  glLoadIdentity();
}

}  // namespace

void gWgtEditRedraw(gwWindow* win, gWgt* w) {
  if (!(w = gWgtValid(w)) || !(win = win ? gwWindowFromHandle(win) : w->window)) return;
  editDraw(win, w, true);
}

void gWgtEditCaretRedraw(gwWindow* win, gWgt* w) {
  if (!(w = gWgtValid(w)) || !(win = win ? gwWindowFromHandle(win) : w->window)) return;
  editDraw(win, w, false);
}

void gwWindowPaintEdit(gwWindow* win, gWgt* w) {
  if (!(w = gWgtValid(w)) || !(win = win ? gwWindowFromHandle(win) : w->window)) return;
  gwWindowPaint(win);
  editDraw(win, w, true);
}

void gwRedrawAll() {
  for (gwWindow* t = gwWindowFirst(); t; t = t->next) {
    if (t->repaint) gwWindowRedraw(t);
    for (gwWindow* c = t->child; c; c = c->child)
      if (c->repaint) gwWindowRedraw(c);
  }
}
