// Paths: splitting into folder, name and extension, marking and replacing extensions,
// full paths, and a path kept with the position of its file name (PathStr).
//
// Paths are POSIX paths. The folder part keeps its trailing '/'; there are no drives, so
// "drive and directory" is the folder part. The extension runs from
// the last dot of the last component (dot included); a component that starts with its only
// dot (".profile") or is "." or ".." has none. Paths are never cut: a result that would not
// fit the system's path limit is refused with "***error make path: (%s%s) is big...".
#pragma once

#include <limits.h>

#include <cstddef>
#include <cstdint>

#include "util/xstr.h"

// Size of a path buffer, terminator included; the longest path has kPathMax - 1 characters.
constexpr int kPathMax = PATH_MAX;

// With a second path: copies that path's folder part into buffer (kPathMax bytes) and
// returns its length, which is also the offset of the file name within the path. Without
// one: cuts the buffer's own text after its folder part. 0 and an empty buffer when there
// is no folder part; 0 when no text is given; 1 when buffer is null and path has a folder.
int __pathDirPart(char* buffer, const char* path = nullptr);

// Length of name plus extension.
int __pathNameLen(const char* path);
// Length of the name without extension; the extension's length (dot included) into extLen.
int __pathSplitLens(const char* path, int* extLen);
// Offset of the file-name part and its length; -1 and 0 when the path ends without a name.
int __pathNameOffset(const char* path, int* len);

// In place: the extension's dot becomes '.', mark and the old extension without its dot
// ("a.fts" + '%' -> "a.%fts"; "a" -> "a.%"). Returns the new extension's length after its
// dot (4 for "a.%fts", 1 for "a.%"), 0 when the result would not fit into `size` bytes
// (logged, path unchanged).
int __pathExtMark(char* path, char mark, size_t size = kPathMax);

// In place: replaces the extension by ext (given with its dot). Returns path, or null when
// the result would not fit into `size` bytes: then the error is logged and path is left as
// it was.
char* __pathChangeExt(char* path, const char* ext, size_t size = kPathMax);

// An absolute path with a name part is copied as it is; any other path is made absolute
// against the current folder and normalised ("." and ".." folded). Returns the length,
// 0 for an empty path or on failure (a result of size characters or more is refused).
int __pathFull(char* out, const char* path, int size);

// The path's length when it is absolute and has a name part, else 0.
int __pathHasDriveAndName(const char* path);

// A path kept with the offset of its file-name part. Empty: null text and 0.
struct PathStr {
  XStr text;
  uint32_t nameOffset = 0;
};

// Results of the path routines that set a record.
constexpr int kPathSet = 0;
constexpr int kPathUnchanged = 3;     // the record already holds the same text (compared without regard to case)
constexpr int kPathBadArgument = -1;  // a null record or path
constexpr int kPathNoMemory = -3;     // the string can't be made (an empty path included)

// kPathSet, kPathUnchanged, kPathBadArgument or kPathNoMemory.
int __pathStrSet(PathStr* rec, const char* path);
void __pathStrClear(PathStr* rec);

// The log line of a refused path: the path (or its first part) and what was to follow it.
void __pathLogTooBig(const char* head, size_t headLen, const char* tail);
