// Editing the current object: picking and selecting vertices, moving the object or its selected
// vertices with the mouse and the keys, resizing through the eight handles, rotating about the
// pivot, the band-width handle, the layer shift, and the steps that finish an edit.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sobj/edit/edit_internal.h"
#include "sobj/geometry.h"
#include "util/numconv.h"

using namespace sobjedit;

namespace {

// The shared state of the one edit in progress: start box, working box, aspect ratios and start
// position, filled when a handle or the object is pressed.
SobjEditBoxes gBoxes;

// Half away from zero.
double rnd(double v) { return v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5); }

// selected counts the selected vertices, with -1 meaning all and 0 none; partial is true only for
// a count strictly between them.
bool partial(const SobjRecord* o) { return o->selected >= 1 && static_cast<uint32_t>(o->selected) < o->vertices.count; }

void copyToEdit(SobjRecord* o) {
  // Zero components is read as two per vertex.
  const uint32_t c = o->components ? o->components : 2;
  // A failed reserve leaves the copy as it was; the drag works from that.
  if (!o->vertices.count || !reserveVertices(&o->editCopy, o->vertices.count, c)) return;
  copyVertices(&o->editCopy, o->vertices, c);
}

bool onLayer(const SobjRecord* o) { return o->layer != nullptr; }

void redrawDrag(SobjSet* s) { __sobj_redraw_drag(s); }

// Whether the run of first and last floor coordinate touches an image border of size n.
bool touches(int64_t a, int64_t b, int64_t n) {
  // A forward run touches when it starts at 0 or ends at n; a single cell when it is 0 or n-1; a
  // backward run when it ends at -1 or starts at n-1.
  if (a < b) return a == 0 || b == n;
  if (a == b) return a == 0 || a == n - 1;
  return b == -1 || a == n - 1;
}

int highestSelected(const SobjRecord* o) {
  // Scans from the end, so the highest selected index wins; gives -1 when nothing is selected. The
  // mask must be present.
  for (int32_t i = static_cast<int32_t>(o->vertices.count) - 1; i >= 0; --i)
    if (o->vertices.mask[i]) return i;
  return -1;
}

void showAfterHandle(SobjSet* s) {
  SobjRecord* o = s->current;
  setVisible(s->selBox[kSobjSelBoxFrame], 1);
  for (uint32_t id = 529; id <= 536; ++id) setVisible(__sobj_handle(s, id), 1);
  // The centre handle is left hidden in pivot mode and for point objects, where the pivot or
  // nothing takes its place.
  if (s->mode != kSobjModePivotShown && o && o->kind != kSobjPoint) setVisible(s->selBox[kSobjSelBoxCentre], 1);
  if (s->mode == kSobjModePivotShown) setVisible(s->selBox[kSobjSelBoxPivot], 1);
  __sobj_selbox_place(s);
}

bool sameBox(const double a[4], const double b[4]) { return std::memcmp(a, b, 4 * sizeof(double)) == 0; }

// Puts gBoxes.work onto the current object, working from editCopy so that repeated steps do not
// add up.
void applyWork(SobjSet* s, SobjRecord* o) {
  SobjEditBoxes& e = gBoxes;
  if (sameBox(e.work, e.start)) {
    // Back on the start box: the vertices the earlier steps moved return to where they were,
    // so that the object matches its box and the release records nothing.
    if (o->editCopy.count && o->editCopy.count == o->vertices.count) {
      const bool part = partial(o);
      for (uint32_t i = 0; i < o->vertices.count; ++i) {
        if (part && !o->vertices.mask[i]) continue;
        std::memcpy(vtx(o->vertices, i), vtx(o->editCopy, i), 2 * sizeof(float));
      }
      // The box goes back only for a whole selection; a partial one is left to the update with
      // reason 5.
      if (!part) std::memcpy(o->box, e.start, sizeof o->box);
      if (o->update) o->update(o, part ? 5 : kSobjUpdateKeepBox);
      if (!o->absolute) __sobj_centre_from_box(o);
    }
    redrawViews(s);
    return;
  }
  if (o->selected != 0 && o->editCopy.count && o->editCopy.count == o->vertices.count) {
    rescaleFromCopy(o, e.start, e.work, 1);
    if (partial(o)) {
      if (o->update) o->update(o, 5);
    } else {
      // A working box of zero width and height moves the box position only.
      boxTake(o, e.work, e.work[2] == 0 && e.work[3] == 0);
      if (o->update) o->update(o, kSobjUpdateKeepBox);
    }
  }
  if (!o->absolute) __sobj_centre_from_box(o);
  redrawViews(s);
}

