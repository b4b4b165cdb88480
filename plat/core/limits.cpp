/*
 * Reports the process's descriptor and memory limits from getrlimit and the /proc texts, and lifts
 * the soft descriptor limit. A successful descriptorLimitRaise stores the soft limit it replaced
 * in gInherited, which descriptorLimitInherited hands back for started programs. memoryRoom reads
 * the live files and limits and passes them to memoryRoomOf, which can also be fed texts directly.
 * startLimitsNow takes one snapshot of descriptors and address space, and startLimitSpent turns
 * that snapshot into a message or "".
 */
#include "plat/core/limits.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <iterator>

namespace plat {
namespace {

// A "Name:   1234 kB" line of a /proc text, in bytes; false when the text has none.
bool procValue(const std::string& text, const char* name, uint64_t* bytes) {
  const std::string key = std::string(name) + ":";
  size_t at = 0;
  // A match counts only at the start of the text or right after a newline, so the key inside
  // another line or name is skipped and the search goes on past it.
  while ((at = text.find(key, at)) != std::string::npos) {
    if (at == 0 || text[at - 1] == '\n') break;
    at += key.size();
  }
  if (at == std::string::npos) return false;
  const char* p = text.c_str() + at + key.size();
  char* end = nullptr;
  // strtoull skips the blanks after the colon, and the trailing " kB" stops the number: "VmSize:
  // 1234 kB" gives 1234, then 1263616 bytes.
  const unsigned long long kb = std::strtoull(p, &end, 10);
  // Rejects a missing number, and any kB count whose product with 1024 would wrap.
  if (end == p || kb > UINT64_MAX / 1024) return false;
  *bytes = static_cast<uint64_t>(kb) * 1024;
  return true;
}

std::string fileText(const char* path) {
  std::ifstream in(path);
  // A file that cannot be opened gives empty text, in which procValue finds nothing.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

uint64_t softLimit(int resource) {
  rlimit r{};
  if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return kMemoryNoLimit;
  return static_cast<uint64_t>(r.rlim_cur);
}

void keepLeast(MemoryRoom& room, uint64_t bytes, MemoryBound bound) {
  // A strictly smaller value wins, so on a tie the bound taken earlier stays (address, then data,
  // then available).
  if (bytes < room.bytes) room = MemoryRoom{bytes, bound};
}

// Stays 0 until a raise goes through.
std::atomic<uint64_t> gInherited{0};

// The soft descriptor limit as a count; kDescriptorsUnknown when it cannot be read.
uint64_t descriptorSoftLimit() {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) != 0) return kDescriptorsUnknown;
  return r.rlim_cur == RLIM_INFINITY ? kDescriptorsUnknown : static_cast<uint64_t>(r.rlim_cur);
}

}  // namespace

uint64_t descriptorLimitRaise() {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) != 0) return 0;
  rlim_t want = r.rlim_max;
  // An unlimited hard limit is not a value the kernel takes for descriptors: its ceiling is.
  if (want == RLIM_INFINITY) {
    unsigned long long ceiling = 0;
    if (FILE* f = std::fopen("/proc/sys/fs/nr_open", "re")) {
      if (std::fscanf(f, "%llu", &ceiling) != 1) ceiling = 0;
      std::fclose(f);
    }
    // Without a readable ceiling nothing is raised and the current soft limit is returned.
    if (!ceiling) return static_cast<uint64_t>(r.rlim_cur);
    want = static_cast<rlim_t>(ceiling);
  }
  // An unlimited soft limit is left as it is.
  if (r.rlim_cur != RLIM_INFINITY && r.rlim_cur < want) {
    rlimit raised = r;
    raised.rlim_cur = want;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
      // Stored only when setrlimit succeeded; a later call that finds nothing to raise keeps the
      // stored value.
      gInherited.store(static_cast<uint64_t>(r.rlim_cur));
      r = raised;
    }
  }
  return static_cast<uint64_t>(r.rlim_cur);
}

uint64_t descriptorLimitInherited() { return gInherited.load(); }

uint64_t descriptorsFree() {
  const uint64_t limit = descriptorSoftLimit();
  if (limit == kDescriptorsUnknown) return kDescriptorsUnknown;
  DIR* d = opendir("/proc/self/fd");
  if (!d) {
    // Not even the listing's own descriptor was left.
    if (errno == EMFILE || errno == ENFILE) return 0;
    return kDescriptorsUnknown;
  }
  const int own = dirfd(d);
  uint64_t open = 0;
  while (const dirent* e = readdir(d)) {
    char* end = nullptr;
    // "." and ".." fail the parse (end stays at d_name) and are not counted.
    const unsigned long long fd = std::strtoull(e->d_name, &end, 10);
    // A descriptor at or above the limit (inherited, or the limit lowered since) takes no number
    // the process could still be given.
    if (end != e->d_name && !*end && static_cast<int>(fd) != own && fd < limit) ++open;
  }
  closedir(d);
  // With a limit of 1024 and 10 counted descriptors this gives 1014.
  return open < limit ? limit - open : 0;
}

