/*
 * File helpers on the platform layer: existence by opening, backups by rename, unique temporary
 * files named from a model or prefix, and an in-place row flip by positional reads and writes.
 * MakeTempFileName fills a static buffer for __fileTempName and returns a heap copy.
 */
#include "util/file.h"

#include <limits.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "plat/core/file.h"
#include "plat/core/filewrite.h"
#include "util/log.h"
#include "util/path.h"

namespace {

constexpr uint64_t kMaxRowBytes = 0x4000000;

}  // namespace

int __fileExists(const char* path) {
  if (!path || !*path) return 0;
  const int fd = plat::fileOpen(path, plat::kOpenRead);
  if (fd < 0) return 0;
  plat::fileClose(fd);
  return 1;
}

int __fileMakeBak(const char* path, int len) {
  if (!path) return 0;
  // A positive len bounds the scan, so path need not end there; from supplies the terminator that
  // resolveName needs.
  const size_t n = len < 1 ? std::strlen(path) : strnlen(path, static_cast<size_t>(len));
  if (n == 0) return 0;
  // sizeof kBakExt includes the terminator, so this bounds the whole backup string.
  if (n + sizeof kBakExt > static_cast<size_t>(kPathMax)) {
    __pathLogTooBig(path, n, kBakExt);
    return 0;
  }
  const std::string from(path, n);
  plat::WriteTarget at;
  if (at.resolveName(from.c_str()) != 0) return 0;
  if (at.name().size() + std::strlen(kBakExt) > NAME_MAX) {
    __pathLogTooBig(path, n, kBakExt);
    return 0;
  }
  return plat::fileMoveToBackup(at) == 0 ? 1 : 0;
}

int __fileTempName(char* buffer, const char* dirPath, const char* prefix, plat::FileId* made) {
  if (!buffer) return 0;
  // The buffer is both the model and the result: take what is needed first.
  char pre[4] = {};
  int nameLen = 0;
  const int nameAt = __pathNameOffset(buffer, &nameLen);
  // pre is zeroed and takes at most three characters, so it stays terminated; a name already in
  // buffer wins over prefix.
  if (buffer[0] && nameAt >= 0) {
    std::memcpy(pre, buffer + nameAt, nameLen < 3 ? static_cast<size_t>(nameLen) : 3);
  } else if (prefix) {
    std::strncpy(pre, prefix, 3);
  }
  char dir[kPathMax];
  const int dirLen = dirPath ? __pathDirPart(dir, dirPath) : 0;
  char name[kPathMax];
  const int fd = plat::fileTemp(dirLen > 0 ? dir : nullptr, pre, name, sizeof name);
  if (fd < 0) return 0;
  if (made) plat::fileIdOfFd(fd, made);
  plat::fileClose(fd);
  std::memcpy(buffer, name, std::strlen(name) + 1);
  return 1;
}

char* MakeTempFileName(const char* dirPath, const char* prefix, const char* model) {
  static char buffer[kPathMax];
  buffer[0] = '\0';
  if (model) {
    const size_t n = strnlen(model, sizeof buffer);
    // A model that does not fit is ignored: buffer stays empty and prefix is used.
    if (n < sizeof buffer) std::memcpy(buffer, model, n + 1);
  }
  if (!__fileTempName(buffer, dirPath, prefix)) {
    __clibError("MakeTempFileName", kClibException);
    return nullptr;
  }
  char* copy = strdup(buffer);
  if (!copy) __clibError("MakeTempFileName", kClibNoMemory);
  return copy;
}

int __fileFlipRows(int fd, uint32_t elemsPerRow, uint32_t rows, DataTypeCode type) {
  // One row returns before the seek; zero rows reach the check below and give 0.
  if (rows == 1) return 1;
  if (plat::fileSeek(fd, 0, SEEK_SET) < 0) {
    __clibLog("_lseek failed");
    return 0;
  }
  const uint64_t elemSize = __dtypeElemSize(type);
  if (!elemSize || !elemsPerRow || !rows) return 0;
  const uint64_t rowBytes = static_cast<uint64_t>(elemsPerRow) * elemSize;
  if (rowBytes > kMaxRowBytes) return 0;
  std::unique_ptr<unsigned char, decltype(&std::free)> work(static_cast<unsigned char*>(std::malloc(2 * rowBytes)),
                                                            &std::free);
  if (!work) return 0;
  unsigned char* frontRow = work.get();
  unsigned char* backRow = frontRow + rowBytes;

  const auto want = static_cast<int64_t>(rowBytes);
  uint64_t front = 0;
  uint64_t back = static_cast<uint64_t>(rows - 1) * rowBytes;
  // Rows pair from both ends inward: 3 rows of 100 bytes make one pair at offsets 0 and 200, and
  // the middle row stays.
  for (uint32_t pair = 0; pair < rows / 2; ++pair) {
    if (plat::fileRead(fd, frontRow, rowBytes, front) != want || plat::fileRead(fd, backRow, rowBytes, back) != want)
      return pair ? -1 : 0;
    if (plat::fileWrite(fd, frontRow, rowBytes, back) != want || plat::fileWrite(fd, backRow, rowBytes, front) != want)
      return kFileFlipShortWrite;
    front += rowBytes;
    back -= rowBytes;
  }
  return 1;
}
