// The select box in the toolkit: twelve widgets in the draw cell's window (a frame heading a
// chain of eight resize handles, the centre handle, the pivot and the band-width label), their
// painters in the paint and selection passes, the callbacks that hand presses and drags to the
// editing, the handles' cursors, and the start-up of the editing.
#include "sobj/draw/selbox_draw.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/circle.h"
#include "graph/drawlayer.h"
#include "app/hooks.h"
#include "gw/edit.h"
#include "gw/input.h"
#include "gw/key.h"
#include "gw/wclass.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "gw/wkind.h"
#include "io/desc.h"
#include "plat/glscope.h"
#include "plat/input.h"
#include "proc/cell/conv_cell.h"
#include "sobj/draw/draw.h"
#include "sobj/draw/follow.h"
#include "sobj/edit/edit.h"
#include "sobj/host.h"
#include "util/slots.h"
#include "util/log.h"
#include "view/drawcell.h"
#include "view/imagegeom.h"
#include "view/imageinput.h"
#include "view/sobj_slots.h"

namespace {

constexpr uint32_t kStyle = kGwStyleCommandOnPress | kGwStyleCommandOnRelease | kGwSelectorPlain;
constexpr float kHandleSize = 7.0f;
constexpr uint32_t kAxisX = 1, kAxisY = 2, kMouseCallback = 0x200;

// The window position of image point (0, 0): the objects' own frame.
int cellOrigin(Cell* cell, float out[2]) {
  SobjDrawFrame f{};
  out[0] = out[1] = 0;
  if (!__sobj_draw_cell_frame(cell, &f)) return 0;
  out[0] = f.gliphX + static_cast<float>(f.imageX);
  out[1] = f.gliphY + static_cast<float>(f.imageY);
  return 1;
}

int defaultOrigin(SobjSet* s, float out[2]) { return cellOrigin(s ? s->owner : nullptr, out); }

constinit slots::Slot<SobjSelBoxOriginFn> gOrigin{defaultOrigin, "__sobjSelboxOriginSet"};

SobjSet* setOf(gWgt* w) { return w ? static_cast<SobjSet*>(w->user) : nullptr; }
bool picking(const gWgt* w) { return w->window && w->window->picking; }

uint32_t mods() {
  gwModReader r = gwModReaderGet();
  return r ? r() : 0;
}

bool doubleClick() { return gwInput().buttons == kGwButtonLeftDouble; }

void paintNow(SobjSet* s) {
  if (s && s->owner) __sobj_host().paintNow(s->owner);
}

void clipPlanes(bool on) {
  for (GLenum p : {GL_CLIP_PLANE0, GL_CLIP_PLANE1, GL_CLIP_PLANE2, GL_CLIP_PLANE3}) on ? glEnable(p) : glDisable(p);
}

void inverse(bool on) {
  if (on) {
    glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
    glEnable(GL_BLEND);
  } else {
    glDisable(GL_BLEND);
  }
}

void rect(float x0, float y0, float x1, float y1) { glRectf(x0, y0, x1, y1); }

// ---------------------------------------------------------------- cursors

// A rotate cursor: a curved bar on a ring, centred on the sector's direction, with the hot spot
// in the middle (sector 0 points up, the sectors turn counter-clockwise on the screen).
plat::Cursor* rotateCursor(int sector) {
  constexpr int N = 16;
  std::vector<uint8_t> rgba(N * N * 4, 0);
  const double centre = sector * 45.0;
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; ++x) {
      const double dx = x + 0.5 - N / 2.0, dy = y + 0.5 - N / 2.0;
      const double r = std::hypot(dx, dy);
      if (r < 0.5) continue;
      const double phi = std::asin(std::clamp(-dx / r, -1.0, 1.0)) * 180.0 / M_PI;
      double a = phi >= 0 ? (dy <= 0 ? phi : 180.0 - phi) : (dy <= 0 ? phi + 360.0 : 180.0 - phi);
      double d = std::fabs(a - centre);
      if (d > 180.0) d = 360.0 - d;
      const double ring = std::fabs(r - 5.5);
      uint8_t* p = &rgba[(y * N + x) * 4];
      if (ring <= 1.0 && d <= 55.0) {
        p[0] = p[1] = p[2] = 255;
        p[3] = 255;
      } else if (ring <= 2.0 && d <= 62.0) {
        p[3] = 255;  // black outline
      }
    }
  }
  return plat::cursorCreate(rgba.data(), N, N, N / 2, N / 2);
}

