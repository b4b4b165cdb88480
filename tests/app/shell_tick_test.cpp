// The tick timer: window mode on the null back-end's driven clock, periodic mode on its own
// thread, the one-shot delay, stops with and without restart, and stops that must not wait
// for a tick blocked on the GUI thread or on AppLock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "app/app.h"
#include "app/tick.h"
#include "plat/loop.h"
#include "plat/null/null.h"
#include "plat/platform.h"
#include "plat/window.h"
#include "support_wait.h"

namespace {

std::atomic<int> gTicks{0};
void countTick(AppTick*) { ++gTicks; }
int gIdles = 0;
void countIdle(AppTick*) { ++gIdles; }
int gDelays = 0;
void countDelay(AppTick*) { ++gDelays; }
int gOwner = 0;

void pump() {
  plat::Msg m;
  while (plat::peekMessage(&m)) plat::dispatchMessage(m);
}

// Waits (bounded) for a condition that another thread makes true.
bool eventually(const std::function<bool()>& f) { return zolktest::waitUntil(f, 5000, 1); }

class ShellTick : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(plat::init(plat::kBackendNull), 1);
    plat::null::clockSet(1000);
    AppTickDefaults(&t);
    gTicks = 0;
    gIdles = gDelays = 0;
  }
  void TearDown() override {
    AppTimerStop(&t, 0);
    plat::shutdown();
  }
  // An owner as the frame player installs itself.
  void own() {
    t.source = &gOwner;
    t.target = &gOwner;
    t.ownerWords[0] = 3;
    t.ownerWords[1] = 4;
    t.realTick = countTick;
  }
  AppTick t;
};

TEST(ShellTickIntervals, WindowTimerIsShortOfThePeriodAndIdleIsSlow) {
  struct Case {
    uint32_t period, window, idle;
  };
  const Case cases[] = {{10, 20, 200}, {100, 97, 200}, {23, 20, 200}, {24, 21, 200}, {0, 20, 200}, {403, 400, 400}};
  for (const Case& c : cases) {
    EXPECT_EQ(AppTimerWindowInterval(c.period), c.window) << c.period;
    EXPECT_EQ(AppTimerIdleInterval(AppTimerWindowInterval(c.period)), c.idle) << c.period;
  }
}

TEST_F(ShellTick, DefaultsAreThePeriodicTimerAt50) {
  EXPECT_EQ(t.mmMode, 1);
  EXPECT_EQ(t.period, 50u);
  EXPECT_EQ(t.capsMin, 1u);
  EXPECT_EQ(t.defaultFrameFlags, 32u);
  EXPECT_EQ(t.defaultSourcePeriod, 50u);
  EXPECT_EQ(t.mmTimer.load(), nullptr);
}

TEST_F(ShellTick, WindowModeTicksOnTheGuiThread) {
  t.mmMode = 0;
  t.period = 10;
  t.idle = countIdle;
  own();
  ASSERT_EQ(AppTimerStart(&t), 1);
  EXPECT_EQ(AppTimerStart(&t), 0);  // one timer only
  EXPECT_EQ(t.startTime, 1000u);
  plat::null::clockAdvance(19);
  pump();
  EXPECT_EQ(gTicks, 0);
  plat::null::clockAdvance(1);  // 20 ms: the shortest window timer
  pump();
  EXPECT_EQ(gTicks, 1);
  EXPECT_EQ(t.tick.load(), &countTick);  // the boost ran once and stepped aside
  plat::null::clockAdvance(20);
  pump();
  EXPECT_EQ(gTicks, 2);
  EXPECT_EQ(gIdles, 0);
  plat::null::clockAdvance(160);  // 200 ms
  pump();
  EXPECT_EQ(gIdles, 1);

  const int ticks = gTicks;
  EXPECT_EQ(AppTimerStop(&t, 0), 1);
  EXPECT_EQ(t.wndTimer, 0u);
  EXPECT_EQ(t.idleTimer, 0u);
  EXPECT_EQ(t.source.load(), nullptr);
  EXPECT_EQ(t.realTick.load(), nullptr);
  EXPECT_EQ(t.idle, nullptr);
  plat::null::clockAdvance(1000);
  pump();
  EXPECT_EQ(gTicks, ticks);
  EXPECT_EQ(gIdles, 1);
  EXPECT_EQ(AppTimerStop(&t, 0), 0);  // nothing runs, nothing pending
}

TEST_F(ShellTick, AStopWithRestartKeepsTheOwnersWords) {
  t.mmMode = 0;
  own();
  t.idle = countIdle;
  ASSERT_EQ(AppTimerStart(&t), 1);
  EXPECT_EQ(AppTimerStop(&t, 1), 1);
  EXPECT_EQ(t.restart, 1);
  EXPECT_EQ(t.saved.source, &gOwner);
  EXPECT_EQ(t.saved.target, &gOwner);
  EXPECT_EQ(t.saved.ownerWords[0], 3u);
  EXPECT_EQ(t.saved.ownerWords[1], 4u);
  EXPECT_EQ(t.source.load(), nullptr);
  EXPECT_EQ(t.idle, &countIdle);  // kept for the restart
  // Nothing runs, but a restart is pending: the stop still counts.
  EXPECT_EQ(AppTimerStop(&t, 0), 1);
  own();
  ASSERT_EQ(AppTimerStart(&t), 1);
  EXPECT_EQ(t.restart, 0);
}

