/*
 * Keeps window timers and thread timers in one mutex-guarded list that the GUI loop polls.
 * timerNextDueMs gives the loop its wait, timerTakeDue turns the earliest expired entry into a
 * timer message and reschedules it, and timerDispatch calls that entry's procedure. timerSet and
 * timerKill change the list from any thread, and timersForget drops a destroyed window's entries.
 * Each periodic timer owns a thread that sleeps to absolute monotonic deadlines and then calls
 * back. A stopped timer whose thread cannot be joined at once waits in a second list until a later
 * start or stop, or the final join, reaps it.
 */
#include "plat/timer.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "plat/backend.h"
#include "plat/loop.h"

namespace plat {
namespace {

struct WinTimer {
  Window* win;
  uintptr_t id;
  uint32_t period;
  uint32_t due;
  TimerProc proc;
  void* user;
};

std::mutex gTimerMu;
std::vector<WinTimer> gTimers;
uintptr_t gNextThreadTimer = 1;

// Compares through the signed difference, so the 32-bit wrap of the clock does no harm: with due
// 0xFFFFFFFE and now 5, now - due is 7, so the timer counts as reached.
bool reached(uint32_t now, uint32_t due) { return static_cast<int32_t>(now - due) >= 0; }

uint32_t monotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Seconds and nanoseconds are combined in 64 bits and only then truncated, so the result wraps
  // at 2^32 ms and nothing overflows partway.
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

}  // namespace

// Once the backend is started its clock is the source, so timer due times and message times follow
// it; before that the raw monotonic clock is used.
uint32_t timeMs() { return detail::started() ? detail::ops().clock() : monotonicMs(); }

namespace detail {

uint32_t realClockMs() { return monotonicMs(); }

void timersForget(Window* win) {
  std::lock_guard<std::mutex> lk(gTimerMu);
  gTimers.erase(std::remove_if(gTimers.begin(), gTimers.end(), [win](const WinTimer& t) { return t.win == win; }),
                gTimers.end());
}

void timersReset() {
  std::lock_guard<std::mutex> lk(gTimerMu);
  gTimers.clear();
  gNextThreadTimer = 1;
}

// Returns -1 when no timer exists. Otherwise it returns the smallest wait in ms, clamped at 0 for
// overdue timers: a timer due 3 ms ago gives 0.
int timerNextDueMs() {
  std::lock_guard<std::mutex> lk(gTimerMu);
  if (gTimers.empty()) return -1;
  const uint32_t now = timeMs();
  int best = -1;
  for (const WinTimer& t : gTimers) {
    const int32_t left = static_cast<int32_t>(t.due - now);
    const int ms = left < 0 ? 0 : left;
    if (best < 0 || ms < best) best = ms;
  }
  return best;
}

// Picks the reached timer with the earliest due time, so two overdue timers fire in due order.
// Without remove the entry stays reached, so the next call finds the same timer again.
bool timerTakeDue(Msg* out, bool remove) {
  std::lock_guard<std::mutex> lk(gTimerMu);
  const uint32_t now = timeMs();
  WinTimer* pick = nullptr;
  for (WinTimer& t : gTimers)
    if (reached(now, t.due) && (!pick || static_cast<int32_t>(t.due - pick->due) < 0)) pick = &t;
  if (!pick) return false;
  *out = Msg{};
  out->win = pick->win;
  out->message = kMsgTimer;
  out->w = pick->id;
  // The procedure travels in l so timerDispatch can tell a procedure timer from a plain message
  // timer, whose l is 0.
  out->l = reinterpret_cast<LParam>(pick->proc);
  out->time = now;
  // Expiries missed while the program was busy are not made up for.
  if (remove) pick->due = now + pick->period;
  return true;
}

// Looks the procedure up again under the lock. It is called only if an entry with the same window,
// id and procedure still exists, so a timer killed, or reset to another procedure, after its
// message was taken is not called. The call runs outside the lock, so the procedure may set or
// kill timers. Returns true for every message that carries a procedure.
bool timerDispatch(const Msg& msg) {
  if (msg.l == 0) return false;
  TimerProc proc = nullptr;
  void* user = nullptr;
  {
    std::lock_guard<std::mutex> lk(gTimerMu);
    for (const WinTimer& t : gTimers)
      if (t.win == msg.win && t.id == msg.w && reinterpret_cast<LParam>(t.proc) == msg.l) {
        proc = t.proc;
        user = t.user;
      }
  }
  if (proc) proc(msg.win, msg.w, msg.time, user);
  return true;
}

}  // namespace detail

// An existing window timer keyed by (window, id) is updated in place and its period restarts. A
// thread timer asked for with id 0 matches no entry and always gets a fresh id.
uintptr_t timerSet(Window* win, uintptr_t id, uint32_t periodMs, TimerProc proc, void* user) {
  if (!detail::started()) return 0;
  if (win && !windowIsValid(win)) return 0;
  if (!win && !proc) return 0;
  if (win && id == 0) return 0;
  periodMs = std::max(periodMs, kTimerMinimumMs);
  const uint32_t now = timeMs();
  {
    std::lock_guard<std::mutex> lk(gTimerMu);
    auto it = std::find_if(gTimers.begin(), gTimers.end(),
                           [&](const WinTimer& t) { return t.win == win && t.id == id && (win || id != 0); });
    if (it != gTimers.end()) {
      it->period = periodMs;
      it->due = now + periodMs;
      it->proc = proc;
      it->user = user;
    } else {
      if (!win) {
        auto used = [](uintptr_t v) {
          return std::any_of(gTimers.begin(), gTimers.end(), [v](const WinTimer& t) { return !t.win && t.id == v; });
        };
        // Thread timer ids come from a counter that skips 0 and any id already held by a thread
        // timer. The counter starts again at 1 after it wraps.
        do {
          id = gNextThreadTimer++;
          if (gNextThreadTimer == 0) gNextThreadTimer = 1;
        } while (id == 0 || used(id));
      }
      gTimers.push_back(WinTimer{win, id, periodMs, now + periodMs, proc, user});
    }
  }
  // Wakes the GUI thread after the lock is released, so it can take the new due time into account.
  detail::wakeGui();
  return id;
}

// Needs the exact pair; a thread timer is named by a null window and the id timerSet returned.
bool timerKill(Window* win, uintptr_t id) {
  std::lock_guard<std::mutex> lk(gTimerMu);
  auto it = std::find_if(gTimers.begin(), gTimers.end(), [&](const WinTimer& t) { return t.win == win && t.id == id; });
  if (it == gTimers.end()) return false;
  gTimers.erase(it);
  return true;
}

// The periodic timer.
struct PeriodicTimer {
  uint32_t period = 0;
  PeriodicProc proc = nullptr;
  void* user = nullptr;
  std::thread thread;
  // Read by the thread without m, and checked both before and after each sleep.
  std::atomic<bool> stop{false};
  // Stays 0 until the thread stores its own id. periodicStart waits for that, so tid is valid in
  // any timer it returns.
  std::atomic<ThreadId> tid{0};
  std::mutex m;
  std::condition_variable cv;
  bool finished = false;  // the thread has left its loop (under m)
};

namespace {

// Set only on a periodic timer's own thread. periodicStop uses it to recognise a stop from the
// callback, and endingJoin uses it to skip the thread it is running on, which it could not join.
thread_local PeriodicTimer* tPeriodic = nullptr;

// Timers told to stop whose threads could not be joined then (a stop from the timer's own
// callback, or one that must not wait): joined once they are done, and all of them by
// backgroundJoin, so that no thread of the platform runs on detached.
std::mutex gEndingMu;
std::vector<PeriodicTimer*> gEnding;

void endingAdd(PeriodicTimer* t) {
  std::lock_guard<std::mutex> lk(gEndingMu);
  gEnding.push_back(t);
}

// Joins and frees the ending timers that are done, or with all every one but the caller's own.
void endingJoin(bool all) {
  std::vector<PeriodicTimer*> take;
  {
    std::lock_guard<std::mutex> lk(gEndingMu);
    // gEndingMu is taken before each timer's m. finished is read under m because the timer thread
    // writes it under m.
    auto keep = std::remove_if(gEnding.begin(), gEnding.end(), [&](PeriodicTimer* t) {
      std::lock_guard<std::mutex> tl(t->m);
      if (t == tPeriodic || !(all || t->finished)) return false;
      take.push_back(t);
      return true;
    });
    gEnding.erase(keep, gEnding.end());
  }
  for (PeriodicTimer* t : take) {
    t->thread.join();
    delete t;
  }
}

// Longest single sleep, so that a stop is noticed soon even with long periods.
constexpr long kSliceNs = 20L * 1000000L;

void addNs(timespec& t, long ns) {
  t.tv_nsec += ns;
  while (t.tv_nsec >= 1000000000L) {
    t.tv_nsec -= 1000000000L;
    ++t.tv_sec;
  }
}

bool before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Sleeps in absolute steps of at most kSliceNs and checks stop between them: a deadline 50 ms away
// is reached through wakes at 20, 40 and 50 ms. An early wake simply loops.
void sleepUntil(const timespec& deadline, const std::atomic<bool>& stop) {
  for (;;) {
    if (stop.load()) return;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!before(now, deadline)) return;
    timespec slice = now;
    addNs(slice, kSliceNs);
    if (before(deadline, slice)) slice = deadline;
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &slice, nullptr);
  }
}

