// Services of the data input/output and vector-object subsystems that start-up, shutdown and
// the "dsp" commands call. Those libraries sit above the shell, so each replaces its table at
// start-up (util/slots.h); until then every slot is a stand-in that logs
// "***<name>(): service not available" and fails (0, null or nothing done). (What the
// data-flow graph needs of the subsystems above it is in graph/services.h.)
#pragma once

#include <cstdint>

struct Board;
struct Bank;

// Source kinds of a save: the cell of the stream's chain the output is taken from (0 keeps
// the one chosen last).
constexpr int32_t kSourceInput = 2;
constexpr int32_t kSourceConv = 5;
constexpr int32_t kSourceBitmap = 7;
constexpr int32_t kSourceSlice = 8;

// Data input/output; the I/O cells fill it.
struct AppIoHooks {
  int (*formatInit)();   // non-zero on success
  void (*formatExit)();  // also frees the open and save dialogs' filter records
  void (*closeAll)();
  // The opened item, or null (the failure is logged by the service).
  void* (*inputOpenOne)(Board* board, Bank* bank, const char* path, uint32_t flags, int zero);
  // The names queued on the board; refused: names of the same command that failed before them
  // (they count with the list's own failures).
  int (*inputOpenList)(Board* board, Bank* bank, int refused);
  // The main board's "Open File" and "Save As..." (kind: kSource*).
  void (*openData)();
  void (*saveAs)(int32_t kind);
};

// Vector objects; their drawing library fills it.
struct AppSobjHooks {
  void (*clipboardFree)();
};

const AppIoHooks& __appIoHooks();
int __appIoHooksSet(const AppIoHooks& hooks);
const AppIoHooks& __appIoHooksStandIns();

const AppSobjHooks& __appSobjHooks();
int __appSobjHooksSet(const AppSobjHooks& hooks);
const AppSobjHooks& __appSobjHooksStandIns();
