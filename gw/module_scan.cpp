// The module scan. A library found here runs code in the program, so the scan trusts only
// what the user alone could have put there: folders and files owned by the user and not
// writable by group or others, reached without following a symbolic link.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "gw/module.h"
#include "util/log.h"
#include "util/path.h"

namespace {

constexpr const char* kMsgModuleUnsafe = "***gwModuleScan(): %s - skipped: not owned by the user or writable by others";
constexpr const char* kMsgModuleNotAbsolute = "***gwModuleScan(): %s - not an absolute folder";

bool ownedSafely(const struct stat& st) { return st.st_uid == geteuid() && !(st.st_mode & (S_IWGRP | S_IWOTH)); }

// The extension is exactly one letter w, either case.
bool moduleFileName(const char* name) {
  int ext = 0;
  __pathSplitLens(name, &ext);
  const char last = name[std::strlen(name) - 1];
  return ext == 2 && (last == 'w' || last == 'W');
}

struct Found {
  std::string name;
  bool folder;
};

struct DirClose {
  void operator()(DIR* dir) const { closedir(dir); }
};

// Lists the open folder: sub-folders, and module files that pass the ownership check.
int listFolder(DIR* dir, const char* path, std::vector<Found>* found) {
  int listed = 0;
  while (listed < kGwModuleEntryMax) {
    const dirent* de = readdir(dir);
    if (!de) break;
    ++listed;
    const char* name = de->d_name;
    if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) continue;
    struct stat st;
    if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      found->push_back({name, true});
    } else if (S_ISREG(st.st_mode) && moduleFileName(name)) {
      if (ownedSafely(st))
        found->push_back({name, false});
      else
        __clibLog(kMsgModuleUnsafe, (std::string(path) + name).c_str());
    }
  }
  return listed;
}

void inspect(const char* path) {
  gwModuleInfo record;
  if (gwModuleLoad(&record, path, kGwModuleInspect) != kGwModuleAccepted) return;
  if (!__gwModuleAppend(&record)) gwModuleRelease(&record);
}

int listLength(const ListNode* node) {
  int n = 0;
  for (; node; node = node->next) ++n;
  return n;
}

}  // namespace

// The depth is bounded by the visit limit and the path's length, so the recursion needs no
// guard against running out of stack.
int gwModuleScanDir(char* path, int* visits) {
  if (!path || !visits) return -1;
  if (++*visits > kGwModuleVisitMax) return -1;
  const size_t len = strnlen(path, kPathMax);
  if (len == 0 || len >= static_cast<size_t>(kPathMax) || path[len - 1] != '/') return -1;

  // O_NOFOLLOW and the check on the open folder leave no gap for a swapped link; the
  // trailing '/' goes for the open, else the link behind it would be followed.
  if (len > 1) path[len - 1] = '\0';
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  path[len - 1] = '/';
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !ownedSafely(st)) {
    __clibLog(kMsgModuleUnsafe, path);
    close(fd);
    return -1;
  }
  std::unique_ptr<DIR, DirClose> dir(fdopendir(fd));
  if (!dir) {
    close(fd);
    return -1;
  }
  std::vector<Found> found;
  int listed;
  try {
    listed = listFolder(dir.get(), path, &found);
  } catch (const std::bad_alloc&) {
    __clibError("gwModuleScanDir", kClibNoMemory);
    return -1;
  }
  // Only one folder is open at a time, however deep the tree.
  dir.reset();

  for (const Found& f : found) {
    const size_t need = len + f.name.size() + (f.folder ? 1 : 0);
    if (need >= static_cast<size_t>(kPathMax)) {
      __pathLogTooBig(path, len, f.name.c_str());
      continue;
    }
    std::memcpy(path + len, f.name.c_str(), f.name.size());
    if (f.folder) {
      path[need - 1] = '/';
      path[need] = '\0';
      gwModuleScanDir(path, visits);
    } else {
      path[need] = '\0';
      inspect(path);
    }
    path[len] = '\0';
  }
  return listed;
}

int gwModuleScan(const char* folder) {
  // Never the current folder: a relative or empty path is refused.
  if (!folder || folder[0] != '/') {
    __clibLog(kMsgModuleNotAbsolute, folder ? folder : "");
    return -1;
  }
  const size_t len = std::strlen(folder);
  const bool slash = folder[len - 1] == '/';
  if (len + (slash ? 0 : 1) >= static_cast<size_t>(kPathMax)) {
    __pathLogTooBig(folder, len, slash ? "" : "/");
    return -1;
  }
  std::vector<char> path(kPathMax);
  std::memcpy(path.data(), folder, len);
  if (!slash) path[len] = '/';
  const int before = listLength(gwModuleList());
  int visits = 0;
  if (gwModuleScanDir(path.data(), &visits) < 0) return -1;
  return listLength(gwModuleList()) - before;
}
