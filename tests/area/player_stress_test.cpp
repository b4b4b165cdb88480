// Threaded playback under load: the periodic timer at 1 ms steps the frames on its own thread
// and sends the draw and end messages to this thread, which pumps them while it starts, stops,
// pauses and resumes playback a thousand times. Nothing may deadlock, and no frame may move
// while this thread holds AppLock. Run under ThreadSanitizer by the test script.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "player_fixture.h"

namespace {

using playertest::PlayerBoard;
using playertest::Source;
using Clock = std::chrono::steady_clock;

constexpr int kCycles = 1000;
constexpr auto kDeadlock = std::chrono::seconds(60);

// Ends the process when a cycle has not finished within 60 s: a deadlock never returns.
class Watchdog {
 public:
  Watchdog() : thread_([this] {
    int seen = -1;
    auto since = Clock::now();
    while (!done_.load()) {
      const int now = cycles.load();
      if (now != seen) {
        seen = now;
        since = Clock::now();
      } else if (Clock::now() - since > kDeadlock) {
        std::fprintf(stderr, "player stress: cycle %d did not finish within 60 s (deadlock)\n", now);
        std::_Exit(3);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }) {}
  ~Watchdog() {
    done_ = true;
    thread_.join();
  }
  std::atomic<int> cycles{0};

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST_F(PlayerBoard, ThreadedCyclesNeitherDeadlockNorMoveFramesUnderTheLock) {
  Source a = source(12, "/data/stress_a.raw");
  Source b = source(4, "/data/stress_b.raw");
  for (Source* s : {&a, &b}) {
    s->input->in.period = 1;
    s->input->in.frameFlags = kFrameLoop | kFrameReturn;
  }
  b.input->in.frameFlags = kFrameReturn;  // reaches its end: the end message stops it
  AppState.tick.mmMode = 1;
  Watchdog watchdog;
  int moved = 0, lockedMoves = 0, started = 0;
  for (int i = 0; i < kCycles; ++i) {
    Source& s = (i % 7 == 3) ? b : a;
    if (s.input->in.curFrame >= s.input->in.lastFrame) s.input->in.curFrame = s.input->in.firstFrame;
    if (__playerStart(s.stream, s.draw, &AppState.tick, 0)) ++started;
    const int32_t from = frameGet(s.input->in.curFrame);
    const auto until = Clock::now() + std::chrono::milliseconds(30);
    // While this thread holds the lock over a few periods, no frame moves.
    if (playing()) {
      AppLockGuard lock;
      const int32_t before = frameGet(s.input->in.curFrame);
      std::this_thread::sleep_for(std::chrono::microseconds(2500));
      if (frameGet(s.input->in.curFrame) != before) ++lockedMoves;
    }
    // Pump until a frame moved, or a short while passed.
    while (Clock::now() < until) {
      pump();
      if (frameGet(s.input->in.curFrame) != from) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (frameGet(s.input->in.curFrame) != from) ++moved;
    switch (i % 3) {
      case 0:
        __playerStop(&AppState.tick, 0);
        break;
      case 1:
        __playerStop(&AppState.tick, 1);  // pause; the next start resumes it
        break;
      default:
        __playerCommand(0, &AppState.tick, kPlayerCmdPause);
        __playerStart(s.stream, s.draw, &AppState.tick, 0);
        pump();
        __playerCommand(0, &AppState.tick, kPlayerCmdStop);
        break;
    }
    pump();
    watchdog.cycles.store(i + 1);
  }
  __playerStop(&AppState.tick, 0);
  EXPECT_FALSE(playing());
  EXPECT_EQ(lockedMoves, 0);
  EXPECT_GT(started, kCycles / 2);
  EXPECT_GT(moved, kCycles / 4);  // the timer thread did step
}

}  // namespace
