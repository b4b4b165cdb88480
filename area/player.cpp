// The frame player: start, stop and pause on the application's tick, the step rule of both
// timer modes, the range edits and the texts of the player page.
#include "area/player.h"

#include <GL/gl.h>

#include <algorithm>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "graph/board.h"
#include "graph/cell.h"
#include "app/wgt/ruler.h"
#include "gw/gw.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "io/cell/cellio.h"
#include "plat/loop.h"
#include "plat/timer.h"
#include "util/text.h"
#include "area/player_page.h"
#include "view/drawarea.h"

namespace {

// Every access to the input half of a source goes through this helper, so the file reads one field
// layout only.
IOInput& in(CellIO* s) { return s->in; }

gwWindow* windowOf(CellDraw* d) { return d ? __drawGliphWindow(d) : nullptr; }

bool guiRunning() { return AppGuiRunning.load() != 0; }

// The tick's source word is atomic and the timer thread reads it, so the source is loaded rather
// than read as a plain field.
CellIO* playing(const AppTick* t) { return static_cast<CellIO*>(t->source.load()); }

// A cell still listed on the board: a saved pair may outlive what it named.
bool onBoard(const void* cell) {
  // A null cell is never on the board, so a cleared saved pair fails here before the list is
  // walked.
  if (!cell) return false;
  for (ListNode* n = AppState.board.cells; n; n = n->next)
    if (n->data == cell) return true;
  return false;
}

// A pause whose pair is gone, or that a stop ends: nothing is kept for a restart.
void pauseForget(AppTick* t) {
  // Clearing restart is what makes a later start take the fresh-start path instead of resuming the
  // saved pair.
  t->restart = 0;
  t->saved = AppTickPlay{};
}

// The frame moves under AppLock; the source's data goes stale with it.
void currentSet(CellIO* s, int32_t frame) {
  AppLockGuard lock;
  // The filled block belongs to the old frame, so it is dropped in the same locked step that moves
  // the frame.
  s->fill.block = nullptr;
  frameSet(in(s).curFrame, frame);
}

// Negating INT32_MIN would overflow, so that value maps to INT32_MAX; for example, -4 gives 4.
int32_t stepMagnitude(int32_t step) { return step < 0 ? (step == INT32_MIN ? INT32_MAX : -step) : step; }

void frameFieldWrite(gWgt* field, const CellIO* s) {
  char text[261];
  if (gWgtValid(field) && __playerFrameText(s, text, sizeof text)) gWgtSetText(field, text);
}

void rateFieldWrite(AppTick* t, gWgt* field, uint32_t mode) {
  char text[32];
  if (gWgtValid(field) && __playerRateText(t, mode, text, sizeof text)) gWgtSetText(field, text);
}

// A widget drawn at once under its own projection, without the window's pending repaint: the
// caller's window is current and the caller swaps its buffers once.
void drawNow(gWgt* w) {
  // Each check leaves without drawing: a stale, hidden or drawless widget, or a window that cannot
  // be made current, is skipped with no error.
  if (!(w = gWgtValid(w)) || !gWgtShown(w) || !w->draw || !w->window) return;
  if (!gwWindowMakeCurrentIfDrawable(w->window)) return;
  __drawWidgetProjection(w);
  w->draw(w);
  // This resets the matrix the widget's projection left, so later drawing in the same window
  // starts from identity.
  glLoadIdentity();
}

void presentIfDrawn(gwWindow* win) {
  if (win && !(win->state & kGwStateNotDrawable)) gwWindowPresent(win);
}

// The step rule without the drawing: 1 advanced, 0 the range end was reached (no loop),
// -1 nothing plays.
int advance(AppTick* t, CellIO*& s) {
  // Returns -1 when no source plays, leaving s null for the caller.
  s = playing(t);
  if (!s) return -1;
  IOInput& i = in(s);
  const int32_t cur = frameGet(i.curFrame), step = frameGet(i.step);
  const int32_t first = frameGet(i.firstFrame), last = frameGet(i.lastFrame);
  // The sum is taken in 64 bits so that a current frame near INT32_MAX plus a large step cannot
  // wrap. Example: with cur=98, step=3 and a range of 0..99, next64 is 101, which is past the last
  // frame.
  const int64_t next64 = int64_t{cur} + step;
  int32_t next;
  if (next64 < first || next64 > last) {
    if (!(frameGet(i.frameFlags) & kFrameLoop)) return 0;
    // In a loop, a forward step wraps to the first frame and a backward step wraps to the last,
    // whatever the overshoot: 101 in the example above becomes 0, not 1.
    next = step >= 1 ? first : last;
  } else {
    next = static_cast<int32_t>(next64);
  }
  s->fill.block = nullptr;
  frameSet(i.curFrame, next);
  return 1;
}

void stepTiming(AppTick* t) {
  const uint32_t now = plat::timeMs();
  frameSet(t->lastTime, now);
  // A steps count of 0xFFFFFFFF means no step has been counted yet. The first step therefore
  // starts the rate clock at 0 steps, and each later step adds one.
  if (frameGet(t->steps) == 0xFFFFFFFFu) {
    frameSet(t->steps, 0u);
    frameSet(t->startTime, now);
  } else {
    std::atomic_ref<uint32_t>(t->steps).fetch_add(1);
  }
}

// On the timer thread: the window's state word is atomic, the GUI thread hides and shows it
// meanwhile.
void sendDraw(AppTick* t, gwWindow* win, plat::Window* handle) {
  // Drawing is only requested; the renderer runs on the GUI thread when it handles kMsgUserCall.
  // Windows in any no-draw state get no message.
  if (win && handle && !(win->state.load() & kPlayerNoDrawStates)) plat::send(handle, plat::kMsgUserCall, 0, 0);
  (void)t;
}

using Renderer = void (*)(CellDraw*);

// The window-timer step: on the GUI thread, drawn at once by the kind's renderer.
void windowStep(AppTick* t, Renderer render) {
  CellIO* s = nullptr;
  CellDraw* d;
  gwWindow* win;
  plat::Window* handle;
  int r;
  {
    AppLockGuard lock;
    r = advance(t, s);
    d = static_cast<CellDraw*>(t->target);
    win = t->window;
    handle = t->windowHandle;
  }
  if (r < 0) return;
  if (r == 0) {
    // At the range end, the tick is posted once to the window. The handler set at start,
    // __playerStopHandler, then stops playback on the GUI thread.
    if (handle) plat::send(handle, plat::kMsgUserCallOnce, reinterpret_cast<plat::WParam>(t), 0);
    return;
  }
  render(d);
  sendDraw(t, win, handle);
  stepTiming(t);
}

}  // namespace

