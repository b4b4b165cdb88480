// The heap advised for huge pages: large buffers land in the advised range.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "util/heap.h"

namespace {

// The smaps flags ("VmFlags:") of the mapping holding address p, or "" when none holds it.
[[maybe_unused]] std::string flagsAt(const void* p) {
  const auto at = reinterpret_cast<uintptr_t>(p);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    const std::string first = line.substr(0, line.find(' '));
    unsigned long lo = 0, hi = 0;
    if (first.find(':') == std::string::npos && std::sscanf(first.c_str(), "%lx-%lx", &lo, &hi) == 2) {
      inside = at >= lo && at < hi;
      continue;
    }
    if (inside && line.rfind("VmFlags:", 0) == 0) return line;
  }
  return "";
}

TEST(Heap, LargeBuffersComeFromTheAdvisedHeap) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__GLIBC__)
  GTEST_SKIP() << "no heap of glibc's to advise";
#else
  std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
  if (!thp) GTEST_SKIP() << "the kernel has no transparent huge pages";
  ASSERT_TRUE(HeapUseHugePages());
  // A window-sized texture: above glibc's first threshold, so it would have had a mapping of
  // its own.
  void* texture = std::malloc(size_t{3} << 20);
  ASSERT_NE(texture, nullptr);
  const std::string flags = flagsAt(static_cast<char*>(texture) + (size_t{2} << 20));
  EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
  // The heap's upper part keeps small pages: its end lies well past the advised 20 MiB.
  void* far = std::malloc(size_t{24} << 20);
  ASSERT_NE(far, nullptr);
  const std::string farFlags = flagsAt(static_cast<char*>(far) + (size_t{23} << 20));
  std::free(far);
  std::free(texture);
  EXPECT_NE(farFlags, "");
  EXPECT_EQ(farFlags.find(" hg"), std::string::npos) << farFlags;
#endif
}

}  // namespace
