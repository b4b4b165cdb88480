#include "app/tick.h"

#include <algorithm>

#include "app/app.h"
#include "plat/timer.h"

namespace {

void noTick(AppTick*) {}

// The first tick raises the priority of the thread that delivers it, then hands over to the
// real tick function for good.
void boostTick(AppTick* t) {
  plat::threadPriorityAboveNormal();
  AppTickFn real = t->realTick.load();
  AppTickFn expected = boostTick;
  // A stop that came first has put the no-op in place: it stays.
  if (!t->tick.compare_exchange_strong(expected, real ? real : noTick)) return;
  if (real) real(t);
}

// What an owner installs, and what a restart keeps of it.
void clearOwnerHooks(AppTick* t) {
  t->idle = nullptr;
  t->playButton = t->frameField = t->positionSlider = t->rateField = nullptr;
  t->notify = nullptr;
  t->delayInUse = nullptr;
  t->delay = nullptr;
  t->restart = 0;
  t->saved = AppTickPlay{};
}

// After a failed start: everything the owner put in, and what a restart kept.
void clearOwner(AppTick* t) {
  t->tick.store(nullptr);
  t->window = nullptr;
  t->windowHandle = nullptr;
  t->target = nullptr;
  t->source.store(nullptr);
  t->ownerWords[0] = t->ownerWords[1] = 0;
  t->steps = 0;
  t->startTime = t->lastTime = 0;
  t->shownRate = 0;
  t->realTick.store(nullptr);
  clearOwnerHooks(t);
}

void killSideTimers(AppTick* t) {
  if (t->idleTimer) plat::timerKill(nullptr, t->idleTimer);
  t->idleTimer = 0;
  if (t->delayTimer) plat::timerKill(nullptr, t->delayTimer);
  t->delayTimer = 0;
  t->delayInUse = nullptr;
}

void startTimes(AppTick* t) {
  t->steps = 0;
  t->shownRate = 0;
  t->startTime = t->lastTime = plat::timeMs();
}

}  // namespace

uint32_t AppTimerWindowInterval(uint32_t period) {
  const uint32_t v = period > kTickWindowShortfall ? period - kTickWindowShortfall : 0;
  return std::max(v, kTickWindowMinimum);
}

uint32_t AppTimerIdleInterval(uint32_t interval) { return std::max(interval, kTickIdleMinimum); }

void AppTickDefaults(AppTick* t) {
  clearOwner(t);
  t->mmMode = 1;
  t->mmTimer.store(nullptr);
  t->wndTimer = t->idleTimer = t->delayTimer = 0;
  t->period = kTickPeriodDefault;
  t->capsMax = kTickCapsMax;
  t->capsMin = std::clamp(kTickCapsMin, uint32_t{1}, t->capsMax);
  t->defaultFrameFlags = kTickDefaultFrameFlags;
  t->defaultSourcePeriod = kTickDefaultSourcePeriod;
  t->rateDisplayMode = 0;
}

int AppTimerStart(AppTick* t) {
  if (!t) return 0;
  if (!t->mmMode) {
    if (t->wndTimer) return 0;
    t->restart = 0;
    const uint32_t interval = AppTimerWindowInterval(t->period);
    t->tick.store(boostTick);
    t->wndTimer = plat::timerSet(nullptr, 0, interval, AppTimerProc, t);
    if (!t->wndTimer) {
      clearOwner(t);
      return 0;
    }
    if (t->idle) t->idleTimer = plat::timerSet(nullptr, 0, AppTimerIdleInterval(interval), AppTimerIdleProc, t);
    startTimes(t);
    return 1;
  }
  if (t->mmTimer.load()) return 0;
  t->restart = 0;
  if (t->period == 0) {  // no timer runs at a period of nothing
    clearOwner(t);
    return 0;
  }
  t->tick.store(boostTick);
  startTimes(t);
  plat::PeriodicTimer* timer = plat::periodicStart(t->period, AppTimerMMProc, t);
  if (!timer) {
    clearOwner(t);
    return 0;
  }
  t->mmTimer.store(timer);
  if (t->idle) t->idleTimer = plat::timerSet(nullptr, 0, AppTimerIdleInterval(t->period), AppTimerIdleProc, t);
  return 1;
}

int AppTimerStop(AppTick* t, int restart) {
  if (!t) return 0;
  plat::PeriodicTimer* stopped = nullptr;
  {
    AppLockGuard lock;
    if (!t->mmMode && t->wndTimer) {
      killSideTimers(t);
      t->tick.store(noTick);
      plat::timerKill(nullptr, t->wndTimer);
      t->wndTimer = 0;
    } else if (t->mmMode && t->mmTimer.load()) {
      t->tick.store(noTick);
      killSideTimers(t);
      stopped = t->mmTimer.exchange(nullptr);
    } else if (!restart && !t->restart) {
      return 0;
    }
    if (t->source.load()) {
      t->realTick.store(nullptr);
      if (restart) {
        t->restart = restart;
        t->saved = AppTickPlay{t->target, t->source.load(), {t->ownerWords[0], t->ownerWords[1]}};
      } else {
        clearOwnerHooks(t);
      }
      t->source.store(nullptr);
      t->target = nullptr;
      t->window = nullptr;
      t->windowHandle = nullptr;
    }
  }
  // The timer thread may be waiting for AppLock or for the GUI thread: it is stopped outside
  // the lock, and not waited for while this thread still holds the lock from further out.
  if (stopped) plat::periodicStop(stopped, !AppLock.heldByCurrentThread());
  return 1;
}

int AppTimerDelayStart(AppTick* t) {
  if (!t || t->delayTimer || !t->source.load() || !t->delay) return 0;
  t->delayInUse = t->delay;
  t->delayTimer = plat::timerSet(nullptr, 0, kTickDelayMs, AppTimerDelayProc, t);
  return t->delayTimer ? 1 : 0;
}

void AppNotify(uintptr_t first, void* second, uintptr_t third) {
  AppNotifyFn fn = AppState.tick.notify;
  if (fn) fn(first, second, third);
}

void AppTimerMMProc(void* user) {
  auto* t = static_cast<AppTick*>(user);
  if (AppTickFn fn = t->tick.load()) fn(t);
}

void AppTimerProc(plat::Window*, uintptr_t, uint32_t, void* user) {
  auto* t = static_cast<AppTick*>(user);
  if (AppTickFn fn = t->tick.load()) fn(t);
}

void AppTimerIdleProc(plat::Window*, uintptr_t, uint32_t, void* user) {
  auto* t = static_cast<AppTick*>(user);
  if (t->idle) t->idle(t);
}

void AppTimerDelayProc(plat::Window*, uintptr_t, uint32_t, void* user) {
  auto* t = static_cast<AppTick*>(user);
  if (AppTickFn fn = t->delayInUse) fn(t);
  if (t->delayTimer && plat::timerKill(nullptr, t->delayTimer)) t->delayTimer = 0;
  t->delayInUse = nullptr;
}
