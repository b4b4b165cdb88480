// The draw tests' window: the toolkit on SDL's offscreen driver (asserted: a silent fallback
// must fail) with the program's GUI up, toolkit windows opened on demand, and what a window
// paints read back. Header only: the tests that use it link the program's shell, the shared
// helpers' library does not.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/app.h"
#include "gw/window.h"
#include "plat/gl.h"
#include "support_glwindow.h"

namespace zolktest {

class AppWindowTest : public OffscreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startToolkit());
    AppGuiRunning = 1;
  }
  void TearDown() override {
    release();
    AppGuiRunning = 0;
    OffscreenWindowTest::TearDown();
  }
  // What has to go while the toolkit is still up (the cells and boards that paint).
  virtual void release() {}

  // A shown toolkit window of the size; null when it could not be opened.
  static gwWindow* openShown(int width, int height, const char* title) {
    gwWindow* win = gwWindowCreate(0, 0, width, height, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
    if (!win || gwWindowOpen(win, title, kGwStyleShown) != 1) return nullptr;
    return win;
  }
  // The window painted as the program paints it, read back: its RGBA rows, top-down.
  static std::vector<uint8_t> painted(gwWindow* win) {
    std::vector<uint8_t> px(size_t(win->width) * win->height * 4);
    EXPECT_TRUE(gwWindowMakeCurrent(win));
    gwWindowPaint(win);
    EXPECT_TRUE(plat::glReadWindow(win->hwnd, px.data()));
    return px;
  }
};

}  // namespace zolktest
