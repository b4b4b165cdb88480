// The keyboard of the image view: cross-hair steps, moves, jumps and bookmarks, keypad zoom,
// the object tools and the object keys; what it does not know goes once to the peer view.
#include <cmath>
#include <cstdlib>

#include "app/app.h"
#include "flow/workbuf.h"
#include "graph/board.h"
#include "gw/key.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "sobj/object.h"
#include "util/numconv.h"
#include "view/drawarea.h"
#include "view/closekeys.h"
#include "view/imagegeom.h"
#include "view/imageinput.h"
#include "view/imageview.h"
#include "view/procslots.h"

namespace {

// The ceiling of any scale the keypad zoom reaches: a step that would pass it lands on 512
// exactly, and a plus key at 512 does nothing.
constexpr double kScaleMax = 512.0;
constexpr int32_t kPadPlus = kGwKeyPadAdd, kPadMinus = kGwKeyPadSubtract;

// True when any one of the given bits is set, not only when all of them are.
bool has(uint32_t e, uint32_t bits) { return (e & bits) != 0; }

// The sum is taken in double, so it cannot wrap before satTrunc brings it back to int32.
int32_t addSat(int32_t a, int64_t b) { return satTrunc<int32_t>(static_cast<double>(a) + static_cast<double>(b)); }

// Every scroll change needs both steps: the layer check and build for the new place, then the
// window repaint.
void scrollChanged(CellDraw* c) {
  __drawImageCheckBuild(c);
  __drawWindowRedraw(c);
}

// A corner jump brings the picture's corner into view: where the lens stands over that corner
// of the gliph, the picture stops beside the lens instead, on the side that moves it least.
void clearOfLens(const CellDraw* c, uint32_t ch, int64_t ox, int64_t oy, int64_t dw, int64_t dh, int64_t* nx,
                 int64_t* ny) {
  IRect lens;
  const gWgt* g = c->gliph;
  // Nothing moves for the centre jump, for the previous place or bookmarks, for an empty picture,
  // without a gliph, or when the area reports no lens cover.
  if (ch < '1' || ch > '4' || dw <= 0 || dh <= 0 || !g || !__drawAreaLensCover(c->area, &lens)) return;
  const bool right = ch == '2' || ch == '3', bottom = ch == '3' || ch == '4';
  const int64_t gx = satTrunc<int32_t>(std::floor(g->x)), gy = satTrunc<int32_t>(std::floor(g->y));
  // The picture's top-left in the area's frame is the scroll, plus the origin, plus the gliph's
  // floored position.
  const int64_t left = *nx + ox + gx, top = *ny + oy + gy;
  // The corner the key jumps to: for '3' it is the last pixel, at left+dw-1 and top+dh-1.
  const int64_t cx = right ? left + dw - 1 : left, cy = bottom ? top + dh - 1 : top;
  if (cx < lens.left || cx >= lens.right || cy < lens.top || cy >= lens.bottom) return;
  // For a right corner the picture stops one pixel left of the lens, and for a left corner at
  // lens.right. For example, a lens spanning 100..200 over a right corner at 150 gives dx = 99-150
  // = -51.
  const int64_t dx = right ? lens.left - 1 - cx : lens.right - cx;
  const int64_t dy = bottom ? lens.top - 1 - cy : lens.bottom - cy;
  // The smaller of the two shifts is taken; on a tie the picture moves vertically.
  if (std::llabs(dy) <= std::llabs(dx))
    *ny += dy;
  else
    *nx += dx;
}

// Ctrl+digit jumps and Shift+6..9 bookmarks: 1 handled, 0 unhandled.
int jump(CellDraw* c, ImageGeometry* g, uint32_t ch, bool store) {
  // These are references, so the jumps write straight into the saved scroll.
  int32_t& sx = c->saved.scrollX;
  int32_t& sy = c->saved.scrollY;
  if (store) {
    // Shift+6..9 use slots 0..3.
    DrawPlace& b = c->bookmarks[ch - '6'];
    // The place is kept as scroll plus origin. A jump subtracts the origin current at that time,
    // so the bookmark holds its place if the origin changes.
    b = {1, addSat(sx, g->originX), addSat(sy, g->originY)};
    return 1;
  }
  // The slot is filled before the first jump; Ctrl+0 empties it, so a second one goes to the origin.
  if (!c->previous.valid && ch != '0') c->previous = {1, addSat(sx, g->originX), addSat(sy, g->originY)};
  const int64_t ox = g->originX, oy = g->originY, W = c->gliphW, H = c->gliphH, dw = g->shownW, dh = g->shownH;
  int64_t nx = sx, ny = sy;
  switch (ch) {
    // Scroll -origin puts the picture's left edge on the gliph's left.
    case '1': nx = -ox; ny = -oy; break;
    // The right edge meets the gliph's right. For example, W=800, dw=300 and ox=0 give nx=500.
    case '2': nx = -ox + W - dw; ny = -oy; break;
    case '3': nx = -ox + W - dw; ny = -oy + H - dh; break;
    case '4': nx = -ox; ny = -oy + H - dh; break;
    // Half the spare room on each side. The shift halves toward minus infinity when the picture is
    // larger than the gliph.
    case '5': nx = -ox + ((W - dw) >> 1); ny = -oy + ((H - dh) >> 1); break;
    case '0':
      nx = int64_t{c->previous.x} - ox;
      ny = int64_t{c->previous.y} - oy;
      c->previous.valid = 0;
      c->previous.x = c->previous.y = 0;
      break;
    default: {
      DrawPlace& b = c->bookmarks[ch - '6'];
      // An empty bookmark returns 0, and the key goes on to the peer view. The previous slot may
      // already have been filled above.
      if (!b.valid) return 0;
      nx = int64_t{b.x} - ox;
      ny = int64_t{b.y} - oy;
    }
  }
  clearOfLens(c, ch, ox, oy, dw, dh, &nx, &ny);
  const int32_t x = satTrunc<int32_t>(static_cast<double>(nx)), y = satTrunc<int32_t>(static_cast<double>(ny));
  // When the scroll is unchanged, no lock is taken and there is no redraw.
  if (x != sx || y != sy) {
    {
      // The timer thread's layer check reads the scroll under the lock.
      AppLockGuard lock;
      sx = x;
      sy = y;
    }
    scrollChanged(c);
  }
  return 1;
}

// Shift+arrows and Page Up/Down: the picture (or the object being edited) moves.
void move(CellDraw* c, ImageGeometry* g, uint32_t code, uint32_t e, uint32_t repeat) {
  const bool horizontal = code == kGwKeyLeft || code == kGwKeyRight;
  const bool page = code == kGwKeyPageUp || code == kGwKeyPageDown;
  int64_t step = 1;
  // Alt or a page key steps half the shown width or height, Ctrl steps 10, and a plain key steps
  // 1.
  if (has(e, kGwKeyAlt) || page)
    step = (horizontal ? g->shownW : g->shownH) / 2;
  else if (has(e, kGwKeyCtrl))
    step = 10;
  // A repeat count r gives r+1 steps. For example, Ctrl with r=2 moves 30.
  if (repeat) step = step * repeat + step;
  if (code == kGwKeyLeft || code == kGwKeyUp || code == kGwKeyPageUp) step = -step;
  const int32_t pan = horizontal ? g->panX : g->panY;
  // A pan already at the int32 limit in the step's direction stays put.
  if ((step > 0 && pan == INT32_MAX) || (step < 0 && pan == INT32_MIN)) return;
  SobjSet& set = c->saved.objects;
  const DrawSobjOps& ops = __drawSobj();
  // While an object is being edited, the cross-hair and the object move by the same step and the
  // picture stays.
  if (set.editing && set.current) {
    (horizontal ? g->crossX : g->crossY) += static_cast<float>(step);
    __drawImageUpdateLocked(c);
    const int32_t d = satTrunc<int32_t>(static_cast<double>(step));
    ops.move(&set, horizontal ? d : 0, horizontal ? 0 : d);
    __drawImageRepaint(c);
    return;
  }
  // The target pan is saturated, then passed as a difference, so the pan stops at the int32
  // bounds.
  const int32_t np = addSat(pan, step);
  __drawImagePanBy(c, horizontal ? np - g->panX : 0, horizontal ? 0 : np - g->panY);
}

// Keypad plus and minus: the convertor's scales step about the cross-hair.
void zoomKey(CellDraw* c, ImageGeometry* g, bool plus, uint32_t e, uint32_t repeat) {
  GeomParams* p = g->head.geometry;
  if (!p) return;
  // Each axis has a floor of 0.0001 unless the source's description supplies its pixel size.
  double mins[2] = {0.0001, 0.0001};
  if (g->head.layer && g->head.layer->source && g->head.layer->source->desc)
    __drawProcOps().pixelSize(g->head.layer->source->desc, mins);
  const bool alt = has(e, kGwKeyAlt), ctrl = has(e, kGwKeyCtrl);
  // With no modifier, or with Alt and Ctrl both, both axes move. Alt alone moves X and Ctrl alone
  // moves Y.
  bool ax = alt || !ctrl, ay = ctrl || !alt;
  const double s[2] = {p->scaleX, p->scaleY};
  auto atBound = [&](int i) { return plus ? s[i] >= kScaleMax : s[i] <= mins[i]; };
  if (!alt && !ctrl) {
    // When both axes move, the step is refused if either axis is at its bound.
    if (plus ? (atBound(0) || atBound(1)) : (atBound(0) || atBound(1))) return;
  } else {
    // With modifiers, an axis at its bound drops out and the other still moves.
    if (ax && atBound(0)) ax = false;
    if (ay && atBound(1)) ay = false;
    if (!ax && !ay) return;
  }
  // Shift makes the step 0.1 instead of 0.01, and it is multiplied by repeat+1.
  double delta = has(e, kGwKeyShift) ? 0.1 : 0.01;
  if (repeat) delta *= repeat + 1;
  if (!plus) delta = -delta;
  // The lead axis is X whenever X moves. Its new scale ns and the ratio ns/old scale drive both
  // zooms.
  const int lead = ax ? 0 : 1;
  const double sl = s[lead], f = 1.0 / sl, m = mins[lead];
  // Float noise just above the 0.0001 grid is taken off; the digits of a scale typed finer
  // than the grid stay.
  auto clean = [](double v) {
    if (v > 0) AngleNormalize(&v);
    return v;
  };
  double ns, ratio;
  if (!plus) {
    ns = clean(sl + delta);
    // Minus stops at the floor, and the ratio becomes floor/old. From 1.0 with delta -0.01, ns is
    // 0.99 and the ratio is 0.99.
    if (ns <= m) {
      ns = m;
      ratio = f * m;
    } else {
      ratio = delta * f + 1.0;
    }
  } else if (sl + delta >= kScaleMax) {
    ns = kScaleMax;
    ratio = f * kScaleMax;
  } else if (delta <= sl) {
    ns = clean(sl + delta);
    ratio = delta * f + 1.0;
  } else {
    // A scale smaller than the step jumps straight to the step. For example, 0.001 plus 0.01 gives
    // 0.01 and a ratio of 10.
    ns = std::max(m, delta);
    ratio = ns * f;
  }
  double ny = ns;
  // When both axes move with unequal scales, Y is multiplied by the same ratio, which keeps their
  // proportion. If that passes Y's bound, the whole key is refused.
  if (ax && ay && s[0] != s[1]) {
    ny = s[1] * ratio;
    if (plus ? ny > kScaleMax : ny < mins[1]) return;
  }
  {
    // Scale and scroll change together for the timer thread, which checks the layers under the lock.
    AppLockGuard lock;
    if (ay) {
      // When both axes move Y takes ny; when only Y moves it is the lead and takes ns.
      __drawImageScaleSet(p, 1, ax ? ny : ns);
      __drawImageZoomY(c, ratio);
    }
    if (ax) {
      __drawImageScaleSet(p, 0, ns);
      __drawImageZoomX(c, ratio);
    }
  }
  if (ay) __drawProcOps().scaleYShow(p);
  if (ax) __drawProcOps().scaleXShow(p);
  __drawImageGeometryLater(c);
}

void startTool(CellDraw* c, int32_t kind, uint32_t mode, int source) {
  DrawObjectInput& in = c->input;
  // A second tool key while an object is being drawn is ignored.
  if (in.active) return;
  in.active = 1;
  in.kind = static_cast<uint32_t>(kind);
  in.mode = mode;
  SobjSet& set = c->saved.objects;
  // The new points extend the current object when it is being edited, is of the same kind, and is
  // not a box kind.
  in.extending = !__sobj_is_box_kind(kind) && set.editing && set.current && set.current->kind == kind ? 1 : 0;
  // The drawing begins at once only when the gliph has the cross-hair tracker or no mouse
  // operation. While the space-bar pan motion is set, it does not begin here.
  if (c->gliph && (c->gliph->mouse == __cb_image_cursor || !c->gliph->mouse))
    __drawImageObjectBegin(c, 1, source);
}

int toolSource(uint32_t e) {
  // Alt takes precedence over Shift, and Shift over Ctrl; a plain key gives 1.
  if (has(e, kGwKeyAlt)) return 0;
  if (has(e, kGwKeyShift)) return 2;
  if (has(e, kGwKeyCtrl)) return 3;
  return 1;
}

int stepFour(int32_t& v) {
  // The value steps through 0..3 and wraps from 3 back to 0.
  v = (v + 1) & 3;
  return 1;
}

}  // namespace

