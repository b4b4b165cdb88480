// Helpers of the toolkit's tests: a toolkit started on the null back-end, message draining and
// records of what windows receive.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "gw/gw.h"
#include "gw/key.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/platform.h"

namespace gwtest {

// Dispatches everything waiting without blocking; returns how many messages it took.
int drain();

// A key as the window procedure gets it, with the modifiers held; a held key arrives with its
// repeat count.
void key(gwWindow* win, uint32_t vk, std::initializer_list<int> mods = {}, uint32_t repeats = 0);

// The toolkit on the null back-end (windows without GL), started and stopped per test.
class NullToolkit : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A shown top-level window (or a child of parent) with a caption.
  gwWindow* openWindow(gwWindow* parent = nullptr, const char* title = "w", uint32_t style = 0);
  gwObject* gw_ = nullptr;
};

// A descriptor of a widget placed in the current group, with the class's colour and the usual
// shade word.
gWgtDesc desc(uint32_t kind, float w = -1.0f, float h = -1.0f, const char* text = nullptr);

// Key-down records a window's callback received.
struct KeyLog {
  static void attach(gwWindow* win, std::vector<gwInputEvent>* into);
};

}  // namespace gwtest