// ---------------------------------------------------------------- widget operations

void place(gWgt* w, float x, float y) {
  if (!w) return;
  if (w->edit) {
    gWgtShift(w, x - w->x, y - w->y);
    return;
  }
  w->x = w->savedX = x;
  w->y = w->savedY = y;
}

void size(gWgt* w, float width, float height) {
  w->w = w->outerW = width;
  w->h = w->outerH = height;
}

void position(gWgt* w, float out[2]) {
  out[0] = w->x;
  out[1] = w->y;
}

int cursor(gWgt* w, int resource) {
  void* c = __sobj_cursor(resource);
  if (!c || w->cursor == c) return 0;
  w->cursor = w->cursorAlt = c;
  return 1;
}

void setDrag(gWgt* w, uint32_t flags) { w->flags = flags; }

void labelText(gWgt* w, const char* text) { gWgtSetText(w, text); }
int labelEditing(gWgt* w) { return w->edit && w->edit->editing ? 1 : 0; }
void redraw(gWgt* w) { gWgtSetState(w, kGwStateRedraw); }

// The draw cell's key R inverts the meaning of Shift for resizing and rotating.
int proportional(Cell* cell) {
  CellDraw* c = __cell_draw_of(cell);
  return c && c->snapInvert ? 1 : 0;
}

int selectionLine(Cell* cell) {
  CellDraw* c = __cell_draw_of(cell);
  return c && c->selLineShown ? 1 : 0;
}

int pasteMouse(Cell* cell, float m[2], int32_t o[2]) {
  CellDraw* c = __cell_draw_of(cell);
  if (!c || !__drawLayerSizeGet(__drawActive(c), o)) return 0;
  float origin[2];
  if (!cellOrigin(cell, origin)) return 0;
  m[0] = static_cast<float>(gwInput().x) - origin[0];
  m[1] = static_cast<float>(gwInput().y) - origin[1];
  o[0] = o[1] = 0;
  return 1;
}

int hasGliph(Cell* cell) {
  CellDraw* c = __cell_draw_of(cell);
  return c && c->gliph ? 1 : 0;
}

void cursorReadout(Cell* cell) {
  CellDraw* c = __cell_draw_of(cell);
  if (c && __drawImageOf(__drawActive(c))) __drawImageUpdateLocked(c);
}

// ---------------------------------------------------------------- callbacks

float gStart[2];  // the pressed handle's position at the press

int handleInput(gWgt* w, void* user) {
  SobjSet* s = static_cast<SobjSet*>(user);
  if (!s) return 1;
  if (w->pressed) {
    gStart[0] = w->x;
    gStart[1] = w->y;
  }
  __sobj_handle_input(s, w, w->pressed);
  if (!w->pressed) paintNow(s);
  return 1;
}

// A resize handle dragged: the edge or corner its id names follows the mouse step.
void resizeBy(gWgt* w, uint32_t id) {
  SobjSet* s = setOf(w);
  __sobj_resize(s, id, gwInput().dx, gwInput().dy, mods());
  paintNow(s);
}

void rotateMoved(gWgt* w) {
  SobjSet* s = setOf(w);
  const float now[2] = {w->x, w->y};
  __sobj_rotate(s, w, gStart, now, mods());
  paintNow(s);
}

int centreInput(gWgt* w, void* user) {
  SobjSet* s = static_cast<SobjSet*>(user);
  __sobj_centre_input(s, w->pressed, doubleClick(), mods());
  if (!w->pressed) paintNow(s);
  return 1;
}

