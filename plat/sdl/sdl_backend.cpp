// The SDL back-end: start, events and waiting.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "plat/gl.h"
#include "plat/keptbylibrary.h"
#include "plat/sdl/sdl_internal.h"
#include "util/log.h"

namespace plat::sdl {
namespace {

bool gHeadless = false;
std::string gDriver;
Uint32 gWakeEvent = 0;
bool gLastWasKeyDown = false;

// Where the X server had a window when it made a pointer event (root point - event point), for
// the SDL event it becomes: the program may have moved the window since.
struct XOrigin {
  ::Window xwin = 0;
  int x = 0, y = 0;  // the event's point in the window
  int ox = 0, oy = 0;
  bool timed = false;  // a button's event: the server's time of it
  uint32_t time = 0;
};
std::deque<XOrigin> gXOrigins;  // GUI thread
int gXiOpcode = -1;
int watchX(void*, SDL_Event* e);

// Xlib's own handler ends the process on any protocol error, e.g. a wake-up sent to a window
// that was destroyed a moment before: a desktop program logs it and goes on.
int xErrorLogged(Display*, XErrorEvent* e) {
  __clibLog("platform: X error %d (request %d) on 0x%lx, ignored", static_cast<int>(e->error_code),
            static_cast<int>(e->request_code), static_cast<unsigned long>(e->resourceid));
  return 0;
}

// Drivers without native events wait on a flag.
detail::WakeFlag gHeadlessWake;

// The display SDL's X11 driver opens: DISPLAY, when the driver asked for is X11 or none.
std::string xDisplayAsked() {
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen && *chosen && std::strcmp(chosen, "x11") != 0) return "";
  const char* name = std::getenv("DISPLAY");
  return name ? name : "";
}

// What the X display lacks for the windows asked for (8-bit red, green and blue with GL): empty
// when it has a 24-bit TrueColor visual and GLX. False when the display cannot be opened.
bool xDisplayLacks(const std::string& name, std::string* lacks) {
  Display* d = XOpenDisplay(name.c_str());
  if (!d) return false;
  std::vector<std::string> missing;
  const int screen = DefaultScreen(d);
  XVisualInfo info;
  if (!XMatchVisualInfo(d, screen, 24, TrueColor, &info) && !XMatchVisualInfo(d, screen, 32, TrueColor, &info))
    missing.push_back("its screen, " + std::to_string(DefaultDepth(d, screen)) +
                      " bits deep, has no TrueColor visual of 24 bits");
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(d, "GLX", &opcode, &event, &error)) missing.push_back("its X server has no GLX extension");
  XCloseDisplay(d);
  lacks->clear();
  for (const std::string& m : missing) *lacks += (lacks->empty() ? "" : "; ") + m;
  return true;
}

// Says why the start failed: SDL's words, and what a look at the display itself finds.
void startFailedWith(const std::string& sdlError, bool gotVideo) {
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  const std::string name = xDisplayAsked();
  if (name.empty()) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool named = (chosen && *chosen) || (wayland && *wayland);
    if (!gotVideo && !named) {
      detail::startFailed(kStartNoDisplay, "", sdlError);
      return;
    }
    const char* drv = SDL_GetCurrentVideoDriver();
    const std::string where = drv ? drv : chosen && *chosen ? chosen : wayland ? wayland : "";
    detail::startFailed(gotVideo ? kStartNoGlConfig : kStartOtherFailure, where, sdlError);
    return;
  }
  std::string lacks;
  if (!xDisplayLacks(name, &lacks)) {
    detail::startFailed(kStartDisplayUnreachable, name, sdlError);
    return;
  }
  // The display is there: what it lacks (else SDL's word) is why no window could be made.
  if (!lacks.empty() || gotVideo)
    detail::startFailed(kStartNoGlConfig, name, lacks.empty() ? sdlError : lacks + " (" + sdlError + ")");
  else
    detail::startFailed(kStartOtherFailure, name, sdlError);
}

