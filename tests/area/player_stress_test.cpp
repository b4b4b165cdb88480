// Threaded playback under load: the periodic timer at 1 ms steps the frames on its own thread
// and sends the draw and end messages to this thread, which pumps them while it starts, stops,
// pauses and resumes playback a thousand times. Nothing may deadlock, and no frame may move
// while this thread holds AppLock. Run under ThreadSanitizer by the test script.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "gw/input.h"
#include "gw/key.h"
#include "player_fixture.h"
#include "proc/geom/geom_params.h"
#include "view/drawcell.h"
#include "view/imagegeom.h"
#include "view/imageinput.h"
#include "view/imageview.h"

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
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the watchdog's own pace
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
      // What must not happen (a move under the lock) has no event to wait for: periods pass.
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

// A stop that returns to the start frame while the timer thread steps at 1 ms: with the window
// hidden no step waits for this thread, so the steps fall at every moment of the stop. Once the
// stop is back, the frame is the one it returned to, whenever the last step came.
TEST_F(PlayerBoard, AStopWhileTheTimerStepsEndsOnTheFrameItReturnsTo) {
  constexpr int kStops = 1500;
  Source a = source(12, "/data/stress_return.raw");
  a.input->in.period = 1;
  a.input->in.frameFlags = kFrameLoop | kFrameReturn;
  AppState.tick.mmMode = 1;
  gwWindowShow(win_, 0);
  ASSERT_TRUE(win_->state & kGwStateHidden);
  Watchdog watchdog;
  int stops = 0, missed = 0;
  for (int i = 0; i < kStops; ++i) {
    const int32_t from = i % 5;  // the start frame; each stop returns to it
    a.input->in.curFrame = from;
    ASSERT_TRUE(__playerStart(a.stream, a.draw, &AppState.tick, 0));
    // At least one step, then a stop at a moment of the period that changes with i.
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (frameGet(AppState.tick.steps) == 0 && Clock::now() < until) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::microseconds(37 * (i % 29)));  // the phase, not a wait
    ASSERT_TRUE(__playerStop(&AppState.tick, 0));
    ++stops;
    if (frameGet(a.input->in.curFrame) != from) ++missed;
    watchdog.cycles.store(i + 1);
  }
  gwWindowShow(win_, 1);
  pump();
  EXPECT_FALSE(playing());
  EXPECT_EQ(stops, kStops);
  EXPECT_EQ(missed, 0) << "stops that ended past the frame they returned to";
}

// The timer thread's layer checks that a threaded stress case counts.
std::atomic<int> gChecks{0};

// Threaded playback at 1 ms steps with `shown` as the draw cell's active layer while this thread
// runs write(i), pumping the timer thread's messages now and then: at least 4000 writes and 50
// layer checks (or 20 s).
template <typename Write>
void writeWhilePlaying(const Source& a, DrawLayer* shown, void (*pumpMessages)(), Write write) {
  a.input->in.period = 1;
  a.input->in.frameFlags = kFrameLoop;
  gChecks = 0;
  a.draw->live.active = shown;
  AppState.tick.mmMode = 1;
  ASSERT_TRUE(__playerStart(a.stream, a.draw, &AppState.tick, 0));
  const auto until = Clock::now() + std::chrono::seconds(20);
  for (int i = 0; (i < 4000 || gChecks.load() < 50) && Clock::now() < until; ++i) {
    write(i);
    if (i % 16 == 0) {
      pumpMessages();
      std::this_thread::sleep_for(std::chrono::microseconds(100));  // the timer thread's turn between writes
    }
  }
  __playerStop(&AppState.tick, 0);
  pumpMessages();
  a.draw->live.active = nullptr;
  EXPECT_GE(gChecks.load(), 50);  // the timer thread did read while this one wrote
}

// The keypad zoom writes the convertor's scales on this thread while the timer thread checks
// the shown layer, which reads them, under the lock: the writes take the same lock, or
// ThreadSanitizer reports the race.
GeomParams gZoomed;

int readScales(Cell*, DrawLayer*, DrawViewState*) {
  volatile double sum = gZoomed.scaleX + gZoomed.scaleY + gZoomed.factorX + gZoomed.factorY;
  (void)sum;
  gChecks.fetch_add(1);
  return 0;
}

TEST_F(PlayerBoard, ZoomWhilePlayingWritesTheScalesUnderTheLockTheTimerReadsThemUnder) {
  Source a = source(12, "/data/stress_zoom.raw");
  __geom_params_init(&gZoomed);
  DrawLayer shown;
  shown.prepare = readScales;
  writeWhilePlaying(a, &shown, pump, [](int i) { __drawImageScaleSet(&gZoomed, i & 1, 0.25 + 0.05 * (i % 30)); });
  EXPECT_FALSE(playing());
}

// F10 puts the scales back to 1 and centres the picture again, and the convertor panel's scale
// events zoom the view, on this thread while the timer thread checks the shown layer, which
// reads the geometry, the origin and the scroll, under the lock. Panning, the scroll keys,
// keeping the picture visible and centring it write the same words.
ImageGeometry* gFitted = nullptr;

