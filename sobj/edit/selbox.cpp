// The select box of a set: its placement around the current object, the resize and rotate
// handles with their cursors, the pivot, the centre handle and the band-width label, and the
// steps of the set's mode word.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sobj/edit/edit_internal.h"

using namespace sobjedit;

namespace {

// Boxes with a side smaller than kSmall in magnitude get a fixed frame of kMinFrame on that axis
// instead of one padded around the box.
constexpr float kSmall = 18.0f;
constexpr float kMinFrame = 25.0f;

gWgt* centreHandle(SobjSet* s) { return s->selBox[kSobjSelBoxCentre]; }

// Null widgets are skipped, so callers can pass select-box parts that were never made without
// checking them.
void place(gWgt* w, float x, float y) {
  if (w) E().place(w, x, y);
}

void dragFlags(gWgt* w, uint32_t f) {
  if (w) E().dragFlags(w, f);
}

// The set's own label mode wins when it is non-zero; otherwise the object's inherited value
// decides.
int labelModeOf(const SobjSet* s, const SobjRecord* o) {
  return s->labelMode ? s->labelMode : static_cast<int>(o->inherited);
}

// The label is made visible before __sobj_centre_place runs, because that call only moves the
// label when it is already visible. The text is widthLess1 in decimal, and 11 bytes hold the 10
// digits of any uint32_t plus the terminator.
void showLabel(SobjSet* s, SobjRecord* o) {
  gWgt* label = s->selBox[kSobjSelBoxLabel];
  if (!label) return;
  setVisible(label, 1);
  __sobj_centre_place(s, o);
  char text[11];
  std::snprintf(text, sizeof text, "%u", o->bandStyle.widthLess1);
  E().labelText(label, text);
  E().redraw(label);
}

void paintNow(SobjSet* s) {
  if (s->owner) H().paintNow(s->owner);
}

}  // namespace

// Builds the frame rectangle, the eight handle positions and the box centre for an image box moved
// by the layer origin. A side of at least kSmall is padded outward by 10 at its start, and a
// smaller side gets a fixed kMinFrame frame centred on the box. Signs are kept, so a negative size
// gives a frame that extends the same way. Example: x=100, w=40 gives X=90, W=61; x=100, w=10
// gives W=25 and X=floor(100-7.5)=92.
void __sobj_selbox_geometry(const double box[4], const int32_t origin[2], SobjSelBoxPlace* out) {
  const double x = box[0] + origin[0], y = box[1] + origin[1], w = box[2], h = box[3];
  double X, Y, W, H;
  if (std::fabs(w) >= kSmall) {
    W = w < 0 ? w - 21 : w + 21;
    X = w < 0 ? x + 10 : x - 10;
  } else {
    W = w < 0 ? -kMinFrame : kMinFrame;
    X = std::floor(x + (w - W) * 0.5);
  }
  if (std::fabs(h) >= kSmall) {
    H = h < 0 ? h - 21 : h + 20;
    Y = h < 0 ? y + 10 : y - 10;
  } else {
    H = h < 0 ? -kMinFrame : kMinFrame;
    Y = std::floor(y + (h - H) * 0.5);
  }
  out->x = static_cast<float>(X);
  out->y = static_cast<float>(Y);
  out->w = static_cast<float>(W);
  out->h = static_cast<float>(H);
  // Handles are 6 wide. xm and ym centre a handle on the frame's midlines, while xl/xr and yb/yt
  // put it on the frame's edges, shifted back by 3 and 4. The table order is x-mid on the low-y
  // edge, x-mid on the high-y edge, y-mid on the left, y-mid on the right, then the four corners.
  // This matches the handle ids 529 upward as __sobj_selbox_place indexes them.
  const float xm = static_cast<float>(X + (W - 6) * 0.5), ym = static_cast<float>(Y + (H - 6) * 0.5);
  const float xl = static_cast<float>(X - 3), xr = static_cast<float>(X - 3 + W);
  const float yb = static_cast<float>(Y - 4), yt = static_cast<float>(Y - 4 + H);
  const float pos[8][2] = {{xm, yb}, {xm, yt}, {xl, ym}, {xr, ym}, {xl, yb}, {xr, yb}, {xl, yt}, {xr, yt}};
  std::memcpy(out->handle, pos, sizeof pos);
  // The centre is that of the box itself, not of the padded frame.
  out->centre[0] = static_cast<float>(x + 0.5 * w);
  out->centre[1] = static_cast<float>(y + 0.5 * h);
}