// The frame player's timer thread reads the geometry while it checks the layers under the lock.
void __drawImageScaleSet(GeomParams* p, int y, double s) {
  AppLockGuard lock;
  __geom_scale_set(p, y, s);
}

int __drawImageCursorShape(CellDraw* c, const gwInputEvent* event) {
  ImageGeometry* g = __drawImageCurrent(c);
  if (!g || !event || !c->gliph) return 0;
  const uint32_t e = event->key, code = (e & kGwKeyCodeMask) >> 8;
  // Page keys and unshifted arrows finish the geometry and show the cross-hair again as its
  // setting says.
  if (code == kGwKeyPageUp || code == kGwKeyPageDown ||
      ((code >= kGwKeyLeft && code <= kGwKeyDown) && !has(e, kGwKeyShift))) {
    __drawImageGeometryNow(c);
    g->crossShown = g->crossSetting;
    __drawImageRepaint(c);
    return 1;
  }
  // The space bar undoes what __drawImageEvent does on the space bar: the cursor and the tracker
  // come back.
  if (!code && (e & kGwKeyCharMask) == ' ') {
    __drawImageGliphCursor(c, c->input.active ? kGliphCursorDrawing : kGliphCursorOwn);
    if (c->gliph->mouse != __cb_image_cursor) __drawImageMouseOpsSet(c->gliph, 1);
    return 1;
  }
  return 0;
}