void centreMoved(gWgt* w) {
  SobjSet* s = setOf(w);
  __sobj_bandwidth_drag(s, gwInput().dx, gwInput().dy, mods());
  paintNow(s);
}

int pivotInput(gWgt* w, void* user) {
  __sobj_pivot_input(static_cast<SobjSet*>(user), w->pressed, doubleClick(), mods());
  return 1;
}

void pivotDrag(gWgt* w, const int32_t*) { __sobj_pivot_drag(setOf(w), gwInput().dx, gwInput().dy); }

int labelEnter(gWgt* w, void* user) {
  if (!gWgtEditValueRead(w, 1)) return 1;
  __sobj_band_width_edit(static_cast<SobjSet*>(user), w->value.u32);
  paintNow(static_cast<SobjSet*>(user));
  return 1;
}

// The resize drag of each handle.
struct ResizeDrag {
  uint32_t id;
  gWgtPaintFn drag;
};
constexpr ResizeDrag kResizeDrags[] = {
    {.id = kSobjHandleY0, .drag = __sobj_resize_y0},     {.id = kSobjHandleY1, .drag = __sobj_resize_y1},
    {.id = kSobjHandleX0, .drag = __sobj_resize_x0},     {.id = kSobjHandleX1, .drag = __sobj_resize_x1},
    {.id = kSobjHandleX0Y0, .drag = __sobj_resize_x0y0}, {.id = kSobjHandleX1Y0, .drag = __sobj_resize_x1y0},
    {.id = kSobjHandleX0Y1, .drag = __sobj_resize_x0y1}, {.id = kSobjHandleX1Y1, .drag = __sobj_resize_x1y1},
};

gWgtPaintFn resizeDrag(uint32_t id) {
  for (const ResizeDrag& r : kResizeDrags)
    if (r.id == id) return r.drag;
  return nullptr;
}

void handlesDrag(SobjSet* s, int rotate) {
  for (uint32_t id = kSobjHandleY0; id <= kSobjHandleX1Y1; ++id) {
    gWgt* h = __sobj_handle(s, id);
    if (!h) continue;
    uint32_t axes = kAxisX | kAxisY;
    if (!rotate && (id == kSobjHandleY0 || id == kSobjHandleY1)) axes = kAxisY;
    if (!rotate && (id == kSobjHandleX0 || id == kSobjHandleX1)) axes = kAxisX;
    h->flags = axes;
    h->moved = rotate ? rotateMoved : resizeDrag(id);
  }
  if (gWgt* c = s->selBox[kSobjSelBoxCentre]) c->moved = centreMoved;
}

// Object widgets: press and release, and the drag.
int objectInput(gWgt* w, void*) {
  auto* o = static_cast<SobjRecord*>(w->user);
  SobjSet* s = o ? o->set : nullptr;
  if (!s) return 1;
  SobjPress p{};
  p.pressed = w->pressed;
  p.dbl = doubleClick();
  p.moved = gwInput().dx || gwInput().dy ? 1 : 0;
  p.mods = mods();
  p.mx = static_cast<float>(gwInput().x);
  p.my = static_cast<float>(gwInput().y);
  __sobj_edit_input(s, o, p);
  paintNow(s);
  return 1;
}

void objectDrag(gWgt* w, const int32_t* pos) {
  auto* o = static_cast<SobjRecord*>(w->user);
  SobjSet* s = o ? o->set : nullptr;
  if (gwInput().buttons == kGwButtonNone) {
    // A move over the object without a button is the picture's: the cross-hair and the
    // read-outs follow the pointer across objects as elsewhere.
    CellDraw* c = s ? __cell_draw_of(s->owner) : nullptr;
    if (gWgt* g = c ? gWgtValid(c->gliph) : nullptr; g && g->mouse && g->mouse != objectDrag) g->mouse(g, pos);
    return;
  }
  const int32_t dx = gwInput().dx, dy = gwInput().dy;
  if (!s || (dx == 0 && dy == 0)) return;
  __sobj_edit_drag(s, o, dx, dy);
  if (!o->owner && s->owner) __sobj_host().windowRedraw(s->owner, 1);
}

