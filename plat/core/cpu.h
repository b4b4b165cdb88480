// The processor's identification instruction and one harmless instruction of each SIMD
// extension. On processors other than x86 there is no identification: every query says no.
#pragma once

#include <cstdint>

namespace plat {

struct CpuidRegs {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// 1 when the identification instruction exists.
int cpuidAvailable();

// Runs it for a leaf (0, 1, 0x80000000, 0x80000001, ...). 0 with zeroed registers when it
// does not exist or the leaf lies above the highest one of its range.
int cpuid(uint32_t leaf, CpuidRegs* out);

// Feature bits of the probes, as the processor information reports them.
constexpr uint32_t kCpuMmx = 1;
constexpr uint32_t kCpuSse = 2;
constexpr uint32_t kCpuSse2 = 4;
constexpr uint32_t kCpu3dNow = 8;

// Executes one instruction of the extension and returns 1 when it ran. An instruction is
// only executed where the extension exists (on x86-64 MMX, SSE and SSE2 always do; on
// 32-bit x86 when the processor announces it), else 0. 3DNow! (no processor made since 2010
// has it) is executed under a guard: 0 when it faults, and the process goes on.
int cpuProbe(uint32_t feature);

// Runs fn with an illegal instruction caught: 1 when it returned, 0 when it faulted.
int cpuRunGuarded(void (*fn)());

}  // namespace plat
