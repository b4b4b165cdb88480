#include "util/sys.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "util/path.h"

namespace {

constexpr int kMaxInstanceSuffix = 100;
constexpr int kViewerGraceMs = 2000;
constexpr int kViewerPollMs = 10;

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
  const ssize_t n = readlink("/proc/self/exe", buffer, kPathMax);
  if (n <= 0 || n >= kPathMax) return false;
  buffer[n] = '\0';
  return true;
}

struct Viewer {
  std::string title;
  pid_t pid;
};

std::vector<Viewer>& viewers() {
  static std::vector<Viewer> list;  // GUI thread only
  return list;
}

void sleepMs(int ms) {
  const timespec ts{0, ms * 1000000L};
  nanosleep(&ts, nullptr);
}

}  // namespace

int __sysPlatformId() { return 2; }

char* __sysModuleDir(char* buffer, const void* module) {
  if (!buffer) return nullptr;
  if (!modulePath(buffer, module)) {
    buffer[0] = '\0';
    return nullptr;
  }
  return __pathDirPart(buffer) > 0 ? buffer : nullptr;
}

char* __sysModuleBaseName(char* buffer, const void* module, int instance) {
  if (!buffer) return nullptr;
  if (!modulePath(buffer, module)) {
    buffer[0] = '\0';
    return nullptr;
  }
  const int nameAt = __pathNameOffset(buffer, nullptr);
  if (nameAt <= 0) return nullptr;
  char* name = buffer + nameAt;
  name[__pathSplitLens(name, nullptr)] = '\0';
  if (instance > 1) {
    const int n = instance < kMaxInstanceSuffix ? instance : kMaxInstanceSuffix;
    const size_t used = static_cast<size_t>(name - buffer) + std::strlen(name);
    std::snprintf(buffer + used, static_cast<size_t>(kPathMax) - used, "%d", n);
  }
  return name;
}

void __sysViewerRemember(const char* title, pid_t pid) {
  if (!title || pid <= 0) return;
  for (auto& v : viewers())
    if (v.title == title) {
      v.pid = pid;
      return;
    }
  viewers().push_back({title, pid});
}

int __sysCloseWindowByTitle(const char* title) {
  if (!title) return 0;
  auto& list = viewers();
  pid_t pid = 0;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->title == title) {
      pid = it->pid;
      list.erase(it);
      break;
    }
  if (pid <= 0) return 0;
  // Only an unreaped child of ours can be signalled: its pid cannot have been reused.
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != 0) return 0;  // ended already, or not our child
  kill(pid, SIGTERM);
  for (int waited = 0; waited < kViewerGraceMs; waited += kViewerPollMs) {
    if (waitpid(pid, &status, WNOHANG) != 0) return 1;
    sleepMs(kViewerPollMs);
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return 1;
}
