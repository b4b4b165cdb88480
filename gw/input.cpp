// Pointer input: presses, releases and moves become widget actions through the hit test, with
// one toolkit-wide input state, the callback protocol, capture and cursors. Hover and
// auto-repeat run on the 100 ms timer, not on pointer moves: the hit test renders the window.
#include "gw/input.h"

#include "gw/edit.h"
#include "gw/glsetup.h"
#include "gw/key.h"
#include "gw/menu.h"
#include "gw/state.h"
#include "gw/wgt.h"
#include "gw/wgt_internal.h"
#include "gw/window.h"
#include "plat/input.h"
#include "plat/window.h"

namespace {

gwInputState gInput;

constexpr uint32_t kFlagX = kGwDragX, kFlagY = kGwDragY, kFlagAbsolute = kGwDragAbsolute,
                   kFlagCentreX = kGwDragCentreX, kFlagCentreY = kGwDragCentreY;
constexpr uint32_t kFlagInWindow = kGwDragInWindow, kFlagMouse = kGwDragMouse, kFlagKeepX = kGwDragKeepX,
                   kFlagKeepY = kGwDragKeepY;
constexpr uint32_t kFlagHoverMoves = kGwDragHoverMoves;
constexpr uint32_t kStyleRepeat = 0x8000000u;
constexpr uint32_t kRepeatTicks = 5;

bool drawableAlone(const gWgt* w) { return w->drawable == 1 && w->visible && !w->hidden; }

void setCursor(gwWindow* win, void* c) {
  if (!c) c = win->cursorDefault;
  if (win->cursor == c) return;
  win->cursor = c;
  if (c) plat::cursorSet(static_cast<plat::Cursor*>(c));
}

// The pointer: screen position, and client position of a native window.
void pointer(const plat::Window* hwnd, int* sx, int* sy, int* cx, int* cy) {
  plat::cursorPos(sx, sy);
  *cx = *sx;
  *cy = *sy;
  if (hwnd) plat::windowScreenToClient(hwnd, cx, cy);
}

// The screen point of a pointer message. The message's own position is used rather than a fresh
// query: the desktop's global pointer state can lag behind the events (X11 caches it).
void screenOf(const gwWindow* win, plat::LParam pos, int* sx, int* sy) {
  *sx = plat::xFromLParam(pos);
  *sy = plat::yFromLParam(pos);
  if (win && win->hwnd) plat::windowClientToScreen(win->hwnd, sx, sy);
}

// A pointer event at the screen point: what the next movement counts from.
void eventAt(int sx, int sy) {
  gInput.eventScreenX = sx;
  gInput.eventScreenY = sy;
  gInput.eventSeen = true;
}

bool isActiveWindow(const gwWindow* win) {
  plat::Window* a = plat::windowActive();
  return a && win->hwnd && plat::windowTopLevel(win->hwnd) == a;
}

void dragStart(gWgt* w, int mode, bool needDelta) {
  if (!w->flags || mode == 0) return;
  if (!(w->flags & kFlagAbsolute)) {
    gInput.grabX = float(gInput.x) - w->x;
    gInput.grabY = float(gInput.y) - w->y;
  }
  w->savedX = w->x;
  w->savedY = w->y;
  if (w->mouse && (w->flags & kFlagMouse) && (!needDelta || (gInput.dx && gInput.dy))) {
    const int32_t pos[2] = {gInput.x, gInput.y};
    w->mouse(w, pos);
  }
}

// The redraws of a release: each affected window once.
void redrawAffected(gwWindow* win, gWgt* const* ws, int n, bool commandRan) {
  if (!gwWindowMakeCurrentIfDrawable(win)) return;
  bool whole = win->repaint == kGwRedrawWhole;
  for (int i = 0; i < n; ++i)
    if (ws[i] && ws[i]->window == win && !drawableAlone(ws[i])) whole = true;
  if (whole) {
    gwWindowPaint(win);
  } else {
    for (int i = 0; i < n; ++i)
      if (ws[i] && ws[i]->window == win) gWgtChainDraw(gWgtChainHead(ws[i]));
    if (commandRan) gwWidgetsDraw(win);
  }
  gwWindowPresent(win);
}

// The desktop has no caption drag to hand a caption-less window to: the window follows the
// pointer itself, holding the capture so that moves beyond it keep coming, until the release.
void windowMoveStart(gwWindow* win, int sx, int sy) {
  int wx = 0, wy = 0;
  plat::windowPos(win->hwnd, &wx, &wy);
  gInput.moving = win;
  gInput.moveGrabX = sx - wx;
  gInput.moveGrabY = sy - wy;
  plat::captureSet(win->hwnd);
}

// Ends a window move; true when one was under way.
bool windowMoveEnd() {
  gwWindow* win = gInput.moving;
  if (!win) return false;
  gInput.moving = nullptr;
  if (gwWindowFromHandle(win) && win->hwnd && plat::captureGet() == win->hwnd) plat::captureRelease();
  return true;
}

}  // namespace

