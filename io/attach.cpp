#include "io/request.h"

#include <cstdarg>
#include <cstdio>

#include "io/iocodes.h"
#include "io/kinds.h"
#include "io/registry.h"
#include "util/log.h"
#include "util/slots.h"

namespace {
IOAttachHook g_hook{};
void logLine(const char* text) { __clibLog("%s", text); }
constinit slots::Slot<IOStatusFn> g_status{logLine, "__cell_input_SetStatusHook"};
// Readers run on the thread that opens; tools and tests may open on several at once.
thread_local char g_refusal[kIoRefusalMax];
}  // namespace

int __cell_input_SetStatusHook(IOStatusFn fn) { return g_status.set(fn); }
IOStatusFn __cell_input_StatusStandIn() { return g_status.standIn(); }

void __cell_input_Status(const char* format, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  g_status()(line);
}

void __cell_input_Refuse(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(g_refusal, sizeof g_refusal, format, ap);
  va_end(ap);
  __clibLog("%s", g_refusal);
}

bool __cell_input_RefusalTake(char* out, size_t size) {
  const bool said = g_refusal[0] != 0;
  if (out && size) std::snprintf(out, size, "%s", g_refusal);
  g_refusal[0] = 0;
  return said;
}

void __cell_input_SetAttachHook(const IOAttachHook* hook) { g_hook = hook ? *hook : IOAttachHook{}; }

const IOAttachHook* __cell_input_AttachHook() { return g_hook.attach ? &g_hook : nullptr; }

int __cell_input_Attach(IORequest* req) {
  if (!req || !g_hook.attach) return kIoBadRequest;
  if (!req->desc || !req->file) return kIoBadRequest;
  if (req->flags & kOpenTestOnly) return kIoDone;
  return g_hook.attach(g_hook.context, req);
}

int __frm_AttachSet(IORequest* req, FrmDataDesc* desc, FrmHeader* header) {
  req->desc = desc;
  req->header = header;
  const int r = __cell_input_Attach(req);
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
