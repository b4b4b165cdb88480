// Writing a file safely: the writers fill a temporary file beside the target, checking every
// byte, and the save puts it in place of the target in one rename, keeping the old target as
// a backup when asked. The target is never deleted or cut before the new file is complete.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/iocodes.h"
#include "plat/core/file.h"

// A file being written: buffered in large pieces, every write checked. Once a write failed,
// every later one fails too, so a writer may test only at its end.
class IOFileWriter {
 public:
  IOFileWriter() = default;
  IOFileWriter(const IOFileWriter&) = delete;
  IOFileWriter& operator=(const IOFileWriter&) = delete;
  ~IOFileWriter();  // a file still open is abandoned

  // Creates path (or cuts an existing file to nothing) for writing; false when it can't.
  bool create(const char* path);
  // The same with a buffer of that size: a file written in one piece needs next to none.
  bool create(const char* path, uint64_t bufferSize);
  bool write(const void* data, uint64_t n);
  bool fill(int byte, uint64_t n);
  // Rewrites bytes already written, at pos.
  bool patch(uint64_t pos, const void* data, uint64_t n);
  uint64_t size() const { return size_; }
  bool ok() const { return fd_ >= 0 && !failed_; }
  // The system's error number of the first failure (0 none); with a slot given, it goes
  // there too, so that a caller outliving the writer can say why.
  int error() const { return error_; }
  void reportTo(int32_t* slot) { slot_ = slot; }
  // Flushes to the disk and closes; false when anything failed (the file then stays).
  bool finish();
  // Closes and deletes the file.
  void abandon();

 private:
  bool flush();
  void fail(int err);
  int fd_ = -1;
  bool failed_ = false;
  int error_ = 0;
  int32_t* slot_ = nullptr;
  std::string path_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint64_t bufferSize_ = 0;
  uint64_t used_ = 0;     // bytes in the buffer
  uint64_t written_ = 0;  // bytes in the file
  uint64_t size_ = 0;     // bytes written in all
};

// A temporary file beside a target, named after it: ".NAME.zod??????.tmp" in the target's
// folder (a name too long for that is cut). While the object lives it holds an exclusive lock
// on the file, so that another save of the same target knows it is being written; what a
// killed save left is no longer locked and goes at the next save of that target.
class IOTempBeside {
 public:
  IOTempBeside() = default;
  IOTempBeside(const IOTempBeside&) = delete;
  IOTempBeside& operator=(const IOTempBeside&) = delete;
  ~IOTempBeside();  // the file goes unless kept

  // Sweeps what killed saves of the target left (unless told not to), then makes the new
  // file (mode 0600). false when it can't; error() says why.
  bool make(const char* target, bool sweep = true);
  const char* path() const { return path_.c_str(); }
  int fd() const { return fd_; }
  int error() const { return error_; }
  // The file took the target's place: it is not ours to remove any more.
  void keep();
  // Removes the file now (only while the name still holds the file made).
  void remove();

 private:
  int fd_ = -1;
  int error_ = 0;
  std::string path_;
  plat::FileId id_;
};

// The start of the temporary names of a target (".NAME.zod"); the random part and ".tmp"
// follow.
std::string __io_TempPrefix(const char* target);

// Removes from the target's folder what killed saves left: files of the temporary pattern
// (".NAME.zod" XXXXXX ".tmp", of any target) only, and of those only regular files of this user
// that no running save holds. The number removed.
int __io_TempSweep(const char* target);

// Why a save did not follow a link (after the path on the status line); the log names the link,
// its owner and the folder.
constexpr const char* kMsgLinkNotFollowed = "a link that another user put in a shared folder is not followed";

// The file a save of path writes: links (a chain of them, and links to folders on the way) are
// followed to the file they lead to, which need not exist yet, and a save through a link writes
// that file and keeps the link. In a sticky folder that everybody may write (/tmp) a link is
// followed only when this user or the folder's owner owns it, as the system's own guard has it.
// Returns 0 with the file in *out; else the system's error number, and for a link not followed
// EACCES, with kMsgLinkNotFollowed in *reason (when given) and a line in the log.
int __io_WriteTarget(const char* path, std::string* out, const char** reason = nullptr);

// The backup of a file: its name with ".bak" appended.
std::string __io_BackupName(const char* path);

// Puts the finished temporary file in place of the target: the mode of the old target (or of
// a new file) first, then the backup when asked, then one rename, then the folder flushed.
// On failure (a backup asked for and not made among them) the temporary file is removed and
// the target is as it was; err (when given) receives the system's error number.
int __io_ReplaceTarget(const char* temp, const char* target, int backup, int* err = nullptr);

