#include "io/request.h"

#include "io/kinds.h"
#include "io/registry.h"

namespace {
IOAttachHook g_hook{};
}

void __cell_input_SetAttachHook(const IOAttachHook* hook) { g_hook = hook ? *hook : IOAttachHook{}; }

const IOAttachHook* __cell_input_AttachHook() { return g_hook.attach ? &g_hook : nullptr; }

int __cell_input_Attach(IORequest* req) {
  if (!req || !g_hook.attach) return -10;
  if (!req->desc || !req->file) return -10;
  if (req->flags & kOpenTestOnly) return 2;
  return g_hook.attach(g_hook.context, req);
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
