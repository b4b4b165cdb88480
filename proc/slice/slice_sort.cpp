// Sorting the gathered samples: a radix sort on the samples' bit patterns for large counts
// (11-bit digits, passes whose digit is the same for every sample left out), the library sort
// for small ones or when its buffer cannot be had. NaN never reaches it.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "proc/slice/slice_stat.h"
#include "util/block.h"

namespace {

constexpr size_t kRadixFrom = 4096;
constexpr int kDigitBits = 11;
constexpr int kDigits = 6;  // 66 bits cover the 64 of a double
constexpr uint32_t kBuckets = 1u << kDigitBits;

// Doubles as unsigned keys in the same order: negatives flipped whole, positives their sign set.
inline uint64_t encode(double d) {
  uint64_t u;
  std::memcpy(&u, &d, 8);
  return (u >> 63) ? ~u : (u | 0x8000000000000000ull);
}
inline double decode(uint64_t u) {
  u = (u >> 63) ? (u & 0x7fffffffffffffffull) : ~u;
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}
inline uint64_t load(const double* p) {
  uint64_t u;
  std::memcpy(&u, p, 8);
  return u;
}
inline void store(double* p, uint64_t u) { std::memcpy(p, &u, 8); }

bool reserveScratch(SliceStatWork* w, uint64_t n) {
  if (w->scratch && n <= w->scratchCap) return true;
  if (n > kBlockMaxBytes / sizeof(double)) return false;
  void* p = std::malloc(static_cast<size_t>(n) * sizeof(double));
  if (!p) return false;
  std::free(w->scratch);
  w->scratch = static_cast<double*>(p);
  w->scratchCap = n;
  return true;
}

}  // namespace

void __stat_Sort(double* v, uint64_t n, SliceStatWork* w) {
  if (n < kRadixFrom || !reserveScratch(w, n)) {
    std::sort(v, v + n);
    return;
  }
  static thread_local uint32_t count[kDigits][kBuckets];
  std::memset(count, 0, sizeof count);
  for (uint64_t i = 0; i < n; ++i) {
    const uint64_t k = encode(v[i]);
    store(v + i, k);
    for (int d = 0; d < kDigits; ++d) ++count[d][(k >> (d * kDigitBits)) & (kBuckets - 1)];
  }
  double* src = v;
  double* dst = w->scratch;
  for (int d = 0; d < kDigits; ++d) {
    uint32_t* c = count[d];
    const int shift = d * kDigitBits;
    if (c[(load(src) >> shift) & (kBuckets - 1)] == n) continue;  // one digit for all: nothing moves
    uint64_t sum = 0;
    for (uint32_t b = 0; b < kBuckets; ++b) {
      const uint32_t here = c[b];
      c[b] = static_cast<uint32_t>(sum);
      sum += here;
    }
    for (uint64_t i = 0; i < n; ++i) {
      const uint64_t k = load(src + i);
      store(dst + c[(k >> shift) & (kBuckets - 1)]++, k);
    }
    std::swap(src, dst);
  }
  if (src != v)
    for (uint64_t i = 0; i < n; ++i) v[i] = decode(load(src + i));
  else
    for (uint64_t i = 0; i < n; ++i) v[i] = decode(load(v + i));
}
