/*
 * Thin POSIX wrappers that return a count or 0 on success and a negative errno, kFileNotRegular or
 * kFileNotOwn on failure. A read-only open looks at the path before opening, and any open that may
 * write goes to fileOpenWrite. Positioned reads and writes loop in slices of kChunk and retry
 * EINTR. fileOpenOwnAt and fileStateFolder open first and then check the owner, link count or
 * write bits on the descriptor itself. fileStateFolder builds its path from XDG_STATE_HOME or the
 * home folder and creates the folders on the way, as mkdir -p does.
 */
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

#include "plat/core/filewrite.h"

namespace plat {

namespace {

// One system call moves at most this much; larger requests loop.
// file-local: the largest single read or write, not the resampler's column chunk
constexpr uint64_t kChunk = 1u << 30;

// Both n and pos + n must fit in int64_t, so the off_t casts and the returned count stay
// non-negative; pos = INT64_MAX with n = 1 is refused.
bool rangeOk(uint64_t n, uint64_t pos) { return n <= INT64_MAX && pos <= static_cast<uint64_t>(INT64_MAX) - n; }

}  // namespace

int fileOpen(const char* path, uint32_t flags, unsigned mode) {
  if (!path) return -EINVAL;
  if (!*path) return -ENOENT;
  // An access mode of 3 is none of read, write or read-write.
  if ((flags & 3u) == 3u) return -EINVAL;
  // kOpenRead is 0, so only a plain read falls through; a write, create, truncate or temporary bit
  // takes the write road.
  if (flags & (kOpenWrite | kOpenReadWrite | kOpenCreate | kOpenTruncate | kOpenTemporary))
    return fileOpenWrite(path, flags, mode);

  // Look before opening: opening a device may already act on it.
  struct stat st;
  if (stat(path, &st) != 0) return -errno;
  if (!S_ISREG(st.st_mode)) return kFileNotRegular;
  int fd;
  do {
    // O_NONBLOCK keeps a FIFO put at the name after the stat from blocking the open;
    // fileKeepRegular checks the descriptor again and clears the flag.
    fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -errno;
  return fileKeepRegular(fd);
}

int fileClose(int fd) {
  if (fd < 0) return -EBADF;
  // Not retried on EINTR: the descriptor is released either way on Linux.
  return close(fd) == 0 ? 0 : -errno;
}

int fileDup(int fd) {
  if (fd < 0) return -EBADF;
  const int d = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  return d >= 0 ? d : -errno;
}

int64_t fileRead(int fd, void* buffer, uint64_t n, uint64_t pos) {
  if (!buffer && n) return -EINVAL;
  if (!rangeOk(n, pos)) return -EINVAL;
  uint64_t done = 0;
  while (done < n) {
    // A 3 GiB request is made as three 1 GiB calls.
    const uint64_t chunk = n - done < kChunk ? n - done : kChunk;
    const ssize_t r = pread(fd, static_cast<char*>(buffer) + done, chunk, static_cast<off_t>(pos + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    // End of file: the count so far is returned, which can be less than n.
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
      // Once some bytes are written, the caller gets that count rather than the error, so it can
      // tell how far the write got.
      if (done) break;
      return -errno;
    }
    // A write of zero bytes ends the loop instead of spinning.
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
  // A TMPDIR that is relative, missing or not a folder falls back to /tmp.
  if (!dir || dir[0] != '/' || stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) dir = "/tmp";
  const size_t len = std::strlen(dir);
  // The terminator counts: "/tmp" needs size 5.
  if (len + 1 > size) return -ENAMETOOLONG;
  std::memcpy(out, dir, len + 1);
  return 0;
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
  // A FIFO without a reader makes a non-blocking write-only open fail with ENXIO, which is
  // reported as a non-regular file.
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
  // Blocking writes come back only after every check has passed.
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

int fileOpenOwn(const char* path, unsigned mode) { return fileOpenOwnAt(AT_FDCWD, path, mode); }

namespace {

// $HOME, else the account's home: where ~/.local/state lies.
std::string homeFolder() {
  const char* home = std::getenv("HOME");
  // HOME counts only when absolute; otherwise the password entry of the effective user is used.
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
  // *path is already set, so even this failure names the folder.
  if (folder.size() >= PATH_MAX) return -ENAMETOOLONG;
  // Each missing folder on the way, as mkdir -p makes them; one there already is left as it is.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return -errno;
    if (slash == std::string::npos) break;
  }
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // O_NOFOLLOW on a link fails with ELOOP, which is reported as not a folder.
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
  // Without a password entry, the number stands in for the name: "user 1000".
  return "user " + std::to_string(uid);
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
