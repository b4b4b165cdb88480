// Files at the level the data readers and writers need: descriptors opened with the
// system's classic low-level open flags, positioned reads and writes, 64-bit lengths,
// flushing to disk, temporary files beside their target, atomic replacement and the
// identity of a file (device and inode; two names differing in case are two files).
//
// Results: 0 or a count on success, a negative errno value on failure.
#pragma once

#include <cstddef>
#include <cstdint>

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
// descriptor is closed, even after a crash.
int fileOpen(const char* path, uint32_t flags, unsigned mode = 0666);
int fileClose(int fd);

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

// Creates a new file "<dir>/<prefix>XXXXXX.tmp" with mode 0600 (mkstemp: the name is
// unique and the file did not exist before) and returns its open descriptor; the name goes
// to out. A null or empty dir means tempDir(). The prefix must not contain '/'.
int fileTemp(const char* dir, const char* prefix, char* out, size_t outSize);

// Puts `from` in place of `to` in one step (rename): readers see the old file or the new
// one, never neither. Both must be on one file system.
int fileReplace(const char* from, const char* to);

// A write past the process's file-size limit (ulimit -f) stops the process with SIGXFSZ,
// leaving a half-written temporary file behind, unless the signal is ignored: then the write
// fails with EFBIG and the writer can say so and clean up. Programs call this once at start;
// processes they start get the default back.
void fileLimitSignalIgnore();

struct FileId {
  uint64_t dev = 0;
  uint64_t ino = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};
int fileIdOfPath(const char* path, FileId* id);
int fileIdOfFd(int fd, FileId* id);

}  // namespace plat
