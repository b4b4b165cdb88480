#include "plat/loop.h"

#include <cstdio>
#include <cstdlib>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "plat/backend.h"
#include "plat/gl.h"
#include "plat/input.h"
#include "plat/timer.h"

namespace plat {
namespace {

struct SendRec {
  Window* win;
  uint32_t msg;
  WParam w;
  LParam l;
  ThreadId sender;
  SendCancel* token;
  LResult result = 0;
  bool done = false;
  bool cancelled = false;
};

std::mutex gMu;
std::condition_variable gCv;  // senders wait here
std::deque<detail::QMsg> gQueue;
std::deque<std::shared_ptr<SendRec>> gSent;      // waiting to run on the GUI thread
std::vector<std::shared_ptr<SendRec>> gWaiting;  // every sender still waiting
std::unordered_set<ThreadId> gBlocked;
bool gOpen = false;
bool gQuit = false;
int gQuitCode = 0;
std::atomic<ThreadId> gGui{0};

bool tokenCancelled(const SendRec& r) { return r.cancelled || (r.token && r.token->cancelled()); }

// Runs the sends other threads are waiting on; GUI thread only.
void runSent() {
  for (;;) {
    std::shared_ptr<SendRec> r;
    {
      std::lock_guard<std::mutex> lk(gMu);
      while (!gSent.empty()) {
        r = gSent.front();
        gSent.pop_front();
        if (!tokenCancelled(*r)) break;
        r.reset();
      }
    }
    if (!r) return;
    const LResult res = detail::callProc(r->win, r->msg, r->w, r->l);
    {
      std::lock_guard<std::mutex> lk(gMu);
      r->result = res;
      r->done = true;
    }
    gCv.notify_all();
  }
}

// The paint message of the first window with a paint pending.
bool takePaint(Msg* out, bool remove) {
  Window* win = detail::paintPending();
  if (!win) return false;
  *out = Msg{};
  out->win = win;
  out->message = kMsgPaint;
  out->time = timeMs();
  if (remove) win->paintPending = false;
  return true;
}

// Set while serveModal reads native events: the windows act as disabled.
bool gServingModal = false;

// Takes the input messages out of the queue unseen; posted messages keep their places, and so
// do the releases of keys and buttons the program saw go down: it sees them after the dialog
// rather than keep them down for ever.
void dropInput() {
  std::lock_guard<std::mutex> lk(gMu);
  gQueue.erase(
      std::remove_if(gQueue.begin(), gQueue.end(),
                     [](const detail::QMsg& q) { return q.kind != detail::kQPosted && !detail::inputReleasesHeld(q); }),
      gQueue.end());
}

// Takes the next message in priority order; GUI thread only.
bool take(Msg* out, bool remove) {
  detail::reapWindows();
  runSent();
  detail::ops().pump();
  runSent();
  for (;;) {
    detail::QMsg q;
    {
      std::lock_guard<std::mutex> lk(gMu);
      if (gQueue.empty()) break;
      q = gQueue.front();
      // A window destroyed after its message was queued never sees it.
      if (q.msg.win && !detail::isLive(q.msg.win)) {
        gQueue.pop_front();
        continue;
      }
      if (remove) gQueue.pop_front();
    }
    // A key goes to the window that has the keyboard when the program takes it, as on the classic
    // desktop: a click read with it, taken before it, may have moved the keyboard.
    if (q.kind == detail::kQKey) q.msg.win = detail::keyTarget(q.msg.win);
    if (remove) detail::inputTaken(q);
    // The client point counts from where the window stands now: the program may have moved it
    // since the event, the pointer's screen point stays.
    if (q.kind == detail::kQButton || (q.kind == detail::kQMove && q.msg.message == kMsgMouseMove)) {
      int ox = 0, oy = 0;
      detail::screenOrigin(q.msg.win, &ox, &oy);
      q.msg.l = makeLParam(q.msg.ptX - ox, q.msg.ptY - oy);
    }
    *out = q.msg;
    return true;
  }
  {
    std::lock_guard<std::mutex> lk(gMu);
    if (gQuit) {
      *out = Msg{};
      out->message = kMsgQuit;
      out->w = static_cast<WParam>(gQuitCode);
      out->time = timeMs();
      if (remove) gQuit = false;
      return true;
    }
  }
  if (takePaint(out, remove)) return true;
  return detail::timerTakeDue(out, remove);
}

void waitForWork() { detail::ops().wait(detail::timerNextDueMs()); }

}  // namespace

namespace detail {

void queueInput(const QMsg& q) {
  {
    std::lock_guard<std::mutex> lk(gMu);
    if (q.msg.message == kMsgMouseMove && !gQueue.empty()) {
      // Pointer moves are coalesced: only the latest position matters.
      QMsg& last = gQueue.back();
      if (last.kind == kQMove && last.msg.message == kMsgMouseMove && last.msg.win == q.msg.win) {
        last = q;
        return;
      }
    }
    gQueue.push_back(q);
  }
}

bool queueCoalesceRepeat(Window* win, uint32_t msg, WParam vk) {
  std::lock_guard<std::mutex> lk(gMu);
  if (gQueue.empty()) return false;
  QMsg& last = gQueue.back();
  if (last.kind != kQKey || last.msg.win != win || last.msg.message != msg || last.msg.w != vk) return false;
  if (!(static_cast<uint32_t>(last.msg.l) & kKeyPrevDown)) return false;
  const uint32_t l = static_cast<uint32_t>(last.msg.l);
  const uint32_t count = l & kKeyRepeatMask;
  if (count >= kKeyRepeatMask) return false;
  last.msg.l = static_cast<LParam>((l & ~kKeyRepeatMask) | (count + 1));
  return true;
}

void queueAttachText(uint8_t ch) {
  std::lock_guard<std::mutex> lk(gMu);
  for (auto it = gQueue.rbegin(); it != gQueue.rend(); ++it) {
    if (it->kind != kQKey) continue;
    if (it->msg.message == kMsgKeyDown || it->msg.message == kMsgSysKeyDown) {
      if (!it->hasText) {
        it->text = ch;
        it->hasText = true;
      }
    }
    return;
  }
}

void purgeWindow(Window* win) {
  std::lock_guard<std::mutex> lk(gMu);
  gQueue.erase(std::remove_if(gQueue.begin(), gQueue.end(), [win](const QMsg& q) { return q.msg.win == win; }),
               gQueue.end());
}

void wakeGui() {
  if (started()) ops().wake();
}

bool servingModal() { return gServingModal; }

size_t sendersWaiting() {
  std::lock_guard<std::mutex> lk(gMu);
  return gWaiting.size();
}

void loopStart() {
  std::lock_guard<std::mutex> lk(gMu);
  gQueue.clear();
  gSent.clear();
  gQuit = false;
  gQuitCode = 0;
  gGui = currentThreadId();
  gOpen = true;
}

void loopStop() {
  {
    std::lock_guard<std::mutex> lk(gMu);
    gOpen = false;
    gQueue.clear();
    gSent.clear();
    for (auto& r : gWaiting) r->cancelled = true;
    gQuit = false;
  }
  gCv.notify_all();
}

void WakeFlag::wait(int timeoutMs) {
  std::unique_lock<std::mutex> lk(mu_);
  if (timeoutMs < 0)
    cv_.wait(lk, [this] { return woken_; });
  else
    cv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [this] { return woken_; });
  woken_ = false;
}

void WakeFlag::wake() {
  {
    std::lock_guard<std::mutex> lk(mu_);
    woken_ = true;
  }
  cv_.notify_all();
}

void WakeFlag::reset() {
  std::lock_guard<std::mutex> lk(mu_);
  woken_ = false;
}

void sendBlockThread(ThreadId thread, bool block) {
  {
    std::lock_guard<std::mutex> lk(gMu);
    if (!block) {
      gBlocked.erase(thread);
      return;
    }
    gBlocked.insert(thread);
  }
  // New sends are refused from here on; the ones already waiting are released.
  sendCancelThread(thread);
}

}  // namespace detail

