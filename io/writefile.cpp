/*
 * Buffers a file's bytes in IOFileWriter, keeps the first failure's error, and syncs and closes in
 * finish or closes and removes in abandon. The free functions map plat/core/filewrite.h results to
 * the system's error numbers and write the log lines. __io_ReplaceAt and __io_ReplaceTarget put an
 * IOTempBeside's file over a resolved target. IOTempBeside wraps plat::FileTemp and keeps its path
 * and last error.
 */
#include "io/writefile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "plat/core/file.h"
#include "plat/core/filewrite.h"
#include "plat/core/syserror.h"
#include "util/file.h"
#include "util/log.h"
#include "util/name_marks.h"

namespace {

// The default buffer: 1 MiB.
constexpr uint64_t kWriterBuffer = 1 << 20;
constexpr const char* kMsgNoBackup = "***can`t make backup: \"%s\" (%s)...";
constexpr const char* kMsgNoReplace = "***can`t replace: \"%s\" (%s)...";
constexpr const char* kMsgNoWrite = "***can`t write: \"%s\" (%s)...";
constexpr const char* kMsgLinkRefusedLog =
    "***link not followed: \"%s\" of %s, in \"%s\", a sticky folder of %s that everybody may write...";
constexpr const char* kMsgNoMode = "***can`t set the mode of \"%s\" (%s)...";
constexpr const char* kMsgBackupSkipped = "***no backup of \"%s\" (%s)...";
constexpr const char* kNotRegular = "not a regular file";

// The last path component: "a/b/c" gives "c", and a path without '/' comes back whole.
std::string nameOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The error of a write that stored fewer bytes than asked: the system's, else an I/O error.
int writeError(int64_t r) {
  // A negative result carries the error negated. A short, non-negative count falls back to errno,
  // which callers clear before the write, and then to EIO.
  if (r < 0) return static_cast<int>(-r);
  return errno ? errno : EIO;
}

// The system's error number of a road's result (its own codes as the system would say them).
int errorOf(int r) {
  // The platform's own codes get the nearest system numbers. Other negative results are negated,
  // and 0 and positive ones pass as they are.
  if (r == plat::kFileNotRegular) return EINVAL;
  if (r == plat::kFileLinkRefused) return EACCES;
  return r < 0 ? -r : r;
}

}  // namespace

IOFileWriter::~IOFileWriter() {
  if (fd_ >= 0) abandon();
}

bool IOFileWriter::create(const char* path) { return create(path, kWriterBuffer); }

bool IOFileWriter::create(const char* path, uint64_t bufferSize) {
  // The object can be reused: a file still open is abandoned first, which deletes it if create
  // made it.
  if (fd_ >= 0) abandon();
  if (!path || !*path) return false;
  const int fd =
      plat::fileOpen(path, plat::kOpenWrite | plat::kOpenCreate | plat::kOpenTruncate | plat::kOpenBinary, 0600);
  plat::FileId id;
  // The id is passed only when the open succeeded and fileIdOfFd answered 0. Without it, abandon
  // never removes the file.
  return opened(fd, path, fd >= 0 && plat::fileIdOfFd(fd, &id) == 0 ? &id : nullptr, bufferSize);
}

bool IOFileWriter::createOn(int fd, const char* path) { return createOn(fd, path, kWriterBuffer); }

bool IOFileWriter::createOn(int fd, const char* path, uint64_t bufferSize) {
  if (fd_ >= 0) abandon();
  // The writer keeps and closes the descriptor fileDup returns. No id is passed, so abandon never
  // removes this file.
  return opened(plat::fileDup(fd), path, nullptr, bufferSize);
}

bool IOFileWriter::opened(int fd, const char* path, const plat::FileId* made, uint64_t bufferSize) {
  // Every counter and the failure state are reset, so a reused writer starts clean.
  failed_ = false;
  used_ = written_ = size_ = 0;
  path_ = path ? path : "";
  made_ = made != nullptr;
  if (made) id_ = *made;
  // A failed open carries its error in the negative descriptor. It is stored like a write failure
  // but not logged.
  if (fd < 0) {
    const int err = errorOf(fd);
    error_ = err;
    if (slot_) *slot_ = err;
    made_ = false;
    return false;
  }
  fd_ = fd;
  return makeBuffer(bufferSize);
}

