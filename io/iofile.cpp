/*
 * Keeps every open data file in one module-wide doubly linked list of records, each holding a
 * handle, its own copy of the path, open flags, a cached length, the file's identity, a reference
 * count and a position of its own. __IOCreate either shares a read-only record found by identity,
 * adding a reference, or makes a new record, then opens the handle if it is closed.
 * __IOFileRelease drops a reference and unlinks and deletes the record at the last one. Before a
 * file's name goes to a new file, __IOSwitchTempOf moves writing records onto an unnamed copy and
 * relabels reading ones. Reads give their offset and leave the position alone, while seeks and
 * writes move it.
 */
#include "io/iofile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "io/iocodes.h"
#include "plat/core/filewrite.h"
#include "util/log.h"

namespace {

// The list's ends: newRecord appends at the tail, and the finders and __IOCloseAll walk from the
// head.
IOFile* g_head = nullptr;
IOFile* g_tail = nullptr;

// Size of one copy piece (128 KiB). A 50,000-byte file is copied with a 50,000-byte buffer, a 1
// MiB file in eight pieces, and an empty file gets a 1-byte buffer so that malloc is never asked
// for zero.
constexpr size_t kCopyPiece = 0x20000;

void listAppend(IOFile* f) {
  f->prev = g_tail;
  f->next = nullptr;
  if (g_tail) g_tail->next = f;
  else g_head = f;
  g_tail = f;
}

// The head and tail checks let an already unlinked record (no neighbours, not at either end) pass
// without touching the list.
void listUnlink(IOFile* f) {
  if (f->prev) f->prev->next = f->next;
  else if (g_head == f) g_head = f->next;
  if (f->next) f->next->prev = f->prev;
  else if (g_tail == f) g_tail = f->prev;
  f->next = f->prev = nullptr;
}

// Syncs before closing when any write or create bit is set. The record stays in the list with
// handle -1, which is what the finders and the I/O calls test for.
void closeHandle(IOFile* f) {
  if (f->handle >= 0) {
    if (f->flags & kIoCommitMask) plat::fileSync(f->handle);
    plat::fileClose(f->handle);
  }
  f->handle = -1;
  std::free(f->path);
  f->path = nullptr;
}

// The path is copied first, so a failure leaves nothing in the list. The count starts at 1 for the
// caller's slot.
IOFile* newRecord(uint32_t flags, const char* path) {
  char* copy = strdup(path);
  if (!copy) return nullptr;
  auto* f = new (std::nothrow) IOFile{};
  if (!f) {
    std::free(copy);
    return nullptr;
  }
  f->handle = -1;
  f->flags = flags;
  f->path = copy;
  f->refs = 1;
  listAppend(f);
  return f;
}

}  // namespace

int IOFileIsReadOnly(const IOFile* f) { return f && !(f->flags & (kIoWrite | kIoReadWrite)) ? 1 : 0; }

// Only open records match. Records opened with kIoWrite, or whose binary bit differs from the
// request, are never shared.
IOFile* __IOFileFind(uint32_t flags, const char* path) {
  if (!path) return nullptr;
  plat::FileId id;
  if (plat::fileIdOfPath(path, &id) < 0) return nullptr;
  for (IOFile* f = g_head; f; f = f->next) {
    if ((f->flags & kIoBinary) != (flags & kIoBinary) || (f->flags & kIoWrite)) continue;
    if (f->handle >= 0 && f->id == id) return f;
  }
  return nullptr;
}

// Returns 1 only when the last reference goes. The handle is then closed, but unlinking is left to
// the caller.
int __IOFileClose(IOFile* f) {
  if (!f) return 0;
  if (--f->refs > 0) return 0;
  f->refs = 0;
  closeHandle(f);
  return 1;
}

// The slot is cleared first, so it never points at a deleted record.
void __IOFileRelease(IOFile** slot) {
  if (!slot) return;
  IOFile* f = *slot;
  *slot = nullptr;
  if (!f) return;
  if (__IOFileClose(f)) {
    listUnlink(f);
    delete f;
  }
}

