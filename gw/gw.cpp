// Toolkit start, the message loop and exit.
#include "gw/gw.h"

#include <atomic>
#include <cstdlib>

#include "gw/font.h"
#include "gw/glsetup.h"
#include "gw/input.h"
#include "gw/edit.h"
#include "gw/key.h"
#include "gw/menu.h"
#include "gw/module.h"
#include "gw/state.h"
#include "gw/wclass.h"
#include "gw/wgt_internal.h"
#include "gw/window.h"
#include "plat/gl.h"
#include "plat/input.h"
#include "plat/loop.h"
#include "plat/platform.h"
#include "util/sys.h"

namespace {

// Non-null from a successful gwInitEx until gwExit; while set, a second gwInitEx returns this same
// table.
gwObject* gTable = nullptr;
// A user message nobody handles does nothing: each handler starts as a stand-in that does
// nothing, and clearing one puts the stand-in back (the setters still speak of none).
void noMsg1() {}
void noMsg2(uintptr_t) {}
void noMsg3(uintptr_t, intptr_t) {}
// These are atomics, so gwUserMsg1HandlerSet and gwUserMsg2HandlerSet may exchange them from any
// thread while the GUI thread loads them.
std::atomic<gwUserMsg1Fn> gMsg1{noMsg1};
std::atomic<gwUserMsg2Fn> gMsg2{noMsg2};
constexpr gwUserMsg3Fn gMsg3 = noMsg3;  // nothing installs one

template <typename F>
F orNone(F f, F standIn) {
  return f == standIn ? nullptr : f;
}
intptr_t gFont = kGwFontBuiltinTable;

// Index i gives the system cursor for slot s.cursors[i].
constexpr plat::SystemCursor kCursorIds[4] = {plat::kCursorArrow, plat::kCursorIBeam, plat::kCursorCross,
                                              plat::kCursorUpArrow};

// Checks each top-level window and the windows reached by following its child links.
bool anyNative() {
  for (gwWindow* t = gwWindowFirst(); t; t = t->next) {
    if (t->hwnd) return true;
    for (gwWindow* c = t->child; c; c = c->child)
      if (c->hwnd) return true;
  }
  return false;
}

// The window class: here the platform layer, started on this thread when nobody did.
bool registerClass() {
  gwState& s = gwS();
  // startedPlatform records whether this call started the platform, so gwExit shuts down only a
  // platform the toolkit started.
  if (!plat::isInitialized()) s.startedPlatform = plat::init(plat::kBackendSdl) == 1;
  if (!plat::isInitialized()) return true;  // no display: windows fail when made
  gwScreenRefresh();
  // If there is no system arrow cursor, none of the four cursor slots is written.
  if (void* arrow = plat::cursorSystem(kCursorIds[0])) {
    s.cursors[0] = arrow;
    for (int i = 1; i < 4; ++i) s.cursors[i] = plat::cursorSystem(kCursorIds[i]);
  }
  return true;
}

}  // namespace

gwObject* gwInitEx(ClibErrPrinterFn printer, ClibLogOpenFn logOpen) {
  if (gTable) return gTable;
  if (__clibInit(printer, logOpen) != 0) return nullptr;
  gwModReaderChoose();
  gwDefaultFontSet(1);
  gwWindowFontOpsInstall();
  if (!registerClass()) {
    __clibMessageBox(nullptr, kMsgGwClassFailed, kMsgGwErrorCaption, 0);
    return nullptr;
  }
  // calloc zeroes the table, so the six empty slots are null.
  auto* table = static_cast<gwObject*>(std::calloc(1, sizeof(gwObject)));
  if (!table) return nullptr;
  table->windowCreate = gwWindowCreate;
  table->windowOpen = gwWindowOpen;
  table->mainLoop = gwMainLoop;
  table->windowClose = gwWindowClose;
  table->exit = gwExit;
  // The table is stored only at the end, so any failed step leaves gTable null and a later call
  // tries again.
  gTable = table;
  return table;
}

gwObject* gwInit(ClibLogOpenFn logOpen) { return gwInitEx(nullptr, logOpen); }