// Ids 529 and 530 sit at x-mid on a horizontal edge, so they resize vertically; 531 and 532 resize
// horizontally. Corners 533 and 536 lie on one diagonal and 534 and 535 on the other. When w and h
// have opposite signs the box is mirrored on one axis, so the two diagonals swap cursors.
int __sobj_handle_cursor(uint32_t id, float w, float h) {
  if (id == 529 || id == 530) return kSobjCursorVert;
  if (id == 531 || id == 532) return kSobjCursorHorz;
  const bool same = (w >= 0) == (h >= 0);
  const bool main = id == 533 || id == 536;
  return main == same ? kSobjCursorDiagTL : kSobjCursorDiagTR;
}

int __sobj_rotate_cursor(double dx, double dy) {
  const double r = std::sqrt(dx * dx + dy * dy);
  // A handle on the pivot has no direction: the cursor stays.
  if (!(r > 0.0) || !std::isfinite(r)) return 0;
  // The clamp keeps rounding in -dx/r from leaving asin's domain.
  const double phi = std::asin(std::clamp(-dx / r, -1.0, 1.0));
  double a;
  if (phi >= 0) {
    a = dy <= 0 ? phi : M_PI - phi;
  } else {
    a = dy <= 0 ? phi + 2 * M_PI : M_PI - phi;
  }
  const double deg = a * 180.0 / M_PI;
  static constexpr int kSectors[8] = {170, 173, 171, 168, 174, 169, 172, 167};
  const int k = static_cast<int>(std::floor((deg + 22.5) / 45.0)) % 8;
  return kSectors[k < 0 ? k + 8 : k];
}

// Without shift the modes cycle 0→1→6→7→0, and modes 2..5 go to 6. With shift the cycle runs
// backward, 0→7→6→1→0, and modes 2..5 stay as they are. Any mode above 7 behaves like 7.
uint32_t __sobj_selbox_mode_next(uint32_t mode, int shift) {
  if (mode == 0) return shift ? 7 : 1;
  if (mode == 1) return shift ? 0 : 6;
  if (mode <= 5) return shift ? mode : 6;
  if (mode == 6) return shift ? 1 : 7;
  return shift ? 6 : 0;
}

// The mode word changes even without an object; only the selection side effects need one. Entering
// mode 1 from 0 or 6 clears the selection. Entering 6 or 7, or a shift step from 2..5, selects
// every vertex of a non-point object whose selected field is not -1, then recomputes its centre
// and places the box again.
void __sobj_selbox_mode_step(SobjSet* s, SobjRecord* o, uint32_t mods) {
  if (!s) return;
  const bool shift = (mods & kSobjModShift) != 0;
  const uint32_t before = s->mode;
  const uint32_t next = __sobj_selbox_mode_next(before, shift);
  s->mode = next;
  if (!o) return;
  if ((before == 0 && next == 1) || (before == 6 && next == 1)) __sobj_select_none(o);
  const bool boxed = next == 6 || next == 7 || (shift && before >= 2 && before <= 5);
  if (boxed && o->kind != kSobjPoint && o->selected != -1) {
    __sobj_select_all(o);
    updateCentre(o, kSobjUpdateNone);
    __sobj_selbox_place(s);
  }
}

// Steps first, then shows, so visibility reflects the new mode.
void __sobj_selbox_mode_switch(SobjSet* s, SobjRecord* o, uint32_t mods) {
  __sobj_selbox_mode_step(s, o, mods);
  __sobj_selbox_show(s);
}

// The label is moved only while it is visible. It goes +10 in x and +18 in y from the ceiled
// centre, plus the owner window's origin, which stays (0,0) when there is no owner.
void __sobj_centre_place(SobjSet* s, SobjRecord* o) {
  if (!s || !o) return;
  int32_t origin[2];
  layerOrigin(o, origin);
  const float cx = static_cast<float>(o->box[0] + origin[0] + 0.5 * o->box[2]);
  const float cy = static_cast<float>(o->box[1] + origin[1] + 0.5 * o->box[3]);
  place(centreHandle(s), cx, cy);
  gWgt* label = s->selBox[kSobjSelBoxLabel];
  if (label && visible(label)) {
    float win[2] = {0, 0};
    if (s->owner) E().windowOrigin(s->owner, win);
    place(label, std::ceil(cx) + 10 + win[0], std::ceil(cy) + 18 + win[1]);
  }
}

