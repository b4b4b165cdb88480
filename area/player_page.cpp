// The player page of the first draw area: play, pause, seek and single steps, loop, direction,
// return on stop, step size, range, frame period and display mode of the source of the area's
// current draw cell, with its frame and rate read-outs and the position slider.
#include "area/player_page.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "app/board/board_gui.h"
#include "graph/board.h"
#include "app/panel/gui.h"
#include "app/wgt/ruler.h"
#include "area/area.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "gw/wkind.h"
#include "io/cell/cellio.h"

namespace {

// The slider takes the page's width but is never built narrower than this.
constexpr float kSliderMinWidth = 100.0f;
constexpr float kSliderHeight = 8.0f;

// Symbols of the built-in font.
constexpr const char* kSymFirst = "\x0e";
constexpr const char* kSymBack = "\x0d";
constexpr const char* kSymPlay = "\x10";
constexpr const char* kSymPlaying = "\x0f";
constexpr const char* kSymPause = "\x11";
constexpr const char* kSymForward = "\x09";
constexpr const char* kSymLast = "\x0a";
constexpr const char* kSymLoop = "\x12";
constexpr const char* kSymForwards = "\x14";
constexpr const char* kSymBackwards = "\x13";
constexpr const char* kSymReturn = "\x15";
constexpr const char* kSymIndicator = "\x0f";

// The application has one playback tick, and every callback here reads and drives that same tick.
AppTick& tick() { return AppState.tick; }

// What a callback works on.
struct Ctx {
  gui* page = nullptr;
  CellDrawArea* area = nullptr;
  CellDraw* draw = nullptr;
  CellIO* source = nullptr;
};

// Walks from the page given as the callback's user data to its owning slot, the slot's draw area,
// the area's current draw cell and that cell's stream's input cell. The walk stops at the first
// null, and that member and every later one stay null. Each callback therefore tests only the
// members it uses.
Ctx ctxOf(void* user) {
  Ctx c;
  c.page = static_cast<gui*>(user);
  guiCtrl* slot = c.page ? c.page->owner : nullptr;
  c.area = slot ? __cell_draw_area_of(slot->cell) : nullptr;
  c.draw = c.area ? c.area->current : nullptr;
  c.source = c.draw ? __playerSourceOf(c.draw->stream) : nullptr;
  return c;
}

// Returns widget i of the page's array, or null when the page, its array or the widget is not
// valid. The index i must be one of the slots the page was built with.
gWgt* w(const Ctx& c, int i) { return c.page && c.page->widgets ? gWgtValid(c.page->widgets[i]) : nullptr; }
gWgt* w(gWgt** ws, int i) { return ws ? gWgtValid(ws[i]) : nullptr; }

// Only a valid widget that is shown gets marked for redraw. Invalid or hidden widgets are left as
// they are.
void redraw(gWgt* x) {
  if ((x = gWgtValid(x)) && gWgtShown(x)) gWgtSetState(x, kGwStateRedraw);
}

void setText(gWgt* x, const char* s) {
  if ((x = gWgtValid(x))) gWgtSetText(x, s);
}

// Sets the toggle state without marking a redraw. Callers redraw afterwards, or the page update
// marks the whole window.
void setPressed(gWgt* x, int on) {
  if ((x = gWgtValid(x))) x->pressed = on ? 1 : 0;
}

// Undoes the press of a button whose action was refused. It repaints the button only when it had
// been pressed, so an unpressed button costs nothing.
void released(gWgt* x) {
  if ((x = gWgtValid(x)) && x->pressed) {
    x->pressed = 0;
    redraw(x);
  }
}

// A pause is read from the tick: a restart is pending, and both the saved source and the saved
// target are set.
bool paused() {
  const AppTick& t = tick();
  return t.restart && t.saved.source && t.saved.target;
}
// Playing is read from the tick's atomic source alone. This lets the GUI thread check it while the
// timer thread steps.
bool playingNow() { return tick().source.load() != nullptr; }

void frameShow(gWgt* field, const CellIO* s) {
  // The field's text is replaced only when the source's display mode has a frame text. Otherwise
  // the field keeps its old text.
  char text[261];
  if (__playerFrameText(s, text, sizeof text)) setText(field, text);
}

void boundShow(gWgt* field, const CellIO* s, int32_t frame) {
  char text[261];
  if (__playerBoundText(s, frame, text, sizeof text)) setText(field, text);
}

void stepShow(gWgt* field, int32_t step) {
  // Twelve bytes hold the longest int32 text, "-2147483648" (eleven characters), plus its
  // terminator.
  char text[12];
  std::snprintf(text, sizeof text, "%d", step);
  setText(field, text);
}

void periodShow(gWgt* field, uint32_t period, uint32_t mode) {
  char text[32];
  __playerPeriodText(period, mode, text, sizeof text);
  setText(field, text);
}

// Repaints the slider only when recomputing its extent reports a change, such as after the range
// was edited.
void sliderRefresh(gWgt* slider) {
  if ((slider = gWgtValid(slider)) && wgtRulerExtentUpdate(slider)) redraw(slider);
}

// The slider is repainted when its state check returns a non-negative result, and a negative
// result leaves it as drawn.
void sliderStateRefresh(gWgt* slider) {
  if ((slider = gWgtValid(slider)) && wgtRulerStateCheck(slider) >= 0) redraw(slider);
}

// The start rule: with loop, or a range left to play in the direction of the step.
bool startable(const CellIO* s) {
  const IOInput& i = s->in;
  if (frameGet(i.frameFlags) & kFrameLoop) return true;
  const int32_t first = frameGet(i.firstFrame), last = frameGet(i.lastFrame), cur = frameGet(i.curFrame);
  const int32_t step = frameGet(i.step);
  // The range holds nothing to play, such as first 5 and last 5.
  if (first >= last) return false;
  // Example: first 0, last 10, cur 10 and step 1 give cur < last false, so a forward start at the
  // end is refused. With step -1 the same frame gives cur > first, so a backward start may
  // proceed. A step of 0 is treated as backwards.
  return step > 0 ? cur < last : cur > first;
}

}  // namespace

