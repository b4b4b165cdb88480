// The vector instruction set of the conversion, statistics, resampling and convolution
// kernels, chosen once from what the processor and the system run: AVX-512, AVX2, or the
// SSE2 that every x86-64 processor has. Every level gives the same results bit for bit.
//
// A kernel family keeps its vector loops in a file that is compiled once per level, each
// time inside its own namespace and, above SSE2, between ZOLK_SIMD_AVX2_BEGIN (or _AVX512_)
// and ZOLK_SIMD_END, so that only those loops use the wider instructions.
#pragma once

#include <cstdint>

// Outputs from this size on are written past the caches with streaming stores: they cannot
// stay in a core's caches anyway, and the stores then need not read the lines they overwrite.
constexpr uint64_t kSimdStreamFrom = uint64_t{4} << 20;

enum class SimdLevel : int { Sse2 = 0, Avx2 = 1, Avx512 = 2 };

// The level in use: the best the machine runs, lowered by the environment variable ZOLK_SIMD
// ("sse2", "avx2", "avx512") when it names a lower one.
SimdLevel __simdLevel();
// The best level the machine runs.
SimdLevel __simdLevelSupported();
// Uses `level`, or the best supported below it; returns the level now in use. For tests and
// benchmarks that run every path on the same data.
SimdLevel __simdLevelSet(SimdLevel level);
const char* __simdLevelName(SimdLevel level);

#if defined(__x86_64__) || defined(__i386__)
#define ZOLK_SIMD_X86 1
#define ZOLK_SIMD_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define ZOLK_SIMD_AVX512_BEGIN \
  _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,avx512f,avx512dq,avx512bw,avx512vl\")")
#define ZOLK_SIMD_END _Pragma("GCC pop_options")
#else
#define ZOLK_SIMD_X86 0
#endif
