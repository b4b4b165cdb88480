// Services of the data input/output and vector-object subsystems that start-up, shutdown and
// the "dsp" commands call. Those libraries sit above the shell, so they fill these slots at
// start-up; until a slot is filled, calling it logs "***<name>(): service not available" and
// fails (0, null or nothing done). (What the data-flow graph needs of the subsystems above it
// is in graph/services.h.)
//
// Callers use the services by their own names inside the namespace `hook`, e.g.
// `hook::IOFormatInit()`, so the shell's entry points never clash with the real ones.
#pragma once

#include <cstdint>

struct Board;
struct Bank;

// Data input/output.
struct AppIoHooks {
  int (*formatInit)();   // non-zero on success
  void (*formatExit)();  // also frees the open and save dialogs' filter records
  void (*closeAll)();
  // The opened item, or null (the failure is logged by the service).
  void* (*inputOpenOne)(Board* board, Bank* bank, const char* path, uint32_t flags, int zero);
  int (*inputOpenList)(Board* board, Bank* bank);
  // The main board's "Open File" and "Save As..." (kind 0 keeps the source chosen last; 2, 5,
  // 7, 8 choose the input, convertor, bitmap convertor or slice cell).
  void (*openData)();
  void (*saveAs)(int32_t kind);
};

// Vector objects.
struct AppSobjHooks {
  void (*clipboardFree)();
};

struct AppHooks {
  AppIoHooks io;
  AppSobjHooks sobj;
};

// The slots; a library fills the ones it serves. Empty slots stay null.
extern AppHooks gAppHooks;

namespace hook {

int IOFormatInit();
void IOFormatExit();
void __IOCloseAll();
void* __cell_input_OpenOne(Board* board, Bank* bank, const char* path, uint32_t flags, int zero);
int __cell_input_OpenList(Board* board, Bank* bank);
void __cmd_OpenData();
void __cmd_SaveAs(int32_t kind);
void __sobj_clipboard_free();

}  // namespace hook