int __drawImageEvent(CellDraw* c, const gwInputEvent* event, int forwarded) {
  if (!c || !c->gliph || !event) return 0;
  ImageGeometry* g = __drawImageCurrent(c);
  if (!g) return 0;
  const uint32_t e = event->key, repeat = event->repeat;
  const uint32_t code = (e & kGwKeyCodeMask) >> 8, ch = e & kGwKeyCharMask;
  // Only the keypad zoom leaves its picture to the paint; every other key sees it done.
  if (code != kPadPlus && code != kPadMinus) __drawImageGeometryNow(c);
  const bool shift = has(e, kGwKeyShift), ctrl = has(e, kGwKeyCtrl), alt = has(e, kGwKeyAlt);
  const bool plain = !shift && !ctrl && !alt;
  // While the lock word is set, moves, keypad zoom and F9 still consume their keys but change
  // nothing.
  const bool lock = __drawGeomWords(g).lock != 0;
  SobjSet& set = c->saved.objects;
  const DrawSobjOps& ops = __drawSobj();
  if (code) {
    switch (code) {
      case kGwKeyEscape:
        // Escape first ends any object being drawn; only without one does it reset the editing.
        if (c->input.active) {
          __drawImageObjectCommit(c, kObjectEnd);
          return 1;
        }
        // Not while a button drags on the gliph: the drag owns the editing until its release.
        if ((c->gliph->flags & kGwDragMouse) && !c->gliph->pressed && ops.editReset(&set)) {
          __drawWindowRedraw(c);
          return 1;
        }
        break;
      case kGwKeyEnter:
        // Ctrl+Enter goes to the peer, and Alt+Enter toggles the player. Every other Enter is
        // consumed, but only a plain one commits.
        if (ctrl) break;
        if (alt) {
          __drawAreaOps().playerToggle(c);
          return 1;
        }
        if (plain && c->input.active) __drawImageObjectCommit(c, kObjectContinue);
        return 1;
      case kGwKeyDelete:
        // Shift+Delete detaches the objects; a plain Delete while editing deletes points.
        if (shift) {
          __drawImageNotifySelf(c, CellEventCode::ObjectsDetach);
          return 1;
        }
        if (plain && set.editing) {
          __drawImageNotifySelf(c, CellEventCode::PointsDelete);
          return 1;
        }
        break;
      case kGwKeyF2:
        __stream_connectsToggle(c);
        return 1;
      case kGwKeyF3:
        // The shift offsets return to zero, and the current object and the listeners are brought
        // up to date.
        g->shiftX = g->shiftY = 0.0f;
        __cell_pinInvalidate(c, 0);
        ops.updateCurrent(&set);
        __drawImageNotify(c, CellEventCode::DataChanged);
        __drawImageRepaint(c);
        return 1;
      case kGwKeyF5: startTool(c, kSobjPolyLine, 2, toolSource(e)); return 1;
      case kGwKeyF6: startTool(c, kSobjCurve, 2, toolSource(e)); return 1;
      // Any modifier makes the F7 tool an ellipse instead of a rectangle, and its source is always
      // 1.
      case kGwKeyF7: startTool(c, (e & kGwKeyModMask) ? kSobjEllipse : kSobjRect, 3, 1); return 1;
      case kGwKeyF8: startTool(c, kSobjPoint, 1, toolSource(e)); return 1;
      case kGwKeyF9: {
        if (lock) return 1;
        GeomParams* p = g->head.geometry;
        // Nothing happens when the X scale is already 1, whatever the Y scale is.
        if (!p || p->scaleX == 1.0) return 1;
        const double oldX = p->scaleX, oldY = p->scaleY;
        {
          AppLockGuard guard;
          __drawImageScaleSet(p, 0, 1.0);
          __drawImageScaleSet(p, 1, 1.0);
          // Each axis comes back by its own scale: a picture stretched in X alone keeps its rows
          // where they are.
          __drawImageZoomX(c, 1.0 / oldX);
          // Y is only divided back when its old scale is positive.
          if (oldY > 0.0) __drawImageZoomY(c, 1.0 / oldY);
        }
        __drawProcOps().scaleXShow(p);
        __drawProcOps().scaleYShow(p);
        if (g->head.layer && g->head.layer->source) __drawImageNotifySelf(c, CellEventCode::Geometry);
        return 1;
      }
      case kGwKeyF10: __drawImageFit(c); return 1;
      case kGwKeyTab:
        if (c->board) __board_cltNext(c->board, ctrl && shift);
        return 1;
      case kGwKeyPageUp:
      case kGwKeyPageDown:
      case kGwKeyLeft:
      case kGwKeyRight:
      case kGwKeyUp:
      case kGwKeyDown: {
        if (shift) {
          if (!lock) move(c, g, code, e, repeat);
          return 1;
        }
        const bool horizontal = code == kGwKeyLeft || code == kGwKeyRight;
        // The cross-hair step is 1, or 10 with Ctrl, times repeat+1, and it is capped at the
        // gliph's width on both axes. For example, Ctrl with repeat 4 gives 50, which becomes 40
        // in a 40-wide gliph.
        int64_t step = ctrl ? 10 : 1;
        if (repeat) step *= repeat + 1;
        if (step > c->gliphW) step = c->gliphW;
        if (code == kGwKeyLeft || code == kGwKeyUp || code == kGwKeyPageUp) step = -step;
        if (horizontal)
          __drawImageCursorStepX(c, static_cast<float>(step));
        else
          __drawImageCursorStepY(c, static_cast<float>(step));
        return 1;
      }
      case kPadPlus:
      case kPadMinus:
        if (!lock) zoomKey(c, g, code == kPadPlus, e, repeat);
        return 1;
      default:
        break;
    }
  } else if (ch) {
    // Close keys come first, then Ctrl+digit jumps, then the bookmark stores.
    if (__drawCloseKey(c, e)) {
      return 1;
    } else if (ctrl && ch >= '0' && ch <= '9') {
      // A refused jump falls through to the peer view.
      if (jump(c, g, ch, false)) return 1;
    } else if (shift && !ctrl && !alt && ch >= '6' && ch <= '9') {
      return jump(c, g, ch, true);
    } else if (ops.editKey(&set, ch, e & kGwKeyModMask)) {
      __drawImageRepaint(c);
      return 1;
    } else if (ch == 'C' && plain) {
      // While a button holds the tracking cross-hair, the mouse owns what shows: only the
      // setting changes, for after the release.
      const bool held = c->gliph->pressed && c->gliph->mouse == __cb_image_cursor;
      // A shown cross-hair whose setting is off is only hidden. Otherwise the setting flips and
      // what is shown follows it.
      if (g->crossShown && !g->crossSetting) {
        if (!held) g->crossShown = 0;
      } else {
        g->crossSetting ^= 1;
        if (!held) g->crossShown = g->crossSetting;
      }
      if (!held) __drawImageRepaint(c);
      return 1;
    } else if (ch == 'V' && (plain || shift)) {
      if (shift) {
        // Shift+V cycles the set's label mode, and a plain V cycles the current object's mode.
        stepFour(set.labelMode);
      } else if (set.current) {
        // The current object's own label mode.
        set.current->inherited = (set.current->inherited + 1) & 3;
      }
      __drawImageRepaint(c);
      return 1;
    } else if (ch == 'T') {
      ops.modeCycle(&set);
      __drawImageRepaint(c);
      return 1;
    } else if (ch == 'H') {
      ops.classSwitch(&set);
      __drawImageRepaint(c);
      return 1;
    } else if (ch == 'A') {
      // The set's fill mode, only for a current object.
      if (set.current) {
        stepFour(set.fillMode);
        __drawImageRepaint(c);
      }
      return 1;
    } else if (ch == 'F' && plain) {
      set.enabled ^= 1;
      // The select box goes with the objects and comes back around the current one.
      if (set.enabled)
        ops.selboxUpdate(&set);
      else
        ops.selboxHide(&set);
      __drawImageRepaint(c);
      return 1;
    } else if (ch == 'D' && plain) {
      // D flips the whole-axis flag of the X axis.
      c->axes.x.flags ^= kAxisWhole;
      __drawImageRepaint(c);
      return 1;
    } else if (ch == 'P' && plain) {
      g->marker ^= 1;
      __drawImageRepaint(c);
      return 1;
    } else if (ch == 'R' && plain) {
      // While the rubber band is on, R re-arms the line snap and snaps the shown line at once.
      c->snapInvert ^= 1;
      if (c->input.rubber) {
        DrawLineSnap = 1;
        __drawImageLineSnap(c);
      }
      __drawImageRepaint(c);
      return 1;
    } else if (ch == 'I' && plain) {
      Cell* owner = __drawGeomWords(g).owner;
      if (owner) __drawProcOps().smoothToggle(owner);
      return 1;
    } else if (ch == ' ' && plain) {
      // Holding the space bar swaps the tracker for the pan motion; __drawImageCursorShape
      // restores it.
      __drawImageGliphCursor(c, kGliphCursorPan);
      if (c->gliph->mouse == __cb_image_cursor) __drawImageMouseOpsSet(c->gliph, 0);
      return 1;
    } else if (ch == ' ' && ctrl && !alt && !shift) {
      __drawAreaOps().playerToggle(c);
      return 1;
    }
  }
  // A forwarded key is never passed on again, so two peers cannot hand a key back and forth.
  if (forwarded) return 0;
  CellDraw* peer = __cell_draw_of(__cell_peerFind(c));
  // There is no forwarding without a distinct peer that has a gliph and a drawable window.
  if (!peer || peer == c || !peer->gliph || !peer->gliph->window ||
      (peer->gliph->window->state & kGwStateNotDrawable))
    return 0;
  DrawKindHead* k = __drawKindOf(__drawActive(peer));
  // The peer's active kind handles the key with forwarded set to 1.
  return k && k->event ? k->event(peer, event, 1) : 0;
}
