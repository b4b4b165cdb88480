#include "util/slots.h"

#include <algorithm>
#include <atomic>

namespace slots {
namespace {
// Filled while the program's statics start, read afterwards; a fixed store keeps it usable
// before any other static is built.
constexpr size_t kMaxLogging = 1024;
constinit AnyFn gLogging[kMaxLogging] = {};
constinit std::atomic<size_t> gCount{0};
}  // namespace

bool detail::noteLogging(AnyFn fn) {
  const size_t at = gCount.fetch_add(1);
  if (at < kMaxLogging) gLogging[at] = fn;
  return true;
}

bool logs(AnyFn fn) {
  const size_t n = std::min(gCount.load(), kMaxLogging);
  for (size_t i = 0; i < n; ++i)
    if (gLogging[i] == fn) return true;
  return false;
}

}  // namespace slots
