// The window procedure: platform messages become toolkit actions. Every message runs under an
// exception guard; an escaped exception is reported and the message returns 1.
#include <GL/gl.h>

#include "gw/gw.h"
#include "gw/glsetup.h"
#include "gw/edit.h"
#include "gw/input.h"
#include "gw/menu.h"
#include "gw/state.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/gl.h"
#include "plat/input.h"
#include "plat/loop.h"
#include "plat/platform.h"
#include "plat/timer.h"
#include "util/log.h"

// A new window's pixel format and GL context with its fixed state; false when the format fails
// (the user is told) or the context cannot be made current: the window is then not made.
static bool gwWindowSetupGL(gwWindow* win);

namespace {

bool quitting() { return gwS().exitFlags & kGwExitQuitting; }

plat::LResult onCreate(plat::Window* hwnd, plat::LParam l) {
  auto* win = gwWindowFromHandle(reinterpret_cast<void*>(l));
  if (!win) return 1;
  win->hwnd = hwnd;
  win->hasDC = 1;
  if (win == gwWindowFirst()) gwScreenRefresh();
  gwWindowRectsUpdate(win, hwnd);
  win->savedX = win->x;
  win->savedY = win->y;
  if (win->minTrackW > win->outerW) win->minTrackW /= 2;
  if (win->minTrackH > win->outerH) win->minTrackH /= 2;
  if (!gwWindowSetupGL(win)) {
    // The native window goes; the record stays without one, and opening it fails.
    win->hwnd = nullptr;
    win->hasDC = 0;
    return plat::kCreateRefused;
  }
  if (!win->cursor) win->cursor = win->cursorDefault ? win->cursorDefault : gwCursorGet(kGwCursorArrow);
  return 0;
}

void onActivate(gwWindow* win, plat::WParam w, plat::LParam l) {
  if (plat::loWord(w) == plat::kActiveNone) {
    win->state |= kGwStateInactive;
    if (gwS().timer3 == win) {
      plat::timerKill(win->hwnd, kGwTimerCaret);
      gwS().timer3 = nullptr;
    }
    if (plat::glCurrentWindow() == win->hwnd) plat::glMakeCurrent(nullptr);
    return;
  }
  win->state &= ~kGwStateInactive;
  gwTimersStart(win);
  if (!quitting()) gwWindowMakeCurrent(win);
  // Focus from a window that is not ours cancels any half-done pointer action.
  if (!gwWindowFromHwnd(reinterpret_cast<const plat::Window*>(l))) plat::post(win->hwnd, plat::kMsgCancelMode, 0, 0);
}

void onPaint(gwWindow* win) {
  plat::windowValidate(win->hwnd);
  if (quitting() || !gwWindowMakeCurrentIfDrawable(win)) return;
  gwWindowPaintQueued(win);
}

// A double click: on the press widget of this window, else the window's own handling.
// A release over a popup chooses the entry under it: a release that comes before any move
// over the popup (one shown under a still pointer, or moves that reached the desktop before
// the popup was mapped) would otherwise choose the entry lit the last time.
void menuClickAt(gwWindow* popup, plat::LParam l) {
  gwMenuTrackMove(popup, plat::xFromLParam(l), plat::yFromLParam(l));
  gwMenuEnd(1, popup);
}

void onDoubleClick(gwWindow* win, uint32_t msg, plat::LParam l) {
  gwInputState& in = gwInput();
  gwClockNow(&in.dblSeconds, &in.dblMillis);
  gwMenuEnd(1, win);
  if (!in.press) {
    if (win->onDoubleClick)
      win->onDoubleClick(win);
    else if ((win->style & kGwStyleDblClickMax) || win->maxInParent)
      gwWindowMaximizeToggle(win, nullptr);
    return;
  }
  if (in.press->window != win) return;
  in.buttons = msg == plat::kMsgLButtonDblClk ? kGwButtonLeftDouble : kGwButtonRightDouble;
  gWgtMouseDoubleClick(win, in.press, l);
}

plat::LResult dispatch(plat::Window* hwnd, uint32_t msg, plat::WParam w, plat::LParam l) {
  if (msg == plat::kMsgCreate) return onCreate(hwnd, l);
  gwWindow* win = gwWindowFromHwnd(hwnd);
  if (!win) {
    // A native window whose record is gone: nothing of the default handling may destroy it twice.
    return msg == plat::kMsgClose ? 0 : plat::defWindowProc(hwnd, msg, w, l);
  }
  switch (msg) {
    case plat::kMsgActivate:
      onActivate(win, w, l);
      return 0;
    case plat::kMsgSetCursor:
      if (plat::loWord(static_cast<uintptr_t>(l)) == plat::kHitClient) {
        void* c = win->cursor ? win->cursor : win->cursorDefault;
        if (c) plat::cursorSet(static_cast<plat::Cursor*>(c));
      }
      return 0;
    case plat::kMsgPaint:
      onPaint(win);
      return 0;
    case plat::kMsgTimer:
      if (!quitting()) gwTimerTick(win, static_cast<uintptr_t>(w));
      return 0;
    case plat::kMsgShowWindow:
      if (w)
        win->state &= ~kGwStateHidden;
      else
        win->state |= kGwStateHidden;
      return plat::defWindowProc(hwnd, msg, w, l);
    case plat::kMsgSize:
      gwWindowOnSize(win, w, plat::xFromLParam(l) & 0xFFFF, plat::yFromLParam(l) & 0xFFFF);
      return 0;
    case plat::kMsgMouseWheel:
      return gwMouseWheel(win, w) == 0 ? 0 : plat::defWindowProc(hwnd, msg, w, l);
    case plat::kMsgSetFocus:
      gwMenuEnd(0, win);
      return plat::defWindowProc(hwnd, msg, w, l);
    case plat::kMsgMouseMove:
      return gwMouseMove(win, l) == 0 ? 0 : plat::defWindowProc(hwnd, msg, w, l);
    case plat::kMsgLButtonDblClk:
    case plat::kMsgRButtonDblClk:
      onDoubleClick(win, msg, l);
      return 0;
    case plat::kMsgLButtonDown:
    case plat::kMsgRButtonDown:
      // A press over the menu is answered by its release: a popup hidden while the button is down
      // never sees the release, and the desktop then drops the next press as a repeat.
      if (!gwMenuIsPopup(win)) gwMenuEnd(1, win);
      if (!gwWindowFromHwnd(hwnd)) return 0;
      gwInput().buttons = msg == plat::kMsgLButtonDown ? kGwButtonLeft : kGwButtonRight;
      return gwMouseButtonDown(win, l) == 0 ? 0 : plat::defWindowProc(hwnd, msg, w, l);
    case plat::kMsgMButtonUp:
      if (gwMenuIsPopup(win)) menuClickAt(win, l);
      return 0;
    case plat::kMsgLButtonUp:
    case plat::kMsgRButtonUp:
      gwInput().buttons = kGwButtonNone;
      // A release ends the menu only over it: the press that opened the menu is released elsewhere.
      if (gwMenuIsPopup(win)) menuClickAt(win, l);
      return gwMouseButtonUp(win, l) == 0 ? 0 : plat::defWindowProc(hwnd, msg, w, l);
    case plat::kMsgCancelMode:
      gwInput().buttons = kGwButtonNone;
      gwMouseCancel(win);
      return plat::defWindowProc(hwnd, msg, w, l);
    case plat::kMsgKeyDown:
    case plat::kMsgSysKeyDown:
      gwKeyDownRoute(win, static_cast<uint32_t>(w), l);
      return 0;
    case plat::kMsgKeyUp:
    case plat::kMsgSysKeyUp:
      gwKeyUpRoute(win, static_cast<uint32_t>(w), l);
      return 0;
    case plat::kMsgClose:
      gwWindowOnClose(win);
      return 0;
    case plat::kMsgDestroy:
      gwWindowOnDestroy(win);
      return 0;
    case plat::kMsgCopyData:
      if (win->onCopyData && l) win->onCopyData(win, reinterpret_cast<const void*>(l));
      return 1;
    case plat::kMsgDisplayChange:
      gwScreenRefresh();
      return plat::defWindowProc(hwnd, msg, w, l);
    case plat::kMsgUserCall:
    case plat::kMsgUserCallOnce:
    case plat::kMsgUserCallArgs:
    case kGwMsgPostedCall:
      gwUserMessage(msg, w, l);
      return 0;
    default:
      return plat::defWindowProc(hwnd, msg, w, l);
  }
}

}  // namespace

