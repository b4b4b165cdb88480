#include "plat/core/file.h"

#include <fcntl.h>
#include <limits.h>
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
