// Instance slots in the per-user runtime folder.
#include "plat/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

constexpr const char* kLockName = "lock";
constexpr const char* kHomeEnv = "HOME";

std::string slotName(int n) { return "slot" + std::to_string(n); }

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// Why a folder found at a name is not one this user can meet in; "" when it is.
std::string unsafeFolder(const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return "it is not a folder";
  if (st.st_uid != geteuid()) return "it is " + fileUserName(st.st_uid) + "'s";
  if ((st.st_mode & 077) != 0 || (st.st_mode & 0700) != 0700) return "others may use it";
  return "";
}

// Why a folder is no place to make the runtime folder in; "" when it is. Where another account
// may add names, it could hold the runtime folder's name first.
std::string unsafeBase(const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return "it is not a folder";
  if (st.st_uid != geteuid()) return "it is " + fileUserName(st.st_uid) + "'s";
  if ((st.st_mode & 022) != 0) return "others may write in it";
  return "";
}

// Opens a folder to make names in (relative paths from `at`) and checks it: -1 with why.
int openBase(int at, const std::string& path, bool followLast, std::string& why) {
  const int fd = openat(at, path.c_str(), O_PATH | O_CLOEXEC | (followLast ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    why = errno == ENOENT ? "it is missing" : plat::sysErrorText(errno);
    return -1;
  }
  struct stat st;
  why = fstat(fd, &st) != 0 ? plat::sysErrorText(errno) : unsafeBase(st);
  if (why.empty()) return fd;
  close(fd);
  return -1;
}

// Makes (when missing) and checks the folder `name` in the base; 1 with its path, else 0 with why.
int meetIn(int baseFd, const std::string& base, const std::string& name, std::string& folder, std::string& why) {
  const std::string path = base + "/" + name;
  if (mkdirat(baseFd, name.c_str(), 0700) != 0 && errno != EEXIST) {
    why = quoted(path) + " can`t be made: " + plat::sysErrorText(errno);
    return 0;
  }
  std::string unsafe;
  const int fd = instanceFolderOpen(name, &unsafe, baseFd);
  if (fd < 0) {
    why = quoted(path) + " is passed over: " + unsafe;
    return 0;
  }
  close(fd);
  folder = path;
  return 1;
}

// The runtime folder `name` in the user's cache folder, made as the XDG rules make it: the
// cache folder when missing, then a folder of the program's own in it, each for this user
// alone. The cache folder itself is the user's setting: a link there is followed.
int meetInCache(const std::string& name, std::string& folder, std::string& why) {
  const char* cache = std::getenv(kCacheHomeEnv);
  const char* home = std::getenv(kHomeEnv);
  std::string base;
  if (cache && cache[0] == '/') {
    base = cache;
  } else if (home && home[0] == '/') {
    base = std::string(home) + (home[std::strlen(home) - 1] == '/' ? "" : "/") + kCacheHomeDefault;
  } else {
    why = std::string("no cache folder: neither ") + kCacheHomeEnv + " nor " + kHomeEnv + " is a full path";
    return 0;
  }
  if (mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
    why = quoted(base) + " can`t be made: " + plat::sysErrorText(errno);
    return 0;
  }
  std::string unsafe;
  const int cacheFd = open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (cacheFd < 0) {
    why = quoted(base) + " can`t be opened: " + plat::sysErrorText(errno);
    return 0;
  }
  const std::string own = base + "/" + kInstanceCacheFolder;
  int ownFd = -1;
  if (mkdirat(cacheFd, kInstanceCacheFolder, 0700) != 0 && errno != EEXIST)
    why = quoted(own) + " can`t be made: " + plat::sysErrorText(errno);
  else if ((ownFd = openBase(cacheFd, kInstanceCacheFolder, false, unsafe)) < 0)
    why = quoted(own) + " is passed over: " + unsafe;
  close(cacheFd);
  if (ownFd < 0) return 0;
  const int met = meetIn(ownFd, own, name, folder, why);
  close(ownFd);
  return met;
}

// A text as a part of a file name: anything but letters, digits and ":.-_" becomes '_'.
std::string namePart(std::string text) {
  for (char& c : text)
    if (!__chrIsAlnum(c) && c != ':' && c != '.' && c != '-' && c != '_') c = '_';
  return text;
}

// An X display's name as one display: the screen left out, and every spelling of a local one
// (no host, the host "unix", the protocol "unix", as Xlib and XCB read them) as ":N".
std::string xDisplayKey(const std::string& name) {
  const size_t colon = name.rfind(':');
  if (colon == std::string::npos) return name;
  std::string where = name.substr(0, colon), number = name.substr(colon + 1);
  number.erase(std::min(number.find('.'), number.size()));
  const size_t slash = where.find('/');
  const std::string protocol = slash == std::string::npos ? "" : where.substr(0, slash);
  const std::string host = slash == std::string::npos ? where : where.substr(slash + 1);
  const bool local = protocol == "unix" || (slash == std::string::npos && (host.empty() || host == "unix"));
  // ":05" is display 5 too.
  bool digits = !number.empty();
  for (char c : number) digits = digits && __chrIsDigit(c);
  if (digits) number.erase(0, std::min(number.find_first_not_of('0'), number.size() - 1));
  return (local ? std::string() : where) + ":" + number;
}

// The display this process shows its windows on, as a file-name part ("" without one): the X
// display, else $WAYLAND_DISPLAY.
std::string displayKey() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (x && *x) return namePart(xDisplayKey(x));
  if (wayland && *wayland) return namePart(wayland);
  return "";
}

