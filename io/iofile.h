// The shared list of open data files. Read-only opens of one file share one record and
// one handle, counted by references; opens with write access get records of their own.
// A file is known by its device and inode, so two spellings of one file share a record
// and two names that differ only in case are two files.
#pragma once

#include <cstdint>
#include <cstdio>

#include "plat/core/file.h"

constexpr uint32_t kIoRead = 0;
constexpr uint32_t kIoWrite = 1;
constexpr uint32_t kIoReadWrite = 2;
constexpr uint32_t kIoTemporary = 0x40;
constexpr uint32_t kIoCreate = 0x100;
constexpr uint32_t kIoTruncate = 0x200;
constexpr uint32_t kIoBinary = 0x8000;
constexpr uint32_t kIoWriteMask = 0x143;
constexpr uint32_t kIoCommitMask = 0x103;
// What the path of a record that reads a replaced file begins with.
constexpr const char* kIoCopyMark = "[Copy data]";

struct IOFile {
  IOFile* next;
  IOFile* prev;
  int handle;  // -1 while closed
  uint32_t flags;
  char* path;
  int64_t length;
  uint32_t temporary;
  int32_t refs;
  plat::FileId id;
  int64_t pos;  // the record's own file position
};

int __IOCreate(IOFile** slot, uint32_t flags, const char* path);
void __IOFileRelease(IOFile** slot);
int __IOFileClose(IOFile* f);
IOFile* __IOFileFind(uint32_t flags, const char* path);
int IOFileIsReadOnly(const IOFile* f);
int __IOCreateTemp(IOFile* f);
// Every record of the file: read-only ones are marked, others moved onto a real copy.
int __IOSwitchTemp(const char* path);
// The same for the file of that identity.
int __IOSwitchTempOf(const plat::FileId& id);
void __IOCloseAll();

// Positioned read that leaves the record's position alone.
int64_t __IOReadAt(IOFile* f, void* buffer, uint64_t n, uint64_t pos);
// Sets the record's position (whence as lseek); returns it or -1.
int64_t __IOSeek(IOFile* f, int64_t offset, int whence);
int64_t __IOWrite(IOFile* f, const void* buffer, uint64_t n);
// Re-reads the file's length into the record.
int64_t __IOUpdateLength(IOFile* f);

// Opens a file for buffered reading the way __IOCreate opens: anything but a regular file
// (a FIFO without a writer, a device, a folder) is refused at once, never waited on.
// nullptr when the file cannot be had (the readers then answer kIoNoAccess); *notRegular
// then tells whether it is there but not a regular file.
FILE* __IOStreamOpen(const char* path, bool* notRegular = nullptr);

// Records in the list (for tests and the information page).
int __IOFileCount();