// Exact cosine and sine of n eighths of a turn.
void eighth(int n, double* c, double* si) {
  static constexpr double h = 0.70710678118654752440;
  static constexpr double cs[8][2] = {{1, 0}, {h, h}, {0, 1}, {-h, h}, {-1, 0}, {-h, -h}, {0, -1}, {h, -h}};
  // Folds negative n into 0..7; for example, n=-1 gives ((-1%8)+8)%8 = 7.
  const int k = ((n % 8) + 8) % 8;
  *c = cs[k][0];
  *si = cs[k][1];
}

}  // namespace

SobjEditBoxes& __sobj_edit_boxes() { return gBoxes; }

// Shift inverts the owner's proportional setting: with the setting on, a shifted drag is free, and
// with it off, a shifted drag is proportional.
static int __sobj_proportional(SobjSet* s, uint32_t mods) {
  const bool shift = (mods & kSobjModShift) != 0;
  const bool sw = s && s->owner && E().proportional(s->owner);
  return shift != sw ? 1 : 0;
}

int __sobj_vertex_pick(SobjRecord* o, float x, float y, uint32_t mods) {
  if (!o || !o->vertices.count || !o->vertices.mask) return -1;
  x += 0.5f;
  y += 0.5f;
  const uint32_t n = o->vertices.count;
  uint8_t* m = o->vertices.mask;
  int hit = -1;
  // The first vertex in index order whose square of half-width t contains the point wins. t
  // shrinks from 5 to 1 when the next vertex lies within 8 in both axes, so close vertices can
  // still be told apart. The last vertex always uses 5.
  for (uint32_t i = 0; i < n && hit < 0; ++i) {
    const float* v = vtx(o->vertices, i);
    float t = 5.0f;
    if (i + 1 < n) {
      const float* nv = vtx(o->vertices, i + 1);
      if (std::fabs(nv[0] - v[0]) < 8.0f && std::fabs(nv[1] - v[1]) < 8.0f) t = 1.0f;
    }
    if (v[0] - t < x && x < v[0] + t && v[1] - t < y && y < v[1] + t) hit = static_cast<int>(i);
  }
  // A miss clears any selection.
  if (hit < 0) {
    if (o->selected != 0) __sobj_select_none(o);
    return -1;
  }
  const int32_t c = o->currentVertex;
  const int32_t s = o->selected;
  const bool validC = c >= 0 && static_cast<uint32_t>(c) < n;
  o->currentVertex = hit;
  const bool shift = (mods & kSobjModShift) != 0;
  const bool ctrl = (mods & kSobjModCtrl) != 0;
  // A plain click, or a shift click with no valid current vertex, selects only the hit. When
  // exactly one vertex was selected, only that mask byte is cleared instead of the whole mask.
  if (!shift || !validC) {
    if (s == -1 || s > 1 || !validC) {
      std::memset(m, 0, n);
    } else if (c != hit && s == 1) {
      m[c] = 0;
    }
    m[hit] = 1;
    o->selected = 1;
  } else if (ctrl) {
    if (n == 1) {
      const bool on = s != -1;
      m[0] = on ? 1 : 0;
      o->selected = on ? -1 : 0;
    } else if (s == 0) {
      __sobj_select_all(o);
    } else if (s == -1) {
      __sobj_select_none(o);
    } else {
      int32_t count = 0;
      for (uint32_t i = 0; i < n; ++i) {
        m[i] = m[i] ? 0 : 1;
        count += m[i];
      }
      o->selected = count;
      const int top = highestSelected(o);
      if (top >= 0) o->currentVertex = top;
    }
  } else if (!m[hit]) {
    m[hit] = 1;
    if (s != -1) {
      o->selected = s + 1;
      if (static_cast<uint32_t>(o->selected) >= n) o->selected = -1;
    }
  } else {
    m[hit] = 0;
    if (s == -1) {
      o->selected = static_cast<int32_t>(n) - 1;
      o->currentVertex = static_cast<uint32_t>(hit) + 1 < n ? hit + 1 : hit - 1;
    } else if (s <= 1) {
      o->selected = 0;
    } else {
      o->selected = s - 1;
      const int top = highestSelected(o);
      if (top >= 0) o->currentVertex = top;
    }
  }
  return hit;
}