bool init() {
  // The program decides what its signals do, and a click that activates a window is a click.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_PING, "0");
  // SDL_Quit puts back the handler it found at start: an error still on its way then (a wake-up
  // sent to a window closing meanwhile) would meet Xlib's default one, which ends the process.
  XSetErrorHandler(xErrorLogged);
  int started;
  {
    const KeptByLibrary kept;  // the D-Bus connection the video start opens, kept to the end
    started = SDL_Init(SDL_INIT_VIDEO);
  }
  if (started != 0) {
    const std::string why = SDL_GetError();
    __clibLog("platform: SDL_Init(): %s", why.c_str());
    startFailedWith(why, false);
    return false;
  }
  const char* drv = SDL_GetCurrentVideoDriver();
  gDriver = drv ? drv : "";
  gHeadless = gDriver == "offscreen" || gDriver == "dummy";
  if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); gHeadless && !(chosen && *chosen)) {
    // SDL fell back to a driver nobody sees because the display named would not open: the board
    // will not open, and that display is the reason. One that opens now failed SDL a moment ago
    // all the same (descriptors that were short then, say): it is named too, never taken for none.
    std::string lacks;
    const std::string name = xDisplayAsked();
    const std::string fellBack = "SDL took its " + gDriver + " driver";
    if (!name.empty())
      detail::startFailed(xDisplayLacks(name, &lacks) ? kStartOtherFailure : kStartDisplayUnreachable, name, fellBack);
  }
  if (gDriver == "x11") XSetErrorHandler(xErrorLogged);
  gWakeEvent = SDL_RegisterEvents(1);
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  gRoot = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  gRootCtx = gRoot ? SDL_GL_CreateContext(gRoot) : nullptr;
  if (!gRootCtx) {
    const std::string why = SDL_GetError();
    __clibLog("platform: OpenGL context: %s", why.c_str());
    startFailedWith(why, true);
    if (gRoot) SDL_DestroyWindow(gRoot);
    gRoot = nullptr;
    SDL_Quit();
    return false;
  }
  SDL_GL_MakeCurrent(gRoot, gRootCtx);
  if (!glStart()) {
    detail::startFailed(kStartOtherFailure, xDisplayAsked(), "the OpenGL context does not start");
    SDL_GL_DeleteContext(gRootCtx);
    SDL_DestroyWindow(gRoot);
    gRoot = nullptr;
    gRootCtx = nullptr;
    SDL_Quit();
    return false;
  }
  const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  __clibLog("platform: SDL %s, OpenGL %s | %s | %s", gDriver.c_str(), vendor ? vendor : "", version ? version : "",
            renderer ? renderer : "");
  gHeadlessWake.reset();
  gLastWasKeyDown = false;
  gXOrigins.clear();
  if (gDriver == "x11") {
    // The raw pointer events carry the screen point SDL's leave out.
    int ev = 0, err = 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (gRoot && SDL_GetWindowWMInfo(gRoot, &info) && info.subsystem == SDL_SYSWM_X11 &&
        !XQueryExtension(info.info.x11.display, "XInputExtension", &gXiOpcode, &ev, &err))
      gXiOpcode = -1;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_AddEventWatch(watchX, nullptr);
  }
  return true;
}

void shutdownOp() {
  SDL_DelEventWatch(watchX, nullptr);
  gXOrigins.clear();
  if (gRootCtx) {
    SDL_GL_MakeCurrent(gRoot, nullptr);
    SDL_GL_DeleteContext(gRootCtx);
  }
  if (gRoot) SDL_DestroyWindow(gRoot);
  gRoot = nullptr;
  gRootCtx = nullptr;
  glForgetAll();
  SDL_Quit();
}

const char* driverOp() { return gDriver.c_str(); }
bool headlessOp() { return gHeadless; }
uint32_t clockOp() { return detail::realClockMs(); }

