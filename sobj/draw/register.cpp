// The object code in the program: the host table over the toolkit's widgets and the draw cells,
// the frame the drawing reads from a draw cell, and the operations the views call on sets.
#include <cstring>

#include "app/app.h"
#include "app/panel/gui.h"
#include "app/tick.h"
#include "graph/services.h"
#include "gw/edit.h"
#include "gw/window.h"
#include "gw/wgt.h"
#include "proc/cell/slice_cell.h"
#include "sobj/draw/draw.h"
#include "sobj/draw/follow.h"
#include "sobj/draw/selbox_draw.h"
#include "sobj/draw/stat_text.h"
#include "sobj/edit/edit.h"
#include "sobj/host.h"
#include "view/drawarea.h"
#include "view/drawcell.h"
#include "view/imagegeom.h"
#include "view/sobj_slots.h"

namespace {

constexpr uint32_t kObjectStyle = kGwStyleCommandOnPress | kGwStyleCommandOnRelease | kGwSelectorPlain;
constexpr float kObjectSize = 20.0f;

CellDraw* drawOf(Cell* c) { return __cell_draw_of(c); }
gWgt* asWidget(gwIListElem* e) { return reinterpret_cast<gWgt*>(e); }

gWgt* next(gWgt* w) { return w->link.next ? asWidget(w->link.next) : nullptr; }
gWgt* prev(gWgt* w) { return w->link.prev ? asWidget(w->link.prev) : nullptr; }
SobjRecord* objectOf(gWgt* w) { return w && w->kind == kSobjWidgetClass ? static_cast<SobjRecord*>(w->user) : nullptr; }
int linked(gWgt* w) { return gWgtIsLinked(w) == 1 || w->listed; }

void userRelease(void* data) { __sobj_widget_destroy(static_cast<SobjRecord*>(data)); }

void setDraw(gWgt* w, SobjRecord* o) {
  const SobjDrawFn fn = __sobj_draw_func(o);
  w->paint = fn;
  w->draw = fn;
}

// The draw area's anchor for objects: its first ruler, the first widget after the canvas and the
// gliphs that follow it. Objects linked before it come after every picture of the area and
// under the rulers and the lens.
gWgt* areaAnchor(const CellDraw* c) {
  const CellDrawArea* a = c ? c->area : nullptr;
  gWgt* r = a ? gWgtValid(a->rulers[kRulerH]) : nullptr;
  return r && c->gliph && r->window == c->gliph->window ? r : nullptr;
}

gWgt* create(SobjSet* s, SobjRecord* o) {
  CellDraw* c = drawOf(s->owner);
  if (!c || !c->gliph) return nullptr;
  gwWindow* win = c->gliph->window;
  gWgtDesc d{};
  d.version = kGwDescVersion;
  d.kind = kSobjWidgetClass;
  d.style = kObjectStyle;
  d.width = d.height = kObjectSize;
  d.outerW = d.outerH = kObjectSize;
  d.paint = __sobj_draw_func(o);
  gWgt* ref = s->last;
  uint32_t flags = kGwAddAfter;
  if (!ref) {
    ref = s->selBox[kSobjSelBoxFrame];
    flags = kGwAddBefore;
  }
  if (!ref && (ref = areaAnchor(c))) flags = kGwAddBefore;
  if (!ref) {
    ref = c->gliph;  // before the gliph's own widget run: after it in the list
    flags = kGwAddAfter;
  }
  gWgt* w = gWgtAdd(win, ref, &d, flags | kGwAddNotPlaced);
  if (!w) return nullptr;
  w->user = o;
  w->userRelease = userRelease;
  setDraw(w, o);
  return w;
}

void remove(gWgt* w) { gWgtRemove(w); }
int insert(SobjSet* s, gWgt* anchor, gWgt* w, int before) {
  if (!anchor) {
    CellDraw* c = drawOf(s->owner);
    before = (anchor = areaAnchor(c)) != nullptr;
    if (!anchor) anchor = c ? c->gliph : nullptr;
  }
  return anchor ? gWgtInsert(anchor, w, before ? kGwAddBefore : kGwAddAfter) : 0;
}
void destroy(gWgt* w, SobjRecord*) { gWgtUnlink(w, 1); }
void setVisible(gWgt* w, int v) { w->visible = v; }
void setHidden(gWgt* w, int h) { w->hidden = h; }
int visible(gWgt* w) { return w->visible; }

DrawLayer* activeLayer(Cell* c) { return __drawActive(drawOf(c)); }
// The data-list entry a cell shows, which the views of one source share (each has a port of
// its own), so that a slice cell's curve view hears the image view's objects.
const void* viewLink(Cell* c) {
  CellDraw* d = drawOf(c);
  return d && d->port ? static_cast<const void*>(d->port->tag) : nullptr;
}
DrawViewState* view(Cell* c) {
  CellDraw* d = drawOf(c);
  return d ? &d->live : nullptr;
}
int inStream(Cell* c) { return c && c->stream ? 1 : 0; }
// A repaint waiting for the window (its state word holds the window's kind and flags).
int windowPending(Cell* c) {
  gwWindow* win = __drawGliphWindow(drawOf(c));
  return win ? static_cast<int>(win->repaint) : 0;
}
void windowFlag(Cell* c) {
  if (CellDraw* d = drawOf(c)) __drawGliphRedraw(d, kViewRepaint);
}
void windowRedraw(Cell* c, int alt) {
  CellDraw* d = drawOf(c);
  if (!d) return;
  alt ? __drawWindowRedrawAlt(d) : __drawWindowRedrawObj(d);
}
void paintNow(Cell* c) {
  if (CellDraw* d = drawOf(c)) __drawWindowRedraw(d);
}
void redrawAll() { gwRedrawAll(); }
SobjSet* setOf(Cell* c) {
  CellDraw* d = drawOf(c);
  return d ? &d->saved.objects : nullptr;
}
// A slice cell's panel is refreshed by its own function, which looks first that a group of it is
// built and the GUI loop runs.
void ownerRefresh(Cell* owner) {
  if (owner && owner->type == kCellSlice)
    __cell_2Dto1D_PanelRefresh(owner);
  else
    __cell_panel_refresh(owner);
}
void lock() { AppLock.lock(); }
void unlock() { AppLock.unlock(); }
int guiRunning() { return __drawGuiRunning(); }
// The application's delayed action (the player's, while a source plays): started for a new
// object when one is set and none waits; a one-shot that cannot be made is told apart.
int delayStart() {
  AppTick& t = AppState.tick;
  if (!t.delay || t.delayTimer || !t.source.load()) return 0;
  return AppTimerDelayStart(&t) ? 1 : -1;
}

constexpr SobjHost kHost = {
    .next = next,
    .prev = prev,
    .objectOf = objectOf,
    .linked = linked,
    .create = create,
    .remove = remove,
    .insert = insert,
    .destroy = destroy,
    .kindChanged = setDraw,
    .setVisible = setVisible,
    .setHidden = setHidden,
    .visible = visible,
    .editStop = gWgtEditStop,
    .activeLayer = activeLayer,
    .viewLink = viewLink,
    .view = view,
    .inStream = inStream,
    .windowPending = windowPending,
    .windowFlag = windowFlag,
    .windowRedraw = windowRedraw,
    .paintNow = paintNow,
    .redrawAll = redrawAll,
    .setOf = setOf,
    .dataMap = __sobj_follow_data_map,
    .dataSize = __sobj_follow_data_size,
    .follow = __sobj_follow,
    .offer = __cell_2Dto1D_HostOffer,
    .unlinkOwner = __cell_2Dto1D_ObjectUnlink,
    .ownerRefresh = ownerRefresh,
    .lock = lock,
    .unlock = unlock,
    .guiRunning = guiRunning,
    .delayStart = delayStart,
};

}  // namespace