// ---------------------------------------------------------------- creation

gWgt* add(gwWindow* win, gWgt* ref, uint32_t kind, float w, float h, gWgtPaintFn paint, uint32_t flags, SobjSet* s) {
  gWgtDesc d{};
  d.version = kGwDescVersion;
  d.kind = kind;
  d.style = kStyle;
  d.width = d.outerW = w;
  d.height = d.outerH = h;
  d.paint = paint;
  gWgt* x = gWgtAdd(win, ref, &d, flags | kGwAddNotPlaced);
  if (!x) return nullptr;
  x->user = s;
  x->visible = 0;
  return x;
}

SobjHost gHost;
// The widget maker of the table the select box took over.
gWgt* (*gCreateObject)(SobjSet*, SobjRecord*) = SobjHost{}.create;

gWgt* createObject(SobjSet* s, SobjRecord* o) {
  gWgt* w = gCreateObject(s, o);
  if (!w) return nullptr;
  w->command = objectInput;
  w->mouse = objectDrag;
  w->flags = kMouseCallback | kAxisX | kAxisY | kGwDragHoverMoves;
  w->interactive = 1;
  w->cursor = w->cursorAlt = __sobj_cursor(kSobjCursorMove);
  return w;
}

// A processing cell whose own description gives no width (a slice cell delivers curves and has
// none of its own) measures objects by the description that reaches it.
int ownerSize(Cell* owner, int32_t out[2]) {
  if (!owner || (owner->desc && owner->desc->core.sizeX > 0)) return 0;
  const FrmDataDesc* in = __cell_conv_desc(owner->source);
  if (!in) return 0;
  out[0] = std::max(in->core.sizeX, 0);
  out[1] = std::max(in->core.sizeY, 0);
  return 1;
}

// The box around the image's corners where the view shows them now, in the objects' pixels.
int pictureBox(DrawLayer* layer, double out[4]) {
  int32_t size[2];
  double m[6];
  if (!__drawLayerSizeGet(layer, size) || !__sobj_follow_map(layer, m)) return 0;
  double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
  for (int i = 0; i < 4; ++i) {
    const double x = (i & 1) ? size[0] : 0.0, y = (i & 2) ? size[1] : 0.0;
    const double p[2] = {m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
    for (int k = 0; k < 2; ++k) {
      lo[k] = std::fmin(lo[k], p[k]);
      hi[k] = std::fmax(hi[k], p[k]);
    }
  }
  // A turn by a right angle lands on whole pixels up to rounding: keep them whole.
  const auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-6 ? std::round(v) : v; };
  out[0] = whole(lo[0]);
  out[1] = whole(lo[1]);
  out[2] = whole(hi[0]) - out[0];
  out[3] = whole(hi[1]) - out[1];
  return 1;
}

constexpr SobjEditHost kEditHost = {
    .place = place,
    .size = size,
    .position = position,
    .cursor = cursor,
    .handlesDrag = handlesDrag,
    .dragFlags = setDrag,
    .labelText = labelText,
    .labelEditing = labelEditing,
    .redraw = redraw,
    .proportional = proportional,
    .selectionLine = selectionLine,
    .windowOrigin = cellOrigin,
    .imageSize = __drawLayerSizeGet,
    .pictureBox = pictureBox,
    .pasteMouse = pasteMouse,
    .ownerSize = ownerSize,
    .hasGliph = hasGliph,
    .cursorReadout = cursorReadout,
};

DrawSobjOps gOps;

// The select box goes with the objects (the next object makes a new one): a set that ends, a
// source closed, would leave its twelve widgets in the window for good.
void detachAll(SobjSet* s, int) {
  __sobj_edit_detach_all(s);
  if (!s) return;
  if (gWgt* frame = s->selBox[kSobjSelBoxFrame]) gWgtUnlink(frame, 1);  // with its chain
  for (gWgt*& w : s->selBox) w = nullptr;
}
// The views report a new layout by the change of its offset; the objects follow the whole
// change of the picture instead (rotation, flips and scales too) once its mapping is known.
void setShift(SobjSet* s, DrawLayer* layer, const int32_t offset[2]) {
  if (layer && !layer->objectsViewSet && (offset[0] || offset[1])) __sobj_set_shift(s, layer, offset[0], offset[1]);
  __sobj_follow(s, layer);
}

}  // namespace