int buttonIndex(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

void windowEvent(const SDL_WindowEvent& e) {
  Window* top = windowOf(e.windowID);
  if (!top) return;
  switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED:
      // The picture is kept in the framebuffer: show it again without a repaint.
      if (nat(top)->presented)
        glPresent(top);
      else
        detail::nativeExposed(top);
      break;
    case SDL_WINDOWEVENT_MOVED:
      detail::nativeMoved(top, e.data1, e.data2);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      int w = e.data1 > 0 ? e.data1 : 1, h = e.data2 > 0 ? e.data2 : 1;
      if (w != top->w || h != top->h) {
        surfaceResize(top, w, h);  // the framebuffer follows before the window hears of it
        detail::nativeResized(top, w, h);
      }
      break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: {
      const Uint32 f = SDL_GetWindowFlags(nat(top)->sdl);
      detail::nativeState(top, (f & SDL_WINDOW_MINIMIZED) != 0, (f & SDL_WINDOW_MAXIMIZED) != 0);
      break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      detail::nativeFocus(top, true);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      detail::nativeFocus(top, false);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      detail::nativeClose(top);
      break;
    default:
      break;
  }
}

void noteOrigin(::Window w, double x, double y, double rootX, double rootY, bool timed = false, ::Time time = 0) {
  if (gXOrigins.size() >= 256) gXOrigins.pop_front();
  gXOrigins.push_back(XOrigin{w, static_cast<int>(x), static_cast<int>(y), static_cast<int>(std::lround(rootX - x)),
                              static_cast<int>(std::lround(rootY - y)), timed, static_cast<uint32_t>(time)});
}

// SDL hands the raw X events to watchers as it reads them; XInput2's data lives only then.
int watchX(void*, SDL_Event* e) {
  if (e->type != SDL_SYSWMEVENT || !e->syswm.msg || e->syswm.msg->subsystem != SDL_SYSWM_X11) return 0;
  const XEvent& x = e->syswm.msg->msg.x11.event;
  switch (x.type) {
    case MotionNotify:
      noteOrigin(x.xmotion.window, x.xmotion.x, x.xmotion.y, x.xmotion.x_root, x.xmotion.y_root);
      break;
    case ButtonPress:
    case ButtonRelease:
      noteOrigin(x.xbutton.window, x.xbutton.x, x.xbutton.y, x.xbutton.x_root, x.xbutton.y_root, true, x.xbutton.time);
      break;
    case EnterNotify:
      noteOrigin(x.xcrossing.window, x.xcrossing.x, x.xcrossing.y, x.xcrossing.x_root, x.xcrossing.y_root);
      break;
    case GenericEvent:
      if (x.xcookie.extension == gXiOpcode && x.xcookie.data &&
          (x.xcookie.evtype == XI_Motion || x.xcookie.evtype == XI_ButtonPress ||
           x.xcookie.evtype == XI_ButtonRelease)) {
        const auto* d = static_cast<const XIDeviceEvent*>(x.xcookie.data);
        noteOrigin(d->event, d->event_x, d->event_y, d->root_x, d->root_y, x.xcookie.evtype != XI_Motion, d->time);
      }
      break;
    default:
      break;
  }
  return 0;
}

// The top-level window of an SDL pointer event at (x, y), told where X had it for the event
// (and, for a button's, when X made it). A move is told by a move's record, a button by a
// button's; a wheel by either (X may report it either way).
enum class PointerKind { Move, Button, Wheel };
Window* pointerTop(Uint32 windowId, int x, int y, PointerKind kind) {
  Window* top = windowOf(windowId);
  if (!top || gXOrigins.empty()) return top;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(nat(top)->sdl, &info) || info.subsystem != SDL_SYSWM_X11) return top;
  for (auto it = gXOrigins.begin(); it != gXOrigins.end(); ++it) {
    if (it->xwin == info.info.x11.window && it->x == x && it->y == y &&
        (kind == PointerKind::Wheel || it->timed == (kind == PointerKind::Button))) {
      detail::inputPointerOrigin(top, it->ox, it->oy, it->timed, it->time);
      gXOrigins.erase(gXOrigins.begin(), it + 1);
      break;
    }
  }
  return top;
}

