#include "plat/background.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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
    // The work's own thread cannot wait for itself; it is ending anyway.
    if (t.get_id() == std::this_thread::get_id())
      t.detach();
    else
      t.join();
  }
  gStopping.store(false);
}

}  // namespace plat
