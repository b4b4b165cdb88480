// Native top-level windows; children only get a framebuffer.
#include <algorithm>

#include "plat/cp1251.h"
#include "plat/sdl/sdl_internal.h"
#include "util/log.h"

namespace plat::sdl {

// SDL window-data key that holds the Window pointer: set in windowCreateOp, read by windowOf,
// cleared in windowDestroyOp.
constexpr const char* kDataKey = "plat.window";

// Maps an SDL window id to its Window. Returns null if the id is unknown, if the window has no
// data, or if the Window fails detail::isLive.
Window* windowOf(Uint32 windowId) {
  SDL_Window* s = SDL_GetWindowFromID(windowId);
  if (!s) return nullptr;
  auto* win = static_cast<Window*>(SDL_GetWindowData(s, kDataKey));
  return detail::isLive(win) ? win : nullptr;
}

// Every window gets a Native, but only windows without kWinChild get an SDL window. On any failure
// the Native is deleted, win->native is reset to null and false is returned.
bool windowCreateOp(Window* win) {
  auto* n = new Native;
  win->native = n;
  if (!(win->flags & kWinChild)) {
    // The window is always created hidden; windowShowOp is what makes it visible.
    Uint32 f = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (win->flags & kWinSizable) f |= SDL_WINDOW_RESIZABLE;
    if (!(win->flags & kWinCaption)) f |= SDL_WINDOW_BORDERLESS;
    if (win->flags & kWinTool) f |= SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_UTILITY;
    n->sdl = SDL_CreateWindow(shownToUtf8(win->title).c_str(), win->x, win->y, win->w, win->h, f);
    if (!n->sdl) {
      __clibLog("platform: SDL_CreateWindow(): %s", SDL_GetError());
      delete n;
      win->native = nullptr;
      return false;
    }
    SDL_SetWindowData(n->sdl, kDataKey, win);
  }
  // Top-level windows and children both need a surface; if it cannot be made, the SDL window just
  // created is destroyed too.
  if (!surfaceCreate(win)) {
    if (n->sdl) SDL_DestroyWindow(n->sdl);
    delete n;
    win->native = nullptr;
    return false;
  }
  return true;
}

void windowDestroyOp(Window* win) {
  Native* n = nat(win);
  if (!n) return;
  surfaceDestroy(win);
  if (n->sdl) {
    // The data is cleared before the window is destroyed, so windowOf maps any later lookup of
    // this id to null.
    SDL_SetWindowData(n->sdl, kDataKey, nullptr);
    SDL_DestroyWindow(n->sdl);
  }
  delete n;
  win->native = nullptr;
}

void windowTitleOp(Window* win) {
  Native* n = nat(win);
  if (n && n->sdl) SDL_SetWindowTitle(n->sdl, shownToUtf8(win->title).c_str());
}

bool windowIconOp(Window* win, const uint8_t* rgba, int w, int h) {
  // The icon goes on the window's top-level window, so a child passes it to its root.
  Native* n = nat(detail::topOf(win));
  if (!n || !n->sdl) return false;
  // rgba must hold w*h*4 bytes (pitch w*4). The surface wraps the caller's buffer and is freed
  // right after use.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), w, h, 32, w * 4,
                                                      SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  SDL_SetWindowIcon(n->sdl, s);
  SDL_FreeSurface(s);
  return true;
}

void windowShowOp(Window* win, int cmd) {
  Native* n = nat(win);
  if (!n || !n->sdl) return;
  // Flags are read once, before any change is made, so every case tests the state as it was on
  // entry.
  const Uint32 f = SDL_GetWindowFlags(n->sdl);
  switch (cmd) {
    case kShowHide:
      SDL_HideWindow(n->sdl);
      break;
    case kShowMinimized:
    case kShowMinimize:
    case kShowMinNoActive:
      // A hidden window is shown first and then minimized.
      if (!(f & SDL_WINDOW_SHOWN)) SDL_ShowWindow(n->sdl);
      SDL_MinimizeWindow(n->sdl);
      break;
    case kShowMaximized:
      if (!(f & SDL_WINDOW_SHOWN)) SDL_ShowWindow(n->sdl);
      SDL_MaximizeWindow(n->sdl);
      break;
    case kShowNormal:
    case kShowRestore:
      if (!(f & SDL_WINDOW_SHOWN)) SDL_ShowWindow(n->sdl);
      // Restores only if the window is minimized or maximized; a normal shown window is left as it
      // is.
      if (f & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) SDL_RestoreWindow(n->sdl);
      break;
    default:
      if (!(f & SDL_WINDOW_SHOWN)) SDL_ShowWindow(n->sdl);
      break;
  }
}

void windowGeometryOp(Window* win) {
  Native* n = nat(win);
  if (!n) return;
  if (n->sdl) {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(n->sdl, &x, &y);
    SDL_GetWindowSize(n->sdl, &w, &h);
    // Each call is made only when the value differs from what SDL reports.
    if (x != win->x || y != win->y) SDL_SetWindowPosition(n->sdl, win->x, win->y);
    if (w != win->w || h != win->h) SDL_SetWindowSize(n->sdl, win->w, win->h);
  }
  // Runs for children too, which have no SDL window and only get their framebuffer resized.
  surfaceResize(win, win->w, win->h);
}

void windowMinSizeOp(Window* win) {
  Native* n = nat(win);
  // Minimums are clamped to at least 1, so a minW of 0 is passed as 1.
  if (n && n->sdl) SDL_SetWindowMinimumSize(n->sdl, std::max(win->minW, 1), std::max(win->minH, 1));
}

void windowRaiseOp(Window* win, bool focus) {
  Native* n = nat(win);
  if (!n || !n->sdl) return;
  SDL_RaiseWindow(n->sdl);
  if (focus && !isHeadless()) SDL_SetWindowInputFocus(n->sdl);
}

void frameExtentsOp(const Window* win, int* l, int* t, int* r, int* b) {
  *l = *t = *r = *b = 0;
  Native* n = nat(win);
  if (!n || !n->sdl) return;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(n->sdl, &top, &left, &bottom, &right) == 0) {
    *l = left;
    *t = top;
    *r = right;
    *b = bottom;
  }
}

void screenSizeOp(int* w, int* h) {
  SDL_Rect r{0, 0, 0, 0};
  // Always measures display 0; if the query fails, the size is 0x0.
  if (SDL_GetDisplayBounds(0, &r) != 0) r.w = r.h = 0;
  *w = r.w;
  *h = r.h;
}

void screenSizeOfOp(const Window* win, int* w, int* h) {
  const Window* top = detail::topOf(const_cast<Window*>(win));
  // Uses the display of the top-level window; a window without an SDL window uses display 0, and
  // an error index (negative) also falls back to 0 below.
  const int display = top && nat(top) && nat(top)->sdl ? SDL_GetWindowDisplayIndex(nat(top)->sdl) : 0;
  SDL_Rect r{0, 0, 0, 0};
  if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &r) != 0) r.w = r.h = 0;
  *w = r.w;
  *h = r.h;
}

}  // namespace plat::sdl