// Temporary opens imply create, and a create without a write bit becomes read-write: kIoTemporary
// (0x40) becomes 0x142, which counts as write access. A write open always replaces the slot's
// record, a read-write record in the slot is also replaced, and a read-only one is reused as it
// stands.
int __IOCreate(IOFile** slot, uint32_t flags, const char* path) {
  if (!slot || !path || !*path) return kIoNoAccess;
  if (flags & kIoTemporary) flags |= kIoCreate;
  if ((flags & kIoCreate) && !(flags & (kIoWrite | kIoReadWrite))) flags |= kIoReadWrite;
  IOFile* f = *slot;
  const bool writeAccess = (flags & kIoWriteMask) != 0;
  if (writeAccess) {
    __IOFileRelease(slot);
    f = nullptr;
  } else if (f && !IOFileIsReadOnly(f)) {
    __IOFileRelease(slot);
    f = nullptr;
  } else if (!f) {
    f = __IOFileFind(flags, path);
    if (f) {
      ++f->refs;
      *slot = f;
    }
  }
  if (!f) {
    f = newRecord(flags, path);
    if (!f) {
      __clibError("io create", kClibNoMemory);
      return kIoNoMemory;
    }
    *slot = f;
  }
  if (f->handle < 0) {
    const int fd = plat::fileOpen(f->path, f->flags, 0600);
    if (fd < 0) {
      __IOFileRelease(slot);
      return kIoNoAccess;
    }
    f->handle = fd;
    plat::fileIdOfFd(fd, &f->id);
    f->pos = 0;
    // With kIoTruncate the length is taken as 0 without asking the file.
    f->length = (f->flags & kIoTruncate) ? 0 : plat::fileLength(fd);
    if (f->length < 0) f->length = 0;
    if (f->length == 0) {
      // An empty file keeps its record only when it is opened for writing. A temporary open
      // reports kIoDone, others report kIoEmpty.
      if (!(f->flags & kIoWriteMask)) __IOFileRelease(slot);
      return (flags & kIoTemporary) ? kIoDone : kIoEmpty;
    }
  } else {
    // Already open for another reader: the file may have changed since, take its length anew.
    const int64_t now = plat::fileLength(f->handle);
    if (now >= 0) f->length = now;
    if (f->length == 0) {
      if (!(flags & kIoWriteMask)) __IOFileRelease(slot);
      return kIoEmpty;
    }
    f->pos = 0;
  }
  return kIoDone;
}

FILE* __IOStreamOpen(const char* path, bool* notRegular) {
  const int fd = plat::fileOpen(path, kIoRead);
  if (notRegular) *notRegular = fd == plat::kFileNotRegular;
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "r");
  if (!f) plat::fileClose(fd);
  return f;
}

// Returns 1 when there is nothing to copy. The copy goes beside the file: "/a/b" gives "/a", "/b"
// gives "/", and "b" gives ".".
int __IOCreateTemp(IOFile* f) {
  if (!f || f->handle < 0 || !f->path) return 1;
  char dir[4096];
  const char* slash = std::strrchr(f->path, '/');
  if (slash) {
    const size_t n = static_cast<size_t>(slash - f->path);
    if (n + 1 > sizeof dir) return 0;
    std::memcpy(dir, f->path, n);
    dir[n] = 0;
    if (n == 0) std::strcpy(dir, "/");
  } else {
    std::strcpy(dir, ".");
  }
  char name[4096];
  // The copy is a temporary file: its name goes at once and the data with the last close.
  const int fd = plat::fileTempUnnamed(dir, "zod", name, sizeof name);
  if (fd < 0) {
    __clibError("MakeTempFileName", kClibException);
    return 0;
  }
  const uint64_t len = f->length > 0 ? static_cast<uint64_t>(f->length) : 0;
  const size_t bufSize = len < kCopyPiece ? (len ? static_cast<size_t>(len) : 1) : kCopyPiece;
  auto* buf = static_cast<char*>(std::malloc(bufSize));
  if (!buf) {
    __clibError("__IOCreateTemp", kClibNoMemory);
    plat::fileClose(fd);
    return 0;
  }
  uint64_t done = 0;
  bool ok = true;
  while (done < len) {
    const uint64_t want = len - done < bufSize ? len - done : bufSize;
    const int64_t got = plat::fileRead(f->handle, buf, want, done);
    if (got <= 0) break;
    if (plat::fileWrite(fd, buf, static_cast<uint64_t>(got), done) != got) {
      ok = false;
      break;
    }
    done += static_cast<uint64_t>(got);
    // A short read means the end of the file. The length check below then decides.
    if (static_cast<uint64_t>(got) < want) break;
  }
  std::free(buf);
  // A copy that holds less than the file is no copy.
  if (done != len) ok = false;
  char* newPath = ok ? strdup(name) : nullptr;
  if (!ok || !newPath) {
    plat::fileClose(fd);
    return 0;
  }
  // The record keeps its list place and its references, but from now on it reads and writes the
  // copy.
  closeHandle(f);
  f->handle = fd;
  f->path = newPath;
  f->flags = kIoTemporary | kIoCreate | kIoReadWrite | (f->flags & kIoBinary);
  f->temporary = 1;
  f->pos = 0;
  plat::fileIdOfFd(fd, &f->id);
  return 1;
}