gwInputState& gwInput() { return gInput; }
void gwInputReset() { gInput = gwInputState{}; }
uint32_t gwMouseButtonState() { return gInput.buttons; }

void gWgtRedrawAlone(gWgt* w) {
  if (!w || !__gWgtRegistered(w)) return;
  gwWindow* win = w->window;
  if (!gwWindowMakeCurrentIfDrawable(win)) return;
  if (win->repaint == kGwRedrawWhole || !drawableAlone(w))
    gwWindowPaint(win);
  else
    gWgtChainDraw(gWgtChainHead(w));
  gwWindowPresent(win);
}

namespace {
int callbackReturn(gwWindow* win, gWgt* w, bool cancel) {
  if (gwWindowFromHandle(win) && win->hwnd && gwWindowMakeCurrentIfDrawable(win)) {
    win->state &= ~kGwStateDeferred;
    return 1;
  }
  if (!cancel) gInput.buttons = kGwButtonNone;
  if (!gwWindowFromHandle(win)) return 0;
  win->state &= ~kGwStateDeferred;
  if (win->hwnd && w && __gWgtRegistered(w)) {
    const bool momentary = w->style & kGwStyleMomentary;
    const bool held = (w->style & (kStyleRepeat | kGwStyleCommandOnPress)) && !isActiveWindow(win);
    if (!cancel && w->pressed && (momentary || held)) {
      w->pressed = 0;
      // The callback may have shown a cursor of its own: the window's comes back.
      void* c = win->cursor ? win->cursor : win->cursorDefault;
      if (c && plat::cursorCurrent() != c) plat::cursorSet(static_cast<plat::Cursor*>(c));
    }
    w->savedX = w->x;
    w->savedY = w->y;
  }
  gwWindowDeferEnd(win);
  return 0;
}
}  // namespace

int gwCallbackReturn(gwWindow* win, gWgt* w) { return callbackReturn(win, w, false); }
int gwCancelCallbackReturn(gwWindow* win, gWgt* w) { return callbackReturn(win, w, true); }

int gwCallbackRun(gwWindow* win, gWgt* w, int (*fn)(gWgt*, void*)) {
  if (!fn) return 1;
  win->state |= kGwStateDeferred;
  fn(w, w->user);
  return gwCallbackReturn(win, w);
}

