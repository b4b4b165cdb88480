// The toolkit's start and its loop. Windows and widgets are not part of this build yet: the
// window operations of the table log that they are missing and fail, so the window list stays
// empty and the loop returns at once.
#include <cstdlib>

#include "gw/gw.h"
#include "plat/loop.h"
#include "plat/platform.h"

namespace {

constexpr const char* kMsgGwMissing = "***%s(): service not available";

gwObject* gTable = nullptr;
int gWindows = 0;  // toolkit windows alive

gwWindow* windowCreate(int32_t, int32_t, int32_t, int32_t, gwWindow*, void*, uint32_t) {
  __clibLog(kMsgGwMissing, "gwWindowCreate");
  return nullptr;
}

int windowOpen(gwWindow* window, const char*, uint32_t) {
  if (window) __clibLog(kMsgGwMissing, "gwWindowOpen");
  return 0;
}

// No window is known to the toolkit: nothing to close.
int windowClose(gwWindow*) { return 0; }

}  // namespace

gwObject* gwInitEx(ClibErrPrinterFn printer, ClibLogOpenFn logOpen) {
  if (gTable) return gTable;
  if (__clibInit(printer, logOpen) != 0) return nullptr;
  auto* table = static_cast<gwObject*>(std::calloc(1, sizeof(gwObject)));
  if (!table) return nullptr;
  table->windowCreate = windowCreate;
  table->windowOpen = windowOpen;
  table->mainLoop = gwMainLoop;
  table->windowClose = windowClose;
  table->exit = gwExit;
  gTable = table;
  return table;
}

gwObject* gwInit(ClibLogOpenFn logOpen) { return gwInitEx(nullptr, logOpen); }

void gwMainLoop(int) {
  if (gWindows == 0 || !plat::isInitialized()) return;
  plat::Msg msg;
  while (plat::getMessage(&msg) > 0) plat::dispatchMessage(msg);
}

int gwExit() {
  std::free(gTable);
  gTable = nullptr;
  return 0;
}