int readFit(Cell* cell, DrawLayer*, DrawViewState*) {
  const CellDraw* c = __cell_draw_of(cell);
  const GeomParams* p = gFitted->head.geometry;
  volatile double sum = p->scaleX + p->scaleY + p->angle + gFitted->panX + gFitted->originX + gFitted->originY +
                        c->saved.scrollX + c->saved.scrollY;
  (void)sum;
  gChecks.fetch_add(1);
  return 0;
}

// The modifier keys the pan sees: Alt moves the picture in the gliph, none scrolls the view.
uint32_t gPanMods = 0;
uint32_t panMods() { return gPanMods; }

void keyTo(CellDraw* c, uint32_t word) {
  const gwInputEvent rec{word, 0, 0};
  __drawImageEvent(c, &rec, 0);
}

TEST_F(PlayerBoard, FitAndPanelZoomWhilePlayingWriteTheViewUnderTheLockTheTimerReadsItUnder) {
  struct Case {
    const char* url;
    void (*write)(CellDraw* c, GeomParams* p, int i);
    bool fits;   // the scales end at 1
    bool gliph;  // the view has its gliph, which the pointer and the keys act on
  };
  const Case cases[] = {
      {"/data/stress_fit.raw",
       [](CellDraw* c, GeomParams* p, int i) {
         __drawImageScaleSet(p, i & 1, 2.0);
         __drawImageFit(c);
       },
       true, false},
      {"/data/stress_panel_zoom.raw",
       [](CellDraw* c, GeomParams*, int i) { (i & 1 ? __drawImageZoomY : __drawImageZoomX)(c, i & 2 ? 1.25 : 0.8); },
       false, false},
      // Dragging far off scrolls (or, with Alt, pans) the picture out of the gliph; keeping it
      // visible brings it back.
      {"/data/stress_pan.raw",
       [](CellDraw* c, GeomParams*, int i) {
         if (i % 3 == 2) {
           ImageGeometry* g = __drawImageCurrent(c);
           g->tex.count = 1;  // as if the textures were built
           __drawImageKeepVisible(c);
           g->tex.count = 0;
           return;
         }
         gPanMods = i % 3 ? kGwKeyAlt : 0;
         gwInput().dx = gwInput().dy = i & 4 ? 500 : -500;
         __drawImagePanMotion(c->gliph, nullptr);
       },
       false, true},
      // Ctrl+1..5 jump the scroll to the corners and the middle; the view is centred again.
      {"/data/stress_scroll.raw",
       [](CellDraw* c, GeomParams*, int i) {
         if (i % 6 == 5)
           __drawImageCenter(c);
         else
           keyTo(c, static_cast<uint32_t>('1' + i % 6) | kGwKeyCtrl);
       },
       false, true},
  };
  gwModReaderSet(panMods);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.url);
    Source a = source(12, k.url);
    auto geo = std::make_unique<ImageGeometry>();
    __geom_params_init(&geo->defaults.geom);
    DrawLayer shown;
    shown.type = kPinImage;
    shown.kind = &geo->head;
    shown.prepare = readFit;
    geo->head.layer = &shown;
    geo->head.geometry = &geo->defaults.geom;
    gFitted = geo.get();
    a.draw->image.current = &geo->head;
    if (k.gliph) {
      ASSERT_EQ(__cell_draw_gliph_build(a.draw, win_), 1);
      geo->shownW = geo->shownH = 40;
    }
    writeWhilePlaying(a, &shown, pump, [&](int i) { k.write(a.draw, geo->head.geometry, i); });
    a.draw->image.current = nullptr;
    EXPECT_FALSE(playing());
    if (k.fits) {
      EXPECT_EQ(geo->head.geometry->scaleX, 1.0);
      EXPECT_EQ(geo->head.geometry->scaleY, 1.0);
    }
  }
  gwModReaderSet(nullptr);
}

// The window is hidden and shown on this thread while the timer thread decides, by the
// window's state, whether a step sends the draw message: the state word is read there without
// the lock, so it must be atomic, or ThreadSanitizer reports the race.
TEST_F(PlayerBoard, HidingAndShowingWhilePlayingDoesNotRaceTheTimersLookAtTheWindow) {
  Source a = source(12, "/data/stress_hide.raw");
  a.input->in.period = 1;
  a.input->in.frameFlags = kFrameLoop;
  AppState.tick.mmMode = 1;
  ASSERT_TRUE(__playerStart(a.stream, a.draw, &AppState.tick, 0));
  gwWindowShow(win_, 0);
  ASSERT_TRUE(win_->state & kGwStateHidden);
  gwWindowShow(win_, 1);
  ASSERT_FALSE(win_->state & kGwStateHidden);
  int moves = 0;
  const auto until = Clock::now() + std::chrono::seconds(20);
  for (int i = 0; (i < 2000 || moves < 50) && Clock::now() < until; ++i) {
    gwWindowShow(win_, i & 1);
    const int32_t before = frameGet(a.input->in.curFrame);
    pump();
    std::this_thread::sleep_for(std::chrono::microseconds(50));  // the timer thread's turn between the changes
    pump();
    if (frameGet(a.input->in.curFrame) != before) ++moves;
  }
  gwWindowShow(win_, 1);
  __playerStop(&AppState.tick, 0);
  pump();
  EXPECT_FALSE(playing());
  EXPECT_GE(moves, 50);  // the timer thread stepped while the state changed
}

}  // namespace