int gWgtMouseHandler(gwWindow* win, gWgt* w, int mode) {
  if (win->state & kGwStateDeferred) return 0;
  // Drag path: widgets that take no command (style 0x40000000) and edit fields.
  if ((w->style & kGwStyleNoCommand) || w->edit) {
    dragStart(w, mode, false);
    if ((w->flags & ~kFlagMouse) && !w->mouse) {
      gWgtRedrawAlone(w);
      return 1;
    }
    if (!w->edit || !w->font) {
      dragStart(w, mode, false);
      return 0;
    }
    return gWgtEditPress(win, w, mode);
  }
  // Button path.
  w->pressed = (w->style & kGwStyleToggle) ? !w->pressed : 1;
  gWgtRedrawAlone(w);
  if (w->press) {
    win->state |= kGwStateDeferred;
    const int r = w->press(w, w->user);
    if (!gwCallbackReturn(win, w)) return -1;
    if (r == 0) {
      dragStart(w, mode, false);
      return 0;
    }
  }
  if (!(w->style & kGwStyleCommandOnPress) && mode != 0) {
    if (w->press && gwWidgetsDraw(win)) gwWindowPresent(win);
    gwHoverRepick(win, w);
    dragStart(w, mode, false);
    return 1;
  }
  if (!w->command) {
    if ((w->style & kGwStyleMomentary) && !w->flags) {
      w->pressed = 0;
      gWgtRedrawAlone(w);
    }
    dragStart(w, mode, true);
    return 1;
  }
  if (!gwCallbackRun(win, w, w->command)) return -1;
  if ((w->style & (kGwStyleCommandOnPress | kStyleRepeat)) == (kGwStyleCommandOnPress | kStyleRepeat) && mode > 0 &&
      w->pressed) {
    gInput.repeatTicks = 0;
    gInput.repeat = w;
  }
  if (gwWindowIsDrawable(win)) {
    if ((w->style & (kGwStyleCommandOnPress | kGwStyleMomentary)) && !(w->style & kGwStyleCommandOnRelease)) {
      if (!(w->style & kGwStyleCommandOnPress)) w->pressed = 0;
      gwWidgetsDraw(win);
      gWgtRedrawAlone(w);
    } else if (gwWindowMakeCurrent(win) && gwWidgetsDraw(win)) {
      gwWindowPresent(win);
    }
  }
  if (isActiveWindow(win)) gwHoverRepick(win, w);
  dragStart(w, mode, false);
  return 1;
}

int gwMouseButtonDown(gwWindow* win, plat::LParam pos) {
  int sx, sy, cx, cy;
  screenOf(win, pos, &sx, &sy);
  plat::Window* under = plat::windowFromPoint(sx, sy);
  if (under != win->hwnd && plat::captureGet() == win->hwnd) plat::captureRelease();
  gInput.lastScreenX = sx;
  gInput.lastScreenY = sy;
  eventAt(sx, sy);
  // The window under the pointer takes the press; the message's own window when the pointer
  // stands on none of ours.
  gwWindow* target = under ? gwWindowFromHwnd(under) : nullptr;
  if (target && target != win) {
    cx = sx;
    cy = sy;
    if (target->hwnd) plat::windowScreenToClient(target->hwnd, &cx, &cy);
  } else {
    target = win;
    cx = plat::xFromLParam(pos);
    cy = plat::yFromLParam(pos);
  }
  gInput.x = cx;
  gInput.y = cy;
  gInput.dx = cx - plat::xFromLParam(pos);
  gInput.dy = cy - plat::yFromLParam(pos);
  if (!gwWindowMakeCurrentIfDrawable(target)) return 1;
  gWgt* hit = gwPickHit(target, cx, cy);
  if (hit) {
    if (!hit->active) return 0;
    // A quick move and click can beat the timer's hover update: the widget lit before goes out
    // here, or it would stay lit with no hover record left to put it out.
    gWgt* const lit = gInput.hover;
    gInput.press = gInput.hover = hit;
    if (lit && lit != hit && __gWgtRegistered(lit) && lit->hover) {
      lit->hover = 0;
      gWgtRedrawAlone(lit);
      gwWindowMakeCurrent(target);
    }
    setCursor(target, hit->cursor);
    if (gInput.dblSeconds) {
      // The triple click compares with the double click's time, which goes after this press.
      const bool triple = hit->edit && gWgtEditTripleClick(target, hit);
      gInput.dblSeconds = 0;
      if (triple) {
        if (plat::captureGet() != target->hwnd) plat::captureSet(target->hwnd);
        return 0;
      }
    }
    const int r = gWgtMouseHandler(target, hit, 1);
    // A press that opened a popup menu leaves the pointer to the menu: held here, the capture
    // would route the menu's moves to this window until the release, and the menu would light
    // nothing under the pointer.
    if (r != -1 && !gwMenuActive() && gwWindowFromHandle(target) && target->hwnd &&
        plat::captureGet() != target->hwnd)
      plat::captureSet(target->hwnd);
    return 0;
  }
  // A double click is consumed by the next press, wherever it lands.
  gInput.dblSeconds = 0;
  if (gWgt* f = gInput.activeEdit) {
    gwWindow* fw = f->window;
    gInput.activeEdit = nullptr;
    const int ended = gWgtEditEndActive(f);
    if (!ended && fw == target) return 0;
    if (ended && __gWgtRegistered(f)) gWgtRedrawAlone(f);
  }
  if (gInput.press) {
    setCursor(target, target->cursorDefault);
    gInput.press = nullptr;
  }
  if (target->state & kGwStateNoCaption) {
    if (plat::captureGet() == target->hwnd) plat::captureRelease();
    gInput.buttons = kGwButtonNone;
    windowMoveStart(target, sx, sy);
    return 0;
  }
  return 1;
}

