// Registration of plug-in descriptors and the instances of a convertor cell.
#include "app/plugin/plugin.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "graph/services.h"
#include "util/log.h"
#include "util/slots.h"

namespace {

constexpr const char* kMsgGlobalUnknown = "$PlugIfaceGlobal: %s - unkn. type...";
constexpr const char* kMsgGlobalException = "$PlugIfaceConvInitGlobal(): %s - module exeption...";
constexpr const char* kMsgAddUnknown = "$PlugIfaceInstanceConvAdd(): unkn. type...";
constexpr const char* kMsgInitException = "(): %s - module exeption...";
constexpr const char* kMsgInitErrGlobal = "$PlugIfaceInit: %s: err global";
constexpr const char* kMsgParamLeak = "$plugins iface: %s [%s] (param) memory leak...";
constexpr const char* kTagLocal = "$PlugIfaceLocal";
constexpr const char* kTagParam = "PlugIface";
constexpr const char* kFilterName = "Filter";
constexpr uint32_t kFilterFlags = 3;
// A parameter block without template data gets fewer bytes than this.
constexpr uint32_t kParamMax = 4096;

const char* nameOr(const char* s) { return s ? s : ""; }

// Which of the five lists takes a type; -1 none.
int listOf(uint32_t type) {
  // The convertor bit is tested first, so it outranks the list-only and two-list bits. For
  // example, geometry (0x10081) carries the convertor and geometry bits and goes to list 1, while
  // convolution (0x20081) has no geometry bit and goes to list 0. Their second-list bit does not
  // count here.
  if (type & kPlugConvertor) return (type & kPlugGeometry) ? 1 : 0;
  if (type & kPlugListOnly) return 2;
  // The second-list bit chooses only under the two-list bit: 0x201 goes to list 4 and 0x200 to
  // list 3.
  if (type & kPlugTwoLists) return (type & kPlugSecondList) ? 4 : 3;
  // PlugIfaceGlobal turns this -1 into kPlugBadType.
  return -1;
}

// Entry points of a built-in plug-in whose code has not been installed.
int missingInstanceInit(PlugIfaceOps*, Cell*) {
  // Returning 0 makes PlugIfaceInstanceConvAdd free the new instance and report kPlugNoMemory.
  __clibLog(kMsgServiceMissing, "plug-in instance init");
  return 0;
}
void missingInstanceExit(PlugIfaceOps* ops) {
  // Clearing local here keeps releaseInstance from logging a parameter leak.
  if (ops) ops->local = nullptr;
}
int missingGlobalInit(void*) {
  // Returning 0 makes PlugIfaceConvInitGlobal give kPlugGlobalFailed, so PlugIfaceInit logs and
  // adds no instance.
  __clibLog(kMsgServiceMissing, "plug-in global init");
  return 0;
}

}  // namespace

namespace {

// A built-in descriptor, its entry points failing until its code is installed.
constexpr PlugIfaceDesc builtin(uint32_t type, const char* shortName, const char* longName) {
  // The tag keeps its kPlugTag default, so PlugIfaceGlobal accepts these descriptors.
  return {.type = type,
          .shortName = shortName,
          .longName = longName,
          .instanceInit = missingInstanceInit,
          .instanceExit = missingInstanceExit,
          .globalInit = missingGlobalInit};
}

}  // namespace

PlugIfaceDesc PlugIfaceDescGeometry =
    builtin(kPlugGeometry | kPlugConvertor | kPlugSecondList, "geometry", "Geometry transformations");
PlugIfaceDesc PlugIfaceDescConvolution =
    builtin(kPlugFilter | kPlugConvertor | kPlugSecondList, "convolution", "Convolution");

void PlugIfaceBuiltinInstall(PlugIfaceDesc* desc, int (*instanceInit)(PlugIfaceOps*, Cell*),
                             void (*instanceExit)(PlugIfaceOps*), int (*globalInit)(void*)) {
  if (!desc) return;
  // A null argument falls back to the failing stub, so after an install none of the three entry
  // points is null.
  desc->instanceInit = instanceInit ? instanceInit : missingInstanceInit;
  desc->instanceExit = instanceExit ? instanceExit : missingInstanceExit;
  desc->globalInit = globalInit ? globalInit : missingGlobalInit;
}

