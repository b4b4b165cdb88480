// Window timers on the test-driven clock, thread timers, and the periodic timer thread.
#include "plat/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "plat/background.h"
#include "plat/backend.h"
#include "plat/loop.h"
#include "plat/null/null.h"
#include "support_plat.h"
#include "support_wait.h"

namespace {

constexpr int kBoundMs = 10000;  // a bound against hangs, not a timing expectation

using plattest::NullPlatform;
using plattest::Recorder;

class PlatTimer : public NullPlatform {};

int timersSeen(plat::Window* win, plat::WParam id) {
  int n = 0;
  for (const auto& s : Recorder::get().of(plat::kMsgTimer))
    if (s.win == win && s.w == id) ++n;
  return n;
}

TEST_F(PlatTimer, WindowTimerFollowsTheClockWithoutPilingUp) {
  plat::Window* win = plat::windowCreate(nullptr, "w", 0, 0, 50, 50, 0, plattest::recordingProc, nullptr);
  ASSERT_EQ(plat::timerSet(win, 3, 500), 3u);
  plattest::drain();
  EXPECT_EQ(timersSeen(win, 3), 0);
  plat::null::clockAdvance(499);
  plattest::drain();
  EXPECT_EQ(timersSeen(win, 3), 0);
  plat::null::clockAdvance(1);
  plattest::drain();
  EXPECT_EQ(timersSeen(win, 3), 1);
  // A long stall gives one timer message, not one per period missed.
  plat::null::clockAdvance(5000);
  plattest::drain();
  EXPECT_EQ(timersSeen(win, 3), 2);
  EXPECT_TRUE(plat::timerKill(win, 3));
  EXPECT_FALSE(plat::timerKill(win, 3));
  plat::null::clockAdvance(5000);
  plattest::drain();
  EXPECT_EQ(timersSeen(win, 3), 2);
}

TEST_F(PlatTimer, SettingAnExistingIdRestartsIt) {
  plat::Window* win = plat::windowCreate(nullptr, "w", 0, 0, 50, 50, 0, plattest::recordingProc, nullptr);
  plat::timerSet(win, 1, 100);
  plat::null::clockAdvance(90);
  plat::timerSet(win, 1, 100);
  plat::null::clockAdvance(90);
  plattest::drain();
  EXPECT_EQ(timersSeen(win, 1), 0);
  plat::null::clockAdvance(10);
  plattest::drain();
  EXPECT_EQ(timersSeen(win, 1), 1);
}

TEST_F(PlatTimer, PeriodsBelowTheMinimumAreRaised) {
  plat::Window* win = plat::windowCreate(nullptr, "w", 0, 0, 50, 50, 0, plattest::recordingProc, nullptr);
  plat::timerSet(win, 1, 1);
  plat::null::clockAdvance(plat::kTimerMinimumMs - 1);
  plattest::drain();
  EXPECT_EQ(timersSeen(win, 1), 0);
  plat::null::clockAdvance(1);
  plattest::drain();
  EXPECT_EQ(timersSeen(win, 1), 1);
}

TEST_F(PlatTimer, TimersDieWithTheirWindowAndRefuseBadArguments) {
  plat::Window* win = plat::windowCreate(nullptr, "w", 0, 0, 50, 50, 0, plattest::recordingProc, nullptr);
  plat::timerSet(win, 1, 100);
  plat::windowDestroy(win);
  plat::null::clockAdvance(200);
  plat::Msg m;
  EXPECT_FALSE(plat::peekMessage(&m));
  EXPECT_EQ(plat::timerSet(win, 1, 100), 0u);               // dead window
  EXPECT_EQ(plat::timerSet(nullptr, 0, 100, nullptr), 0u);  // a thread timer needs a callback
}

struct ThreadTimerLog {
  int calls = 0;
  plat::ThreadId on = 0;
  uint32_t time = 0;
};

void threadTimerProc(plat::Window* win, uintptr_t, uint32_t time, void* user) {
  auto* log = static_cast<ThreadTimerLog*>(user);
  EXPECT_EQ(win, nullptr);
  ++log->calls;
  log->on = plat::currentThreadId();
  log->time = time;
}

TEST_F(PlatTimer, ThreadTimerRunsItsCallbackFromDispatch) {
  ThreadTimerLog log;
  const uintptr_t id = plat::timerSet(nullptr, 0, 50, threadTimerProc, &log);
  ASSERT_NE(id, 0u);
  const uintptr_t other = plat::timerSet(nullptr, 0, 50, threadTimerProc, &log);
  EXPECT_NE(other, id);
  plat::timerKill(nullptr, other);
  plat::null::clockSet(1000);
  plat::Msg m;
  ASSERT_TRUE(plat::peekMessage(&m));
  EXPECT_EQ(m.message, plat::kMsgTimer);
  EXPECT_EQ(m.w, id);
  EXPECT_EQ(log.calls, 0);
  plat::dispatchMessage(m);
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.on, plat::currentThreadId());
  EXPECT_EQ(log.time, 1000u);
  // Reusing the id changes the period of the same timer.
  EXPECT_EQ(plat::timerSet(nullptr, id, 200, threadTimerProc, &log), id);
  EXPECT_TRUE(plat::timerKill(nullptr, id));
}

