/*
 * Forwards each OpenGL entry point to the started back-end's operations. Before the back-end has
 * started, each call refuses or does nothing, and so does each call off the GUI thread except the
 * pixel-format and procedure lookups. It remembers whose context was made current, so
 * glCurrentWindow answers without asking the back-end. After each successful present it calls the
 * present hook with the window's top-level window.
 */
#include "plat/gl.h"

#include "plat/backend.h"
#include "plat/loop.h"
#include "util/slots.h"

namespace plat {
namespace {
// The window last made current. It is cleared by a null make-current or by the share context, and
// it is checked for liveness before being handed out, since its window may be destroyed while
// still remembered.
Window* gCurrentGl = nullptr;
// Nobody watches the presents unless a start-up measurement does.
void noWatcher(Window*) {}
constinit slots::Slot<PresentHook> gPresentHook{noWatcher, "glPresentHookSet"};
}  // namespace

bool glMakeCurrent(Window* win) {
  assertGuiThread(__func__);
  if (!detail::started() || !isGuiThread()) return false;
  if (!win) {
    gCurrentGl = nullptr;
    return detail::ops().glMakeCurrent(nullptr);
  }
  if (!windowIsValid(win)) return false;
  if (!detail::ops().glMakeCurrent(win)) return false;
  gCurrentGl = win;
  return true;
}

Window* glCurrentWindow() { return detail::isLive(gCurrentGl) ? gCurrentGl : nullptr; }

bool glMakeShareCurrent() {
  assertGuiThread(__func__);
  if (!detail::started() || !isGuiThread()) return false;
  // The share context belongs to no window, so no window counts as current afterwards.
  gCurrentGl = nullptr;
  return detail::ops().glShareCurrent();
}

bool glPresent(Window* win) {
  assertGuiThread(__func__);
  if (!detail::started() || !isGuiThread() || !windowIsValid(win)) return false;
  if (!detail::ops().glPresent(win)) return false;
  // The hook gets the top-level window rather than a child, since a present shows the whole
  // top-level picture.
  gPresentHook()(detail::topOf(win));
  return true;
}

int glPresentHookSet(PresentHook hook) { return gPresentHook.set(hook); }
PresentHook glPresentHookStandIn() { return gPresentHook.standIn(); }

void glDriverPreload() { sdl::driverPreload(); }

bool glReadWindow(Window* win, uint8_t* rgba, bool composite) {
  assertGuiThread(__func__);
  if (!detail::started() || !isGuiThread() || !windowIsValid(win) || !rgba) return false;
  return detail::ops().glRead(win, rgba, composite);
}

bool glPixelFormat(Window* win, GLFormat* out) {
  if (!detail::started() || !windowIsValid(win) || !out) return false;
  return detail::ops().glFormat(win, out);
}

void* glProcAddress(const char* name) {
  if (!detail::started() || !name) return nullptr;
  return detail::ops().glProc(name);
}

bool glPickBegin(Window* win) {
  assertGuiThread(__func__);
  if (!detail::started() || !isGuiThread() || !windowIsValid(win)) return false;
  return detail::ops().glPickBegin(win);
}

void glPickName(uint32_t name, bool named) {
  if (detail::started() && isGuiThread()) detail::ops().glPickName(name, named);
}

bool glPickEnd(uint32_t* name) {
  if (!detail::started() || !isGuiThread() || !name) return false;
  return detail::ops().glPickEnd(name);
}

}  // namespace plat