PlugIfaceFilter* PlugIfaceFilterOf(Cell* cell) {
  // The type is checked before the downcast, because only convertor records carry the Filter part.
  if (!cell || cell->type != kCellConv) return nullptr;
  return &static_cast<CellConvHead*>(cell)->filter;
}

int PlugIfaceGlobal(PlugIfaceLists* lists, const PlugIfaceDesc* desc) {
  if (!lists || !desc || desc->tag != kPlugTag) return kPlugBadType;
  const int which = listOf(desc->type);
  if (which < 0) return kPlugBadType;
  // No duplicate check is made: registering a descriptor twice lists it twice, in call order.
  if (!ListAppendData(&lists->list[which], const_cast<PlugIfaceDesc*>(desc))) return kPlugNoMemory;
  return kPlugOk;
}

// Logs that a descriptor was refused for its tag or type, with its long name.
static void PlugIfaceGlobalUnknown(const PlugIfaceDesc* desc) {
  __clibLog(kMsgGlobalUnknown, nameOr(desc ? desc->longName : nullptr));
}

void PlugIfaceBuiltinRegister(PlugIfaceLists* lists) {
  // Only a refusal is logged; a kPlugNoMemory result is dropped.
  for (const PlugIfaceDesc* d : {&PlugIfaceDescGeometry, &PlugIfaceDescConvolution})
    if (PlugIfaceGlobal(lists, d) == kPlugBadType) PlugIfaceGlobalUnknown(d);
}

int PlugIfaceConvInitGlobal(const PlugIfaceDesc* desc, void* argument) {
  if (!desc) return kPlugGlobalFailed;
  // This test comes before the global init, so a descriptor without instance init never runs its
  // global init.
  if (!desc->instanceInit) return kPlugNoInstanceInit;
  try {
    // A missing global init counts as a failure.
    return (desc->globalInit && desc->globalInit(argument)) ? kPlugOk : kPlugGlobalFailed;
  } catch (...) {
    __clibLog(kMsgGlobalException, nameOr(desc->longName));
    return kPlugException;
  }
}

int PlugIfaceInstanceConvAdd(Cell* cell, const PlugIfaceDesc* desc, uint32_t flags) {
  if (!desc || !desc->instanceInit) return kPlugCantAdd;
  if (!(desc->type & kPlugConvertor)) {
    __clibLog("%s", kMsgAddUnknown);
    return kPlugBadType;
  }
  PlugIfaceFilter* filter = PlugIfaceFilterOf(cell);
  if (!filter) return kPlugBadType;
  // The block starts zeroed, so the operation table is empty until instanceInit fills it.
  auto* inst = static_cast<PlugIfaceInstance*>(std::calloc(1, sizeof(PlugIfaceInstance)));
  if (!inst) return kPlugNoMemory;
  try {
    if (!desc->instanceInit(&inst->ops, cell)) {
      std::free(inst);
      return kPlugNoMemory;
    }
  } catch (...) {
    // A half-filled operation table must not be used: the instance is not made.
    __clibLog(kMsgInitException, nameOr(desc->longName));
    std::free(inst);
    return kPlugNoMemory;
  }
  // The operations work on the copy: a template of any size is copied. A size alone gets a
  // zeroed block only while it is small.
  const uint32_t size = inst->ops.localSize;
  // With a template of 8192 bytes, the template is copied. With 8192 bytes and no template, no
  // block is made. With 100 bytes and no template, a zeroed 100-byte block is made. A size of 0
  // makes no block.
  if (size && (inst->ops.local || size < kParamMax)) {
    inst->param = std::calloc(1, size);
    // If the allocation fails, the error is only logged: param stays null and the instance is
    // still added.
    if (!inst->param)
      __clibError(kTagParam, kClibNoMemory);
    else if (inst->ops.local)
      std::memcpy(inst->param, inst->ops.local, size);
  }
  inst->link.tag = desc->tag;
  inst->dest = &inst->work;
  inst->desc = desc;
  inst->cell = cell;
  if (flags & kPlugAddEnabled) {
    inst->enabled = 1;
    // Only the first enabled geometry instance added with kPlugAddGeometry takes this place; later
    // ones never replace it.
    if (!filter->geometryInstance && (flags & kPlugAddGeometry) && (desc->type & kPlugGeometry))
      filter->geometryInstance = inst;
  }
  // Prepending keeps the list newest first.
  gwIListPrepend(&filter->instances, &inst->link);
  return kPlugOk;
}

