// The lens page's size and zoom rules: the square on screen stays within 70 to 500 pixels,
// the size stays even within its bounds, and the zoom field's text.
#include <gtest/gtest.h>

#include <string>

#include "area/lens.h"
#include "util/block.h"

namespace {

struct Area : CellDrawArea {
  Area(int32_t size, float zoom) {
    __drawLensSizeSet(&lens, size);
    lens.zoom = zoom;
  }
  ~Area() { __alignedFree(lens.buffer); }
};

TEST(Lens, TypedSizes) {
  struct Case {
    int32_t typed;
    float zoom;
    int32_t size;
  };
  const Case cases[] = {
      {7, 6.0f, 12},     // 8 x 6 < 70: ceiling(70 / 6) = 12
      {100, 6.0f, 82},   // 600 > 500: floor(500 / 6) - 1, even
      {31, 6.0f, 32},    // rounded up to even
      {3, 30.0f, 10},    // never below 10
      {5000, 0.5f, 800}, // never above 800 (no window limits it here)
  };
  for (const Case& c : cases) {
    Area a(24, c.zoom);
    __drawLensSizeEdit(&a, c.typed);
    EXPECT_EQ(a.lens.size, c.size) << c.typed << " at " << c.zoom;
    EXPECT_GE(a.lens.capacity, a.lens.size * a.lens.size * 3);
  }
  // Nothing for a value that is not a size.
  Area a(24, 6.0f);
  EXPECT_EQ(__drawLensSizeEdit(&a, 0), 0);
  EXPECT_EQ(__drawLensSizeEdit(&a, -4), 0);
  EXPECT_EQ(a.lens.size, 24);
}

TEST(Lens, SizeSteps) {
  Area top(800, 0.625f);  // 800 x 0.625 = 500
  EXPECT_EQ(__drawLensSizeInc(&top), 0);
  EXPECT_EQ(top.lens.size, 800);
  Area bottom(10, 7.0f);
  EXPECT_EQ(__drawLensSizeDec(&bottom), 0);
  EXPECT_EQ(bottom.lens.size, 10);
  Area twelve(12, 6.0f);  // 10 x 6 = 60 < 70
  EXPECT_EQ(__drawLensSizeDec(&twelve), 0);
  EXPECT_EQ(twelve.lens.size, 12);
  Area up(24, 6.0f);
  EXPECT_EQ(__drawLensSizeInc(&up), 1);
  EXPECT_EQ(up.lens.size, 26);
  EXPECT_EQ(__drawLensSizeDec(&up), 1);
  EXPECT_EQ(up.lens.size, 24);
  Area odd(25, 6.0f);
  __drawLensSizeInc(&odd);
  EXPECT_EQ(odd.lens.size, 28);  // the next even number above 25 + 1
  Area full(82, 6.0f);           // 84 x 6 > 500
  EXPECT_EQ(__drawLensSizeInc(&full), 0);
}

TEST(Lens, ZoomSteps) {
  Area a(24, 6.0f);
  EXPECT_EQ(__drawLensZoomInc(&a), 1);
  EXPECT_FLOAT_EQ(a.lens.zoom, 6.1f);
  // At 20.8 a step up would take 24 past 500 pixels: the size shrinks instead.
  Area big(24, 20.8f);
  EXPECT_EQ(__drawLensZoomInc(&big), 1);
  EXPECT_EQ(big.lens.size, 22);  // floor(500 / 20.9) - 1, even
  EXPECT_FLOAT_EQ(big.lens.zoom, 500.0f / 22.0f);
  Area small(24, 3.0f);  // 24 x 2.9 < 70
  EXPECT_EQ(__drawLensZoomDec(&small), 1);
  EXPECT_EQ(small.lens.size, 26);
  EXPECT_FLOAT_EQ(small.lens.zoom, 70.0f / 26.0f);
  Area least(400, 0.2f);
  EXPECT_EQ(__drawLensZoomDec(&least), 0);
  Area most(10, 30.0f);
  EXPECT_EQ(__drawLensZoomInc(&most), 0);
  // The typed zoom is kept within 0.2 .. 30 and the square within 70 .. 500.
  Area typed(24, 6.0f);
  __drawLensZoomEdit(&typed, 100.0);
  EXPECT_FLOAT_EQ(typed.lens.zoom, 500.0f / 24.0f);
  EXPECT_EQ(__drawLensZoomEdit(&typed, -1.0), 0);
  // The reset returns to 6 with a size that fits.
  Area reset(400, 1.0f);
  EXPECT_EQ(__drawLensZoomReset(&reset), 1);
  EXPECT_FLOAT_EQ(reset.lens.zoom, 6.0f);
  EXPECT_EQ(reset.lens.size, 83);
  Area sized(400, 1.0f);
  EXPECT_EQ(__drawLensSizeReset(&sized), 1);
  EXPECT_EQ(sized.lens.size, 24);
  EXPECT_FLOAT_EQ(sized.lens.zoom, 70.0f / 24.0f);
}

TEST(Lens, ZoomTexts) {
  struct Case {
    float zoom;
    const char* text;
  };
  const Case cases[] = {{6.0f, "6"}, {0.2f, "0.2"}, {2.5f, "2.5"}, {30.0f, "30"}, {10.0f, "10"}};
  for (const Case& c : cases) {
    char buf[16];
    __drawLensZoomText(c.zoom, buf, sizeof buf);
    EXPECT_EQ(std::string(buf), c.text) << c.zoom;
  }
}

}  // namespace