// ---- slider ----

int32_t __playerSliderState(void* user) {
  // Returns 1 when there is no area, cell, stream or source to play, 2 when the range spans fewer
  // than two frames, and 0 otherwise.
  Ctx c = ctxOf(user);
  if (!c.area || !c.draw || !c.draw->stream || !c.source) return 1;
  // The result is 2 when last minus first is below 1, which covers equal bounds and inverted
  // bounds alike.
  return frameGet(c.source->in.lastFrame) - frameGet(c.source->in.firstFrame) < 1 ? 2 : 0;
}

int __playerSliderSet(void* user, double* v) {
  Ctx c = ctxOf(user);
  if (!c.source || !v) return 0;
  // A negative ratio is clamped to 0 and no seek is reported.
  if (*v < 0.0) {
    *v = 0.0;
    return 0;
  }
  const int32_t first = frameGet(c.source->in.firstFrame);
  const int32_t range = frameGet(c.source->in.lastFrame) - first;
  // The ratio becomes a whole frame offset, and the value is snapped back to that frame's exact
  // ratio. Example: first 10, last 30 and v 0.52 give k = llround(10.4) = 10. v becomes 0.5 and
  // the seek goes to frame 20.
  int64_t k = std::llround(*v * range);
  if (k < 0) k = 0;
  if (k > range) k = range;
  *v = range >= 1 ? static_cast<double>(k) / range : 0.0;
  // Without a running GUI the value is only snapped, and no frame is sought.
  if (!AppGuiRunning.load()) return 0;
  // The slider seek paints only the frame field. The picture itself is rendered afterwards by
  // sliderAfter.
  return __playerSeekSlider(first + static_cast<int32_t>(k), c.source, c.page ? c.page->widgets : nullptr);
}

// Reports the current frame as a ratio of the range. An empty range, or a current frame at or
// before the first, reads as 0. Example: first 10, last 30 and cur 25 give 15 / 20 = 0.75.
void __playerSliderGet(void* user, double* v) {
  Ctx c = ctxOf(user);
  if (!v) return;
  *v = 0.0;
  if (!c.source) return;
  const int32_t first = frameGet(c.source->in.firstFrame);
  const int32_t range = frameGet(c.source->in.lastFrame) - first, offset = frameGet(c.source->in.curFrame) - first;
  if (range >= 1 && offset >= 1) *v = static_cast<double>(offset) / range;
}

namespace {
// The ruler's notify step runs after a value is set, and renders the area's current cell for the
// frame the slider moved to.
void sliderAfter(void* user) { __drawAreaRenderCurrent(ctxOf(user).area); }
}  // namespace

// ---- buttons ----

namespace {
// Unlike the slider path, this seek also renders the draw cell at once. It reads the page's
// widgets, so the context must come from a page.
void seekTo(const Ctx& c, int32_t frame) { __playerSeek(frame, c.source, c.page->widgets, c.draw); }
}  // namespace

// Seeks to the first frame only when the current frame lies after it. Otherwise the press is
// undone. Like every button callback here, it returns 1 whatever happened.
int __cb_player_first(gWgt* b, void* user) {
  Ctx c = ctxOf(user);
  if (c.source && frameGet(c.source->in.curFrame) > frameGet(c.source->in.firstFrame))
    seekTo(c, frameGet(c.source->in.firstFrame));
  else
    released(b);
  return 1;
}

int __cb_player_back(gWgt* b, void* user) {
  Ctx c = ctxOf(user);
  if (c.source) {
    const IOInput& i = c.source->in;
    const int64_t cur = frameGet(i.curFrame), first = frameGet(i.firstFrame);
    // Steps back by the step's magnitude whatever its sign. The 64-bit sums keep a large step from
    // overflowing. Example: first 0, cur 3 and step -5 give to = -2, so the press is undone.
    const int64_t to = cur - std::llabs(int64_t{frameGet(i.step)});
    if (cur > first && to >= first) {
      seekTo(c, static_cast<int32_t>(to));
      return 1;
    }
  }
  released(b);
  return 1;
}

