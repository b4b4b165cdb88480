// The periodic timer's rate: a 10 ms timer runs for a second with callbacks of three costs and
// the ticks are counted against the periods that passed. Deadlines are absolute, so a callback
// that costs part of a period leaves the rate whole (goal: at least 95% of the periods), and
// one that costs more than a period skips the periods it missed instead of bunching them (goal:
// no more ticks than callbacks that fit, one per three periods for a 25 ms callback, and at
// least half of them). Ours alone: there is no peer. --filter TEXT runs the cases whose name
// holds it; --rounds is taken and ignored (one run per case).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "plat/timer.h"

namespace {

constexpr int kPeriodMs = 10;
constexpr int kRunMs = 1000;

using Clock = std::chrono::steady_clock;

// Written by the timer's thread alone, read once it has stopped.
struct Run {
  int costMs;
  int ticks = 0;
  Clock::time_point first, last;  // when the first and the last tick began
};

void tick(void* user) {
  auto* r = static_cast<Run*>(user);
  const auto now = Clock::now();
  if (r->ticks++ == 0) r->first = now;
  r->last = now;
  if (r->costMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r->costMs));
}

// One case; false when its goal is missed.
bool runCase(const char* name, int costMs) {
  Run r;
  r.costMs = costMs;
  plat::PeriodicTimer* p = plat::periodicStart(kPeriodMs, tick, &r);
  if (!p) {
    std::printf("%-40s no timer\n", name);
    return false;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(kRunMs));
  plat::periodicStop(p);
  // Ticks after the first over the time from the first to the last: start and stop left out.
  const int n = r.ticks - 1;
  const double ms = std::chrono::duration<double, std::milli>(r.last - r.first).count();
  if (n < 1 || ms <= 0) {
    std::printf("%-40s %d ticks\n", name, r.ticks);
    return false;
  }
  const double periods = ms / kPeriodMs;
  // A callback of c ms that runs past its period takes the next deadline after it ends.
  const int periodsPerTick = costMs < kPeriodMs ? 1 : costMs / kPeriodMs + 1;
  const double fit = periods / periodsPerTick;
  const bool whole = costMs < kPeriodMs;
  const bool met = whole ? n >= 0.95 * fit && n <= fit + 1 : n <= fit + 1 && n >= 0.5 * fit;
  std::printf("%-40s %.1f ticks/s (%d ticks over %.0f ms, %.1f fit)  goal %s %s\n", name, n * 1000.0 / ms, n, ms, fit,
              whole ? ">= 95% of fit, <= fit+1" : "<= fit+1, >= 50% of fit", met ? "met" : "MISSED");
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  std::string filter;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--filter") == 0 && i + 1 < argc) filter = argv[++i];
    else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) ++i;
  }
  struct Case {
    const char* name;
    int costMs;
  };
  const Case cases[] = {{"timer/10 ms, idle callback", 0},
                        {"timer/10 ms, 4 ms callback", 4},
                        {"timer/10 ms, 25 ms callback", 25}};
  bool ok = true;
  for (const Case& c : cases)
    if (filter.empty() || std::strstr(c.name, filter.c_str())) ok = runCase(c.name, c.costMs) && ok;
  return ok ? 0 : 1;
}
