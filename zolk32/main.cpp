// zolk32: the program. Everything happens in the libraries; this is the entry.
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/board/board_gui.h"
#include "zolk32/wire.h"

namespace {
constexpr const char* kQuitAfterFirstFrame = "--quit-after-first-frame";
}  // namespace

int main(int argc, char** argv) {
  // The start-up benchmark's switch is the program's, not a command of its language.
  if (argc > 1 && std::strcmp(argv[1], kQuitAfterFirstFrame) == 0) {
    GUIBoardQuitAfterFirstFrame();
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  AppCpuCheck();
  ZolkWireServices();
  const std::string line = AppCommandLine(argc, argv);
  return AppMain(line.c_str());
}
