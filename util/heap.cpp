#include "util/heap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cstdint>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = false;  // the sanitizer's allocator has no heap to advise
#else
constexpr bool kOwnAllocator = true;
#endif

// The main heap's range, from the process's own map.
bool heapRange(uintptr_t* lo, uintptr_t* hi) {
  FILE* f = std::fopen("/proc/self/maps", "re");
  if (!f) return false;
  char line[512];
  bool found = false;
  while (!found && std::fgets(line, sizeof line, f)) {
    if (!std::strstr(line, "[heap]")) continue;
    unsigned long a = 0, b = 0;
    found = std::sscanf(line, "%lx-%lx", &a, &b) == 2 && a < b;
    *lo = a;
    *hi = b;
  }
  std::fclose(f);
  return found;
}

}  // namespace

bool HeapUseHugePages() {
#if defined(__GLIBC__)
  if (!kOwnAllocator) return false;
  constexpr size_t kMiB = size_t{1} << 20;
  constexpr uintptr_t kHuge = 2 * kMiB;
  constexpr uintptr_t kAdvised = 20 * kMiB;
  // 32 MiB is the largest threshold glibc takes; the heap grows by the primed block at once and
  // keeps it while the trim threshold is above it.
  if (!mallopt(M_MMAP_THRESHOLD, 32 * kMiB) || !mallopt(M_TRIM_THRESHOLD, 1024 * kMiB)) return false;
  {
    void* volatile block = std::malloc(30 * kMiB);
    std::free(block);
  }
  mallopt(M_TRIM_THRESHOLD, 64 * kMiB);
  uintptr_t lo = 0, hi = 0;
  if (!heapRange(&lo, &hi)) return false;
  const uintptr_t from = (lo + kHuge - 1) & ~(kHuge - 1);
  if (hi < from + kHuge) return false;
  // Only the part the start fills densely: higher up, buffers are sparser (made, dropped, partly
  // touched) and a huge page would make all of each 2 MiB resident for a few pages used.
  const uintptr_t to = std::min(hi, from + kAdvised);
  return madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0;
#else
  return false;
#endif
}

bool HeapFitAddressLimit() {
#if defined(__GLIBC__)
  if (!kOwnAllocator) return false;
  rlimit r{};
  if (getrlimit(RLIMIT_AS, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return false;
  // One arena beside the main one: a thread that finds both busy waits a moment, which costs
  // less than the driver failing for want of address space.
  constexpr int kArenas = 2;
  return mallopt(M_ARENA_MAX, kArenas) == 1;
#else
  return false;
#endif
}