int __sobj_draw_cell_frame(Cell* cell, SobjDrawFrame* f) {
  CellDraw* c = drawOf(cell);
  if (!c || !c->gliph) return 0;
  f->gliphX = c->gliph->x;
  f->gliphY = c->gliph->y;
  f->gliphW = c->gliph->w;
  f->gliphH = c->gliph->h;
  // The picture moves with the gliph's scroll offset.
  f->imageX = c->saved.scrollX;
  f->imageY = c->saved.scrollY;
  if (ImageGeometry* g = __drawImageCurrent(c)) {
    f->imageX += g->originX;
    f->imageY += g->originY;
  }
  // The selection pass clips to what the gliph shows, measured from the gliph's corner (the
  // picture's own size from there cut objects off wherever the picture was not at the corner).
  f->viewW = static_cast<int32_t>(f->gliphW);
  f->viewH = static_cast<int32_t>(f->gliphH);
  return 1;
}

namespace {

int frameOf(const SobjRecord* o, SobjDrawFrame* f) { return __sobj_draw_cell_frame(o->set ? o->set->owner : nullptr, f); }

// --- what the views call ---

template <typename F>
void eachObject(SobjSet* s, F&& fn) {
  if (!s || !s->first) return;
  uint32_t guard = 0;
  for (gWgt* w = s->first; w && guard < 0x1000000; ++guard) {
    gWgt* n = w == s->last ? nullptr : next(w);
    if (SobjRecord* o = objectOf(w)) fn(o, w);
    w = n;
  }
}

void selboxHide(SobjSet* s) {
  if (!s) return;
  for (gWgt* w : s->selBox) {
    if (w) w->visible = 0;
  }
}
void selboxUpdate(SobjSet*) {}
void detachAll(SobjSet* s, int) { __sobj_detach_all(s); }
void pointsDelete(SobjSet* s) { __sobj_points_delete(s); }
void setShift(SobjSet* s, DrawLayer* layer, const int32_t offset[2]) {
  eachObject(s, [&](SobjRecord* o, gWgt*) {
    if (o->layer != layer) return;
    for (uint32_t i = 0; i < o->vertices.count; ++i) {
      float* p = static_cast<float*>(o->vertices.data) + size_t{i} * (o->vertices.elemSize ? o->vertices.elemSize : 2);
      p[0] += static_cast<float>(offset[0]);
      p[1] += static_cast<float>(offset[1]);
    }
    __sobj_update_recentre(o, kSobjUpdateFull);
  });
}

}  // namespace

