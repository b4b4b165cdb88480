#include "gw/module.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>

#include "util/log.h"
#include "util/path.h"
#include "util/sys.h"

namespace {

gwModuleInfo gRecord{};        // the toolkit's own module record
ListNode* gModules = nullptr;  // copies of the records a scan accepted

template <typename Fn>
Fn moduleSymbol(void* library, const char* name) {
  return reinterpret_cast<Fn>(dlsym(library, name));
}

// False when a text could not be copied (reported).
bool copyText(char** to, const char* text) {
  if (!text) return true;
  *to = strdup(text);
  if (*to) return true;
  __clibError("gwModuleLoad", kClibNoMemory);
  return false;
}

// Takes a step's table from the handler; 4 means the module has nothing for this step.
const gwModuleDef* handOver(gwModuleHandlerFn handler, int32_t step) {
  const gwModuleDef* table = nullptr;
  if (handler(step, &table) == kGwModuleNothing) return nullptr;
  return table;
}

// Everything after the library is open; the record is filled only as far as the load gets.
// Module calls may throw: the caller catches at this boundary.
int32_t loadFrom(void* library, gwModuleInfo* record, int32_t mode) {
  auto getInfo = moduleSymbol<gwModuleGetInfoFn>(library, kGwModuleGetInfoName);
  if (!getInfo) return kGwModuleInvalid;
  gwModuleDesc info{};
  info.status = 1;
  const int32_t result = getInfo(&info);
  if (result < 1) return result;
  if (info.status < 1) return info.status;
  if (info.version > kGwModuleVersion) return kGwModuleTooNew;
  if (info.type != kGwModuleType) return kGwModuleInvalid;
  if (const int32_t f = __gwModuleFlagsCheck(info.flags); f != 1) return f;

  auto handler = moduleSymbol<gwModuleHandlerFn>(library, kGwModuleHandlerName);
  if (!handler) return kGwModuleInvalid;
  const gwModuleDef* defs0 = handOver(handler, 0);
  if (__gwModuleDefsCheck(defs0) != 1) return kGwModuleInvalid;
  const gwModuleDef* defs1 = handOver(handler, 1);

  // The path the loader really used, as the library's own file name.
  link_map* map = nullptr;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map) return kGwModulePathFailed;
  if (!map->l_name || !*map->l_name) return kGwModuleNoPath;
  if (strnlen(map->l_name, kPathMax) >= static_cast<size_t>(kPathMax)) return kGwModulePathFailed;
  if (!copyText(&record->name, info.name) || !copyText(&record->path, map->l_name)) return kGwModuleInvalid;
  if (mode == kGwModuleUse && !defs0 && !defs1) return kGwModuleNothing;

  record->id = info.id;
  record->flags = info.flags & kGwModuleFlagMask;
  if (mode == kGwModuleUse) {
    record->defs0 = defs0;
    record->defs1 = defs1;
  }
  return kGwModuleAccepted;
}

void releaseCopy(void* data) {
  auto* record = static_cast<gwModuleInfo*>(data);
  gwModuleRelease(record);
  std::free(record);
}

}  // namespace

int32_t __gwModuleFlagsCheck(uint32_t flags) {
  constexpr uint32_t kLow = 0x1F, kHigh = 0x1F0000;
  if (flags & 0x80000000u) return kGwModuleFlagsNegative;
  if (flags & 0x70000000u) return kGwModuleInvalid;
  if (flags & ~kGwModuleFlagMask) return kGwModuleInvalid;
  if (!(flags & kLow) || !(flags & kHigh)) return kGwModuleInvalid;
  if ((flags & 0x3) && (flags & 0x1C)) return kGwModuleInvalid;
  if ((flags & 0xC) == 0xC || (flags & 0x18) == 0x18) return kGwModuleInvalid;
  return kGwModuleAccepted;
}

int32_t __gwModuleDefsCheck(const gwModuleDef* table) {
  if (!table) return kGwModuleAccepted;
  for (const gwModuleDef* head = table; head->id != 0; ++head) {
    // The limit also stops a chain that loops back on itself.
    int entries = 0;
    for (const gwModuleDef* e = head; e; e = e->next) {
      if (++entries > kGwModuleChainMax) return kGwModuleInvalid;
      if (e->kind >= kGwModuleKinds) return kGwModuleInvalid;
      // Written as "at least" so that a NaN is refused too.
      if (e->value && !(e->value->values[4] >= kGwModuleValueMin && e->value->values[5] >= kGwModuleValueMin))
        return kGwModuleInvalid;
    }
  }
  return kGwModuleAccepted;
}

int32_t gwModuleLoad(gwModuleInfo* record, const char* path, int32_t mode) {
  if (!record) return kGwModuleNoRecord;
  *record = gwModuleInfo{};
  if (mode != kGwModuleUse && mode != kGwModuleInspect) return 0;
  // A bare name would be looked up along the loader's search path.
  if (!path || !std::strchr(path, '/')) return kGwModuleNoPath;
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) return kGwModuleNothing;

  int32_t status;
  try {
    status = loadFrom(library, record, mode);
  } catch (...) {
    __clibError("gwModuleLoad", kClibException);
    status = kGwModuleException;
  }
  if (status == kGwModuleAccepted && mode == kGwModuleUse) {
    record->library = library;
    return status;
  }
  if (status != kGwModuleAccepted) gwModuleRelease(record);
  dlclose(library);
  return status;
}

void gwModuleRelease(gwModuleInfo* record) {
  if (!record) return;
  std::free(record->name);
  std::free(record->path);
  if (record->library) dlclose(record->library);
  *record = gwModuleInfo{};
}

void gwModuleInfoDefault(gwModuleDesc* info) {
  static constexpr gwModuleDesc kDefault{1, 0, 0, 0, kGwModuleType, nullptr};
  __moduleInfoCopy(info, &kDefault, sizeof kDefault);
}

gwModuleInfo* gwModuleToolkitRecord() { return &gRecord; }

ListNode* gwModuleList() { return gModules; }

int __gwModuleAppend(const gwModuleInfo* record) {
  auto* copy = static_cast<gwModuleInfo*>(std::malloc(sizeof(gwModuleInfo)));
  if (!copy) {
    __clibError("gwModuleScan", kClibNoMemory);
    return 0;
  }
  *copy = *record;
  if (!ListAppendData(&gModules, copy)) {
    std::free(copy);
    return 0;
  }
  return 1;
}

void __gwModulesRelease() {
  gwModuleRelease(&gRecord);
  ListFree(&gModules, releaseCopy);
}