int gWgtMouseDoubleClick(gwWindow* win, gWgt* w, plat::LParam pos) {
  if (w->edit && w->edit->editing && w->text.str && __xstrLen(w->text.str) > 0 && win->font) {
    w->text.caret += w->text.selection;
    w->text.selection = 0;
    gWgtEditCaretUpdate(w);
    w->edit->anchorX = w->edit->caretX;
    if (gWgtEditSelectWord(w)) gWgtRedrawAlone(w);
    if (gwWindowIsDrawable(win) && w->edit->editing) {
      gWgtEditRedraw(win, w);
      gwWindowPresent(win);
    }
    return 1;
  }
  gInput.x = plat::xFromLParam(pos);
  gInput.y = plat::yFromLParam(pos);
  gInput.dx = gInput.dy = 0;
  return gWgtMouseHandler(win, w, 2);
}

int gwMouseButtonUp(gwWindow* win, plat::LParam pos) {
  if (windowMoveEnd()) return 0;
  if (win && plat::captureGet() == win->hwnd) plat::captureRelease();
  gInput.repeat = nullptr;
  gWgt* p = gInput.press;
  if (!p) return 0;
  if (!win) return 1;
  gwWindow* pw = p->window;
  if (pw != win) pw->cursor = pw->cursorDefault;
  const int mx = plat::xFromLParam(pos), my = plat::yFromLParam(pos);
  int sx, sy;
  screenOf(win, pos, &sx, &sy);
  eventAt(sx, sy);
  if (!gwWindowMakeCurrentIfDrawable(win)) {
    win->cursor = win->cursorDefault;
    if (!(p->style & kGwStyleToggle)) p->pressed = 0;
    p->savedX = p->x;
    p->savedY = p->y;
    return 1;
  }
  gWgt* hit = gwPickHit(win, mx, my);
  gInput.hover = hit;
  bool ran = false;
  if (!(p->style & kGwStyleToggle) && p->pressed) p->pressed = 0;
  if ((hit == p || p->flags) && (p->style & kGwStyleCommandOnRelease) && !(p->style & kGwStyleNoCommand) &&
      p->command) {
    gInput.lastScreenX = sx;
    gInput.lastScreenY = sy;
    gInput.x = mx;
    gInput.y = my;
    if (!gwCallbackRun(pw, p, p->command)) return 0;
    if (!__gWgtRegistered(p)) return 0;
    ran = true;
  }
  setCursor(win, hit && hit->interactive ? hit->cursor : win->cursorDefault);
  p->savedX = p->x;
  p->savedY = p->y;
  gWgt* other = nullptr;
  if (hit == p) {
    p->hover = 1;
  } else if (!hit) {
    p->hover = 0;
  } else {
    p->hover = 0;
    if (!(p->style & kGwStyleCommandOnPress)) p->pressed = 0;
    hit->hover = 1;
    other = hit;
  }
  gWgt* const affected[2] = {p, other};
  redrawAffected(pw, affected, 2, ran);
  if (other && other->window != pw) redrawAffected(other->window, affected, 2, false);
  gwWindowMakeCurrent(win);
  return 0;
}

