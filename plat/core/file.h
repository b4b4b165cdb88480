// Files at the level the data readers and writers need: descriptors opened with the
// system's classic low-level open flags, positioned reads and writes, 64-bit lengths,
// flushing to disk and the identity of a file (device and inode; two names differing in case
// are two files). Whatever writes goes by the road of plat/core/filewrite.h.
//
// Results: 0 or a count on success, a negative errno value on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// The open flags keep the values of the classic low-level open call.
constexpr uint32_t kOpenRead = 0;          // read-only
constexpr uint32_t kOpenWrite = 1;         // write-only
constexpr uint32_t kOpenReadWrite = 2;     // read and write
constexpr uint32_t kOpenTemporary = 0x40;  // the file is gone once closed
constexpr uint32_t kOpenCreate = 0x100;    // create when missing
constexpr uint32_t kOpenTruncate = 0x200;  // cut to zero length
constexpr uint32_t kOpenBinary = 0x8000;   // no text translation (there is none here)

// Refusal of something that is not a regular file (FIFO, device, directory, socket).
constexpr int kFileNotRegular = -10000;

// Opens a regular file and returns its descriptor (close-on-exec), or a negative errno.
// Anything else is refused with kFileNotRegular before it could block or act: a FIFO
// without a writer, a device or a directory is never waited on. New files get `mode`
// less the umask. A temporary file's name is removed at once, so the data vanish when the
// descriptor is closed, even after a crash. An open that may write goes by fileOpenWrite.
int fileOpen(const char* path, uint32_t flags, unsigned mode = 0666);
int fileClose(int fd);
// A second descriptor of the open file (close-on-exec), or a negative errno.
int fileDup(int fd);

// Reads up to n bytes at pos; returns the bytes read (fewer only at the end of the file).
int64_t fileRead(int fd, void* buffer, uint64_t n, uint64_t pos);
// Writes n bytes at pos; returns n, the bytes written before the device gave up, or -errno.
int64_t fileWrite(int fd, const void* buffer, uint64_t n, uint64_t pos);
// Moves the descriptor's own position (whence as lseek); returns the new position.
int64_t fileSeek(int fd, int64_t offset, int whence);
int64_t fileLength(int fd);
int fileSync(int fd);

// The folder for temporary files: $TMPDIR when it is an absolute folder, else /tmp.
int tempDir(char* out, size_t size);

// A write past the process's file-size limit (ulimit -f) stops the process with SIGXFSZ,
// leaving a half-written temporary file behind, unless the signal is ignored: then the write
// fails with EFBIG and the writer can say so and clean up. Programs call this once at start;
// processes they start get the default back.
void fileLimitSignalIgnore();

// Refusal of a file that is not this user's own: another account owns it, or it has more names
// than one (a hard link another account made to a file of this user's, or of root's).
constexpr int kFileNotOwn = -10002;

// Opens a file the program keeps of its own accord (its log, its command list, a lock) for
// writing, never through a link: a link at the name is refused (-ELOOP), and so is anything but a
// regular file (kFileNotRegular), before it could block or act, and a file that is not this
// user's own (kFileNotOwn, checked on the descriptor). A missing file is made with `mode` less
// the umask; an old one keeps its content and mode: the caller cuts it once it is known to be
// its own (after taking a lock, say). The At form opens the name in the folder `dirFd` holds.
int fileOpenOwn(const char* path, unsigned mode = 0666);
int fileOpenOwnAt(int dirFd, const char* name, unsigned mode = 0666);

// The user's own folder `name` for what the program keeps between runs: in $XDG_STATE_HOME
// (when it is an absolute path), else in ~/.local/state. Missing folders on the way are made
// 0700. Returns the folder's descriptor (never through a link at its name); kFileNotOwn when it
// is another user's or others may write in it, -ENOTDIR when it is no folder (a link included),
// or another negative errno. *path names the folder, whatever the result (empty without a home).
int fileStateFolder(const char* name, std::string* path);

// A user as messages name one: "user NAME", else "user N" where the account has no name.
std::string fileUserName(uint32_t uid);

struct FileId {
  uint64_t dev = 0;
  uint64_t ino = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};
int fileIdOfPath(const char* path, FileId* id);
int fileIdOfFd(int fd, FileId* id);

}  // namespace plat
