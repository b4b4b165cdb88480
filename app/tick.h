// The application's one periodic timer: frame playback and animated views install their
// functions in it and start and stop it. It runs on the platform's periodic timer thread
// (the default) or on a window timer of the GUI thread; beside it an idle timer and a
// one-shot 5-second delay, and the notify hook the data-flow graph calls before it changes.
#pragma once

#include <atomic>
#include <cstdint>

namespace plat {
struct PeriodicTimer;
struct Window;
}

struct AppTick;

using AppTickFn = void (*)(AppTick* tick);
// notify(first, second, third): callers pass (0, the tick, 0).
using AppNotifyFn = void (*)(uintptr_t first, void* second, uintptr_t third);

constexpr uint32_t kTickPeriodDefault = 50;
constexpr uint32_t kTickWindowShortfall = 3;   // the window timer runs this much short of the period
constexpr uint32_t kTickWindowMinimum = 20;
constexpr uint32_t kTickIdleMinimum = 200;
constexpr uint32_t kTickDelayMs = 5000;
// What the periodic timer can do (the classic device caps).
constexpr uint32_t kTickCapsMin = 1;
constexpr uint32_t kTickCapsMax = 1000000;

struct AppTick {
  std::atomic<AppTickFn> tick;    // the boost function until the first tick, then the real one
  uintptr_t owner1, owner2;       // cleared at a stop
  void* ownerContext;             // saved for a restart
  uintptr_t owner3;               // saved for a restart
  std::atomic<void*> ownerState;  // non-zero: the tick is owned
  uintptr_t owner4;               // saved for a restart
  uint32_t count;
  uint32_t startTime, lastTime;
  uint32_t spare;
  std::atomic<AppTickFn> realTick;
  AppTickFn idle;                 // when set, an idle timer runs beside the tick
  uintptr_t ownerWords[3];        // cleared at a stop without restart
  AppNotifyFn notify;
  AppTickFn delayInUse;           // of the pending one-shot
  AppTickFn delay;                // called once, 5 s after AppTimerDelayStart
  int32_t restart;
  void* savedContext;
  uintptr_t savedWord3;
  void* savedState;
  uintptr_t savedWord4;
  uint32_t spare2;
  int32_t mmMode;                           // 1 periodic timer thread, 0 window timer
  std::atomic<plat::PeriodicTimer*> mmTimer;  // null when none runs
  uintptr_t wndTimer;
  uintptr_t idleTimer;
  uintptr_t delayTimer;
  uint32_t period;                // ms
  uint32_t capsMin, capsMax;
  int32_t drawWords[2];           // kept for the frame player: 32 and 50 at start
};

// Start-up defaults: periodic mode, period 50, no timers.
void AppTickDefaults(AppTick* tick);

// 1 started, 0 already running or failed.
int AppTimerStart(AppTick* tick);
// 0 when no timer runs, restart is 0 and no restart is pending; else 1.
int AppTimerStop(AppTick* tick, int restart);
// 1 when the 5-second one-shot was set.
int AppTimerDelayStart(AppTick* tick);
// Calls the notify hook of the application's tick when one is set.
void AppNotify(uintptr_t first, void* second, uintptr_t third);

// The window timer's interval for a period, and the idle timer's for a tick interval.
uint32_t AppTimerWindowInterval(uint32_t period);
uint32_t AppTimerIdleInterval(uint32_t interval);

// Timer callbacks: each calls the matching function of the tick object.
void AppTimerMMProc(void* tick);
void AppTimerProc(plat::Window* win, uintptr_t id, uint32_t timeMs, void* tick);
void AppTimerIdleProc(plat::Window* win, uintptr_t id, uint32_t timeMs, void* tick);
void AppTimerDelayProc(plat::Window* win, uintptr_t id, uint32_t timeMs, void* tick);
