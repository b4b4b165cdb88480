#include "plat/core/file.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace plat {

namespace {

// One system call moves at most this much; larger requests loop.
// file-local: the largest single read or write, not the resampler's column chunk
constexpr uint64_t kChunk = 1u << 30;

bool rangeOk(uint64_t n, uint64_t pos) { return n <= INT64_MAX && pos <= static_cast<uint64_t>(INT64_MAX) - n; }

}  // namespace

int fileOpen(const char* path, uint32_t flags, unsigned mode) {
  if (!path) return -EINVAL;
  if (!*path) return -ENOENT;
  int oflags = O_CLOEXEC | O_NONBLOCK;
  switch (flags & 3u) {
    case kOpenRead:
      oflags |= O_RDONLY;
      break;
    case kOpenWrite:
      oflags |= O_WRONLY;
      break;
    case kOpenReadWrite:
      oflags |= O_RDWR;
      break;
    default:
      return -EINVAL;
  }
  if (flags & kOpenCreate) oflags |= O_CREAT;
  if (flags & kOpenTruncate) oflags |= O_TRUNC;

  // Look before opening: opening a device may already act on it.
  struct stat st;
  if (stat(path, &st) == 0) {
    if (!S_ISREG(st.st_mode)) return kFileNotRegular;
  } else if (errno != ENOENT || !(flags & kOpenCreate)) {
    return -errno;
  }

  int fd;
  do {
    fd = open(path, oflags, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -errno;
  // The name may have been swapped for something else since the look.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return kFileNotRegular;
  }
  const int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  if ((flags & kOpenTemporary) && unlink(path) != 0) {
    const int e = errno;
    close(fd);
    return -e;
  }
  return fd;
}

int fileClose(int fd) {
  if (fd < 0) return -EBADF;
  // Not retried on EINTR: the descriptor is released either way on Linux.
  return close(fd) == 0 ? 0 : -errno;
}

int64_t fileRead(int fd, void* buffer, uint64_t n, uint64_t pos) {
  if (!buffer && n) return -EINVAL;
  if (!rangeOk(n, pos)) return -EINVAL;
  uint64_t done = 0;
  while (done < n) {
    const uint64_t chunk = n - done < kChunk ? n - done : kChunk;
    const ssize_t r = pread(fd, static_cast<char*>(buffer) + done, chunk, static_cast<off_t>(pos + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    if (r == 0) break;
    done += static_cast<uint64_t>(r);
  }
  return static_cast<int64_t>(done);
}

int64_t fileWrite(int fd, const void* buffer, uint64_t n, uint64_t pos) {
  if (!buffer && n) return -EINVAL;
  if (!rangeOk(n, pos)) return -EINVAL;
  uint64_t done = 0;
  while (done < n) {
    const uint64_t chunk = n - done < kChunk ? n - done : kChunk;
    const ssize_t r = pwrite(fd, static_cast<const char*>(buffer) + done, chunk, static_cast<off_t>(pos + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      if (done) break;
      return -errno;
    }
    if (r == 0) break;
    done += static_cast<uint64_t>(r);
  }
  return static_cast<int64_t>(done);
}

int64_t fileSeek(int fd, int64_t offset, int whence) {
  const off_t r = lseek(fd, static_cast<off_t>(offset), whence);
  return r < 0 ? -errno : static_cast<int64_t>(r);
}

int64_t fileLength(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -errno;
  return static_cast<int64_t>(st.st_size);
}

int fileSync(int fd) { return fsync(fd) == 0 ? 0 : -errno; }

int tempDir(char* out, size_t size) {
  if (!out || !size) return -EINVAL;
  const char* dir = std::getenv("TMPDIR");
  struct stat st;
  if (!dir || dir[0] != '/' || stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) dir = "/tmp";
  const size_t len = std::strlen(dir);
  if (len + 1 > size) return -ENAMETOOLONG;
  std::memcpy(out, dir, len + 1);
  return 0;
}

int fileTemp(const char* dir, const char* prefix, char* out, size_t outSize) {
  if (!out || !outSize) return -EINVAL;
  char tmp[PATH_MAX];
  if (!dir || !*dir) {
    const int r = tempDir(tmp, sizeof tmp);
    if (r < 0) return r;
    dir = tmp;
  }
  if (!prefix) prefix = "";
  if (std::strchr(prefix, '/')) return -EINVAL;
  static constexpr char kSuffix[] = ".tmp";
  std::string name = dir;
  if (name.back() != '/') name += '/';
  name += prefix;
  name += "XXXXXX";
  name += kSuffix;
  if (name.size() >= PATH_MAX || name.size() + 1 > outSize) return -ENAMETOOLONG;
  const int fd = mkostemps(name.data(), static_cast<int>(sizeof kSuffix - 1), O_CLOEXEC);
  if (fd < 0) return -errno;
  std::memcpy(out, name.c_str(), name.size() + 1);
  return fd;
}

int fileReplace(const char* from, const char* to) {
  if (!from || !to || !*from || !*to) return -EINVAL;
  return rename(from, to) == 0 ? 0 : -errno;
}

void fileLimitSignalIgnore() {
  struct sigaction sa {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGXFSZ, &sa, nullptr);
}

int fileOpenOwnAt(int dirFd, const char* name, unsigned mode) {
  if (!name) return -EINVAL;
  if (!*name) return -ENOENT;
  int fd;
  // Not blocking: a FIFO at the name must not hold the program up; refused below. No O_TRUNC:
  // a file is cut only once it is known to be this user's own.
  do {
    fd = openat(dirFd, name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENXIO ? kFileNotRegular : -errno;
  struct stat st;
  int refused = 0;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    refused = kFileNotRegular;
  } else if (st.st_uid != geteuid() || st.st_nlink != 1) {
    refused = kFileNotOwn;
  }
  if (refused) {
    close(fd);
    return refused;
  }
  const int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

int fileOpenOwn(const char* path, unsigned mode) { return fileOpenOwnAt(AT_FDCWD, path, mode); }

namespace {

// $HOME, else the account's home: where ~/.local/state lies.
std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  struct passwd pw;
  struct passwd* found = nullptr;
  char buffer[1024];
  if (getpwuid_r(geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return std::string();
}

}  // namespace

int fileStateFolder(const char* name, std::string* path) {
  if (!name || !*name || std::strchr(name, '/') || !path) return -EINVAL;
  path->clear();
  const char* xdg = std::getenv("XDG_STATE_HOME");
  std::string base;
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    base = homeFolder();
    if (base.empty()) return -ENOENT;
    base += "/.local/state";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string folder = base + "/" + name;
  *path = folder;
  if (folder.size() >= PATH_MAX) return -ENAMETOOLONG;
  // Each missing folder on the way, as mkdir -p makes them; one there already is left as it is.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return -errno;
    if (slash == std::string::npos) break;
  }
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? -ENOTDIR : -errno;
  struct stat st;
  int refused = 0;
  if (fstat(fd, &st) != 0) {
    refused = -errno;
  } else if (st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
    refused = kFileNotOwn;
  }
  if (refused) {
    close(fd);
    return refused;
  }
  return fd;
}

std::string fileUserName(uint32_t uid) {
  struct passwd pw;
  struct passwd* found = nullptr;
  char buffer[1024];
  if (getpwuid_r(static_cast<uid_t>(uid), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
    return std::string("user ") + found->pw_name;
  return "user " + std::to_string(uid);
}

namespace {

// The folder a resolved prefix names; "." for the empty start of a relative path.
std::string folderOrHere(const std::string& done) { return done.empty() ? std::string(".") : done; }

std::string joined(const std::string& done, const std::string& name) {
  if (done.empty()) return name;
  return done.back() == '/' ? done + name : done + "/" + name;
}

// The folder above a prefix that holds no link: its last name taken off.
std::string above(const std::string& done) {
  if (done == "/") return done;
  const size_t slash = done.rfind('/');
  const std::string last = slash == std::string::npos ? done : done.substr(slash + 1);
  // A relative path that climbs above its start keeps climbing.
  if (done.empty() || last == "..") return joined(done, "..");
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : done.substr(0, slash);
}

}  // namespace

int fileWriteTarget(const char* path, std::string* out, FileLinkRefusal* refused) {
  if (!path || !out) return -EINVAL;
  if (!*path) return -ENOENT;
  std::string done = path[0] == '/' ? "/" : "";  // resolved so far: no link in it
  std::string rest = path;
  size_t at = 0;
  int links = 0;
  for (;;) {
    while (at < rest.size() && rest[at] == '/') ++at;
    if (at >= rest.size()) break;
    size_t end = rest.find('/', at);
    if (end == std::string::npos) end = rest.size();
    const std::string name = rest.substr(at, end - at);
    at = end;
    size_t after = at;
    while (after < rest.size() && rest[after] == '/') ++after;
    const bool last = after >= rest.size();
    if (name == ".") continue;
    if (name == "..") {
      done = above(done);
      continue;
    }
    const std::string next = joined(done, name);
    struct stat st;
    if (lstat(next.c_str(), &st) != 0) {
      // Only the last name may be missing: the write makes it.
      if (errno == ENOENT && last) {
        done = next;
        break;
      }
      return -errno;
    }
    if (!S_ISLNK(st.st_mode)) {
      done = next;
      continue;
    }
    if (++links > kFileLinksMax) return -ELOOP;
    struct stat folder;
    if (stat(folderOrHere(done).c_str(), &folder) != 0) return -errno;
    const bool shared = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    if (shared && st.st_uid != geteuid() && st.st_uid != folder.st_uid) {
      if (refused) {
        refused->link = next;
        refused->linkOwner = static_cast<uint32_t>(st.st_uid);
        refused->folder = folderOrHere(done);
        refused->folderOwner = static_cast<uint32_t>(folder.st_uid);
      }
      return kFileLinkRefused;
    }
    char to[PATH_MAX];
    const ssize_t n = readlink(next.c_str(), to, sizeof to);
    if (n < 0) return -errno;
    if (n == 0) return -ENOENT;  // as the system takes an empty link
    if (static_cast<size_t>(n) >= sizeof to) return -ENAMETOOLONG;
    // What the link holds takes its place in what is left of the path.
    rest = std::string(to, static_cast<size_t>(n)) + rest.substr(at);
    at = 0;
    if (to[0] == '/') done = "/";
  }
  *out = folderOrHere(done);
  if (out->size() >= PATH_MAX) return -ENAMETOOLONG;
  return 0;
}

int fileIdOfPath(const char* path, FileId* id) {
  if (!path || !id) return -EINVAL;
  struct stat st;
  if (stat(path, &st) != 0) return -errno;
  id->dev = static_cast<uint64_t>(st.st_dev);
  id->ino = static_cast<uint64_t>(st.st_ino);
  return 0;
}

int fileIdOfFd(int fd, FileId* id) {
  if (!id) return -EINVAL;
  struct stat st;
  if (fstat(fd, &st) != 0) return -errno;
  id->dev = static_cast<uint64_t>(st.st_dev);
  id->ino = static_cast<uint64_t>(st.st_ino);
  return 0;
}

}  // namespace plat
