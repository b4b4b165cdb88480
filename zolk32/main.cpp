// zolk32: the program. Everything happens in the libraries; this is the entry.
#include <string>

#include "app/app.h"
#include "area/area.h"
#include "plat/core/file.h"
#include "plat/core/limits.h"
#include "util/heap.h"
#include "zolk32/wire.h"

#if defined(__SANITIZE_ADDRESS__) && defined(ZOLK_LEAK_SUPPRESSIONS)
// What the platform's libraries lose by themselves outside the calls the platform layer marks
// (plat/keptbylibrary.h), and nothing else: the entries of tests/sobjdraw/leak_peer.supp, each
// of which a program of those libraries alone shows too (the reasons are there).
extern "C" const char* __lsan_default_suppressions() { return ZOLK_LEAK_SUPPRESSIONS; }
#endif

int main(int argc, char** argv) {
  HeapUseHugePages();
  HeapFitAddressLimit();
  // Each opened source keeps its file open: the shell's soft limit of descriptors is not this
  // program's.
  plat::descriptorLimitRaise();
  // A file-size limit fails a save with a reason instead of killing the program mid-write.
  plat::fileLimitSignalIgnore();
  AppCpuCheck();
  ZolkWireServices();
  // The area windows' font is rendered in the background while the display starts.
  __drawAreaFontPrefetch();
  // Each word as the process got it: a name holding a quote or a blank stays that name.
  const std::string words = AppCommandWords(argc, argv);
  return AppMain(CmdInput::Words(words));
}
