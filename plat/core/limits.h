// The process's limits as a desktop program meets them: descriptors (each opened source keeps
// its file open) and memory (what an open may still reserve).
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// Raises the soft descriptor limit to the hard one (no further than the kernel's own ceiling),
// as desktop programs do: the soft limit a shell hands down is meant for programs that use
// select(), which this one does not. Returns the soft limit in force afterwards (0: unknown).
uint64_t descriptorLimitRaise();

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
