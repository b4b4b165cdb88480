/*
 * Starts the SDL back-end for display tests, either on the offscreen driver or on x11 inside a
 * private Xvfb whose display is exported first. Both fixtures fail the test when SDL settles on
 * another driver than the one asked for. The file also gives the tests a millisecond monotonic
 * clock and a pump that does not block. readWindow and at read a window back as tightly packed
 * RGBA, width times 4 bytes per row.
 */
#include "support_platgl.h"

#include <time.h>

#include <cstdlib>
#include <ostream>

#include "plat/gl.h"
#include "plat/loop.h"
#include "plat/platform.h"

namespace plattest {

void startSdl(const char* driver) {
  // The variables are set before plat::init so the back-end starts with them in place.
  setenv("SDL_VIDEODRIVER", driver, 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  ASSERT_EQ(plat::init(plat::kBackendSdl), 1) << "the SDL back-end did not start on " << driver;
  // The back-end can start on another driver without init failing, so only this check catches a
  // fallback.
  ASSERT_STREQ(plat::videoDriver(), driver) << "SDL fell back to another driver";
}

void OffscreenPlatform::SetUp() { startSdl("offscreen"); }
void OffscreenPlatform::TearDown() { plat::shutdown(); }

void XPlatform::SetUp() {
  xvfb_ = std::make_unique<zolktest::PrivateXvfb>();
  ASSERT_TRUE(xvfb_->start(800, 600)) << "Xvfb did not start";
  setenv("DISPLAY", xvfb_->display().c_str(), 1);
  startSdl("x11");
}

void XPlatform::TearDown() {
  plat::shutdown();
  // The platform goes first, so the display connection closes while the Xvfb still runs.
  xvfb_.reset();
}

uint32_t nowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Truncated to 32 bits, the value wraps. pumpUntil therefore compares through a signed
  // difference, which still works when the wrap falls between start and deadline.
  return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

bool pumpOnce() {
  plat::Msg m;
  bool any = false;
  while (plat::peekMessage(&m)) {
    plat::dispatchMessage(m);
    any = true;
  }
  return any;
}

std::vector<uint8_t> readWindow(plat::Window* win, bool composite) {
  int w = 0, h = 0;
  // A composited read of a child covers its top-level window, so the buffer takes that window's
  // size. For example, a 30x40 child in a 300x200 top level gets 300*200*4 = 240000 bytes.
  plat::windowClientSize(plat::windowIsChild(win) && composite ? plat::windowTopLevel(win) : win, &w, &h);
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
  EXPECT_TRUE(plat::glReadWindow(win, px.data(), composite));
  return px;
}

Pixel at(const std::vector<uint8_t>& rgba, int width, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4u;
  return Pixel{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "rgb(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << ")";
}

}  // namespace plattest
