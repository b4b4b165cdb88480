#include "app/hooks.h"

#include "graph/services.h"
#include "util/log.h"

AppHooks gAppHooks{};

namespace hook {
namespace {

// A service that is not there is logged as a plain line: it is a missing part of the
// program, not an error of the run.
template <typename Fn>
bool present(Fn slot, const char* name) {
  if (slot) return true;
  __clibLog(kMsgServiceMissing, name);
  return false;
}

}  // namespace

int IOFormatInit() { return present(gAppHooks.io.formatInit, "IOFormatInit") ? gAppHooks.io.formatInit() : 0; }

void IOFormatExit() {
  if (present(gAppHooks.io.formatExit, "IOFormatExit")) gAppHooks.io.formatExit();
}

void __IOCloseAll() {
  if (present(gAppHooks.io.closeAll, "__IOCloseAll")) gAppHooks.io.closeAll();
}

void* __cell_input_OpenOne(Board* board, Bank* bank, const char* path, uint32_t flags, int zero) {
  if (!present(gAppHooks.io.inputOpenOne, "__cell_input_OpenOne")) return nullptr;
  return gAppHooks.io.inputOpenOne(board, bank, path, flags, zero);
}

int __cell_input_OpenList(Board* board, Bank* bank) {
  if (!present(gAppHooks.io.inputOpenList, "__cell_input_OpenList")) return 0;
  return gAppHooks.io.inputOpenList(board, bank);
}

void __cmd_OpenData() {
  if (present(gAppHooks.io.openData, "__cmd_OpenData")) gAppHooks.io.openData();
}

void __cmd_SaveAs(int32_t kind) {
  if (present(gAppHooks.io.saveAs, "__cmd_SaveAs")) gAppHooks.io.saveAs(kind);
}

void __sobj_clipboard_free() {
  if (present(gAppHooks.sobj.clipboardFree, "__sobj_clipboard_free")) gAppHooks.sobj.clipboardFree();
}

}  // namespace hook
