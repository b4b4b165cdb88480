// Slider operations: one core over the three value families, which differ in the value's type,
// in rounding (the integer family rounds and may snap the thumb to the value's pixel) and in
// the smallest change that counts.
#include "gw/slider.h"

#include <algorithm>
#include <cmath>

#include "gw/input.h"
#include "gw/wclass.h"
#include "gw/window.h"
#include "util/numconv.h"

// Runs sliders of three value families over one set of operations by widening every value to a
// double and narrowing it back with put. A slider is the head of a widget chain, its track, and
// the next widget in the chain is its thumb. Pointer input on track or thumb reaches gwSliderDrag,
// which picks the family's drag through kFamilyOps; drag turns the pointer into a thumb position,
// moveTo turns that position into a value, and notify runs the slider's command when the value
// changes. The control entry reads and writes value, range, fraction, callback and flags, and
// places the thumb for the value afterwards. Each family also remembers in shared gMemory the last
// range and fraction set, which a slider without a thumb takes up on setup.
static int gwSliderDrag(gWgt* s);

namespace {

enum Family { kInt = 0, kFloat = 1, kDouble = 2 };

// What every slider of a family set last: the range and the fraction.
struct FamilyMemory {
  double lo = 0.0, hi = 100.0, fraction = 0.0;
};
// Indexed by Family and shared by every slider of that family.
FamilyMemory gMemory[3];

// Integers compare exactly; the float families count a difference below these values as no change.
constexpr double kThreshold[3] = {0.0, 1e-37, 1e-307};
constexpr uint32_t kValueType[3] = {kGwSliderInt, kGwSliderFloat, kGwSliderDouble};
// The first type code of each family's pair; the control entry accepts it and the next two, e.g.
// 21 to 23 for integers.
constexpr uint32_t kPairType[3] = {kGwSliderIntPair, kGwSliderFloatPair, kGwSliderDoublePair};

Family familyOf(const gWgt* s) {
  // Any kind other than the float and double ones counts as integer.
  switch (s->kind) {
    case kGwSliderH2:
    case kGwSliderV2:
      return kFloat;
    case kGwSliderH3:
    case kGwSliderV3:
      return kDouble;
    default:
      return kInt;
  }
}

bool vertical(const gWgt* s) { return s->kind >= kGwSliderV1 && s->kind <= kGwSliderV3; }

// A horizontal slider anchored right, and a vertical one not anchored top, count from the far end.
bool reversed(const gWgt* s) {
  return vertical(s) ? !(s->style & kGwSelectorTop) : (s->style & kGwSelectorRight) != 0;
}

double get(const gWgtValue& v, Family f) { return f == kInt ? v.i32 : f == kFloat ? double(v.f32) : v.f64; }

void put(gWgtValue& v, Family f, double x) {
  if (f == kInt) v.i32 = satRoundEven<int32_t>(x);
  else if (f == kFloat) v.f32 = float(x);
  else v.f64 = x;
}

double vmin(const gWgt* s) { return get(s->lower, familyOf(s)); }
double vmax(const gWgt* s) { return get(s->upper, familyOf(s)); }
double vcur(const gWgt* s) { return get(s->value, familyOf(s)); }

bool same(Family f, double a, double b) { return f == kInt ? a == b : std::fabs(a - b) < kThreshold[f]; }

struct Axis {
  float pos, size, thumbPos, thumbSize;
};

Axis axisOf(const gWgt* s, const gWgt* t) {
  // Vertical sliders measure along y and height, horizontal ones along x and width.
  if (vertical(s)) return {s->y, s->h, t->y, t->h};
  return {s->x, s->w, t->x, t->w};
}

void thumbTo(gWgt* s, gWgt* t, float at) {
  const float d = at - (vertical(s) ? t->y : t->x);
  // The thumb moves only along the slider's axis.
  if (d != 0.0f) gWgtShift(t, vertical(s) ? 0.0f : d, vertical(s) ? d : 0.0f);
}

void notify(gWgt* s) {
  // The command runs only when one is set and the slider's window has a platform window.
  if (s->command && s->window && s->window->hwnd) gwCallbackRun(s->window, s, s->command);
}

// The thumb's place for a value.
float placeOf(const gWgt* s, const gWgt* t, double value) {
  const Axis a = axisOf(s, t);
  // lo and hi are the extreme positions of the thumb's leading edge, len the travel between them,
  // e.g. position 0, size 100 and thumb 10 give 3, 87 and 84.
  const float lo = a.pos + kGwSliderEnd, hi = a.pos - kGwSliderEnd + a.size - a.thumbSize;
  const float len = a.size - 2.0f * kGwSliderEnd - a.thumbSize;
  const double mn = vmin(s), mx = vmax(s);
  const bool rev = reversed(s);
  if (value <= mn) return rev ? hi : lo;
  if (value >= mx) return rev ? lo : hi;
  const double frac = (value - mn) / (mx - mn);
  // Value 50 in 0..100 with len 84 gives 45 either way; the forward placement rounds to a whole
  // pixel, the reversed one is not rounded.
  if (rev) return lo + float(double(len) * (1.0 - frac));
  return lo + float(std::nearbyint(frac * double(len)));
}

// Moves the thumb to a position on the track; the value follows. Returns whether anything changed.
int moveTo(gWgt* s, float t) {
  gWgt* th = gwSliderThumb(s);
  if (!th) return 0;
  const Family f = familyOf(s);
  const Axis a = axisOf(s, th);
  const float lo = a.pos + kGwSliderEnd, hi = a.pos - kGwSliderEnd + a.size - a.thumbSize;
  const double mn = vmin(s), mx = vmax(s);
  const bool rev = reversed(s);
  double value;
  // A position past either end pins the thumb there and the value to that end's bound.
  if (t <= lo) {
    t = lo;
    value = rev ? mx : mn;
  } else if (t >= hi) {
    t = hi;
    value = rev ? mn : mx;
  } else {
    // Value units per pixel of travel, e.g. range 0..100 over 84 pixels gives about 1.19.
    const double scale = (mx - mn) / double(a.size - 2.0f * kGwSliderEnd - a.thumbSize);
    const double v = double(t - kGwSliderEnd - a.pos) * scale;
    if (f != kInt) {
      value = rev ? mx - v : mn + v;
    } else if (scale > 1.0 || !(th->flags & kGwThumbSnap)) {
      value = rev ? mx - std::nearbyint(v) : mn + std::nearbyint(v);
    } else {
      // Snapping rounds up when moving forward and truncates when moving back, then puts the thumb
      // on the value's own pixel: range 0..10 over 84 pixels, a forward move to 23 gives v 2.38,
      // value 3, and thumb 3 plus 25, which is 28.
      const double r = t - a.thumbPos >= 0.0f ? std::nearbyint(v + 0.5) : std::trunc(v);
      value = rev ? mx - r : mn + r;
      // The value's own pixel, counted from the end that holds the minimum (the far end of a
      // reversed slider) and rounded, unlike the placing by value.
      if (rev ? value <= mn : value >= mx) t = hi;
      else if (rev ? value < mx : value > mn) t = lo + float(std::nearbyint((rev ? mx - value : value - mn) / scale));
      else t = lo;
    }
  }
  const float oldPos = a.thumbPos;
  // An unchanged value moves only the thumb, reports whether it moved, and runs no command.
  if (same(f, value, vcur(s))) {
    thumbTo(s, th, t);
    return t != oldPos;
  }
  thumbTo(s, th, t);
  put(s->value, f, value);
  notify(s);
  return 1;
}

int drag(gWgt* s) {
  gWgt* th = gwSliderThumb(s);
  if (!th) return 0;
  // The pointer event's position in the slider's window (the press or move that drags it).
  const int32_t pt[2] = {gwInput().x, gwInput().y};
  // The thumb is centred on the pointer's coordinate along the slider's axis.
  float c = float(vertical(s) ? pt[1] : pt[0]);
  if (reversed(s)) c = float(vertical(s) ? s->window->height : s->window->width) - c;
  const float size = vertical(s) ? th->h : th->w;
  // The thumb follows the pointer on the screen too. It stands out of the track, whose own redraw
  // would leave its old place behind: the window is drawn again (unless the callback closed it).
  gwWindow* win = s->window;
  // The window is redrawn only when something changed and it still exists after the command ran.
  if (moveTo(s, c - 0.5f * size) && gwWindowFromHandle(win) && gwWindowMakeCurrentIfDrawable(win)) {
    gwWindowPaint(win);
    gwWindowPresent(win);
  }
  return 1;
}

int place(gWgt* s, double value) {
  gWgt* th = gwSliderThumb(s);
  if (!th) return 0;
  const float at = placeOf(s, th, value), old = vertical(s) ? th->y : th->x;
  thumbTo(s, th, at);
  // Reports whether the thumb moved.
  return at != old;
}

double fraction(const gWgt* s) {
  const double mn = vmin(s), mx = vmax(s), v = vcur(s);
  if (v <= mn) return 0.0;
  if (v >= mx) return 1.0;
  return (v - mn) / (mx - mn);
}

double setFraction(gWgt* s, double f) {
  const double mn = vmin(s), mx = vmax(s);
  // Ends are exact; in between, the offset is rounded to a whole number in every family, e.g.
  // range 0..200 and 0.25 give 50.
  const double v = f == 0.0 ? mn : f == 1.0 ? mx : mn + std::nearbyint((mx - mn) * f);
  put(s->value, familyOf(s), v);
  return vcur(s);
}

// Equal bounds make the slider and thumb inactive with the value at the bound. The family
// remembers the bounds that were set (a new minimum leaves the remembered maximum alone).
void rangeChanged(gWgt* s, bool lowSet, bool highSet) {
  const Family f = familyOf(s);
  gWgt* th = gwSliderThumb(s);
  if (lowSet) gMemory[f].lo = vmin(s);
  if (highSet) gMemory[f].hi = vmax(s);
  if (same(f, vmin(s), vmax(s))) {
    s->value = s->lower;
    s->active = 0;
    if (th) th->active = 0;
  } else {
    s->active = 1;
    if (th) th->active = 1;
  }
  // The thumb is placed again for the value, which may now lie at a new bound.
  place(s, vcur(s));
}

double argOf(const gwSliderValue* v) {
  // Any type other than float or double is read as the integer member.
  return v->type == kGwSliderFloat ? double(v->f) : v->type == kGwSliderDouble ? v->d : double(v->i);
}

int control(gWgt* s, int code, gwSliderValue* v) {
  if (!s) return 0;
  const Family f = familyOf(s);
  gWgt* th = gwSliderThumb(s);
  const bool pairOk = v && v->type >= kPairType[f] && v->type <= kPairType[f] + 2;
  const bool valueOk = v && v->type == kValueType[f];
  auto pairOut = [&](double a, double b) {
    // Integer pairs and values are truncated when written out.
    if (f == kInt) v->ip[0] = int32_t(a), v->ip[1] = int32_t(b);
    else if (f == kFloat) v->fp[0] = float(a), v->fp[1] = float(b);
    else v->dp[0] = a, v->dp[1] = b;
  };
  auto valueOut = [&](double x) {
    if (f == kInt) v->i = int32_t(x);
    else if (f == kFloat) v->f = float(x);
    else v->d = x;
  };
  switch (code) {
    case kGwSliderGetValue:
    case kGwSliderGetMin:
    case kGwSliderGetMax:
      // Reads need the family's exact value type.
      if (!valueOk) return 0;
      valueOut(code == kGwSliderGetValue ? vcur(s) : code == kGwSliderGetMin ? vmin(s) : vmax(s));
      return 1;
    case kGwSliderGetRange:
      if (!pairOk) return 0;
      pairOut(vmin(s), vmax(s));
      return 1;
    case kGwSliderSetup:
      // Setup takes no argument.
      if (v) return 0;
      if (th) {
        const float len = vertical(s) ? s->h : s->w, tl = vertical(s) ? th->h : th->w;
        // When the track leaves no travel for the thumb, it grows to 7 pixels plus track and thumb
        // length, e.g. track 10 and thumb 10 become 27 and the outer size grows by 17.
        if (len - 2.0f * kGwSliderEnd - tl <= 0.0f) {
          const float grown = 7.0f + len + tl;
          (vertical(s) ? s->outerH : s->outerW) += grown - len;
          (vertical(s) ? s->h : s->w) = grown;
        }
        th->active = same(f, vmin(s), vmax(s)) ? 0 : 1;
        // The thumb stands across the track, centred on it: taller than the track, it failed the
        // fit test of the track's layout, which has no say over it.
        th->visible = 1;
        // The thumb is centred across the track, rounded down to a whole pixel.
        if (vertical(s))
          gWgtShift(th, std::floor(s->x + (s->outerW - th->outerW) * 0.5f) - th->x, 0.0f);
        else
          gWgtShift(th, 0.0f, std::floor(s->y + (s->outerH - th->outerH) * 0.5f) - th->y);
        place(s, vcur(s));
      } else {
        // A slider without a thumb takes its family's remembered range and fraction.
        put(s->lower, f, gMemory[f].lo);
        put(s->upper, f, gMemory[f].hi);
        if (same(f, vmin(s), vmax(s))) {
          s->active = 0;
          s->value = s->lower;
        } else {
          setFraction(s, gMemory[f].fraction);
        }
      }
      return 1;
    case kGwSliderCallback:
      if (!v || v->type != kGwSliderRoutine) return 0;
      s->command = v->fn;
      // A null routine clears the command but leaves interactive set.
      if (s->command) s->interactive = 1;
      return 1;
    case kGwSliderSet: {
      // An empty range refuses every set.
      if (!v || same(f, vmin(s), vmax(s))) return 0;
      const double before = vcur(s);
      if (f == kInt && v->type == kGwSliderInt) {
        // An integer set on the integer family is clamped to the range.
        put(s->value, f, std::clamp(double(v->i), vmin(s), vmax(s)));
      } else if (f != kInt && valueOk) {
        const double x = std::clamp(argOf(v), vmin(s), vmax(s));
        // A float or double set on its own family is clamped and refused when it equals the
        // current value.
        if (same(f, x, before)) return 0;
        put(s->value, f, x);
      } else if ((f == kInt && (v->type == kGwSliderFloat || v->type == kGwSliderDouble)) ||
                 (f != kInt && v->type == kGwSliderInt)) {
        // A cross-family type sets by fraction: a float or double on the integer family is a 0..1
        // fraction, an integer on the float families a percentage, e.g. 25 gives 0.25.
        const double fr = std::clamp(f == kInt ? argOf(v) : argOf(v) * 0.01, 0.0, 1.0);
        if (std::fabs(fr - fraction(s)) < 1e-307) return 0;
        setFraction(s, fr);
      } else {
        return 0;
      }
      // Nothing changed: no placement and no command.
      if (same(f, vcur(s), before)) return 0;
      place(s, vcur(s));
      notify(s);
      return 1;
    }
    case kGwSliderSetFraction: {
      if (!v || same(f, vmin(s), vmax(s))) return 0;
      double fr;
      if (v->type == kGwSliderFloat || v->type == kGwSliderDouble) fr = argOf(v);
      else if (v->type == kGwSliderInt) fr = double(v->i) * 0.01;
      else return 0;
      fr = std::clamp(fr, 0.0, 1.0);
      // The new fraction is compared with and stored into the family's memory, not the slider's
      // own fraction; no command runs.
      if (fr == gMemory[f].fraction) return 0;
      gMemory[f].fraction = fr;
      setFraction(s, fr);
      place(s, vcur(s));
      return 1;
    }
    case kGwSliderSetMin:
    case kGwSliderSetMax:
      if (!valueOk) return 0;
      // A new minimum is capped at the current maximum and a new maximum raised to the current
      // minimum, so the range never inverts.
      if (code == kGwSliderSetMin) put(s->lower, f, std::min(argOf(v), vmax(s)));
      else put(s->upper, f, std::max(argOf(v), vmin(s)));
      rangeChanged(s, code == kGwSliderSetMin, code == kGwSliderSetMax);
      return 1;
    case kGwSliderSetRange: {
      if (!pairOk) return 0;
      double a, b;
      if (f == kInt) a = v->ip[0], b = v->ip[1];
      else if (f == kFloat) a = v->fp[0], b = v->fp[1];
      else a = v->dp[0], b = v->dp[1];
      // The pair may come in either order.
      put(s->lower, f, std::min(a, b));
      put(s->upper, f, std::max(a, b));
      rangeChanged(s, true, true);
      return 1;
    }
    case kGwSliderFlags:
      if (!v || v->type != kGwSliderInt || !th) return 0;
      // Bit 0x8 sets or clears Controlled, bit 0x100 Snap.
      th->flags = (v->i & 0x8) ? th->flags | kGwThumbControlled : th->flags & ~kGwThumbControlled;
      th->flags = (v->i & 0x100) ? th->flags | kGwThumbSnap : th->flags & ~kGwThumbSnap;
      return 1;
    case kGwSliderActive:
      if (!v || (v->type != kGwSliderFlag && v->type != kGwSliderInt)) return 0;
      s->active = v->i ? 1 : 0;
      if (th) th->active = s->active;
      return 1;
    default:
      return 0;
  }
}

gWgt* sliderOf(gWgt* w) {
  if (!w) return nullptr;
  gWgt* head = gWgtChainHead(w);
  // Only a chain whose head has a slider kind, 0x3C to 0x41, counts.
  return head && head->kind >= kGwSliderV1 && head->kind <= kGwSliderH3 ? head : nullptr;
}

// A press on the track moves the thumb there and starts dragging it from the track.
int trackPress(gWgt* w, void*) {
  if (gWgt* s = sliderOf(w)) gwSliderDrag(s);
  return 0;
}

void sliderMouse(gWgt* w, const int32_t*) {
  if (gWgt* s = sliderOf(w)) gwSliderDrag(s);
}

}  // namespace

