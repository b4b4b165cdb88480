// Instance slots in the per-user runtime folder.
#include "plat/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "plat/core/file.h"
#include "plat/core/syserror.h"
#include "util/text.h"

namespace plat {

namespace {

bool safeFolder(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0 &&
         (st.st_mode & 0700) == 0700;
}

std::string slotName(int n) { return "slot" + std::to_string(n); }

// Serialises slot taking and counting between instances (a probe lock taken while counting
// must not make a starting instance skip a free slot). Released by close, or by a crash.
class GuardLock {
 public:
  explicit GuardLock(int dirFd) {
    fd_ = openat(dirFd, "lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~GuardLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

int openFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !safeFolder(st)) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

}  // namespace

// The display this process shows its windows on, as a file-name part ("" without one): $DISPLAY
// without its screen number, else $WAYLAND_DISPLAY.
static std::string displayKey() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string key;
  if (x && *x) {
    key = x;
    // ":0" and ":0.0" are one display: the screen after the last colon's dot is not part of it.
    const size_t colon = key.rfind(':');
    const size_t dot = colon == std::string::npos ? std::string::npos : key.find('.', colon);
    if (dot != std::string::npos) key.erase(dot);
  } else if (wayland && *wayland) {
    key = wayland;
  }
  for (char& c : key)
    if (!__chrIsAlnum(c) && c != ':' && c != '.' && c != '-' && c != '_') c = '_';
  return key;
}

namespace {

// Whether a folder found at a name is one this user can meet in: says why not, else "".
std::string unusable(const struct stat& st) {
  if (st.st_uid != geteuid()) return "it is " + fileUserName(st.st_uid) + "'s";
  if (!safeFolder(st)) return "others may use it";
  return "";
}

}  // namespace

int instanceFolder(std::string& folder, const char* name, std::string* why) {
  std::string ignored;
  std::string& said = why ? *why : ignored;
  said.clear();
  if (!name || !*name || std::string(name).find('/') != std::string::npos) {
    said = "no name for the runtime folder";
    return 0;
  }
  const char* xdg = std::getenv(kRuntimeDirEnv);
  // Instances meet per user and per display: a start reaches only a window on its own screen.
  const std::string key = displayKey();
  const std::string own = key.empty() ? std::string(name) : std::string(name) + "@" + key;
  std::string base;
  if (xdg && xdg[0] == '/') {
    // A session that named a folder it never made (or took away) leaves the user where an unset
    // XDG_RUNTIME_DIR does: instances still meet, in the folder of /tmp, and the log says why.
    struct stat st;
    std::string missing;
    if (stat(xdg, &st) != 0) {
      missing = errno == ENOENT ? "it is missing" : plat::sysErrorText(errno);
    } else if (!S_ISDIR(st.st_mode)) {
      missing = "it is not a folder";
    }
    if (missing.empty()) {
      base = std::string(xdg) + "/" + own;
    } else {
      said = "\"" + std::string(xdg) + "\" (" + kRuntimeDirEnv + ") is passed over: " + missing;
    }
  }
  if (base.empty())
    base = std::string("/tmp/") + name + "-" + std::to_string(geteuid()) + (key.empty() ? "" : "@" + key);
  // Where another user made the name first (a shared /tmp), the next name is tried: every
  // instance of this user tries them in the same order and meets in the first of its own.
  for (int n = 1; n <= kInstanceFolderNames; ++n) {
    const std::string path = n == 1 ? base : base + kInstanceFolderMore + std::to_string(n);
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      said = "\"" + path + "\" can`t be made: " + plat::sysErrorText(errno);
      return 0;
    }
    // Opened as it is, never through a link, and checked through the descriptor.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    std::string refused;
    if (fd < 0) {
      refused = errno == ELOOP || errno == ENOTDIR ? "it is not a folder" : plat::sysErrorText(errno);
    } else if (fstat(fd, &st) != 0) {
      refused = plat::sysErrorText(errno);
    } else {
      refused = unusable(st);
    }
    if (fd >= 0) close(fd);
    if (refused.empty()) {
      folder = path;
      return 1;
    }
    if (!said.empty()) said += "; ";
    said += "\"" + path + "\" is passed over: " + refused;
  }
  said = "no runtime folder of this user's own: " + said;
  return 0;
}

Instance::~Instance() { instanceRelease(*this); }

int instanceAcquire(Instance& inst, const char* name) {
  instanceRelease(inst);
  std::string folder;
  if (!instanceFolder(folder, name, &inst.why)) return 0;
  int dirFd = openFolder(folder);
  if (dirFd < 0) {
    inst.why = "\"" + folder + "\" can`t be opened: " + plat::sysErrorText(errno);
    return 0;
  }
  inst.folder = folder;
  inst.dirFd = dirFd;
  GuardLock guard(dirFd);
  if (!guard.ok()) {
    inst.why = "\"" + folder + "\" can`t be locked: " + plat::sysErrorText(errno);
    return 0;
  }
  for (int n = 1; n <= kInstanceSlots; ++n) {
    int fd = openat(dirFd, slotName(n).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // The slot's time is when its instance started.
      futimens(fd, nullptr);
      inst.slotFd = fd;
      inst.number = n;
      return n;
    }
    close(fd);
  }
  inst.why = "all " + std::to_string(kInstanceSlots) + " instance slots in \"" + folder + "\" are held";
  return 0;
}

int instanceCount(const Instance& inst) {
  if (inst.dirFd < 0) return 0;
  GuardLock guard(inst.dirFd);
  if (!guard.ok()) return 0;
  int held = 0;
  for (int n = 1; n <= kInstanceSlots; ++n) {
    int fd = openat(inst.dirFd, slotName(n).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;  // never made: free
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      flock(fd, LOCK_UN);
    } else if (errno == EWOULDBLOCK) {
      ++held;
    }
    close(fd);
  }
  return held;
}

int64_t instanceNewestOtherAgeMs(const Instance& inst) {
  if (inst.dirFd < 0) return -1;
  GuardLock guard(inst.dirFd);
  if (!guard.ok()) return -1;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  int64_t newest = -1;
  for (int n = 1; n <= kInstanceSlots; ++n) {
    if (n == inst.number) continue;
    int fd = openat(inst.dirFd, slotName(n).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      flock(fd, LOCK_UN);
    } else if (errno == EWOULDBLOCK && fstat(fd, &st) == 0) {
      const int64_t age = (now.tv_sec - st.st_mtim.tv_sec) * 1000 + (now.tv_nsec - st.st_mtim.tv_nsec) / 1000000;
      const int64_t clamped = age < 0 ? 0 : age;
      if (newest < 0 || clamped < newest) newest = clamped;
    }
    close(fd);
  }
  return newest;
}

void instanceRelease(Instance& inst) {
  if (inst.slotFd >= 0) close(inst.slotFd);  // drops the lock
  if (inst.dirFd >= 0) close(inst.dirFd);
  inst.slotFd = inst.dirFd = -1;
  inst.number = 0;
}

}  // namespace plat
