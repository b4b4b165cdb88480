// The process's limits as a desktop program meets them: descriptors (each opened source keeps
// its file open) and memory (what an open may still reserve).
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// Raises the soft descriptor limit to the hard one (no further than the kernel's own ceiling),
// as desktop programs do: the soft limit a shell hands down is meant for programs that use
// select(), which this one does not. Returns the soft limit in force afterwards (0: unknown).
// The soft limit it found is kept for the programs this one starts (descriptorLimitInherited).
uint64_t descriptorLimitRaise();
// The soft descriptor limit the process had before descriptorLimitRaise raised it, which the
// programs it starts get back: the raise is this program's own. 0 when nothing was raised.
uint64_t descriptorLimitInherited();

// The descriptor numbers below the soft limit that are free now (the kernel gives out the lowest
// free one, so these are what the process can still open). kDescriptorsUnknown when neither the
// limit nor the open ones can be read.
constexpr uint64_t kDescriptorsUnknown = UINT64_MAX;
uint64_t descriptorsFree();
// Whether at least `count` are free: the top `count` numbers below the limit are looked at first,
// which answers at once for a process far from its limit; only then are the open ones counted.
bool descriptorsFreeAtLeast(uint64_t count);

// What bounds the memory the process may still reserve.
enum MemoryBound : int {
  kMemoryUnbounded = 0,     // nothing could be read: room is the largest value
  kMemoryAddressLimit,      // the address-space limit (ulimit -v) beside what the process maps
  kMemoryDataLimit,         // the data limit (ulimit -d) beside the process's data
  kMemoryAvailable,         // the memory the system has available
};
constexpr uint64_t kMemoryNoLimit = UINT64_MAX;

struct MemoryRoom {
  uint64_t bytes = kMemoryNoLimit;
  MemoryBound bound = kMemoryUnbounded;
};

// The room left now: the least of what the process's limits leave and what the system has.
MemoryRoom memoryRoom();
// The same from the texts of /proc/self/status and /proc/meminfo and the soft limits in bytes
// (kMemoryNoLimit: none). A value the texts lack bounds nothing.
MemoryRoom memoryRoomOf(const std::string& status, const std::string& meminfo, uint64_t addressLimit,
                        uint64_t dataLimit);
// The bound in words for a message ("the address-space limit", ...).
const char* memoryBoundName(MemoryBound bound);

// What a start with its display and OpenGL context takes: descriptors in all (the standard
// streams, the log, the instance slot and its hand-over, the X connection, the GL driver's files)
// and address space (the driver's libraries, a software renderer's threads). A little more than a
// start under Xvfb with Mesa's llvmpipe on eight cores took (11 descriptors, 360000 kB).
constexpr uint64_t kStartDescriptors = 16;
constexpr uint64_t kStartAddressKb = 400000;
// Less than this left counts as spent whatever the limit: a driver that needs more than the
// figures above ran out of it.
constexpr uint64_t kStartDescriptorsSpare = 4;
constexpr uint64_t kStartAddressSpareKb = 65536;

constexpr const char* kFmtStartDescriptorsSpent =
    "the limit of open files is nearly spent (ulimit -n %llu, %llu free); a start with its display needs at least %llu";
constexpr const char* kFmtStartAddressSpent =
    "the address-space limit is nearly spent (ulimit -v %llu, %llu kB free); a start with its display and OpenGL "
    "needs at least %llu kB";

// The process's descriptor and address-space limits and what is left of them.
struct StartLimits {
  uint64_t descriptorLimit = kDescriptorsUnknown;  // the soft limit
  uint64_t descriptorsFree = kDescriptorsUnknown;
  uint64_t addressLimitKb = kMemoryNoLimit;        // the soft limit (ulimit -v)
  uint64_t addressUsedKb = 0;                      // what the process maps (VmSize)
};
StartLimits startLimitsNow();
// Which limit a start that could not open its display or GL may have run out of: the limit in
// words with its value, what is left and what the start needs; "" when neither is short.
std::string startLimitSpent(const StartLimits& limits);

}  // namespace plat