void gwMouseCancel(gwWindow* win) {
  windowMoveEnd();
  if (win && plat::captureGet() == win->hwnd) plat::captureRelease();
  gInput.repeat = nullptr;
  gWgt* p = gInput.press;
  if (!p || !win) return;
  if (!(p->style & kGwStyleToggle)) p->pressed = 0;
  gwWindow* pw = p->window;
  if (p->command && (p->style & kGwStyleCommandOnRelease) && !(p->style & kGwStyleNoCommand)) {
    pw->state |= kGwStateDeferred;
    p->command(p, p->user);
    if (!gwCancelCallbackReturn(pw, p)) return;
  }
  // Redrawn whether or not a command ran: a pressed look cleared above must not stay on screen.
  if (__gWgtRegistered(p)) {
    gWgtRedrawAlone(p);
    p->savedX = p->x;
    p->savedY = p->y;
  }
  gwWindowMakeCurrent(win);
}

void gWgtDragPosGet(gWgt* w, float* outX, float* outY) {
  const gwWindow* win = w->window;
  const float px = float(gInput.x), py = float(gInput.y);
  auto axis = [&](uint32_t on, uint32_t centre, uint32_t mirror, float p, float g, float saved, float extent,
                  float outer, float& drag) {
    if (!(w->flags & on)) return;
    const bool mirrored = w->style & mirror;
    float v;
    if (w->flags & kFlagAbsolute) {
      v = mirrored ? extent - p : p;
      if (w->flags & centre) v -= 0.5f * outer;
    } else {
      v = mirrored ? 2.0f * saved - (p - g) : p - g;
    }
    if (w->flags & kFlagInWindow) {
      if (v > extent - outer) v = extent - outer;
      if (v < 0.0f) v = 0.0f;
    }
    drag = v;
  };
  axis(kFlagX, kFlagCentreX, kGwSelectorRight, px, gInput.grabX, w->savedX, float(win->width), w->outerW,
       gInput.dragX);
  axis(kFlagY, kFlagCentreY, kGwSelectorBottom, py, gInput.grabY, w->savedY, float(win->height), w->outerH,
       gInput.dragY);
  if (outX) *outX = gInput.dragX;
  if (outY) *outY = gInput.dragY;
}

void gWgtDragMove(gwWindow* win, gWgt* w) {
  gInput.dragX = w->x;
  gInput.dragY = w->y;
  const float sx0 = w->savedX, sy0 = w->savedY;
  float x, y;
  gWgtDragPosGet(w, &x, &y);
  // An applied axis counts even when the window's edge holds the widget where it was.
  bool applied = false;
  if ((w->flags & kFlagX) && !(w->flags & kFlagKeepX)) {
    if (x != w->x) gWgtShift(w, x - w->x, 0.0f);
    applied = true;
  }
  if ((w->flags & kFlagY) && !(w->flags & kFlagKeepY)) {
    if (y != w->y) gWgtShift(w, 0.0f, y - w->y);
    applied = true;
  }
  // The saved position stays the drag's origin (a mirrored axis measures from it).
  w->savedX = sx0;
  w->savedY = sy0;
  if (!applied || !gwWindowMakeCurrent(win)) return;
  if (w->moved) {
    w->moved(w);
    return;
  }
  gwWindowPaint(win);
  gwWindowPresent(win);
}

void gWgtEditDragSelect(gwWindow* win, gWgt* w) {
  if (!w->edit || !w->edit->editing || !w->text.str || !__xstrLen(w->text.str) || !w->font) return;
  if (!gWgtEditDragTo(w, float(gInput.x), float(gInput.y))) return;
  if (!gwWindowMakeCurrentIfDrawable(win)) return;
  gWgtEditRedraw(win, w);
  gwWindowPresent(win);
}

namespace {

bool asksHoverMoves(const gWgt* w) {
  return w->mouse && (w->flags & (kFlagHoverMoves | kFlagMouse)) == (kFlagHoverMoves | kFlagMouse) && gWgtShown(w) &&
         w->active;
}

}  // namespace

