#include "plat/core/cpu.h"

#include <csetjmp>
#include <csignal>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define ZOLK_X86 1
#else
#define ZOLK_X86 0
#endif

namespace plat {

int cpuidAvailable() {
#if ZOLK_X86
  // Zero only on a 32-bit processor without the instruction.
  return __get_cpuid_max(0, nullptr) != 0 ? 1 : 0;
#else
  return 0;
#endif
}

int cpuid(uint32_t leaf, CpuidRegs* out) {
  CpuidRegs r;
#if ZOLK_X86
  // Checks the leaf against the maximum of its range (basic or extended) first.
  const int ok = __get_cpuid(leaf, &r.eax, &r.ebx, &r.ecx, &r.edx);
  if (!ok) r = CpuidRegs{};
#else
  (void)leaf;
  const int ok = 0;
#endif
  if (out) *out = r;
  return ok ? 1 : 0;
}

#if ZOLK_X86
namespace {

// Leaf 1 EDX bits of the extensions that a 32-bit processor may lack.
bool announced(uint32_t feature) {
#if defined(__x86_64__)
  (void)feature;
  return true;  // architectural on x86-64
#else
  CpuidRegs r;
  if (!cpuid(1, &r)) return false;
  switch (feature) {
    case kCpuMmx:
      return (r.edx >> 23) & 1;
    case kCpuSse:
      return (r.edx >> 25) & 1;
    case kCpuSse2:
      return (r.edx >> 26) & 1;
    default:
      return false;
  }
#endif
}

}  // namespace
#endif

namespace {

thread_local sigjmp_buf gProbeJump;

void onIllegal(int) { siglongjmp(gProbeJump, 1); }

#if ZOLK_X86
// FEMMS, the 3DNow! form of EMMS.
void femms() { __asm__ volatile(".byte 0x0f, 0x0e" ::: "memory"); }
#endif

}  // namespace

int cpuRunGuarded(void (*fn)()) {
  if (!fn) return 0;
  struct sigaction caught {}, old {};
  caught.sa_handler = onIllegal;
  sigemptyset(&caught.sa_mask);
  if (sigaction(SIGILL, &caught, &old) != 0) return 0;
  int ran = 0;
  if (sigsetjmp(gProbeJump, 1) == 0) {
    fn();
    ran = 1;
  }
  sigaction(SIGILL, &old, nullptr);
  return ran;
}

int cpuProbe(uint32_t feature) {
#if ZOLK_X86
  switch (feature) {
    case kCpuMmx:
      if (!announced(feature)) return 0;
      __asm__ volatile("pxor %%mm0, %%mm0\n\temms" ::: "mm0");
      return 1;
    case kCpuSse:
      if (!announced(feature)) return 0;
      __asm__ volatile("xorps %%xmm0, %%xmm0" ::: "xmm0");
      return 1;
    case kCpuSse2:
      if (!announced(feature)) return 0;
      __asm__ volatile("xorpd %%xmm0, %%xmm0" ::: "xmm0");
      return 1;
    case kCpu3dNow:
      return cpuRunGuarded(femms);
    default:
      return 0;
  }
#else
  (void)feature;
  return 0;
#endif
}

}  // namespace plat
