// Helpers of the toolkit's tests: a toolkit started on the null back-end, message draining and
// records of what windows receive.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "gw/gw.h"
#include "gw/key.h"
#include "gw/window.h"
#include "plat/platform.h"

namespace gwtest {

// Dispatches everything waiting without blocking; returns how many messages it took.
int drain();

// The toolkit on the null back-end (windows without GL), started and stopped per test.
class NullToolkit : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A shown top-level window (or a child of parent) with a caption.
  gwWindow* openWindow(gwWindow* parent = nullptr, const char* title = "w", uint32_t style = 0);
  gwObject* gw_ = nullptr;
};

// Key-down records a window's callback received.
struct KeyLog {
  static void attach(gwWindow* win, std::vector<gwKeyRecord>* into);
};

}  // namespace gwtest
