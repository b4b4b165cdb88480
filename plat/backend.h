// Inside the platform layer: the window record, the back-end's table of native
// operations, and the calls a back-end makes into the common code. Not for callers
// outside plat/.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "plat/gl.h"
#include "plat/input.h"
#include "plat/loop.h"
#include "plat/platform.h"
#include "plat/window.h"

namespace plat {

constexpr uint32_t kWindowMagic = 0x574C5050;  // "PPLW"

struct Window {
  uint32_t magic = kWindowMagic;
  Window* parent = nullptr;          // children: the window they live in; others: the owner
  std::vector<Window*> children;     // child windows, back to front
  uint32_t flags = 0;
  WndProc proc = nullptr;
  void* user = nullptr;
  int x = 0, y = 0, w = 1, h = 1;    // client: screen for top-level, parent client for children
  int minW = 0, minH = 0;
  bool visible = false, enabled = true, minimized = false, maximized = false;
  IRect normal;                       // restored client rectangle
  std::string title;                 // Windows-1251
  bool paintPending = false;
  bool destroying = false;
  bool created = false;              // the create message has been answered
  Window* focus = nullptr;           // top-level: the window inside it that has the focus
  void* native = nullptr;            // back-end data
};

struct Cursor {
  void* native = nullptr;
  int system = -1;  // SystemCursor id for shared ones
};

// One table per back-end; every entry is required.
struct BackendOps {
  const char* name;
  bool (*init)();
  void (*shutdown)();
  const char* (*driver)();
  bool (*headless)();
  uint32_t (*clock)();
  // Events: translate whatever is pending, without blocking.
  void (*pump)();
  // Blocks until a native event, a wake() or the timeout (ms; negative = none).
  void (*wait)(int timeoutMs);
  void (*wake)();  // any thread
  // Native windows (children get calls too; most back-ends ignore them there).
  bool (*windowCreate)(Window* win);
  void (*windowDestroy)(Window* win);
  void (*windowTitle)(Window* win);
  bool (*windowIcon)(Window* win, const uint8_t* rgba, int width, int height);
  void (*windowShow)(Window* win, int showCmd);
  void (*windowGeometry)(Window* win);  // after x, y, w, h changed
  void (*windowMinSize)(Window* win);
  void (*windowRaise)(Window* win, bool focus);
  void (*frameExtents)(const Window* win, int* l, int* t, int* r, int* b);
  void (*screenSize)(int* w, int* h);
  void (*screenSizeOf)(const Window* win, int* w, int* h);  // the display the window is on
  // GL.
  bool (*glMakeCurrent)(Window* win);
  bool (*glShareCurrent)();
  bool (*glPresent)(Window* win);
  bool (*glRead)(Window* win, uint8_t* rgba, bool composite);
  bool (*glFormat)(Window* win, GLFormat* out);
  void* (*glProc)(const char* name);
  bool (*glPickBegin)(Window* win);
  void (*glPickName)(uint32_t name, bool named);
  bool (*glPickEnd)(uint32_t* name);
  // Pointer and cursors.
  // The desktop's pointer; false leaves the last pointer event's point, which the common code keeps.
  bool (*cursorPos)(int* x, int* y);
  bool (*warp)(int x, int y);
  void (*capture)(Window* top, bool on);
  void* (*cursorSystem)(int id);
  void* (*cursorImage)(const uint8_t* rgba, int w, int h, int hx, int hy);
  void (*cursorFree)(void* native);
  void (*cursorApply)(void* native);
  void (*cursorVisible)(bool show);
  bool (*numLock)();
  // Clipboard (UTF-8).
  bool (*clipSet)(const std::string& utf8);
  bool (*clipGet)(std::string* utf8);
  bool (*clipHas)();
};

const BackendOps* sdlBackend();
namespace sdl {
void driverPreload();
}
const BackendOps* nullBackend();

namespace detail {

const BackendOps& ops();
bool started();
// Puts another table in place of the running back-end's and returns the one it replaces, so
// that a test can wrap the real table and make one operation fail. Refused (nullptr) for a
// null table or a layer that is not running.
const BackendOps* opsReplace(const BackendOps* replacement);

// Joins the threads of periodic timers that were stopped without waiting (timer.cpp); called by
// backgroundJoin, not from a timer's own callback.
void periodicJoinEnding();

// Said by a back-end whose init fails, before it returns: why (platform.h, startFailure).
void startFailed(StartFailureKind kind, const std::string& display, const std::string& detail);

// Window bookkeeping (window.cpp).
bool isLive(const Window* win);  // thread-safe
Window* topOf(Window* win);
void screenOrigin(const Window* win, int* x, int* y);  // client origin in screen coordinates
void destroyAll();
// Calls the window procedure (defWindowProc without one); 0 for a dead window.
LResult callProc(Window* win, uint32_t msg, WParam w, LParam l);
// Frees destroyed windows once no window procedure is running.
void reapWindows();
// The first visible window with a pending paint, or nullptr.
Window* paintPending();

// Messages the native side reports for top-level windows.
void nativeResized(Window* top, int w, int h);
void nativeMoved(Window* top, int x, int y);
void nativeState(Window* top, bool minimized, bool maximized);
void nativeFocus(Window* top, bool gained);
void nativeClose(Window* top);
void nativeExposed(Window* top);

// Input (input.cpp). Coordinates are client coordinates of the native top-level window.
void inputKey(Window* top, int scancode, bool down, bool repeat);
// Where a queued key goes when it is taken: the focus window then, else where it was queued for.
Window* keyTarget(Window* queued);
// Text the desktop produced for the key reported just before (UTF-8): its first character,
// when the code page has it.
void inputKeyText(std::string_view utf8);
void inputMouseButton(Window* top, int button, bool down, int x, int y);  // 0 left, 1 right, 2 middle
void inputMouseMove(Window* top, int x, int y);
void inputMouseWheel(Window* top, int notches, int x, int y);
// Where the native side had the top-level window when it made the pointer event reported next:
// the program may have moved the window since. Without it the window's own position counts.
// With timed, the event's time in milliseconds on the native side's clock (a press's time
// decides a double click).
void inputPointerOrigin(Window* top, int x, int y, bool timed = false, uint32_t time = 0);
void inputForgetWindow(Window* win);
void inputReset();

// Queue (loop.cpp).
// What put a message on the queue: the input kinds are coalesced and released by their own rules.
enum QKind : uint8_t { kQPosted = 0, kQKey = 1, kQButton = 2, kQMove = 3 /* and the wheel */ };
struct QMsg {
  Msg msg;
  uint8_t kind = kQPosted;  // a QKind
  uint8_t sideVk = 0;  // key messages: the left/right virtual key of a modifier
  uint8_t text = 0;    // key-down: the character the desktop typed for it
  bool hasText = false;
};
void queueInput(const QMsg& q);
// A queue message stamped with the clock and the pointer position (input.cpp).
QMsg makeQMsg(Window* target, uint32_t msg, WParam w, LParam l, uint8_t kind);
// Extends the last queued key-down of the same key instead of queueing another.
bool queueCoalesceRepeat(Window* win, uint32_t msg, WParam vk);
// Gives the last queued key-down the character the desktop typed for it.
void queueAttachText(uint8_t ch);
void purgeWindow(Window* win);
void wakeGui();
void loopStart();  // at init: the calling thread becomes the GUI thread
void loopStop();   // at shutdown: releases every waiting sender
size_t sendersWaiting();  // threads blocked in a send to the GUI thread
bool servingModal();      // serveModal is reading native events
// While blocked, sends from the thread return at once as cancelled.
void sendBlockThread(ThreadId thread, bool block);
// Applied when an input message is taken from the queue (input.cpp).
void inputTaken(const QMsg& q);
// Whether the message releases a key or button the program saw go down and not up yet.
bool inputReleasesHeld(const QMsg& q);
void timersForget(Window* win);
void timersReset();
// Next timer due in ms from now (negative: none), and the pop of a due timer (timer.cpp).
int timerNextDueMs();
bool timerTakeDue(Msg* out, bool remove);
bool timerDispatch(const Msg& msg);
void cursorsReset();

// Milliseconds of the monotonic clock, whatever the back-end.
uint32_t realClockMs();

// The wait of back-ends without native events (loop.cpp). Wakes are sticky: one given
// before the wait starts still ends it.
class WakeFlag {
 public:
  void wait(int timeoutMs);  // until a wake or the timeout (ms; negative = none)
  void wake();               // any thread
  void reset();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool woken_ = false;
};

}  // namespace detail
}  // namespace plat
