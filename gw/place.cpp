// Window placement: size, show and hide, maximise toggle, the cached rectangles.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gw/layout.h"
#include "gw/state.h"
#include "gw/window.h"
#include "plat/input.h"

namespace {

// Keeps a gwWindow's cached client size, outer size and origin in step with its platform window,
// and drives size, position, visibility and maximise changes through the plat layer. Public
// entries look the window up through gwWindowFromHandle first; successful resizes and size
// messages then refresh the cache through gwWindowRectsUpdate. Frame thickness, the sum of the
// platform's frame extents (zero without an hwnd), turns client sizes into outer sizes and back.
// Showing, hiding and size messages also carry the New, Shown, Minimized, Maximized and caption
// flags across a top-level window and the windows chained from it through child, and set a
// parent's title while a child is maximised inside it.
void frame(const gwWindow* win, int32_t* fw, int32_t* fh) {
  int l = 0, t = 0, r = 0, b = 0;
  if (win->hwnd) plat::windowFrameExtents(win->hwnd, &l, &t, &r, &b);
  *fw = l + r;
  *fh = t + b;
}

}  // namespace

void gwWindowFrameSize(const gwWindow* win, int32_t size[2]) {
  int32_t fw = 0, fh = 0;
  if (win) frame(win, &fw, &fh);
  // The smallest outer size is one client pixel plus the frame, e.g. extents 8+8 and 31+8 give 17
  // by 40.
  size[0] = 1 + fw;
  size[1] = 1 + fh;
}

void gwWindowSizeClamp(gwWindow* win, int32_t wantW, int32_t wantH) {
  if (!win) return;
  int32_t min[2];
  gwWindowFrameSize(win, min);
  // Below the frame minimum the minimum wins; above the outer size the result is half the outer
  // size, e.g. want 900 with outer 800 gives 400.
  auto clamp = [](int32_t want, int32_t minimum, int32_t outer) {
    if (want < minimum) return minimum;
    if (want > outer) return outer / 2;
    return want;
  };
  win->minTrackW = clamp(wantW, min[0], win->outerW);
  win->minTrackH = clamp(wantH, min[1], win->outerH);
  // The platform takes the minimum as a client size.
  if (win->hwnd) plat::windowSetMinSize(win->hwnd, win->minTrackW - (min[0] - 1), win->minTrackH - (min[1] - 1));
}

void gwWindowSizeGet(const gwWindow* win, int32_t size[2]) {
  const bool ok = (win = gwWindowFromHandle(win)) != nullptr;
  size[0] = ok ? win->outerW : 0;
  size[1] = ok ? win->outerH : 0;
}

void gwWindowRectsUpdate(gwWindow* win, const plat::Window* hwnd) {
  if (!win || !hwnd) return;
  int w = 0, h = 0;
  plat::windowClientSize(hwnd, &w, &h);
  // A zero-sized client area is still cached as 1 by 1.
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (w != win->width) win->width = w;
  if (h != win->height) win->height = h;
  const IRect r = plat::windowRect(hwnd);
  win->outerW = std::max(r.width(), 1);
  win->outerH = std::max(r.height(), 1);
  win->x = r.left;
  win->y = r.top;
}

int __gwWindowPosGet(const gwWindow* win, int32_t point[2]) {
  point[0] = win->x;
  point[1] = win->y;
  if ((win->style & kGwStyleChild) && win->parent && win->parent->hwnd) {
    const IRect cr = plat::windowClientRect(win->parent->hwnd);
    const IRect wr = plat::windowRect(win->parent->hwnd);
    // Half the parent's horizontal frame, e.g. outer width 820 and client width 800 give 10.
    const int32_t border = ((wr.right - wr.left) - cr.right) >> 1;
    point[0] -= wr.left + border;
    point[1] -= wr.bottom - cr.bottom - border;
  }
  return 1;
}

int gwWindowPosGet(const gwWindow* win, int32_t point[2]) {
  if (!(win = gwWindowFromHandle(win))) return 0;
  return __gwWindowPosGet(win, point);
}

