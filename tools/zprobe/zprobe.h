// zprobe: the developer's command-line window into the libraries. Each source file
// registers its own sub-commands, so adding one never touches a shared table.
#pragma once

#include <cstddef>
#include <cstdio>

namespace zprobe {

using CommandFn = int (*)(int argc, char** argv);  // argv[0] is the command word

struct Command {
  const char* name;
  const char* usage;
  CommandFn run;
};

// Adds a command to the registry; used through ZPROBE_COMMAND.
bool registerCommand(const Command& cmd);

// Parses an integer the way the developer types it: decimal, 0x hex, optional sign.
bool parseInt64(const char* text, long long& out);
// The same, refused outside lo..hi (a number must never wrap into a valid one).
bool parseIntIn(const char* text, long long lo, long long hi, long long& out);

// Writes bytes to path through a temporary file beside it, renamed into place once complete;
// on failure nothing is left behind and a message naming the path goes to stderr.
bool writeFileAtomic(const char* path, const void* data, size_t size);

// Parses a whole text as a real number (strtod's forms). With rejectRange, a value that
// overflows or underflows is refused too.
bool parseReal(const char* text, double& out, bool rejectRange = false);

}  // namespace zprobe

#define ZPROBE_CONCAT2(a, b) a##b
#define ZPROBE_CONCAT(a, b) ZPROBE_CONCAT2(a, b)
#define ZPROBE_COMMAND(name, usage, fn) \
  static const bool ZPROBE_CONCAT(zprobeReg_, __LINE__) = ::zprobe::registerCommand({name, usage, fn})