void __sobj_points_move(SobjRecord* o, int32_t dx, int32_t dy) {
  if (!o || !o->vertices.count) return;
  const auto fx = static_cast<float>(dx), fy = static_cast<float>(dy);
  // With exactly one vertex selected, the current vertex moves without consulting the mask;
  // otherwise each masked vertex moves, and with none selected nothing moves.
  if (o->selected == 1 && o->currentVertex >= 0 && static_cast<uint32_t>(o->currentVertex) < o->vertices.count) {
    float* p = vtx(o->vertices, static_cast<uint32_t>(o->currentVertex));
    p[0] += fx;
    p[1] += fy;
  } else if (o->vertices.mask) {
    for (uint32_t i = 0; i < o->vertices.count; ++i) {
      if (!o->vertices.mask[i]) continue;
      float* p = vtx(o->vertices, i);
      p[0] += fx;
      p[1] += fy;
    }
  }
  updateCentre(o, 5);
}

// Moves the whole object by (dx, dy): box, band box, centre, vertices, pixel box, projection.
static void __sobj_object_shift(SobjRecord* o, int32_t dx, int32_t dy) {
  if (!o) return;
  o->box[0] += dx;
  o->box[1] += dy;
  o->bandBox[0] += dx;
  o->bandBox[1] += dy;
  o->centre[0] += dx;
  o->centre[1] += dy;
  const auto fx = static_cast<float>(dx), fy = static_cast<float>(dy);
  for (uint32_t i = 0; i < o->vertices.count; ++i) {
    float* p = vtx(o->vertices, i);
    p[0] += fx;
    p[1] += fy;
  }
  // The pixel box is recomputed after every coordinate has moved, and the projection then updates
  // the box only.
  __sobj_pixel_box(o);
  if (o->project) o->project(o, kSobjUpdateBoxOnly);
}

void __sobj_edit_input(SobjSet* s, SobjRecord* o, const SobjPress& p) {
  if (!s || !o) return;
  bool becameCurrent = false;
  const uint32_t modeBefore = s->mode;
  // A press records the box position and the vertex copy that the drag and the release compare
  // against.
  if (p.pressed) {
    s->editing = 1;
    gBoxes.startPoint[0] = o->box[0];
    gBoxes.startPoint[1] = o->box[1];
    copyToEdit(o);
    // Vertex picking is skipped with Alt, and happens only in a non-zero mode or for point
    // objects. The mouse goes from window pixels to image points by subtracting the window origin
    // and then the layer origin.
    if (!(p.mods & kSobjModAlt) && (s->mode != 0 || o->kind == kSobjPoint)) {
      float win[2] = {0, 0};
      if (s->owner) E().windowOrigin(s->owner, win);
      int32_t origin[2];
      layerOrigin(o, origin);
      __sobj_vertex_pick(o, p.mx - win[0] - static_cast<float>(origin[0]),
                         p.my - win[1] - static_cast<float>(origin[1]), p.mods);
      if (o->kind == kSobjPoint && (s->mode == 6 || s->mode == 7) && o->selected != 0) {
        updateCentre(o, kSobjUpdateFull);
        __sobj_selbox_place(s);
      }
      if (o->widget) E().redraw(o->widget);
    }
  }
  if (o->widget && o->widget != s->currentWidget) {
    __sobj_set_current(o->widget);
    becameCurrent = true;
  } else if (p.pressed && p.dbl) {
    __sobj_selbox_mode_step(s, o, p.mods);
  }
  // The release pushes an undo step only when the box position differs from the one recorded at
  // the press.
  if (!p.pressed) {
    s->moved = 0;
    if (o->box[0] != gBoxes.startPoint[0] || o->box[1] != gBoxes.startPoint[1])
      __sobj_undo_push(s, o, kSobjUndoChanged);
  }
  gWgt* frame = s->selBox[kSobjSelBoxFrame];
  if (p.pressed && p.moved) {
    for (int i = 0; i <= kSobjSelBoxCentre; ++i) setVisible(s->selBox[i], 0);
    hideLabel(s);
    // The mode may have changed through the double-click step above, so the box is placed again.
    if (s->mode != modeBefore && frame) __sobj_selbox_place(s);
  } else {
    __sobj_selbox_show(s);
  }
  if (becameCurrent) redrawViews(s);
}

