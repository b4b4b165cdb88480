// The window procedure: platform messages become toolkit actions. Every message runs under an
// exception guard; an escaped exception is reported and the message returns 1.
#include <GL/gl.h>

#include "gw/gw.h"
#include "gw/glsetup.h"
#include "gw/input.h"
#include "gw/state.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/gl.h"
#include "plat/input.h"
#include "plat/loop.h"
#include "plat/platform.h"
#include "plat/timer.h"
#include "util/log.h"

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
  gwWindowSetupGL(win);
  if (!win->cursor) win->cursor = win->cursorDefault ? win->cursorDefault : gwCursorGet(4);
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
  gwWindowPaint(win);
  gwWindowPresent(win);
}

// The pointer's double click outside widgets.
void onDoubleClick(gwWindow* win, uint32_t msg, plat::LParam l) {
  gwInputState& in = gwInput();
  const uint32_t now = plat::timeMs();
  in.dblSeconds = static_cast<int32_t>(now / 1000u) + 1;
  in.dblMillis = static_cast<uint16_t>(now % 1000u);
  if (!in.press || in.press->window != win) {
    if (win->onDoubleClick)
      win->onDoubleClick(win);
    else if ((win->style & kGwStyleDblClickMax) || win->maxInParent)
      gwWindowMaximizeToggle(win, nullptr);
    return;
  }
  in.buttons = msg == plat::kMsgLButtonDblClk ? kGwButtonLeftDouble : kGwButtonRightDouble;
  gwMouseButtonDown(win, l);
}

void onKeyDown(gwWindow* msgWin, plat::WParam w, plat::LParam l) {
  gwKeyRecord& down = gwKeyDown();
  if (!gwKeyToChar(&down, static_cast<uint32_t>(w), l)) return;
  gwInput().keyPress = nullptr;
  gwState& s = gwS();
  gwWindow* target = s.keyWindow && gwWindowFromHandle(s.keyWindow) && s.keyWindow->hwnd
                         ? s.keyWindow
                         : gwWindowUnderCursor(msgWin->hwnd);
  if (!target) return;
  s.keyWindow = target;
  if (target->closeKey && target->closeKey == down.key) {
    plat::send(target->hwnd, plat::kMsgClose, 0, 0);
    return;
  }
  if (target->onKeyDown && target->onKeyDown(target, &down)) {
    if (gwWindowFromHandle(target)) gwWindowMakeCurrent(target);
    return;
  }
  if (gwWindowFromHandle(target)) gwWindowMakeCurrent(target);
}

void onKeyUp(gwWindow* msgWin, plat::WParam w, plat::LParam l) {
  gwState& s = gwS();
  gwWindow* win = s.keyWindow && gwWindowFromHandle(s.keyWindow) ? s.keyWindow : gwWindowUnderCursor(msgWin->hwnd);
  if (!win) return;
  gwKeyRecord& up = gwKeyUp();
  gwKeyUpToChar(&up, static_cast<uint32_t>(w), l);
  gwKeyDownAfterRelease(&gwKeyDown(), up, l);
  s.keyWindow = gwKeyDown().key ? win : nullptr;
  if (!up.key) return;
  if (!gwInput().activeEdit && win->onKeyUp) win->onKeyUp(win, &up);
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
      return plat::defWindowProc(hwnd, msg, w, l);
    case plat::kMsgMouseMove:
      gwMouseMove(win, l);
      return 0;
    case plat::kMsgLButtonDblClk:
    case plat::kMsgRButtonDblClk:
      onDoubleClick(win, msg, l);
      return 0;
    case plat::kMsgLButtonDown:
    case plat::kMsgRButtonDown:
      gwInput().buttons = msg == plat::kMsgLButtonDown ? kGwButtonLeft : kGwButtonRight;
      return gwMouseButtonDown(win, l) == 0 ? 0 : plat::defWindowProc(hwnd, msg, w, l);
    case plat::kMsgMButtonUp:
      return 0;
    case plat::kMsgLButtonUp:
    case plat::kMsgRButtonUp:
      gwInput().buttons = kGwButtonNone;
      return gwMouseButtonUp(win, l) == 0 ? 0 : plat::defWindowProc(hwnd, msg, w, l);
    case plat::kMsgCancelMode:
      gwInput().buttons = kGwButtonNone;
      gwMouseCancel(win);
      return plat::defWindowProc(hwnd, msg, w, l);
    case plat::kMsgKeyDown:
    case plat::kMsgSysKeyDown:
      onKeyDown(win, w, l);
      return 0;
    case plat::kMsgKeyUp:
    case plat::kMsgSysKeyUp:
      onKeyUp(win, w, l);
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
    case plat::kMsgUser501:
    case plat::kMsgUser502:
    case plat::kMsgUser503:
      gwUserMessage(msg, w, l);
      return 0;
    default:
      return plat::defWindowProc(hwnd, msg, w, l);
  }
}

}  // namespace

void gwWindowSetupGL(gwWindow* win) {
  if (plat::backend() != plat::kBackendSdl) return;  // the null back-end has windows without GL
  if (!plat::glMakeCurrent(win->hwnd)) {
    win->hasDC = 0;
    return;
  }
  if (gwPixelFormatSet(win) != 0) {
    win->hasDC = 0;
    return;
  }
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
}

plat::LResult gwWndProc(plat::Window* hwnd, uint32_t msg, plat::WParam w, plat::LParam l) {
  try {
    return dispatch(hwnd, msg, w, l);
  } catch (...) {
    __clibError("gwWndProc", kClibException);
    return 1;
  }
}
