#include "plat/background.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "plat/backend.h"

namespace plat {
namespace {

std::mutex gLock;
std::atomic<bool> gStopping{false};

// Never destroyed: a process that ends without the join (a test, a tool) must not meet a
// joinable thread in a destructor, which ends the process with std::terminate.
std::vector<std::thread>& threads() {
  static auto* all = new std::vector<std::thread>;
  return *all;
}

}  // namespace

bool backgroundStart(std::function<void()> work) {
  std::lock_guard<std::mutex> g(gLock);
  try {
    threads().emplace_back(std::move(work));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool backgroundStopping() { return gStopping.load(); }

void backgroundJoin() {
  std::vector<std::thread> running;
  {
    std::lock_guard<std::mutex> g(gLock);
    running.swap(threads());
  }
  gStopping.store(true);
  for (std::thread& t : running) {
    if (!t.joinable()) continue;
    if (t.get_id() != std::this_thread::get_id()) {
      t.join();
      continue;
    }
    // The work's own thread cannot wait for itself: it is ending, and the next join takes it.
    std::lock_guard<std::mutex> g(gLock);
    threads().push_back(std::move(t));
  }
  // Periodic timers stopped without waiting end too: the program ends after this.
  detail::periodicJoinEnding();
  gStopping.store(false);
}

}  // namespace plat
