// The processor's identification instruction and one harmless instruction of each SIMD
// extension. On processors other than x86 there is no identification: every query says no.
#pragma once

#include <cstdint>

struct PlatCpuidRegs {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// 1 when the identification instruction exists.
int platCpuidAvailable();

// Runs it for a leaf (0, 1, 0x80000000, 0x80000001, ...). 0 with zeroed registers when it
// does not exist or the leaf lies above the highest one of its range.
int platCpuid(uint32_t leaf, PlatCpuidRegs* out);

// Feature bits of the probes, as the processor information reports them.
constexpr uint32_t kPlatCpuMmx = 1;
constexpr uint32_t kPlatCpuSse = 2;
constexpr uint32_t kPlatCpuSse2 = 4;
constexpr uint32_t kPlatCpu3dNow = 8;

// Executes one instruction of the extension and returns 1 when it ran. An instruction is
// only executed where the extension exists (on x86-64 MMX, SSE and SSE2 always do; on
// 32-bit x86 when the processor announces it), else 0. 3DNow! is never executed: 0.
int platCpuProbe(uint32_t feature);
