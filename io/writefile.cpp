#include "io/writefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "plat/core/file.h"
#include "plat/core/syserror.h"
#include "util/file.h"
#include "util/log.h"
#include "util/name_marks.h"
#include "util/path.h"
#include "util/text.h"

// The mode a new file gets: 0666 less the umask.
static unsigned __io_NewFileMode();

namespace {

constexpr uint64_t kWriterBuffer = 1 << 20;
constexpr const char* kMsgNoBackup = "***can`t make backup: \"%s\" (%s)...";
constexpr const char* kMsgNoReplace = "***can`t replace: \"%s\" (%s)...";
constexpr const char* kMsgNoWrite = "***can`t write: \"%s\" (%s)...";
constexpr const char* kMsgLinkRefusedLog =
    "***link not followed: \"%s\" of %s, in \"%s\", a sticky folder of %s that everybody may write...";
// Temporary names: "." NAME ".zod" XXXXXX ".tmp", within the longest name a folder takes.
constexpr const char* kTempMark = ".zod";
constexpr size_t kTempRandom = 6;
constexpr const char* kTempSuffix = ".tmp";
constexpr size_t kNameMax = NAME_MAX;

std::string folderOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (!slash) return ".";
  if (slash == path) return "/";
  return std::string(path, static_cast<size_t>(slash - path));
}

std::string nameOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The error of a write that stored fewer bytes than asked: the system's, else an I/O error.
int writeError(int64_t r) {
  if (r < 0) return static_cast<int>(-r);
  return errno ? errno : EIO;
}

void syncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Copies the file into the temporary file; false when the copy is not whole.
bool copyInto(const char* path, IOTempBeside& temp) {
  const int in = plat::fileOpen(path, plat::kOpenRead);
  if (in < 0) return false;
  std::vector<uint8_t> buf(kWriterBuffer);
  uint64_t pos = 0;
  bool ok = true;
  for (;;) {
    const int64_t got = plat::fileRead(in, buf.data(), buf.size(), pos);
    if (got < 0) ok = false;
    if (got <= 0) break;
    if (plat::fileWrite(temp.fd(), buf.data(), static_cast<uint64_t>(got), pos) != got) {
      ok = false;
      break;
    }
    pos += static_cast<uint64_t>(got);
  }
  struct stat st;
  if (ok && fstat(in, &st) == 0) fchmod(temp.fd(), st.st_mode & 07777);
  ok = ok && plat::fileSync(temp.fd()) == 0;
  plat::fileClose(in);
  return ok;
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
    const int err = fd_ == plat::kFileNotRegular ? EINVAL : -fd_;
    fd_ = -1;
    error_ = err;
    if (slot_) *slot_ = err;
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

void IOFileWriter::fail(int err) {
  // The first failure says why (a full disk, a size limit); the rest follow from it.
  if (!failed_) {
    if (!err) err = EIO;
    __clibLog(kMsgNoWrite, __nameMarked(path_).c_str(), plat::sysErrorText(err));
    error_ = err;
    if (slot_) *slot_ = err;
  }
  failed_ = true;
}

bool IOFileWriter::flush() {
  if (!used_) return !failed_;
  errno = 0;
  const int64_t r = plat::fileWrite(fd_, buffer_.get(), used_, written_);
  if (r != static_cast<int64_t>(used_)) fail(writeError(r));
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
      errno = 0;
      const int64_t r = plat::fileWrite(fd_, p, n, written_);
      if (r != static_cast<int64_t>(n)) fail(writeError(r));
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
  if (pos + n > written_) {
    fail(EINVAL);
    return false;
  }
  errno = 0;
  const int64_t r = plat::fileWrite(fd_, data, n, pos);
  if (r != static_cast<int64_t>(n)) fail(writeError(r));
  return !failed_;
}

bool IOFileWriter::finish() {
  if (fd_ < 0) return false;
  flush();
  if (!failed_) {
    const int r = plat::fileSync(fd_);
    if (r != 0) fail(-r);
  }
  const int c = plat::fileClose(fd_);
  if (c != 0) fail(-c);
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

int __io_WriteTarget(const char* path, std::string* out, const char** reason) {
  if (reason) *reason = nullptr;
  if (!path || !out) return EINVAL;
  plat::FileLinkRefusal refused;
  const int r = plat::fileWriteTarget(path, out, &refused);
  if (r == 0) return 0;
  if (r != plat::kFileLinkRefused) return -r;
  __clibLog(kMsgLinkRefusedLog, __nameMarked(refused.link).c_str(), plat::fileUserName(refused.linkOwner).c_str(),
            __nameMarked(refused.folder).c_str(), plat::fileUserName(refused.folderOwner).c_str());
  if (reason) *reason = kMsgLinkNotFollowed;
  return EACCES;
}

std::string __io_BackupName(const char* path) { return std::string(path ? path : "") + kBakExt; }

static int __io_MakeBackup(const char* path, int* err) {
  int ignored = 0;
  int& why = err ? *err : ignored;
  why = 0;
  const std::string bak = __io_BackupName(path);
  if (bak.size() >= static_cast<size_t>(kPathMax)) {
    __pathLogTooBig(path, std::strlen(path), kBakExt);
    why = ENAMETOOLONG;
    return 0;
  }
  // A second name of the old file under a temporary name, renamed over an old backup: the
  // old backup stays until the new one is complete.
  // No sweep here: the save that asks for the backup swept already, and its own file may look
  // unheld to a second look from this process where locks are per process.
  IOTempBeside link;
  if (!link.make(path, false)) {
    why = link.error() ? link.error() : EIO;
    __clibLog(kMsgNoBackup, __nameMarked(path).c_str(), plat::sysErrorText(why));
    return 0;
  }
  std::string made;
  IOTempBeside copy;
  if (unlink(link.path()) == 0 && ::link(path, link.path()) == 0) {
    made = link.path();
  } else if (copy.make(path, false) && copyInto(path, copy)) {
    // A file system without hard links gets a copy.
    made = copy.path();
  } else {
    why = copy.error() ? copy.error() : (errno ? errno : EIO);
    __clibLog(kMsgNoBackup, __nameMarked(path).c_str(), plat::sysErrorText(why));
    return 0;
  }
  const int r = plat::fileReplace(made.c_str(), bak.c_str());
  if (r != 0) {
    why = -r;
    __clibLog(kMsgNoBackup, __nameMarked(path).c_str(), plat::sysErrorText(-r));
    unlink(made.c_str());
    return 0;
  }
  // The name went with the rename; the file not used is removed with its object.
  (made == link.path() ? link : copy).keep();
  return 1;
}

int __io_ReplaceTarget(const char* temp, const char* target, int backup, int* err) {
  if (err) *err = 0;
  if (!temp || !target || !*temp || !*target) {
    if (err) *err = EINVAL;
    return kReplaceFailed;
  }
  struct stat st;
  const bool exists = stat(target, &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    __clibLog(kMsgNoReplace, __nameMarked(target).c_str(), "not a regular file");
    unlink(temp);
    if (err) *err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return kReplaceFailed;
  }
  chmod(temp, exists ? (st.st_mode & 07777) : __io_NewFileMode());
  // A backup asked for and not made: the old file is not given up without it.
  int why = 0;
  if (exists && backup && !__io_MakeBackup(target, &why)) {
    unlink(temp);
    if (err) *err = why ? why : EIO;
    return kReplaceNoBackup;
  }
  const int r = plat::fileReplace(temp, target);
  if (r != 0) {
    __clibLog(kMsgNoReplace, __nameMarked(target).c_str(), plat::sysErrorText(-r));
    unlink(temp);
    if (err) *err = -r;
    return kReplaceFailed;
  }
  syncFolder(folderOf(target));
  return kReplaceDone;
}

static unsigned __io_NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string __io_TempPrefix(const char* target) {
  std::string name = nameOf(target ? target : "");
  const size_t fixed = 1 + std::strlen(kTempMark) + kTempRandom + std::strlen(kTempSuffix);
  if (name.size() + fixed > kNameMax) {
    name.resize(kNameMax - fixed);
    // Not in the middle of a UTF-8 character: the name stays readable.
    size_t cut = name.size();
    while (cut > 0 && (static_cast<unsigned char>(name[cut - 1]) & 0xC0) == 0x80) --cut;
    if (cut > 0 && (static_cast<unsigned char>(name[cut - 1]) & 0x80)) name.resize(cut - 1);
  }
  return "." + name + kTempMark;
}

int __io_TempSweep(const char* target) {
  if (!target || !*target) return 0;
  // Every name of the pattern in the folder, whatever target it was for: a killed save of
  // another file leaves its temporary too, and nothing else would ever remove it.
  const size_t mark = std::strlen(kTempMark), tail = kTempRandom + std::strlen(kTempSuffix);
  DIR* dir = opendir(folderOf(target).c_str());
  if (!dir) return 0;
  const int dfd = dirfd(dir);
  int removed = 0;
  while (const dirent* e = readdir(dir)) {
    const char* n = e->d_name;
    const size_t len = std::strlen(n);
    if (len < 2 + mark + tail || n[0] != '.' || std::strncmp(n + len - tail - mark, kTempMark, mark) != 0 ||
        std::strcmp(n + len - std::strlen(kTempSuffix), kTempSuffix) != 0)
      continue;
    bool random = true;
    for (size_t i = 0; i < kTempRandom; ++i)
      if (!__chrIsAlnum(n[len - tail + i])) random = false;
    if (!random) continue;
    // Only a regular file of ours is opened at all; a link is never followed.
    struct stat before;
    if (fstatat(dfd, n, &before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(before.st_mode) ||
        before.st_uid != geteuid())
      continue;
    const int fd = openat(dfd, n, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, now;
    // A running save holds its file locked; a killed one holds nothing.
    if (fstat(fd, &held) == 0 && held.st_dev == before.st_dev && held.st_ino == before.st_ino &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && fstatat(dfd, n, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_dev == held.st_dev && now.st_ino == held.st_ino && unlinkat(dfd, n, 0) == 0)
      ++removed;
    close(fd);
  }
  closedir(dir);
  return removed;
}

IOTempBeside::~IOTempBeside() { remove(); }

bool IOTempBeside::make(const char* target, bool sweep) {
  remove();
  error_ = 0;
  if (!target || !*target) {
    error_ = EINVAL;
    return false;
  }
  if (sweep) __io_TempSweep(target);
  const std::string folder = folderOf(target);
  const std::string prefix = __io_TempPrefix(target);
  char name[PATH_MAX];
  // Made and locked in two steps: a sweep between them may take the file, so the lock is
  // checked to hold the name before the file is used.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = plat::fileTemp(folder.c_str(), prefix.c_str(), name, sizeof name);
    if (fd < 0) {
      error_ = -fd;
      return false;
    }
    // A file system without locks still saves; only its sweep can't tell what is in use.
    const bool busy = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    plat::FileId mine, named;
    if (!busy && plat::fileIdOfFd(fd, &mine) == 0 && plat::fileIdOfPath(name, &named) == 0 && mine == named) {
      fd_ = fd;
      path_ = name;
      id_ = mine;
      return true;
    }
    plat::fileClose(fd);
  }
  error_ = EAGAIN;
  return false;
}

void IOTempBeside::keep() {
  if (fd_ >= 0) plat::fileClose(fd_);
  fd_ = -1;
  path_.clear();
}

void IOTempBeside::remove() {
  if (fd_ < 0) return;
  plat::FileId named;
  if (plat::fileIdOfPath(path_.c_str(), &named) == 0 && named == id_) unlink(path_.c_str());
  keep();
}
