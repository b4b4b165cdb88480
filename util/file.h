// Files by name: existence, backups, temporary files, and the in-place row flip of raw data.
#pragma once

#include <cstdint>

#include "plat/core/file.h"
#include "util/dtype.h"

// What a backup's name adds to its file's.
constexpr char kBakExt[] = ".bak";

// 1 when the path names a regular file that opens for reading, else 0. FIFOs, devices and
// folders are not files here and are never opened in a way that could block.
int __fileExists(const char* path);

// Moves the file to its name with ".bak" appended, by the write road (plat/core/filewrite.h:
// the folder resolved as a write's, the name itself moved, never what a link there points to);
// an old backup of that name is replaced in the same step (rename), so there is never a moment
// without either. len is the path's length (below 1: counted). 1 on success; 0 when the rename
// fails or the backup name would pass the path or name limit (logged): a backup that was not
// made is never reported as made, since the caller goes on to replace the file.
int __fileMakeBak(const char* path, int len);

// Creates a new, unique file (mode 0600) by the write road and writes its name into buffer
// (kPathMax bytes). Folder: the folder part of dirPath when it has one, else the temporary
// folder. Prefix: the first three characters of the file name already held in buffer, else the
// given prefix. 1 on success (the file's identity in *made when asked, for its removal by the
// road's rule), 0 when no file could be made.
int __fileTempName(char* buffer, const char* dirPath, const char* prefix, plat::FileId* made = nullptr);

// __fileTempName with the model name as the buffer's first content; returns a heap copy of
// the new name (release with free), or null after reporting "MakeTempFileName" (-5 no
// name, -3 no memory for the copy).
char* MakeTempFileName(const char* dirPath, const char* prefix, const char* model);

// Result of __fileFlipRows when a row could not be written completely. Negative, not 3:
// callers take a positive result for a flipped file, and a short write leaves it half done.
constexpr int kFileFlipShortWrite = -3;

// Reverses the order of the rows of the whole file in place (row i <-> rows - 1 - i).
// 1 done (also for one row); 0 nothing done (seek failure, logged "_lseek failed"; no
// elements, rows or element size; a row above 0x4000000 bytes; no memory; a read failing
// before any pair was exchanged); -1 a read failed after some pairs were exchanged;
// kFileFlipShortWrite when a write failed.
int __fileFlipRows(int fd, uint32_t elemsPerRow, uint32_t rows, DataTypeCode type);

// The name the readers of raw pictures use for the same operation.
inline int __fileShift(int fd, uint32_t width, uint32_t height, DataTypeCode type) {
  return __fileFlipRows(fd, width, height, type);
}