int __sobjSelboxOriginSet(SobjSelBoxOriginFn fn) { return gOrigin.set(fn); }
SobjSelBoxOriginFn __sobjSelboxOriginStandIn() { return gOrigin.standIn(); }

void* __sobj_cursor(int resource) {
  static plat::Cursor* rotate[8] = {};
  switch (resource) {
    case kSobjCursorDiagTR:
      return plat::cursorSystem(plat::kCursorSizeNESW);
    case kSobjCursorVert:
      return plat::cursorSystem(plat::kCursorSizeNS);
    case kSobjCursorDiagTL:
      return plat::cursorSystem(plat::kCursorSizeNWSE);
    case kSobjCursorHorz:
      return plat::cursorSystem(plat::kCursorSizeWE);
    case kSobjCursorMove:
      return plat::cursorSystem(plat::kCursorSizeAll);
    case kSobjCursorPivot:
      return plat::cursorSystem(plat::kCursorCross);
    default:
      break;
  }
  // 170 up, 173, 171, 168, 174, 169, 172, 167: the sectors in turn.
  static constexpr int kSectorOf[8] = {7, 3, 5, 0, 2, 6, 1, 4};  // resource 167..174 -> sector
  if (resource < 167 || resource > 174) return nullptr;
  const int sector = kSectorOf[resource - 167];
  if (!rotate[sector]) rotate[sector] = rotateCursor(sector);
  return rotate[sector];
}

gWgt* __sobj_handle_create(gwWindow* win, gWgt* frame, SobjSet* s, uint32_t id) {
  const bool centre = id == kSobjHandleCentre;
  gWgt* h = add(win, frame, id, kHandleSize, kHandleSize,
                centre ? __sobj_selbox_centre_paint : __sobj_selbox_handle_paint, 0, s);
  if (!h) return nullptr;
  h->command = centre ? centreInput : handleInput;
  h->interactive = 1;
  if (centre) {
    h->flags = kAxisX | kAxisY;
    h->cursor = h->cursorAlt = __sobj_cursor(kSobjCursorMove);
  } else {
    h->cursor = h->cursorAlt = __sobj_cursor(__sobj_handle_cursor(id, 25.0f, 25.0f));
  }
  return h;
}

void __sobj_resize_y0(gWgt* handle) { resizeBy(handle, kSobjHandleY0); }
void __sobj_resize_y1(gWgt* handle) { resizeBy(handle, kSobjHandleY1); }
void __sobj_resize_x0(gWgt* handle) { resizeBy(handle, kSobjHandleX0); }
void __sobj_resize_x1(gWgt* handle) { resizeBy(handle, kSobjHandleX1); }
void __sobj_resize_x0y0(gWgt* handle) { resizeBy(handle, kSobjHandleX0Y0); }
void __sobj_resize_x1y0(gWgt* handle) { resizeBy(handle, kSobjHandleX1Y0); }
void __sobj_resize_x0y1(gWgt* handle) { resizeBy(handle, kSobjHandleX0Y1); }
void __sobj_resize_x1y1(gWgt* handle) { resizeBy(handle, kSobjHandleX1Y1); }

