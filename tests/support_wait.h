// Tests wait for the state they need (a log line, a window, a pixel, a file, a process state)
// with a bound against hangs, never for a fixed time: a loaded machine only makes them slower.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace zolktest {

// A bound against hangs, not a timing expectation.
constexpr int kWaitBoundMs = 60000;

// Polls done() every pauseMs until it holds or ms have passed; its last answer.
bool waitUntil(const std::function<bool()>& done, int ms = kWaitBoundMs, int pauseMs = 50);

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

}  // namespace zolktest
