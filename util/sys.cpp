/*
 * The module's path is written into a kPathMax buffer, from dladdr or else from plat::programPath,
 * then cut down with the path routines to its folder or base name. Viewers are kept in a
 * function-local list, one entry per exact title; closing erases the entry before it calls
 * plat::viewerClose.
 */
#include "util/sys.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "util/path.h"

namespace {

constexpr int kMaxInstanceSuffix = 100;

// Writes the module's file path into buffer; false when it can't be had or does not fit.
bool modulePath(char* buffer, const void* module) {
  if (module) {
    Dl_info info;
    // The main program may be reported by the name it was started with: use that only when absolute.
    if (dladdr(module, &info) && info.dli_fname && info.dli_fname[0] == '/') {
      const size_t n = std::strlen(info.dli_fname);
      if (n >= static_cast<size_t>(kPathMax)) return false;
      std::memcpy(buffer, info.dli_fname, n + 1);
      return true;
    }
  }
  std::string path;
  // Used when no address is given, when dladdr fails, or when it reports a relative name.
  if (!plat::programPath(path) || path.size() >= static_cast<size_t>(kPathMax)) return false;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return true;
}

struct NamedViewer {
  std::string title;
  plat::Viewer viewer;
};

std::vector<NamedViewer>& viewers() {
  static std::vector<NamedViewer> list;  // GUI thread only
  return list;
}

}  // namespace

int __sysPlatformId() { return kSysPlatformNt; }

char* __sysModuleDir(char* buffer, const void* module) {
  if (!buffer) return nullptr;
  if (!modulePath(buffer, module)) {
    buffer[0] = '\0';
    return nullptr;
  }
  // Without a second path, __pathDirPart cuts the buffer after its last '/'; 0 means no folder, so
  // null is returned.
  return __pathDirPart(buffer) > 0 ? buffer : nullptr;
}

char* __sysModuleBaseName(char* buffer, const void* module, int instance) {
  if (!buffer) return nullptr;
  if (!modulePath(buffer, module)) {
    buffer[0] = '\0';
    return nullptr;
  }
  const int nameAt = __pathNameOffset(buffer, nullptr);
  // Here the buffer still holds the whole path, while null is returned.
  if (nameAt <= 0) return nullptr;
  char* name = buffer + nameAt;
  // __pathSplitLens gives the name's length without its extension, so the terminator lands on the
  // dot: "/opt/app/tool.bin" becomes "tool".
  name[__pathSplitLens(name, nullptr)] = '\0';
  if (instance > 1) {
    // An instance of 250 is capped to 100, giving "tool100". The snprintf limit is the space left
    // in the buffer.
    const int n = instance < kMaxInstanceSuffix ? instance : kMaxInstanceSuffix;
    const size_t used = static_cast<size_t>(name - buffer) + std::strlen(name);
    std::snprintf(buffer + used, static_cast<size_t>(kPathMax) - used, "%d", n);
  }
  return name;
}

void __sysViewerRemember(const char* title, const plat::Viewer& viewer) {
  // A non-positive pid is ignored; a title already known has its viewer replaced.
  if (!title || viewer.pid <= 0) return;
  for (auto& v : viewers())
    if (v.title == title) {
      v.viewer = viewer;
      return;
    }
  viewers().push_back({title, viewer});
}

int __sysCloseWindowByTitle(const char* title) {
  if (!title) return 0;
  auto& list = viewers();
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->title == title) {
      // The viewer is copied first because erase invalidates it.
      plat::Viewer v = it->viewer;
      list.erase(it);
      return plat::viewerClose(v);
    }
  return 0;
}

void __moduleInfoCopy(void* to, const void* from, size_t size) {
  if (to && from && size) std::memcpy(to, from, size);
}
