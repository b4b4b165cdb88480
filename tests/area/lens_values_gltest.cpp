// The lens's values strip on SDL's offscreen driver: the lens enlarges the pixels around the
// cursor and, with "V" on, prints the centre pixel's bytes (" 10220130") under its right end on
// a dark blue strip, each group of three in its own colour (red, green, violet); with "V" off
// there is no strip.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <vector>

#include "area/lens.h"
#include "gw/font.h"
#include "gw/gw.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/gl.h"
#include "plat/platform.h"
#include "support_glwindow.h"
#include "util/block.h"

namespace {

constexpr int kSide = 200;

struct RGB {
  int r, g, b;
};

class LensValues : public zolktest::OffscreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openWindow(kSide, kSide, "lens"));
    gwFontWindowOpsSet(gwFontWindowOpsStandIns());
    font_ = gwFontCreateStock(nullptr, nullptr, kGwFontSourceBuiltin);
    ASSERT_TRUE(font_ && font_->built == 1);
    // A gliph over the whole window, the cursor in its middle.
    gWgtDesc d{};
    d.version = kGwDescVersion;
    d.width = d.height = kSide;
    d.paint = [](gWgt*) {};
    gliph_ = gWgtAdd(win_, nullptr, &d, kGwAddNotPlaced);
    ASSERT_NE(gliph_, nullptr);
    gliph_->x = gliph_->y = 0.0f;
    cell_.gliph = gliph_;
    cell_.gliphW = cell_.gliphH = kSide;
    cell_.cursor.px = cell_.cursor.py = 100.0f;
    area_.current = &cell_;
    __drawLensSizeSet(&area_.lens, 10);
    area_.lens.zoom = 7.0f;
    area_.lens.on = 1;
    area_.lens.strip = 4.0f + font_->lineHeight;
    lens_.user = &area_;
    lens_.window = win_;
    lens_.font = font_;
    lens_.x = 40.0f;  // from the bottom-left corner, the strip below it
    lens_.y = 60.0f;
    lens_.w = lens_.h = 70.0f;
  }
  void TearDown() override {
    area_.current = nullptr;
    __alignedFree(area_.lens.buffer);
    gwFontRelease(font_);
    OffscreenWindowTest::TearDown();
  }
  // Bottom-up RGBA rows of the window after the lens drew over a frame of one colour.
  std::vector<uint8_t> draw() {
    glViewport(0, 0, kSide, kSide);
    glClearColor(200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The centre pixel of the sampled square (row 4, column 5 of the 10 x 10 around 100, 100).
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<int>(cell_.cursor.px) - 1, kSide - static_cast<int>(cell_.cursor.py), 1, 1);
    glClearColor(10 / 255.0f, 220 / 255.0f, 130 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    __drawLensDraw(&lens_);
    glFinish();
    std::vector<uint8_t> px(size_t(kSide) * kSide * 4);
    EXPECT_TRUE(plat::glReadWindow(win_->hwnd, px.data()));
    return px;
  }
  static RGB at(const std::vector<uint8_t>& px, int x, int y) {
    const uint8_t* p = &px[(size_t(kSide - 1 - y) * kSide + x) * 4];
    return {p[0], p[1], p[2]};
  }
  // Pixels within 2 of the colour in columns [x0, x1) and rows [y0, y1), rows from the bottom.
  static int count(const std::vector<uint8_t>& px, RGB c, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const RGB p = at(px, x, y);
        n += std::abs(p.r - c.r) <= 2 && std::abs(p.g - c.g) <= 2 && std::abs(p.b - c.b) <= 2;
      }
    return n;
  }

  gwFont* font_ = nullptr;
  gWgt* gliph_ = nullptr;
  CellDraw cell_;
  CellDrawArea area_;
  gWgt lens_{};
};

TEST_F(LensValues, TheCentrePixelsBytesUnderTheLensInTheirColours) {
  // The lens spans x 40..111 and y 59..130; the strip lies under its right end, 66 wide.
  const int right = 40 + 71, top = 59 - 2, bottom = 59 - static_cast<int>(area_.lens.strip);
  constexpr RGB kStrip = {12, 51, 77};
  constexpr RGB kInk[3] = {{255, 51, 51}, {25, 255, 76}, {127, 102, 255}};
  for (uint32_t values : {0u, 1u}) {
    area_.lens.values = values;
    const auto px = draw();
    // The centre pixel enlarged 7 times, beside the centre mark.
    const RGB centre = at(px, 77, 89);
    EXPECT_EQ(centre.r, 10);
    EXPECT_EQ(centre.g, 220);
    EXPECT_EQ(centre.b, 130);
    EXPECT_EQ(at(px, 60, 70).r, 200);
    const int strip = count(px, kStrip, right - 66, right, bottom, top);
    if (!values) {
      EXPECT_EQ(strip, 0);
      continue;
    }
    EXPECT_GT(strip, 66 * (top - bottom) / 2);
    EXPECT_EQ(count(px, kStrip, 0, right - 67, 0, kSide), 0) << "the strip stands under the lens's right end";
    // " 10" in red from 64 left of the right end, "220" in green from 42, "130" in violet from 20.
    const int from[3] = {right - 64, right - 42, right - 20};
    for (int i = 0; i < 3; ++i) {
      EXPECT_GT(count(px, kInk[i], from[i], from[i] + 20, bottom, top), 4) << "group " << i;
      EXPECT_EQ(count(px, kInk[i], 0, from[i] - 1, 0, kSide), 0) << "group " << i;
    }
  }
}

// Near the gliph's left edge the sampled square stays inside the gliph: the cross-hair's pixel
// is then the third of its row, and the lens's cross and values name that pixel, not the
// square's middle.
TEST_F(LensValues, NearTheEdgeTheCrossAndTheValuesFollowTheCrossHairsPixel) {
  cell_.cursor.px = 3.0f;  // column 2, the square's columns 0 to 9
  area_.lens.values = 1;
  const auto px = draw();
  // The pixel enlarged in the third column of the lens (x 55..61), on the middle row (y 88..94).
  const RGB marked = at(px, 58, 89);
  EXPECT_EQ(marked.r, 10);
  EXPECT_EQ(marked.g, 220);
  EXPECT_EQ(marked.b, 130);
  // The cross's vertical line over the ground above that pixel (rows 96..100): there, not in
  // the middle of the lens (x 79).
  auto crossIn = [&](int x0, int x1) {
    int n = 0;
    for (int y = 96; y <= 100; ++y)
      for (int x = x0; x <= x1; ++x) {
        const RGB p = at(px, x, y);
        n += p.r != 200 || p.g != 100 || p.b != 50;
      }
    return n;
  };
  EXPECT_GE(crossIn(56, 60), 5);
  EXPECT_EQ(crossIn(76, 82), 0);
  // The strip prints the marked pixel's bytes: it reads as it does with the cross-hair in the
  // middle of the gliph, where that pixel is the square's middle.
  const int right = 40 + 71, top = 59 - 2, bottom = 59 - static_cast<int>(area_.lens.strip);
  auto strip = [&](const std::vector<uint8_t>& from) {
    std::vector<uint8_t> out;
    for (int y = bottom; y < top; ++y)
      for (int x = right - 66; x < right; ++x) {
        const RGB p = at(from, x, y);
        out.insert(out.end(), {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b)});
      }
    return out;
  };
  const std::vector<uint8_t> near = strip(px);
  cell_.cursor.px = 100.0f;
  EXPECT_TRUE(strip(draw()) == near) << "the strip names another pixel";
}

}  // namespace
