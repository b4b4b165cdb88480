// The one road every file the program writes goes by: the name resolved once (links followed as
// the system's guard for shared folders has it), its folder held open, a temporary file made in
// that folder, the old file kept as a backup when asked, one rename in that folder. Every step
// after the resolution works through the folder's descriptor: a name swapped between the check
// and the write changes nothing, the write lands where the check looked. Nothing here is set
// process-wide (the umask is read, never set), so other threads may make files meanwhile.
//
// Results: 0 on success; a negative errno value or one of the kFile* codes on failure.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "plat/core/file.h"

struct stat;

namespace plat {

// Refusal of a link that a write must not follow (WriteTarget::resolve).
constexpr int kFileLinkRefused = -10001;
// A backup asked for could not be made: nothing was replaced.
constexpr int kFileNoBackup = -10002;
// The links a resolution follows before it gives up, as the system does.
constexpr int kFileLinksMax = 40;

// The umask, read once (from /proc/self/status: setting it to read it back would give files
// that other threads make in that moment no umask). 077 where it cannot be read.
unsigned fileUmask();
// The mode a new file gets: 0666 less the umask.
unsigned fileNewMode();

// The link a resolution did not follow.
struct FileLinkRefusal {
  std::string link;
  uint32_t linkOwner = 0;
  std::string folder;  // the sticky folder that everybody may write, where the link is
  uint32_t folderOwner = 0;
};

// Where a write lands: the folder, held open, and the name in it. Resolved once; every later
// step goes through the folder's descriptor.
class WriteTarget {
 public:
  WriteTarget() = default;
  WriteTarget(const WriteTarget&) = delete;
  WriteTarget& operator=(const WriteTarget&) = delete;
  WriteTarget(WriteTarget&& other) noexcept;
  WriteTarget& operator=(WriteTarget&& other) noexcept;
  ~WriteTarget();

  // The file a write to `path` lands in, links followed as the kernel follows them where its
  // guard for shared folders (protected_symlinks) is on: a link in a sticky folder that
  // everybody may write is followed only when this user (the effective one) or the folder's
  // owner owns it, on the last name and on every folder on the way. The last name need not
  // exist (a folder there is refused where the file would replace it); a name ending in '/',
  // or a path ending at a folder, is refused as the kernel refuses it (EISDIR, ENOTDIR).
  // 0; kFileLinkRefused (refusal() names the link); -ELOOP past
  // kFileLinksMax links; another negative errno where a name on the way can't be looked at.
  int resolve(const char* path);
  // The folder of `path` resolved the same way, the last name taken as it is (a link there is
  // the link itself): for moving a name aside or removing it.
  int resolveName(const char* path);
  // Another name in the folder of `of`, resolved from there (a link at it followed by the
  // rule above); with follow false, the name as it is. The name holds no '/'.
  int beside(const WriteTarget& of, const std::string& name, bool follow = true);

  int result() const { return result_; }
  bool ok() const { return result_ == 0; }
  const FileLinkRefusal& refusal() const { return refused_; }
  int folder() const { return dir_; }
  const std::string& name() const { return name_; }
  // The path as asked, and the resolved one ("folder/name", no link in it).
  const std::string& asked() const { return asked_; }
  std::string path() const;
  // The folder's path ("." for the current one).
  std::string folderPath() const;

  // The name itself, never a link followed: 0 with *st, or a negative errno.
  int look(struct stat* st) const;
  // The identity of the file at the name (never through a link): 0, or a negative errno.
  int identity(FileId* id) const;
  // Opens the regular file at the name for reading (never through a link, never waiting on a
  // FIFO): a descriptor, or a negative errno (kFileNotRegular).
  int openRead() const;

 private:
  int start(const char* path, bool followLast);
  int dir_ = -1;
  int result_ = -EINVAL;
  std::string asked_, done_, name_;  // done_: the folder's path, "" for the current one
  FileLinkRefusal refused_;
};

// The resolved path alone (WriteTarget::resolve), for callers that only name it.
int fileWriteTarget(const char* path, std::string* out, FileLinkRefusal* refused = nullptr);

// A temporary file beside a target, made in the target's folder through its descriptor: new
// (never an old name or a link), mode 0600, named after the target ("." NAME ".zod" XXXXXX
// ".tmp", a name too long for that cut). While the object lives the file is locked, so that
// another save of the same target knows it is being written; what a killed save left is no
// longer locked and goes at the next save of a target in that folder. The file goes with the
// object unless kept.
class FileTemp {
 public:
  FileTemp() = default;
  FileTemp(const FileTemp&) = delete;
  FileTemp& operator=(const FileTemp&) = delete;
  ~FileTemp();

