// The image view's mouse and cross-hair: the cross-hair and its read-out, the selection-line
// snap, pan motion, the wheel, and the helpers that begin and commit a vector object.
#include "view/imageinput.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/app.h"
#include "app/board/board_gui.h"
#include "gw/input.h"
#include "gw/key.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/input.h"
#include "sobj/object.h"
#include "sobj/set.h"
#include "util/numconv.h"
#include "view/drawarea.h"
#include "view/imagegeom.h"
#include "view/imageview.h"

namespace {

constexpr double kHalfDiagonal = 0.7071067811865475;

bool shiftHeld() {
  gwModReader r = gwModReaderGet();
  return r && (r() & kGwKeyShift);
}

void coordUpdate(CellDraw* c) {
  if (c && c->area) __drawViewInvalidate(c->area, &c->cursor);
}

void updateLocked(CellDraw* c) {
  AppLockGuard lock;
  __drawImageUpdate(c);
}

bool roundKind(int32_t kind) { return __sobj_is_box_kind(kind); }

int32_t satAdd(int32_t a, int32_t b) { return satTrunc<int32_t>(static_cast<double>(a) + b); }

constexpr uint32_t kDrawingCursor = 12;  // the toolkit's cross

// The board's move cursor; the platform's own when the board has not loaded its cursors.
constexpr int kBoardPanCursor = 6;
void* panCursor() {
  if (void* c = GUIBoardCursor(kBoardPanCursor)) return c;
  return plat::cursorSystem(plat::kCursorSizeAll);
}

// While an object is being drawn the objects already there take no clicks: every press goes
// to the gliph and adds to the drawing. Marked again when the drawing ends.
void objectsPickable(CellDraw* c, int on) {
  SobjSet& s = c->saved.objects;
  uint32_t guard = 0;
  for (gWgt* w = s.first; w && guard < 0x1000000; ++guard) {
    if (w->kind == kSobjWidgetClass) w->noPick = on ? 0 : 1;
    w = w == s.last || !w->link.next ? nullptr : reinterpret_cast<gWgt*>(w->link.next);
  }
}

// The drawing under way ends: no further click adds to it, and the objects take clicks again.
void lineModeEnd(CellDraw* c) {
  DrawObjectInput& in = c->input;
  in.active = 0;
  in.rubber = 0;
  in.extending = 0;
  c->selLineShown = 0;
  __drawImageGliphCursor(c, kGliphCursorOwn);
  objectsPickable(c, 1);
}

// A key began the object at the pointer, which lay off the picture: the pointer goes to the
// point taken, within the window.
void pointerTo(CellDraw* c, const float p[2]) {
  gWgt* g = gWgtValid(c->gliph);
  gwWindow* win = g ? g->window : nullptr;
  if (!win || !win->hwnd) return;
  const float right = std::max(0.0f, win->width - 1.0f), bottom = std::max(0.0f, win->height - 1.0f);
  int x = satTrunc<int>(std::clamp(p[0] + g->x, 0.0f, right));
  int y = satTrunc<int>(std::clamp(p[1] + g->y, 0.0f, bottom));
  plat::windowClientToScreen(win->hwnd, &x, &y);
  plat::cursorWarp(x, y);
}

}  // namespace

uint32_t DrawLineSnap = 1;

void __drawImageGliphCursor(CellDraw* c, int which) {
  gWgt* g = c ? gWgtValid(c->gliph) : nullptr;
  if (!g) return;
  void* cursor = which == kGliphCursorPan       ? panCursor()
                 : which == kGliphCursorDrawing ? gwCursorGet(kDrawingCursor)
                                                : g->cursorAlt;
  if (!cursor) return;
  g->cursor = cursor;
  // Shown at once while the pointer is over the window; the toolkit keeps it from then on.
  if (gwWindow* w = g->window; w && w->cursor && w->cursor != cursor) {
    w->cursor = cursor;
    plat::cursorSet(static_cast<plat::Cursor*>(cursor));
  }
}

void __drawImageSnapPoint(const float start[2], const float cross[2], int snap, float out[2]) {
  out[0] = cross[0];
  out[1] = cross[1];
  if (!snap) return;
  const int32_t dx = satTrunc<int32_t>(cross[0] - start[0]), dy = satTrunc<int32_t>(cross[1] - start[1]);
  const int32_t ax = std::abs(dx), ay = std::abs(dy);
  if (ay <= (ax >> 1)) {
    out[1] = start[1];
  } else if (ay <= 2 * ax) {
    const float d = static_cast<float>(std::trunc(ax * kHalfDiagonal));
    out[0] = start[0] + (dx > 0 ? d : -d);
    out[1] = start[1] + (dy > 0 ? d : -d);
  } else {
    out[0] = start[0];
  }
}

