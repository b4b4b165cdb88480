// The process's limits: the soft descriptor limit raised to the hard one, and the memory room an
// open is measured against, from the kernel's own texts.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>

#include "plat/core/limits.h"

TEST(Limits, TheSoftDescriptorLimitIsRaisedToTheHardOne) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  if (before.rlim_max != RLIM_INFINITY && before.rlim_max <= 64) GTEST_SKIP() << "the hard limit is 64 already";
  rlimit low = before;
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  const uint64_t raised = plat::descriptorLimitRaise();
  rlimit after{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
  setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_GT(after.rlim_cur, 64u);
  EXPECT_EQ(raised, static_cast<uint64_t>(after.rlim_cur));
  // The hard limit itself, unless it is unlimited (then the kernel's ceiling).
  if (before.rlim_max != RLIM_INFINITY) {
    EXPECT_EQ(after.rlim_cur, before.rlim_max);
  }
  EXPECT_EQ(after.rlim_max, before.rlim_max);
}

TEST(Limits, TheRoomIsTheLeastOfWhatTheLimitsLeaveAndWhatTheSystemHas) {
  const std::string status = "Name:\tzolk32\nVmPeak:\t  900 kB\nVmSize:\t  800 kB\nVmData:\t  300 kB\n";
  const std::string meminfo = "MemTotal:       4000 kB\nMemFree:  100 kB\nMemAvailable:   2000 kB\n";
  constexpr uint64_t kNone = plat::kMemoryNoLimit;
  constexpr uint64_t kK = 1024;
  struct Case {
    const char* name;
    std::string status, meminfo;
    uint64_t as, data;
    uint64_t bytes;
    plat::MemoryBound bound;
  };
  const Case cases[] = {
      {"no limits: the memory available", status, meminfo, kNone, kNone, 2000 * kK, plat::kMemoryAvailable},
      {"address space", status, meminfo, 1000 * kK, kNone, 200 * kK, plat::kMemoryAddressLimit},
      {"data", status, meminfo, kNone, 350 * kK, 50 * kK, plat::kMemoryDataLimit},
      {"the least of both", status, meminfo, 1000 * kK, 350 * kK, 50 * kK, plat::kMemoryDataLimit},
      {"a limit already passed leaves none", status, meminfo, 700 * kK, kNone, 0, plat::kMemoryAddressLimit},
      {"a limit above what the system has", status, meminfo, 9000 * kK, kNone, 2000 * kK, plat::kMemoryAvailable},
      // VmPeak is not VmSize, nor "MemAvailable" a word inside another line's name.
      {"only whole names count", "VmPeak:\t 10 kB\n", "XMemAvailable: 5 kB\n", 1000 * kK, kNone, kNone,
       plat::kMemoryUnbounded},
      {"nothing readable", "", "", 1000 * kK, 10 * kK, kNone, plat::kMemoryUnbounded},
  };
  for (const Case& c : cases) {
    const plat::MemoryRoom room = plat::memoryRoomOf(c.status, c.meminfo, c.as, c.data);
    EXPECT_EQ(room.bytes, c.bytes) << c.name;
    EXPECT_EQ(room.bound, c.bound) << c.name;
  }
  // The live room is bounded by something on any machine that has /proc.
  EXPECT_NE(plat::memoryRoom().bound, plat::kMemoryUnbounded);
}
