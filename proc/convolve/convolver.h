// The 3x3 convolution stage: named kernels in three groups, their preparation into
// coefficients, stepping through them, and the filtering of a pulled area.
#pragma once

#include <cstdint>

#include "flow/cellblock.h"
#include "proc/stage_io.h"

struct ConvLocal;

// A named kernel: integer or real coefficients in row order (top-left .. bottom-right), or
// none for the plain mean. A scale of 0 with integer coefficients means 1 / their sum.
struct ConvKernel {
  const char* name;
  const int32_t* icoef;
  const double* rcoef;
  uint32_t reserved0;  // 0; like the two after the scale, read by nobody
  double scale;
  int32_t reserved1;  // 1
  int32_t reserved2;  // 0
};

struct ConvGroup {
  const char* name;
  int32_t count;
  const ConvKernel* first;
  const ConvKernel* current;  // shared by all instances; unset until first needed
};

struct ConvKernelSet {
  int32_t size;        // 3
  int32_t groupCount;  // 3
  ConvGroup* groups;
  ConvGroup* current;  // unset until first needed
};

// What the process operation reaches through its instance.
struct ConvStageArgs {
  ProcStageIO io;
  ConvLocal* local = nullptr;
};

// (source at the area's origin, destination, width, height, source row length, local) -> 0
using ConvKernelFn = int (*)(const double* src, double* dst, int32_t width, int32_t height, int64_t srcRow,
                             ConvLocal* local);
using ConvProcessFn = int (*)(ConvStageArgs* args, CellAreaRequest* request);

// A method: its process op, then per kernel size 3, 5, 7, 9 a pair (mean, general), then a
// general function for any other size.
struct ConvMethod {
  const char* name;
  ConvProcessFn process;
  ConvKernelFn bySize[4][2];
  ConvKernelFn other;
};

struct ConvLocal {
  double* coef;  // size x size, 32-byte aligned
  ConvKernelFn fn;
  uint32_t substrateOn;
  double substrate;  // the exclusion value when off
  int32_t method;
  const ConvMethod* entry;
  uint32_t initFromData;
  double lastSubstrate;
  int32_t size;
  ConvKernelSet* set;
  const ConvKernel* kernel;
};

constexpr const char* kMsgConvNoLocal = "$can`t init conv local...";
constexpr const char* kMsgConvNoMem = "$can`t alloc memory...";

// The kernel table in stepping order, the groups over it, and the NULL-terminated methods.
extern const ConvKernel kConvKernels[];
extern const int kConvKernelCount;
extern const ConvMethod kConvMethods[];

int __convolver_global_init();
// The instance init and exit without the plug-in wrapper: the local data with method 0 and
// size 3 selected into *processSlot, or null (logged).
ConvLocal* __convolver_local_new(ConvProcessFn* processSlot);
void __convolver_local_free(ConvLocal* local);
const char* __convolver_entry_get(const ConvLocal* local);

int __convolver_kernel_default(ConvProcessFn* processSlot, ConvLocal* local, int32_t method, int32_t size);
int __convolver_kernel_apply(const ConvMethod* method, ConvLocal* local, int32_t size);
int __convolver_next(ConvLocal* local, int32_t size);
int __convolver_prev(ConvLocal* local, int32_t size);
// The current group and kernel of the shared kernel set (set when first needed).
const ConvGroup* __convolver_group_current();
const ConvKernel* __convolver_kernel_current();

// 0 filled (the kernel function's result), -2 no input, -1 the input misses the origin,
// -7 no destination block.
int __convolver_process(ConvStageArgs* args, CellAreaRequest* request);
int __convolver_mean3(const double* src, double* dst, int32_t width, int32_t height, int64_t srcRow, ConvLocal* local);
int __convolver_apply3(const double* src, double* dst, int32_t width, int32_t height, int64_t srcRow, ConvLocal* local);
