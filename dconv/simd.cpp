/*
 * Detects once the widest vector level the processor and system run, and keeps the level in use in
 * one atomic word that starts unset at -1. The first __simdLevel call fills it from the detected
 * level, lowered by the ZOLK_SIMD variable; __simdLevelSet overwrites it, capped at the supported
 * level.
 */
#include "dconv/simd.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kLevelNames[] = {"sse2", "avx2", "avx512"};

SimdLevel detect() {
#if ZOLK_SIMD_X86
  // The compiler's processor check also asks the system whether it saves the wide registers.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx2"))
    return SimdLevel::Avx512;
  if (__builtin_cpu_supports("avx2")) return SimdLevel::Avx2;
#endif
  return SimdLevel::Sse2;
}

SimdLevel lower(SimdLevel a, SimdLevel b) { return static_cast<int>(a) < static_cast<int>(b) ? a : b; }

SimdLevel fromEnvironment(SimdLevel best) {
  const char* v = std::getenv("ZOLK_SIMD");
  if (!v) return best;
  // Only an exact name counts, and it can only lower the level: on an AVX2 machine "avx512" still
  // gives AVX2.
  for (int i = 0; i < 3; ++i)
    if (!std::strcmp(v, kLevelNames[i])) return lower(best, static_cast<SimdLevel>(i));
  return best;
}

std::atomic<int> gLevel{-1};

}  // namespace

SimdLevel __simdLevelSupported() {
  static const SimdLevel best = detect();
  return best;
}

SimdLevel __simdLevel() {
  int l = gLevel.load(std::memory_order_relaxed);
  if (l < 0) {
    l = static_cast<int>(fromEnvironment(__simdLevelSupported()));
    gLevel.store(l, std::memory_order_relaxed);
  }
  return static_cast<SimdLevel>(l);
}

// A request above the supported level returns the supported one, so the caller learns the level
// really in use.
SimdLevel __simdLevelSet(SimdLevel level) {
  const SimdLevel l = lower(level, __simdLevelSupported());
  gLevel.store(static_cast<int>(l), std::memory_order_relaxed);
  return l;
}

const char* __simdLevelName(SimdLevel level) {
  const int i = static_cast<int>(level);
  return i >= 0 && i < 3 ? kLevelNames[i] : "?";
}
