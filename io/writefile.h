// Writing a file safely: the writers fill a temporary file beside the target, checking every
// byte, and the save puts it in place of the target in one rename, keeping the old target as
// a backup when asked. The target is never deleted or cut before the new file is complete.
// Every step goes by the road of plat/core/filewrite.h; this is its face for the readers and
// writers, with the log lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/iocodes.h"
#include "plat/core/file.h"
#include "plat/core/filewrite.h"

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
  // Writes into a temporary file the road made, through its descriptor: the file is the one
  // made, whatever its name holds by now, and stays the road's to remove. path names it in
  // messages.
  bool createOn(int fd, const char* path);
  bool createOn(int fd, const char* path, uint64_t bufferSize);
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
  // Closes the file and deletes what create made (only while its name still holds it).
  void abandon();

 private:
  bool flush();
  // Takes the descriptor an open gave (or its failure); made: create made the file.
  bool opened(int fd, const char* path, const plat::FileId* made, uint64_t bufferSize);
  bool makeBuffer(uint64_t bufferSize);
  void fail(int err);
  int fd_ = -1;
  bool failed_ = false;
  int error_ = 0;
  int32_t* slot_ = nullptr;
  std::string path_;
  bool made_ = false;  // create made the file: abandon removes it
  plat::FileId id_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint64_t bufferSize_ = 0;
  uint64_t used_ = 0;     // bytes in the buffer
  uint64_t written_ = 0;  // bytes in the file
  uint64_t size_ = 0;     // bytes written in all
};

// A temporary file beside a target (plat::FileTemp), with the reason of a failure as the
// system's error number.
class IOTempBeside {
 public:
  IOTempBeside() = default;
  IOTempBeside(const IOTempBeside&) = delete;
  IOTempBeside& operator=(const IOTempBeside&) = delete;

  // Resolves the target as a save does (links followed by the rule of shared folders), sweeps
  // what killed saves left there (unless told not to), then makes the new file (mode 0600).
  // false when it can't; error() says why.
  bool make(const char* target, bool sweep = true);
  // The same beside a target already resolved.
  bool make(const plat::WriteTarget& target, bool sweep = true);
  // Takes a finished file that another road wrote as the temporary (its last name never
  // followed), to be put in place of a target.
  bool adopt(const char* path);
  const char* path() const { return path_.c_str(); }
  int fd() const { return file_.fd(); }
  int error() const { return error_; }
  plat::FileTemp& file() { return file_; }
  // The file took the target's place: it is not ours to remove any more.
  void keep();
  // Removes the file now (only while the name still holds the file made).
  void remove();

 private:
  plat::FileTemp file_;
  int error_ = 0;
  std::string path_;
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
// Why a save went on without the backup asked for (after the path on the status line).
constexpr const char* kMsgBackupNameTooLong = "the backup`s name would be too long";
constexpr const char* kMsgBackupNotAFile = "a link or something else than the file took its name";

// The file a save of path writes: links (a chain of them, and links to folders on the way) are
// followed to the file they lead to, which need not exist yet, and a save through a link writes
// that file and keeps the link. In a sticky folder that everybody may write (/tmp) a link is
// followed only when this user or the folder's owner owns it, as the system's own guard has it.
// Returns 0 with the target resolved in *out (its folder held open); else the system's error
// number, and for a link not followed EACCES, with kMsgLinkNotFollowed in *reason (when given)
// and a line in the log.
int __io_WriteTarget(const char* path, plat::WriteTarget* out, const char** reason = nullptr);
// The same for a target resolved already (by the save dialog's question): its result, logged
// as above.
int __io_WriteTargetCheck(const plat::WriteTarget& target, const char** reason = nullptr);

// The backup of a file: its name with ".bak" appended.
std::string __io_BackupName(const char* path);

// What a replace did beyond its result.
struct IOReplaceReport {
  int error = 0;                     // the system's error number of a failure
  const char* noBackup = nullptr;    // the backup asked for was not made and the save went on: why
  int modeError = 0;                 // the file's mode could not be set (it kept 0600): why
};

// Puts the finished temporary file in place of the target: the mode (the old file's when it is
// this user's regular file, without set-id and sticky bits; else 0666 less the umask) first,
// then the backup when asked, then one rename in the target's folder, then the folder flushed.
// On failure (a backup asked for and not made among them, unless the name is too long for one
// or no longer the file checked: then the save goes on and the report says why) the temporary
// file is removed and the target is as it was.
int __io_ReplaceAt(const plat::WriteTarget& target, IOTempBeside& temp, int backup, IOReplaceReport* report = nullptr);
// The same by paths: the target resolved as a save does, the temporary taken as it is; err
// (when given) receives the system's error number.
int __io_ReplaceTarget(const char* temp, const char* target, int backup, int* err = nullptr);