// A move without a button: in a window that has widgets asking for such moves, the hover is
// picked at the move's own point (the desktop's pointer query can lag behind the events).
static void gwHoverAtMove(gwWindow* win, plat::LParam pos) {
  if (!win || gInput.buttons || (win->style & kGwStyleNoHover) || gwMenuActive()) return;
  bool asks = false;
  for (auto* e = win->widgets.first; e && !asks; e = e->next) asks = asksHoverMoves(reinterpret_cast<gWgt*>(e));
  if (!asks) return;
  gInput.x = plat::xFromLParam(pos);
  gInput.y = plat::yFromLParam(pos);
  gwHoverUpdate(win);
}

int gwMouseMove(gwWindow* win, plat::LParam pos) {
  // Every move counts toward the next one's movement, whichever widget takes it.
  int sx, sy;
  screenOf(win, pos, &sx, &sy);
  const int32_t dx = gInput.eventSeen ? sx - gInput.eventScreenX : 0;
  const int32_t dy = gInput.eventSeen ? sy - gInput.eventScreenY : 0;
  eventAt(sx, sy);
  if (gwWindow* m = gInput.moving) {
    if (m == win && gwWindowFromHandle(m) && m->hwnd) {
      plat::windowMove(m->hwnd, sx - gInput.moveGrabX, sy - gInput.moveGrabY);
      gwWindowRectsUpdate(m, m->hwnd);
    }
    return 0;
  }
  // Windows with widgets that follow the pointer pick the hover at the message's own point.
  gwHoverAtMove(win, pos);
  gWgt* t = nullptr;
  if (gInput.buttons)
    t = gInput.press;
  else if (gInput.hover && (gInput.hover->flags & (kFlagHoverMoves | kFlagMouse)) == (kFlagHoverMoves | kFlagMouse) &&
           gInput.hover->mouse)
    t = gInput.hover;
  if (t && t->window == win) {
    gInput.dx = dx;
    gInput.dy = dy;
    gInput.lastScreenX = sx;
    gInput.lastScreenY = sy;
    gInput.x = plat::xFromLParam(pos);
    gInput.y = plat::yFromLParam(pos);
    if (t->flags && t->mouse && (t->flags & kFlagMouse)) {
      gwWindowMakeCurrent(win);
      const int32_t p[2] = {gInput.x, gInput.y};
      t->mouse(t, p);
    } else if (t->flags) {
      gWgtDragMove(win, t);
    } else if (gwMenuActive()) {
      if (plat::captureGet()) plat::captureRelease();
      gInput.buttons = kGwButtonNone;
    } else {
      gWgtEditDragSelect(win, t);
    }
    return 0;
  }
  if (gwMenuActive() && gwMenuIsPopup(win)) gwMenuTrackMove(win, plat::xFromLParam(pos), plat::yFromLParam(pos));
  return 1;
}

int gwMouseWheel(gwWindow* win, plat::WParam wp) {
  gWgt* t = gInput.hover ? gInput.hover : gInput.press;
  if (!t || !t->wheel || !__gWgtRegistered(t)) return 1;
  gwWindowMakeCurrent(t->window);
  t->wheel(t, plat::wheelDelta(wp), plat::loWord(wp));
  (void)win;
  return 0;
}

// --- hover ------------------------------------------------------------------------------------

void gwHoverLeave(gwWindow* win) {
  gWgt* h = gInput.hover;
  gInput.hover = nullptr;
  if (win) setCursor(win, win->cursorDefault);
  if (!h || !__gWgtRegistered(h)) return;
  if (h->window != win) setCursor(h->window, h->window->cursorDefault);
  h->hover = 0;
  gWgtRedrawAlone(h);
}

