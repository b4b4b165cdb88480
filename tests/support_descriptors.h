// A process with only so many descriptors left: its soft limit set so that exactly that many more
// opens go through, as a process whose sources hold the rest is.
#pragma once

#include <sys/resource.h>

namespace zolktest {

// How many descriptors the process can open now: opened until the kernel refuses (at most
// `most`), then closed again.
int opensLeft(int most = 4096);

// Lowers the soft descriptor limit until exactly `count` more opens go through, for as long as it
// lives; the limit it found is put back at the end.
class FreeDescriptors {
 public:
  explicit FreeDescriptors(int count);
  ~FreeDescriptors();
  FreeDescriptors(const FreeDescriptors&) = delete;
  FreeDescriptors& operator=(const FreeDescriptors&) = delete;
  // Whether exactly `count` were left free.
  bool set() const { return set_; }

 private:
  rlimit before_{};
  bool set_ = false;
};

}  // namespace zolktest
