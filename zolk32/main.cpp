// zolk32: the program. Everything happens in the libraries; this is the entry.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "area/area.h"
#include "gw/window.h"
#include "plat/core/file.h"
#include "plat/gl.h"
#include "plat/loop.h"
#include "plat/window.h"
#include "util/heap.h"
#include "zolk32/wire.h"

namespace {
constexpr const char* kQuitAfterBoard = "--quit-after-board";

// For the start-up benchmark: the moment the whole board reached the screen. A present shows
// a top-level window with every child on it as they stand in their framebuffers; the board is
// whole at the first present after which
//  - every shown window (top-level or child) has painted itself whole at least once,
//  - none has a paint pending (native or queued in the toolkit),
//  - and no window of any shown top-level has painted since that top-level's last present,
// so that what each shown top-level window shows is what it will keep showing.
struct Settle {
  std::vector<std::pair<plat::Window*, uint64_t>> presented;  // a top-level and its paints at its last present
  uint64_t paints = 0;
  plat::Window* top = nullptr;
  bool whole = true;
};

uint64_t& presentedPaints(Settle& s, plat::Window* top) {
  for (auto& [win, paints] : s.presented)
    if (win == top) return paints;
  s.presented.emplace_back(top, ~uint64_t{0});
  return s.presented.back().second;
}

void paintsOf(gwWindow* win, void* user) {
  auto& s = *static_cast<Settle*>(user);
  if (win->hwnd && plat::windowTopLevel(win->hwnd) == s.top) s.paints += win->paints;
}

void settledCheck(gwWindow* win, void* user) {
  auto& s = *static_cast<Settle*>(user);
  if (!win->hwnd || !plat::windowIsVisible(win->hwnd)) return;
  if (win->paints == 0 || win->repaint != kGwRedrawNone || plat::windowPaintPending(win->hwnd)) s.whole = false;
  if (plat::windowIsChild(win->hwnd)) return;
  Settle one;
  one.top = win->hwnd;
  gwWindowForEach(paintsOf, &one);
  if (presentedPaints(s, win->hwnd) != one.paints) s.whole = false;
}

Settle gSettle;

void boardStamp(plat::Window* top) {
  gSettle.top = top;
  gSettle.paints = 0;
  gwWindowForEach(paintsOf, &gSettle);
  presentedPaints(gSettle, top) = gSettle.paints;
  gSettle.whole = true;
  gwWindowForEach(settledCheck, &gSettle);
  if (!gSettle.whole) return;
  plat::glPresentHookSet(plat::glPresentHookStandIn());
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  const double cpuMs = (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 +
                       (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
  std::fprintf(stderr, "board: monotonic %lld.%09ld s, processor %.1f ms, peak %ld KiB\n",
               static_cast<long long>(now.tv_sec), now.tv_nsec, cpuMs, use.ru_maxrss);
  plat::postQuit(0);
}
}  // namespace

int main(int argc, char** argv) {
  HeapUseHugePages();
  // A file-size limit fails a save with a reason instead of killing the program mid-write.
  plat::fileLimitSignalIgnore();
  // The start-up benchmark's switch is the program's, not a command of its language.
  if (argc > 1 && std::strcmp(argv[1], kQuitAfterBoard) == 0) {
    plat::glPresentHookSet(boardStamp);
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  AppCpuCheck();
  ZolkWireServices();
  // The area windows' font is rendered in the background while the display starts.
  __drawAreaFontPrefetch();
  // Each word as the process got it: a name holding a quote or a blank stays that name.
  const std::string words = AppCommandWords(argc, argv);
  return AppMain(CmdInput::Words(words));
}
