// The toolkit's start, its interface table, its message loop and exit, and the three user
// messages through which other threads hand work to the GUI thread.
#pragma once

#include <cstdint>

#include "plat/msg.h"
#include "util/log.h"

struct gwWindow;
namespace plat {
struct Window;
}

// The interface table the application drives the toolkit through: eleven slots.
struct gwObject {
  // x, y, width, height, parent or null, user parameter, style word -> the window or null.
  gwWindow* (*windowCreate)(int32_t x, int32_t y, int32_t width, int32_t height, gwWindow* parent, void* user,
                            uint32_t style);
  // window, title or null, style word (0 keeps) -> 1 shown, 0 failed.
  int (*windowOpen)(gwWindow* window, const char* title, uint32_t style);
  // 0: blocking message loop; 1: also renders the animated window while idle.
  void (*mainLoop)(int mode);
  void* empty[6];
  // window, or null for every window -> 1 done, 0 nothing found.
  int (*windowClose)(gwWindow* window);
  int (*exit)();
};

constexpr const char* kMsgGwClassFailed = "RegisterClass() failed:  Can`t register window class.";
constexpr const char* kMsgGwErrorCaption = "Error";

// Starts the toolkit once per process; a second call returns the same table. Null when the
// utility library or the toolkit cannot start. Without a display the toolkit starts all the
// same and its windows cannot be made (the caller's first window reports it).
gwObject* gwInit(ClibLogOpenFn logOpen);
gwObject* gwInitEx(ClibErrPrinterFn printer, ClibLogOpenFn logOpen);
// Loop modes: wait for messages, or render the animated window while idle.
constexpr int kGwLoopWait = 0;
constexpr int kGwLoopAnimate = 1;
void gwMainLoop(int mode);
// Serves the windows while a dialog of another toolkit is up (a dialog pump): the platform's
// paints, then the widgets queued for redrawing; input and posted messages wait for the loop.
void gwServeUnderDialog();
// Destroys every window and frees the table; gwInit may start again afterwards. Returns 0.
int gwExit();

// Handlers of the user messages 0x501 (no arguments) and 0x502 (one-shot, wParam), exchanged
// atomically: any thread may install them. Each setter returns the previous handler.
using gwUserMsg1Fn = void (*)();
using gwUserMsg2Fn = void (*)(uintptr_t w);
using gwUserMsg3Fn = void (*)(uintptr_t w, intptr_t l);
gwUserMsg1Fn gwUserMsg1HandlerSet(gwUserMsg1Fn handler);
gwUserMsg2Fn gwUserMsg2HandlerSet(gwUserMsg2Fn handler);
// Runs the handler of a user message on the GUI thread (the window procedure calls it).
void gwUserMessage(uint32_t msg, plat::WParam w, plat::LParam l);

// A call posted to the GUI thread: it runs when the message loop takes its message, so after
// the handler that posted it has returned (work that would free the caller's own records, such
// as closing a source from its view's key handler). The window carries the message; one that
// is gone by then drops it. 0 when nothing was posted.
constexpr uint32_t kGwMsgPostedCall = 0x0504;
using gwPostedFn = void (*)(uintptr_t arg);
struct gwWindow;
int gwPostCall(gwWindow* win, gwPostedFn fn, uintptr_t arg);
// The same from any thread, to the native window of a toolkit window: the toolkit's records are
// the GUI thread's alone.
int gwPostCallTo(plat::Window* hwnd, gwPostedFn fn, uintptr_t arg);

// The default font selector: a stock font id (10-17), the built-in 11 x 13 bitmap table, or
// -1 for "Arial" at -12. Mode 0: the platform default; mode 1: the built-in table.
constexpr intptr_t kGwFontStockAnsiVar = 12;
constexpr intptr_t kGwFontStockDefaultGui = 17;
constexpr intptr_t kGwFontArial = -1;
constexpr intptr_t kGwFontBuiltinTable = 1;
int gwDefaultFontSet(intptr_t mode);
intptr_t gwDefaultFontGet();