void periodicRun(PeriodicTimer* t) {
  tPeriodic = t;
  {
    std::lock_guard<std::mutex> lk(t->m);
    t->tid.store(currentThreadId());
  }
  t->cv.notify_all();
  const long periodNs = static_cast<long>(t->period) * 1000000L;
  timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  addNs(next, periodNs);
  while (!t->stop.load()) {
    sleepUntil(next, t->stop);
    if (t->stop.load()) break;
    t->proc(t->user);
    // Moves the deadline on by whole periods until it lies in the future. With a period of 10 and
    // a deadline of 100, a callback ending at 125 leaves the next deadline at 130.
    addNs(next, periodNs);
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    while (!before(now, next)) addNs(next, periodNs);
  }
  {
    // The final release and finished are set together under m, the lock periodicStop holds while
    // it decides whether to release sends. A stop therefore either sees finished or releases
    // before the thread marks itself done.
    std::lock_guard<std::mutex> lk(t->m);
    detail::sendBlockThread(t->tid.load(), false);
    t->finished = true;
  }
  tPeriodic = nullptr;
}

}  // namespace

// Stopped timers that have finished are reaped first. Returns nullptr for a zero period, a null
// procedure, or a thread that cannot start; in the last case the half-built timer is deleted.
PeriodicTimer* periodicStart(uint32_t periodMs, PeriodicProc proc, void* user) {
  if (!proc || periodMs == 0) return nullptr;
  endingJoin(false);
  auto* t = new PeriodicTimer;
  t->period = periodMs;
  t->proc = proc;
  t->user = user;
  try {
    t->thread = std::thread(periodicRun, t);
  } catch (...) {
    delete t;
    return nullptr;
  }
  std::unique_lock<std::mutex> lk(t->m);
  t->cv.wait(lk, [t] { return t->tid.load() != 0; });
  return t;
}

