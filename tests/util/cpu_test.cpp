/*
 * Checks CPU identification in two ways. __cpuDecode is fed hand-built CPUID leaves and a probe
 * callback, so the announced feature set and the subset that actually runs can be checked apart.
 * __cpuModelName is checked against a table of vendor, family and model combinations, including
 * ones that yield an empty name. On x86-64 the guarded probe and the live processor queries run
 * for real, and the six lines __cpuLogInfo writes are compared with what __cpuGetInfo reports.
 */
#include "util/cpu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plat/core/cpu.h"
#include "support_log.h"

namespace {

// Builds leaf 0 with a 12-character vendor string split in CPUID order: bytes 0–3 in ebx, 4–7 in
// edx and 8–11 in ecx. eax = 1 reports leaf 1 as the highest standard leaf. The string must have
// at least 12 bytes.
plat::CpuidRegs vendorLeaf(const char* vendor) {
  plat::CpuidRegs r;
  r.eax = 1;
  std::memcpy(&r.ebx, vendor, 4);
  std::memcpy(&r.edx, vendor + 4, 4);
  std::memcpy(&r.ecx, vendor + 8, 4);
  return r;
}

// Packs the leaf-1 eax layout: family in bits 8–11, model in bits 4–7 and stepping in bits 0–3.
// For example (15, 2, 9) gives 0xF29. A model or stepping above 15 would spill into the next
// field.
uint32_t signature(uint32_t family, uint32_t model, uint32_t stepping) { return family << 8 | model << 4 | stepping; }

// Probe callbacks: probeAll reports every feature as running, while probeNoSse2 rejects only
// kCpuSse2 so the announced and usable sets differ.
int probeAll(uint32_t) { return 1; }
int probeNoSse2(uint32_t f) { return f == kCpuSse2 ? 0 : 1; }

TEST(Cpu, DecodeFeaturesAndUsableBits) {
  CpuidLeaves regs;
  regs.leaf0 = vendorLeaf("GenuineIntel");
  regs.leaf1.eax = signature(15, 2, 9);
  // EDX bits 23, 25 and 26 of leaf 1 announce MMX, SSE and SSE2. The decode call returns the
  // announced set.
  regs.leaf1.edx = 1u << 23 | 1u << 25 | 1u << 26;
  CpuInfo info;
  EXPECT_EQ(__cpuDecode(regs, probeAll, &info), kCpuMmx | kCpuSse | kCpuSse2);
  EXPECT_STREQ(info.vendor, "GenuineIntel");
  EXPECT_STREQ(info.modelName, "INTEL Pentium-4");
  EXPECT_EQ(info.family, 15u);
  EXPECT_EQ(info.model, 2u);
  EXPECT_EQ(info.stepping, 9u);
  EXPECT_EQ(info.usable, kCpuMmx | kCpuSse | kCpuSse2);

  // Announced but faulting under the operating system: reported, not usable.
  EXPECT_EQ(__cpuDecode(regs, probeNoSse2, &info), kCpuMmx | kCpuSse | kCpuSse2);
  // features keeps the announced SSE2 bit while usable drops it; the return value stays the
  // announced set.
  EXPECT_EQ(info.features & kCpuSse2, kCpuSse2);
  EXPECT_EQ(info.usable & kCpuSse2, 0u);

  // 3DNow! only through the extended leaf; its probe runs under a guard and faults on this
  // processor (as on every one made since 2010): announced, not usable.
  regs.leaf0 = vendorLeaf("AuthenticAMD");
  regs.leaf1.eax = signature(6, 4, 2);
  // Bit 31 of the extended leaf's EDX announces 3DNow!. ext0 still reports no extended leaves, so
  // the next decode ignores this bit.
  regs.ext1.edx = 1u << 31;
  EXPECT_EQ(__cpuDecode(regs, __cpuHasFeature, &info) & kCpu3dNow, 0u);  // no extended leaves announced
  // ext0.eax is the highest extended leaf; ext1 is read only once it reaches 0x80000001.
  regs.ext0.eax = 0x80000001;
  EXPECT_EQ(__cpuDecode(regs, __cpuHasFeature, &info) & kCpu3dNow, kCpu3dNow);
  EXPECT_EQ(info.usable & kCpu3dNow, 0u);
  EXPECT_STREQ(info.modelName, "AMD ATHLON");
}

TEST(Cpu, ModelNames) {
  struct Case {
    const char* vendor;
    uint32_t family, model;
    const char* name;
  };
  // An empty expected name marks a combination the lookup does not know, such as AMD 5/4 or Intel
  // 6/8.
  const Case cases[] = {
      {"AuthenticAMD", 4, 9, "AMD Am486"},
      {"AuthenticAMD", 5, 3, "AMD K5"},
      {"AuthenticAMD", 5, 4, ""},
      {"AuthenticAMD", 5, 7, "AMD K6"},
      {"AuthenticAMD", 5, 8, "AMD K6-2"},
      {"AuthenticAMD", 5, 15, "AMD K6-3"},
      {"AuthenticAMD", 15, 1, ""},
      {"GenuineIntel", 4, 1, "INTEL 486DX"},
      {"GenuineIntel", 4, 6, ""},
      {"GenuineIntel", 4, 8, "INTEL 486DX4"},
      {"GenuineIntel", 5, 4, "INTEL Pentium-MMX"},
      {"GenuineIntel", 6, 5, "INTEL Pentium-II"},
      {"GenuineIntel", 6, 4, ""},
      {"GenuineIntel", 6, 8, ""},
      {"GenuineIntel", 15, 3, "INTEL Pentium-4-G"},
      {"CyrixInstead", 5, 2, ""},
  };
  for (const auto& c : cases) {
    // The buffer is pre-filled with "x", so an empty expected name proves the call wrote an empty
    // string and did not leave the buffer untouched.
    char name[31] = "x";
    __cpuModelName(c.family, c.model, c.vendor, name);
    EXPECT_STREQ(name, c.name) << c.vendor << " " << c.family << "/" << c.model;
  }
}

#if defined(__x86_64__)
// An instruction that faults answers 0 and the process goes on; one that runs answers 1.
TEST(Cpu, ProbesRunUnderAGuard) {
  // The faulting case runs twice around a succeeding one, which shows the guard works again after
  // a fault.
  EXPECT_EQ(plat::cpuRunGuarded([] { __asm__ volatile("ud2"); }), 0);
  EXPECT_EQ(plat::cpuRunGuarded([] { __asm__ volatile("nop"); }), 1);
  EXPECT_EQ(plat::cpuRunGuarded([] { __asm__ volatile("ud2"); }), 0);
  EXPECT_EQ(plat::cpuProbe(kCpu3dNow), 0);  // no 3DNow! here: the guarded probe faulted
  EXPECT_EQ(plat::cpuProbe(kCpuSse2), 1);
}

TEST(Cpu, ThisProcessor) {
  EXPECT_EQ(__cpuHasCpuid(), 1);
  EXPECT_EQ(__cpuHasFeature(kCpuSse2), 1);
  EXPECT_EQ(__cpuHasFeature(kCpu3dNow), 0);
  EXPECT_EQ(__cpuHasFeature(16), 1);  // not a probe: yes without a test
  CpuInfo info;
  const uint32_t f = __cpuGetInfo(&info);
  EXPECT_EQ(f & (kCpuMmx | kCpuSse | kCpuSse2), kCpuMmx | kCpuSse | kCpuSse2);
  // usable equals the announced set minus only 3DNow!, because that probe faults on this host and
  // the others run.
  EXPECT_EQ(info.usable, f & ~kCpu3dNow);
  EXPECT_EQ(std::strlen(info.vendor), 12u);
  // A null info pointer still returns the same feature word.
  EXPECT_EQ(__cpuGetInfo(nullptr), f);

  zolktest::LogCapture cap;
  __cpuLogInfo();
  const auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], std::string("Vendor Name: ") + info.vendor);
  EXPECT_EQ(lines[1], std::string("CPU Model: ") + info.modelName + ", Model " + std::to_string(info.model) +
                          ", Stepping " + std::to_string(info.stepping));
  EXPECT_EQ(lines[2], "Support for MMX: Y");
  EXPECT_EQ(lines[3], "Support for SSE: Y");
  EXPECT_EQ(lines[4], "Support for SSE2: Y");
  // The 3DNow! line follows the announced bit in f, not the usable set.
  EXPECT_EQ(lines[5], std::string("Support for 3DNOW: ") + ((f & kCpu3dNow) ? "Y" : "N"));
}
#endif

}  // namespace