int gwWindowResize(gwWindow* win, int32_t width, int32_t height, const int32_t* pos) {
  if (!(win = gwWindowFromHandle(win)) || !win->hwnd) return 0;
  // Zero width or height means keep that size, so only negative arguments are refused.
  if (width < 0 || height < 0 || (pos && (pos[0] < 0 || pos[1] < 0))) return 0;
  // The screen is refreshed before its size is read from gwS() below.
  gwScreenRefresh();
  const gwState& s = gwS();
  bool done = false;
  // Size counts only when it differs from the cached client size; an unchanged size with a
  // position falls through to a plain move.
  if ((width || height) && (width != win->width || height != win->height)) {
    int32_t fw = 0, fh = 0;
    frame(win, &fw, &fh);
    // Limits are applied to the outer size, then the frame is taken off again, e.g. width 300 and
    // frame 16 give 316 outer, and x is held to at most screenW minus 316 so the whole window
    // stays on screen.
    int32_t ow = width + fw, oh = height + fh;
    if (s.screenW > 0) ow = std::min(ow, s.screenW);
    if (s.screenH > 0) oh = std::min(oh, s.screenH);
    if (pos) {
      int32_t x = pos[0], y = pos[1];
      if (s.screenW > 0) x = std::min(x, s.screenW - ow);
      if (s.screenH > 0) y = std::min(y, s.screenH - oh);
      done = plat::windowSetRect(win->hwnd, x, y, ow - fw, oh - fh);
    } else {
      done = plat::windowResize(win->hwnd, ow - fw, oh - fh);
    }
  } else if (pos) {
    int32_t x = pos[0], y = pos[1];
    // A move alone keeps at least 10 pixels of the window on screen.
    if (s.screenW > 0) x = std::min(x, s.screenW - 10);
    if (s.screenH > 0) y = std::min(y, s.screenH - 10);
    done = plat::windowMove(win->hwnd, x, y);
  } else {
    // Nothing asked: success without any platform call.
    return 1;
  }
  // The cache is refreshed only when the platform reports success.
  if (done && win->hwnd) gwWindowRectsUpdate(win, win->hwnd);
  return done ? 1 : 0;
}

void gwWindowFitLayout(gwWindow* win, int visibleOnly) {
  if (!(win = gwWindowFromHandle(win))) return;
  int32_t w = 0, h = 0;
  if (visibleOnly)
    gwLayoutVisibleExtent(win, &w, &h);
  else
    gwLayoutExtent(win, &w, &h);
  // Three pixels of padding around the layout's extent, and never less than 100 by 10.
  gwWindowResize(win, std::max(w + 3, 100), std::max(h + 3, 10), nullptr);
}

void gwWindowShow(gwWindow* win, int show) {
  if (!(win = gwWindowFromHandle(win)) || !win->hwnd) return;
  const bool visible = plat::windowIsVisible(win->hwnd);
  const bool isNew = win->state & kGwStateNew;
  // Nothing to do when the platform visibility already matches and the New flag is already the
  // opposite of show.
  if (visible == (show != 0) && isNew == !show) return;
  if (!show) {
    win->state |= kGwStateNew;
    win->style &= ~kGwStyleShown;
    // A top-level hide marks each chained child window New and tells it through onShow before the
    // parent disappears.
    if (!win->parent)
      for (gwWindow* c = win->child; c; c = c->child)
        if (c->style & kGwStyleChild) {
          c->state |= kGwStateNew;
          if (c->hwnd && c->onShow) c->onShow(c, 0);
        }
    plat::windowShow(win->hwnd, plat::kShowHide);
    if (win->onShow) win->onShow(win, 0);
    return;
  }
  win->style |= kGwStyleShown;
  // Showing a top-level clears New on itself and on each chained window marked Shown; a child
  // clears New only if its parent is no longer New.
  if (!win->parent) {
    win->state &= ~kGwStateNew;
    for (gwWindow* c = win->child; c; c = c->child)
      if (c->style & kGwStyleShown) {
        c->state &= ~kGwStateNew;
        if (c->hwnd && c->onShow) c->onShow(c, 1);
      }
  } else if (!(win->parent->state & kGwStateNew)) {
    win->state &= ~kGwStateNew;
  }
  if (win->onShow) win->onShow(win, 1);
  // The cursor is set before the window is shown.
  if (win->cursor && plat::cursorCurrent() != win->cursor) {
    plat::cursorSet(static_cast<plat::Cursor*>(win->cursor));
    plat::cursorShow(true);
  }
  plat::windowShow(win->hwnd, plat::kShowNormal);
  if (win->fullScreen) plat::windowSetForeground(win->hwnd);
  plat::windowUpdate(win->hwnd);
}

