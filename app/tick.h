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
struct gWgt;
struct gwWindow;

using AppTickFn = void (*)(AppTick* tick);
// notify(first, second, third): callers pass (0, the tick, 0).
using AppNotifyFn = void (*)(uintptr_t first, void* second, uintptr_t third);

constexpr uint32_t kTickPeriodDefault = 50;
constexpr uint32_t kTickWindowShortfall = 3;   // the window timer runs this much short of the period
constexpr uint32_t kTickWindowMinimum = 20;
constexpr uint32_t kTickIdleMinimum = 200;
constexpr uint32_t kTickDelayMs = 5000;
// Frame flags the player gives a newly opened source at start: a stop returns to the frame
// the playback started at.
constexpr uint32_t kTickDefaultFrameFlags = 0x20;
constexpr uint32_t kTickDefaultSourcePeriod = 50;  // ms per frame
// What the periodic timer can do (the classic device caps).
constexpr uint32_t kTickCapsMin = 1;
constexpr uint32_t kTickCapsMax = 1000000;

// What the owner of the tick (the frame player) plays and keeps across a pause: the render
// target, the source, and two words of its own. A stop with restart saves them.
struct AppTickPlay {
  void* target = nullptr;   // the draw cell played in
  void* source = nullptr;   // the source played
  uintptr_t ownerWords[2] = {0, 0};
};

struct AppTick {
  std::atomic<AppTickFn> tick;    // the boost function until the first tick, then the real one
  // The owner's window record and native window (the receiver of its sent messages); cleared
  // at a stop.
  gwWindow* window;
  plat::Window* windowHandle;
  void* target;                   // the owner's render target; saved for a restart
  std::atomic<void*> source;      // the owner's source: non-null while the tick is owned
  uintptr_t ownerWords[2];        // the owner's own words; saved for a restart
  uint32_t steps;                 // steps since the start (the owner counts them)
  uint32_t startTime, lastTime;   // ms: at the start, at the owner's latest step
  int32_t shownRate;              // the owner's last shown rate; cleared at a start
  std::atomic<AppTickFn> realTick;
  AppTickFn idle;                 // when set, an idle timer runs beside the tick
  // The owner's page widgets; cleared at a stop without restart.
  gWgt* playButton;
  gWgt* frameField;
  gWgt* positionSlider;
  gWgt* rateField;
  AppNotifyFn notify;
  AppTickFn delayInUse;           // of the pending one-shot
  AppTickFn delay;                // called once, 5 s after AppTimerDelayStart
  int32_t restart;                // non-zero: a stop with restart saved `saved`
  AppTickPlay saved;
  int32_t mmMode;                           // 1 periodic timer thread, 0 window timer
  std::atomic<plat::PeriodicTimer*> mmTimer;  // null when none runs
  uintptr_t wndTimer;
  uintptr_t idleTimer;
  uintptr_t delayTimer;
  uint32_t period;                // ms
  uint32_t capsMin, capsMax;
  // What the frame player gives newly opened sources.
  uint32_t defaultFrameFlags;
  uint32_t defaultSourcePeriod;   // ms per frame
  uint32_t rateDisplayMode;       // 0 frames per second, 1 ms per frame: new sources take it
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