int __cb_player_forward(gWgt* b, void* user) {
  Ctx c = ctxOf(user);
  if (c.source) {
    const IOInput& i = c.source->in;
    const int64_t cur = frameGet(i.curFrame), first = frameGet(i.firstFrame), last = frameGet(i.lastFrame);
    const int64_t to = cur + std::llabs(int64_t{frameGet(i.step)});
    // A step that would pass the last frame is refused, not clamped. Example: last 10, cur 8 and
    // step 3 give 11, so the press is undone.
    if (first < last && cur < last && to <= last) {
      seekTo(c, static_cast<int32_t>(to));
      return 1;
    }
  }
  released(b);
  return 1;
}

int __cb_player_last(gWgt* b, void* user) {
  Ctx c = ctxOf(user);
  if (c.source) {
    const IOInput& i = c.source->in;
    // Jumps to the last frame from any other frame, provided the range is not empty.
    if (frameGet(i.firstFrame) < frameGet(i.lastFrame) && frameGet(i.curFrame) != frameGet(i.lastFrame)) {
      seekTo(c, frameGet(i.lastFrame));
      return 1;
    }
  }
  released(b);
  return 1;
}

int __cb_player_play(gWgt* b, void* user) {
  Ctx c = ctxOf(user);
  // The toggle's new state picks the action: pressed asks for a start, and released asks for a
  // stop with keep = 0.
  if (b->pressed) {
    if (!c.source) {
      // Without a source nothing can play, so the tick's timer is stopped and the press is undone.
      AppTimerStop(&tick(), 0);
      b->pressed = 0;
    } else if (startable(c.source)) {
      // A refused start leaves the toggle up, so it still matches the tick.
      if (!__playerStart(c.draw->stream, c.draw, &tick(), 0)) b->pressed = 0;
    } else {
      b->pressed = 0;
    }
  } else if (!__playerStop(&tick(), 0)) {
    __playerPlayCaptionSet(b);
  }
  // The caption is set from the final pressed state after every branch.
  __playerPlayCaptionSet(b);
  redraw(b);
  return 1;
}

int __cb_player_pause(gWgt* b, void* user) {
  Ctx c = ctxOf(user);
  // A press pauses only a running playback. It stops with keep = 1, and then paused() confirms
  // that the tick kept what a resume needs. If either step fails, the press is undone.
  if (b->pressed) {
    if (!playingNow()) released(b);
    else if (!__playerStop(&tick(), 1) || !paused()) released(b);
    return 1;
  }
  // Releasing the pause acts only when the tick really is paused.
  if (!paused()) return 1;
  if (!c.source) {
    AppTimerStop(&tick(), 0);
  } else if (startable(c.source) && __playerStart(c.draw->stream, c.draw, &tick(), 0)) {
    return 1;
  }
  // When no resume happened the playback is over, so the play toggle is released and recaptioned
  // as well.
  if (gWgt* play = w(c, kPlPlay)) {
    play->pressed = 0;
    __playerPlayCaptionSet(play);
    redraw(play);
  }
  return 1;
}

namespace {
// Sets or clears a frame flag of the source under the lock: the new flags.
uint32_t flagSet(CellIO* s, uint32_t bit, bool on) {
  // The load and the exchange run as one step against other writers, which hold the same lock.
  AppLockGuard lock;
  const uint32_t f = frameGet(s->in.frameFlags);
  const uint32_t n = on ? f | bit : f & ~bit;
  frameSet(s->in.frameFlags, n);
  return n;
}

// Without a source the loop and return toggles edit the tick's default frame flags instead.
void defaultsFlag(uint32_t bit, bool on) {
  uint32_t& f = tick().defaultFrameFlags;
  f = on ? f | bit : f & ~bit;
}
}  // namespace

int __cb_player_loop(gWgt* b, void* user) {
  Ctx c = ctxOf(user);
  // The source's whole new flag word becomes the default, so its other flags carry over as
  // defaults too.
  if (c.source) tick().defaultFrameFlags = flagSet(c.source, kFrameLoop, b->pressed);
  else defaultsFlag(kFrameLoop, b->pressed);
  return 1;
}

int __cb_player_backwards(gWgt* b, void* user) {
  Ctx c = ctxOf(user);
  if (!c.source) {
    released(b);
    __playerDirCaptionSet(b);
    return 1;
  }
  IOInput& i = c.source->in;
  {
    // The flag and the step's sign change under one lock, so a step never sees the new direction
    // with the old sign. flagSet takes AppLock again inside this hold, so the lock must allow
    // re-entry from the same thread.
    AppLockGuard lock;
    flagSet(c.source, kFrameBackwards, b->pressed);
    // The step keeps its magnitude and takes its sign from the toggle. Example: step 3 with the
    // toggle pressed becomes -3.
    const int32_t m = frameGet(i.step) < 0 ? -frameGet(i.step) : frameGet(i.step);
    frameSet(i.step, b->pressed ? -m : m);
  }
  stepShow(w(c, kPlStep), frameGet(i.step));
  redraw(w(c, kPlStep));
  sliderStateRefresh(w(c, kPlSlider));
  __playerDirCaptionSet(b);
  redraw(b);
  return 1;
}