void __sobj_edit_drag(SobjSet* s, SobjRecord* o, int32_t dx, int32_t dy) {
  if (!s || !o) return;
  s->moved = 1;
  if (!o->vertices.count) return;
  // A partial selection moves only its vertices and leaves the box alone.
  if (partial(o)) {
    __sobj_points_move(o, dx, dy);
    if (onLayer(o)) redrawDrag(s);
    // The read-out under the cross-hair may now lie over a moved vertex.
    if (s->owner) E().cursorReadout(s->owner);
    return;
  }
  // An object whose first or last vertex lies on the picture border along an axis ignores moves
  // under 3 along that axis. Only one axis is held per step, x first. For example, dx=1 and dy=2
  // with tx true move by (0, 2).
  if (o->layer && o->owner) {
    // The borders of the picture as the view shows it, where the objects lie; the image's own
    // size where the host cannot tell.
    double box[4] = {0, 0, 0, 0};
    int32_t size[2] = {0, 0};
    bool known = E().pictureBox(o->layer, box) != 0;
    // The image size serves as a box at origin 0 when the host gives no picture box.
    if (!known && E().imageSize(o->layer, size)) {
      box[2] = size[0];
      box[3] = size[1];
      known = true;
    }
    if (known) {
      const float* a = vtx(o->vertices, 0);
      const float* b = vtx(o->vertices, o->vertices.count - 1);
      // Floors and saturates into int64, so huge coordinates cannot overflow the comparisons.
      const auto cell = [](double v) { return satTrunc<int64_t>(std::floor(v)); };
      const bool tx = touches(cell(a[0] - box[0]), cell(b[0] - box[0]), cell(box[2] + 0.5));
      const bool ty = touches(cell(a[1] - box[1]), cell(b[1] - box[1]), cell(box[3] + 0.5));
      if (std::abs(dx) < 3 && tx) {
        dx = 0;
        if (dy == 0) return;
      } else if (std::abs(dy) < 3 && ty) {
        dy = 0;
        if (dx == 0) return;
      }
    }
  }
  __sobj_object_shift(o, dx, dy);
  if (o->project) {
    redrawDrag(s);
  } else if (s->owner) {
    H().windowRedraw(s->owner, 0);
  }
}

void __sobj_move(SobjSet* s, int32_t dx, int32_t dy) {
  // A zero move does nothing, so no undo step is pushed for it.
  if (!s || !s->current || (dx == 0 && dy == 0)) return;
  SobjRecord* o = s->current;
  if (!o->vertices.count) return;
  gBoxes.startPoint[0] = o->box[0];
  gBoxes.startPoint[1] = o->box[1];
  copyToEdit(o);
  // Moving selected vertices is undoable; the start point and copy are refreshed first so the step
  // starts from the current state.
  if (partial(o)) {
    __sobj_points_move(o, dx, dy);
    if ((s->mode == 6 || s->mode == 7) && visible(s->selBox[kSobjSelBoxFrame])) __sobj_selbox_place(s);
    if (onLayer(o)) redrawDrag(s);
    __sobj_undo_push(s, o, kSobjUndoChanged);
    return;
  }
  // The whole object moves without an undo step.
  __sobj_object_shift(o, dx, dy);
  redrawDrag(s);
}