TEST_F(PlatTimer, GetMessageWakesForTimersOnTheRealClock) {
  plat::null::clockUseReal(true);
  plat::Window* win = plat::windowCreate(nullptr, "w", 0, 0, 50, 50, 0, plattest::recordingProc, nullptr);
  plattest::drain();
  plat::timerSet(win, 2, 20);
  const uint32_t t0 = plat::timeMs();
  plat::Msg m;
  ASSERT_EQ(plat::getMessage(&m), 1);
  EXPECT_EQ(m.message, plat::kMsgTimer);
  EXPECT_GE(plat::timeMs() - t0, 19u);
}

// The periodic timer.

struct Ticks {
  std::atomic<int> count{0};
  std::atomic<plat::ThreadId> thread{0};
  std::atomic<bool> inTimerThread{false};
};

void countTick(void* user) {
  auto* t = static_cast<Ticks*>(user);
  t->thread = plat::currentThreadId();
  t->inTimerThread = plat::periodicIsTimerThread();
  ++t->count;
}

TEST_F(PlatTimer, PeriodicTimerTicksOnItsOwnThread) {
  Ticks t;
  plat::PeriodicTimer* p = plat::periodicStart(5, countTick, &t);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(zolktest::waitUntil([&] { return t.count.load() >= 3; }, kBoundMs, 1));
  EXPECT_TRUE(plat::periodicStop(p));
  const int after = t.count.load();
  // stop waited for the thread: no tick after it, over periods that would have brought some
  EXPECT_TRUE(zolktest::holdsThroughout([&] { return t.count.load() == after; }, 20, 1));
  EXPECT_NE(t.thread.load(), plat::currentThreadId());
  EXPECT_TRUE(t.inTimerThread.load());
  EXPECT_FALSE(plat::periodicIsTimerThread());
  EXPECT_EQ(plat::periodicStart(0, countTick, &t), nullptr);
  EXPECT_EQ(plat::periodicStart(5, nullptr, &t), nullptr);
  EXPECT_FALSE(plat::periodicStop(nullptr));
}

struct SelfStop {
  plat::PeriodicTimer* timer = nullptr;
  std::atomic<int> count{0};
  std::mutex m;
};

void stopFromInside(void* user) {
  auto* s = static_cast<SelfStop*>(user);
  std::lock_guard<std::mutex> lk(s->m);
  ++s->count;
  plat::periodicStop(s->timer);  // must not wait for itself
}

TEST_F(PlatTimer, PeriodicStopFromItsOwnCallback) {
  SelfStop s;
  {
    std::lock_guard<std::mutex> lk(s.m);
    s.timer = plat::periodicStart(2, stopFromInside, &s);
    ASSERT_NE(s.timer, nullptr);
  }
  ASSERT_TRUE(zolktest::waitUntil([&] { return s.count.load() > 0; }, kBoundMs, 1));
  // A second tick must not come: periods pass, as nothing can be waited for.
  EXPECT_TRUE(zolktest::holdsThroughout([&] { return s.count.load() == 1; }, 30, 1));
}

// The deadlock the stop must avoid: the tick sends to the GUI thread and waits, while the
// GUI thread stops the timer and waits for the tick.
struct Sender {
  plat::Window* win = nullptr;
  std::atomic<int> entered{0};
  std::atomic<int> cancelledSends{0};
};

void sendingTick(void* user) {
  auto* s = static_cast<Sender*>(user);
  ++s->entered;
  bool cancelled = false;
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  plat::sendEx(s->win, plat::kMsgUser, 0, 0, nullptr, &cancelled);
  if (cancelled) ++s->cancelledSends;
}