// Aims each handle's cursor from the pivot (centre plus layer origin) using the handle's current
// position, so handles must be placed before this runs. A handle lying on the pivot keeps its
// cursor, because __sobj_rotate_cursor returns 0 for it.
void __sobj_rotate_cursors(SobjSet* s, SobjRecord* o) {
  if (!s || !o) return;
  int32_t origin[2];
  layerOrigin(o, origin);
  const double px = o->centre[0] + origin[0], py = o->centre[1] + origin[1];
  for (uint32_t id = 529; id <= 536; ++id) {
    gWgt* h = __sobj_handle(s, id);
    if (!h) continue;
    float p[2] = {0.0f, 0.0f};
    E().position(h, p);
    const int c = __sobj_rotate_cursor(p[0] - px, p[1] - py);
    if (c) E().cursor(h, c);
  }
}

// The toolkit drag mode is switched only on change, tracked in handlesRotate. The ring starts that
// field at 2, which matches neither 0 nor 1, so the first call always switches; without an edit
// state it switches every time. Resize cursors use the frame's signed w and h.
void __sobj_handles_mode(SobjSet* s, int rotate, float w, float h, SobjRecord* o) {
  SobjEditState* st = __sobj_edit_state(s);
  const uint32_t want = rotate ? 1 : 0;
  if (!st || st->handlesRotate != want) {
    E().handlesDrag(s, rotate);
    if (st) st->handlesRotate = want;
  }
  if (rotate) {
    __sobj_rotate_cursors(s, o);
    return;
  }
  for (uint32_t id = 529; id <= 536; ++id)
    if (gWgt* hw = __sobj_handle(s, id)) E().cursor(hw, __sobj_handle_cursor(id, w, h));
}

// Handles are placed before __sobj_handles_mode, because the rotate cursors read their positions.
// The handles are in rotate mode only while the pivot is shown.
void __sobj_selbox_place(SobjSet* s) {
  if (!s || !s->current) return;
  SobjRecord* o = s->current;
  int32_t origin[2];
  layerOrigin(o, origin);
  SobjSelBoxPlace p;
  __sobj_selbox_geometry(o->box, origin, &p);
  gWgt* frame = s->selBox[kSobjSelBoxFrame];
  place(frame, p.x, p.y);
  if (frame) E().size(frame, p.w, p.h);
  for (uint32_t id = 529; id <= 536; ++id) place(__sobj_handle(s, id), p.handle[id - 529][0], p.handle[id - 529][1]);
  __sobj_handles_mode(s, s->mode == kSobjModePivotShown, p.w, p.h, o);
  __sobj_centre_place(s, o);
}

// The label is hidden on every show. Below kSobjModeBoxShown everything hides and nothing is
// placed. Outside pivot mode, the centre handle is shown and draggable except for point objects.
void __sobj_selbox_show(SobjSet* s) {
  if (!s || !s->selBox[kSobjSelBoxFrame]) return;
  hideLabel(s);
  gWgt* pivot = s->selBox[kSobjSelBoxPivot];
  gWgt* centre = centreHandle(s);
  gWgt* frame = s->selBox[kSobjSelBoxFrame];
  if (s->mode == kSobjModePivotShown) {
    setVisible(pivot, 1);
    dragFlags(pivot, kSobjPivotDrag);
    setVisible(centre, 0);
    dragFlags(centre, 0);
  } else {
    setVisible(pivot, 0);
    dragFlags(pivot, 0);
    if (s->mode < kSobjModeBoxShown) {
      setVisible(centre, 0);
      setVisible(frame, 0);
      for (uint32_t id = 529; id <= 536; ++id) setVisible(__sobj_handle(s, id), 0);
      return;
    }
    const bool point = s->current && s->current->kind == kSobjPoint;
    setVisible(centre, point ? 0 : 1);
    dragFlags(centre, point ? 0 : kSobjCentreDrag);
  }
  // Visibility is read before placing, so the frame and handles become visible only on the
  // transition and only after they have their new positions.
  const bool wasHidden = !visible(frame);
  __sobj_selbox_place(s);
  if (wasHidden) {
    setVisible(frame, 1);
    for (uint32_t id = 529; id <= 536; ++id) setVisible(__sobj_handle(s, id), 1);
  }
}