int __cb_player_return(gWgt* b, void* user) {
  Ctx c = ctxOf(user);
  // The source's flag changes only while the GUI runs and the page has a window. Otherwise the
  // default flags take the change.
  if (c.source && AppGuiRunning.load() && c.page->window) {
    const uint32_t f = flagSet(c.source, kFrameReturn, b->pressed);
    // While a source plays the lens stays as its render kind keeps it.
    if (b->pressed && c.area && c.area->lensWidget && c.area->lensWidget->hidden && !playingNow())
      c.area->lensWidget->hidden = 0;
    tick().defaultFrameFlags = f;
  } else {
    defaultsFlag(kFrameReturn, b->pressed);
  }
  return 1;
}

// Turning the step field on makes the requested step the step. Turning it off goes back to single
// frames. In both cases the sign follows the backwards flag.
int __cb_player_stepOn(gWgt* b, void* user) {
  Ctx c = ctxOf(user);
  if (!c.source) {
    released(b);
    return 1;
  }
  IOInput& i = c.source->in;
  gWgt* label = w(c, kPlStepLabel);
  gWgt* field = w(c, kPlStep);
  int32_t magnitude = 1;
  {
    AppLockGuard lock;
    uint32_t f = frameGet(i.frameFlags);
    if (b->pressed) {
      f |= kFrameStepField;
      const int32_t r = frameGet(i.reqStep);
      // A request of 0 counts as 1, and a negative request counts by its magnitude, so -4 gives 4.
      magnitude = r == 0 ? 1 : (r < 0 ? -r : r);
    } else {
      f &= ~kFrameStepField;
    }
    frameSet(i.frameFlags, f);
  }
  // The step field is editable only while this toggle is on.
  if (field) field->active = b->pressed ? 1 : 0;
  if (label) {
    // The step label is enabled only for steps larger than one frame.
    if (b->pressed && magnitude > 1) gWgtEnable(label);
    else gWgtDisable(label);
  }
  const int32_t old = frameGet(i.step);
  // With the backwards flag set, magnitude 4 gives step -4.
  const int32_t step = (frameGet(i.frameFlags) & kFrameBackwards) ? -magnitude : magnitude;
  if (step != old) {
    {
      AppLockGuard lock;
      frameSet(i.step, step);
    }
    stepShow(field, step);
    redraw(field);
    // In time mode the frame text follows the step's magnitude. So it is rewritten only when the
    // magnitude changed, and a change of sign alone leaves it.
    if (frameGet(i.displayMode) == kPlayerShowTime && std::abs(old) != magnitude) {
      frameShow(w(c, kPlFrame), c.source);
      redraw(w(c, kPlFrame));
    }
  }
  return 1;
}

namespace {
// Shared body of the V and L toggles. Without a source, a running GUI or a window for the page, it
// undoes the press and changes nothing.
int renderFlag(gWgt* b, void* user, uint32_t bit) {
  Ctx c = ctxOf(user);
  if (!c.source || !AppGuiRunning.load() || !c.page->window) {
    released(b);
    return 1;
  }
  const uint32_t f = flagSet(c.source, bit, b->pressed);
  // Turning lens-live off during playback hides the lens at once. Turning it on shows the lens
  // again.
  if (bit == kFrameLensLive && c.area && c.area->lensWidget) {
    if (!b->pressed && playingNow()) c.area->lensWidget->hidden = 1;
    if (b->pressed) c.area->lensWidget->hidden = 0;
  }
  // Only a running playback has a step to replace: a start chooses it from the flags anew.
  if (playingNow()) tick().realTick.store(__playerStepFnSelect(tick().mmMode, f));
  return 1;
}
}  // namespace

int __cb_player_valueOn(gWgt* b, void* user) { return renderFlag(b, user, kFrameValueLive); }
int __cb_player_lensOn(gWgt* b, void* user) { return renderFlag(b, user, kFrameLensLive); }

namespace {
// Without a source, the frame, first and last fields show the zero text of the tick's display
// mode.
void fieldsZero(gWgt** ws) {
  for (int i : {kPlFrame, kPlFirstField, kPlLastField}) __playerFieldZero(w(ws, i), tick().rateDisplayMode);
}
}  // namespace

