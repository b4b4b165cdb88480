// A toolkit window on SDL's offscreen driver (asserted: a silent fallback must fail), for the
// tests that paint into it with GL and read back what they painted. Header only: the tests
// that use it link the toolkit, the shared helpers' library does not.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gw/gw.h"
#include "gw/window.h"
#include "plat/gl.h"
#include "plat/platform.h"

namespace zolktest {

// Starts the toolkit on the offscreen driver (call under ASSERT_NO_FATAL_FAILURE); *started tells
// whether gwExit is owed. For a fixture that has another base and cannot take the one below.
inline void startOffscreenToolkit(bool* started) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_NE(gwInit(nullptr), nullptr);
  *started = true;
  ASSERT_STREQ(plat::videoDriver(), "offscreen");
}

class OffscreenWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (started_) gwExit();
    started_ = false;
  }

  // Starts the toolkit on the offscreen driver (call under ASSERT_NO_FATAL_FAILURE).
  void startToolkit() { ASSERT_NO_FATAL_FAILURE(startOffscreenToolkit(&started_)); }
  // The toolkit started and a shown window of the size open, its context current (call under
  // ASSERT_NO_FATAL_FAILURE).
  void openWindow(int width, int height, const char* title) {
    if (!started_) {
      ASSERT_NO_FATAL_FAILURE(startToolkit());
    }
    win_ = gwWindowCreate(0, 0, width, height, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
    ASSERT_NE(win_, nullptr);
    ASSERT_EQ(gwWindowOpen(win_, title, kGwStyleShown), 1);
    ASSERT_TRUE(gwWindowMakeCurrent(win_));
  }
  // The window's context current with a viewport over all of it, cleared to white when asked.
  void beginPaint(bool clearWhite) {
    EXPECT_TRUE(gwWindowMakeCurrent(win_));
    glViewport(0, 0, win_->width, win_->height);
    if (clearWhite) {
      glClearColor(1, 1, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    }
  }
  // What was painted: the window's RGBA rows, top-down.
  std::vector<uint8_t> readBack() {
    glFinish();
    std::vector<uint8_t> px(size_t(win_->width) * win_->height * 4);
    EXPECT_TRUE(plat::glReadWindow(win_->hwnd, px.data()));
    return px;
  }

  gwWindow* win_ = nullptr;

 private:
  bool started_ = false;
};

}  // namespace zolktest