// Makes the twelve widgets when the set has no frame yet.
static void __sobj_selbox_create(SobjSet* s) {
  if (!s || s->selBox[kSobjSelBoxFrame]) return;
  CellDraw* c = __cell_draw_of(s->owner);
  gwWindow* win = c && c->gliph ? c->gliph->window : nullptr;
  if (!win) {
    __clibLog("%s", kSobjCantSelRect);
    return;
  }
  gWgt* ref = s->last ? s->last : c->gliph;
  gWgt* frame = add(win, ref, kSobjFrameClass, 25.0f, 25.0f, __sobj_selbox_frame_paint, kGwAddAfter, s);
  if (!frame) {
    __clibLog("%s", kSobjCantSelRect);
    return;
  }
  s->selBox[kSobjSelBoxFrame] = frame;
  for (uint32_t id = kSobjHandleFirst; id <= kSobjHandleCentre; ++id) {
    gWgt* h = __sobj_handle_create(win, frame, s, id);
    if (!h) __clibLog("%s", kSobjCantSelBox);
    s->selBox[id - kSobjHandleFirst + 1] = h;
  }
  if (SobjEditState* st = __sobj_edit_state(s)) st->handlesRotate = 2;
  handlesDrag(s, 0);
  gWgt* pivot = add(win, frame, kSobjPivotClass, 20.0f, 20.0f, __sobj_selbox_pivot_paint, 0, s);
  if (pivot) {
    pivot->command = pivotInput;
    pivot->mouse = pivotDrag;
    pivot->flags = kSobjPivotDrag;
    pivot->interactive = 1;
    pivot->cursor = pivot->cursorAlt = __sobj_cursor(kSobjCursorPivot);
    s->selBox[kSobjSelBoxPivot] = pivot;
  } else {
    __clibLog("%s", kSobjCantPivot);
  }
  gWgtDesc d{};
  d.version = kGwDescVersion;
  d.kind = kGwKindEdit;
  d.style = kGwStyleInGroup;
  d.width = d.outerW = 48.0f;
  d.height = d.outerH = 13.0f;
  d.color = 0x4552c1e;
  d.shade = 0xf1a1a1a;
  d.text = "0";
  d.align = kGwAlignNumber;
  d.valueType = kGwEditUInt;
  if (gWgt* label = gWgtAdd(win, frame, &d, kGwAddNotPlaced)) {
    label->paint = __sobj_selbox_label_paint;
    label->draw = gWgtDrawFirst;
    gWgtSetCallback2(label, labelEnter, s);
    label->user = s;
    label->visible = 0;
    s->selBox[kSobjSelBoxLabel] = label;
  }
}

// The frame heads the chain: its translation to the objects' origin stays for the handles.
void __sobj_selbox_frame_paint(gWgt* w) {
  SobjSet* s = setOf(w);
  float o[2] = {0, 0};
  if (s) gOrigin()(s, o);
  glTranslatef(o[0], o[1], 0.0f);
  if (picking(w) || !gWgtShown(w)) return;
  clipPlanes(true);
  inverse(true);
  glColor3f(1.0f, 1.0f, 1.0f);
  glBegin(GL_LINE_LOOP);
  glVertex2f(w->x, w->y);
  glVertex2f(w->x + w->w, w->y);
  glVertex2f(w->x + w->w, w->y + w->h);
  glVertex2f(w->x, w->y + w->h);
  glEnd();
  inverse(false);
  clipPlanes(false);
}

void __sobj_selbox_handle_paint(gWgt* w) {
  if (!gWgtShown(w)) return;
  const float x = w->x, y = w->y, e = kHandleSize;
  if (picking(w)) {
    rect(x, y, x + e, y + e);
    return;
  }
  clipPlanes(true);
  glColor3f(1.0f, 1.0f, 1.0f);
  rect(x, y, x + e, y + e);
  if (w->hover)
    glColor3f(1.0f, 0.0f, 0.0f);
  else
    glColor3f(0.0f, 0.0f, 0.9f);
  rect(x + 1, y + 1, x + e - 1, y + e - 1);
  if (w->kind == kSobjHandleX1Y1 || w->kind == kSobjHandleX0Y0) {
    w->kind == kSobjHandleX1Y1 ? glColor3f(1.0f, 0.0f, 0.0f) : glColor3f(0.0f, 1.0f, 0.0f);
    rect(x + 2, y + 2, x + e - 2, y + e - 2);
  }
  clipPlanes(false);
}