// Tracks also react to a press; thumbs only to the mouse handler.
const gwClassOps kGwSliderTrackOps{sliderMouse, trackPress, nullptr};
const gwClassOps kGwSliderThumbOps{sliderMouse, nullptr, nullptr};

// The thumb is the next widget in the slider's chain.
gWgt* gwSliderThumb(const gWgt* s) { return s ? s->chainNext : nullptr; }
double gwSliderValueGet(const gWgt* s) { return s ? vcur(s) : 0.0; }

namespace {

// Each family's own entries, as its classes (horizontal and vertical) name them.
struct FamilyOps {
  uint32_t horizontal, vertical;
  int (*drag)(gWgt*);
  int (*control)(gWgt*, int, gwSliderValue*);
};
// Each family's horizontal and vertical kinds map to the same drag and control.
constexpr FamilyOps kFamilyOps[] = {
    {.horizontal = kGwSliderH1, .vertical = kGwSliderV1, .drag = gwSliderDragI, .control = gwSliderControlI},
    {.horizontal = kGwSliderH2, .vertical = kGwSliderV2, .drag = gwSliderDragF, .control = gwSliderControlF},
    {.horizontal = kGwSliderH3, .vertical = kGwSliderV3, .drag = gwSliderDragD, .control = gwSliderControlD},
};

const FamilyOps* opsOf(const gWgt* s) {
  for (const FamilyOps& f : kFamilyOps)
    if (s && (s->kind == f.horizontal || s->kind == f.vertical)) return &f;
  return nullptr;
}

}  // namespace