TEST_F(ShellTick, TheDelayFiresOnceAfterFiveSeconds) {
  t.delay = countDelay;
  EXPECT_EQ(AppTimerDelayStart(&t), 0);  // no owner
  own();
  ASSERT_EQ(AppTimerDelayStart(&t), 1);
  EXPECT_EQ(AppTimerDelayStart(&t), 0);  // one pending
  plat::null::clockAdvance(4999);
  pump();
  EXPECT_EQ(gDelays, 0);
  plat::null::clockAdvance(1);
  pump();
  EXPECT_EQ(gDelays, 1);
  EXPECT_EQ(t.delayTimer, 0u);
  EXPECT_EQ(t.delayInUse, nullptr);
  plat::null::clockAdvance(10000);
  pump();
  EXPECT_EQ(gDelays, 1);
  EXPECT_EQ(AppTimerDelayStart(&t), 1);
}

TEST_F(ShellTick, PeriodicModeTicksOnItsOwnThreadUntilStopped) {
  t.period = 5;
  own();
  ASSERT_EQ(AppTimerStart(&t), 1);
  EXPECT_EQ(AppTimerStart(&t), 0);
  EXPECT_TRUE(eventually([] { return gTicks >= 3; }));
  EXPECT_EQ(AppTimerStop(&t, 0), 1);
  EXPECT_EQ(t.mmTimer.load(), nullptr);
  const int stopped = gTicks;
  // The stop waited for a tick in progress: no tick after it, over periods that would bring some.
  EXPECT_TRUE(zolktest::holdsThroughout([&] { return gTicks == stopped; }, 30));
}

// A tick that sends to the GUI thread, which is busy stopping the timer.
plat::Window* gGuiWindow = nullptr;
std::atomic<int> gSendsCancelled{0};
std::atomic<bool> gSending{false};
void sendingTick(AppTick*) {
  gSending = true;
  bool cancelled = false;
  plat::sendEx(gGuiWindow, plat::kMsgUserCall, 0, 0, nullptr, &cancelled);
  if (cancelled) ++gSendsCancelled;
  ++gTicks;
}

TEST_F(ShellTick, AStopReleasesATickWaitingForTheGuiThread) {
  gGuiWindow = plat::windowCreate(nullptr, "tick", 0, 0, 10, 10, 0, plat::defWindowProc, nullptr);
  ASSERT_NE(gGuiWindow, nullptr);
  gSendsCancelled = 0;
  gSending = false;
  t.period = 5;
  own();
  t.realTick = sendingTick;
  ASSERT_EQ(AppTimerStart(&t), 1);
  ASSERT_TRUE(eventually([] { return gSending.load(); }));  // it waits: nobody pumps
  EXPECT_EQ(AppTimerStop(&t, 0), 1);
  EXPECT_EQ(gSendsCancelled, 1);
  plat::windowDestroy(gGuiWindow);
}

std::atomic<int> gEnteredTicks{0};  // before the lock: more than gLockedTicks while one waits for it
std::atomic<int> gLockedTicks{0};
void lockingTick(AppTick*) {
  ++gEnteredTicks;
  AppLockGuard lock;
  ++gLockedTicks;
}

TEST_F(ShellTick, AStopUnderAppLockDoesNotWaitForATickWantingIt) {
  gEnteredTicks = 0;
  gLockedTicks = 0;
  t.period = 5;
  own();
  t.realTick = lockingTick;
  ASSERT_EQ(AppTimerStart(&t), 1);
  EXPECT_TRUE(eventually([] { return gLockedTicks >= 1; }));
  {
    AppLockGuard held;  // as drawing code holding the lock while it stops playback
    EXPECT_TRUE(AppLock.heldByCurrentThread());
    // A tick waits for the lock.
    ASSERT_TRUE(eventually([] { return gEnteredTicks > gLockedTicks; }));
    EXPECT_EQ(AppTimerStop(&t, 0), 1);
  }
  EXPECT_FALSE(AppLock.heldByCurrentThread());
  // The tick that waited for the lock ends.
  ASSERT_TRUE(eventually([] { return gLockedTicks == gEnteredTicks; }));
  const int after = gLockedTicks;
  // A tick after that must not come: periods pass, as nothing can be waited for.
  EXPECT_TRUE(zolktest::holdsThroughout([&] { return gLockedTicks == after; }, 20));
}

uintptr_t gNotified[3];
void notifyHook(uintptr_t a, void* b, uintptr_t c) {
  gNotified[0] = a;
  gNotified[1] = reinterpret_cast<uintptr_t>(b);
  gNotified[2] = c;
}

TEST(ShellNotify, TheHookGetsTheThreeArguments) {
  AppState.tick.notify = nullptr;
  AppNotify(1, nullptr, 2);  // no hook: nothing
  AppState.tick.notify = notifyHook;
  AppNotify(0, &AppState.tick, 7);
  EXPECT_EQ(gNotified[0], 0u);
  EXPECT_EQ(gNotified[1], reinterpret_cast<uintptr_t>(&AppState.tick));
  EXPECT_EQ(gNotified[2], 7u);
  AppState.tick.notify = nullptr;
}

}  // namespace