TEST_F(PlatTimer, StopReleasesASendTheTickIsBlockedIn) {
  Sender s;
  s.win = plat::windowCreate(nullptr, "w", 0, 0, 50, 50, 0, plattest::recordingProc, nullptr);
  plat::PeriodicTimer* p = plat::periodicStart(2, sendingTick, &s);
  ASSERT_NE(p, nullptr);
  // The stop must find the tick inside its send.
  ASSERT_TRUE(zolktest::waitUntil([] { return plat::detail::sendersWaiting() == 1; }, kBoundMs, 1))
      << "the tick never waited in its send";
  // The GUI thread takes no messages: the tick is stuck in its send until the stop.
  EXPECT_TRUE(plat::periodicStop(p, true));
  EXPECT_EQ(s.cancelledSends.load(), 1);
  EXPECT_EQ(s.entered.load(), 1);
  // Later sends from other threads are not affected.
  std::atomic<bool> ok{false};
  std::thread t([&] {
    bool c = true;
    plat::sendEx(s.win, plat::kMsgUser, 0, 0, nullptr, &c);
    ok = !c;
  });
  EXPECT_TRUE(zolktest::waitUntil(
      [&] {
        plattest::drain();
        return ok.load();
      },
      kBoundMs, 1));
  t.join();
}

struct Locker {
  std::mutex* lock;
  std::atomic<int> ticks{0};
  std::atomic<int> entered{0};  // before the lock: more than ticks while one waits for it
};

void lockingTick(void* user) {
  auto* l = static_cast<Locker*>(user);
  ++l->entered;
  std::lock_guard<std::mutex> lk(*l->lock);
  ++l->ticks;
}

TEST_F(PlatTimer, StopWithoutWaitWhileHoldingTheTicksLock) {
  std::mutex appLock;
  Locker l{&appLock};
  plat::PeriodicTimer* p = plat::periodicStart(1, lockingTick, &l);
  ASSERT_TRUE(zolktest::waitUntil([&] { return l.ticks.load() > 0; }, kBoundMs, 1));
  {
    std::lock_guard<std::mutex> lk(appLock);
    // A tick waits for the lock.
    ASSERT_TRUE(zolktest::waitUntil([&] { return l.entered.load() > l.ticks.load(); }, kBoundMs, 1));
    EXPECT_TRUE(plat::periodicStop(p, false));
  }
  const int after = l.ticks.load();
  // At most the tick that was already running; more must not come over periods that would bring them.
  EXPECT_TRUE(zolktest::holdsThroughout([&] { return l.ticks.load() <= after + 1; }, 20, 1));
}

// A timer stopped where its thread cannot be waited for (from its own callback, or by a caller
// holding a lock the tick takes) leaves no thread running on its own: backgroundJoin, which the
// program calls on every road out, waits for it. The tick ends only when told (or after a bound
// far beyond the test), which makes a thread left to itself plain.
struct Ending {
  std::atomic<plat::PeriodicTimer*> timer{nullptr};
  std::mutex lock;
  bool selfStop = false;
  std::atomic<int> entered{0};
  std::atomic<bool> stopped{false}, told{false}, ended{false};
};

void endingTick(void* user) {
  auto* e = static_cast<Ending*>(user);
  if (e->entered++ > 0) return;
  if (e->selfStop) {
    zolktest::waitUntil([e] { return e->timer.load() != nullptr; }, kBoundMs, 1);
    plat::periodicStop(e->timer.load());
    e->stopped = true;
  } else {
    std::lock_guard<std::mutex> lk(e->lock);
  }
  e->told = zolktest::waitUntil([] { return plat::backgroundStopping(); }, 600000, 1);
  e->ended = true;
}

TEST_F(PlatTimer, AStoppedTimersThreadIsJoinedOnTheWayOut) {
  for (const bool selfStop : {true, false}) {
    SCOPED_TRACE(selfStop ? "stopped from its own callback" : "stopped without waiting");
    auto e = std::make_unique<Ending>();
    e->selfStop = selfStop;
    {
      std::lock_guard<std::mutex> held(e->lock);
      e->timer = plat::periodicStart(1, endingTick, e.get());
      ASSERT_NE(e->timer.load(), nullptr);
      if (!selfStop) {
        // The tick waits for the lock held here.
        ASSERT_TRUE(zolktest::waitUntil([&] { return e->entered.load() > 0; }, kBoundMs, 1));
        EXPECT_TRUE(plat::periodicStop(e->timer.load(), false));
      }
    }
    if (selfStop) {
      ASSERT_TRUE(zolktest::waitUntil([&] { return e->stopped.load(); }, kBoundMs, 1));
    }
    plat::backgroundJoin();
    EXPECT_TRUE(e->ended.load()) << "backgroundJoin returned with the timer's thread still running";
    EXPECT_TRUE(e->told.load());
    if (!e->ended.load()) (void)e.release();  // the thread left running still uses it
  }
}

}  // namespace
