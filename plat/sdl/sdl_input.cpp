// Pointer, cursors and clipboard over SDL. The offscreen driver has none of the first
// three: the calls fail quietly and the common code keeps its own record.
#include "plat/sdl/sdl_internal.h"

namespace plat::sdl {

bool cursorPosOp(int* x, int* y) {
  if (isHeadless()) return false;
  // Over a window of ours the last pointer event is the truth (the common code keeps it): X11's
  // global query is cached and can stand still while the events move on.
  if (SDL_GetMouseFocus()) return false;
  SDL_GetGlobalMouseState(x, y);
  return true;
}

bool warpOp(int x, int y) { return !isHeadless() && SDL_WarpMouseGlobal(x, y) == 0; }

void captureOp(Window*, bool on) {
  if (!isHeadless()) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

void* cursorSystemOp(int id) {
  static constexpr SDL_SystemCursor kMap[kCursorCount] = {
      SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_IBEAM,    SDL_SYSTEM_CURSOR_CROSSHAIR,
      SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_WAIT,     SDL_SYSTEM_CURSOR_SIZENWSE,
      SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_SIZENS,
      SDL_SYSTEM_CURSOR_SIZEALL,  SDL_SYSTEM_CURSOR_NO,       SDL_SYSTEM_CURSOR_HAND,
  };
  if (id < 0 || id >= kCursorCount) return nullptr;
  return SDL_CreateSystemCursor(kMap[id]);
}

void* cursorImageOp(const uint8_t* rgba, int w, int h, int hx, int hy) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), w, h, 32, w * 4,
                                                      SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  SDL_Cursor* c = SDL_CreateColorCursor(s, hx, hy);
  SDL_FreeSurface(s);
  return c;
}

void cursorFreeOp(void* native) { SDL_FreeCursor(static_cast<SDL_Cursor*>(native)); }
void cursorApplyOp(void* native) { SDL_SetCursor(static_cast<SDL_Cursor*>(native)); }
void cursorVisibleOp(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }
bool numLockOp() { return (SDL_GetModState() & KMOD_NUM) != 0; }

bool clipSetOp(const std::string& utf8) { return SDL_SetClipboardText(utf8.c_str()) == 0; }

bool clipGetOp(std::string* utf8) {
  if (!SDL_HasClipboardText()) return false;
  char* t = SDL_GetClipboardText();
  if (!t) return false;
  *utf8 = t;
  SDL_free(t);
  return true;
}

bool clipHasOp() { return SDL_HasClipboardText() == SDL_TRUE; }

}  // namespace plat::sdl