// Otherwise the timer is joined and deleted here, or queued when not waiting. Either way, finished
// timers in the queue are reaped before returning.
bool periodicStop(PeriodicTimer* t, bool wait) {
  if (!t) return false;
  t->stop.store(true);
  const ThreadId tid = t->tid.load();
  if (tPeriodic == t) {
    // Called from the callback: the thread ends when it returns, and is joined then.
    endingAdd(t);
    return true;
  }
  // A callback waiting on the GUI thread must not hold the stop up.
  {
    std::lock_guard<std::mutex> lk(t->m);
    if (!t->finished) detail::sendBlockThread(tid, true);
  }
  if (wait) {
    t->thread.join();
    delete t;
  } else {
    endingAdd(t);
  }
  endingJoin(false);
  return true;
}

namespace detail {

// Joins every queued timer except one whose thread is the caller's, waiting for any that are still
// running.
void periodicJoinEnding() { endingJoin(true); }

}  // namespace detail

bool periodicIsTimerThread() { return tPeriodic != nullptr; }

// getpriority can return -1 as a real value, so errno is cleared beforehand and checked
// afterwards. The nice value is lowered by one for the kernel thread id, which on Linux changes
// only the calling thread. This can fail without the needed rights.
bool threadPriorityAboveNormal() {
  const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  errno = 0;
  const int cur = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (errno != 0) return false;
  return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), cur - 1) == 0;
}

}  // namespace plat