void __drawImageLineSnap(CellDraw* c) {
  ImageGeometry* g = __drawImageCurrent(c);
  if (!g) return;
  const bool shift = shiftHeld();
  const int snap = c->snapInvert ? !shift : shift;
  // The line lives in gliph coordinates; the cross-hair is offset by half a pixel and the scroll.
  const float start[2] = {c->input.startX, c->input.startY};
  const float cross[2] = {g->crossX + static_cast<float>(c->saved.scrollX) - 0.5f,
                          g->crossY + static_cast<float>(c->saved.scrollY) - 0.5f};
  float end[2];
  __drawImageSnapPoint(start, cross, snap, end);
  c->input.cursorX = end[0];
  c->input.cursorY = end[1];
}

void __drawImageRepaint(CellDraw* c) {
  if (!__drawGuiRunning()) return;
  __drawGliphRedraw(c, kLevelNow);
}

void __drawImageUpdateLocked(CellDraw* c) {
  updateLocked(c);
  coordUpdate(c);
}

void __drawImageCursorMoved(CellDraw* c, int keep) {
  ImageGeometry* g = __drawImageCurrent(c);
  if (!g) return;
  if (c->selLineShown) __drawImageLineSnap(c);
  updateLocked(c);
  coordUpdate(c);
  __cell_peersRender(c);
  if (!(keep && !g->crossSetting) && c->area && c->area->current) gwRedrawAll();
  g->crossShown = 1;
  __drawWindowRedraw(c);
}

namespace {

void cursorStep(CellDraw* c, float step, bool y) {
  ImageGeometry* g = __drawImageCurrent(c);
  if (!g || step == 0.0f) return;
  (y ? g->crossY : g->crossX) += step;
  updateLocked(c);
  g->crossShown = 1;
  if (c->selLineShown) __drawImageLineSnap(c);
  coordUpdate(c);
  __drawImageRepaint(c);
}

}  // namespace

void __drawImageCursorStepX(CellDraw* c, float step) { cursorStep(c, step, false); }
void __drawImageCursorStepY(CellDraw* c, float step) { cursorStep(c, step, true); }

int __drawImageCursorReadout(CellDraw* c, const float point[2]) {
  ImageGeometry* g = __drawImageCurrent(c);
  if (!g) return 0;
  const float x = std::clamp(point[0], 0.0f, static_cast<float>(c->gliphW));
  const float y = std::clamp(point[1], 0.0f, static_cast<float>(c->gliphH));
  const float cx = x + 0.5f - static_cast<float>(c->saved.scrollX);
  const float cy = y + 0.5f - static_cast<float>(c->saved.scrollY);
  if (cx == g->crossX && cy == g->crossY) return 0;
  g->crossX = cx;
  g->crossY = cy;
  updateLocked(c);
  g->crossShown = 0;
  coordUpdate(c);
  return 1;
}

void __drawImageToWin(const ImageGeometry* g, double point[2], const int32_t size[2]) {
  const GeomParams* p = g ? g->head.geometry : nullptr;
  if (!p || !size || (!p->transform && !p->scaling)) return;
  const double w = size[0], h = size[1], sx = p->scaleX, sy = p->scaleY;
  double x = point[0], y = point[1], cx = 0.5 * w, cy = 0.5 * h;
  if (!p->scaling) {
    x += 0.5;
    y += 0.5;
    if (p->flipX) x = w - 1.0 - x;
    if (p->flipY) y = h - 1.0 - y;
  } else {
    x = (x + 0.5) * sx;
    y = (y + 0.5) * sy;
    if (p->flipX) x = w * sx - sx - x;
    if (p->flipY) y = h * sy - sy - y;
    cx *= sx;
    cy *= sy;
  }
  if (p->rotated) {
    double dx = x - cx, dy = y - cy;
    const double cs = p->cosine, sn = p->sine;
    if (!p->scaling || p->order) {
      x = dx * cs + dy * sn + cx;
      y = dy * cs - dx * sn + cy;
    } else {
      if (p->scaledX) dx *= p->factorX;
      if (p->scaledY) dy *= p->factorY;
      x = (dx * cs + dy * sn) * (p->scaledX ? sx : 1.0) + cx;
      y = (dy * cs - dx * sn) * (p->scaledY ? sy : 1.0) + cy;
    }
  }
  point[0] = x - g->layoutX;
  point[1] = y - g->layoutY;
}

