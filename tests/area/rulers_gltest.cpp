// The horizontal ruler on SDL's offscreen driver: its labels stand inside its quad beside their
// ticks, leaving the row above it (the data-list tab strip's) alone, and a ruler painted again
// after a scroll leaves no label of the old origin.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <vector>

#include "area/area.h"
#include "area/rulers.h"
#include "gw/font.h"
#include "gw/wgt.h"
#include "support_glwindow.h"

namespace {

class RulerRender : public zolktest::OffscreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openWindow(600, 120, "rulers"));
    font_ = gwFontCreateStock(win_, nullptr, kGwFontSourceBuiltin);
    ASSERT_TRUE(font_ && font_->built);
    area_.type = kCellDrawArea;
    area_.font = font_;
    area_.fontHeight = font_->lineHeight;
    area_.marginH = area_.marginL + area_.marginR;
    area_.marginV = area_.marginT + area_.marginB;
    ruler_ = __drawRulerHCreate(win_, &area_, &area_);
    ASSERT_NE(ruler_, nullptr);
  }
  // Paints the ruler with the axis origin, over a white clear when asked; the top-down RGBA
  // rows of the strip from the window's top to the ruler's bottom.
  std::vector<uint8_t> paint(double origin, bool clear) {
    beginPaint(clear);
    area_.axes.x.origin = origin;
    gWgtProjection(ruler_, win_->width, win_->height);
    __drawRulerHPaint(ruler_);
    glLoadIdentity();
    const std::vector<uint8_t> px = readBack();
    const int rows = static_cast<int>(area_.marginT);
    const int x0 = static_cast<int>(area_.marginL), x1 = win_->width - 2;
    std::vector<uint8_t> strip;
    for (int y = 0; y < rows; ++y)
      strip.insert(strip.end(), px.begin() + (size_t(y) * win_->width + x0) * 4,
                   px.begin() + (size_t(y) * win_->width + x1) * 4);
    return strip;
  }

  gwFont* font_ = nullptr;
  CellDrawArea area_;
  gWgt* ruler_ = nullptr;
};

TEST_F(RulerRender, APaintAfterAScrollLeavesNoOldLabels) {
  const std::vector<uint8_t> fresh = paint(37.0, true);
  const std::vector<uint8_t> other = paint(0.0, true);
  ASSERT_NE(fresh, other);  // the labels stand elsewhere
  // Origin 0 first, then 37 without a clear in between (the view's own redraw after a jump).
  paint(0.0, true);
  EXPECT_EQ(paint(37.0, false), fresh);
}

TEST_F(RulerRender, LabelsStandInsideTheRulerBesideTheirTicks) {
  paint(0.0, true);
  const std::vector<uint8_t> px = readBack();
  const int top = static_cast<int>(ruler_->y), left = static_cast<int>(ruler_->x);
  const int bottom = top + static_cast<int>(ruler_->h);
  auto at = [&](int x, int y) { return &px[(size_t(y) * win_->width + x) * 4]; };
  // Nothing above the ruler: the window's white stays.
  int above = 0;
  for (int y = 0; y < top; ++y)
    for (int x = 0; x < win_->width; ++x) above += at(x, y)[0] != 255 || at(x, y)[1] != 255 || at(x, y)[2] != 255;
  EXPECT_EQ(above, 0);
  // The labels' light grey: "0" begins two pixels after the origin's tick, "100" after the
  // tick 100 pixels on, both inside the quad.
  std::vector<int> inked;
  for (int x = left; x < win_->width - 2; ++x) {
    bool any = false;
    for (int y = top; y < bottom; ++y) any = any || (at(x, y)[0] >= 225 && at(x, y)[2] >= 225);
    if (any) inked.push_back(x);
  }
  ASSERT_FALSE(inked.empty());
  EXPECT_GE(inked.front(), left + 2);
  EXPECT_LE(inked.front(), left + 4);
  const auto past = std::lower_bound(inked.begin(), inked.end(), left + 100);
  ASSERT_NE(past, inked.end());
  EXPECT_GE(*past, left + 102);
  EXPECT_LE(*past, left + 104);
}

// A major tick and the grid line under it stand on the column of their position: at origin 37,
// the ruler's column 37 and those 100 and 200 on, and no other.
TEST_F(RulerRender, TicksAndGridLinesStandOnTheirColumns) {
  gWgt canvas{};
  canvas.h = 60.0f;
  area_.canvas = &canvas;
  area_.axes.gridMaster = 1;
  area_.axes.x.gridOn = 1;
  beginPaint(true);
  area_.axes.x.origin = 37.0;
  gWgtProjection(ruler_, win_->width, win_->height);
  __drawRulerHPaintGrid(ruler_);
  glLoadIdentity();
  area_.canvas = nullptr;
  const std::vector<uint8_t> px = readBack();
  const int left = static_cast<int>(ruler_->x), top = static_cast<int>(ruler_->y);
  auto at = [&](int x, int y) { return &px[(size_t(y) * win_->width + x) * 4]; };
  std::vector<int> ticks, lines;
  for (int x = left; x < win_->width - 2; ++x) {
    // Across the top of the ruler only the major ticks reach, in light grey.
    if (at(x, top + 1)[0] == 181 && at(x, top + 1)[1] == 181 && at(x, top + 1)[2] == 181) ticks.push_back(x - left);
    bool inked = false;
    for (int y = top + static_cast<int>(kRulerDepth) + 4; y < top + static_cast<int>(kRulerDepth) + 40; ++y)
      inked = inked || at(x, y)[0] != 255 || at(x, y)[1] != 255 || at(x, y)[2] != 255;
    if (inked) lines.push_back(x - left);
  }
  EXPECT_EQ(ticks, (std::vector<int>{37, 137, 237, 337, 437, 537}));
  EXPECT_EQ(lines, ticks);
}

// Between the major ticks, those at half a step reach up to 0.6 of the ruler's depth and those
// at a quarter step to 0.8: the half-step ticks are the longer ones.
TEST_F(RulerRender, HalfStepTicksAreLongerThanQuarterStepTicks) {
  paint(37.0, true);
  const std::vector<uint8_t> px = readBack();
  const int left = static_cast<int>(ruler_->x), top = static_cast<int>(ruler_->y);
  const int depth = static_cast<int>(kRulerDepth);
  // The first row from the top of the ruler that the tick's grey reaches in the column.
  auto reach = [&](int column) {
    for (int y = top; y < top + depth; ++y) {
      const uint8_t* p = &px[(size_t(y) * win_->width + left + column) * 4];
      if (p[0] == 181 && p[1] == 181 && p[2] == 181) return y - top;
    }
    return -1;
  };
  struct Tick {
    int column;
    int from;  // rows of the ruler above the tick
  };
  const Tick ticks[] = {{37, 0}, {62, 12}, {87, 9}, {112, 12}, {137, 0}, {187, 9}, {212, 12}, {287, 9}, {312, 12}};
  for (const Tick& t : ticks) EXPECT_EQ(reach(t.column), t.from) << "column " << t.column;
}

}  // namespace