void gwMainLoop(int mode) {
  plat::assertGuiThread(__func__);
  if (!gwWindowFirst() || !anyNative()) return;
  gwState& s = gwS();
  s.current = nullptr;
  s.building = nullptr;
  gwCarriedFontReset();
  plat::Msg msg;
  if (mode == kGwLoopAnimate) {
    for (;;) {
      // The message is first peeked without removing it; getMessage then takes it, and a return of
      // 0 is the quit message, which ends the loop.
      if (plat::peekMessage(&msg, plat::kPeekNoRemove)) {
        if (plat::getMessage(&msg) == 0) break;
        plat::dispatchMessage(msg);
        continue;
      }
      gwWindow* a = s.animated;
      if (!a) {
        plat::waitMessage();
        continue;
      }
      // If the context cannot be made current, the loop checks for messages again without
      // rendering.
      if (!gwWindowMakeCurrent(a)) continue;
      if (a->idle) a->idle(a);
      // The idle callback may have destroyed the window, so it is checked again before painting.
      if (gwWindowFromHandle(a)) {
        gwWindowPaint(a);
        gwWindowPresent(a);
      }
    }
  } else {
    while (plat::getMessage(&msg) > 0) plat::dispatchMessage(msg);
  }
  gwWindowDestroyAll();
}

void gwServeUnderDialog() {
  // A dialog opened by one of these redraws gets none from its own serving.
  static bool serving = false;
  if (serving) {
    plat::serveModal();
    return;
  }
  serving = true;
  plat::Window* current = plat::glCurrentWindow();
  plat::serveModal();
  gwRedrawAll();
  // Redrawing may switch the current GL window; the earlier one is made current again only if it
  // still exists.
  if (current != plat::glCurrentWindow() && plat::windowIsValid(current)) plat::glMakeCurrent(current);
  serving = false;
}

int gwExit() {
  gwWindowDestroyAll();
  gwMenuCtxFree();
  gwCarriedFontReset();
  gwClassSetReset();
  gWgtStyleDefaultsReset();
  gwStateReset();
  gwInputReset();
  gWgtEditTxnFree();
  gwState& s = gwS();
  // The platform is shut down only if registerClass started it.
  if (s.startedPlatform) {
    plat::shutdown();
    s.startedPlatform = false;
  }
  gwKeyRecordsReset();
  gwGLReset();
  __gwModulesRelease();
  gwEditCalcFree();
  // Freed last, after every reset, so gwInit can start again from scratch.
  std::free(gTable);
  gTable = nullptr;
  return 0;
}

gwUserMsg1Fn gwUserMsg1HandlerSet(gwUserMsg1Fn handler) {
  return orNone(gMsg1.exchange(handler ? handler : noMsg1), noMsg1);
}
gwUserMsg2Fn gwUserMsg2HandlerSet(gwUserMsg2Fn handler) {
  return orNone(gMsg2.exchange(handler ? handler : noMsg2), noMsg2);
}

void gwUserMessage(uint32_t msg, plat::WParam w, plat::LParam l) {
  if (msg == plat::kMsgUserCall) {
    gMsg1.load()();
  } else if (msg == plat::kMsgUserCallOnce) {
    gwUserMsg2Fn f = gMsg2.load();
    f(w);
    // Only the handler that ran is cleared: one installed meanwhile stays.
    gMsg2.compare_exchange_strong(f, noMsg2);
  } else if (msg == plat::kMsgUserCallArgs) {
    gMsg3(w, l);
  } else if (msg == kGwMsgPostedCall && w) {
    // The posted function travels in wParam and its argument in lParam; a zero wParam is ignored.
    reinterpret_cast<gwPostedFn>(w)(static_cast<uintptr_t>(l));
  }
}

int gwPostCall(gwWindow* win, gwPostedFn fn, uintptr_t arg) {
  win = gwWindowFromHandle(win);
  return win ? gwPostCallTo(win->hwnd, fn, arg) : 0;
}

int gwPostCallTo(plat::Window* hwnd, gwPostedFn fn, uintptr_t arg) {
  if (!hwnd || !fn) return 0;
  return plat::post(hwnd, kGwMsgPostedCall, reinterpret_cast<plat::WParam>(fn), static_cast<plat::LParam>(arg)) ? 1
                                                                                                              : 0;
}

int gwDefaultFontSet(intptr_t mode) {
  if (mode == 0) {
    // Mode 0 picks the stock font by platform: the default GUI font (17) on NT, otherwise the ANSI
    // variable font (12).
    gFont = __sysPlatformId() == kSysPlatformNt ? kGwFontStockDefaultGui : kGwFontStockAnsiVar;
    return 1;
  }
  // Accepts the built-in table (1), Arial (-1), or any id in the stock range; any other mode
  // returns 0 and leaves the current font unchanged.
  if (mode == kGwFontBuiltinTable || mode == kGwFontArial ||
      (mode >= static_cast<intptr_t>(kGwFontSourceStockFirst) &&
       mode <= static_cast<intptr_t>(kGwFontSourceStockLast))) {
    gFont = mode;
    return 1;
  }
  return 0;
}

intptr_t gwDefaultFontGet() { return gFont; }
