/*
 * Identifies the processor: __cpuGetInfo reads leaves 0 and 1, the extended maximum, and leaf
 * 0x80000001 when that maximum reaches it. __cpuDecode then turns the registers into announced
 * feature bits, vendor, signature fields and a model name. The probe passed to the decoder decides
 * which announced features also execute. __cpuLogInfo logs the outcome of one such call.
 */
#include "util/cpu.h"

#include <cstring>

#include "util/log.h"

namespace {

struct ModelRow {
  const char* vendor;
  uint32_t family, modelLo, modelHi;
  const char* name;
};

// First matching row wins; a combination without a row has no name.
constexpr ModelRow kModels[] = {
    {"AuthenticAMD", 4, 0, 15, "AMD Am486"},
    {"AuthenticAMD", 5, 0, 3, "AMD K5"},
    {"AuthenticAMD", 5, 6, 7, "AMD K6"},
    {"AuthenticAMD", 5, 8, 8, "AMD K6-2"},
    {"AuthenticAMD", 5, 9, 15, "AMD K6-3"},
    {"AuthenticAMD", 6, 0, 15, "AMD ATHLON"},
    {"GenuineIntel", 4, 0, 1, "INTEL 486DX"},
    {"GenuineIntel", 4, 2, 2, "INTEL 486SX"},
    {"GenuineIntel", 4, 3, 3, "INTEL 486DX2"},
    {"GenuineIntel", 4, 4, 4, "INTEL 486SL"},
    {"GenuineIntel", 4, 5, 5, "INTEL 486SX2"},
    {"GenuineIntel", 4, 7, 7, "INTEL 486DX2E"},
    {"GenuineIntel", 4, 8, 8, "INTEL 486DX4"},
    {"GenuineIntel", 5, 1, 3, "INTEL Pentium"},
    {"GenuineIntel", 5, 4, 4, "INTEL Pentium-MMX"},
    {"GenuineIntel", 6, 1, 1, "INTEL Pentium-Pro"},
    {"GenuineIntel", 6, 3, 3, "INTEL Pentium-II"},
    {"GenuineIntel", 6, 5, 5, "INTEL Pentium-II"},
    {"GenuineIntel", 6, 6, 6, "INTEL Celeron"},
    {"GenuineIntel", 6, 7, 7, "INTEL Pentium-III"},
    {"GenuineIntel", 15, 1, 2, "INTEL Pentium-4"},
    {"GenuineIntel", 15, 0, 15, "INTEL Pentium-4-G"},
};

// Leaf 1 EDX bits and the feature bit each announces.
struct FeatureBit {
  uint32_t edxBit;
  uint32_t feature;
};
constexpr FeatureBit kLeaf1Features[] = {{23, kCpuMmx}, {25, kCpuSse}, {26, kCpuSse2}};
constexpr uint32_t kExt3dNowBit = 31;
constexpr uint32_t kExtFeatureLeaf = 0x80000001;

constexpr uint32_t kAllFeatures[] = {kCpuMmx, kCpuSse, kCpuSse2, kCpu3dNow};

constexpr const char* kSupportPrefix = "Support for ";

}  // namespace

int __cpuHasCpuid() { return plat::cpuidAvailable(); }

int __cpuHasFeature(uint32_t feature) {
  switch (feature) {
    case kCpuMmx:
    case kCpuSse:
    case kCpuSse2:
    case kCpu3dNow:
      return plat::cpuProbe(feature);
    default:
      return 1;
  }
}

void __cpuModelName(uint32_t family, uint32_t model, const char* vendor, char* out) {
  if (!out) return;
  out[0] = '\0';
  if (!vendor) return;
  // The order of kModels decides: Intel family 15 model 1 meets the Pentium-4 row before the 0-15
  // row, while model 3 falls to Pentium-4-G. Names reach 17 characters, within the 31 that out
  // holds.
  for (const auto& row : kModels)
    if (family == row.family && model >= row.modelLo && model <= row.modelHi && std::strcmp(vendor, row.vendor) == 0) {
      std::strcpy(out, row.name);
      return;
    }
}

uint32_t __cpuDecode(const CpuidLeaves& regs, CpuProbeFn probe, CpuInfo* info) {
  uint32_t features = 0;
  for (const auto& f : kLeaf1Features)
    if ((regs.leaf1.edx >> f.edxBit) & 1) features |= f.feature;
  // ext1 is read only when leaf 0x80000000 reports the extended leaf, which matches __cpuGetInfo,
  // since it fills ext1 only then.
  if (regs.ext0.eax >= kExtFeatureLeaf && ((regs.ext1.edx >> kExt3dNowBit) & 1)) features |= kCpu3dNow;
  if (!info) return features;

  // Zeroing first terminates vendor after its 12 copied bytes and starts usable empty.
  std::memset(info, 0, sizeof *info);
  std::memcpy(info->vendor, &regs.leaf0.ebx, 4);
  std::memcpy(info->vendor + 4, &regs.leaf0.edx, 4);
  std::memcpy(info->vendor + 8, &regs.leaf0.ecx, 4);
  // Only the 4-bit fields are taken, with no extended family or model: EAX 0x673 gives stepping 3,
  // model 7 and family 6, which is Pentium-III for GenuineIntel.
  info->stepping = regs.leaf1.eax & 0xF;
  info->model = (regs.leaf1.eax >> 4) & 0xF;
  info->family = (regs.leaf1.eax >> 8) & 0xF;
  info->features = features;
  for (uint32_t f : kAllFeatures)
    if ((features & f) && probe && probe(f)) info->usable |= f;
  __cpuModelName(info->family, info->model, info->vendor, info->modelName);
  return features;
}

uint32_t __cpuGetInfo(CpuInfo* info) {
  if (!plat::cpuidAvailable()) {
    if (info) std::memset(info, 0, sizeof *info);
    return 0;
  }
  CpuidLeaves regs;
  plat::cpuid(0, &regs.leaf0);
  plat::cpuid(1, &regs.leaf1);
  plat::cpuid(0x80000000, &regs.ext0);
  if (regs.ext0.eax >= kExtFeatureLeaf) plat::cpuid(kExtFeatureLeaf, &regs.ext1);
  return __cpuDecode(regs, __cpuHasFeature, info);
}

void __cpuLogInfo() {
  CpuInfo ci;
  __cpuGetInfo(&ci);
  // The lines report announced bits, not usable ones. Without identification info is zeroed, so
  // the names print empty and every feature prints N.
  auto yn = [&](uint32_t f) { return (ci.features & f) ? 'Y' : 'N'; };
  __clibLog("Vendor Name: %s", ci.vendor);
  __clibLog("CPU Model: %s, Model %d, Stepping %d", ci.modelName, static_cast<int>(ci.model),
            static_cast<int>(ci.stepping));
  __clibLog("%sMMX: %c", kSupportPrefix, yn(kCpuMmx));
  __clibLog("%sSSE: %c", kSupportPrefix, yn(kCpuSse));
  __clibLog("%sSSE2: %c", kSupportPrefix, yn(kCpuSse2));
  __clibLog("%s3DNOW: %c", kSupportPrefix, yn(kCpu3dNow));
}
