// Zoom about the cross-hair, keeping the picture in view, and the notices a view change sends.
#include "view/imageview.h"

#include <vector>

#include "app/app.h"
#include "gw/window.h"
#include "plat/loop.h"
#include "util/numconv.h"
#include "view/imagegeom.h"

namespace {

constexpr int32_t kKeepEdge = 10;    // an edge this close to the border counts as gone
constexpr int32_t kKeepInside = 50;  // and comes back this far inside

void zoomAxis(ImageGeometry* g, double factor, bool y) {
  const double z = (y ? g->crossY : g->crossX) - (y ? g->panY : g->panX);
  double& d = y ? g->centringYd : g->centringXd;
  d = z + (d - z) * factor;
  (y ? g->centringY : g->centringX) = satTrunc<int32_t>(d);
  if (y)
    g->originY = g->layoutY + g->centringY + g->panY;
  else
    g->originX = g->layoutX + g->centringX + g->panX;
}

}  // namespace

// The frame player's timer thread checks the layers, which read the picture's origin, under the
// lock; the convertor panel's scale events zoom through here as the keypad does.
void __drawImageZoomX(CellDraw* c, double factor) {
  ImageGeometry* g = __drawImageCurrent(c);
  if (!g) return;
  AppLockGuard lock;
  zoomAxis(g, factor, false);
  c->axes.x.origin = g->originX;
}

void __drawImageZoomY(CellDraw* c, double factor) {
  ImageGeometry* g = __drawImageCurrent(c);
  if (!g) return;
  AppLockGuard lock;
  zoomAxis(g, factor, true);
  c->axes.y.origin = g->originY;
}

void __drawImageZoomXY(CellDraw* c, double factor) {
  __drawImageZoomX(c, factor);
  __drawImageZoomY(c, factor);
}

void __drawImageKeepVisible(CellDraw* c) {
  ImageGeometry* g = __drawImageCurrent(c);
  if (!c || !c->gliph || !g || !g->tex.count) return;
  auto keep = [](int32_t& scroll, int32_t pos, int32_t size, int32_t span) {
    const int32_t left = scroll + pos;
    if (left >= span - kKeepEdge)
      scroll = span - kKeepInside - pos;
    else if (left + size < kKeepEdge)
      scroll = kKeepInside - size - pos;
  };
  // The timer thread's layer check reads the scroll under the lock.
  AppLockGuard lock;
  keep(c->saved.scrollX, g->originX, g->shownW, c->gliphW);
  keep(c->saved.scrollY, g->originY, g->shownH, c->gliphH);
}

void __drawImageNotifySelf(CellDraw* c, CellEventCode code) {
  if (!c || !c->notify) return;
  CellEvent ev{code};
  c->notify(c, __drawActive(c), &ev, kLevelNow);
  __cell_peersRender(c);
  gwRedrawAll();
}

namespace {

// Draw cells whose picture waits for their window's paint; GUI thread only.
std::vector<CellDraw*> gLater;

// At kLevelNow the picture is shown at once; at kLevelMark the window is only marked, for an
// event of the cell that goes on to change the view and paints it when done.
void geometryNow(CellDraw* c, int32_t level = kLevelNow) {
  __drawImageGeometryDrop(c);
  if (level == kLevelNow) {
    __drawImageNotifySelf(c, CellEventCode::Geometry);
    return;
  }
  if (!c->notify) return;
  CellEvent ev{CellEventCode::Geometry};
  c->notify(c, __drawActive(c), &ev, level);
  __cell_peersRender(c);
}

// The window's before-paint work: the pictures of its cells, each once, for the latest geometry.
void paintLater(gwWindow* win) {
  std::vector<CellDraw*> due;
  for (CellDraw* c : gLater)
    if (__drawGliphWindow(c) == win) due.push_back(c);
  for (CellDraw* c : due)
    if (c->geometryLater) geometryNow(c);
}

}  // namespace

void __drawImageGeometryLater(CellDraw* c) {
  if (!c) return;
  DrawLayer* l = __drawActive(c);
  gwWindow* win = __drawGliphWindow(c);
  if (!__drawGuiRunning() || !win || !win->hwnd || !l || l->type != kPinImage) {
    __drawImageNotifySelf(c, CellEventCode::Geometry);
    return;
  }
  {
    // The frame player's timer thread checks the layers under the lock: it sees the scale and
    // the layout of one step.
    AppLockGuard lock;
    __drawImageRelayout(c, l);
  }
  if (!c->geometryLater) {
    c->geometryLater = 1;
    gLater.push_back(c);
  }
  win->beforePaint = paintLater;
  gwWindowInvalidate(win);
}

void __drawImageGeometryNow(CellDraw* c) {
  // The picture is made on the GUI thread only (a timer thread's check leaves it to the paint).
  if (c && c->geometryLater && plat::isGuiThread()) geometryNow(c);
}

void __drawImageGeometryMarked(CellDraw* c) {
  if (c && c->geometryLater && plat::isGuiThread()) geometryNow(c, kLevelMark);
}

void __drawImageGeometryDrop(CellDraw* c) {
  if (!c || !c->geometryLater) return;
  std::erase(gLater, c);
  c->geometryLater = 0;
}

void __drawImageNotify(CellDraw* c, CellEventCode code) {
  ImageGeometry* g = __drawImageCurrent(c);
  Cell* owner = g ? __drawGeomWords(g).owner : nullptr;
  if (!owner) {
    __drawImageNotifySelf(c, code);
    return;
  }
  owner->fill.block = nullptr;
  if (owner->pins) {
    CellEvent ev{code};
    __cell_notify(owner, &ev);
  }
  gwRedrawAll();
}
