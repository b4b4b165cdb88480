// The offscreen window the object drawing tests paint into: SDL's offscreen driver (asserted),
// a kW x kH window with its GL context current, a toolkit window record for the widgets, a
// projection of window pixels from the top-left corner, and reads of the picture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

struct gwWindow;
namespace plat {
struct Window;
}

namespace sobjdrawtest {

constexpr int kW = 256, kH = 128;

struct RGB {
  int r, g, b;
};

class WindowGl : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Window pixels from the top-left corner, y downwards; the model-view matrix reset.
  static void projection();
  static void clear();
  std::vector<uint8_t> picture();
  static RGB at(const std::vector<uint8_t>& px, int x, int y);
  // Pixels of the box [x0, x1) x [y0, y1) (y from the top) whose colour is within 1 of c.
  static int count(const std::vector<uint8_t>& px, RGB c, int x0 = 0, int y0 = 0, int x1 = kW, int y1 = kH);
  // The GL state every draw operation and painter leaves behind.
  static void expectStateBack(const char* what);
  // The picture as a PPM in the build folder, for the eye.
  void save(const char* name);

  plat::Window* win_ = nullptr;
  gwWindow* window_ = nullptr;
};

}  // namespace sobjdrawtest
