/*
 * Checks the CPUID wrappers. On x86-64 the instruction is present, and leaf 0 gives a vendor whose
 * 12 bytes contain no NUL. Leaf 1 reports SSE2, the extended range reaches 0x80000001, and a leaf
 * past the highest fails and zeroes the registers. Probes report MMX, SSE and SSE2 but not 3DNow
 * or flag 0; on other processors every call answers 0.
 */
#include "plat/core/cpu.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

#if defined(__x86_64__)
TEST(PlatCpu, IdentificationOnX8664) {
  EXPECT_EQ(plat::cpuidAvailable(), 1);
  plat::CpuidRegs leaf0;
  ASSERT_EQ(plat::cpuid(0, &leaf0), 1);
  EXPECT_GE(leaf0.eax, 1u);
  char vendor[13] = {};
  std::memcpy(vendor, &leaf0.ebx, 4);
  std::memcpy(vendor + 4, &leaf0.edx, 4);
  std::memcpy(vendor + 8, &leaf0.ecx, 4);
  EXPECT_EQ(std::strlen(vendor), 12u);

  plat::CpuidRegs leaf1;
  ASSERT_EQ(plat::cpuid(1, &leaf1), 1);
  EXPECT_TRUE((leaf1.edx >> 26) & 1);  // SSE2 is part of x86-64

  plat::CpuidRegs ext;
  ASSERT_EQ(plat::cpuid(0x80000000, &ext), 1);
  EXPECT_GE(ext.eax, 0x80000001u);

  // A leaf above the highest of its range answers nothing.
  plat::CpuidRegs none;
  // eax is preset to a nonzero value so the check below shows that the failed call cleared it.
  none.eax = 7;
  EXPECT_EQ(plat::cpuid(leaf0.eax + 1, &none), 0);
  EXPECT_EQ(none.eax, 0u);
}

TEST(PlatCpu, Probes) {
  EXPECT_EQ(plat::cpuProbe(plat::kCpuMmx), 1);
  EXPECT_EQ(plat::cpuProbe(plat::kCpuSse), 1);
  EXPECT_EQ(plat::cpuProbe(plat::kCpuSse2), 1);
  EXPECT_EQ(plat::cpuProbe(plat::kCpu3dNow), 0);  // never executed
  EXPECT_EQ(plat::cpuProbe(0), 0);
}
#else
TEST(PlatCpu, NoIdentificationElsewhere) {
  EXPECT_EQ(plat::cpuidAvailable(), 0);
  plat::CpuidRegs r;
  EXPECT_EQ(plat::cpuid(0, &r), 0);
  EXPECT_EQ(plat::cpuProbe(plat::kCpuSse2), 0);
}
#endif

}  // namespace