int __cb_player_mode(gWgt* b, void* user) {
  Ctx c = ctxOf(user);
  AppTick& t = tick();
  uint32_t mode;
  // With a source, the mode flips between frames and time. Both the source and the tick's rate
  // mode take the new mode, so the rate read-out matches the source.
  if (c.source) {
    IOInput& i = c.source->in;
    mode = frameGet(i.displayMode) == kPlayerShowFrames ? kPlayerShowTime : kPlayerShowFrames;
    frameSet(i.displayMode, mode);
    frameSet(t.rateDisplayMode, mode);
    t.shownRate = -1;
    periodShow(w(c, kPlPeriod), frameGet(i.period), mode);
    char rate[32];
    // The rate field is rewritten only when __playerRateText says it should be.
    if (__playerRateText(&t, mode, rate, sizeof rate)) setText(w(c, kPlRate), rate);
    frameShow(w(c, kPlFrame), c.source);
    boundShow(w(c, kPlFirstField), c.source, frameGet(i.firstFrame));
    boundShow(w(c, kPlLastField), c.source, frameGet(i.lastFrame));
  } else {
    mode = t.rateDisplayMode == kPlayerShowFrames ? kPlayerShowTime : kPlayerShowFrames;
    t.rateDisplayMode = mode;
    t.shownRate = -1;
    periodShow(w(c, kPlPeriod), t.period, mode);
    __playerRateZero(w(c, kPlRate), mode);
    fieldsZero(c.page->widgets);
  }
  __playerModeCaptionSet(b, mode);
  // Every field whose format depends on the mode is repainted, along with the mode button.
  for (int i : {kPlPeriod, kPlRate, kPlFrame, kPlFirstField, kPlLastField, kPlMode}) redraw(w(c, i));
  return 1;
}

// ---- edit fields ----

int __cb_player_step_edit(gWgt* f, void* user) {
  Ctx c = ctxOf(user);
  // Without a source, the field resets to 1.
  if (!c.source) {
    setText(f, "1");
    return 1;
  }
  int32_t v = 0;
  if (GUIEditValueGetI32(f, &v, 1)) {
    // The requested step may also flip the backwards flag. The direction toggle and the slider
    // state are then brought in line with that flag.
    if (__playerStepRequestSet(c.source, v)) {
      frameShow(w(c, kPlFrame), c.source);
      redraw(w(c, kPlFrame));
      const bool back = (frameGet(c.source->in.frameFlags) & kFrameBackwards) != 0;
      if (gWgt* b = w(c, kPlBackwards); b && (b->pressed != 0) != back) {
        b->pressed = back ? 1 : 0;
        __playerDirCaptionSet(b);
        redraw(b);
        sliderStateRefresh(w(c, kPlSlider));
      }
    }
  }
  // The field always ends by showing the step in force, whether the typed value was taken, changed
  // or unreadable.
  stepShow(f, frameGet(c.source->in.step));
  redraw(f);
  return 1;
}

namespace {
// Reads a typed bound in the source's display mode. Time mode parses "h:m:s:ms" text, and frame
// mode reads an unsigned number. Any other mode reads nothing.
int boundEdit(gWgt* f, void* user, bool last) {
  Ctx c = ctxOf(user);
  if (!c.source) {
    __playerFieldZero(f, tick().rateDisplayMode);
    return 1;
  }
  const uint32_t mode = frameGet(c.source->in.displayMode);
  uint32_t v = 0;
  bool ok = false;
  if (mode == kPlayerShowTime) {
    // A field without text hands the parser an empty string.
    const char* text = f->text.str ? f->text.str.c_str() : "";
    ok = __playerTimeParse(text, &v) != 0;
  } else if (mode == kPlayerShowFrames) {
    ok = GUIEditValueGetU32(f, &v, 1) != 0;
  }
  if (ok) {
    const int r = last ? __playerLastSet(c.source, &v, static_cast<int>(mode))
                       : __playerFirstSet(c.source, &v, static_cast<int>(mode));
    // Result 2 means the new bound passed the current frame. The setter leaves in v the frame that
    // the current frame is moved to.
    if (r == 2) {
      seekTo(c, static_cast<int32_t>(v));
    } else if (r == 1) {
      sliderRefresh(w(c, kPlSlider));
      // The frame field counts from the first frame: a new first one renumbers the frame shown.
      if (!last) {
        frameShow(w(c, kPlFrame), c.source);
        redraw(w(c, kPlFrame));
      }
    }
  }
  // The field is rewritten with the bound in force, so a refused or adjusted value shows what the
  // source holds.
  boundShow(f, c.source, last ? frameGet(c.source->in.lastFrame) : frameGet(c.source->in.firstFrame));
  redraw(f);
  return 1;
}
}  // namespace

int __cb_player_first_edit(gWgt* f, void* user) { return boundEdit(f, user, false); }
int __cb_player_last_edit(gWgt* f, void* user) { return boundEdit(f, user, true); }

// The typed period is read as milliseconds in time mode and as frames per second in frame mode.
// For example, 25 frames per second becomes a 40 ms period.
int __cb_player_period_edit(gWgt* f, void* user) {
  Ctx c = ctxOf(user);
  AppTick& t = tick();
  double v = 0.0;
  const bool ok = GUIEditValueGet(f, &v, 1) != 0;
  if (c.source) {
    IOInput& i = c.source->in;
    const uint32_t mode = frameGet(i.displayMode);
    if (ok) {
      const uint32_t p = __playerPeriodFromValue(v, mode);
      // Nothing is stored or redrawn when the converted period equals the current one.
      if (p != frameGet(i.period)) {
        {
          AppLockGuard lock;
          frameSet(i.period, p);
        }
        if (mode == kPlayerShowTime) {
          // Time codes count the period: the frame's as well as the range's.
          frameShow(w(c, kPlFrame), c.source);
          boundShow(w(c, kPlFirstField), c.source, frameGet(i.firstFrame));
          boundShow(w(c, kPlLastField), c.source, frameGet(i.lastFrame));
          redraw(w(c, kPlFrame));
          redraw(w(c, kPlFirstField));
          redraw(w(c, kPlLastField));
        }
      }
    }
    periodShow(f, frameGet(i.period), mode);
  } else {
    if (ok) {
      const uint32_t p = __playerPeriodFromValue(v, t.rateDisplayMode);
      if (p != t.period) {
        t.period = p;
        // Without a source, a new default period resets the frame and bound fields to their zero
        // texts.
        fieldsZero(c.page->widgets);
      }
    }
    periodShow(f, t.period, t.rateDisplayMode);
  }
  redraw(f);
  return 1;
}

