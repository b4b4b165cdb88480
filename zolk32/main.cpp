// zolk32: the program. Everything happens in the libraries; this is the entry.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "app/app.h"
#include "app/board/board_gui.h"
#include "plat/core/file.h"
#include "plat/gl.h"
#include "util/heap.h"
#include "zolk32/wire.h"

namespace {
constexpr const char* kQuitAfterFirstFrame = "--quit-after-first-frame";

// For the start-up benchmark: when the main window's first frame reached the screen (the
// monotonic clock, which the benchmark reads too), the processor time and the peak memory
// until then, on standard error.
void firstFrameStamp(plat::Window* top) {
  if (!top || top != AppState.mainNative) return;
  plat::glPresentHookSet(nullptr);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  const double cpuMs = (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 +
                       (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
  std::fprintf(stderr, "first frame: monotonic %lld.%09ld s, processor %.1f ms, peak %ld KiB\n",
               static_cast<long long>(now.tv_sec), now.tv_nsec, cpuMs, use.ru_maxrss);
}
}  // namespace

int main(int argc, char** argv) {
  HeapUseHugePages();
  // A file-size limit fails a save with a reason instead of killing the program mid-write.
  plat::fileLimitSignalIgnore();
  // The start-up benchmark's switch is the program's, not a command of its language.
  if (argc > 1 && std::strcmp(argv[1], kQuitAfterFirstFrame) == 0) {
    GUIBoardQuitAfterFirstFrame();
    plat::glPresentHookSet(firstFrameStamp);
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  AppCpuCheck();
  ZolkWireServices();
  const std::string line = AppCommandLine(argc, argv);
  return AppMain(line.c_str());
}
