// Helpers of the platform layer's display tests: the SDL back-end on the offscreen driver
// or on a private Xvfb, with the driver asserted.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plat/window.h"
#include "support_xvfb.h"

namespace plattest {

// Sets the environment for the SDL driver and starts the back-end; the test fails when
// SDL picked another driver than the one asked for.
void startSdl(const char* driver);

class OffscreenPlatform : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

class XPlatform : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<zolktest::PrivateXvfb> xvfb_;
};

// Dispatches messages until pred() holds or the time runs out.
template <typename Pred>
bool pumpUntil(Pred pred, int timeoutMs = 5000);

bool pumpOnce();  // dispatches what is waiting; false when nothing was
uint32_t nowMs();

// One RGBA pixel of a picture read with glReadWindow.
struct Pixel {
  uint8_t r, g, b, a;
  bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::vector<uint8_t> readWindow(plat::Window* win, bool composite);
Pixel at(const std::vector<uint8_t>& rgba, int width, int x, int y);
std::ostream& operator<<(std::ostream& os, const Pixel& p);

template <typename Pred>
bool pumpUntil(Pred pred, int timeoutMs) {
  const uint32_t end = nowMs() + static_cast<uint32_t>(timeoutMs);
  while (!pred()) {
    if (static_cast<int32_t>(nowMs() - end) > 0) return false;
    if (!pumpOnce()) {
      struct timespec ts {0, 2000000};
      nanosleep(&ts, nullptr);
    }
  }
  return true;
}

}  // namespace plattest