int getMessage(Msg* out) {
  if (!detail::started() || !isGuiThread()) return -1;
  for (;;) {
    if (take(out, true)) return out->message == kMsgQuit ? 0 : 1;
    waitForWork();
  }
}

bool peekMessage(Msg* out, uint32_t flags) {
  if (!detail::started() || !isGuiThread()) return false;
  Msg tmp;
  if (!take(out ? out : &tmp, (flags & kPeekRemove) != 0)) return false;
  return true;
}

void waitMessage() {
  if (!detail::started() || !isGuiThread()) return;
  Msg m;
  while (!take(&m, false)) waitForWork();
}

void serveModal() {
  if (!detail::started() || !isGuiThread()) return;
  detail::reapWindows();
  runSent();
  gServingModal = true;
  detail::ops().pump();
  gServingModal = false;
  runSent();
  dropInput();
  // A dialog opened by one of these paints (an error while drawing) gets no paints from its
  // own serving: the same paint would open the next dialog, without end.
  static bool painting = false;
  if (painting) return;
  painting = true;
  // The caller may be drawing: its context is current again afterwards.
  Window* current = glCurrentWindow();
  // A bounded number per call: windows that ask for a paint from their paint (an animation)
  // must not keep the dialog from its own events.
  constexpr int kPaintsPerCall = 64;
  Msg m;
  for (int n = 0; n < kPaintsPerCall && takePaint(&m, true); ++n) dispatchMessage(m);
  if (current != glCurrentWindow() && detail::isLive(current)) glMakeCurrent(current);
  painting = false;
}