std::string hostName() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) return "";
  return namePart(host);
}

// Serialises slot taking and counting between instances (a probe lock taken while counting
// must not make a starting instance skip a free slot). Released by close, or by a crash.
class GuardLock {
 public:
  explicit GuardLock(int dirFd) : fd_(instanceLock(dirFd)) {}
  GuardLock(const GuardLock&) = delete;
  GuardLock& operator=(const GuardLock&) = delete;
  ~GuardLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace

int instanceFolderOpen(const std::string& path, std::string* why, int at) {
  std::string ignored;
  std::string& said = why ? *why : ignored;
  // Opened as it is, never through a link, and checked through the descriptor.
  const int fd = openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  int failed = errno;
  struct stat st;
  if (fd < 0) {
    said = failed == ELOOP || failed == ENOTDIR ? "it is not a folder" : plat::sysErrorText(failed);
  } else if (fstat(fd, &st) != 0) {
    failed = errno;
    said = plat::sysErrorText(failed);
  } else {
    said = unsafeFolder(st);
    if (said.empty()) return fd;
    failed = EACCES;
  }
  if (fd >= 0) close(fd);
  errno = failed;
  return -1;
}

int instanceLock(int dirFd) {
  // Not blocking on the open: only the lock is waited for.
  const int fd = openat(dirFd, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st;
  int failed = 0;
  if (fstat(fd, &st) != 0) {
    failed = errno;
  } else if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    failed = EACCES;
  } else {
    while (flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        failed = errno;
        break;
      }
    }
  }
  if (failed == 0) return fd;
  close(fd);
  errno = failed;
  return -1;
}

int instanceFolder(std::string& folder, const char* name, std::string* why) {
  std::string ignored;
  std::string& said = why ? *why : ignored;
  said.clear();
  if (!name || !*name || std::string(name).find('/') != std::string::npos) {
    said = "no name for the runtime folder";
    return 0;
  }
  // Instances meet per user and per display: a start reaches only a window on its own screen.
  const std::string key = displayKey();
  const std::string onDisplay = key.empty() ? "" : "@" + key;
  std::string passed;
  const char* xdg = std::getenv(kRuntimeDirEnv);
  if (xdg && xdg[0] == '/') {
    // A session folder that is missing, or one another account may write in, leaves the user
    // where an unset XDG_RUNTIME_DIR does: instances meet in the cache folder, and the log says why.
    std::string unsafe;
    const int base = openBase(AT_FDCWD, xdg, true, unsafe);
    if (base < 0) {
      passed = quoted(xdg) + " (" + kRuntimeDirEnv + ") is passed over: " + unsafe;
    } else {
      const int met = meetIn(base, xdg, name + onDisplay, folder, passed);
      close(base);
      if (met) return 1;
    }
  }
  // A home folder may be shared by several machines: each meets in a folder of its own.
  const std::string host = hostName();
  std::string refused;
  if (meetInCache(std::string(name) + (host.empty() ? "" : "-" + host) + onDisplay, folder, refused)) {
    said = passed;
    return 1;
  }
  said = "no runtime folder of this user's own: " + (passed.empty() ? "" : passed + "; ") + refused;
  return 0;
}

Instance::~Instance() { instanceRelease(*this); }

int instanceAcquire(Instance& inst, const char* name) {
  instanceRelease(inst);
  std::string folder;
  if (!instanceFolder(folder, name, &inst.why)) return 0;
  std::string unsafe;
  const int dirFd = instanceFolderOpen(folder, &unsafe);
  if (dirFd < 0) {
    inst.why = quoted(folder) + " can`t be opened: " + unsafe;
    return 0;
  }
  inst.folder = folder;
  inst.dirFd = dirFd;
  GuardLock guard(dirFd);
  if (!guard.ok()) {
    inst.why = quoted(folder) + " can`t be locked: " + plat::sysErrorText(errno);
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
  inst.why = "all " + std::to_string(kInstanceSlots) + " instance slots in " + quoted(folder) + " are held";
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
