#include "support_descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace zolktest {

namespace {

// The descriptors open now, the listing's own left out.
int openNow() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return -1;
  int n = 0;
  while (const dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n - 1;
}

}  // namespace

int opensLeft(int most) {
  std::vector<int> fds;
  for (int fd; static_cast<int>(fds.size()) < most && (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
    fds.push_back(fd);
  for (int fd : fds) close(fd);
  return static_cast<int>(fds.size());
}

FreeDescriptors::FreeDescriptors(int count) {
  if (getrlimit(RLIMIT_NOFILE, &before_) != 0) return;
  const int open = openNow();
  if (open < 0) return;
  // A descriptor held above the limit takes no number below it: the count is what opens say,
  // and the limit is moved by what it misses.
  rlim_t limit = static_cast<rlim_t>(open + count);
  for (int tries = 0; tries < 4 && !set_; ++tries) {
    if (before_.rlim_max != RLIM_INFINITY && limit > before_.rlim_max) return;
    rlimit r = before_;
    r.rlim_cur = limit;
    if (setrlimit(RLIMIT_NOFILE, &r) != 0) return;
    const int left = opensLeft(count + 64);
    set_ = left == count;
    limit = static_cast<rlim_t>(static_cast<long long>(limit) + count - left);
  }
}

FreeDescriptors::~FreeDescriptors() { setrlimit(RLIMIT_NOFILE, &before_); }

}  // namespace zolktest