LResult dispatchMessage(const Msg& msg) {
  if (!detail::started()) return 0;
  if (msg.message == kMsgTimer && detail::timerDispatch(msg)) return 0;
  if (!msg.win) return 0;
  return detail::callProc(msg.win, msg.message, msg.w, msg.l);
}

void postQuit(int exitCode) {
  {
    std::lock_guard<std::mutex> lk(gMu);
    gQuit = true;
    gQuitCode = exitCode;
  }
  detail::wakeGui();
}

int quitCode() {
  std::lock_guard<std::mutex> lk(gMu);
  return gQuitCode;
}

bool post(Window* win, uint32_t msg, WParam w, LParam l) {
  if (!detail::started()) return false;
  if (win && !detail::isLive(win)) return false;
  const detail::QMsg q = detail::makeQMsg(win, msg, w, l, detail::kQPosted);
  {
    std::lock_guard<std::mutex> lk(gMu);
    if (!gOpen) return false;
    gQueue.push_back(q);
  }
  detail::wakeGui();
  return true;
}

void SendCancel::cancel() {
  flag_.store(true);
  { std::lock_guard<std::mutex> lk(gMu); }
  gCv.notify_all();
}

LResult send(Window* win, uint32_t msg, WParam w, LParam l) { return sendEx(win, msg, w, l, nullptr, nullptr); }

LResult sendEx(Window* win, uint32_t msg, WParam w, LParam l, SendCancel* cancel, bool* cancelled) {
  if (cancelled) *cancelled = false;
  if (!detail::started() || !detail::isLive(win)) return 0;
  if (isGuiThread()) return detail::callProc(win, msg, w, l);
  auto r = std::make_shared<SendRec>(SendRec{win, msg, w, l, currentThreadId(), cancel});
  std::unique_lock<std::mutex> lk(gMu);
  if (!gOpen || gBlocked.count(r->sender) || (cancel && cancel->cancelled())) {
    if (cancelled) *cancelled = true;
    return 0;
  }
  gSent.push_back(r);
  gWaiting.push_back(r);
  lk.unlock();
  detail::wakeGui();
  lk.lock();
  gCv.wait(lk, [&] { return r->done || tokenCancelled(*r); });
  gWaiting.erase(std::find(gWaiting.begin(), gWaiting.end(), r));
  if (r->done) return r->result;
  r->cancelled = true;  // the GUI thread skips it if it has not started it yet
  if (cancelled) *cancelled = true;
  return 0;
}

ThreadId currentThreadId() {
  thread_local ThreadId id = static_cast<ThreadId>(syscall(SYS_gettid));
  return id;
}

bool isGuiThread() { return currentThreadId() == gGui; }

void assertGuiThread([[maybe_unused]] const char* where) {
#ifndef NDEBUG
  if (detail::started() && !isGuiThread()) {
    std::fprintf(stderr, "%s(): called outside the GUI thread\n", where);
    std::abort();
  }
#endif
}

void sendCancelThread(ThreadId thread) {
  {
    std::lock_guard<std::mutex> lk(gMu);
    for (auto& r : gWaiting)
      if (r->sender == thread) r->cancelled = true;
  }
  gCv.notify_all();
}

}  // namespace plat
