#include "support_wait.h"

#include <chrono>
#include <thread>

namespace zolktest {

bool waitUntil(const std::function<bool()>& done, int ms, int pauseMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
}

bool holdsThroughout(const std::function<bool()>& held, int ms, int pauseMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (!held()) return false;
    if (std::chrono::steady_clock::now() >= until) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
}

}  // namespace zolktest
