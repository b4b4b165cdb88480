/*
 * Each routine splits its path once with splitPath into three offsets and derives lengths or
 * in-place edits from them. The editors check the finished length against the given size before
 * writing anything, so a refused path is logged through __pathLogTooBig and left untouched.
 * __pathFull hands relative or nameless paths to std::filesystem. A PathStr record stores the text
 * with the name offset taken from __pathNameOffset.
 */
#include "util/path.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "util/log.h"
#include "util/text.h"

namespace {

// Where the parts of a path begin: folder [0, nameAt), name [nameAt, extAt), extension [extAt, len).
struct PathSplit {
  size_t len = 0;
  size_t nameAt = 0;
  size_t extAt = 0;
};

// Example "/a/b.c.txt": len 10, the last '/' is at 2 so nameAt 3, the last dot is at 6 so extAt 6,
// giving the extension ".txt". For "/a/", nameAt = extAt = len = 3.
PathSplit splitPath(const char* path) {
  PathSplit s;
  s.len = std::strlen(path);
  const char* slash = std::strrchr(path, '/');
  s.nameAt = slash ? static_cast<size_t>(slash - path) + 1 : 0;
  s.extAt = s.len;
  const char* name = path + s.nameAt;
  // These two names keep extAt at len, so "/a/.." has no extension.
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return s;
  const char* dot = std::strrchr(name, '.');
  // A leading dot belongs to the name: ".profile" is a name without extension.
  if (dot && dot != name) s.extAt = static_cast<size_t>(dot - path);
  return s;
}

}  // namespace

void __pathLogTooBig(const char* head, size_t headLen, const char* tail) {
  __clibLog("***error make path: (%.*s%s) is big...", static_cast<int>(headLen), head ? head : "", tail ? tail : "");
}

int __pathDirPart(char* buffer, const char* path) {
  // Without a second path the buffer is trimmed in place: "name" with no '/' gives nameAt 0, so
  // the buffer becomes empty and 0 is returned.
  if (!path) {
    if (!buffer) return 0;
    const PathSplit s = splitPath(buffer);
    buffer[s.nameAt] = '\0';
    return static_cast<int>(s.nameAt);
  }
  const PathSplit s = splitPath(path);
  if (!buffer) return s.nameAt ? 1 : 0;
  // The buffer is taken to hold kPathMax bytes, and the folder part also needs a terminator, hence
  // >=. memmove lets buffer and path be the same storage.
  if (s.nameAt == 0 || s.nameAt >= static_cast<size_t>(kPathMax)) {
    buffer[0] = '\0';
    return 0;
  }
  std::memmove(buffer, path, s.nameAt);
  buffer[s.nameAt] = '\0';
  return static_cast<int>(s.nameAt);
}

int __pathNameLen(const char* path) {
  if (!path) return 0;
  const PathSplit s = splitPath(path);
  return static_cast<int>(s.len - s.nameAt);
}

int __pathSplitLens(const char* path, int* extLen) {
  if (!path) {
    if (extLen) *extLen = 0;
    return 0;
  }
  const PathSplit s = splitPath(path);
  if (extLen) *extLen = static_cast<int>(s.len - s.extAt);
  return static_cast<int>(s.extAt - s.nameAt);
}

int __pathNameOffset(const char* path, int* len) {
  if (len) *len = 0;
  if (!path) return -1;
  const PathSplit s = splitPath(path);
  // A path ending in '/' (or an empty one) has no name.
  if (s.nameAt == s.len) return -1;
  if (len) *len = static_cast<int>(s.len - s.nameAt);
  return static_cast<int>(s.nameAt);
}

// Trace "a.fts" with '%': extAt 1, oldExt 4, newExt 5, newLen 6; the old extension and terminator
// move one place right, then '.' and '%' are written at 1 and 2, giving "a.%fts" and returning 4.
// For "a": newExt 2, the terminator goes to 3, giving "a.%" and returning 1.
int __pathExtMark(char* path, char mark, size_t size) {
  if (!path || !mark) return 0;
  const PathSplit s = splitPath(path);
  const size_t oldExt = s.len - s.extAt;
  // ".fts" -> ".%fts" grows by one; no extension -> ".%" grows by two.
  const size_t newExt = oldExt ? oldExt + 1 : 2;
  const size_t newLen = s.extAt + newExt;
  // >= because the terminator needs a byte as well. The log tail is built from the would-be
  // extension so the message shows the refused result.
  if (newLen >= size) {
    char ext[3] = {'.', mark, '\0'};
    std::string tail = ext;
    if (oldExt) tail += path + s.extAt + 1;
    __pathLogTooBig(path, s.extAt, tail.c_str());
    return 0;
  }
  if (oldExt) {
    std::memmove(path + s.extAt + 2, path + s.extAt + 1, oldExt);  // with the terminator
  } else {
    path[s.extAt + 2] = '\0';
  }
  path[s.extAt] = '.';
  path[s.extAt + 1] = mark;
  // Counted as the extension text after its dot: "%fts" for ".%fts".
  return static_cast<int>(newExt - 1);
}

// The copy starts at the old extension's dot and includes ext's terminator. Example "d/b.txt" with
// ".log" gives extAt 3 and "d/b.log"; an empty or null ext strips the extension.
char* __pathChangeExt(char* path, const char* ext, size_t size) {
  if (!path) return nullptr;
  if (!ext) ext = "";
  const PathSplit s = splitPath(path);
  const size_t extLen = std::strlen(ext);
  if (s.extAt + extLen >= size) {
    __pathLogTooBig(path, s.extAt, ext);
    return nullptr;
  }
  std::memmove(path + s.extAt, ext, extLen + 1);
  return path;
}

int __pathHasDriveAndName(const char* path) {
  if (!path || path[0] != '/') return 0;
  const PathSplit s = splitPath(path);
  // "/" or "/a/" has nameAt == len, so it gives 0.
  return s.nameAt < s.len ? static_cast<int>(s.len) : 0;
}

int __pathFull(char* out, const char* path, int size) {
  if (!out || size <= 0) return 0;
  if (!path || !*path) {
    out[0] = '\0';
    return 0;
  }
  std::string full;
  // Such a path is copied as given and is not normalised; only the other branch folds "." and
  // "..".
  if (__pathHasDriveAndName(path)) {
    full = path;
  } else {
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(path, ec);
    if (ec) {
      out[0] = '\0';
      return 0;
    }
    full = abs.lexically_normal().string();
  }
  if (full.size() >= static_cast<size_t>(size)) {
    __pathLogTooBig(full.c_str(), full.size(), "");
    out[0] = '\0';
    return 0;
  }
  std::memcpy(out, full.c_str(), full.size() + 1);
  return static_cast<int>(full.size());
}

int __pathStrSet(PathStr* rec, const char* path) {
  if (!rec || !path) return kPathBadArgument;
  // The comparison ignores case, so a path that differs only in case counts as unchanged and the
  // stored text keeps its old case.
  if (rec->text && __strCaseCmp(rec->text.c_str(), path) == 0) return kPathUnchanged;
  if (!__xstrSet(&rec->text, path)) return kPathNoMemory;
  const int at = __pathNameOffset(path, nullptr);
  // Both -1 (no name) and 0 (no folder) are stored as 0.
  rec->nameOffset = at > 0 ? static_cast<uint32_t>(at) : 0;
  return kPathSet;
}

void __pathStrClear(PathStr* rec) {
  if (!rec) return;
  __xstrClear(&rec->text);
  rec->nameOffset = 0;
}
