// Element converters and statistics over 64 Mi samples, next to memcpy of the same output
// bytes (for statistics: of the source bytes). Single thread. Compare items_per_second.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <random>

#include "dconv/dconv.h"

namespace {

constexpr int kSamples = 64 << 20;

// Buffers are touched once before timing so that page faults stay out of the loops.
struct Buffer {
  uint8_t* p = nullptr;
  explicit Buffer(size_t bytes) : p(static_cast<uint8_t*>(std::aligned_alloc(64, bytes))) {
    std::memset(p, 0, bytes);
  }
  ~Buffer() { std::free(p); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
};

// Plausible data of a type: finite values of moderate size, stored in its byte order.
void fill(uint8_t* p, DataTypeCode type, int n) {
  std::mt19937 rng(1);
  const bool swap = type & 0x800;
  for (int i = 0; i < n; ++i) {
    uint64_t bits = 0;
    int size = 0;
    switch (type & ~0x800u) {
      case 0x4000:
      case 0x5000: bits = rng() & 0xffff, size = 2; break;
      case 0x20000: bits = rng(), size = 4; break;
      case 0x40000: {
        const float f = static_cast<float>(static_cast<int>(rng() % 200001) - 100000) * 0.125f;
        std::memcpy(&bits, &f, 4), size = 4;
        break;
      }
      case 0x100000: {
        const double d = static_cast<double>(static_cast<int>(rng() % 200001) - 100000) * 0.0625;
        std::memcpy(&bits, &d, 8), size = 8;
        break;
      }
    }
    uint8_t b[8];
    std::memcpy(b, &bits, 8);
    for (int k = 0; k < size; ++k) p[static_cast<size_t>(i) * size + k] = swap ? b[size - 1 - k] : b[k];
  }
}

void report(benchmark::State& state, size_t outBytes) {
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSamples));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(outBytes));
}

void BM_Memcpy(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(kSamples) * state.range(0);
  Buffer src(bytes), dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.p, src.p, bytes);
    benchmark::ClobberMemory();
  }
  report(state, bytes);
}

void BM_Convert(benchmark::State& state, DataTypeCode srcType, int srcSize, DataTypeCode dstType, int dstSize,
                double scale, double offset) {
  Buffer src(static_cast<size_t>(kSamples) * srcSize), dst(static_cast<size_t>(kSamples) * dstSize);
  fill(src.p, srcType, kSamples);
  DConvCellFields cell{};
  cell.param.scale = scale;
  cell.param.offset = offset;
  __DConvInfoSelect(&cell, &cell.param, srcType, dstType);
  for (auto _ : state) {
    cell.convert(src.p, kSamples, &cell.param, dst.p);
    benchmark::ClobberMemory();
  }
  report(state, static_cast<size_t>(kSamples) * dstSize);
}

void BM_Stat(benchmark::State& state, DataTypeCode srcType, int srcSize) {
  Buffer src(static_cast<size_t>(kSamples) * srcSize);
  fill(src.p, srcType, kSamples);
  DConvCellFields cell{};
  cell.param.scale = 1.5;
  cell.param.offset = -3.0;
  __DConvInfoSelect(&cell, &cell.param, srcType, 0x100000);
  for (auto _ : state) {
    DConvStat st{};
    for (auto& s : st.set) s.min = DBL_MAX, s.max = -DBL_MAX;
    cell.info(src.p, kSamples, &cell.param, &st);
    benchmark::DoNotOptimize(st);
  }
  report(state, static_cast<size_t>(kSamples) * srcSize);
}

}  // namespace

BENCHMARK(BM_Memcpy)->Arg(8)->Arg(4)->Arg(2)->Arg(1)->ArgName("bytes_per_sample")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, S16X_scaled_to_F64, 0x4800, 2, 0x100000, 8, 0.5, -12.25)
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, U16X_bzero_to_F64, 0x5800, 2, 0x100000, 8, 1.0, 32768.0)
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, S32X_to_F64, 0x20800, 4, 0x100000, 8, 1.0, 0.0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, F32X_to_F64, 0x40800, 4, 0x100000, 8, 1.0, 0.0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, F64X_to_F64, 0x100800, 8, 0x100000, 8, 1.0, 0.0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, F64_to_U8_clamped, 0x100000, 8, 0x3000, 1, 0.01, 128.0)
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Stat, F32, 0x40000, 4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Stat, S16, 0x4000, 2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Stat, F32X, 0x40800, 4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Stat, S16X, 0x4800, 2)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