CellIO* __playerSourceOf(Stream* stream) { return stream ? __cell_io(stream->input) : nullptr; }

int32_t __playerFrameCount(const CellIO* s) { return s ? s->in.desc.core.frames : 0; }

// ---------------------------------------------------------------- texts

void __playerTimeCode(int64_t n, uint32_t period, char* out, size_t size) {
  if (!out || !size) return;
  // In whole milliseconds: seconds held in a double lose one now and then (12 frames of 100 ms
  // read 1.199 s).
  const uint64_t frames = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  // The product saturates at UINT64_MAX instead of wrapping. Example: n=75 and period=40 give 3000
  // ms, which prints as "00:00:03:000".
  const uint64_t ms = period && frames > UINT64_MAX / period ? UINT64_MAX : frames * period;
  std::snprintf(out, size, "%s%.2" PRIu64 ":%.2" PRIu64 ":%.2" PRIu64 ":%.3" PRIu64, n < 0 ? "-" : "", ms / 3600000,
                ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

int __playerFrameText(const CellIO* s, char* out, size_t size) {
  if (!s || !out || !size) return 0;
  const IOInput& i = s->in;
  // The count is relative to the first frame of the range. Frame mode shows it one-based: with
  // cur=10 and first=10 the text is "1".
  const int64_t n = int64_t{frameGet(i.curFrame)} - frameGet(i.firstFrame);
  switch (frameGet(i.displayMode)) {
    case kPlayerShowFrames:
      std::snprintf(out, size, "%" PRId64, n + 1);
      return 1;
    case kPlayerShowTime: {
      const int32_t k = stepMagnitude(frameGet(i.step));
      // With a step larger than 1, frames become steps before the conversion to time. Example:
      // cur=50, first=10 and step=4 give n=40, which becomes 10 steps of one period each.
      __playerTimeCode(k > 1 ? n / k : n, frameGet(i.period), out, size);
      return 1;
    }
    default:
      return 0;
  }
}

int __playerBoundText(const CellIO* s, int32_t frame, char* out, size_t size) {
  if (!s || !out || !size) return 0;
  switch (frameGet(s->in.displayMode)) {
    case kPlayerShowFrames:
      // Unlike __playerFrameText, a bound is printed as an absolute one-based frame, not relative
      // to the first frame.
      std::snprintf(out, size, "%" PRId64, int64_t{frame} + 1);
      return 1;
    case kPlayerShowTime:
      __playerTimeCode(frame, frameGet(s->in.period), out, size);
      return 1;
    default:
      return 0;
  }
}

// "00%u", "0%u" or "%u".
static void __playerMsText(int64_t ms, char* out, size_t size) {
  if (!out || !size) return;
  if (ms < 0) ms = 0;
  const char* form = ms < 10 ? "00%" PRId64 : ms < 100 ? "0%" PRId64 : "%" PRId64;
  // Values are padded to at least three digits, so 7 becomes "007" and 45 becomes "045". The write
  // is capped at 12 bytes.
  std::snprintf(out, size < 12 ? size : 12, form, ms);
}

void __playerPeriodText(uint32_t period, uint32_t mode, char* out, size_t size) {
  if (!out || !size) return;
  if (mode == kPlayerShowTime) {
    __playerMsText(period, out, size);
    return;
  }
  // Outside time mode, the period in ms is shown as a rate: 40 ms prints "25.00", and a period of
  // 0 prints "0.00".
  std::snprintf(out, size < 22 ? size : 22, "%.2f", period ? 1000.0 / period : 0.0);
}

uint32_t __playerPeriodFromValue(double v, uint32_t mode) {
  constexpr double kMax = 2147483647.0;
  // Outside time mode, v is a rate and becomes a period of 1000/v ms, so 25 gives 40. Rates at or
  // below 1000/kMax, which includes 0, map to kMax.
  if (mode != kPlayerShowTime) v = v > 1000.0 / kMax ? 1000.0 / v : kMax;
  if (!(v <= kMax)) return kPlayerPeriodMax;  // NaN too
  // Periods are rounded to whole ms, and anything at or below 1 ms, such as 0.4 in time mode,
  // becomes 1.
  if (v > 1.0) return static_cast<uint32_t>(std::lround(v));
  return 1;
}

int __playerTimeParse(const char* text, uint32_t* ms) {
  if (!text || !ms) return 0;
  // The utility library's reader: fewer parts are the last ones, "5:300" is 5 s 300 ms.
  int32_t hms[4] = {0, 0, 0, 0};
  if (__strParseColonInts(text, hms, 0) == 0) return 0;
  // Example: "1:02:03:004" gives (1*60+2)*60+3 = 3723 s, so *ms is 3723004. Totals above 32 bits
  // saturate.
  const int64_t total = ((int64_t{hms[0]} * 60 + hms[1]) * 60 + hms[2]) * 1000 + hms[3];
  *ms = total > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
  return 1;
}

int __playerRateText(AppTick* t, uint32_t mode, char* out, size_t size) {
  if (!t || !out || !size) return 0;
  const uint32_t start = frameGet(t->startTime), last = frameGet(t->lastTime), steps = frameGet(t->steps);
  // The difference is taken as signed 32-bit, so it stays right across a wrap of the millisecond
  // clock. Negative spans count as 0.
  const int32_t diff = static_cast<int32_t>(last - start);
  const uint32_t elapsed = diff > 0 ? static_cast<uint32_t>(diff) : 0;
  if (mode == kPlayerShowTime) {
    // Time mode shows the average ms per step. Example: 2000 ms over 50 steps gives 40.
    const int64_t r = steps && steps != 0xFFFFFFFFu ? std::llround(static_cast<double>(elapsed) / steps) : 0;
    // An unchanged rate returns 0, so the caller neither rewrites nor redraws the field.
    if (r == t->shownRate) return 0;
    t->shownRate = static_cast<int32_t>(r > INT32_MAX ? INT32_MAX : r);
    __playerMsText(r, out, size);
    return 1;
  }
  if (mode == kPlayerShowFrames) {
    const uint32_t n = steps == 0xFFFFFFFFu ? 0 : steps;
    // Frame mode shows steps per second: 50 steps in 2000 ms prints "25.00".
    std::snprintf(out, size < 22 ? size : 22, "%.2f", elapsed ? n * 1000.0 / elapsed : 0.0);
    return 1;
  }
  std::snprintf(out, size, "0");
  return 1;
}

// ---------------------------------------------------------------- range edits

int __playerStepRequestSet(CellIO* s, int32_t d) {
  if (!s) return 0;
  IOInput& i = in(s);
  AppLockGuard lock;
  uint32_t flags = frameGet(i.frameFlags);
  // The sign of d sets the direction flag. A d of 0 keeps the current direction and becomes a unit
  // step in it.
  if (d < 0) flags |= kFrameBackwards;
  else if (d > 0) flags &= ~kFrameBackwards;
  else d = (flags & kFrameBackwards) ? -1 : 1;
  frameSet(i.frameFlags, flags);
  frameSet(i.reqStep, d);
  // The requested step only reaches the live step when kFrameStepField is set. The function
  // returns 1 only when that changed the step.
  if ((flags & kFrameStepField) && d != frameGet(i.step)) {
    frameSet(i.step, d);
    return 1;
  }
  return 0;
}

namespace {

uint32_t typedFrame(const CellIO* s, uint32_t value, int mode) {
  if (mode != kPlayerShowTime) return value;
  const uint32_t period = frameGet(s->in.period);
  // Typed values are one-based frames. In time mode a value in ms is converted first: 1000 ms at a
  // 40 ms period gives frame 26.
  const uint64_t v = period >= 2 ? uint64_t{value} / period + 1 : uint64_t{value} + 1;
  return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

}  // namespace

int __playerLastSet(CellIO* s, uint32_t* value, int mode) {
  if (!s || !value) return 0;
  IOInput& i = in(s);
  AppLockGuard lock;
  const int32_t n = __playerFrameCount(s);
  const int32_t first = frameGet(i.firstFrame);
  int32_t last = 0;
  if (n > 0) {
    // The typed value is one-based and is clamped to the frame count. A value at or before the
    // first frame is moved past it, so the range keeps at least two frames where the count allows.
    // Example: with n=100 and first=9, typing 5 gives last=10, and typing 200 gives last=99.
    int64_t v = std::min<uint32_t>(typedFrame(s, *value, mode), 0x7FFFFFFFu);
    if (v > n) v = n;
    else if (v <= int64_t{first} + 1) v = int64_t{first} + 1 >= n ? int64_t{first} + 1 : int64_t{first} + 2;
    last = static_cast<int32_t>(v < 1 ? v : v - 1);
  }
  if (last == frameGet(i.lastFrame)) return 0;
  *value = static_cast<uint32_t>(last);
  frameSet(i.lastFrame, last);
  if (frameGet(i.startFrame) > last) frameSet(i.startFrame, last);
  // A result of 2 tells the caller that the current frame now lies beyond the new last frame. A
  // result of 0 means nothing changed.
  return last < frameGet(i.curFrame) ? 2 : 1;
}

int __playerFirstSet(CellIO* s, uint32_t* value, int mode) {
  if (!s || !value) return 0;
  IOInput& i = in(s);
  AppLockGuard lock;
  const int32_t n = __playerFrameCount(s);
  const int32_t last = frameGet(i.lastFrame);
  int32_t first = 0;
  if (n > 0) {
    int64_t v = std::min<uint32_t>(typedFrame(s, *value, mode), 0x7FFFFFFFu);
    // A first frame typed at or past the last frame's one-based number is pulled back to it.
    // Example: with last=99, typing 150 gives first=98.
    if (v >= int64_t{last} + 1) v = last >= 1 ? last : 1;
    first = static_cast<int32_t>(v < 1 ? v : v - 1);
  }
  if (first == frameGet(i.firstFrame)) return 0;
  *value = static_cast<uint32_t>(first);
  frameSet(i.firstFrame, first);
  if (frameGet(i.startFrame) < first) frameSet(i.startFrame, first);
  // The start frame is moved into the new range. A result of 2 means the current frame now lies
  // before the new first frame.
  return first > frameGet(i.curFrame) ? 2 : 1;
}

// ---------------------------------------------------------------- steps

AppTickFn __playerStepFnSelect(int threaded, uint32_t flags) {
  static constexpr AppTickFn kWindowSteps[4] = {__playerStep0, __playerStep1, __playerStep2, __playerStep3};
  static constexpr gwUserMsg1Fn kRenderers[4] = {__drawPlayRender0, __drawPlayRender, __drawPlayRender2,
                                                 __drawPlayRender3};
  // The render kind picks both the window-timer step and the threaded renderer, so both tables are
  // indexed alike.
  const uint32_t kind = flags & kFrameRenderKind;
  if (threaded == 0) {
    // On the window timer, rendering happens inside the step, so no message handler is left
    // installed.
    gwUserMsg1HandlerSet(nullptr);
    return kWindowSteps[kind];
  }
  if (threaded == 1) {
    // On the threaded timer, the step only prepares a frame. The renderer installed here draws it
    // when the GUI thread handles the message.
    gwUserMsg1HandlerSet(kRenderers[kind]);
    return __playerStepMT;
  }
  return nullptr;
}

void __playerStep0(AppTick* t) { windowStep(t, __drawPlayStep); }
void __playerStep1(AppTick* t) { windowStep(t, __drawRenderKind1); }
void __playerStep2(AppTick* t) { windowStep(t, __drawRenderKind2); }
void __playerStep3(AppTick* t) { windowStep(t, __drawRenderKind3); }

void __playerStepMT(AppTick* t) {
  CellIO* s = nullptr;
  gwWindow* win;
  plat::Window* handle;
  int r;
  {
    AppLockGuard lock;
    r = advance(t, s);
    win = t->window;
    handle = t->windowHandle;
    // Preparation happens under the same lock as the frame move, so the renderer sees the frame
    // that advance just set.
    if (r > 0) __drawPlayPrepareLocked(static_cast<CellDraw*>(t->target));
  }
  if (r < 0) return;
  if (r == 0) {
    // The handler stops playback on the GUI thread; this thread only waits for it.
    if (handle) plat::send(handle, plat::kMsgUserCallOnce, reinterpret_cast<plat::WParam>(t), 0);
    return;
  }
  sendDraw(t, win, handle);
  stepTiming(t);
}

// The one-shot end-of-range handler: stops the application's player.
static void __playerStopHandler(uintptr_t) { __playerStop(&AppState.tick, 0); }

// ---------------------------------------------------------------- start and stop

static int __playerTimerStart(AppTick* t) {
  // Preparation happens only after the timer has started. Live-lens sources are prepared with 0,
  // all others with 1.
  if (!t || !AppTimerStart(t)) return 0;
  auto* d = static_cast<CellDraw*>(t->target);
  CellIO* s = playing(t);
  if (d && s) __drawPlayPrepare(d, (frameGet(s->in.frameFlags) & kFrameLensLive) ? 0 : 1);
  return 1;
}

static int __playerTimerStop(AppTick* t, CellDraw* d, int keep) {
  if (!t) return 0;
  auto* target = static_cast<CellDraw*>(t->target);
  // The tick's own target wins. The passed draw is used only when the tick no longer names one.
  if (!target) target = d;
  if (!AppTimerStop(t, keep)) return 0;
  if (target) __drawPlayReset(target);
  return 1;
}

int __playerStart(Stream* stream, CellDraw* d, AppTick* t, int toggle) {
  if (!t) return 0;
  CellIO* s;
  bool resumed = false;
  // A pause keeps its pair in t->saved. Both the source and the draw must still be on the board
  // and still belong together before playback resumes.
  if (t->restart && t->saved.source && t->saved.target) {
    s = onBoard(t->saved.source) ? static_cast<CellIO*>(t->saved.source) : nullptr;
    d = onBoard(t->saved.target) ? static_cast<CellDraw*>(t->saved.target) : nullptr;
    const bool valid = s && d && s->stream && s->stream->input == s && __playerFrameCount(s) >= 2 && guiRunning() &&
                       windowOf(d) && d->stream == s->stream;
    if (!valid) {
      AppTimerStop(t, 0);
      pauseForget(t);
      return 0;
    }
    resumed = true;
    stream = s->stream;
  } else {
    s = __playerSourceOf(stream);
    if (!s || __playerFrameCount(s) < 2 || !d || !windowOf(d) || !guiRunning()) {
      AppTimerStop(t, 0);
      return 0;
    }
    // Starting the same pair again without toggle does nothing. Any other start first stops the
    // current run, and a toggle ends there, so toggling a running player stops it.
    if (playing(t)) {
      if (!toggle && playing(t) == s && t->target == d) return 1;
      __playerStop(t, 0);
      if (toggle) return 1;
    }
  }
  IOInput& i = in(s);
  const int32_t n = __playerFrameCount(s);
  const int32_t oldCur = frameGet(i.curFrame);
  {
    AppLockGuard lock;
    // The last frame is clipped to the frame count before any range test.
    if (frameGet(i.lastFrame) >= n) frameSet(i.lastFrame, n - 1);
    const int32_t last = frameGet(i.lastFrame), step = frameGet(i.step), first = frameGet(i.firstFrame);
    if (last < 1 || step == 0) return 0;
    // A current frame strictly inside the range is kept, and playback resumes from it. A resume
    // keeps the start frame of the paused run.
    if (first < oldCur && oldCur < last) {
      if (!resumed) frameSet(i.startFrame, oldCur);
    } else {
      // At the range end in the play direction and without loop, nothing starts. Example: with a
      // range of 0..99, step 1 and cur=99, the call returns 0; with loop, playback restarts at 0.
      if (!(frameGet(i.frameFlags) & kFrameLoop) && ((step > 0 && oldCur >= last) || (step < 0 && oldCur <= first)))
        return 0;
      frameSet(i.startFrame, oldCur);
      const int32_t to = step > 0 ? first : last;
      if (to != oldCur) currentSet(s, to);
    }
  }
  const bool moved = frameGet(i.curFrame) != oldCur;

  gwWindow* win = windowOf(d);
  PlayerPageWidgets page;
  // A timer thread that a stop under the lock could not wait for may still read these.
  AppLock.lock();
  t->notify = __playerCommand;
  t->source.store(s);
  t->target = d;
  t->realTick.store(__playerStepFnSelect(t->mmMode, frameGet(i.frameFlags)));
  t->window = win;
  t->windowHandle = win ? win->hwnd : nullptr;
  // The idle and delay callbacks and the widget words are set only when the area has a player page
  // with a frame field. Otherwise all of them are cleared.
  if (d->area && __playerPageOf(d->area, &page) && page.frame) {
    t->idle = __playerTick;
    t->delay = __playerOverlayHide;
    t->playButton = page.play;
    t->frameField = page.frame;
    t->positionSlider = page.slider;
    t->rateField = page.rate;
  } else {
    page = PlayerPageWidgets{};
    t->idle = nullptr;
    t->delay = nullptr;
    t->playButton = t->frameField = t->positionSlider = t->rateField = nullptr;
  }
  t->period = frameGet(i.period);
  AppLock.unlock();
  const int ok = __playerTimerStart(t);
  if (ok) {
    gwUserMsg2HandlerSet(__playerStopHandler);
    // The rate field still shows the last run's rate: this run's first one is written, even
    // the nothing of a run that ends before its first frame.
    t->shownRate = -1;
  }

  gwWindow* pageWin = nullptr;
  if (moved) {
    if (!ok) {
      // If the timer did not start, the frame is put back where it was before the jump to the
      // range edge.
      currentSet(s, oldCur);
    } else if (gWgt* f = gWgtValid(page.frame)) {
      frameFieldWrite(f, s);
      drawNow(f);
      pageWin = f->window;
    }
  }
  if (gWgt* p = gWgtValid(page.play); p && p->pressed != ok) {
    p->pressed = ok;
    __playerPlayCaptionSet(p);
    drawNow(p);
    pageWin = p->window;
  }
  if (gWgt* p = gWgtValid(page.pause); p && p->pressed) {
    p->pressed = 0;
    drawNow(p);
    pageWin = p->window;
  }
  // The widgets were drawn one by one, and the page window is presented once for all of them.
  presentIfDrawn(pageWin);
  (void)stream;
  return ok;
}

int __playerStop(AppTick* t, int keep) {
  if (!t) return 0;
  if (!playing(t)) {
    // A pause has no live source, so the saved pair is made live again. The stop then ends the
    // pause like a run.
    if (t->restart && t->saved.source && t->saved.target) {
      t->source.store(t->saved.source);
      t->target = t->saved.target;
      t->ownerWords[0] = t->saved.ownerWords[0];
      t->ownerWords[1] = t->saved.ownerWords[1];
    } else {
      t->restart = 0;
      return 0;
    }
  }
  CellIO* s = playing(t);
  auto* d = static_cast<CellDraw*>(t->target);
  if (!onBoard(s)) {
    // What played is gone: only the timer stops.
    const int r = AppTimerStop(t, 0);
    pauseForget(t);
    return r;
  }
  if (!onBoard(d)) d = nullptr;
  if (!s->stream) return __playerTimerStop(t, d, keep);
  IOInput& i = in(s);
  PlayerPageWidgets page;
  page.play = t->playButton;
  page.frame = t->frameField;
  page.rate = t->rateField;
  page.slider = t->positionSlider;
  if (d && d->area) {
    PlayerPageWidgets found;
    if (__playerPageOf(d->area, &found)) page.pause = found.pause;
  }
  // The achieved rate is read before the stop clears the tick's clock words.
  char rate[32];
  // The returned flag decides whether the rate field is rewritten after the stop.
  const int rateNew = __playerRateText(t, t->rateDisplayMode, rate, sizeof rate);
  if (!__playerTimerStop(t, d, keep)) return 0;
  // The threaded renderer is removed, so a leftover draw message no longer renders.
  gwUserMsg1HandlerSet(nullptr);
  // Only once the timer has stopped: a step of the timer thread in between would move the frame
  // on from the one returned to.
  bool returned = false;
  if (!keep && (frameGet(i.frameFlags) & kFrameReturn)) {
    // kFrameReturnFirst returns to the range start. Otherwise playback returns to the frame it
    // started from.
    const int32_t to = (frameGet(i.frameFlags) & kFrameReturnFirst) ? frameGet(i.firstFrame) : frameGet(i.startFrame);
    if (to != frameGet(i.curFrame)) {
      currentSet(s, to);
      returned = true;
    }
  }

  if (!keep) {
    if (gWgt* p = gWgtValid(page.play)) {
      p->pressed = 0;
      __playerPlayCaptionSet(p);
    }
  }
  frameFieldWrite(page.frame, s);
  if (rateNew && gWgtValid(page.rate)) gWgtSetText(page.rate, rate);
  bool sliderDraw = true;
  if (returned && gWgtValid(page.slider)) sliderDraw = wgtRulerExtentUpdate(page.slider) != 0;
  bool pauseDraw = false;
  // After the stop, the pause button mirrors t->restart, so a pause (keep=1) shows the button
  // pressed.
  if (gWgt* p = gWgtValid(page.pause); p && p->pressed != (t->restart ? 1 : 0)) {
    p->pressed = t->restart ? 1 : 0;
    pauseDraw = true;
  }
  gWgt* any = gWgtValid(page.frame) ? page.frame : gWgtValid(page.play);
  gwWindow* pageWin = any ? any->window : nullptr;
  // The page's widgets are drawn here only when they sit in a window other than the played draw's.
  if (pageWin && pageWin != windowOf(d) && !(pageWin->state & kPlayerNoDrawStates) && guiRunning() &&
      gwWindowMakeCurrent(pageWin)) {
    drawNow(page.rate);
    drawNow(page.frame);
    if (!keep) drawNow(page.play);
    if (pauseDraw) drawNow(page.pause);
    if (sliderDraw) drawNow(page.slider);
    gwWindowPresent(pageWin);
  }
  if (returned) {
    if (d) {
      // After a return, the pins are invalidated and re-rendered at the new frame. Without a
      // return, only the source view is redrawn.
      __cell_pinInvalidate(d, 0);
      __cell_pinRenderReset(d);
      // The render took the cursor's value at the frame returned to: the read-outs show it.
      if (d->area) __drawViewInvalidate(d->area, &d->cursor);
    }
    if (guiRunning()) gwRedrawAll();
  } else if (d) {
    __drawPlayRedrawSource(d);
  }
  if (d) __drawPlaySliceRender(d);
  return 1;
}

void __playerToggleView(CellDraw* d) {
  if (!d || !d->stream) return;
  __playerStart(d->stream, d, &AppState.tick, 1);
}

void __playerCommand(uintptr_t stream, void* tickWord, uintptr_t command) {
  auto* t = static_cast<AppTick*>(tickWord);
  if (!t) t = &AppState.tick;
  // A paused tick has no live source but still holds a saved pair with restart set.
  const bool paused = t->restart && t->saved.source && t->saved.target;
  // Without a running GUI, any run or pause is ended without drawing.
  if (!guiRunning()) {
    if (playing(t) || paused) {
      AppTimerStop(t, 0);
      pauseForget(t);
    }
    return;
  }
  switch (command) {
    case kPlayerCmdStop:
      if (paused || playing(t)) __playerStop(t, 0);
      break;
    case kPlayerCmdPause:
      // A pause applies only to a live run; pausing an already paused player does nothing.
      if (!paused && playing(t)) __playerStop(t, 1);
      break;
    case kPlayerCmdStart: {
      // Playback of the stream in the consumer of its input cell's first output pin.
      auto* st = reinterpret_cast<Stream*>(stream);
      CellIO* s = __playerSourceOf(st);
      // A start is ignored while anything plays or is paused, so it never replaces a run.
      if (playing(t) || paused || !s || !s->pins) break;
      if (CellDraw* d = __cell_draw_of(s->pins->consumer)) __playerStart(st, d, t, 0);
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------- idle and delay

void __playerTick(AppTick* t) {
  CellIO* s = t ? playing(t) : nullptr;
  gWgt* field = s ? gWgtValid(t->frameField) : nullptr;
  // The idle refresh draws only when a source plays and its frame field is shown.
  if (!field || !gWgtShown(field)) return;
  gwWindow* win = field->window;
  if (!win || !gwWindowMakeCurrent(win)) return;
  frameFieldWrite(field, s);
  drawNow(field);
  if (gWgt* rate = gWgtValid(t->rateField)) {
    rateFieldWrite(t, rate, t->rateDisplayMode);
    drawNow(rate);
  }
  if (gWgt* slider = gWgtValid(t->positionSlider); slider && wgtRulerExtentUpdate(slider)) drawNow(slider);
  // The page window is presented only when it is not the played draw's window.
  if (win != windowOf(static_cast<CellDraw*>(t->target))) gwWindowPresent(win);
}

PlayerFrameWidgets __playerFrameWidgetsFor(CellDraw* d) {
  PlayerFrameWidgets out;
  AppTick* t = &AppState.tick;
  CellIO* s = playing(t);
  // Widgets are returned only for the draw being played, for the caller to draw with it.
  if (!s || !d || t->target != d) return out;
  gWgt* field = gWgtValid(t->frameField);
  if (!field || !gWgtShown(field) || !field->window) return out;
  frameFieldWrite(field, s);
  out.frame = field;
  // Only a moved slider: the idle refresh then finds it in place and leaves it alone.
  if (gWgt* slider = gWgtValid(t->positionSlider);
      slider && gWgtShown(slider) && slider->window && wgtRulerExtentUpdate(slider))
    out.slider = slider;
  return out;
}

void __playerOverlayHide(AppTick* t) {
  auto* d = t ? static_cast<CellDraw*>(t->target) : nullptr;
  if (!d) return;
  SobjSet& o = d->saved.objects;
  int guard = 0;
  // The walk ends at o.last, at a null link, or after 100000 widgets, whichever comes first.
  for (gWgt* w = o.first; w && guard < 100000; w = reinterpret_cast<gWgt*>(w->link.next), ++guard) {
    w->hidden = 1;
    if (w == o.last) break;
  }
  // Selection boxes are kept outside the linked chain, so they are hidden separately.
  for (gWgt* w : o.selBox)
    if (w) w->hidden = 1;
}
