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

}  // namespace plat
