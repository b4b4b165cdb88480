// The "convolution" plug-in's instances and the stage that runs the prepared kernel.
#include "proc/cell/conv_plug.h"

#include "proc/cell/conv_cell.h"
#include "proc/cell/conv_panel.h"
#include "util/block.h"
#include "util/log.h"

static const char* __convolver_plug_entry_get(void* local);

namespace {
constexpr int32_t kCoefCount = 9;
}

int __convolver_plug_global_init(void*) { return __convolver_global_init(); }

int __convolver_init(PlugIfaceOps* ops, Cell*) {
  if (!ops) return 0;
  ConvLocal* local = __convolver_local_new(nullptr);
  if (!local) return 0;
  // The instance works on a copy of these parameters that shares the coefficient array. Made
  // here, whatever the current kernel, the array never has to grow in the copy (the size stays
  // 3), so the copy never replaces it and the owner frees the one array.
  if (!local->coef) {
    local->coef = static_cast<double*>(__alignedAlloc(sizeof(double) * kCoefCount, 32));
    if (!local->coef) {
      __convolver_local_free(local);
      __clibLog("%s", kMsgConvNoMem);
      return 0;
    }
    for (int32_t k = 0; k < kCoefCount; ++k) local->coef[k] = 0.0;
  }
  ops->process = __convolver_plug_process;
  ops->select = __convolver_select;
  ops->current = __convolver_plug_entry_get;
  ops->panel = __convolver_panel;
  ops->local = local;
  ops->localSize = sizeof(ConvLocal);
  return 1;
}

void __convolver_free(PlugIfaceOps* ops) {
  if (!ops) return;
  __convolver_local_free(static_cast<ConvLocal*>(ops->local));
  ops->local = nullptr;
}

int __convolver_select(PlugIfaceInstance* instance) {
  if (!instance) return 0;
  instance->ops.process = __convolver_plug_process;
  return 1;
}

static const char* __convolver_plug_entry_get(void* local) {
  return __convolver_entry_get(static_cast<const ConvLocal*>(local));
}

ConvLocal* __convolver_plug_local(PlugIfaceInstance* instance) {
  if (!instance || instance->desc != &PlugIfaceDescConvolution) return nullptr;
  return static_cast<ConvLocal*>(instance->param);
}

int __convolver_plug_process(void* instance, void* request) {
  auto* inst = static_cast<PlugIfaceInstance*>(instance);
  ConvLocal* local = __convolver_plug_local(inst);
  if (!local || !local->entry || !local->entry->process) return kStageNotMine;
  ConvStageArgs args;
  args.io = __cell_conv_stage_io(inst);
  args.local = local;
  return local->entry->process(&args, static_cast<CellAreaRequest*>(request));
}
