// The one-object clipboard, the transforms that lay the current object onto a line or box of
// the image, and the draw cell's keys that reach them and the undo ring.
#include <algorithm>
#include <cmath>

#include "sobj/edit/edit_internal.h"
#include "sobj/region/geom.h"
#include "util/block.h"
#include "util/log.h"

using namespace sobjedit;

namespace {

// The only clipboard: each copy overwrites it, and __sobj_clipboard_free resets it so that valid
// is 0 again.
SobjClipboard gClip;

double snap(double v) { return std::trunc(v) + 0.5; }
// Rounds halves away from zero: 2.5 becomes 3, and -2.5 becomes -3.
double rnd(double v) { return v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5); }

bool lineKind(int32_t k) { return k == kSobjPolyLine || k == kSobjCurve || k == kSobjArc; }

// Stable insertion sort of the vertices by one coordinate (the selection bytes travel along).
void sortBy(SobjRecord* o, int axis) {
  auto* v = static_cast<float*>(o->vertices.data);
  uint8_t* m = o->vertices.mask;
  const uint32_t st = strideOf(o->vertices);
  for (uint32_t i = 1; i < o->vertices.count; ++i) {
    const float x = v[i * st], y = v[i * st + 1];
    const uint8_t sel = m ? m[i] : 0;
    uint32_t j = i;
    // The strict comparison keeps vertices with equal keys in their old order, so a later sort on
    // the other axis uses this order to break ties.
    while (j > 0 && v[(j - 1) * st + axis] > (axis ? y : x)) {
      v[j * st] = v[(j - 1) * st];
      v[j * st + 1] = v[(j - 1) * st + 1];
      if (m) m[j] = m[j - 1];
      --j;
    }
    v[j * st] = x;
    v[j * st + 1] = y;
    if (m) m[j] = sel;
  }
}

}  // namespace

const SobjClipboard& __sobj_clipboard() { return gClip; }

// The vertex block is freed before the reset so the default record does not overwrite a live
// pointer.
void __sobj_clipboard_free() {
  __BlockFreeZero24(&gClip.vertices);
  gClip = SobjClipboard{};
}

// Copies only when a current object has a widget and is not a point; a component count of zero is
// stored as 2.
void __sobj_copy(SobjSet* s) {
  if (!s || !s->currentWidget || !s->current || s->current->kind == kSobjPoint) return;
  SobjRecord* o = s->current;
  const uint32_t c = o->components ? o->components : 2;
  gClip.cls = o->cls;
  gClip.vertices.data = nullptr;
  gClip.vertices.mask = nullptr;
  gClip.vertices.elemSize = c;
  if (o->vertices.count) {
    if (!reserveVertices(&gClip.vertices, o->vertices.count, c)) {
      __clibError(kSobjErrUndo, kClibNoMemory);
      // Nothing half-copied stays behind: paste refuses an invalid clipboard.
      gClip.valid = 0;
      gClip.vertices.count = 0;
      return;
    }
    copyVertices(&gClip.vertices, o->vertices, c);
  } else {
    gClip.vertices.count = 0;
  }
  gClip.currentVertex = o->currentVertex;
  gClip.selected = o->selected;
  __sobj_geom_get(o, &gClip.geom);
  gClip.band = o->bandStyle;
  gClip.kind = o->kind;
  // valid is set last, so an early return leaves paste refusing the clipboard.
  gClip.valid = 1;
}

// placement 1 puts the first copied vertex under the mouse, 2 puts the centre of the copied box
// under the mouse, and any other value pastes at the original coordinates. Only two-component
// vertex data is pasted.
gWgt* __sobj_paste(SobjSet* s, int placement) {
  if (gClip.valid != 1 || !gClip.vertices.count || !gClip.vertices.data || strideOf(gClip.vertices) != 2)
    return nullptr;
  if (!s || !s->owner || !E().hasGliph(s->owner)) return nullptr;
  SobjInput in;
  in.active = 1;
  in.kind = gClip.kind;
  in.mode = 0;
  in.forceNew = 1;
  in.cls = gClip.cls;
  in.data = &gClip.vertices;
  in.components = 2;
  int32_t offset[2] = {0, 0};
  bool haveOffset = false;
  float mouse[2];
  int32_t origin[2];
  if ((placement == 1 || placement == 2) && E().pasteMouse(s->owner, mouse, origin)) {
    double dx, dy;
    if (placement == 1) {
      const float* v = vtx(gClip.vertices, 0);
      dx = mouse[0] - (origin[0] + static_cast<double>(v[0]));
      dy = mouse[1] - (origin[1] + static_cast<double>(v[1]));
    } else {
      dx = (mouse[0] - origin[0]) - (gClip.geom.box[0] + 0.5 * gClip.geom.box[2]);
      dy = (mouse[1] - origin[1]) - (gClip.geom.box[1] + 0.5 * gClip.geom.box[3]);
    }
    // Truncates toward zero and clamps before the cast so a huge distance cannot overflow int32: a
    // mouse at 100 with the vertex at 40.6 gives an offset of 59.
    offset[0] = static_cast<int32_t>(std::clamp(std::trunc(dx), -2147483648.0, 2147483647.0));
    offset[1] = static_cast<int32_t>(std::clamp(std::trunc(dy), -2147483648.0, 2147483647.0));
    haveOffset = true;
  }
  return __sobj_create_from_input(s->owner, &in, &gClip.band, haveOffset ? offset : nullptr);
}