// ---- building ----

namespace {
// A widget of the page in the window's current group: buttons with centred captions, fields
// whose Enter runs the callback.
gWgt* put(gwWindow* win, uint32_t kind, float width, float height, const char* text, gui* page,
          gWgtCallback command) {
  // Buttons get centred captions, edit fields get number alignment, and label boxes get text
  // alignment.
  areapage::Spec spec{.kind = kind, .width = width, .height = height, .text = text ? text : ""};
  if (kind == kGwKindTextButton || kind == kGwKindTextToggle) spec.align = kGwAlignCaption;
  if (kind == kGwKindEdit) spec.align = kGwAlignNumber;
  if (kind == kGwKindLabelBox) spec.align = kGwAlignText;
  const bool field = kind == kGwKindEdit;
  // An edit field gets the callback as its Enter action and no command. Every other kind gets it
  // as its command.
  return areapage::put(win, spec, page, field ? nullptr : command, field ? command : nullptr);
}
}  // namespace

void __playerPlayCaptionSet(gWgt* play) {
  // The play caption switches with the pressed state, so it shows whether playback is on.
  if ((play = gWgtValid(play))) gWgtSetText(play, play->pressed ? kSymPlaying : kSymPlay);
}

void __playerDirCaptionSet(gWgt* b) {
  if ((b = gWgtValid(b))) gWgtSetText(b, b->pressed ? kSymBackwards : kSymForwards);
}

void __playerModeCaptionSet(gWgt* b, uint32_t mode) {
  setText(b, mode == kPlayerShowTime ? "T" : mode == kPlayerShowS ? "S" : "F");
}

// Frame and bound fields show the time zero text in time mode, and "0" otherwise.
void __playerFieldZero(gWgt* field, uint32_t mode) { setText(field, mode == kPlayerShowTime ? kPlayerTimeZero : "0"); }

void __playerRateZero(gWgt* field, uint32_t mode) { setText(field, mode == kPlayerShowTime ? "000" : "00.00"); }

int __playerPageOf(CellDrawArea* area, PlayerPageWidgets* out) {
  guiCtrl* slot = area ? area->gui : nullptr;
  // The group array must reach the player page's fixed slot.
  if (!out || !slot || !slot->groupArray || slot->groupCount <= static_cast<uint32_t>(kPlayerPageSlot)) return 0;
  gui* g = slot->groupArray[kPlayerPageSlot];
  // A page at the slot whose key differs from the area's panel key is not the player page, so 0 is
  // returned.
  if (!g || !g->widgets || g->key != __gui_key(area->panel)) return 0;
  out->page = g;
  out->play = gWgtValid(g->widgets[kPlPlay]);
  out->pause = gWgtValid(g->widgets[kPlPause]);
  out->frame = gWgtValid(g->widgets[kPlFrame]);
  out->rate = gWgtValid(g->widgets[kPlRate]);
  out->slider = gWgtValid(g->widgets[kPlSlider]);
  return 1;
}

void __playerSeek(int32_t frame, CellIO* s, gWgt** ws, CellDraw* d) {
  if (!s) return;
  {
    AppLockGuard lock;
    // Seeking to the frame already shown returns before any change or repaint.
    if (frame == frameGet(s->in.curFrame)) return;
    // The block is cleared in the same locked step as the frame change. So a reader under the lock
    // never sees the new frame with the old block.
    s->fill.block = nullptr;
    frameSet(s->in.curFrame, frame);
  }
  if (ws) {
    gWgt* field = w(ws, kPlFrame);
    frameShow(field, s);
    gWgt* slider = w(ws, kPlSlider);
    const bool moved = slider && wgtRulerExtentUpdate(slider);
    gwWindow* win = field ? field->window : slider ? slider->window : nullptr;
    // The frame field and a moved slider are painted and presented at once, not on the next redraw
    // pass. This needs a running GUI, a drawable window, and a window that can be made current.
    if (win && AppGuiRunning.load() && !(win->state & kGwStateNotDrawable) && gwWindowMakeCurrent(win)) {
      if (field && gWgtShown(field)) gWgtRedrawNow(field);
      if (moved && gWgtShown(slider)) gWgtRedrawNow(slider);
      gwWindowPresent(win);
    }
  }
  // The draw cell is rendered after the read-outs are shown.
  if (d) __drawRenderMain(d);
}

