#include "io/writefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "plat/core/file.h"
#include "util/log.h"
#include "util/path.h"

namespace {

constexpr uint64_t kWriterBuffer = 1 << 20;
constexpr const char* kBakExt = ".bak";
constexpr const char* kMsgNoBackup = "***can`t make backup: \"%s\" (%s)...";
constexpr const char* kMsgNoReplace = "***can`t replace: \"%s\" (%s)...";
constexpr const char* kMsgNoWrite = "***can`t write: \"%s\" (%s)...";

std::string folderOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (!slash) return ".";
  if (slash == path) return "/";
  return std::string(path, static_cast<size_t>(slash - path));
}

// The mode new files get: what the umask leaves of 0666.
mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

void syncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Copies the file into a new temporary file of the folder; its name goes to out.
bool copyToTemp(const char* path, const std::string& folder, std::string* out) {
  const int in = plat::fileOpen(path, plat::kOpenRead);
  if (in < 0) return false;
  char name[kPathMax];
  const int fd = plat::fileTemp(folder.c_str(), "zob", name, sizeof name);
  if (fd < 0) {
    plat::fileClose(in);
    return false;
  }
  std::vector<uint8_t> buf(kWriterBuffer);
  uint64_t pos = 0;
  bool ok = true;
  for (;;) {
    const int64_t got = plat::fileRead(in, buf.data(), buf.size(), pos);
    if (got < 0) ok = false;
    if (got <= 0) break;
    if (plat::fileWrite(fd, buf.data(), static_cast<uint64_t>(got), pos) != got) {
      ok = false;
      break;
    }
    pos += static_cast<uint64_t>(got);
  }
  struct stat st;
  if (ok && fstat(in, &st) == 0) fchmod(fd, st.st_mode & 07777);
  ok = ok && plat::fileSync(fd) == 0;
  plat::fileClose(in);
  if (plat::fileClose(fd) != 0) ok = false;
  if (!ok) {
    unlink(name);
    return false;
  }
  *out = name;
  return true;
}

}  // namespace

IOFileWriter::~IOFileWriter() {
  if (fd_ >= 0) abandon();
}

bool IOFileWriter::create(const char* path) { return create(path, kWriterBuffer); }

bool IOFileWriter::create(const char* path, uint64_t bufferSize) {
  if (fd_ >= 0) abandon();
  failed_ = false;
  used_ = written_ = size_ = 0;
  if (!path || !*path) return false;
  fd_ = plat::fileOpen(path, plat::kOpenWrite | plat::kOpenCreate | plat::kOpenTruncate | plat::kOpenBinary, 0600);
  if (fd_ < 0) {
    fd_ = -1;
    return false;
  }
  path_ = path;
  try {
    // Not filled: a small file touches only the pages it uses.
    bufferSize_ = bufferSize > 0 ? bufferSize : 1;
    buffer_ = std::make_unique_for_overwrite<uint8_t[]>(bufferSize_);
  } catch (...) {
    abandon();
    return false;
  }
  return true;
}

void IOFileWriter::fail() {
  // The first failure says why (a full disk, a size limit); the rest follow from it.
  if (!failed_) __clibLog(kMsgNoWrite, path_.c_str(), std::strerror(errno ? errno : EIO));
  failed_ = true;
}

bool IOFileWriter::flush() {
  if (!used_) return !failed_;
  if (plat::fileWrite(fd_, buffer_.get(), used_, written_) != static_cast<int64_t>(used_)) fail();
  written_ += used_;
  used_ = 0;
  return !failed_;
}

bool IOFileWriter::write(const void* data, uint64_t n) {
  if (fd_ < 0 || failed_) return false;
  size_ += n;
  const auto* p = static_cast<const uint8_t*>(data);
  if (used_ + n > bufferSize_) {
    if (!flush()) return false;
    if (n >= bufferSize_) {
      // Large pieces go to the file as they are.
      if (plat::fileWrite(fd_, p, n, written_) != static_cast<int64_t>(n)) fail();
      written_ += n;
      return !failed_;
    }
  }
  std::memcpy(buffer_.get() + used_, p, n);
  used_ += n;
  return true;
}

bool IOFileWriter::fill(int byte, uint64_t n) {
  uint8_t piece[4096];
  std::memset(piece, byte, sizeof piece);
  while (n && ok()) {
    const uint64_t k = n < sizeof piece ? n : sizeof piece;
    write(piece, k);
    n -= k;
  }
  return ok();
}

bool IOFileWriter::patch(uint64_t pos, const void* data, uint64_t n) {
  if (!flush()) return false;
  if (pos + n > written_ || plat::fileWrite(fd_, data, n, pos) != static_cast<int64_t>(n)) fail();
  return !failed_;
}

bool IOFileWriter::finish() {
  if (fd_ < 0) return false;
  flush();
  if (!failed_ && plat::fileSync(fd_) != 0) fail();
  if (plat::fileClose(fd_) != 0) fail();
  fd_ = -1;
  buffer_.reset();
  return !failed_;
}

void IOFileWriter::abandon() {
  if (fd_ >= 0) plat::fileClose(fd_);
  fd_ = -1;
  if (!path_.empty()) unlink(path_.c_str());
  path_.clear();
  buffer_.reset();
}

std::string __io_BackupName(const char* path) { return std::string(path ? path : "") + kBakExt; }

int __io_MakeBackup(const char* path) {
  const std::string bak = __io_BackupName(path);
  if (bak.size() >= static_cast<size_t>(kPathMax)) {
    __pathLogTooBig(path, std::strlen(path), kBakExt);
    return 0;
  }
  const std::string folder = folderOf(path);
  // A second name of the old file under a temporary name, renamed over an old backup: the
  // old backup stays until the new one is complete.
  char name[kPathMax];
  std::string made;
  const int fd = plat::fileTemp(folder.c_str(), "zob", name, sizeof name);
  if (fd >= 0) {
    plat::fileClose(fd);
    unlink(name);
    if (link(path, name) == 0) made = name;
  }
  if (made.empty() && !copyToTemp(path, folder, &made)) {
    __clibLog(kMsgNoBackup, path, std::strerror(errno));
    return 0;
  }
  if (plat::fileReplace(made.c_str(), bak.c_str()) != 0) {
    __clibLog(kMsgNoBackup, path, std::strerror(errno));
    unlink(made.c_str());
    return 0;
  }
  return 1;
}

int __io_ReplaceTarget(const char* temp, const char* target, int backup) {
  if (!temp || !target || !*temp || !*target) return kReplaceFailed;
  struct stat st;
  const bool exists = stat(target, &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    __clibLog(kMsgNoReplace, target, "not a regular file");
    unlink(temp);
    return kReplaceFailed;
  }
  chmod(temp, exists ? (st.st_mode & 07777) : newFileMode());
  if (exists && backup) __io_MakeBackup(target);
  const int r = plat::fileReplace(temp, target);
  if (r != 0) {
    __clibLog(kMsgNoReplace, target, std::strerror(-r));
    unlink(temp);
    return kReplaceFailed;
  }
  syncFolder(folderOf(target));
  return kReplaceDone;
}
