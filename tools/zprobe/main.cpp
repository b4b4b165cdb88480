#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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