void __sobj_layer_vertices(SobjSet* s, DrawLayer* layer, int) {
  eachObject(s, [&](SobjRecord* o, gWgt*) {
    if (o->layer == layer) __sobj_update_recentre(o, kSobjUpdateFull);
  });
}

namespace {

void undoRingInit(SobjSet*) {}
int editReset(SobjSet* s) {
  if (!s) return 0;
  const int changed = s->moved || s->drag ? 1 : 0;
  s->moved = s->drag = 0;
  selboxHide(s);
  return changed;
}
void widgetsShow(SobjSet* s, int show) {
  eachObject(s, [&](SobjRecord*, gWgt* w) { w->hidden = show ? 0 : 1; });
}

gWgt* createFromInput(Cell* drawCell, const SobjInput* in, const int32_t origin[2]) {
  if (!in) return nullptr;
  // Objects already there follow any change of the picture first, so that a new one is placed
  // by the same mapping as they are.
  __sobj_follow(setOf(drawCell), activeLayer(drawCell));
  // The views' creation mode (1 point, 2 line, 3 box) names their tool; the objects' mode 1
  // asks for points stepped along the segment, which no tool does.
  SobjInput own = *in;
  own.mode = 0;
  return __sobj_create_from_input(drawCell, &own, nullptr, origin);
}

constexpr DrawSobjOps kOps = {
    .selboxHide = selboxHide,
    .selboxUpdate = selboxUpdate,
    .detachAll = detachAll,
    .pointsDelete = pointsDelete,
    .setShift = setShift,
    .layerVertices = __sobj_layer_vertices,
    .undoRingInit = undoRingInit,
    .editReset = editReset,
    .widgetsShow = widgetsShow,
    .createFromInput = createFromInput,
    .lastVertex = __sobj_last_vertex,
    .linePoints = DrawLinePoints,
    .curvePreview = DrawCurvePreview,
    .modeCycle = __sobj_mode_cycle,
    .classSwitch = __sobj_class_switch,
    .editKey = __sobj_edit_key,
    .move = __sobj_move,
    .updateCurrent = __sobj_update_current,
    .statText = __stat_TextUpdate,
};

}  // namespace

void __sobj_draw_register() {
  __sobjHostSet(kHost);
  __sobjDrawFrameSet(frameOf);
  __drawSobjOpsSet(kOps);
  __sobj_selbox_register();  // the editing takes its slots over
}