static bool gwWindowSetupGL(gwWindow* win) {
  if (plat::backend() != plat::kBackendSdl) return true;  // the null back-end has windows without GL
  if (gwPixelFormatSet(win) != 0 || !plat::glMakeCurrent(win->hwnd)) return false;
  win->hasGL = 1;
  const GLenum off[] = {GL_DEPTH_TEST, GL_FOG,          GL_BLEND,      GL_LIGHTING,  GL_LINE_STIPPLE, GL_TEXTURE_2D,
                        GL_CULL_FACE,  GL_NORMALIZE,    GL_ALPHA_TEST, GL_DITHER,    GL_STENCIL_TEST};
  for (GLenum cap : off) glDisable(cap);
  glShadeModel(GL_SMOOTH);
  glLineWidth(1.0f);
  const GLenum hints[] = {GL_FOG_HINT, GL_LINE_SMOOTH_HINT, GL_POINT_SMOOTH_HINT, GL_POLYGON_SMOOTH_HINT,
                          GL_PERSPECTIVE_CORRECTION_HINT};
  for (GLenum h : hints) glHint(h, GL_DONT_CARE);
  gwGLExtensionsInit();
  glViewport(0, 0, win->width, win->height);
  return true;
}

plat::LResult gwWndProc(plat::Window* hwnd, uint32_t msg, plat::WParam w, plat::LParam l) {
  try {
    return dispatch(hwnd, msg, w, l);
  } catch (...) {
    __clibError("gwWndProc", kClibException);
    return 1;
  }
}
