// The lens on SDL's offscreen driver: without a current draw cell a black square with a grey
// diagonal cross inside its light frame; switched off it draws nothing.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "app/app.h"
#include "area/lens.h"
#include "gw/wgt.h"
#include "support_glwindow.h"
#include "util/block.h"

namespace {

class LensRender : public zolktest::OffscreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openWindow(200, 200, "lens"));
    __drawLensSizeSet(&area_.lens, 24);
    widget_.user = &area_;
    widget_.window = win_;
    widget_.x = 20.0f;  // from the bottom-left corner
    widget_.y = 30.0f;
    widget_.w = widget_.h = 24 * 6.0f;
  }
  void TearDown() override {
    __alignedFree(area_.lens.buffer);
    OffscreenWindowTest::TearDown();
  }
  // Top-down RGBA rows of the window after the lens drew over a white clear.
  std::vector<uint8_t> draw() {
    beginPaint(true);
    __drawLensDraw(&widget_);
    return readBack();
  }
  // The pixel at x and y measured from the bottom, as the lens places itself.
  const uint8_t* at(const std::vector<uint8_t>& px, int x, int y) const {
    return &px[(size_t(win_->height - 1 - y) * win_->width + x) * 4];
  }

  CellDrawArea area_;
  gWgt widget_{};
};

TEST_F(LensRender, NoDrawCellShowsABlackSquareWithAGreyCross) {
  area_.lens.on = 1;
  const auto px = draw();
  // Inside the square away from the cross: black.
  const uint8_t* inside = at(px, 20 + 20, 30 + 120);
  EXPECT_EQ(inside[0], 0);
  EXPECT_EQ(inside[1], 0);
  EXPECT_EQ(inside[2], 0);
  // On the cross's diagonal, 5 pixels from its centre (W/2 + z2, H/2 - z2 = 75.5, 69.5): grey.
  int grey = 0;
  for (int d = -1; d <= 1; ++d) {
    const uint8_t* p = at(px, 20 + 75 + 5 + d, 30 + 69 + 5);
    if (p[0] > 120 && p[0] < 190 && p[0] == p[1] && p[1] == p[2]) ++grey;
  }
  EXPECT_GE(grey, 1);
  // Outside the square the window is as cleared.
  const uint8_t* outside = at(px, 10, 10);
  EXPECT_EQ(outside[0], 255);
  // The frame around it is light: (0.69, 0.69, 0.77) on one of the left edge's columns.
  int framed = 0;
  for (int x = 18; x <= 22; ++x) {
    const uint8_t* p = at(px, x, 30 + 60);
    if (p[0] > 160 && p[0] < 190 && p[2] > p[0]) ++framed;
  }
  EXPECT_GE(framed, 1);
}

TEST_F(LensRender, OffDrawsNothing) {
  area_.lens.on = 0;
  const auto px = draw();
  for (int y : {40, 100, 160})
    for (int x : {30, 90, 150}) EXPECT_EQ(at(px, x, y)[0], 255) << x << "," << y;
}

}  // namespace