void PlugIfaceInit(Cell* cell, const PlugIfaceDesc* desc, uint32_t flags) {
  const int g = PlugIfaceConvInitGlobal(desc, nullptr);
  // kPlugNoInstanceInit still goes on to the add, which then quietly returns kPlugCantAdd.
  if (g == kPlugOk || g == kPlugNoInstanceInit) {
    // A refused instance init also comes back as kPlugNoMemory, so it is logged here as a memory
    // error.
    if (PlugIfaceInstanceConvAdd(cell, desc, flags) == kPlugNoMemory) __clibError(kTagLocal, kClibNoMemory);
  } else {
    __clibLog(kMsgInitErrGlobal, nameOr(desc ? desc->longName : nullptr));
  }
  PlugIfaceFilter* filter = PlugIfaceFilterOf(cell);
  // current is set only while it is null, so it points at the first instance added to an empty
  // list and keeps it afterwards.
  if (filter && !filter->current && filter->instances.first)
    filter->current = reinterpret_cast<PlugIfaceInstance*>(filter->instances.first);
}

namespace {
void releaseInstance(PlugIfaceInstance* inst) {
  // The parameter copy is freed before instanceExit runs, so the exit may touch only ops.local.
  std::free(inst->param);
  inst->param = nullptr;
  const PlugIfaceDesc* d = inst->desc;
  if (d && d->instanceExit) {
    try {
      d->instanceExit(&inst->ops);
    } catch (...) {
      __clibError(d->shortName, kClibException);
    }
    if (inst->ops.local) __clibLog(kMsgParamLeak, nameOr(d->longName), nameOr(d->shortName));
  }
  // Nothing here unlinks the instance or clears the filter's current and geometryInstance, so
  // neither pointer may still point at it.
  __BlockFree(&inst->work);
}
}  // namespace

void PlugIfaceInstanceFree(PlugIfaceInstance* instance) {
  if (!instance) return;
  releaseInstance(instance);
  std::free(instance);
}

void PlugIfaceInstancesFree(PlugIfaceFilter* filter) {
  if (!filter) return;
  // Both pointers are cleared before the elements are released, so neither outlives the list.
  filter->current = nullptr;
  filter->geometryInstance = nullptr;
  gwIListFreeAll(&filter->instances, [](gwIListElem* e) {
    releaseInstance(reinterpret_cast<PlugIfaceInstance*>(e));
  });
}

void PlugIfaceInstancesFree(Cell* cell) { PlugIfaceInstancesFree(PlugIfaceFilterOf(cell)); }

void PlugIfaceGlobalFree(PlugIfaceLists* lists) {
  if (!lists) return;
  for (int which : {1, 0, 2, 4, 3}) ListFreeNodes(&lists->list[which]);
}

void PlugIfaceFilterInit(Cell* cell) {
  PlugIfaceFilter* f = PlugIfaceFilterOf(cell);
  if (!f) return;
  f->name = kFilterName;
  f->flags = kFilterFlags;
  f->lock = 0;
  f->link = 1;
  f->modeFlags = 0;
  f->owner = cell;
  f->ownerAgain = cell;
  f->current = nullptr;
  f->method = __graphServices().proc.convMethodNop;
  // geometry is null until the processing code sets it, and then the parameter set-up is skipped.
  if (f->geometry) __graphServices().proc.geomParamsInit(f->geometry);
  // Until the built-in is installed, its global init fails, so this only logs and the cell keeps
  // no instance. Once it is installed, the instance becomes both current and geometryInstance on
  // an empty list.
  PlugIfaceInit(cell, &PlugIfaceDescGeometry, kPlugAddGeometry | kPlugAddEnabled);
}