void gwWindowMaximizeToggle(gwWindow* win, const IRect* restore) {
  if (!(win = gwWindowFromHandle(win)) || !win->hwnd) return;
  plat::Placement p;
  if (!plat::windowPlacement(win->hwnd, &p)) return;
  // Minimised or maximised restores, optionally onto the caller's normal rectangle; normal or
  // restored maximises; any other show command does nothing.
  if (p.showCmd == plat::kShowMinimized || p.showCmd == plat::kShowMaximized || p.showCmd == plat::kShowMinimize) {
    p.showCmd = plat::kShowRestore;
    if (restore) p.normal = *restore;
    // The window is looked up again after the placement call before its flags are written.
    if (!plat::windowSetPlacement(win->hwnd, p) || !gwWindowFromHandle(win)) return;
    win->state &= ~(kGwStateMinimized | kGwStateMaximized);
    if (!win->parent && (win->style & kGwStyleNoCaption)) win->state |= kGwStateNoCaption;
  } else if (p.showCmd == plat::kShowNormal || p.showCmd == plat::kShowRestore) {
    p.showCmd = plat::kShowMaximized;
    if (!plat::windowSetPlacement(win->hwnd, p) || !gwWindowFromHandle(win)) return;
    win->state |= kGwStateMaximized;
    // Maximising clears Minimized on a child window and NoCaption on a top-level one.
    win->state &= win->parent ? ~kGwStateMinimized : ~kGwStateNoCaption;
  }
}

// The parent's title names a child maximised inside it: "P - [C]"; the parent's own title comes
// back with the restore.
static void gwChildMaximizedTitle(gwWindow* child, bool maximized) {
  gwWindow* p = child->parent;
  // Returns when the stored state already matches, so repeated size messages neither save the
  // frame twice nor nest titles.
  if (!p || !p->hwnd || maximized == (child->maxInParent != 0)) return;
  child->maxInParent = maximized;
  if (maximized) {
    // The frame bits removed are remembered so the restore puts back exactly those.
    child->savedFrame = child->style & (kGwStyleCaption | kGwStyleSizing | kGwStyleSysMenu | kGwStyleMinBox |
                                        kGwStyleMaxBox);
    child->style &= ~child->savedFrame;
    child->state |= kGwStateChildNoCaption | kGwStateMaximized;
    const std::string own = plat::windowTitle(p->hwnd);
    std::free(p->savedTitle);
    // The parent's own title is kept in malloc'd memory and freed when it is put back.
    p->savedTitle = strdup(own.c_str());
    std::string name = child->hwnd ? plat::windowTitle(child->hwnd) : std::string();
    // An untitled child is named by its one-based place in the chain, e.g. the first gives "Editor
    // - [1]"; a long name is cut to kGwChildTitleMax characters.
    if (name.empty())
      name = std::to_string(gwWindowChildIndex(p->child, child) + 1);
    else if (name.size() > static_cast<size_t>(kGwChildTitleMax))
      name.resize(kGwChildTitleMax);
    plat::windowSetTitle(p->hwnd, (own + " - [" + name + "]").c_str());
  } else {
    child->style |= child->savedFrame;
    child->savedFrame = 0;
    if (child->style & kGwStyleCaption) child->state &= ~kGwStateChildNoCaption;
    if (p->savedTitle) {
      plat::windowSetTitle(p->hwnd, p->savedTitle);
      std::free(p->savedTitle);
      p->savedTitle = nullptr;
    }
  }
}

namespace {

// The desktop's minimise, maximise and restore reach a top-level window as its size message.
void topLevelSizeState(gwWindow* win, plat::WParam kind) {
  const bool noCaption = win->style & kGwStyleNoCaption;
  if (kind == plat::kSizeMaximized) {
    win->state = (win->state | kGwStateMaximized) & ~(kGwStateMinimized | kGwStateNoCaption);
  } else if (kind == plat::kSizeMinimized) {
    // Minimising keeps Maximized, so a window minimised from maximised still carries it.
    win->state |= kGwStateMinimized | (noCaption ? kGwStateNoCaption : 0u);
  } else {
    win->state &= ~(kGwStateMinimized | kGwStateMaximized);
    if (noCaption) win->state |= kGwStateNoCaption;
  }
}

}  // namespace

void gwWindowOnSize(gwWindow* win, plat::WParam kind, int w, int h) {
  if (!win->parent) topLevelSizeState(win, kind);
  // A minimise updates flags only; the cached size keeps the last visible size.
  if (kind == plat::kSizeMinimized) return;
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (w != win->width || h != win->height) {
    win->width = w;
    win->height = h;
    // The viewport and onResize run only when the window's drawing context can be made current.
    if (gwWindowMakeCurrentIfDrawable(win)) {
      glViewport(0, 0, win->width, win->height);
      if (win->onResize) win->onResize(win);
    }
  }
  // The resize callback may have closed the window, so it is looked up again before the cache is
  // touched.
  if (!gwWindowFromHandle(win) || !win->hwnd) return;
  gwWindowRectsUpdate(win, win->hwnd);
  if (win->parent) gwChildMaximizedTitle(win, kind == plat::kSizeMaximized);
  // A child maximised inside this top-level window is stretched over its whole client area.
  if (!win->parent)
    for (gwWindow* c = win->child; c; c = c->child)
      if (c->maxInParent && c->hwnd) plat::windowSetRect(c->hwnd, 0, 0, win->width, win->height);
}