void __drawImageCursorSet(CellDraw* c, const float cross[2]) {
  ImageGeometry* g = __drawImageCurrent(c);
  if (!g || !cross || c->input.active) return;
  if (cross[0] == g->crossX && cross[1] == g->crossY) return;
  g->crossX = cross[0];
  g->crossY = cross[1];
  updateLocked(c);
  g->crossShown = 0;
  if (gwWindow* win = __drawGliphWindow(c)) win->repaint = kGwRedrawWhole;
  coordUpdate(c);
}

void __cb_image_cursor(gWgt* gliph, const int32_t* pos) {
  CellDraw* c = gliph ? static_cast<CellDraw*>(gliph->user) : nullptr;
  if (!c || !pos) return;
  __drawImageGeometryNow(c);
  // The toolkit gives window coordinates; the cross-hair lives in the gliph's.
  const float p[2] = {static_cast<float>(pos[0]) - gliph->x, static_cast<float>(pos[1]) - gliph->y};
  __drawImageCursorReadout(c, p);
  if (ImageGeometry* g = __drawImageCurrent(c)) g->crossShown = 0;
  if (c->input.active && c->input.rubber) __drawImageLineSnap(c);
  __drawImageRepaint(c);
}

int __cb_image_mouse(gWgt* gliph, void*) {
  CellDraw* c = gliph ? __cell_draw_of(static_cast<Cell*>(gliph->user)) : nullptr;
  ImageGeometry* g = __drawImageCurrent(c);
  if (!g) return 0;
  __drawImageGeometryNow(c);
  DrawObjectInput& in = c->input;
  // The press's own point: the desktop's pointer query can lag behind the events.
  float p[2] = {static_cast<float>(gwInput().x) - gliph->x, static_cast<float>(gwInput().y) - gliph->y};
  if (!gliph->pressed) {
    if (g->crossShown != g->crossSetting) {
      g->crossShown = g->crossSetting;
      __drawGliphRedraw(c, kLevelMark);
    }
    if (in.active) __drawImageObjectCommit(c, kObjectAddPoint);
    if (g->crossShown == 1) g->crossShown = 0;
  }
  if (in.active) {
    __drawImageClampToPicture(c, p, 0);
    // A start left outside the picture (the key began the object there) comes to the press.
    float start[2] = {in.startX, in.startY};
    if (!in.extending && gliph->pressed && __drawImageClampToPicture(c, start, 0) < 0) {
      in.startX = p[0];
      in.startY = p[1];
    }
    in.cursorX = p[0];
    in.cursorY = p[1];
    __drawImageObjectBegin(c, 0, 3);
  } else if (gliph->pressed) {
    const DrawSobjOps& ops = __drawSobj();
    if (ops.editReset(&c->saved.objects)) __drawGliphRedraw(c, kLevelMark);
  }
  // A press hands the drag on at once; the release's redraw is the toolkit's.
  if (gliph->pressed) __drawImageRepaint(c);
  return 0;
}

void __drawImageMouseOpsSet(gWgt* gliph, int on) {
  if (!(gliph = gWgtValid(gliph))) return;
  gWgtMouseCallbackSet(gliph, on ? __cb_image_cursor : __drawImagePanMotion);
  // The button operation runs on the press (returning 0 hands the drag on without a repick) and
  // again on the release.
  gliph->press = on ? __cb_image_mouse : nullptr;
  gliph->command = on ? __cb_image_mouse : nullptr;
  gliph->style |= kGwStyleCommandOnRelease;
  gliph->interactive = 1;
}

void __drawImagePanMotion(gWgt* gliph, const int32_t*) {
  CellDraw* c = gliph ? static_cast<CellDraw*>(gliph->user) : nullptr;
  ImageGeometry* g = __drawImageCurrent(c);
  const gwInputState& in = gwInput();
  if (!g || (!in.dx && !in.dy)) return;
  gwModReader r = gwModReaderGet();
  if (r && (r() & kGwKeyAlt)) {
    __drawImagePanBy(c, in.dx, in.dy);
    return;
  }
  {
    // The frame player's timer thread reads the scroll while it checks the layers under the lock.
    AppLockGuard lock;
    c->saved.scrollX = satAdd(c->saved.scrollX, in.dx);
    c->saved.scrollY = satAdd(c->saved.scrollY, in.dy);
  }
  __drawImageCheckBuild(c);
  __drawWindowRedraw(c);
}