// Marks a read-only record as a copy of the file it reads, before the file's name is given to
// a new file (the descriptor keeps the old data). 1 done or nothing to do, 0 no memory.
static int __IOMarkCopy(IOFile* f) {
  if (!f || f->handle < 0 || !f->path || f->temporary) return 1;
  // The open descriptor keeps the old contents alive once the name is given to a new file:
  // the record reads what it always read, without a copy.
  const size_t n = std::strlen(kIoCopyMark) + 1 + std::strlen(f->path) + 1;
  auto* marked = static_cast<char*>(std::malloc(n));
  if (!marked) {
    __clibError("__IOCreateTemp", kClibNoMemory);
    return 0;
  }
  std::snprintf(marked, n, "%s %s", kIoCopyMark, f->path);
  std::free(f->path);
  f->path = marked;
  f->temporary = 1;
  return 1;
}

// A path that cannot be identified has no records, so the answer is 1.
int __IOSwitchTemp(const char* path) {
  if (!path) return 1;
  plat::FileId id;
  if (plat::fileIdOfPath(path, &id) < 0) return 1;
  return __IOSwitchTempOf(id);
}

int __IOSwitchTempOf(const plat::FileId& id) {
  // Stops at the first failure. Records already switched stay switched.
  for (IOFile* f = g_head; f; f = f->next)
    if (f->handle >= 0 && f->id == id && !f->temporary) {
      // A record that writes must see its own data go: it gets a real copy.
      const int ok = (f->flags & kIoWriteMask) ? __IOCreateTemp(f) : __IOMarkCopy(f);
      if (!ok) return 0;
    }
  return 1;
}

void __IOCloseAll() {
  IOFile* f = g_head;
  while (f) {
    IOFile* next = f->next;
    if (__IOFileClose(f)) {
      listUnlink(f);
      delete f;
    }
    f = next;
  }
}

int64_t __IOReadAt(IOFile* f, void* buffer, uint64_t n, uint64_t pos) {
  if (!f || f->handle < 0) return kIoNoPosition;
  return plat::fileRead(f->handle, buffer, n, pos);
}

// SEEK_END asks the handle for its current length rather than the cached one. A sum that overflows
// or falls below zero returns -1 and leaves pos unchanged: from pos 10, SEEK_CUR with -20 fails.
int64_t __IOSeek(IOFile* f, int64_t offset, int whence) {
  if (!f || f->handle < 0) return kIoNoPosition;
  int64_t base = 0;
  if (whence == SEEK_CUR) base = f->pos;
  else if (whence == SEEK_END) base = plat::fileLength(f->handle);
  int64_t np;
  if (base < 0 || __builtin_add_overflow(base, offset, &np) || np < 0) return kIoNoPosition;
  f->pos = np;
  return np;
}

// Writes at the record's position and advances it only by a positive count.
int64_t __IOWrite(IOFile* f, const void* buffer, uint64_t n) {
  if (!f || f->handle < 0) return kIoNoPosition;
  const int64_t r = plat::fileWrite(f->handle, buffer, n, static_cast<uint64_t>(f->pos));
  if (r > 0) f->pos += r;
  return r;
}

int64_t __IOUpdateLength(IOFile* f) {
  if (!f || f->handle < 0) return kIoNoPosition;
  const int64_t len = plat::fileLength(f->handle);
  if (len >= 0) f->length = len;
  return len;
}

int __IOFileCount() {
  int n = 0;
  for (IOFile* f = g_head; f; f = f->next) ++n;
  return n;
}
