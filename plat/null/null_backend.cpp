// The null back-end: windows without native windows and without GL. Messages are
// injected by tests and the clock is driven by them.
#include <map>
#include <mutex>
#include <string>

#include "plat/backend.h"
#include "plat/input.h"
#include "plat/null/null.h"

namespace plat {
namespace {

// gMu guards the clock, the screen size, the clipboard and the icon map.
std::mutex gMu;
detail::WakeFlag gWake;
bool gRealClock = false;
uint32_t gClock = 0;
int gScreenW = 1280, gScreenH = 1024;
std::string gClip;
// gHasClip tells a clipboard set to an empty string from no clipboard at all: clipGet succeeds for
// the first, while clipHas reports false for both.
bool gHasClip = false;
bool gCaptured = false;
bool gCursorShown = true;
std::map<const Window*, int> gIcons;  // the width of the icon each window was given

// Puts all state back to its start value, so each init starts from a clock at 0, a 1280x1024
// screen, no clipboard, no capture, a shown cursor and no icons. The wake flag is reset before the
// lock is taken.
bool nInit() {
  gWake.reset();
  std::lock_guard<std::mutex> lk(gMu);
  gRealClock = false;
  gClock = 0;
  gScreenW = 1280, gScreenH = 1024;
  gClip.clear();
  gHasClip = false;
  gCaptured = false;
  gCursorShown = true;
  gIcons.clear();
  return true;
}
void nShutdown() {}
const char* nDriver() { return "null"; }
bool nHeadless() { return true; }
// With the test clock, time stays at the last value set or advanced, however often it is read;
// with real time chosen it comes from detail::realClockMs.
uint32_t nClock() {
  std::lock_guard<std::mutex> lk(gMu);
  return gRealClock ? detail::realClockMs() : gClock;
}
void nPump() {}
void nWait(int timeoutMs) {
  // The clock choice is copied under the lock so the wait runs without holding gMu; the clock
  // controls take gMu before they wake.
  bool real;
  {
    std::lock_guard<std::mutex> lk(gMu);
    real = gRealClock;
  }
  // A test-driven clock does not move while we sleep: only a wake ends the wait (a clock
  // change wakes, so the choice made here cannot go stale).
  gWake.wait(real ? timeoutMs : -1);
}
void nWake() { gWake.wake(); }
bool nWindowCreate(Window*) { return true; }
// Forgets the icon width, so windowIcon gives 0 for this address even if a later window gets the
// same one.
void nWindowDestroy(Window* win) {
  std::lock_guard<std::mutex> lk(gMu);
  gIcons.erase(win);
}
void nWindowTitle(Window*) {}
// Only the width is kept; the pixels and height are dropped, and a later call for the same window
// overwrites the width.
bool nWindowIcon(Window* win, const uint8_t*, int width, int) {
  std::lock_guard<std::mutex> lk(gMu);
  gIcons[win] = width;
  return true;
}
void nWindowShow(Window*, int) {}
void nWindowGeometry(Window*) {}
void nWindowMinSize(Window*) {}
void nWindowRaise(Window*, bool) {}
// There is no native frame, so every border extent is 0.
void nFrame(const Window*, int* l, int* t, int* r, int* b) { *l = *t = *r = *b = 0; }
void nScreen(int* w, int* h) {
  std::lock_guard<std::mutex> lk(gMu);
  *w = gScreenW;
  *h = gScreenH;
}
// Every GL operation reports failure, as there is no context.
bool nGlMakeCurrent(Window*) { return false; }
bool nGlShare() { return false; }
bool nGlPresent(Window*) { return false; }
bool nGlRead(Window*, uint8_t*, bool) { return false; }
bool nGlFormat(Window*, GLFormat*) { return false; }
void* nGlProc(const char*) { return nullptr; }
bool nGlPickBegin(Window*) { return false; }
void nGlPickName(uint32_t, bool) {}
bool nGlPickEnd(uint32_t*) { return false; }
bool nCursorPos(int*, int*) { return false; }
// A warp is reported as done even though cursorPos reports that no position is known.
bool nWarp(int, int) { return true; }
void nCapture(Window*, bool on) { gCaptured = on; }
void* nCursorSystem(int) { return nullptr; }
void* nCursorImage(const uint8_t*, int, int, int, int) { return nullptr; }
void nCursorFree(void*) {}
void nCursorApply(void*) {}
void nCursorVisible(bool show) { gCursorShown = show; }
// Num Lock is the low bit of the layer's own asyncKeyState for the Num Lock key, not any desktop
// state.
bool nNumLock() { return (asyncKeyState(kVkNumLock) & 1) != 0; }
bool nClipSet(const std::string& s) {
  std::lock_guard<std::mutex> lk(gMu);
  gClip = s;
  gHasClip = true;
  return true;
}
bool nClipGet(std::string* s) {
  std::lock_guard<std::mutex> lk(gMu);
  if (!gHasClip) return false;
  *s = gClip;
  return true;
}
bool nClipHas() {
  std::lock_guard<std::mutex> lk(gMu);
  return gHasClip && !gClip.empty();
}

// screenSizeOf ignores its window: the null screen has one size for every window.
constexpr BackendOps kNull = {
    .name = "null",
    .init = nInit,
    .shutdown = nShutdown,
    .driver = nDriver,
    .headless = nHeadless,
    .clock = nClock,
    .pump = nPump,
    .wait = nWait,
    .wake = nWake,
    .windowCreate = nWindowCreate,
    .windowDestroy = nWindowDestroy,
    .windowTitle = nWindowTitle,
    .windowIcon = nWindowIcon,
    .windowShow = nWindowShow,
    .windowGeometry = nWindowGeometry,
    .windowMinSize = nWindowMinSize,
    .windowRaise = nWindowRaise,
    .frameExtents = nFrame,
    .screenSize = nScreen,
    .screenSizeOf = [](const Window*, int* w, int* h) { nScreen(w, h); },
    .glMakeCurrent = nGlMakeCurrent,
    .glShareCurrent = nGlShare,
    .glPresent = nGlPresent,
    .glRead = nGlRead,
    .glFormat = nGlFormat,
    .glProc = nGlProc,
    .glPickBegin = nGlPickBegin,
    .glPickName = nGlPickName,
    .glPickEnd = nGlPickEnd,
    .cursorPos = nCursorPos,
    .warp = nWarp,
    .capture = nCapture,
    .cursorSystem = nCursorSystem,
    .cursorImage = nCursorImage,
    .cursorFree = nCursorFree,
    .cursorApply = nCursorApply,
    .cursorVisible = nCursorVisible,
    .numLock = nNumLock,
    .clipSet = nClipSet,
    .clipGet = nClipGet,
    .clipHas = nClipHas,
};

// Compares table addresses, so injected input and desktop actions are dropped before init, after
// shutdown, under SDL, or while opsReplace has another table in place.
bool active() { return detail::started() && &detail::ops() == &kNull; }

}  // namespace

const BackendOps* nullBackend() { return &kNull; }

namespace null {

// Each clock control wakes after releasing the lock, so a loop blocked in nWait with no timeout
// returns and sees the new time.
void clockSet(uint32_t ms) {
  {
    std::lock_guard<std::mutex> lk(gMu);
    gClock = ms;
  }
  nWake();
}

void clockAdvance(uint32_t ms) {
  {
    std::lock_guard<std::mutex> lk(gMu);
    // Wraps as uint32_t: advancing 10 from 4294967290 gives 4.
    gClock += ms;
  }
  nWake();
}

void clockUseReal(bool real) {
  {
    std::lock_guard<std::mutex> lk(gMu);
    gRealClock = real;
  }
  nWake();
}

// Only changes what nScreen reports; no window hears of it.
void setScreenSize(int width, int height) {
  std::lock_guard<std::mutex> lk(gMu);
  gScreenW = width;
  gScreenH = height;
}

void key(Window* top, int scancode, bool down, bool repeat, const char* text) {
  if (!active()) return;
  detail::inputKey(top, scancode, down, repeat);
  // Text follows the key event and goes only with a press, in the order SDL delivers a key and its
  // text; text passed with a release is dropped.
  if (down && text) detail::inputKeyText(text);
}

void mouseButton(Window* top, int button, bool down, int x, int y) {
  if (active()) detail::inputMouseButton(top, button, down, x, y);
}

void mouseMove(Window* top, int x, int y) {
  if (active()) detail::inputMouseMove(top, x, y);
}

void mouseWheel(Window* top, int notches, int x, int y) {
  if (active()) detail::inputMouseWheel(top, notches, x, y);
}

void close(Window* top) {
  if (active()) detail::nativeClose(top);
}

void focus(Window* top, bool gained) {
  if (active()) detail::nativeFocus(top, gained);
}

void resize(Window* top, int width, int height) {
  if (active()) detail::nativeResized(top, width, height);
}

bool captured() { return gCaptured; }
bool cursorShown() { return gCursorShown; }
// The width from the last icon given to this window, or 0 when none was given or the window was
// destroyed.
int windowIcon(const Window* win) {
  std::lock_guard<std::mutex> lk(gMu);
  const auto it = gIcons.find(win);
  return it == gIcons.end() ? 0 : it->second;
}

}  // namespace null
}  // namespace plat
