// Helpers of the platform layer's tests: a started null back-end and a window procedure
// that records what it receives.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "plat/loop.h"
#include "plat/platform.h"
#include "plat/window.h"

namespace plattest {

struct Seen {
  plat::Window* win;
  uint32_t msg;
  plat::WParam w;
  plat::LParam l;
};

// Every message any window procedure of the tests receives, in order.
class Recorder {
 public:
  static Recorder& get();
  void add(const Seen& s);
  std::vector<Seen> take();
  std::vector<Seen> of(uint32_t msg);  // the recorded messages with this code, kept
  void clear();

 private:
  std::mutex mu_;
  std::vector<Seen> seen_;
};

plat::LResult recordingProc(plat::Window* win, uint32_t msg, plat::WParam w, plat::LParam l);

// Dispatches everything waiting (without blocking) and returns how many messages it took.
int drain();

class NullPlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(plat::init(plat::kBackendNull), 1);
    Recorder::get().clear();
  }
  void TearDown() override { plat::shutdown(); }
};

}  // namespace plattest
