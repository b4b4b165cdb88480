/*
 * Bounded polling for tests, plus a list the watchdog can read. Each waitUntil adds its place and
 * start time to a global list while it runs, and records a message when it runs out. waitsNow
 * formats that list, or the last message when the list is empty. holdsThroughout polls in the
 * opposite sense and does not add itself to the list. One mutex guards the shared state because
 * waits on different threads share the list.
 */
#include "support_wait.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace zolktest {
namespace {

using Clock = std::chrono::steady_clock;

struct Wait {
  std::source_location where;
  Clock::time_point since;
  int ms;
};

std::mutex gMu;
// Points at Wait objects on the waiters' stacks. Each Listed removes its entry before its Wait
// goes away, so waitsNow never reads a dead one.
std::vector<const Wait*> gWaits;  // of every thread, in the order they began
std::string gLastRunOut;

std::string place(const std::source_location& w) { return std::string(w.file_name()) + ":" + std::to_string(w.line()); }

// Gives tenths of a second; for example, 1234 ms gives "1.2".
std::string seconds(Clock::duration d) {
  char out[32];
  std::snprintf(out, sizeof out, "%.1f", std::chrono::duration<double>(d).count());
  return out;
}

// The wait listed while it runs.
class Listed {
 public:
  explicit Listed(const Wait* w) : w_(w) {
    std::lock_guard<std::mutex> lk(gMu);
    gWaits.push_back(w_);
  }
  ~Listed() {
    std::lock_guard<std::mutex> lk(gMu);
    for (auto it = gWaits.begin(); it != gWaits.end(); ++it)
      if (*it == w_) {
        gWaits.erase(it);
        break;
      }
  }
  Listed(const Listed&) = delete;
  Listed& operator=(const Listed&) = delete;

 private:
  const Wait* w_;
};

}  // namespace

bool waitUntil(const std::function<bool()>& done, int ms, int pauseMs, std::source_location where) {
  // w is declared before listed, so listed is destroyed first and removes the pointer from the
  // list before w ends.
  const Wait w{where, Clock::now(), ms};
  const Listed listed(&w);
  const auto until = w.since + std::chrono::milliseconds(ms);
  for (;;) {
    // done() is asked before the clock is checked, so even ms 0 asks it once. With ms 100 and
    // pauseMs 50 it is asked at about 0, 50 and 100 ms.
    if (done()) return true;
    if (Clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  const std::string said = "the wait at " + place(where) + " ran out after " + seconds(Clock::now() - w.since) + " s";
  std::fprintf(stderr, "%s\n", said.c_str());
  std::lock_guard<std::mutex> lk(gMu);
  // Stored under the mutex for waitsNow; each wait that runs out replaces the message of the one
  // before.
  gLastRunOut = said;
  return false;
}

bool holdsThroughout(const std::function<bool()>& held, int ms, int pauseMs) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // held() is asked before the clock is checked, so ms 0 still checks it once, and the check
    // that reaches the deadline counts too.
    if (!held()) return false;
    if (Clock::now() >= until) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
}

std::string waitsNow() {
  std::lock_guard<std::mutex> lk(gMu);
  std::string out;
  const Clock::time_point now = Clock::now();
  // The list is in start order, so a nested wait is printed after the wait around it.
  for (const Wait* w : gWaits)
    out += "  waiting at " + place(w->where) + ", " + seconds(now - w->since) + " s of its " +
           seconds(std::chrono::milliseconds(w->ms)) + " s\n";
  if (out.empty()) {
    out = "  no wait running";
    if (!gLastRunOut.empty()) out += "; the last that ran out: " + gLastRunOut;
    out += "\n";
  }
  return out;
}

}  // namespace zolktest