// Moves the frame the same way as __playerSeek and returns 1 when it moved. Only the frame field
// is painted here: the ruler is drawing the slider, and sliderAfter renders the cell.
int __playerSeekSlider(int32_t frame, CellIO* s, gWgt** ws) {
  if (!s) return 0;
  {
    AppLockGuard lock;
    if (frame == frameGet(s->in.curFrame)) return 0;
    s->fill.block = nullptr;
    frameSet(s->in.curFrame, frame);
  }
  if (gWgt* field = w(ws, kPlFrame)) {
    frameShow(field, s);
    if (field->window && AppGuiRunning.load() && !(field->window->state & kGwStateNotDrawable) &&
        gwWindowMakeCurrent(field->window) && gWgtShown(field))
      gWgtRedrawNow(field);
  }
  return 1;
}

void __playerPageCreate(gwWindow* win, gui* g, gWgt** ws) {
  if (!win || !g || !ws) return;
  // A framed page has a group of its own: it stands beside the mode page.
  gui* mode = __drawAreaPage(__drawAreaOfPage(g), kPageMode);
  // The page moves beside the mode page only when both share the window but have different groups,
  // and only while its own group has no rows yet. The placement therefore happens before the first
  // widget is added.
  if (mode && g->group && mode->group && mode->group != g->group && mode->window == win && !g->group->rows.first) {
    g->group->x = mode->x + mode->width + 2.0f;
    g->group->y = mode->group->y;
  }
  gwGrpFlagsSet(win, kGwGrpHorizontal | kGwGrpNextBelow);
  __gui_frame_margins_set(g->group, areapage::kMarginsLeft);
  gwGrpSpacingXSet(win, 2.0f);
  gwGrpSpacingYSet(win, 1.0f);
  // Rows stack upwards: the last row first.
  ws[kPlStep] = put(win, kGwKindEdit, 35.0f, areapage::kRow, "1", g, __cb_player_step_edit);
  ws[kPlFirstField] = put(win, kGwKindEdit, 66.0f, areapage::kRow, "0", g, __cb_player_first_edit);
  ws[kPlLastField] = put(win, kGwKindEdit, 66.0f, areapage::kRow, "0", g, __cb_player_last_edit);
  ws[kPlPeriod] = put(win, kGwKindEdit, 35.0f, areapage::kRow, "000.00", g, __cb_player_period_edit);
  // This button is built without a callback, so pressing it runs nothing.
  ws[kPlStar] = put(win, kGwKindTextButton, 10.0f, areapage::kRow, "*", g, nullptr);
  gwGrpRowEnd(win);

  ws[kPlStepOn] = put(win, kGwKindTextToggle, 35.0f, areapage::kRow, "Step", g, __cb_player_stepOn);
  // The step label has no callback, and step callbacks enable or disable it by the step's
  // magnitude.
  ws[kPlStepLabel] = put(win, kGwKindTextButton, 22.0f, areapage::kRow, "-+-", g, nullptr);
  ws[kPlValueOn] = put(win, kGwKindTextToggle, 22.0f, areapage::kRow, "V", g, __cb_player_valueOn);
  ws[kPlLensOn] = put(win, kGwKindTextToggle, 22.0f, areapage::kRow, "L", g, __cb_player_lensOn);
  ws[kPlFrame] = put(win, kGwKindLabelBox, 66.0f, areapage::kRow, kPlayerTimeZero, g, nullptr);
  ws[kPlRate] = put(win, kGwKindLabelBox, 35.0f, areapage::kRow, "00.00 ", g, nullptr);
  // The mode button is 14 high instead of the row height.
  ws[kPlMode] = put(win, kGwKindTextButton, 10.0f, 14.0f, "F", g, __cb_player_mode);
  gwGrpRowEnd(win);

  // The ruler calls these with the page as user data, so the slider callbacks find their source
  // through ctxOf, like the buttons do.
  wgtRulerData r;
  r.state = __playerSliderState;
  r.set = __playerSliderSet;
  r.get = __playerSliderGet;
  r.notify = sliderAfter;
  r.user = g;
  const float width = g->width > kSliderMinWidth ? g->width : kSliderMinWidth;
  const float size[2] = {width, kSliderHeight};
  ws[kPlSlider] = wgtRulerCreate(win, &r, size);
  gwGrpRowEnd(win);

  ws[kPlFirst] = put(win, kGwKindTextButton, 22.0f, areapage::kRow, kSymFirst, g, __cb_player_first);
  ws[kPlBack] = put(win, kGwKindTextButton, 22.0f, areapage::kRow, kSymBack, g, __cb_player_back);
  ws[kPlPlay] = put(win, kGwKindTextToggle, 22.0f, areapage::kRow, kSymPlay, g, __cb_player_play);
  ws[kPlPause] = put(win, kGwKindTextToggle, 22.0f, areapage::kRow, kSymPause, g, __cb_player_pause);
  ws[kPlForward] = put(win, kGwKindTextButton, 22.0f, areapage::kRow, kSymForward, g, __cb_player_forward);
  ws[kPlLast] = put(win, kGwKindTextButton, 22.0f, areapage::kRow, kSymLast, g, __cb_player_last);
  ws[kPlSeparator] = put(win, kGwKindPushButtonBox, 2.0f, areapage::kRow, nullptr, g, nullptr);
  ws[kPlLoop] = put(win, kGwKindTextToggle, 22.0f, areapage::kRow, kSymLoop, g, __cb_player_loop);
  ws[kPlBackwards] = put(win, kGwKindTextToggle, 22.0f, areapage::kRow, kSymForwards, g, __cb_player_backwards);
  ws[kPlReturn] = put(win, kGwKindTextToggle, 22.0f, areapage::kRow, kSymReturn, g, __cb_player_return);
  // The indicator toggle has no callback, so pressing it changes only its own state.
  ws[kPlIndicator] = put(win, kGwKindTextToggle, 10.0f, areapage::kRow, kSymIndicator, g, nullptr);
  gwGrpRowEnd(win);
}