void handle(const SDL_Event& e) {
  const bool keyDown = e.type == SDL_KEYDOWN;
  switch (e.type) {
    case SDL_SYSWMEVENT:
      return;
    case SDL_WINDOWEVENT:
      windowEvent(e.window);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      detail::inputKey(windowOf(e.key.windowID), e.key.keysym.scancode, keyDown, e.key.repeat != 0);
      break;
    case SDL_TEXTINPUT:
      // The text of the key just reported: the desktop's layout decides the character.
      if (gLastWasKeyDown) detail::inputKeyText(e.text.text);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID)
        if (Window* top = pointerTop(e.motion.windowID, e.motion.x, e.motion.y, PointerKind::Move))
          detail::inputMouseMove(top, e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID)
        if (Window* top = pointerTop(e.button.windowID, e.button.x, e.button.y, PointerKind::Button))
          detail::inputMouseButton(top, buttonIndex(e.button.button), e.type == SDL_MOUSEBUTTONDOWN, e.button.x,
                                   e.button.y);
      break;
    case SDL_MOUSEWHEEL:
      if (e.wheel.which != SDL_TOUCH_MOUSEID)
        if (Window* top = pointerTop(e.wheel.windowID, e.wheel.mouseX, e.wheel.mouseY, PointerKind::Wheel)) {
          const int n = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
          detail::inputMouseWheel(top, n, e.wheel.mouseX, e.wheel.mouseY);
        }
      break;
    default:
      break;
  }
  gLastWasKeyDown = keyDown;
}

void pumpOp() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
}

void waitOp(int timeoutMs) {
  if (gHeadless) {
    gHeadlessWake.wait(timeoutMs);
    return;
  }
  SDL_Event e;
  const int got = timeoutMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeoutMs);
  if (got) handle(e);
}

void wakeOp() {
  if (gHeadless) {
    gHeadlessWake.wake();
    return;
  }
  SDL_Event e;
  std::memset(&e, 0, sizeof(e));
  e.type = gWakeEvent;
  SDL_PushEvent(&e);
}

constexpr BackendOps kSdl = {
    .name = "sdl",
    .init = init,
    .shutdown = shutdownOp,
    .driver = driverOp,
    .headless = headlessOp,
    .clock = clockOp,
    .pump = pumpOp,
    .wait = waitOp,
    .wake = wakeOp,
    .windowCreate = windowCreateOp,
    .windowDestroy = windowDestroyOp,
    .windowTitle = windowTitleOp,
    .windowIcon = windowIconOp,
    .windowShow = windowShowOp,
    .windowGeometry = windowGeometryOp,
    .windowMinSize = windowMinSizeOp,
    .windowRaise = windowRaiseOp,
    .frameExtents = frameExtentsOp,
    .screenSize = screenSizeOp,
    .screenSizeOf = screenSizeOfOp,
    .glMakeCurrent = glMakeCurrentOp,
    .glShareCurrent = glShareCurrentOp,
    .glPresent = glPresentOp,
    .glRead = glReadOp,
    .glFormat = glFormatOp,
    .glProc = glProcOp,
    .glPickBegin = glPickBeginOp,
    .glPickName = glPickNameOp,
    .glPickEnd = glPickEndOp,
    .cursorPos = cursorPosOp,
    .warp = warpOp,
    .capture = captureOp,
    .cursorSystem = cursorSystemOp,
    .cursorImage = cursorImageOp,
    .cursorFree = cursorFreeOp,
    .cursorApply = cursorApplyOp,
    .cursorVisible = cursorVisibleOp,
    .numLock = numLockOp,
    .clipSet = clipSetOp,
    .clipGet = clipGetOp,
    .clipHas = clipHasOp,
};

}  // namespace

bool isHeadless() { return gHeadless; }

}  // namespace plat::sdl

namespace plat {
const BackendOps* sdlBackend() { return &sdl::kSdl; }
}  // namespace plat