void __sobj_selbox_centre_paint(gWgt* w) {
  if (!gWgtShown(w)) return;
  const float x = std::floor(w->x), y = std::floor(w->y);
  if (picking(w)) {
    rect(x - 5, y - 5, x + 5, y + 5);
    return;
  }
  if (w->pressed) return;
  inverse(true);
  glColor3f(0.7f, 0.8f, 1.0f);
  glBegin(GL_LINES);
  glVertex2f(x - 6, y);
  glVertex2f(x + 7, y);
  glVertex2f(x, y - 7);
  glVertex2f(x, y + 6);
  glEnd();
  glBegin(GL_LINE_LOOP);
  glVertex2f(x - 3, y - 3);
  glVertex2f(x + 3, y - 3);
  glVertex2f(x + 3, y + 3);
  glVertex2f(x - 3, y + 3);
  glEnd();
  inverse(false);
}

// Drawn from the identity: the pivot may come after the frame's translation or on its own.
void __sobj_selbox_pivot_paint(gWgt* w) {
  SobjSet* s = setOf(w);
  if (!gWgtShown(w) || !s || !s->current) return;
  const SobjRecord* o = s->current;
  float org[2] = {0, 0};
  gOrigin()(s, org);
  int32_t lo[2] = {0, 0};
  if (o->layer) __sobj_host().layerOrigin(o->layer, lo);
  const plat::GlScope matrix;
  glLoadIdentity();
  glTranslatef(org[0] + static_cast<float>(o->centre[0] + lo[0]), org[1] + static_cast<float>(o->centre[1] + lo[1]),
               0.0f);
  if (picking(w)) {
    rect(-5, -5, 5, 5);
    return;
  }
  if (o->absolute)
    w->hover ? glColor3f(0.4f, 1.0f, 0.5f) : glColor3f(0.3f, 0.8f, 0.3f);
  else
    w->hover ? glColor3f(1.0f, 0.6f, 0.7f) : glColor3f(0.8f, 0.5f, 0.7f);
  GLCirclePoints(10.0f);
  glBegin(GL_LINES);
  const float seg[4][4] = {{0, -13, 0, -2}, {0, 1, 0, 12}, {-12, 0, -1, 0}, {2, 0, 13, 0}};
  for (const auto& q : seg) {
    glVertex2f(q[0], q[1]);
    glVertex2f(q[2], q[3]);
  }
  glEnd();
}

// The label lies in window coordinates: drawn from the identity, not the frame's translation.
void __sobj_selbox_label_paint(gWgt* w) {
  if (!gWgtShown(w)) return;
  const plat::GlScope matrix;
  glLoadIdentity();
  if (picking(w)) {
    rect(w->x, w->y, w->x + w->w, w->y + w->h);
  } else {
    // A band one pixel taller than the field, on the far side as a label box's fill, then the
    // field with its text and selection.
    glColor3f(0.549f, 0.8f, 0.8f);
    rect(w->x, w->y, w->x + w->w, w->y + w->h + 1);
    gwEditPaint(w);
  }
}

// The object state that lives until the program's clean-up: the clipboard and every undo ring
// still alive. Installed in the shell's clean-up slot by __sobj_selbox_register.
static void __sobj_objects_end() {
  __sobj_clipboard_free();
  __sobj_undo_rings_end();
}

void __sobj_selbox_register() {
  gHost = __sobj_host();
  if (gHost.create != createObject) gCreateObject = gHost.create;
  gHost.create = createObject;
  gHost.selboxCreate = __sobj_selbox_create;
  gHost.edit = kEditHost;
  __sobj_edit_hooks_install(gHost);

  gOps = __drawSobj();
  gOps.selboxHide = __sobj_selbox_hide;
  gOps.selboxUpdate = __sobj_selbox_update;
  gOps.detachAll = detachAll;
  gOps.setShift = setShift;
  gOps.undoRingInit = __sobj_undo_ring_init;
  gOps.editReset = __sobj_edit_reset;
  __drawSobjOpsSet(gOps);
  // The clipboard and the rings live until the shell's clean-up frees the object state.
  __appSobjHooksSet({.clipboardFree = __sobj_objects_end});
}
