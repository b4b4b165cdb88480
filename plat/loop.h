// The message loop: the GUI thread takes messages out of one queue and dispatches them
// to window procedures; other threads post or send messages into it.
#pragma once

#include <atomic>
#include <cstdint>

#include "plat/msg.h"
#include "plat/window.h"

namespace plat {

struct Msg {
  Window* win = nullptr;  // nullptr for thread messages
  uint32_t message = kMsgNull;
  WParam w = 0;
  LParam l = 0;
  uint32_t time = 0;  // the millisecond clock when the message was made
  int ptX = 0, ptY = 0;  // pointer position (screen) when the message was made
};

constexpr uint32_t kPeekNoRemove = 0;
constexpr uint32_t kPeekRemove = 1;

// Blocks until a message arrives. Returns 0 for the quit message, 1 otherwise, and -1 at once
// when no message can be taken (the platform not started, or a thread other than the GUI one).
// Order: sent messages are run first (they are never returned), then posted and input
// messages in arrival order, the quit message, paint messages, timer messages.
int getMessage(Msg* out);
// As getMessage without blocking; false when nothing is waiting.
bool peekMessage(Msg* out, uint32_t flags = kPeekRemove);
// Blocks until a message is waiting (runs sent messages meanwhile).
void waitMessage();
LResult dispatchMessage(const Msg& msg);
// Serves the windows while a dialog of another toolkit runs on the GUI thread, the way a modal
// loop serves the windows it disables: sends of other threads run, native events are read and
// pending paints (exposes, size changes, invalidated windows) are dispatched; input to the
// windows, and closes asked by the desktop, are dropped (but the release of a key or button the
// program saw go down waits, so that nothing stays down); posted messages, the quit message and
// timers stay queued for the loop that runs after the dialog. Returns at once.
void serveModal();
// Makes the next getMessage return 0 once the posted messages before it are taken.
void postQuit(int exitCode);
int quitCode();

// Posting from any thread. False when the window is not (or no longer) valid.
bool post(Window* win, uint32_t msg, WParam w, LParam l);

// A cancel switch for sends; cancel() releases every send waiting on it.
class SendCancel {
 public:
  void cancel();
  void reset() { flag_.store(false); }
  bool cancelled() const { return flag_.load(); }

 private:
  std::atomic<bool> flag_{false};
};

// Calls the window procedure. On the GUI thread it is a direct call; on another thread
// the call runs on the GUI thread (when it next takes messages) while the sender waits.
// The wait ends early, with result 0 and *cancelled set, when `cancel` fires, when
// sendCancelThread names the sender, or when the layer shuts down.
LResult send(Window* win, uint32_t msg, WParam w, LParam l);
LResult sendEx(Window* win, uint32_t msg, WParam w, LParam l, SendCancel* cancel, bool* cancelled);

using ThreadId = uint64_t;
ThreadId currentThreadId();
bool isGuiThread();
// Debug builds: stops the program when a GUI-only entry point (named by `where`) runs on a
// thread other than the GUI thread while the layer runs. Release builds: nothing.
void assertGuiThread(const char* where);
// Releases the sends that the given thread is waiting on (their results are 0).
void sendCancelThread(ThreadId thread);

}  // namespace plat