void __playerPageUpdate(gwWindow*, guiCtrl* slot, gui* g, int32_t message) {
  if (!g || !g->widgets) return;
  gWgt** ws = g->widgets;
  CellDrawArea* area = slot ? __cell_draw_area_of(slot->cell) : nullptr;
  CellDraw* d = area ? area->current : nullptr;
  // A look-up message, or an area without a current cell, shows the defaults as if there were no
  // source.
  CellIO* s = message == kPanelLookUp || !d ? nullptr : __playerSourceOf(d->stream);
  AppTick& t = tick();
  // Play shows pressed while playing or paused, and pause shows pressed only while paused.
  setPressed(w(ws, kPlPlay), playingNow() || paused());
  __playerPlayCaptionSet(w(ws, kPlPlay));
  setPressed(w(ws, kPlPause), paused());
  if (!s) {
    periodShow(w(ws, kPlPeriod), t.period, t.rateDisplayMode);
    __playerRateZero(w(ws, kPlRate), t.rateDisplayMode);
    setText(w(ws, kPlStep), "1");
    if (gWgt* f = w(ws, kPlStep)) f->active = 0;
    for (int i : {kPlValueOn, kPlLensOn, kPlStepOn}) setPressed(w(ws, i), 0);
    __playerModeCaptionSet(w(ws, kPlMode), t.rateDisplayMode);
    fieldsZero(ws);
    // Without a source, loop and return show the tick's default flags. Backwards always shows
    // forwards.
    setPressed(w(ws, kPlLoop), t.defaultFrameFlags & kFrameLoop);
    setPressed(w(ws, kPlBackwards), 0);
    __playerDirCaptionSet(w(ws, kPlBackwards));
    setPressed(w(ws, kPlReturn), t.defaultFrameFlags & kFrameReturn);
  } else {
    const IOInput& i = s->in;
    const uint32_t flags = frameGet(i.frameFlags), mode = frameGet(i.displayMode);
    const int32_t step = frameGet(i.step);
    periodShow(w(ws, kPlPeriod), frameGet(i.period), mode);
    __playerRateZero(w(ws, kPlRate), mode);
    stepShow(w(ws, kPlStep), step);
    if (gWgt* f = w(ws, kPlStep)) f->active = (flags & kFrameStepField) ? 1 : 0;
    setPressed(w(ws, kPlValueOn), flags & kFrameValueLive);
    setPressed(w(ws, kPlLensOn), flags & kFrameLensLive);
    setPressed(w(ws, kPlStepOn), flags & kFrameStepField);
    if (gWgt* label = w(ws, kPlStepLabel)) {
      // The step label is enabled only when the step field is on and the step is larger than 1.
      if ((flags & kFrameStepField) && std::abs(step) > 1) gWgtEnable(label);
      else gWgtDisable(label);
    }
    boundShow(w(ws, kPlFirstField), s, frameGet(i.firstFrame));
    boundShow(w(ws, kPlLastField), s, frameGet(i.lastFrame));
    frameShow(w(ws, kPlFrame), s);
    setPressed(w(ws, kPlLoop), flags & kFrameLoop);
    setPressed(w(ws, kPlBackwards), flags & kFrameBackwards);
    setPressed(w(ws, kPlReturn), flags & kFrameReturn);
    __playerDirCaptionSet(w(ws, kPlBackwards));
    __playerModeCaptionSet(w(ws, kPlMode), mode);
  }
  // The slider's state and extent are brought up to date without redraw marks of their own.
  if (gWgt* slider = w(ws, kPlSlider)) {
    wgtRulerStateCheck(slider);
    wgtRulerExtentUpdate(slider);
  }
  // Marking the window for redraw covers the slider and every text set above, none of which was
  // marked one by one.
  if (g->window) gwWindowRedrawPending(g->window);
}

void __playerPageRefresh(CellDrawArea* area) {
  PlayerPageWidgets p;
  // Does nothing without a running GUI or a player page, and otherwise runs the page update with
  // message 0.
  if (!AppGuiRunning.load() || !__playerPageOf(area, &p)) return;
  __playerPageUpdate(p.page->window, area->gui, p.page, 0);
}