void __sobj_transform(SobjSet* s, const double* rect, const double* first, const double* second, int op, int useImage) {
  if (!s || !s->currentWidget || !s->current) return;
  SobjRecord* o = s->current;
  const bool line = lineKind(o->kind);
  if (!line) {
    // Only line kinds can sit on the far or middle edge, so other kinds fold ops 6 and 7 into 5, 9
    // and 10 into 8, and 12 into 11.
    if (op == 6 || op == 7) op = 5;
    if (op == 9 || op == 10) op = 8;
    if (op == 12) op = 11;
  }
  // Group 1 (ops 5 to 7) spans R horizontally, group 2 (ops 8 to 10) spans it vertically, group 3
  // is the diagonal from R's top-left corner, group 4 runs from bottom-left to top-right, and
  // group 0 uses the given points or the object's own box.
  const int group = op >= 5 && op <= 7 ? 1 : op >= 8 && op <= 10 ? 2 : op == 11 ? 3 : op == 12 ? 4 : 0;

  GeomBox R{};
  bool haveR = false;
  int32_t size[2];
  DrawLayer* layer = useImage && s->owner ? H().activeLayer(s->owner) : nullptr;
  // The picture as the view shows it, where the objects lie; the image's own size where the
  // host cannot tell.
  double shown[4];
  if (layer && E().pictureBox(layer, shown)) {
    R = GeomBox{shown[0], shown[1], shown[2], shown[3]};
    haveR = true;
  } else if (layer && E().imageSize(layer, size)) {
    R = GeomBox{0, 0, static_cast<double>(size[0]), static_cast<double>(size[1])};
    haveR = true;
  }
  // When both are known, R is the picture cut by rect; rect alone stands in when the picture is
  // unknown.
  if (haveR) {
    if (rect) {
      const GeomBox given{rect[0], rect[1], rect[2], rect[3]};
      geomRectIntersect(&R, &given);
    }
  } else if (rect) {
    R = GeomBox{rect[0], rect[1], rect[2], rect[3]};
    haveR = true;
  }
  // Every op above 0 needs a region with some extent, while op 0 may continue with no R and then
  // skips clipping.
  if (op > 0 && (!haveR || (R.w == 0 && R.h == 0))) return;

  const double x = o->box[0], y = o->box[1], w = o->box[2], h = o->box[3];
  const double cx = o->centre[0], cy = o->centre[1];
  double x0, y0, x1, y1;
  if (group == 1) {
    x0 = snap(R.x);
    // R.x 10.2 and R.w 99.6 give x0 10.5 and x1 110.5.
    x1 = x0 + rnd(R.w);
    y0 = op == 6 ? y + h : op == 7 ? cy : y;
    y1 = line ? y0 : y + h;
  } else if (group == 2) {
    y0 = snap(R.y);
    y1 = y0 + rnd(R.h);
    x0 = op == 9 ? x + w : op == 10 ? cx : x;
    x1 = line ? x0 : x + w;
  } else if (group == 3 || group == 4) {
    x0 = snap(R.x);
    // Ends on the centre of the last pixel: a width of 100 gives x0 + 99, and a zero width
    // collapses to x0.
    x1 = rnd(R.w) == 0 ? x0 : x0 + rnd(R.w) - 1;
    const double ya = snap(R.y);
    const double yb = rnd(R.h) == 0 ? ya : ya + rnd(R.h) - 1;
    y0 = group == 3 ? ya : yb;
    y1 = group == 3 ? yb : ya;
  } else {
    x0 = first ? first[0] : x;
    y0 = first ? first[1] : y;
    x1 = second ? second[0] : x + w;
    y1 = second ? second[1] : y + h;
    if (haveR) {
      // Clipping runs in R's local frame. An end that clipping moved is snapped to a pixel centre,
      // and a moved second end is kept a whole number of pixels from the first.
      GeomPoint p0{x0 - R.x, y0 - R.y}, p1{x1 - R.x, y1 - R.y};
      const GeomPoint q0 = p0, q1 = p1;
      if (!geomLineClip(&p0, &p1, R.w, R.h)) return;
      if (p0.x != q0.x || p0.y != q0.y) {
        p0.x = snap(p0.x);
        p0.y = snap(p0.y);
      }
      if (p1.x != q1.x || p1.y != q1.y) {
        p1.x = p0.x + rnd(p1.x - p0.x);
        p1.y = p0.y + rnd(p1.y - p0.y);
      }
      x0 = p0.x + R.x;
      y0 = p0.y + R.y;
      x1 = p1.x + R.x;
      y1 = p1.y + R.y;
    }
  }
  const double target[4] = {x0, y0, x1 - x0, y1 - y0};

  o->absolute = 1;  // from now on the pivot stays where it is
  if (o->components == 2 && o->vertices.count) {
    // Groups 3 and 4 sort on x and then on y, so the vertices end up ordered by y with x breaking
    // ties.
    if (group == 1 || group == 3 || group == 4) sortBy(o, 0);
    if (group >= 2) sortBy(o, 1);
  }
  // Every vertex is selected so the rescale below moves all of them.
  __sobj_select_all(o);
  SobjEditBoxes& e = __sobj_edit_boxes();
  std::memcpy(e.start, o->box, sizeof e.start);
  // editCopy is the snapshot that rescaleFromCopy maps from the e.start box into the target box.
  if (o->vertices.count && reserveVertices(&o->editCopy, o->vertices.count, o->components ? o->components : 2))
    copyVertices(&o->editCopy, o->vertices, o->components ? o->components : 2);
  // Rescales only when the box changes and the snapshot holds every vertex; a failed reserve makes
  // the counts differ and skips the rescale.
  if (std::memcmp(target, e.start, sizeof target) != 0 && o->editCopy.count && o->editCopy.count == o->vertices.count) {
    rescaleFromCopy(o, e.start, target, 0);
    boxTake(o, target, e.start[2] == 0 && e.start[3] == 0);
    if (o->update) o->update(o, kSobjUpdateKeepBox);
  }
  if (o->update) o->update(o, kSobjUpdateFull);
  if (o->widget && s->current != o) __sobj_set_current(o->widget);
  if (s->currentWidget) __sobj_selbox_show(s);
  redrawViews(s);
  __sobj_undo_push(s, o, kSobjUndoChanged);
}

