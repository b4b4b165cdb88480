// Processor identification: vendor, model, and which SIMD extensions the processor
// announces and which of them also execute.
#pragma once

#include <cstdint>

#include "plat/core/cpu.h"

using plat::kCpu3dNow;
using plat::kCpuMmx;
using plat::kCpuSse;
using plat::kCpuSse2;

struct CpuInfo {
  char vendor[13];     // the 12 characters of the vendor identification
  char modelName[31];  // empty for a processor not in the table
  uint32_t family;     // 4-bit fields of the processor signature
  uint32_t model;
  uint32_t stepping;
  uint32_t features;  // kCpu* bits as the processor announces them
  uint32_t usable;    // the same bits, each only when an instruction of it also executes
};

// 1 when the identification instruction exists.
int __cpuHasCpuid();

// Executes one instruction of the extension (kCpuMmx, kCpuSse, kCpuSse2): 1 when it runs.
// 3DNow! is never executed and gives 0; any other value gives 1 without a test.
int __cpuHasFeature(uint32_t feature);

// Returns the announced feature bits (0 without identification); fills info when given.
uint32_t __cpuGetInfo(CpuInfo* info);

// The model name by vendor, family and model; empty for an unlisted combination. out holds
// at least 31 characters.
void __cpuModelName(uint32_t family, uint32_t model, const char* vendor, char* out);

// Writes the processor's description into the log, one line each.
void __cpuLogInfo();

// The registers the identification gives, as __cpuGetInfo reads them (leaf 0, 1 and the
// extended leaves 0x80000000 and 0x80000001; absent leaves zero).
struct CpuidLeaves {
  plat::CpuidRegs leaf0, leaf1, ext0, ext1;
};
using CpuProbeFn = int (*)(uint32_t feature);
// Decodes recorded registers into info; the probe decides the usable bits. Returns the
// announced feature bits.
uint32_t __cpuDecode(const CpuidLeaves& regs, CpuProbeFn probe, CpuInfo* info);
