// zprobe commands over the utility library: data-type codes, size and time texts, path
// marks, the error log's report budget and the processor description.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/zprobe/zprobe.h"
#include "util/cpu.h"
#include "util/dtype.h"
#include "util/log.h"
#include "util/numconv.h"
#include "util/path.h"
#include "util/text.h"

namespace {

// Accepts any value parseInt64 reads that lies in 0..0xffffffff and prints a message otherwise. A
// hex mask above 63 bits wraps to a negative number there, so it is refused here too; for example,
// "0x1ffffffff" is 8589934591, above the limit.
bool parseCode(const char* text, DataTypeCode& out) {
  long long v;
  if (!zprobe::parseInt64(text, v) || v < 0 || v > 0xffffffffLL) {
    std::fprintf(stderr, "zprobe: bad number '%s'\n", text ? text : "");
    return false;
  }
  out = static_cast<DataTypeCode>(v);
  return true;
}

// Bits of one element as the type names it: bytes x 8, except the packed 20-bit kind.
int naturalBits(DataTypeCode code) {
  // The tests run in this order and the first set bit wins: a code carrying both kDtInt8 and
  // kDtInt32 gives 8. A code with none of these bits gives 0.
  if (code & kDtInt8) return 8;
  if (code & kDtInt16) return 16;
  if (code & kDtInt20) return 20;
  if (code & kDtInt24) return 24;
  if (code & (kDtInt32 | kDtFloat32)) return 32;
  if (code & (kDtInt64 | kDtFloat64)) return 64;
  return 0;
}

int cmdDtype(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zprobe dtype name|kind|merge|size CODE ...\n");
    return 2;
  }
  const char* what = argv[1];
  DataTypeCode code;
  if (!parseCode(argv[2], code)) return 2;
  char buffer[kDtypeNameSize];
  if (std::strcmp(what, "name") == 0) {
    // The default width comes from the code's own size bits. An optional BITS argument replaces it
    // and is passed through satNarrow<int> before naming.
    long long bits = naturalBits(code);
    if (argc > 3 && !zprobe::parseInt64(argv[3], bits)) return 2;
    __dtypeName(code, satNarrow<int>(bits), buffer);
    std::printf("%s\n", buffer);
    return 0;
  }
  if (std::strcmp(what, "kind") == 0) {
    __dtypeKindName(code, buffer);
    std::printf("%s\n", buffer);
    return 0;
  }
  if (std::strcmp(what, "merge") == 0) {
    DtypeRequest req;
    // Both MASK and VALUE are required; if either is missing or unreadable, the command returns 2
    // without a message. __dtypeMerge rewrites code in place, and the merged code is what gets
    // printed.
    if (argc < 5 || !parseCode(argv[3], req.mask) || !parseCode(argv[4], req.value)) return 2;
    __dtypeMerge(&code, &req);
    std::printf("0x%x\n", code);
    return 0;
  }
  if (std::strcmp(what, "size") == 0) {
    std::printf("%u\n", __dtypeElemSize(code));
    return 0;
  }
  std::fprintf(stderr, "zprobe: unknown dtype query '%s'\n", what);
  return 2;
}

int cmdSize64(int argc, char** argv) {
  long long v;
  if (argc < 2 || !zprobe::parseInt64(argv[1], v)) return 2;
  char buffer[kStrSize64Buffer];
  __strSize64(buffer, v);
  std::printf("%s\n", buffer);
  return 0;
}

int cmdTimeMs(int argc, char** argv) {
  if (argc < 2) return 2;
  int32_t ms = 0;
  // Text holding no time exits with 1, which keeps it apart from a usage error (2).
  if (!__strParseTimeMs(argv[1], &ms)) {
    std::fprintf(stderr, "zprobe: no time in '%s'\n", argv[1]);
    return 1;
  }
  std::printf("%d\n", ms);
  return 0;
}

int cmdExtMark(int argc, char** argv) {
  // MARK must be exactly one character. PATH is copied into a kPathMax buffer because
  // __pathExtMark edits it in place. A path too long to fit with its terminator is refused.
  if (argc < 3 || std::strlen(argv[2]) != 1) return 2;
  char path[kPathMax];
  if (std::strlen(argv[1]) >= sizeof path) return 2;
  std::strcpy(path, argv[1]);
  const int extLen = __pathExtMark(path, argv[2][0]);
  std::printf("path=%s\next_len=%d\n", path, extLen);
  return 0;
}

// The log opener takes no arguments, so the path it opens lives here. cmdLogBudget must fill it
// before the library can open the log.
char gLogPath[kPathMax];
FILE* openProbeLog() { return std::fopen(gLogPath, "w"); }
FILE* openStdoutLog() { return fdopen(dup(STDOUT_FILENO), "w"); }
// Answers every message hook with 1 and shows nothing.
int silentBox(void*, const char*, const char*, unsigned) { return 1; }

int cmdLogBudget(int argc, char** argv) {
  // Without --code, each error is raised with code -2.
  long long count = 0, code = -2;
  const char* name = "zprobe";
  if (argc < 2 || !zprobe::parseInt64(argv[1], count) || count < 0) return 2;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--name") == 0 && i + 1 < argc) {
      name = argv[++i];
    } else if (std::strcmp(argv[i], "--code") == 0 && i + 1 < argc) {
      if (!zprobe::parseInt64(argv[++i], code)) return 2;
    } else {
      std::fprintf(stderr, "zprobe: unknown option '%s'\n", argv[i]);
      return 2;
    }
  }
  // mkstemp replaces XXXXXX in place and creates the file. Its descriptor is closed at once,
  // because openProbeLog reopens the file by name with "w".
  std::snprintf(gLogPath, sizeof gLogPath, "/tmp/zprobe-log-XXXXXX");
  const int fd = mkstemp(gLogPath);
  if (fd < 0) return 1;
  close(fd);
  __clibReset();
  __clibInit(nullptr, openProbeLog);
  __clibSetMsgHooks(silentBox, silentBox);
  for (long long i = 0; i < count; ++i) __clibError(name, satNarrow<int32_t>(code));
  __clibLog(nullptr);
  std::printf("%s\n", gLogPath);
  return 0;
}

int cmdCpu(int, char**) {
  // The log writes through its own FILE on a duplicate of the stdout descriptor. Flushing first
  // keeps earlier buffered output ahead of the processor text.
  std::fflush(stdout);
  __clibReset();
  __clibInit(nullptr, openStdoutLog);
  __cpuLogInfo();
  __clibLog(nullptr);
  return 0;
}

}  // namespace

// Each line defines a static bool whose initializer calls registerCommand. This puts the command
// in the registry during static initialization, with no shared table to edit.
ZPROBE_COMMAND("dtype", "name CODE [BITS] | kind CODE | merge CODE MASK VALUE | size CODE", cmdDtype);
ZPROBE_COMMAND("size64", "N", cmdSize64);
ZPROBE_COMMAND("timems", "TEXT", cmdTimeMs);
ZPROBE_COMMAND("extmark", "PATH MARK", cmdExtMark);
ZPROBE_COMMAND("log-budget", "N [--name X] [--code C]", cmdLogBudget);
ZPROBE_COMMAND("cpu", "", cmdCpu);
