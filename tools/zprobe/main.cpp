#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "io/writefile.h"
#include "plat/core/file.h"
#include "plat/core/syserror.h"
#include "tools/zprobe/zprobe.h"

namespace zprobe {

static std::vector<Command>& registry() {
  static std::vector<Command> commands;
  return commands;
}

bool registerCommand(const Command& cmd) {
  registry().push_back(cmd);
  return true;
}

bool parseInt64(const char* text, long long& out) {
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 0);
  if (errno == ERANGE) {
    // Accept the full unsigned 64-bit range for hex masks.
    errno = 0;
    unsigned long long u = std::strtoull(text, &end, 0);
    if (errno) return false;
    v = static_cast<long long>(u);
  }
  if (*end) return false;
  out = v;
  return true;
}

bool parseIntIn(const char* text, long long lo, long long hi, long long& out) {
  // Not parseInt64: hex masks take the unsigned range there, and a wrapped value must not pass.
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 0);
  if (errno || *end || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool writeFileAtomic(const char* path, const void* data, size_t size) {
  auto fail = [path](int err) {
    std::fprintf(stderr, "zprobe: cannot write '%s': %s\n", path, plat::sysErrorText(err ? err : EIO));
    return false;
  };
  // Only a regular file is ever replaced: a device or a folder of that name stays as it is.
  struct stat st;
  if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "zprobe: cannot write '%s': not a regular file\n", path);
    return false;
  }
  // The same road as the program's save: the name resolved once, a temporary file beside it,
  // renamed into place with the mode a save gives (the old file's only where it was this user's).
  plat::WriteTarget target;
  if (const int why = __io_WriteTarget(path, &target); why != 0) return fail(why);
  IOTempBeside temp;
  if (!temp.make(target)) return fail(temp.error());
  errno = 0;
  const int64_t wrote = plat::fileWrite(temp.fd(), data, size, 0);
  int err = wrote < 0 ? static_cast<int>(-wrote) : (static_cast<uint64_t>(wrote) != size ? (errno ? errno : ENOSPC) : 0);
  if (!err) err = -plat::fileSync(temp.fd());
  IOReplaceReport report;
  if (!err && __io_ReplaceAt(target, temp, 0, &report) == kReplaceDone) return true;
  return fail(err ? err : report.error);
}

bool parseReal(const char* text, double& out, bool rejectRange) {
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtod(text, &end);
  return !*end && !(rejectRange && errno == ERANGE);
}

}  // namespace zprobe

static void usage(FILE* to) {
  std::fprintf(to, "usage: zprobe COMMAND [ARGS]\n");
  for (const auto& c : zprobe::registry()) std::fprintf(to, "  zprobe %s %s\n", c.name, c.usage);
}

int main(int argc, char** argv) {
  // A file-size limit fails a write instead of killing the tool halfway through it.
  plat::fileLimitSignalIgnore();
  if (argc < 2) {
    usage(stderr);
    return 2;
  }
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
    usage(stdout);
    return 0;
  }
  for (const auto& c : zprobe::registry()) {
    if (std::strcmp(c.name, argv[1]) == 0) return c.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "zprobe: unknown command '%s'\n", argv[1]);
  usage(stderr);
  return 2;
}