void __sobj_set_shift(SobjSet* s, DrawLayer* layer, int32_t dx, int32_t dy) {
  if (!s || !s->first) return;
  uint32_t guard = 0;
  // next is read before the object is shifted, and the walk stops after s->last. The guard bounds
  // it at 0x1000000 widgets.
  for (gWgt* w = s->first; w && guard < 0x1000000; ++guard) {
    gWgt* next = w == s->last ? nullptr : H().next(w);
    SobjRecord* o = H().objectOf(w);
    if (o && o->layer == layer) __sobj_object_shift(o, dx, dy);
    w = next;
  }
  if (s->editing && (s->mode == 6 || s->mode == 7)) __sobj_selbox_place(s);
}

void __sobj_handle_input(SobjSet* s, gWgt* handle, int pressed) {
  if (!s || !s->current) return;
  SobjRecord* o = s->current;
  if (pressed) {
    hideLabel(s);
    // The aspect ratios drive proportional resizing: w=200 and h=100 give 2 and 0.5. With one size
    // zero, the ratios become (0, 1) for zero width and (1, 0) for zero height; both zero gives
    // (0, 0).
    const double w = o->box[2], h = o->box[3];
    if (w != 0 && h != 0 && w != h) {
      gBoxes.aspect[0] = static_cast<float>(w / h);
      gBoxes.aspect[1] = static_cast<float>(h / w);
    } else if (w != 0 && h != 0) {
      gBoxes.aspect[0] = gBoxes.aspect[1] = 1.0f;
    } else {
      gBoxes.aspect[0] = w == 0 && h != 0 ? 0.0f : (w != 0 ? 1.0f : 0.0f);
      gBoxes.aspect[1] = w == 0 && h != 0 ? 1.0f : 0.0f;
    }
    // Resizing needs a selection: nothing selected, or a two-vertex object that is not fully
    // selected, is first made fully selected.
    if (o->selected == 0 || (o->selected != -1 && o->vertices.count == 2)) __sobj_select_all(o);
    if (visible(s->selBox[kSobjSelBoxFrame])) {
      for (gWgt* w2 : s->selBox)
        if (w2 != handle) setVisible(w2, 0);
    }
    s->drag = 1;
    // start, work and the vertex copy are the reference for every resize or rotate step until the
    // release.
    std::memcpy(gBoxes.start, o->box, sizeof gBoxes.start);
    std::memcpy(gBoxes.work, o->box, sizeof gBoxes.work);
    copyToEdit(o);
    return;
  }
  // Pivot mode means the handles rotated, so the centre stays put; after a resize the centre is
  // recomputed while keeping the box.
  const bool rotate = s->mode == kSobjModePivotShown;
  showAfterHandle(s);
  if (rotate) {
    if (o->update) o->update(o, kSobjUpdateKeepCentre);
  } else {
    updateCentre(o, kSobjUpdateKeepBox);
  }
  s->moved = 0;
  s->drag = 0;
  // A rotate always records an undo step; a resize records one only when the box changed.
  if (rotate || !sameBox(o->box, gBoxes.start)) __sobj_undo_push(s, o, kSobjUndoChanged);
  // Classes up to points redraw only their own widget; higher classes redraw the views.
  if (o->cls <= kSobjClassPoints) {
    if (o->widget) E().redraw(o->widget);
  } else {
    redrawViews(s);
  }
  if (s->selBox[kSobjSelBoxFrame]) E().redraw(s->selBox[kSobjSelBoxFrame]);
}

