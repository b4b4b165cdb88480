#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plat/core/file.h"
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
  auto fail = [path](const char* why) {
    std::fprintf(stderr, "zprobe: cannot write '%s': %s\n", path, why);
    return false;
  };
  // Only a regular file is ever replaced: a device or a folder of that name stays as it is.
  struct stat st;
  if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return fail("not a regular file");
  const std::string target(path);
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  char temp[4096];
  const int fd = plat::fileTemp(dir.c_str(), "zpr", temp, sizeof temp);
  if (fd < 0) return fail(std::strerror(-fd));
  int64_t wrote = plat::fileWrite(fd, data, size, 0);
  int err = wrote < 0 ? static_cast<int>(-wrote) : (static_cast<uint64_t>(wrote) != size ? ENOSPC : 0);
  if (!err && plat::fileSync(fd) != 0) err = EIO;
  if (plat::fileClose(fd) != 0 && !err) err = EIO;
  if (!err) {
    const int r = plat::fileReplace(temp, path);
    if (r < 0) err = -r;
  }
  if (err) {
    std::remove(temp);
    return fail(std::strerror(err));
  }
  return true;
}

bool parseReal(const char* text, double& out, bool rejectRange) {
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtod(text, &end);
  return !*end && !(rejectRange && errno == ERANGE);
}

}  // namespace zprobe

static void usage() {
  std::fprintf(stderr, "usage: zprobe COMMAND [ARGS]\n");
  for (const auto& c : zprobe::registry()) std::fprintf(stderr, "  zprobe %s %s\n", c.name, c.usage);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    usage();
    return 2;
  }
  for (const auto& c : zprobe::registry()) {
    if (std::strcmp(c.name, argv[1]) == 0) return c.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "zprobe: unknown command '%s'\n", argv[1]);
  usage();
  return 2;
}