void __drawImagePanBy(CellDraw* c, int32_t dx, int32_t dy) {
  ImageGeometry* g = __drawImageCurrent(c);
  if (!g) return;
  {
    // The timer thread's layer check reads the origin under the lock.
    AppLockGuard lock;
    g->panX = satAdd(g->panX, dx);
    g->panY = satAdd(g->panY, dy);
    g->originX = g->layoutX + g->centringX + g->panX;
    g->originY = g->layoutY + g->centringY + g->panY;
    c->axes.x.origin = g->originX;
    c->axes.y.origin = g->originY;
  }
  __drawImageCursorMoved(c, 1);
}

void __drawImageCheckBuild(CellDraw* c) {
  DrawLayer* layer = __drawActive(c);
  if (!layer) return;
  AppLockGuard lock;
  const float size[2] = {static_cast<float>(c->gliphW), static_cast<float>(c->gliphH)};
  if (__drawImageCheck(c, layer, size) >= kCheckRebuild && layer->build) layer->build(c, layer);
}

void __cb_image_wheel(gWgt* gliph, int delta, uint32_t keys) {
  CellDraw* c = gliph ? static_cast<CellDraw*>(gliph->user) : nullptr;
  if (!__drawImageCurrent(c)) return;
  __drawImageGeometryNow(c);
  int32_t d = delta / 120;
  if (keys & 0x4) d *= 10;
  const bool sideways = keys & (0x2 | 0x8 | 0x10), middle = keys & 0x10;
  ImageGeometry* g = __drawImageCurrent(c);
  SobjSet& set = c->saved.objects;
  const DrawSobjOps& ops = __drawSobj();
  if (set.editing && set.current) {
    // The object being edited moves with the cross-hair instead of the picture.
    if (sideways) {
      g->crossX += static_cast<float>(d);
      if (!middle) {
        updateLocked(c);
        ops.move(&set, d, 0);
      }
    }
    g->crossY += static_cast<float>(d);
    c->axes.y.origin = g->originY;
    __drawImageUpdateLocked(c);
    ops.move(&set, middle ? d : 0, d);
    __drawImageRepaint(c);
    return;
  }
  if (sideways) {
    g->panX = satAdd(g->panX, d);
    g->originX = g->layoutX + g->centringX + g->panX;
    c->axes.x.origin = g->originX;
    if (!middle) __drawImageCursorMoved(c, 0);
  }
  __drawImagePanBy(c, 0, d);
}

int __drawImageClampToPicture(CellDraw* c, float point[2], int centre) {
  ImageGeometry* g = __drawImageCurrent(c);
  if (!g) return 1;
  const float x0 = static_cast<float>(c->saved.scrollX + g->originX);
  const float y0 = static_cast<float>(c->saved.scrollY + g->originY);
  const float lo[2] = {std::max(x0, 0.0f), std::max(y0, 0.0f)};
  const float hi[2] = {std::min(x0 + g->shownW, static_cast<float>(c->gliphW)),
                       std::min(y0 + g->shownH, static_cast<float>(c->gliphH))};
  int r = 1;
  for (int i = 0; i < 2; ++i) {
    if (point[i] >= lo[i] && point[i] <= hi[i]) continue;
    r = -1;
    if (centre && hi[i] >= lo[i])
      point[i] = 0.5f * (lo[i] + hi[i]);
    else
      point[i] = std::clamp(point[i], lo[i], std::max(lo[i], hi[i]));
  }
  return r;
}