void __sobj_resize(SobjSet* s, uint32_t id, int32_t dx, int32_t dy, uint32_t mods) {
  if (!s || !s->current || id < 529 || id > 536) return;
  SobjRecord* o = s->current;
  s->moved = 1;
  double& x = gBoxes.work[0];
  double& y = gBoxes.work[1];
  double& w = gBoxes.work[2];
  double& h = gBoxes.work[3];
  const double* st = gBoxes.start;
  const double ax = gBoxes.aspect[0], ay = gBoxes.aspect[1];  // w / h and h / w
  const bool prop = __sobj_proportional(s, mods) != 0;
  const bool ctrl = (mods & kSobjModCtrl) != 0;
  const bool both = st[2] != 0 && st[3] != 0;
  const double fx = dx, fy = dy;
  // Each handle moves its own edges. An edge at the box position moves the position and shrinks
  // the size by the same amount, so for handle 533 with (5, -3), x becomes x+5, w becomes w-5, y
  // becomes y-3 and h becomes h+3.
  if (!prop) {
    switch (id) {
      case 529:
        y += fy;
        h -= fy;
        break;
      case 530:
        h += fy;
        break;
      case 531:
        x += fx;
        w -= fx;
        break;
      case 532:
        w += fx;
        break;
      case 533:
        x += fx;
        w -= fx;
        y += fy;
        h -= fy;
        break;
      case 534:
        w += fx;
        y += fy;
        h -= fy;
        break;
      case 535:
        x += fx;
        w -= fx;
        h += fy;
        break;
      default:
        w += fx;
        h += fy;
        break;
    }
  } else if (id <= 532) {
    // For side handles, p and len run along the handle's axis, and q and other lie across it.
    const bool vertical = id <= 530;
    const bool low = id == 529 || id == 531;  // the edge at the box's position
    double& p = vertical ? y : x;
    double& len = vertical ? h : w;
    double& q = vertical ? x : y;
    double& other = vertical ? w : h;
    const double d = vertical ? fy : fx;
    const double k = vertical ? ax : ay;
    const double otherStart = vertical ? st[2] : st[3];
    // With Ctrl, the moving edge is mirrored about the box centre, so a change of d changes the
    // length by 2d.
    if (both && ctrl) {
      if (low) {
        p += d;
        len -= 2 * d;
      } else {
        p -= d;
        len += 2 * d;
      }
    } else if (both) {
      if (low) {
        p += d;
        len -= d;
        other = rnd(k * len);
      } else {
        len += d;
        const double old = other;
        other = rnd(k * len);
        q += old - other;
      }
    } else if (ctrl) {
      if (low) {
        p += 2 * d;
        len -= 4 * d;
      } else {
        p -= 2 * d;
        len += 4 * d;
      }
    } else if (otherStart != 0) {
      // A flat box keeps its zero size and follows the mouse.
      p += d;
      len = 0;
    } else if (low) {
      p += d;
      len -= d;
    } else {
      len += d;
    }
  } else if (both) {
    // Corners resize along the longer axis, and the other size follows by aspect. Without Ctrl,
    // the edge opposite the handle stays put: 533 with w=200, h=100 and dx=-10 gives x-10, w=210,
    // h=105 and y-5.
    const bool leadW = std::fabs(ax) >= 1.0;
    const bool left = id == 533 || id == 535;  // the handle is on the box's x side
    const bool top = id == 533 || id == 534;   // on its y side
    const double ox = x, oy = y, ow = w, oh = h;
    if (leadW) {
      const double d = ctrl ? 2 * fx : fx;
      if (left) {
        if (!ctrl) x += fx;
        w -= d;
      } else {
        w += d;
      }
      h = rnd(ay * w);
      if (!ctrl && top) y = oy + oh - h;
    } else {
      const double d = ctrl ? 2 * fy : fy;
      if (top) {
        if (!ctrl) y += fy;
        h -= d;
      } else {
        h += d;
      }
      w = rnd(ax * h);
      if (!ctrl && left) x = ox + ow - w;
    }
    // Ctrl re-centres the new size on the start box: x = st[0] + rnd((st[2]-w)/2).
    if (ctrl) {
      x = st[0] + rnd((st[2] - w) * 0.5);
      y = st[1] + rnd((st[3] - h) * 0.5);
    }
  } else {
    // A box with one zero size: 533 moves the position and changes the non-zero size; the other
    // corners work like side handles along the non-zero axis, while the zero axis position follows
    // the mouse.
    const bool flat = st[3] == 0;  // else the width is 0
    if (id == 533) {
      x += fx;
      y += fy;
      if (flat) {
        h = 0;
        w -= fx;
      } else {
        w = 0;
        h -= fy;
      }
    } else if (flat) {
      h = 0;
      y += fy;
      const bool left = id == 535;
      if (ctrl) {
        x += left ? fx : -fx;
        w += left ? -2 * fx : 2 * fx;
      } else if (left) {
        x += fx;
        w -= fx;
      } else {
        w += fx;
      }
    } else {
      w = 0;
      x += fx;
      const bool top = id == 534;
      if (ctrl) {
        y += top ? fy : -fy;
        h += top ? -2 * fy : 2 * fy;
      } else if (top) {
        y += fy;
        h -= fy;
      } else {
        h += fy;
      }
    }
  }
  applyWork(s, o);
}

