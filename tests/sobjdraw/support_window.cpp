/*
 * Paints into an offscreen SDL window and reads the result back for the object drawing tests.
 * SetUp forces the offscreen driver and makes the GL context current. The tests then call
 * projection and clear, run the painters, and check the frame with picture, at and count.
 * expectStateBack checks the GL state each painter must restore, and save writes a frame to a PPM
 * file for viewing.
 */
#include "support_window.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gw/window.h"
#include "plat/gl.h"
#include "plat/platform.h"
#include "plat/window.h"

namespace sobjdrawtest {

namespace {

// Passes every message to the platform's default procedure, so the window reacts to nothing
// itself.
plat::LResult quietProc(plat::Window* w, uint32_t m, plat::WParam wp, plat::LParam lp) {
  return plat::defWindowProc(w, m, wp, lp);
}

}  // namespace

void WindowGl::SetUp() {
  // Set before plat::init so that SDL reads it when choosing a driver.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_EQ(plat::init(plat::kBackendSdl), 1);
  // Compares the driver's name, so a silent fallback to another driver fails the test.
  ASSERT_STREQ(plat::videoDriver(), "offscreen") << "SDL fell back to another driver";
  win_ = plat::windowCreate(nullptr, "sobjdraw", 0, 0, kW, kH, plat::kWinVisible, quietProc, nullptr);
  ASSERT_NE(win_, nullptr);
  ASSERT_TRUE(plat::glMakeCurrent(win_));
  glViewport(0, 0, kW, kH);
  // A zeroed toolkit window record for the widgets' window field; TearDown frees it.
  window_ = static_cast<gwWindow*>(std::calloc(1, sizeof(gwWindow)));
}

void WindowGl::TearDown() {
  std::free(window_);
  window_ = nullptr;
  plat::shutdown();
}

void WindowGl::projection() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Top 0 and bottom kH flip y, so window pixel (0, 0) is the top-left corner.
  glOrtho(0, kW, kH, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void WindowGl::clear() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

std::vector<uint8_t> WindowGl::picture() {
  // Waits for the GL commands to finish before the read.
  glFinish();
  std::vector<uint8_t> px(size_t(kW) * kH * 4);
  EXPECT_TRUE(plat::glReadWindow(win_, px.data()));
  return px;
}

RGB WindowGl::at(const std::vector<uint8_t>& px, int x, int y) {
  // Four bytes per RGBA pixel: (30, 19) starts at (19 * 256 + 30) * 4 = 19576.
  const uint8_t* p = &px[(size_t(y) * kW + x) * 4];
  return {p[0], p[1], p[2]};
}

int WindowGl::count(const std::vector<uint8_t>& px, RGB c, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const RGB p = at(px, x, y);
      // A channel of 201 still matches a wanted 200.
      if (std::abs(p.r - c.r) <= 1 && std::abs(p.g - c.g) <= 1 && std::abs(p.b - c.b) <= 1) ++n;
    }
  }
  return n;
}

void WindowGl::expectStateBack(const char* what) {
  GLint poly[2];
  glGetIntegerv(GL_POLYGON_MODE, poly);
  EXPECT_EQ(poly[0], GL_FILL) << what;
  EXPECT_FALSE(glIsEnabled(GL_BLEND)) << what;
  EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE)) << what;
  for (GLenum p : {GL_CLIP_PLANE0, GL_CLIP_PLANE1, GL_CLIP_PLANE2, GL_CLIP_PLANE3}) EXPECT_FALSE(glIsEnabled(p)) << what;
  GLfloat size = 0;
  glGetFloatv(GL_POINT_SIZE, &size);
  EXPECT_EQ(size, 1.0f) << what;
}

void WindowGl::save(const char* name) {
  const std::vector<uint8_t> px = picture();
  const std::string path = std::string(ZOLK_BINARY_DIR) + "/" + name;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fprintf(f, "P6 %d %d 255\n", kW, kH);
    // Writes three of each four bytes, so alpha is dropped as P6 needs; nothing is written if the
    // file can't be opened.
    for (size_t i = 0; i < px.size(); i += 4) std::fwrite(&px[i], 1, 3, f);
    std::fclose(f);
  }
}

}  // namespace sobjdrawtest
