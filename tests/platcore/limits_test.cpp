// The process's limits: the soft descriptor limit raised to the hard one, and the memory room an
// open is measured against, from the kernel's own texts.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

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

namespace {

// The descriptors open now, counted without the library (the listing's own left out).
uint64_t openNow() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return 0;
  uint64_t n = 0;
  while (const dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n - 1;
}

// How many more descriptors the process can open now: opened until the kernel refuses, then closed.
uint64_t opensLeft() {
  std::vector<int> fds;
  for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fds.push_back(fd);
  for (int fd : fds) close(fd);
  return fds.size();
}

}  // namespace

// What is free is what the process can still open: the soft limit less the descriptors open below
// it, whichever numbers they hold: one high up (the top numbers taken), one above the limit
// (inherited, or the limit lowered since), and none at all.
TEST(Limits, TheFreeDescriptorsAreWhatTheProcessCanStillOpen) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  const uint64_t open = openNow();
  if (before.rlim_max != RLIM_INFINITY && before.rlim_max < open + 40) GTEST_SKIP() << "the hard limit is too low";
  struct Case {
    const char* name;
    uint64_t limit;                // the soft limit set
    std::vector<uint64_t> placed;  // descriptors put at these numbers before it is set
  };
  const Case cases[] = {
      {"some above the open ones", open + 10, {}},
      {"the last number taken", open + 10, {open + 9}},
      {"one taken above the limit", open + 10, {open + 20}},
      {"the limit at the open ones", open, {}},
      {"the limit below them", open > 2 ? open - 2 : 0, {}},
  };
  for (const Case& c : cases) {
    std::vector<int> placed;
    for (uint64_t at : c.placed) placed.push_back(dup2(0, static_cast<int>(at)));
    rlimit r = before;
    r.rlim_cur = static_cast<rlim_t>(c.limit);
    const bool set = setrlimit(RLIMIT_NOFILE, &r) == 0;
    const uint64_t free = plat::descriptorsFree();
    const uint64_t left = opensLeft();
    const bool all = plat::descriptorsFreeAtLeast(left);
    const bool more = plat::descriptorsFreeAtLeast(left + 1);
    setrlimit(RLIMIT_NOFILE, &before);
    for (int fd : placed) close(fd);
    ASSERT_TRUE(set) << c.name;
    EXPECT_EQ(free, left) << c.name;
    EXPECT_TRUE(all) << c.name;
    EXPECT_FALSE(more) << c.name;
  }
  // Far from the limit the top numbers answer alone, and a count no limit allows is never free.
  EXPECT_TRUE(plat::descriptorsFreeAtLeast(16));
  EXPECT_FALSE(plat::descriptorsFreeAtLeast(UINT64_MAX - 1));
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

// A start that could not open its display or GL names the limit it may have run out of: one
// below what a start needs, or one with less than a little left whatever its value; descriptors
// first. Limits that leave enough, or none at all, name nothing.
TEST(Limits, AStartShortOfDescriptorsOrAddressSpaceNamesTheLimit) {
  constexpr uint64_t kUnknown = plat::kDescriptorsUnknown, kNone = plat::kMemoryNoLimit;
  const std::string needsFds = "; a start with its display needs at least 16";
  const std::string needsAddress = " kB free); a start with its display and OpenGL needs at least 400000 kB";
  struct Case {
    const char* name;
    plat::StartLimits limits;
    std::string said;
  };
  const Case cases[] = {
      {"roomy", {1024, 1000, kNone, 500000}, ""},
      {"nothing known", {kUnknown, kUnknown, kNone, 0}, ""},
      {"few descriptors", {7, 1, kNone, 0}, "the limit of open files is nearly spent (ulimit -n 7, 1 free)" + needsFds},
      {"a limit just below the need", {15, 10, kNone, 0},
       "the limit of open files is nearly spent (ulimit -n 15, 10 free)" + needsFds},
      {"a limit that suffices", {16, 10, kNone, 0}, ""},
      {"a large limit nearly all taken", {4096, 3, kNone, 0},
       "the limit of open files is nearly spent (ulimit -n 4096, 3 free)" + needsFds},
      {"a large limit with just enough left", {4096, 4, kNone, 0}, ""},
      {"little address space", {1024, 1000, 300000, 280000},
       "the address-space limit is nearly spent (ulimit -v 300000, 20000" + needsAddress},
      {"an address limit already passed", {1024, 1000, 300000, 310000},
       "the address-space limit is nearly spent (ulimit -v 300000, 0" + needsAddress},
      {"an address limit that suffices", {1024, 1000, 400000, 300000}, ""},
      {"a large address limit nearly all taken", {1024, 1000, 2000000, 1950000},
       "the address-space limit is nearly spent (ulimit -v 2000000, 50000" + needsAddress},
      {"both: descriptors first", {7, 1, 300000, 280000},
       "the limit of open files is nearly spent (ulimit -n 7, 1 free)" + needsFds},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::startLimitSpent(c.limits), c.said) << c.name;
  // This process is far from both.
  EXPECT_EQ(plat::startLimitSpent(plat::startLimitsNow()), "");
}