int __sobj_edit_key(SobjSet* s, uint32_t key, uint32_t mods) {
  if (!s) return 0;
  const bool shift = (mods & kSobjModShift) != 0;
  const bool ctrl = (mods & kSobjModCtrl) != 0;
  const bool alt = (mods & kSobjModAlt) != 0;
  const bool slash = key == '/' || key == 0xBF;
  const bool backslash = key == '\\' || key == 0xDC;
  // With Ctrl held, Z calls __sobj_undo_redo with 1, and Y, X, slash or backslash call it with 0.
  // Every Ctrl combination except the last else returns 1 as handled.
  if (ctrl) {
    if (key == 'Z') {
      __sobj_undo_redo(s, 1);
    } else if (key == 'Y' || key == 'X' || slash || backslash) {
      __sobj_undo_redo(s, 0);
    } else if (key == 'C' && !shift) {
      __sobj_copy(s);
    } else if (key == 'V') {
      __sobj_paste(s, shift ? 2 : 0);
    } else {
      return 0;
    }
    return 1;
  }
  // Alt+V pastes under the mouse. Shift+C lays the object's own box into the picture. X and Y
  // choose a horizontal or vertical op (Alt, Shift or plain), backslash chooses op 11 and slash
  // chooses op 12.
  if (key == 'V' && alt) {
    __sobj_paste(s, 1);
  } else if (key == 'C' && shift) {
    __sobj_transform(s, nullptr, nullptr, nullptr, 3, 1);
  } else if (key == 'X') {
    __sobj_transform(s, nullptr, nullptr, nullptr, alt ? 5 : shift ? 6 : 7, 1);
  } else if (key == 'Y') {
    __sobj_transform(s, nullptr, nullptr, nullptr, alt ? 8 : shift ? 9 : 10, 1);
  } else if (backslash) {
    __sobj_transform(s, nullptr, nullptr, nullptr, 11, 1);
  } else if (slash) {
    __sobj_transform(s, nullptr, nullptr, nullptr, 12, 1);
  } else {
    return 0;
  }
  return 1;
}