bool descriptorsFreeAtLeast(uint64_t count) {
  if (!count) return true;
  const uint64_t limit = descriptorSoftLimit();
  // An unreadable or unlimited soft limit counts as enough.
  if (limit == kDescriptorsUnknown) return true;
  if (limit < count) return false;
  // fcntl takes an int, so limits above INT32_MAX skip the quick check.
  bool topFree = limit <= static_cast<uint64_t>(INT32_MAX);
  // With a limit of 1024 and a count of 16, descriptors 1008 to 1023 are probed; if all are EBADF,
  // at least 16 are free.
  for (uint64_t fd = limit - count; topFree && fd < limit; ++fd)
    topFree = fcntl(static_cast<int>(fd), F_GETFD) == -1 && errno == EBADF;
  if (topFree) return true;
  const uint64_t free = descriptorsFree();
  // An unknown count also counts as enough.
  return free == kDescriptorsUnknown || free >= count;
}

MemoryRoom memoryRoomOf(const std::string& status, const std::string& meminfo, uint64_t addressLimit,
                        uint64_t dataLimit) {
  MemoryRoom room;
  uint64_t used = 0;
  if (addressLimit != kMemoryNoLimit && procValue(status, "VmSize", &used))
    keepLeast(room, addressLimit > used ? addressLimit - used : 0, kMemoryAddressLimit);
  if (dataLimit != kMemoryNoLimit && procValue(status, "VmData", &used))
    keepLeast(room, dataLimit > used ? dataLimit - used : 0, kMemoryDataLimit);
  uint64_t available = 0;
  if (procValue(meminfo, "MemAvailable", &available)) keepLeast(room, available, kMemoryAvailable);
  return room;
}

MemoryRoom memoryRoom() {
  return memoryRoomOf(fileText("/proc/self/status"), fileText("/proc/meminfo"), softLimit(RLIMIT_AS),
                      softLimit(RLIMIT_DATA));
}

StartLimits startLimitsNow() {
  StartLimits now;
  now.descriptorLimit = descriptorSoftLimit();
  now.descriptorsFree = descriptorsFree();
  const uint64_t address = softLimit(RLIMIT_AS);
  uint64_t used = 0;
  // The address fields are filled only when both the limit and VmSize are known; otherwise
  // startLimitSpent reports no address shortage.
  if (address != kMemoryNoLimit && procValue(fileText("/proc/self/status"), "VmSize", &used)) {
    now.addressLimitKb = address / 1024;
    now.addressUsedKb = used / 1024;
  }
  return now;
}

std::string startLimitSpent(const StartLimits& limits) {
  char text[512];
  const uint64_t fds = limits.descriptorLimit, freeFds = limits.descriptorsFree;
  // Descriptors are checked first, so an address shortage is reported only when descriptors are
  // fine.
  if (fds != kDescriptorsUnknown && (fds < kStartDescriptors || (freeFds != kDescriptorsUnknown &&
                                                                 freeFds < kStartDescriptorsSpare))) {
    std::snprintf(text, sizeof text, kFmtStartDescriptorsSpent, static_cast<unsigned long long>(fds),
                  static_cast<unsigned long long>(freeFds == kDescriptorsUnknown ? 0 : freeFds),
                  static_cast<unsigned long long>(kStartDescriptors));
    return text;
  }
  const uint64_t address = limits.addressLimitKb;
  if (address == kMemoryNoLimit) return "";
  // Use beyond the limit leaves 0, not a wrapped value.
  const uint64_t left = address > limits.addressUsedKb ? address - limits.addressUsedKb : 0;
  // A limit of 500000 kB with 450000 kB used leaves 50000, under the 65536 spare, so it is
  // reported.
  if (address >= kStartAddressKb && left >= kStartAddressSpareKb) return "";
  std::snprintf(text, sizeof text, kFmtStartAddressSpent, static_cast<unsigned long long>(address),
                static_cast<unsigned long long>(left), static_cast<unsigned long long>(kStartAddressKb));
  return text;
}

const char* memoryBoundName(MemoryBound bound) {
  switch (bound) {
    case kMemoryAddressLimit:
      return "the address-space limit";
    case kMemoryDataLimit:
      return "the data limit";
    case kMemoryAvailable:
      return "the memory available";
    case kMemoryUnbounded:
      break;
  }
  return "nothing";
}

}  // namespace plat