bool IOFileWriter::makeBuffer(uint64_t bufferSize) {
  try {
    // Not filled: a small file touches only the pages it uses.
    bufferSize_ = bufferSize > 0 ? bufferSize : 1;
    buffer_ = std::make_unique_for_overwrite<uint8_t[]>(bufferSize_);
  } catch (...) {
    // An allocation failure closes the file and removes it if create made it.
    abandon();
    return false;
  }
  return true;
}

void IOFileWriter::fail(int err) {
  // The first failure says why (a full disk, a size limit); the rest follow from it.
  if (!failed_) {
    // An error of 0 becomes EIO, so error() is never 0 after a failure.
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
  // The write is positioned at written_, the end of what the file holds, so the buffer always
  // lands after earlier data whatever patch wrote.
  const int64_t r = plat::fileWrite(fd_, buffer_.get(), used_, written_);
  if (r != static_cast<int64_t>(used_)) fail(writeError(r));
  // The counters advance even on a short write. The sticky failed_ refuses every later write
  // anyway.
  written_ += used_;
  used_ = 0;
  return !failed_;
}

bool IOFileWriter::write(const void* data, uint64_t n) {
  if (fd_ < 0 || failed_) return false;
  // Bytes are counted before the outcome is known, so size() includes a write that failed.
  size_ += n;
  const auto* p = static_cast<const uint8_t*>(data);
  // For example, with 1 MiB buffered at 900 KiB, a 200 KiB write flushes and is then copied, while
  // a 2 MiB write flushes and goes straight to the file.
  if (used_ + n > bufferSize_) {
    if (!flush()) return false;
    // After a successful flush used_ is 0, so any smaller piece fits in the buffer.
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
  // For example, n = 10000 is written as 4096, 4096 and 1808 bytes. The loop stops at the first
  // failure.
  while (n && ok()) {
    const uint64_t k = n < sizeof piece ? n : sizeof piece;
    write(piece, k);
    n -= k;
  }
  return ok();
}

bool IOFileWriter::patch(uint64_t pos, const void* data, uint64_t n) {
  // The flush puts buffered bytes in the file first, so written_ counts them. The patched range
  // must lie within them: written_ 100, pos 90 and n 20 give 110 > 100, which is EINVAL.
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
  // A failed flush is already in failed_, and the sync is skipped after a failure. The close
  // always happens, and fd_ = -1 stops the destructor from abandoning, so the file stays.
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
  // Removal goes by the path together with the id recorded when create made the file.
  if (made_) plat::fileRemoveMade(path_.c_str(), id_);
  made_ = false;
  path_.clear();
  buffer_.reset();
}

int __io_WriteTargetCheck(const plat::WriteTarget& target, const char** reason) {
  if (reason) *reason = nullptr;
  const int r = target.result();
  // Only a refused link is logged; every other result, 0 included, is converted and returned.
  if (r != plat::kFileLinkRefused) return errorOf(r);
  const plat::FileLinkRefusal& refused = target.refusal();
  __clibLog(kMsgLinkRefusedLog, __nameMarked(refused.link).c_str(), plat::fileUserName(refused.linkOwner).c_str(),
            __nameMarked(refused.folder).c_str(), plat::fileUserName(refused.folderOwner).c_str());
  if (reason) *reason = kMsgLinkNotFollowed;
  return EACCES;
}

int __io_WriteTarget(const char* path, plat::WriteTarget* out, const char** reason) {
  if (reason) *reason = nullptr;
  if (!path || !out) return EINVAL;
  out->resolve(path);
  return __io_WriteTargetCheck(*out, reason);
}

std::string __io_BackupName(const char* path) { return std::string(path ? path : "") + kBakExt; }

int __io_ReplaceAt(const plat::WriteTarget& target, IOTempBeside& temp, int backup, IOReplaceReport* report) {
  IOReplaceReport ignored;
  // Callers without a report get a local one, so the code below can fill it unconditionally. Every
  // field starts at its default.
  IOReplaceReport& out = report ? *report : ignored;
  out = IOReplaceReport{};
  // The resolved path is shown when resolving worked; otherwise the path as asked.
  const std::string shown = __nameMarked(target.ok() ? target.path() : target.asked());
  plat::FileReplaceReport done;
  const int r = plat::fileReplaceTarget(target, &temp.file(), backup != 0, &done);
  // A mode that could not be set is logged but does not fail the replace.
  if (done.modeError) {
    out.modeError = done.modeError;
    __clibLog(kMsgNoMode, shown.c_str(), plat::sysErrorText(done.modeError));
  }
  if (r == plat::kFileNoBackup) {
    // The old file is not given up without the backup asked for.
    out.error = done.backupError ? done.backupError : EIO;
    __clibLog(kMsgNoBackup, shown.c_str(), plat::sysErrorText(out.error));
    return kReplaceNoBackup;
  }
  if (r != 0) {
    out.error = errorOf(r);
    __clibLog(kMsgNoReplace, shown.c_str(), r == plat::kFileNotRegular ? kNotRegular : plat::sysErrorText(out.error));
    return kReplaceFailed;
  }
  // Only a skipped backup of these two kinds lets the replace count as done; the reason goes into
  // the report and the log.
  if (done.backup == plat::kFileBackupNameTooLong) out.noBackup = kMsgBackupNameTooLong;
  if (done.backup == plat::kFileBackupNotAFile) out.noBackup = kMsgBackupNotAFile;
  if (out.noBackup) __clibLog(kMsgBackupSkipped, shown.c_str(), out.noBackup);
  return kReplaceDone;
}

int __io_ReplaceTarget(const char* temp, const char* target, int backup, int* err) {
  if (err) *err = 0;
  IOTempBeside held;
  // With a null or empty path, adopt is never called and held.error() is still 0, so err becomes
  // EINVAL.
  if (!temp || !target || !*temp || !*target || !held.adopt(temp)) {
    if (err) *err = held.error() ? held.error() : EINVAL;
    return kReplaceFailed;
  }
  plat::WriteTarget resolved;
  resolved.resolve(target);
  IOReplaceReport report;
  const int r = __io_ReplaceAt(resolved, held, backup, &report);
  // Receives 0 when the replace succeeded.
  if (err) *err = report.error;
  return r;
}

// Only the last path component forms the prefix.
std::string __io_TempPrefix(const char* target) { return plat::fileTempPrefix(nameOf(target ? target : "")); }

int __io_TempSweep(const char* target) {
  if (!target || !*target) return 0;
  plat::WriteTarget at;
  // A name that can't be resolved counts as nothing removed.
  if (at.resolveName(target) != 0) return 0;
  return plat::fileTempSweep(at);
}

bool IOTempBeside::make(const char* target, bool sweep) {
  // Any file this object already holds is removed before a new one is made.
  remove();
  error_ = 0;
  if (!target || !*target) {
    error_ = EINVAL;
    return false;
  }
  plat::WriteTarget resolved;
  resolved.resolve(target);
  return make(resolved, sweep);
}

bool IOTempBeside::make(const plat::WriteTarget& target, bool sweep) {
  remove();
  error_ = 0;
  const int r = file_.make(target, sweep);
  if (r != 0) {
    error_ = errorOf(r);
    return false;
  }
  // path_ is set only on success, so path() is empty after a failure.
  path_ = file_.path();
  return true;
}

bool IOTempBeside::adopt(const char* path) {
  remove();
  error_ = 0;
  const int r = file_.adopt(path);
  if (r != 0) {
    error_ = errorOf(r);
    return false;
  }
  path_ = file_.path();
  return true;
}

void IOTempBeside::keep() {
  // Once kept, the file is no longer removed by this object, and path() becomes empty.
  file_.keep();
  path_.clear();
}

void IOTempBeside::remove() {
  file_.remove();
  path_.clear();
}