// Rotates the selected vertices, or all of them, from editCopy about the centre. The angle is the
// one between the press and current vectors from the pivot, which is the centre plus the layer
// origin, in mouse coordinates.
void __sobj_rotate(SobjSet* s, gWgt* handle, const float start[2], const float now[2], uint32_t mods) {
  if (!s || !s->current) return;
  SobjRecord* o = s->current;
  // Needs a selection and a vertex copy of matching size, which the handle press provides.
  if (!o->vertices.count || o->selected == 0 || o->editCopy.count != o->vertices.count) return;
  s->moved = 1;
  int32_t origin[2];
  layerOrigin(o, origin);
  const double px = o->centre[0] + origin[0], py = o->centre[1] + origin[1];
  const double ax = start[0] - px, ay = start[1] - py, bx = now[0] - px, by = now[1] - py;
  // No movement, or a point on the pivot itself, gives no defined angle.
  if (std::fabs(ax - bx) < 1e-12 && std::fabs(ay - by) < 1e-12) return;
  const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  if (la < 1e-12 || lb < 1e-12) return;
  const double cross = (ax * by - ay * bx) / (la * lb);
  const double dot = ax * bx + ay * by;
  double c, si;
  if (!__sobj_proportional(s, mods)) {
    c = dot / (la * lb);
    si = cross;
  } else {
    // The proportional angle lies in [0, 2π) and snaps to the nearest eighth of a turn. For a 100°
    // turn, phi=80° and dot<0 give 100°, so n=rnd(2.22)=2, which is 90°. A snap to n=0 does
    // nothing.
    const double phi = std::asin(std::clamp(cross, -1.0, 1.0));
    double angle;
    if (phi >= 0) {
      angle = dot >= 0 ? phi : M_PI - phi;
    } else {
      angle = dot >= 0 ? phi + 2 * M_PI : M_PI - phi;
    }
    const int n = static_cast<int>(rnd(angle * 4.0 / M_PI));
    if (n * M_PI / 4.0 < 1e-12) return;
    eighth(n, &c, &si);
  }
  const double cx = o->centre[0], cy = o->centre[1];
  const bool part = partial(o);
  for (uint32_t i = 0; i < o->vertices.count; ++i) {
    if (part && !o->vertices.mask[i]) continue;
    const float* v = vtx(o->editCopy, i);
    float* d = vtx(o->vertices, i);
    const double rx = v[0] - cx, ry = v[1] - cy;
    d[0] = static_cast<float>(cx + rx * c - ry * si);
    d[1] = static_cast<float>(cy + rx * si + ry * c);
  }
  if (handle) {
    const int cur = __sobj_rotate_cursor(now[0] - px, now[1] - py);
    if (cur) E().cursor(handle, cur);
  }
  if (o->update) o->update(o, kSobjUpdateKeepCentre);
  redrawViews(s);
}

