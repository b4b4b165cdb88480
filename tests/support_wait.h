// Tests wait for the state they need (a log line, a window, a pixel, a file, a process state)
// with a bound against hangs, never for a fixed time: a loaded machine only makes them slower.
// A wait that runs out says so on standard error with the place that waited, and a test about
// to run out of its ctest time says which wait holds it (tests/watchdog.cpp).
#pragma once

#include <chrono>
#include <functional>
#include <source_location>
#include <string>
#include <thread>

namespace zolktest {

// A bound against hangs, not a timing expectation.
constexpr int kWaitBoundMs = 60000;

// Polls done() every pauseMs until it holds or ms have passed; its last answer. `where` is the
// place named when it runs out: the caller's own, or what a helper that waits for its caller
// passes on.
bool waitUntil(const std::function<bool()>& done, int ms = kWaitBoundMs, int pauseMs = 50,
               std::source_location where = std::source_location::current());

// For what must NOT happen within a period: polls held() over ms and returns false as soon as
// it fails, true when it held throughout.
bool holdsThroughout(const std::function<bool()>& held, int ms, int pauseMs = 20);

// What read() gives once it has stopped changing: read until two reads pauseMs apart agree
// and ok() takes them (a redraw can land late on a loaded machine), within ms; the last read.
template <typename Read, typename Ok>
auto settled(Read read, Ok ok, int ms = kWaitBoundMs / 4, int pauseMs = 150) -> decltype(read()) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  auto last = read();
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    auto now = read();
    const bool same = now == last && ok(now);
    last = std::move(now);
    if (same) break;
  }
  return last;
}

// The waits running now, one line each ("FILE:LINE, N s of its M s"), the innermost last; the
// last wait that ran out, when none runs. For the watchdog.
std::string waitsNow();

}  // namespace zolktest