  // Sweeps what killed saves left in the folder (unless told not to), then makes the file.
  int make(const WriteTarget& target, bool sweep = true);
  // Takes a finished file of another road as the temporary: the regular file at path (never
  // through a link at its last name), opened and held as made here.
  int adopt(const char* path);
  int fd() const { return fd_; }
  int folder() const { return dir_; }
  const std::string& name() const { return name_; }
  std::string path() const;
  // The file took the target's place: its name is not ours to remove any more.
  void keep();
  // Removes the file now, by the one rule for temporary files: only while the name still
  // holds the file made here.
  void remove();

 private:
  int fd_ = -1;
  int dir_ = -1;
  std::string folderPath_, name_;
};

// The start of the temporary names of a target's name (".NAME.zod"); the random part and
// ".tmp" follow.
std::string fileTempPrefix(const std::string& name);
// Removes from the target's folder what killed saves left: files of the temporary pattern (of
// any target) only, and of those only regular files of this user that no running save holds.
// The number removed.
int fileTempSweep(const WriteTarget& target);

// Called the moment a temporary file beside a target appears, with the target's resolved path
// and the temporary's: a test plants there what another account would at that moment. Never
// null; null puts the default (nothing) back.
using FileTempHook = void (*)(const char* target, const char* temp);
void fileTempHookSet(FileTempHook hook);

// What became of the backup a replace was asked for.
constexpr int kFileBackupNotAsked = 0;   // not asked for, or no old file to keep
constexpr int kFileBackupMade = 1;       // NAME.bak holds the old file
constexpr int kFileBackupNameTooLong = 2;  // none: NAME.bak would pass the longest name a folder takes
constexpr int kFileBackupNotAFile = 3;   // none: a link (or no regular file) took the name since the check

struct FileReplaceReport {
  int backup = kFileBackupNotAsked;
  int backupError = 0;  // kFileNoBackup: the system's reason
  int modeError = 0;    // the file's mode could not be set: it kept the temporary's (0600)
};

// Puts the finished temporary in place of the target's name: the mode first (the old file's,
// kept only from a regular file of this user and without its set-user-ID, set-group-ID and
// sticky bits; else fileNewMode()), then the backup when asked (the name itself hard-linked,
// or copied where it is this user's file and links are refused; never what a link there
// points to), then one rename in the folder, then the folder flushed. A backup asked for and
// not made for another reason than those of kFileBackup* gives kFileNoBackup. On failure the
// temporary is removed and the name is as it was.
int fileReplaceTarget(const WriteTarget& target, FileTemp* temp, bool backup, FileReplaceReport* report = nullptr);

// What fileMoveAside did.
constexpr int kFileAsideNone = 0;     // nothing of that name, or no regular file
constexpr int kFileAsideMoved = 1;    // renamed to NAME.bak
constexpr int kFileAsideRemoved = 2;  // the rename failed: removed
// Moves the regular file at the name (never through a link) to NAME.bak in its folder, an old
// backup replaced in the same step; where that fails, removes it. A kFileAside* code, or a
// negative errno when it is still there.
int fileMoveAside(const WriteTarget& at);
// Only the rename of fileMoveAside: 0, or a negative errno.
int fileMoveToBackup(const WriteTarget& at);

// Removes a file this process made, by the one rule: only while the name still holds it.
int fileRemoveMade(const char* path, const FileId& id);

// Creates a new file "<dir>/<prefix>XXXXXX.tmp" with mode 0600 (the name is unique and the
// file did not exist before) in the folder, through its descriptor, and returns the open
// descriptor; the name goes to out. A null or empty dir means tempDir(). The prefix must not
// contain '/'.
int fileTemp(const char* dir, const char* prefix, char* out, size_t outSize);
// The same file with its name removed at once: its data go with the last close.
int fileTempUnnamed(const char* dir, const char* prefix, char* out, size_t outSize);

// A descriptor just opened without blocking, kept only when it is a regular file (what the name
// held may have been swapped since a look), and made blocking: the descriptor (its stat in *st
// when asked), or kFileNotRegular with the descriptor closed.
int fileKeepRegular(int fd, struct stat* st = nullptr);

// Opens a file for writing in place, by the rules of a write target: the name resolved, then
// opened in its folder never through a link, anything but a regular file refused
// (kFileNotRegular) before it could block or act. fileOpen's flags; a temporary file's name goes
// at once by the one rule.
int fileOpenWrite(const char* path, uint32_t flags, unsigned mode);

}  // namespace plat
