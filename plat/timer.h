// Timers: window timers delivered as timer messages, thread timers whose callback runs
// on the GUI thread, a periodic high-resolution timer with its own thread, and the
// millisecond clock.
#pragma once

#include <cstdint>

#include "plat/window.h"

namespace plat {

// Milliseconds of a monotonic clock; wraps after 49.7 days (compare differences).
uint32_t timeMs();

using TimerProc = void (*)(Window* win, uintptr_t id, uint32_t timeMs, void* user);

constexpr uint32_t kTimerMinimumMs = 10;

// With a window: (re)starts timer `id` of that window and returns id; each expiry
// delivers one timer message (wParam = id) to the window, or calls `proc` when given.
// Without a window: a thread timer; the id is chosen (the given one is reused when it
// names an existing thread timer) and `proc` runs on the GUI thread from dispatch.
// Expiries are not queued up: at most one timer message per timer is pending. Periods
// below kTimerMinimumMs are raised to it. Returns 0 on failure.
uintptr_t timerSet(Window* win, uintptr_t id, uint32_t periodMs, TimerProc proc = nullptr, void* user = nullptr);
bool timerKill(Window* win, uintptr_t id);

// The periodic timer: `proc(user)` runs every periodMs on the timer's own thread,
// scheduled on absolute deadlines of the monotonic clock (no drift; missed periods are
// skipped, not bunched).
struct PeriodicTimer;
using PeriodicProc = void (*)(void* user);
PeriodicTimer* periodicStart(uint32_t periodMs, PeriodicProc proc, void* user);

// Stops the timer and frees it; safe from any thread, the timer's own callback included.
// Sends the timer thread is waiting on are released first, so a callback blocked on
// the GUI thread cannot hold the stop up. With wait, a callback that is running is
// waited for (never when called from the callback itself); pass wait = false while
// holding a lock that the callback may take. A thread not waited for is joined later, by the
// next start or stop once it is done, and by backgroundJoin at the latest (plat/background.h).
// Returns false for nullptr.
bool periodicStop(PeriodicTimer* timer, bool wait = true);
// True on the thread of any periodic timer.
bool periodicIsTimerThread();

// Raises the calling thread's scheduling priority one step where the system allows.
bool threadPriorityAboveNormal();

}  // namespace plat
