#include "plat/gl.h"

#include <GL/gl.h>
#include <dlfcn.h>
#include <glob.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "plat/backend.h"
#include "plat/loop.h"

namespace plat {
namespace {
Window* gCurrentGl = nullptr;
PresentHook gPresentHook = nullptr;
}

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
  gCurrentGl = nullptr;
  return detail::ops().glShareCurrent();
}

bool glPresent(Window* win) {
  assertGuiThread(__func__);
  if (!detail::started() || !isGuiThread() || !windowIsValid(win)) return false;
  if (!detail::ops().glPresent(win)) return false;
  if (gPresentHook) gPresentHook(detail::topOf(win));
  return true;
}

void glPresentHookSet(PresentHook hook) { gPresentHook = hook; }

namespace {

bool gpuRenderNode() {
  glob_t found{};
  const bool any = glob("/dev/dri/renderD*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
  globfree(&found);
  return any;
}

// Where Mesa's loader looks for drivers: its own variable, else "dri" beside the GL library.
std::string softwareDriverPath() {
  if (const char* dirs = std::getenv("LIBGL_DRIVERS_PATH"); dirs && *dirs) {
    const std::string all(dirs);
    return all.substr(0, all.find(':')) + "/swrast_dri.so";
  }
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&glGetString), &info) || !info.dli_fname) return "";
  std::string lib(info.dli_fname);
  const size_t slash = lib.rfind('/');
  return slash == std::string::npos ? "" : lib.substr(0, slash) + "/dri/swrast_dri.so";
}

}  // namespace

void glDriverPreload() {
  static std::atomic<bool> started{false};
  if (started.exchange(true) || gpuRenderNode()) return;
  std::string path = softwareDriverPath();
  if (path.empty()) return;
  // Loaded as Mesa's loader loads it, so that its own dlopen finds the library ready; the handle
  // stays open for the run, as the driver does.
  std::thread([path = std::move(path)] { dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL); }).detach();
}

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

}  // namespace plat
