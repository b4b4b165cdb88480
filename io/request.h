// The open request that a format's read operation receives, and the attach hook through
// which a reader hands over each data set it found.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/desc.h"

struct Clt;
struct IOFile;
struct IOFormatIface;

// Open flags of a request.
constexpr uint32_t kOpenDefault = 0x13;
constexpr uint32_t kOpenDialog = 0x400013;
constexpr uint32_t kOpenTestOnly = 0x800000;
constexpr uint32_t kOpenProbeTestOnly = 0x1000000;
constexpr uint32_t kOpenAsBinary = 0x2000000;

struct IORequest {
  Clt* client;
  IOFile* file;  // the shared open-file slot; the reader opens it with __IOCreate
  uint32_t flags;
  const char* path;
  FrmDataDesc* desc;
  FrmHeader* header;
  const IOFormatIface* format;  // the format under trial
};

// Where the data sets go. The graph installs its stream builder here; tools and tests
// install a collector. The hook takes over the request's descriptor (with its keys) and
// header (with its cards) by clearing the request's slots; it takes its own reference on
// the file. Returns kIoDone attached, kIoNoMemory, kIoBadRequest nothing to attach. A request
// that only tests (kOpenTestOnly) is answered kIoDone by a hook that would take it, untouched.
struct IOAttachHook {
  int (*attach)(void* context, IORequest* request);
  void* context;
};

// Takes a hook with its function: 1; none is refused (logged, 0). Until then a request is refused.
int __cell_input_AttachHookSet(const IOAttachHook& hook);
IOAttachHook __cell_input_AttachHook();
IOAttachHook __cell_input_AttachHookStandIn();

// A line for the user about a file that opened with a fault: it goes to the log and, once
// the graph set its status line here (util/slots.h), to the status line too.
using IOStatusFn = void (*)(const char* text);
int __cell_input_StatusHookSet(IOStatusFn fn);
IOStatusFn __cell_input_StatusHook();
IOStatusFn __cell_input_StatusStandIn();
void __cell_input_Status(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A reader that knew the file for one of its own and will not read it says why here: the
// line goes to the log at once, and the open, which takes it after the trial, stops trying
// other formats and shows it on the status line instead of asking to open it as binary.
void __cell_input_Refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Copies the refusal said since the last take into out (cleared after) and forgets it;
// false when none was said.
bool __cell_input_RefusalTake(char* out, size_t size);
constexpr size_t kIoRefusalMax = 512;

// Called by every reader once per data set.
int __cell_input_Attach(IORequest* req);

// How every reader hands a data set over: the descriptor (with its keys) and the header (with
// its cards and buffers; may be null) go to the attach, and whatever the attach did not take
// is freed here. A header that was taken loses its card list (the attach's copy owns it); the
// records' own memory stays the caller's. Returns the attach's result.
int __frm_AttachSet(IORequest* req, FrmDataDesc* desc, FrmHeader* header);

// Frees what the request still holds of a failed trial: the header's cards (and the
// reader's own buffers through its release) and the descriptor's keys.
void __cell_input_OpenCtxReset(IORequest* req);