void __sobj_bandwidth_drag(SobjSet* s, int32_t dx, int32_t dy, uint32_t mods) {
  if (!s || !s->current || (dx == 0 && dy == 0)) return;
  SobjRecord* o = s->current;
  SobjBandStyle& bs = o->bandStyle;
  // In the handle modes, the band direction scaled by the width, plus the mouse move, gives the
  // new direction vector. A vector that stays within spacing in x and dirLength in y is ignored.
  if (bs.editMode == kSobjBandHandle || bs.editMode == kSobjBandDragged) {
    const float width = static_cast<float>(bs.widthLess1) + 1.0f;
    const float vec[2] = {o->image.direction[0] * width + static_cast<float>(dx),
                          o->image.direction[1] * width + static_cast<float>(dy)};
    if (std::fabs(vec[0]) < o->style.spacing && std::fabs(vec[1]) < o->style.dirLength) return;
    if (mods & kSobjModShift) {
      __sobj_band_dir_drag(&o->image, &bs, vec, &o->style);
    } else {
      __sobj_band_dir_set(&o->image, vec, &o->style);
    }
  } else {
    // Otherwise the split mode picks the number being edited: the inner width, the outer width, or
    // the width itself.
    const int64_t value = bs.splitMode == 0 ? bs.inner : bs.splitMode == 1 ? bs.outer : int64_t{bs.widthLess1} + 1;
    const bool line = o->kind == kSobjPolyLine || o->kind == kSobjCurve || o->kind == kSobjArc;
    // Lines taller than wide follow the horizontal move; everything else follows upward movement.
    // The result is clamped to 0..0x7fffffff, and the drag stops when the set reports no change.
    const int64_t delta = line && std::fabs(o->box[2]) < std::fabs(o->box[3]) ? dx : -dy;
    int64_t next = value + delta;
    if (next < 0) next = 0;
    if (next > 0x7fffffff) next = 0x7fffffff;
    if (!__sobj_band_width_set(&bs, static_cast<uint32_t>(next), &o->image)) return;
  }
  gWgt* label = s->selBox[kSobjSelBoxLabel];
  if (visible(label) && !E().labelEditing(label)) {
    // Eleven bytes hold any uint32 in decimal plus the terminator.
    char text[11];
    std::snprintf(text, sizeof text, "%u", bs.widthLess1);
    E().labelText(label, text);
  }
  // The frame, handles and pivot stay hidden while the band width is dragged.
  if (visible(s->selBox[kSobjSelBoxFrame])) {
    setVisible(s->selBox[kSobjSelBoxFrame], 0);
    for (uint32_t id = 529; id <= 536; ++id) setVisible(__sobj_handle(s, id), 0);
    setVisible(s->selBox[kSobjSelBoxPivot], 0);
  }
  __sobj_centre_place(s, o);
  if (o->update) o->update(o, kSobjUpdateBand);
  redrawViews(s);
}

// Without a set, only the record is recentred; with one, the set is marked enabled and editing,
// the shown select box is re-shown and an undo step is pushed.
void __sobj_edit_commit_set(SobjSet* s, SobjRecord* o) {
  if (!o) return;
  if (s) {
    s->enabled = 1;
    s->editing = 1;
  }
  updateCentre(o, kSobjUpdateFull);
  if (!s) return;
  if (visible(s->selBox[kSobjSelBoxFrame])) __sobj_selbox_show(s);
  __sobj_undo_push(s, o, kSobjUndoChanged);
  if (o->cls >= kSobjClassProfile) redrawViews(s);
}

// Returns 1 only when the views were redrawn, that is, for classes from profile up.
int __sobj_update_current(SobjSet* s) {
  if (!s || !s->current) return 0;
  SobjRecord* o = s->current;
  updateCentre(o, kSobjUpdateFull);
  if (visible(s->selBox[kSobjSelBoxFrame])) __sobj_selbox_show(s);
  if (o->cls < kSobjClassProfile) return 0;
  redrawViews(s);
  return 1;
}

// Forgets lastLine unless the owner still has a selection line. Returns 1 when a selection was
// cleared; otherwise returns whether editing was on.
int __sobj_edit_reset(SobjSet* s) {
  if (!s || !s->currentWidget) return 0;
  if (!(s->owner && E().selectionLine(s->owner))) s->lastLine = nullptr;
  if (visible(s->selBox[kSobjSelBoxFrame])) hideAll(s);
  const int was = static_cast<int>(s->editing);
  s->editing = 0;
  if (s->current && s->current->selected != 0) {
    __sobj_select_none(s->current);
    return 1;
  }
  return was;
}
