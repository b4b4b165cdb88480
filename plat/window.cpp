/*
 * Holds the window tree and its shared GUI-thread state: top-level windows in gTop, children in
 * each parent's vector, plus the active and focused windows. A mutex-guarded registry of live
 * pointers lets any thread check a Window* before using it. Destruction runs through
 * windowDestroy: it unregisters the window and queues it in gDead, and gDead is freed only when no
 * window procedure is on the stack. Geometry changes from callers or the backend pass through
 * applyRect. applyRect updates the fields, tells the backend when the change did not come from it,
 * and sends move and size messages. Painting is a pending flag that paintPending finds
 * depth-first.
 */
#include "plat/window.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <unordered_set>

#include "plat/backend.h"
#include "plat/gl.h"
#include "plat/input.h"
#include "plat/loop.h"

namespace plat {
namespace {

// New and shown top-level windows go to the front, and windowFromPoint takes the first hit, so
// index 0 is the topmost.
std::vector<Window*> gTop;   // top-level windows, front first
std::vector<Window*> gDead;  // destroyed, freed once no procedure runs
std::mutex gRegMu;
std::unordered_set<const Window*> gLive;
// Counts nested callProc calls; reapWindows frees gDead only while it is 0.
int gProcDepth = 0;
Window* gActive = nullptr;
Window* gFocus = nullptr;

// A window being destroyed is still live but not usable, so calls made while kMsgDestroy runs are
// refused.
bool usable(const Window* win) { return detail::started() && detail::isLive(win) && !win->destroying; }

// The child flag decides which list holds the window; a top-level window's parent is only an owner
// and never lists it.
void unlink(Window* win) {
  if (win->flags & kWinChild) {
    if (win->parent) {
      auto& c = win->parent->children;
      c.erase(std::remove(c.begin(), c.end(), win), c.end());
    }
  } else {
    gTop.erase(std::remove(gTop.begin(), gTop.end(), win), gTop.end());
  }
}

// A minimized window reports a size of 0; otherwise w 640 and h 480 go out as makeLParam(640,
// 480).
void sendSize(Window* win) {
  const WParam kind = win->minimized ? kSizeMinimized : win->maximized ? kSizeMaximized : kSizeRestored;
  const LParam l = win->minimized ? 0 : makeLParam(win->w, win->h);
  detail::callProc(win, kMsgSize, kind, l);
}

// The old window loses focus before the new one gains it, and each callback is guarded by isLive
// because the previous callback may have destroyed a window. The focused child is remembered on
// its top-level window, so activation can restore it.
void setFocusTo(Window* win) {
  if (gFocus == win) return;
  Window* old = gFocus;
  gFocus = win;
  if (old && detail::isLive(old)) detail::callProc(old, kMsgKillFocus, reinterpret_cast<WParam>(win), 0);
  if (win && detail::isLive(win)) {
    detail::topOf(win)->focus = win;
    detail::callProc(win, kMsgSetFocus, reinterpret_cast<WParam>(old), 0);
  }
}

// After activation the focus moves to the top-level window's remembered focus, or to the window
// itself if that focus is gone. Deactivating everything clears the focus.
void setActive(Window* top) {
  if (gActive == top) return;
  Window* old = gActive;
  gActive = top;
  if (old && detail::isLive(old))
    detail::callProc(old, kMsgActivate, kActiveNone, reinterpret_cast<LParam>(top));
  if (top && detail::isLive(top)) {
    detail::callProc(top, kMsgActivate, kActiveOn, reinterpret_cast<LParam>(old));
    if (detail::isLive(top)) {
      Window* f = top->focus && detail::isLive(top->focus) ? top->focus : top;
      setFocusTo(f);
    }
  } else {
    setFocusTo(nullptr);
  }
}

// Applies a new client rectangle and tells the window.
void applyRect(Window* win, int x, int y, int w, int h, bool native) {
  // Sizes are clamped to at least 1 and to the minimum size: a width of 0 with minW 200 becomes
  // 200.
  w = std::max({w, 1, win->minW});
  h = std::max({h, 1, win->minH});
  const bool sized = w != win->w || h != win->h;
  const bool moved = x != win->x || y != win->y;
  win->x = x, win->y = y, win->w = w, win->h = h;
  // The normal rectangle is kept only in the restored state, so restoring after a maximise returns
  // to it.
  if (!win->maximized && !win->minimized) win->normal = IRect{x, y, x + w, y + h};
  // native is false when the backend reported the change, so the change is not pushed back to it.
  if (native && (sized || moved)) detail::ops().windowGeometry(win);
  if (moved) detail::callProc(win, kMsgMove, 0, makeLParam(x, y));
  if (sized && detail::isLive(win)) {
    sendSize(win);
    if (detail::isLive(win)) windowInvalidate(win);
  }
}

// Depth-first, with a parent checked before its children. A hidden or dying subtree is skipped. A
// minimized window is not returned itself, but its children still are.
Window* paintWalk(Window* win) {
  if (!win->visible || win->destroying) return nullptr;
  if (win->paintPending && !win->minimized) return win;
  for (Window* c : win->children)
    if (Window* p = paintWalk(c)) return p;
  return nullptr;
}

}  // namespace

namespace detail {

static void registerWindow(Window* win) {
  std::lock_guard<std::mutex> lk(gRegMu);
  gLive.insert(win);
}

bool isLive(const Window* win) {
  if (!win) return false;
  std::lock_guard<std::mutex> lk(gRegMu);
  if (gLive.count(win) == 0) return false;
  // A live window still carries its magic value, because windowDestroy clears magic only after
  // unregistering.
  assert(win->magic == kWindowMagic);  // a registered window is never overwritten
  return true;
}

// Climbs only through child links, so an owned top-level window is its own top.
Window* topOf(Window* win) {
  while (win && (win->flags & kWinChild) && win->parent) win = win->parent;
  return win;
}

// Child positions are relative to the parent's client area: a child at (10,20) in a top-level
// window at (100,50) has its origin at (110,70).
void screenOrigin(const Window* win, int* x, int* y) {
  int sx = 0, sy = 0;
  for (const Window* w = win; w; w = (w->flags & kWinChild) ? w->parent : nullptr) {
    sx += w->x;
    sy += w->y;
  }
  *x = sx;
  *y = sy;
}

LResult callProc(Window* win, uint32_t msg, WParam w, LParam l) {
  if (!isLive(win)) return 0;
  ++gProcDepth;
  // A window with no procedure gets defWindowProc, so a close still destroys it.
  const LResult r = win->proc ? win->proc(win, msg, w, l) : defWindowProc(win, msg, w, l);
  --gProcDepth;
  return r;
}

void reapWindows() {
  if (gProcDepth != 0 || gDead.empty()) return;
  for (Window* w : gDead) delete w;
  gDead.clear();
}

Window* paintPending() {
  for (Window* t : gTop)
    if (Window* p = paintWalk(t)) return p;
  return nullptr;
}

// Destroys from the back of gTop until it is empty, then forces the depth to 0 so reapWindows
// frees every queued window.
void destroyAll() {
  while (!gTop.empty()) windowDestroy(gTop.back());
  gActive = gFocus = nullptr;
  gProcDepth = 0;
  reapWindows();
}

void nativeResized(Window* top, int w, int h) {
  if (!isLive(top) || (top->w == w && top->h == h)) return;
  applyRect(top, top->x, top->y, w, h, false);
}

void nativeMoved(Window* top, int x, int y) {
  if (!isLive(top) || (top->x == x && top->y == y)) return;
  applyRect(top, x, y, top->w, top->h, false);
}

void nativeState(Window* top, bool minimized, bool maximized) {
  if (!isLive(top) || (top->minimized == minimized && top->maximized == maximized)) return;
  top->minimized = minimized;
  top->maximized = maximized;
  sendSize(top);
  if (isLive(top) && !minimized) windowInvalidate(top);
}

// A loss of focus clears activation only when this window is the active one, so a late loss from
// an older window keeps the current one active.
void nativeFocus(Window* top, bool gained) {
  if (!isLive(top)) return;
  if (gained) {
    setActive(top);
  } else if (gActive == top) {
    setActive(nullptr);
  }
}

void nativeClose(Window* top) {
  // Under a dialog the windows act as disabled: the desktop's close is not theirs to take.
  if (isLive(top) && top->enabled && !servingModal()) callProc(top, kMsgClose, 0, 0);
}

void nativeExposed(Window* top) {
  if (isLive(top)) windowInvalidate(top);
}

}  // namespace detail

// The window is linked, registered and created in the backend before any message. A backend
// failure undoes all three and frees it at once, because no procedure has seen it yet. After each
// message, usable is checked again, since the procedure may destroy the window; the result is then
// nullptr. A new child goes to the back of its parent's list, above its siblings.
Window* windowCreate(Window* parent, const char* title, int x, int y, int width, int height, uint32_t flags,
                     WndProc proc, void* user) {
  assertGuiThread(__func__);
  if (!detail::started() || !isGuiThread()) return nullptr;
  if (parent && !usable(parent)) return nullptr;
  if ((flags & kWinChild) && !parent) return nullptr;
  auto* win = new Window;
  win->parent = parent;
  win->flags = flags;
  win->proc = proc;
  win->user = user;
  win->x = x, win->y = y;
  win->w = std::max(width, 1), win->h = std::max(height, 1);
  win->normal = IRect{x, y, x + win->w, y + win->h};
  win->enabled = !(flags & kWinDisabled);
  win->title = title ? title : "";
  if (flags & kWinChild)
    parent->children.push_back(win);
  else
    gTop.insert(gTop.begin(), win);
  detail::registerWindow(win);
  if (!detail::ops().windowCreate(win)) {
    unlink(win);
    {
      std::lock_guard<std::mutex> lk(gRegMu);
      gLive.erase(win);
    }
    delete win;
    return nullptr;
  }
  glMakeCurrent(win);
  // Refusal from kMsgCreate goes through the full destroy path, so the procedure also receives
  // kMsgDestroy.
  if (detail::callProc(win, kMsgCreate, 0, reinterpret_cast<LParam>(user)) == kCreateRefused) {
    windowDestroy(win);
    return nullptr;
  }
  if (!usable(win)) return nullptr;
  win->created = true;
  sendSize(win);
  if (!usable(win)) return nullptr;
  if (flags & kWinMinimized)
    windowShow(win, (flags & kWinVisible) ? kShowMinimized : kShowMinNoActive);
  else if (flags & kWinMaximized)
    windowShow(win, kShowMaximized);
  else if (flags & kWinVisible)
    windowShow(win, kShowNormal);
  return usable(win) ? win : nullptr;
}

// destroying is set first, so nested calls for the same window return at once. The window gets
// kMsgDestroy before its children and owned windows are destroyed. Its timers, queued messages and
// input state are then dropped, and it is freed later from gDead, so a procedure that destroys its
// own window can still return normally.
void windowDestroy(Window* win) {
  assertGuiThread(__func__);
  if (!usable(win)) return;
  win->destroying = true;
  if (captureGet() == win) captureRelease();
  detail::callProc(win, kMsgDestroy, 0, 0);
  // Children and owned windows go with their window.
  while (!win->children.empty()) {
    Window* c = win->children.back();
    // A child already being destroyed is removed by its own call; popping it here keeps this loop
    // from picking it again.
    if (c->destroying) {
      win->children.pop_back();
      continue;
    }
    windowDestroy(c);
  }
  for (;;) {
    auto it = std::find_if(gTop.begin(), gTop.end(), [win](Window* t) { return t->parent == win && !t->destroying; });
    if (it == gTop.end()) break;
    windowDestroy(*it);
  }
  detail::timersForget(win);
  detail::purgeWindow(win);
  detail::inputForgetWindow(win);
  if (gFocus == win) gFocus = nullptr;
  if (gActive == win) gActive = nullptr;
  if (Window* top = detail::topOf(win); top && top->focus == win) top->focus = nullptr;
  detail::ops().windowDestroy(win);
  unlink(win);
  {
    std::lock_guard<std::mutex> lk(gRegMu);
    gLive.erase(win);
  }
  win->magic = 0;
  gDead.push_back(win);
  detail::reapWindows();
}

bool windowIsValid(const Window* win) { return usable(win); }

LResult defWindowProc(Window* win, uint32_t msg, WParam, LParam) {
  if (msg == kMsgClose) windowDestroy(win);
  return 0;
}

void windowSetProc(Window* win, WndProc proc) {
  if (detail::isLive(win)) win->proc = proc;
}
void windowSetUserData(Window* win, void* user) {
  if (detail::isLive(win)) win->user = user;
}
void* windowUserData(const Window* win) { return detail::isLive(win) ? win->user : nullptr; }
Window* windowTopLevel(Window* win) { return detail::isLive(win) ? detail::topOf(win) : nullptr; }
bool windowIsChild(const Window* win) { return detail::isLive(win) && (win->flags & kWinChild); }

void windowSetTitle(Window* win, const char* title) {
  assertGuiThread(__func__);
  if (!usable(win)) return;
  win->title = title ? title : "";
  detail::ops().windowTitle(win);
}

std::string windowTitle(const Window* win) { return detail::isLive(win) ? win->title : std::string(); }

bool windowSetIcon(Window* win, const uint8_t* rgba, int width, int height) {
  // Icon sides must lie between 1 and 1024 pixels.
  if (!usable(win) || !rgba || width <= 0 || height <= 0 || width > 1024 || height > 1024) return false;
  return detail::ops().windowIcon(win, rgba, width, height);
}

// Returns whether the window was visible before. Hiding also releases the capture when it is held
// by this window or by one of its descendants.
bool windowShow(Window* win, int cmd) {
  assertGuiThread(__func__);
  if (!usable(win)) return false;
  const bool was = win->visible;
  const bool child = win->flags & kWinChild;
  if (cmd == kShowHide) {
    if (!was) return false;
    win->visible = false;
    detail::callProc(win, kMsgShowWindow, 0, 0);
    if (!usable(win)) return true;
    Window* cap = captureGet();
    for (Window* w = cap; w; w = (w->flags & kWinChild) ? w->parent : nullptr)
      if (w == win) captureRelease();
    detail::ops().windowShow(win, cmd);
    if (gActive == win) setActive(nullptr);
    return true;
  }
  const bool activate = cmd == kShowNormal || cmd == kShowShow || cmd == kShowMaximized ||
                        cmd == kShowRestore || cmd == kShowMinimized;
  bool minimized = win->minimized, maximized = win->maximized;
  switch (cmd) {
    case kShowMinimized:
    case kShowMinimize:
    case kShowMinNoActive:
      minimized = true;
      break;
    case kShowMaximized:
      minimized = false;
      maximized = true;
      break;
    // Restoring a minimized window keeps maximized, so a window that was maximised and then
    // minimized comes back maximised; only a second restore unmaximises it.
    case kShowNormal:
    case kShowRestore:
      if (minimized)
        minimized = false;
      else
        maximized = false;
      break;
    default:
      break;
  }
  win->visible = true;
  if (!was) {
    detail::callProc(win, kMsgShowWindow, 1, 0);
    if (!usable(win)) return was;
  }
  detail::ops().windowShow(win, cmd);
  // A top-level window that appears stands above the others on the screen: the pointer's
  // window follows, or a press on it would land on a window it covers.
  if (!was && !child) {
    gTop.erase(std::remove(gTop.begin(), gTop.end(), win), gTop.end());
    gTop.insert(gTop.begin(), win);
  }
  if (minimized != win->minimized || maximized != win->maximized) {
    // maximized is stored before applyRect, so the normal rectangle is left alone while the window
    // grows to fill the area; on restore it is applied back.
    const bool emulate = child || detail::ops().headless();
    if (emulate) {
      // Without a desktop to do it, maximising fills the parent or the screen.
      win->minimized = minimized;
      const bool wasMax = win->maximized;
      win->maximized = maximized;
      if (maximized && !minimized && !wasMax) {
        int sw = 0, sh = 0;
        if (child)
          sw = win->parent->w, sh = win->parent->h;
        else
          screenSize(&sw, &sh);
        applyRect(win, 0, 0, sw, sh, true);
      } else if (!maximized && wasMax) {
        const IRect n = win->normal;
        applyRect(win, n.left, n.top, n.width(), n.height(), true);
      }
      if (usable(win)) sendSize(win);
    }
  }
  if (!usable(win)) return was;
  // A newly shown window, or one without a pending paint, is invalidated.
  if (!was || !win->paintPending) windowInvalidate(win);
  if (activate && !child && !win->minimized) setActive(win);
  return was;
}

// A child counts as visible only when it and every ancestor through child links are visible.
bool windowIsVisible(const Window* win) {
  if (!detail::isLive(win)) return false;
  for (const Window* w = win; w; w = (w->flags & kWinChild) ? w->parent : nullptr)
    if (!w->visible) return false;
  return true;
}
bool windowIsMinimized(const Window* win) { return detail::isLive(win) && win->minimized; }
bool windowIsMaximized(const Window* win) { return detail::isLive(win) && win->maximized; }

bool windowMove(Window* win, int x, int y) {
  assertGuiThread(__func__);
  if (!usable(win)) return false;
  applyRect(win, x, y, win->w, win->h, true);
  return true;
}

bool windowResize(Window* win, int width, int height) {
  assertGuiThread(__func__);
  // Negative sizes are refused; 0 goes through and applyRect raises it to 1.
  if (!usable(win) || width < 0 || height < 0) return false;
  applyRect(win, win->x, win->y, width, height, true);
  return true;
}

bool windowSetRect(Window* win, int x, int y, int width, int height) {
  assertGuiThread(__func__);
  if (!usable(win) || width < 0 || height < 0) return false;
  applyRect(win, x, y, width, height, true);
  return true;
}

void windowPos(const Window* win, int* x, int* y) {
  const bool ok = detail::isLive(win);
  if (x) *x = ok ? win->x : 0;
  if (y) *y = ok ? win->y : 0;
}

void windowClientSize(const Window* win, int* width, int* height) {
  const bool ok = detail::isLive(win);
  if (width) *width = ok ? win->w : 0;
  if (height) *height = ok ? win->h : 0;
}

IRect windowClientRect(const Window* win) {
  if (!detail::isLive(win)) return {};
  return IRect{0, 0, win->w, win->h};
}

void windowFrameExtents(const Window* win, int* l, int* t, int* r, int* b) {
  int a = 0, c = 0, d = 0, e = 0;
  // Only top-level windows have a frame; a child reports zero on all sides.
  if (usable(win) && !(win->flags & kWinChild)) detail::ops().frameExtents(win, &a, &c, &d, &e);
  if (l) *l = a;
  if (t) *t = c;
  if (r) *r = d;
  if (b) *b = e;
}

IRect windowRect(const Window* win) {
  if (!detail::isLive(win)) return {};
  int x = 0, y = 0;
  detail::screenOrigin(win, &x, &y);
  int l = 0, t = 0, r = 0, b = 0;
  windowFrameExtents(win, &l, &t, &r, &b);
  // The screen rectangle of the client area, grown by the frame on each side.
  return IRect{x - l, y - t, x + win->w + r, y + win->h + b};
}

void windowClientToScreen(const Window* win, int* x, int* y) {
  if (!detail::isLive(win)) return;
  int ox = 0, oy = 0;
  detail::screenOrigin(win, &ox, &oy);
  *x += ox;
  *y += oy;
}

void windowScreenToClient(const Window* win, int* x, int* y) {
  if (!detail::isLive(win)) return;
  int ox = 0, oy = 0;
  detail::screenOrigin(win, &ox, &oy);
  *x -= ox;
  *y -= oy;
}

void windowSetMinSize(Window* win, int width, int height) {
  assertGuiThread(__func__);
  if (!usable(win)) return;
  win->minW = std::max(width, 0);
  win->minH = std::max(height, 0);
  detail::ops().windowMinSize(win);
}

bool windowPlacement(const Window* win, Placement* out) {
  if (!detail::isLive(win) || !out) return false;
  out->showCmd = win->minimized ? kShowMinimized : win->maximized ? kShowMaximized : kShowNormal;
  out->normal = win->normal;
  return true;
}

// While the window is maximised or minimized, only the stored normal rectangle changes. A hidden
// window given kShowNormal stays hidden.
bool windowSetPlacement(Window* win, const Placement& p) {
  assertGuiThread(__func__);
  if (!usable(win)) return false;
  if (win->maximized || win->minimized)
    win->normal = p.normal;
  else
    applyRect(win, p.normal.left, p.normal.top, p.normal.width(), p.normal.height(), true);
  if (!usable(win)) return false;
  if (win->visible || p.showCmd != kShowNormal) windowShow(win, p.showCmd);
  return true;
}

// Returns whether the window was disabled before the call. Disabling also drops the capture when
// this window holds it.
bool windowEnable(Window* win, bool enable) {
  assertGuiThread(__func__);
  if (!usable(win)) return false;
  const bool wasDisabled = !win->enabled;
  if (win->enabled == enable) return wasDisabled;
  win->enabled = enable;
  if (!enable && captureGet() == win) captureRelease();
  detail::callProc(win, kMsgEnable, enable ? 1 : 0, 0);
  return wasDisabled;
}

bool windowIsEnabled(const Window* win) {
  if (!detail::isLive(win)) return false;
  for (const Window* w = win; w; w = (w->flags & kWinChild) ? w->parent : nullptr)
    if (!w->enabled) return false;
  return true;
}

// Among siblings the back of the vector is topmost, so a raised child moves there; only top-level
// windows are raised in the backend.
void windowRaise(Window* win) {
  assertGuiThread(__func__);
  if (!usable(win)) return;
  if (win->flags & kWinChild) {
    auto& c = win->parent->children;
    c.erase(std::remove(c.begin(), c.end(), win), c.end());
    c.push_back(win);
    return;
  }
  gTop.erase(std::remove(gTop.begin(), gTop.end(), win), gTop.end());
  gTop.insert(gTop.begin(), win);
  detail::ops().windowRaise(win, false);
}

bool windowSetForeground(Window* win) {
  assertGuiThread(__func__);
  if (!usable(win)) return false;
  Window* top = detail::topOf(win);
  windowRaise(top);
  if (!usable(top)) return false;
  detail::ops().windowRaise(top, true);
  setActive(top);
  return true;
}

Window* windowActive() { return gActive; }

// Returns the previous focus. An unusable window leaves the focus as it is, and nullptr clears it.
// When the window's top-level window is inactive, the target is stored as that window's focus
// before activation, so activation focuses the target directly.
Window* windowSetFocus(Window* win) {
  assertGuiThread(__func__);
  Window* old = gFocus;
  if (win && !usable(win)) return old;
  if (win) {
    Window* top = detail::topOf(win);
    if (gActive != top) {
      top->focus = win;
      setActive(top);
    }
  }
  setFocusTo(win);
  return old;
}

Window* windowFocus() { return gFocus; }

void screenSize(int* width, int* height) {
  int w = 0, h = 0;
  if (detail::started()) detail::ops().screenSize(&w, &h);
  if (width) *width = w;
  if (height) *height = h;
}

void windowScreenSize(const Window* win, int* width, int* height) {
  int w = 0, h = 0;
  if (detail::started()) {
    if (detail::isLive(win))
      detail::ops().screenSizeOf(win, &w, &h);
    else
      detail::ops().screenSize(&w, &h);
  }
  if (width) *width = w;
  if (height) *height = h;
}

// x and y are relative to the parent's client area. Children are tried from topmost to bottom, and
// the search continues into the hit child with translated coordinates; with no hit the parent
// itself is returned.
Window* windowChildFromPoint(Window* parent, int x, int y) {
  if (!detail::isLive(parent)) return nullptr;
  for (auto it = parent->children.rbegin(); it != parent->children.rend(); ++it) {
    Window* c = *it;
    if (!c->visible || c->destroying) continue;
    if (x >= c->x && x < c->x + c->w && y >= c->y && y < c->y + c->h)
      return windowChildFromPoint(c, x - c->x, y - c->y);
  }
  return parent;
}

// Screen coordinates; minimized and hidden top-level windows are passed over.
Window* windowFromPoint(int sx, int sy) {
  if (!detail::started()) return nullptr;
  for (Window* t : gTop) {
    if (!t->visible || t->minimized || t->destroying) continue;
    if (sx >= t->x && sx < t->x + t->w && sy >= t->y && sy < t->y + t->h)
      return windowChildFromPoint(t, sx - t->x, sy - t->y);
  }
  return nullptr;
}

void windowInvalidate(Window* win) {
  if (!usable(win)) return;
  win->paintPending = true;
}

void windowValidate(Window* win) {
  if (detail::isLive(win)) win->paintPending = false;
}

bool windowPaintPending(const Window* win) { return detail::isLive(win) && win->paintPending; }

void windowUpdate(Window* win) {
  assertGuiThread(__func__);
  if (!usable(win) || !win->paintPending || !windowIsVisible(win)) return;
  // The flag is cleared before kMsgPaint, so an invalidation made during painting stays pending.
  win->paintPending = false;
  detail::callProc(win, kMsgPaint, 0, 0);
}

}  // namespace plat