void gwHoverUpdate(gwWindow* win) {
  if (!win || (win->state & kGwStateHidden) || !gwWindowMakeCurrentIfDrawable(win)) return;
  gWgt* hit = gwPickHit(win, gInput.x, gInput.y);
  if (hit && hit->active && hit->interactive) {
    if (hit == gInput.hover) return;
    gWgt* old = gInput.hover;
    hit->hover = 1;
    if (old && __gWgtRegistered(old)) old->hover = 0;
    if (hit->cursor) setCursor(win, hit->cursor);
    gInput.hover = hit;
    gWgtRedrawAlone(hit);
    if (old && __gWgtRegistered(old)) {
      gWgtRedrawAlone(old);
      gwWindowMakeCurrent(win);
    }
    return;
  }
  if (gInput.hover) gwHoverLeave(win);
}

void gwHoverRepick(gwWindow* win, gWgt* w) {
  gInput.dx = gInput.dy = 0;
  int sx, sy, cx, cy;
  pointer(win->hwnd, &sx, &sy, &cx, &cy);
  gInput.lastScreenX = sx;
  gInput.lastScreenY = sy;
  gInput.x = cx;
  gInput.y = cy;
  gWgt* hit = gwPickHit(win, cx, cy);
  if (!hit || hit == w) return;
  w->hover = 0;
  gInput.hover = hit;
  hit->hover = 1;
  setCursor(win, hit->cursor);
  if (hit->flags) {
    if (!(hit->flags & kFlagAbsolute)) {
      gInput.grabX = float(cx) - hit->x;
      gInput.grabY = float(cy) - hit->y;
    }
    hit->savedX = hit->x;
    hit->savedY = hit->y;
  }
}

void gwTimerTick(gwWindow* win, uintptr_t id) {
  if (id == kGwTimerCaret) {
    gWgtEditCaretBlink();
    return;
  }
  if (id != kGwTimerInput) return;
  if (gInput.buttons && gInput.repeat) {
    if (gInput.repeatTicks < kRepeatTicks) {
      ++gInput.repeatTicks;
      return;
    }
    gWgt* r = gInput.repeat;
    gwWindow* rw = r->window;
    if (!gwWindowMakeCurrent(rw)) return;
    if (!gwCallbackRun(rw, r, r->command) || !__gWgtRegistered(r) || !r->pressed) {
      gInput.repeat = nullptr;
      return;
    }
    if (gwWidgetsDraw(rw)) gwWindowPresent(rw);
    return;
  }
  int sx, sy;
  if (!plat::cursorPos(&sx, &sy) || (sx == gInput.lastScreenX && sy == gInput.lastScreenY)) return;
  gwWindow* r = gwWindowFromHwnd(plat::windowFromPoint(sx, sy));
  if (!r) {
    if (gInput.hover) gwHoverLeave(gInput.hover->window);
    r = win;
    if (!r) return;
    if (!gInput.buttons) {
      gInput.lastScreenX = sx;
      gInput.lastScreenY = sy;
      return;
    }
  }
  if (r->style & kGwStyleNoHover) {
    if (gInput.hover) gwHoverLeave(r);
    return;
  }
  if (gInput.buttons && gInput.press) return;
  gInput.lastScreenX = sx;
  gInput.lastScreenY = sy;
  int cx = sx, cy = sy;
  if (r->hwnd) plat::windowScreenToClient(r->hwnd, &cx, &cy);
  gInput.x = cx;
  gInput.y = cy;
  gwHoverUpdate(r);
}

void gwInputForgetWidget(const gWgt* w) {
  gWgt** words[] = {&gInput.press, &gInput.hover, &gInput.repeat, &gInput.keyPress, &gInput.activeEdit,
                    &gInput.capture};
  for (gWgt** p : words)
    if (*p == w) *p = nullptr;
  gwEditForgetWidget(w);
}

void gwInputForgetWindow(const gwWindow* win) {
  if (gInput.moving == win) gInput.moving = nullptr;
  gWgt** words[] = {&gInput.press, &gInput.hover, &gInput.repeat, &gInput.keyPress, &gInput.activeEdit,
                    &gInput.capture};
  for (gWgt** w : words)
    if (*w && (*w)->window == win) *w = nullptr;
}
