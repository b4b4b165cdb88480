#include "io/request.h"

#include <cstdarg>
#include <cstdio>

#include "io/iocodes.h"
#include "io/kinds.h"
#include "io/registry.h"
#include "util/log.h"
#include "util/slots.h"

namespace {
// Without the graph there is nothing to attach a data set to: the request is refused.
int noGraph(void*, IORequest*) { return kIoBadRequest; }
constinit slots::Slot<decltype(IOAttachHook::attach)> g_attach{noGraph, "__cell_input_AttachHookSet"};
void* g_attachContext = nullptr;
void logLine(const char* text) { __clibLog("%s", text); }
constinit slots::Slot<IOStatusFn> g_status{logLine, "__cell_input_StatusHookSet"};
// Readers run on the thread that opens; tools and tests may open on several at once.
thread_local char g_refusal[kIoRefusalMax];
}  // namespace

int __cell_input_StatusHookSet(IOStatusFn fn) { return g_status.set(fn); }
IOStatusFn __cell_input_StatusHook() { return g_status(); }
IOStatusFn __cell_input_StatusStandIn() { return g_status.standIn(); }

void __cell_input_Status(const char* format, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, format);
  // A line longer than the buffer is cut, and the hook gets the finished text as its only
  // argument.
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  g_status()(line);
}

void __cell_input_Refuse(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  // Only the latest refusal on this thread is kept, and it stays until __cell_input_RefusalTake
  // clears it.
  std::vsnprintf(g_refusal, sizeof g_refusal, format, ap);
  va_end(ap);
  __clibLog("%s", g_refusal);
}

bool __cell_input_RefusalTake(char* out, size_t size) {
  // The message is cleared even when out is null or size is 0, so a second call returns false.
  const bool said = g_refusal[0] != 0;
  if (out && size) std::snprintf(out, size, "%s", g_refusal);
  g_refusal[0] = 0;
  return said;
}

int __cell_input_AttachHookSet(const IOAttachHook& hook) {
  // When the slot does not take the function, the old context stays too, so the stored context
  // remains paired with the stored function.
  if (!g_attach.set(hook.attach)) return 0;
  g_attachContext = hook.context;
  return 1;
}

IOAttachHook __cell_input_AttachHook() { return {g_attach(), g_attachContext}; }
IOAttachHook __cell_input_AttachHookStandIn() { return {g_attach.standIn(), nullptr}; }

int __cell_input_Attach(IORequest* req) {
  if (!req) return kIoBadRequest;
  if (!req->desc || !req->file) return kIoBadRequest;
  return g_attach()(g_attachContext, req);
}

int __frm_AttachSet(IORequest* req, FrmDataDesc* desc, FrmHeader* header) {
  req->desc = desc;
  req->header = header;
  const int r = __cell_input_Attach(req);
  // A descriptor or header still on the request after the hook is cleaned up here: the
  // descriptor's keys are freed, and so is the header. A header the hook moved off the request
  // keeps its memory, but its card list is emptied.
  if (req->desc == desc) {
    __rawkeys_Free(desc->keys);
    desc->keys = nullptr;
  }
  if (header) {
    if (req->header == header) __frm_HeaderFree(header);
    else header->cards = HdrCardList{};
  }
  req->desc = nullptr;
  req->header = nullptr;
  return r;
}

void __cell_input_OpenCtxReset(IORequest* req) {
  if (!req) return;
  if (req->header) __frm_HeaderFree(req->header);
  req->header = nullptr;
  if (req->desc) {
    __rawkeys_Free(req->desc->keys);
    req->desc->keys = nullptr;
  }
  req->desc = nullptr;
}