void __sobj_selbox_update(SobjSet* s) {
  if (s && s->currentWidget && s->enabled) __sobj_selbox_show(s);
}

void __sobj_selbox_hide(SobjSet* s) {
  if (s && s->currentWidget && visible(s->selBox[kSobjSelBoxFrame])) hideAll(s);
}

// The width ceiling is floor(2.8 × the larger side) of the owner's size, or of the layer's image
// when ownerSize fails, kept within 1..131072. Example: 1000×600 gives 2800. If both queries fail
// the size stays 0, which clamps to 1. An object without an owner or layer gets 1024.
uint32_t __sobj_band_width_limit(const SobjRecord* o) {
  if (!o || !o->owner || !o->layer) return 1024;
  int32_t size[2] = {0, 0};
  // The owner's measure, when it has one, before the layer's picture.
  if (!E().ownerSize(o->owner, size)) E().imageSize(o->layer, size);
  const double m = std::floor(std::max(size[0], size[1]) * 2.8);
  return static_cast<uint32_t>(std::clamp(m, 1.0, 131072.0));
}

// value is the width less one, as the label shows it. Width is value+1, limited by the ceiling and
// at least 1, computed in 64 bits so 0xFFFFFFFF cannot wrap to 0. Example: value 9 with limit 2800
// gives width 10. When __sobj_band_width_set returns 0, nothing else is done.
int __sobj_band_width_edit(SobjSet* s, uint32_t value) {
  if (!s || !s->current) return 0;
  SobjRecord* o = s->current;
  const uint64_t limit = __sobj_band_width_limit(o);
  const uint64_t width = std::max<uint64_t>(1, std::min<uint64_t>(uint64_t{value} + 1, limit));
  if (!__sobj_band_width_set(&o->bandStyle, static_cast<uint32_t>(width), &o->image)) return 0;
  __sobj_centre_place(s, o);
  if (o->update) o->update(o, kSobjUpdateBand);
  redrawViews(s);
  return 1;
}

// On release the frame and handles reappear, the centre handle too unless in pivot mode or for a
// point, and the box is placed anew. A double click steps the mode. The label shows on every
// release, but on press only when the label mode is at most 1.
void __sobj_centre_input(SobjSet* s, int pressed, int dbl, uint32_t mods) {
  if (!s || !s->current) return;
  SobjRecord* o = s->current;
  if (!pressed) {
    setVisible(s->selBox[kSobjSelBoxFrame], 1);
    for (uint32_t id = 529; id <= 536; ++id) setVisible(__sobj_handle(s, id), 1);
    if (s->mode != kSobjModePivotShown && o->kind != kSobjPoint) setVisible(centreHandle(s), 1);
    __sobj_selbox_place(s);
  }
  if (dbl) {
    __sobj_selbox_mode_switch(s, o, mods);
    paintNow(s);
  }
  if (o->kind != kSobjPoint && (!pressed || labelModeOf(s, o) <= 1)) showLabel(s, o);
}

void __sobj_pivot_input(SobjSet* s, int pressed, int dbl, uint32_t mods) {
  if (!s) return;
  // On release the rotate cursors are aimed again, since the pivot may have moved.
  if (!pressed && s->current) __sobj_rotate_cursors(s, s->current);
  if (dbl) {
    __sobj_selbox_mode_switch(s, s->current, mods);
    paintNow(s);
  }
}

// Moves the pivot (the object's centre) by whole-pixel deltas, and zero deltas do nothing. Setting
// absolute makes __sobj_update_recentre and __sobj_undo_apply skip __sobj_centre_from_box.
void __sobj_pivot_drag(SobjSet* s, int dx, int dy) {
  if (!s || !s->current || (dx == 0 && dy == 0)) return;
  SobjRecord* o = s->current;
  o->centre[0] += dx;
  o->centre[1] += dy;
  o->absolute = 1;  // the pivot stays where the user put it
  paintNow(s);
}