static int gwSliderDrag(gWgt* s) {
  const FamilyOps* f = opsOf(s);
  // Widgets of other kinds are not dragged and give 0.
  return f ? f->drag(s) : 0;
}

int gwSliderControl(gWgt* s, int code, gwSliderValue* v) {
  const FamilyOps* f = opsOf(s);
  return f ? f->control(s, code, v) : 0;
}

int gwSliderDragI(gWgt* s) { return drag(s); }
int gwSliderMoveToI(gWgt* s, float pos) { return moveTo(s, pos); }
// The integer value is widened to a double for the placing.
int gwSliderThumbPlaceI(gWgt* s, int32_t value) { return place(s, value); }
int32_t gwSliderSetFractionI(gWgt* s, double f) { return int32_t(setFraction(s, f)); }
double gwSliderFractionI(const gWgt* s) { return fraction(s); }
int gwSliderControlI(gWgt* s, int code, gwSliderValue* v) { return control(s, code, v); }

int gwSliderDragF(gWgt* s) { return drag(s); }
int gwSliderMoveToF(gWgt* s, float pos) { return moveTo(s, pos); }
int gwSliderThumbPlaceF(gWgt* s, float value) { return place(s, value); }
float gwSliderSetFractionF(gWgt* s, double f) { return float(setFraction(s, f)); }
double gwSliderFractionF(const gWgt* s) { return fraction(s); }
int gwSliderControlF(gWgt* s, int code, gwSliderValue* v) { return control(s, code, v); }

int gwSliderDragD(gWgt* s) { return drag(s); }
int gwSliderMoveToD(gWgt* s, float pos) { return moveTo(s, pos); }
int gwSliderThumbPlaceD(gWgt* s, double value) { return place(s, value); }
double gwSliderSetFractionD(gWgt* s, double f) { return setFraction(s, f); }
int gwSliderControlD(gWgt* s, int code, gwSliderValue* v) { return control(s, code, v); }