void __drawImageObjectBegin(CellDraw* c, int fromKey, int source) {
  ImageGeometry* g = __drawImageCurrent(c);
  if (!g) return;
  DrawObjectInput& in = c->input;
  __drawImageGliphCursor(c, kGliphCursorDrawing);
  objectsPickable(c, 0);
  float start[2] = {in.startX, in.startY};
  float last[2];
  const DrawSobjOps& ops = __drawSobj();
  if (in.extending && !roundKind(static_cast<int32_t>(in.kind)) && ops.lastVertex(c, last)) {
    // The vertex is picture-relative: back to the gliph's points.
    start[0] = last[0] + static_cast<float>(g->originX + c->saved.scrollX);
    start[1] = last[1] + static_cast<float>(g->originY + c->saved.scrollY);
  }
  if (source > 2 && start[0] == in.cursorX && start[1] == in.cursorY) source = 0;
  float p[2];
  if (source <= 2) {
    if (source == 0) {
      // The pointer as the toolkit last saw it: the desktop's own query can lag behind the events.
      p[0] = static_cast<float>(gwInput().x) - (c->gliph ? c->gliph->x : 0.0f);
      p[1] = static_cast<float>(gwInput().y) - (c->gliph ? c->gliph->y : 0.0f);
    } else {
      p[0] = g->crossX + static_cast<float>(c->saved.scrollX) - 0.5f;
      p[1] = g->crossY + static_cast<float>(c->saved.scrollY) - 0.5f;
    }
    const int inside = fromKey ? __drawImageClampToPicture(c, p, 2) : 1;
    if (source == 0 && inside < 0) pointerTo(c, p);
    in.rubber = source == 2 ? (inside > 0 ? 1 : 0) : 1;
    in.cursorX = p[0];
    in.cursorY = p[1];
    if (!in.extending) {
      in.startX = p[0];
      in.startY = p[1];
    } else {
      in.startX = start[0];
      in.startY = start[1];
    }
  } else {
    in.rubber = 1;
  }
  c->selLineShown = 1;
  if (in.rubber) __drawImageRepaint(c);
}

int __drawImageObjectCommit(CellDraw* c, int mode) {
  DrawObjectInput& in = c->input;
  if (!in.active) return 0;
  bool end = mode == kObjectEnd || mode == kObjectFinish;
  const bool same = in.startX == in.cursorX && in.startY == in.cursorY;
  if (mode != kObjectEnd && same) end = true;
  const bool finish = mode < kObjectFinish && roundKind(static_cast<int32_t>(in.kind));
  bool made = false;
  // A drawing that ends on its own start still gives a Point: it is one vertex.
  if (mode != kObjectEnd && (!same || static_cast<int32_t>(in.kind) == kSobjPoint)) {
    const DrawSobjOps& ops = __drawSobj();
    ImageGeometry* g = __drawImageCurrent(c);
    // The press and a key's starting point are clamped into the picture beforehand, so the
    // segment is not clipped to it again here.
    if (g) {
      SobjInput si;
      si.active = 1;
      si.kind = static_cast<int32_t>(in.kind);
      si.mode = static_cast<int32_t>(in.mode);
      si.forceNew = in.extending ? 0 : 1;
      // An object being extended keeps its class (the slice cell may have taken it as a profile).
      const SobjSet& set = c->saved.objects;
      if (const SobjRecord* o = set.lastLine ? set.lastLine : set.current; in.extending && o) si.cls = o->cls;
      // Gliph points less the scroll; the objects take the picture's origin off themselves.
      const float sx = static_cast<float>(c->saved.scrollX), sy = static_cast<float>(c->saved.scrollY);
      si.x0 = std::round(in.startX - sx);
      si.y0 = std::round(in.startY - sy);
      si.x1 = std::round(in.cursorX - sx);
      si.y1 = std::round(in.cursorY - sy);
      const int32_t origin[2] = {g->originX, g->originY};
      made = ops.createFromInput(c, &si, origin) != nullptr;
    }
    in.startX = in.cursorX;
    in.startY = in.cursorY;
    in.extending = made ? 1 : in.extending;
  }
  if (end || finish) {
    lineModeEnd(c);
    __drawSobj().editReset(&c->saved.objects);
  } else if (mode != kObjectContinue) {
    in.rubber = 0;
  }
  // A new or extended object changes what the stream's slice cell samples.
  if (made) __cell_peersRender(c);
  __drawImageRepaint(c);
  return made ? 1 : 0;
}

void __drawSelLineOff(CellDraw* c) {
  if (!c || (!c->selLineShown && !c->input.active)) return;
  // No drawing flag of the gliph to clear: here bit 0x10000 of its flags is the toolkit's
  // hover-moves switch, which keeps the cross-hair following the pointer.
  lineModeEnd(c);
  // The rubber line goes with the next paint of the window, which draws every object anew.
  if (gwWindow* win = __drawGliphWindow(c)) win->repaint = kGwRedrawWhole;
}
