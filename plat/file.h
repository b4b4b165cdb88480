// Files at the level the data readers and writers need: descriptors opened with the
// system's classic low-level open flags, positioned reads and writes, 64-bit lengths,
// flushing to disk, temporary files beside their target, atomic replacement and the
// identity of a file (device and inode; two names differing in case are two files).
//
// Results: 0 or a count on success, a negative errno value on failure.
#pragma once

#include <cstddef>
#include <cstdint>

// The open flags keep the values of the classic low-level open call.
constexpr uint32_t kPlatOpenRead = 0;          // read-only
constexpr uint32_t kPlatOpenWrite = 1;         // write-only
constexpr uint32_t kPlatOpenReadWrite = 2;     // read and write
constexpr uint32_t kPlatOpenTemporary = 0x40;  // the file is gone once closed
constexpr uint32_t kPlatOpenCreate = 0x100;    // create when missing
constexpr uint32_t kPlatOpenTruncate = 0x200;  // cut to zero length
constexpr uint32_t kPlatOpenBinary = 0x8000;   // no text translation (there is none here)

// Refusal of something that is not a regular file (FIFO, device, directory, socket).
constexpr int kPlatFileNotRegular = -10000;

// Opens a regular file and returns its descriptor (close-on-exec), or a negative errno.
// Anything else is refused with kPlatFileNotRegular before it could block or act: a FIFO
// without a writer, a device or a directory is never waited on. New files get `mode`
// less the umask. A temporary file's name is removed at once, so the data vanish when the
// descriptor is closed, even after a crash.
int platFileOpen(const char* path, uint32_t flags, unsigned mode = 0666);
int platFileClose(int fd);

// Reads up to n bytes at pos; returns the bytes read (fewer only at the end of the file).
int64_t platFileRead(int fd, void* buffer, uint64_t n, uint64_t pos);
// Writes n bytes at pos; returns n, the bytes written before the device gave up, or -errno.
int64_t platFileWrite(int fd, const void* buffer, uint64_t n, uint64_t pos);
// Moves the descriptor's own position (whence as lseek); returns the new position.
int64_t platFileSeek(int fd, int64_t offset, int whence);
int64_t platFileLength(int fd);
int platFileSync(int fd);

// The folder for temporary files: $TMPDIR when it is an absolute folder, else /tmp.
int platTempDir(char* out, size_t size);

// Creates a new file "<dir>/<prefix>XXXXXX.tmp" with mode 0600 (mkstemp: the name is
// unique and the file did not exist before) and returns its open descriptor; the name goes
// to out. A null or empty dir means platTempDir(). The prefix must not contain '/'.
int platFileTemp(const char* dir, const char* prefix, char* out, size_t outSize);

// Puts `from` in place of `to` in one step (rename): readers see the old file or the new
// one, never neither. Both must be on one file system.
int platFileReplace(const char* from, const char* to);

struct PlatFileId {
  uint64_t dev = 0;
  uint64_t ino = 0;
  friend bool operator==(const PlatFileId&, const PlatFileId&) = default;
};
int platFileIdOfPath(const char* path, PlatFileId* id);
int platFileIdOfFd(int fd, PlatFileId* id);
