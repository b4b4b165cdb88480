// Element converters and statistics over 64 Mi samples, in interleaved pairs with the least
// work of the same size, one thread. Each line names its peer: "memset(out)" writes the
// conversion's output bytes, "memcpy(out)" copies that many bytes from another buffer (the
// write plus a read as large), "read(src)" sums the source bytes as 64-bit words (narrowing
// conversions, where the source is the larger side, and the statistics). A widening
// conversion has a line with each of the first two; one into doubles, at SSE2, also one with
// "read+stream", the least such a conversion does (readStream below). A ratio above 1 means
// the conversion took less time than its peer. The widening conversions also run at every
// vector level the machine has, and two of them into an output that stays in the caches,
// called over and over.
#include "bench/support/pairs.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "dconv/dconv.h"
#include "dconv/simd.h"

#if ZOLK_SIMD_X86
#include <emmintrin.h>
#endif

namespace {

constexpr int kSamples = 64 << 20;

// Buffers are touched once before timing so that page faults stay out of the loops.
struct Buffer {
  uint8_t* p = nullptr;
  explicit Buffer(size_t bytes) : p(static_cast<uint8_t*>(std::aligned_alloc(64, bytes))) { std::memset(p, 0, bytes); }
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
      case 0x2000:
      case 0x3000: bits = rng() & 0xff, size = 1; break;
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

// The buffers of one case, made before its first round and released after its last.
struct Work {
  size_t srcBytes = 0, dstBytes = 0;
  std::unique_ptr<Buffer> src, dst;
  DConvCellFields cell{};
  uint64_t sink = 0;  // keeps the read from being left out
  void make(DataTypeCode srcType, DataTypeCode dstType, double scale, double offset) {
    src = std::make_unique<Buffer>(srcBytes);
    fill(src->p, srcType, kSamples);
    if (dstBytes) dst = std::make_unique<Buffer>(dstBytes);
    cell = DConvCellFields{};
    cell.param.scale = scale;
    cell.param.offset = offset;
    __DConvInfoSelect(&cell, &cell.param, srcType, dstType);
  }
  void release() { src.reset(), dst.reset(), copyFrom.reset(); }
  std::unique_ptr<Buffer> copyFrom;  // the memcpy peer's source, as large as the output
  // The output bytes written, the conversion's own buffer.
  void write() { std::memset(dst->p, 0x5a, dstBytes); }
  // The output bytes copied into the conversion's own buffer.
  void copy() {
    if (!copyFrom) copyFrom = std::make_unique<Buffer>(dstBytes);
    std::memcpy(dst->p, copyFrom->p, dstBytes);
  }
  // The source bytes read.
  void read() {
    const uint64_t* p = reinterpret_cast<const uint64_t*>(src->p);
    uint64_t s = 0;
    for (size_t i = 0; i < srcBytes / 8; ++i) s += p[i];
    sink += s;
  }
};

#if ZOLK_SIMD_X86
// The least an SSE2 conversion into doubles does: read the source (ahead, as the converters
// do), zero-extend each element to 8 bytes, and write whole output lines in order with 16-byte
// streaming stores. Its line against memset(out) bounds what any SSE2 conversion can reach.
template <int kSrc>
void readStream(const uint8_t* s, uint8_t* d) {
  const __m128i z = _mm_setzero_si128();
  for (size_t i = 0; i < size_t{kSamples}; i += 64 / kSrc, s += 64) {
    _mm_prefetch(reinterpret_cast<const char*>(s + 2048), _MM_HINT_T0);
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
      __m128i e[4];
      if constexpr (kSrc == 2) {
        const __m128i lo = _mm_unpacklo_epi16(v, z), hi = _mm_unpackhi_epi16(v, z);
        e[0] = _mm_unpacklo_epi32(lo, z), e[1] = _mm_unpackhi_epi32(lo, z);
        e[2] = _mm_unpacklo_epi32(hi, z), e[3] = _mm_unpackhi_epi32(hi, z);
      } else {
        e[0] = _mm_unpacklo_epi32(v, z), e[1] = _mm_unpackhi_epi32(v, z);
      }
      for (int j = 0; j < 8 / kSrc; ++j, d += 16) _mm_stream_si128(reinterpret_cast<__m128i*>(d), e[j]);
    }
  }
  _mm_sfence();
}
#endif

void addConversion(const char* name, DataTypeCode srcType, int srcSize, DataTypeCode dstType, int dstSize, double scale,
                   double offset, double goal, bool everyLevel) {
  auto w = std::make_shared<Work>();
  w->srcBytes = size_t{kSamples} * srcSize, w->dstBytes = size_t{kSamples} * dstSize;
  std::vector<bench::Side> peers;
  if (dstSize >= srcSize) {
    peers.push_back(bench::side("memset(out)", [w] { w->write(); }));
    peers.push_back(bench::side("memcpy(out)", [w] { w->copy(); }));
  } else {
    peers.push_back(bench::side("read(src)", [w] { w->read(); }));
  }
  auto setup = [w, srcType, dstType, scale, offset] { w->make(srcType, dstType, scale, offset); };
  auto teardown = [w] { w->release(); };
  auto add = [&](const std::string& caseName, const bench::Side& ours) {
    for (const bench::Side& peer : peers) {
      // The goal is set against writing the output alone.
      bench::addPair(caseName + " vs " + peer.name, ours, peer, peer.name == "memcpy(out)" ? 0.0 : goal);
      bench::around(setup, teardown);
    }
  };
  add(std::string("convert/") + name,
      bench::side("ours", [w] { w->cell.convert(w->src->p, kSamples, &w->cell.param, w->dst->p); }));
  if (!everyLevel) return;
  for (SimdLevel l : {SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512}) {
    if (static_cast<int>(l) > static_cast<int>(__simdLevelSupported())) continue;
    const bench::Side ours = bench::side("ours", [w, l] {
      const SimdLevel saved = __simdLevel();
      __simdLevelSet(l);
      w->cell.convert(w->src->p, kSamples, &w->cell.param, w->dst->p);
      __simdLevelSet(saved);
    });
    add(std::string("convert/") + name + "@" + __simdLevelName(l), ours);
#if ZOLK_SIMD_X86
    // At SSE2, conversions into doubles also against the bound: how much of it they reach.
    if (l == SimdLevel::Sse2 && dstSize == 8 && (srcSize == 2 || srcSize == 4)) {
      bench::addPair(std::string("convert/") + name + "@sse2 vs read+stream", ours,
                     bench::side("read+stream", [w, srcSize] {
                       if (srcSize == 2)
                         readStream<2>(w->src->p, w->dst->p);
                       else
                         readStream<4>(w->src->p, w->dst->p);
                     }));
      bench::around(setup, teardown);
    }
#endif
  }
}

// The same conversion into an output that stays in the caches (256 KiB), called over and over
// on one source: the time of all calls against as many memsets of that output.
void addSmall(const char* name, DataTypeCode srcType, int srcSize, DataTypeCode dstType, int dstSize, double scale,
              double offset) {
  constexpr int kSmall = 256 * 1024 / 8, kCalls = kSamples / kSmall;
  auto w = std::make_shared<Work>();
  w->srcBytes = size_t{kSamples} * srcSize, w->dstBytes = size_t{kSmall} * dstSize;
  for (SimdLevel l : {SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512}) {
    if (static_cast<int>(l) > static_cast<int>(__simdLevelSupported())) continue;
    const bench::Side ours = bench::side("ours", [w, l] {
      const SimdLevel saved = __simdLevel();
      __simdLevelSet(l);
      for (int k = 0; k < kCalls; ++k) w->cell.convert(w->src->p, kSmall, &w->cell.param, w->dst->p);
      __simdLevelSet(saved);
    });
    bench::addPair(std::string("convert/") + name + "@" + __simdLevelName(l) + " vs memset(out)", ours,
                   bench::side("memset(out)", [w] {
                     for (int k = 0; k < kCalls; ++k) w->write();
                   }));
    bench::around([w, srcType, dstType, scale, offset] { w->make(srcType, dstType, scale, offset); },
                  [w] { w->release(); });
  }
}

#if ZOLK_SIMD_X86
void addReadStreamBound(const char* name, DataTypeCode srcType, int srcSize) {
  auto w = std::make_shared<Work>();
  w->srcBytes = size_t{kSamples} * srcSize, w->dstBytes = size_t{kSamples} * 8;
  const bench::Side ours = bench::side("read+stream", [w, srcSize] {
    if (srcSize == 2)
      readStream<2>(w->src->p, w->dst->p);
    else
      readStream<4>(w->src->p, w->dst->p);
  });
  bench::addPair(std::string("bound/") + name + "@sse2 vs memset(out)", ours,
                 bench::side("memset(out)", [w] { w->write(); }));
  bench::around([w, srcType] { w->make(srcType, 0x100000, 1.0, 0.0); }, [w] { w->release(); });
}
#endif

void addStat(const char* name, DataTypeCode srcType, int srcSize) {
  auto w = std::make_shared<Work>();
  w->srcBytes = size_t{kSamples} * srcSize;
  const bench::Side ours = bench::side("ours", [w] {
    DConvStat st{};
    for (auto& s : st.set) s.min = DBL_MAX, s.max = -DBL_MAX;
    w->cell.param.scale = 1.5;
    w->cell.param.offset = -3.0;
    w->cell.info(w->src->p, kSamples, &w->cell.param, &st);
    if (st.count != static_cast<uint32_t>(kSamples)) std::abort();
  });
  bench::addPair(std::string("statistics/") + name + " vs read(src)", ours, bench::side("read(src)", [w] { w->read(); }));
  bench::around([w, srcType] { w->make(srcType, 0x100000, 1.5, -3.0); }, [w] { w->release(); });
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("conversion of %d Mi samples, one thread, vector level %s\n", kSamples >> 20,
              __simdLevelName(__simdLevel()));
  // Goal for widening conversions, at every vector level: at least 0.95 of the speed of
  // writing their output bytes (the source is at most half the output).
  addConversion("S16X_scaled_to_F64", 0x4800, 2, 0x100000, 8, 0.5, -12.25, 0.95, true);
  addConversion("U16X_bzero_to_F64", 0x5800, 2, 0x100000, 8, 1.0, 32768.0, 0.95, true);
  addConversion("S32X_to_F64", 0x20800, 4, 0x100000, 8, 1.0, 0.0, 0.95, true);
  addConversion("F32X_to_F64", 0x40800, 4, 0x100000, 8, 1.0, 0.0, 0.95, true);
  addConversion("S16_to_F32", 0x4000, 2, 0x40000, 4, 0.5, 1.0, 0.95, true);
  addConversion("U16_to_S32", 0x5000, 2, 0x20000, 4, 1.0, 0.0, 0.95, true);
  addConversion("U8_to_S16", 0x3000, 1, 0x4000, 2, 2.0, -100.0, 0.95, true);
  // Scales and offsets that single floats do not hold exactly: the loops keep to doubles.
  addConversion("S16_to_F32_tenth", 0x4000, 2, 0x40000, 4, 0.1, 0.3, 0.95, true);
  addConversion("U16X_to_F32_tenth", 0x5800, 2, 0x40000, 4, 0.1, 0.3, 0.95, true);
  addConversion("S16_to_S32_tenth", 0x4000, 2, 0x20000, 4, 0.1, 0.3, 0.95, true);
  addConversion("U8_to_S16_tenth", 0x3000, 1, 0x4000, 2, 0.1, -3.3, 0.95, true);
  addConversion("S8_to_S16_tenth", 0x2000, 1, 0x4000, 2, 0.1, -3.3, 0.95, true);
  addConversion("U8_to_F32_tenth", 0x3000, 1, 0x40000, 4, 0.1, 0.3, 0.95, true);
  addConversion("U8_to_S32_tenth", 0x3000, 1, 0x20000, 4, 0.1, 0.3, 0.95, true);
#if ZOLK_SIMD_X86
  // What the widening conversions into doubles are held to at SSE2: the read+stream bound.
  addReadStreamBound("read+stream_2B_to_8B", 0x4800, 2);
  addReadStreamBound("read+stream_4B_to_8B", 0x20800, 4);
#endif
  addSmall("S16X_scaled_to_F64_256KiB_x2048", 0x4800, 2, 0x100000, 8, 0.5, -12.25);
  addSmall("F32_to_F64_256KiB_x2048", 0x40000, 4, 0x100000, 8, 1.0, 0.0);
  addSmall("S16_to_F32_256KiB_x2048", 0x4000, 2, 0x40000, 4, 0.5, 1.0);
  addSmall("U8_to_S16_256KiB_x2048", 0x3000, 1, 0x4000, 2, 2.0, -100.0);
  addSmall("U8_to_S16_tenth_256KiB_x2048", 0x3000, 1, 0x4000, 2, 0.1, -3.3);
  addSmall("S16_to_F32_tenth_256KiB_x2048", 0x4000, 2, 0x40000, 4, 0.1, 0.3);
  addSmall("U8_to_F32_tenth_256KiB_x2048", 0x3000, 1, 0x40000, 4, 0.1, 0.3);
  addConversion("F64X_to_F64", 0x100800, 8, 0x100000, 8, 1.0, 0.0, 0.0, false);
  addConversion("F64_to_U8_clamped", 0x100000, 8, 0x3000, 1, 0.01, 128.0, 0.0, false);
  addStat("F32", 0x40000, 4);
  addStat("S16", 0x4000, 2);
  addStat("F32X", 0x40800, 4);
  addStat("S16X", 0x4800, 2);
  return bench::benchPairsMain(argc, argv);
}
