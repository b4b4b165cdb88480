// The value under the image view's cross-hair: the sample that the bitmap convertor turned into
// the pixel under it (its incoming block, placed at its corner in the source's pixels), the
// lowest double (no value) off those samples, and the column and row found back through the
// view's own scale and flips.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "support_view.h"
#include "util/block.h"
#include "view/imagegeom.h"

namespace {

class ValueUnder : public ::testing::Test {
 protected:
  void SetUp() override {
    cell_ = __cell_draw_create(&rig_.board);
    ASSERT_NE(cell_, nullptr);
    src_ = viewtest::makeSource(&rig_.board, viewtest::gradient(8, 6), 8, 6);
    Port* p = rig_.port(cell_, src_);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(__port_connect(p, cell_), 1);
    g_ = __drawImageCurrent(cell_);
    ASSERT_NE(g_, nullptr);
    // Samples 100 * row + column of the part from (2, 1), 4 x 3, two channels.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) samples_.insert(samples_.end(), {100.0 * (r + 1) + (c + 2), -1.0});
    block_.data = samples_.data();
    block_.x0 = 2;
    block_.y0 = 1;
    block_.fullW = 4;
    block_.fullH = 3;
    block_.channels = 2;
    src_->fill.block = &block_;
  }
  void TearDown() override { src_->fill.block = nullptr; }
  // The value with the cross-hair on the centre of pixel (x, y) of the shown picture.
  double at(int x, int y) {
    g_->crossX = float(g_->centringX + g_->panX + g_->layoutX + x) + 0.5f;
    g_->crossY = float(g_->centringY + g_->panY + g_->layoutY + y) + 0.5f;
    __drawImageUpdate(cell_);
    return cell_->cursor.value;
  }

  viewtest::ViewRig rig_;
  CellDraw* cell_ = nullptr;
  viewtest::BitmapSource* src_ = nullptr;
  ImageGeometry* g_ = nullptr;
  std::vector<double> samples_;
  CellDataBlock block_;
};

TEST_F(ValueUnder, TheSampleUnderTheCrossHairOrNone) {
  const struct {
    int x, y;
    double value;
  } cases[] = {{2, 1, 102}, {5, 3, 305}, {3, 2, 203}, {1, 1, -DBL_MAX}, {6, 1, -DBL_MAX}, {2, 4, -DBL_MAX}, {0, 0, -DBL_MAX}};
  for (const auto& k : cases) EXPECT_EQ(at(k.x, k.y), k.value) << k.x << "," << k.y;
  // Data that are not the bitmap convertor's samples give no value.
  src_->type = kCellConv;
  EXPECT_EQ(at(3, 2), -DBL_MAX);
  src_->type = kCellBitmap;
  src_->fill.block = nullptr;
  EXPECT_EQ(at(3, 2), -DBL_MAX);
}

TEST_F(ValueUnder, TheViewsOwnScaleAndFlipsAreUndone) {
  GeomParams* p = g_->head.geometry;
  ASSERT_NE(p, nullptr);
  // Twice as wide on screen: screen columns 6 and 7 show column 3.
  p->scaledX = p->scaling = 1;
  p->scaleX = 2.0;
  p->factorX = 0.5;
  EXPECT_EQ(at(6, 2), 203);
  EXPECT_EQ(at(7, 2), 203);
  p->scaledX = p->scaling = 0;
  p->scaleX = p->factorX = 1.0;
  // Flipped about the 8 x 6 picture: screen (5, 3) shows column 2, row 2.
  p->flipX = p->flipY = p->flipped = p->transform = 1;
  EXPECT_EQ(at(5, 3), 202);
  p->flipX = p->flipY = p->flipped = p->transform = 0;
  // Turned half round about its centre: screen (5, 3) shows column 2, row 2 as the flips did,
  // and screen (2, 1) column 5, row 4, which lies off the samples.
  __geom_angle_set(p, 180.0);
  __drawImageGeometry(g_, 8, 6);
  EXPECT_EQ(at(5, 3), 202);
  EXPECT_EQ(at(4, 2), 303);
  EXPECT_EQ(at(2, 1), -DBL_MAX);
  __geom_angle_set(p, 0.0);
  __drawImageGeometry(g_, 8, 6);
}

// X and Y of the read-outs name the data pixel whose value they show (they show floor + 1),
// at any zoom, flip or turn: here the sample 100 * row + column tells its own pixel.
TEST_F(ValueUnder, TheReadOutNamesThePixelOfItsValue) {
  GeomParams* p = g_->head.geometry;
  ASSERT_NE(p, nullptr);
  const struct {
    const char* name;
    double scaleX, scaleY, angle;
    int flipX, flipY;
  } views[] = {{"as is", 1, 1, 0, 0, 0},    {"2x", 2, 2, 0, 0, 0},    {"3x by 2x", 3, 2, 0, 0, 0},
               {"flipped", 1, 1, 0, 1, 1}, {"2x flipped X", 2, 2, 0, 1, 0}, {"half turn", 1, 1, 180, 0, 0},
               {"quarter turn", 1, 1, 90, 0, 0}, {"3x quarter turn", 3, 3, 90, 0, 1}};
  for (const auto& v : views) {
    const auto scale = [](double s, double& scale, double& factor, uint32_t& flag) {
      flag = s != 1.0;
      scale = s;
      factor = 1.0 / s;
    };
    scale(v.scaleX, p->scaleX, p->factorX, p->scaledX);
    scale(v.scaleY, p->scaleY, p->factorY, p->scaledY);
    p->scaling = p->scaledX || p->scaledY;
    p->flipX = v.flipX;
    p->flipY = v.flipY;
    p->flipped = p->transform = v.flipX || v.flipY;
    __geom_angle_set(p, v.angle);
    __drawImageGeometry(g_, 8, 6);
    int named = 0;
    for (int y = 0; y < g_->shownH; ++y)
      for (int x = 0; x < g_->shownW; ++x) {
        const double value = at(x, y);
        if (value == -DBL_MAX) continue;
        ++named;
        const int col = int(value) % 100, row = int(value) / 100;
        EXPECT_EQ(std::floor(cell_->cursor.x), col) << v.name << " at " << x << "," << y;
        EXPECT_EQ(std::floor(cell_->cursor.y), row) << v.name << " at " << x << "," << y;
      }
    EXPECT_GT(named, 0) << v.name;
  }
  p->scaleX = p->scaleY = p->factorX = p->factorY = 1.0;
  p->scaledX = p->scaledY = p->scaling = p->flipX = p->flipY = p->flipped = p->transform = 0;
  __geom_angle_set(p, 0.0);
  __drawImageGeometry(g_, 8, 6);
}

// Of a reduced picture (each sample the middle pixel of a 2 x 2 cell, the block's origin and
// size counted in cells) the value is the sample shown for the cell that holds the pixel.
TEST_F(ValueUnder, AReducedPictureGivesTheSampleOfTheCell) {
  block_.stepX = block_.stepY = 2;
  block_.x0 = 1;  // cells from column 2 and row 2
  block_.y0 = 1;
  const struct {
    int x, y;
    double value;
  } cases[] = {{2, 2, 102}, {3, 3, 102}, {4, 2, 103}, {9, 7, 305}, {8, 6, 305}, {1, 2, -DBL_MAX}, {10, 2, -DBL_MAX}};
  for (const auto& k : cases) EXPECT_EQ(at(k.x, k.y), k.value) << k.x << "," << k.y;
}

// Shown smaller than its pixels, a reduced picture (each sample the middle pixel of a 2 x 2
// cell, here telling that pixel as 100 * row + column) has the read-outs name the pixel whose
// sample is shown, not another pixel of its cell: at 0.4 the cross-hair on screen column 2
// stands on column 6 of the data, and the value shown there is that of column 7.
TEST_F(ValueUnder, AReducedPictureNamesThePixelItShows) {
  std::vector<double> cells;
  for (int cy = 0; cy < 3; ++cy)
    for (int cx = 0; cx < 4; ++cx) cells.push_back(100.0 * (2 * cy + 1) + (2 * cx + 1));
  block_.data = cells.data();
  block_.x0 = block_.y0 = 0;
  block_.fullW = 4;
  block_.fullH = 3;
  block_.channels = 1;
  block_.stepX = block_.stepY = 2;
  GeomParams* p = g_->head.geometry;
  ASSERT_NE(p, nullptr);
  for (const int flip : {0, 1}) {
    p->scaleX = p->scaleY = 0.4;
    p->factorX = p->factorY = 2.5;
    p->scaledX = p->scaledY = p->scaling = 1;
    p->flipX = p->flipped = p->transform = flip;
    __drawImageGeometry(g_, 8, 6);
    int named = 0;
    for (int y = 0; y < g_->shownH; ++y)
      for (int x = 0; x < g_->shownW; ++x) {
        const double value = at(x, y);
        if (value == -DBL_MAX) continue;
        ++named;
        EXPECT_EQ(std::floor(cell_->cursor.x), int(value) % 100) << "flip " << flip << " at " << x << "," << y;
        EXPECT_EQ(std::floor(cell_->cursor.y), int(value) / 100) << "flip " << flip << " at " << x << "," << y;
      }
    EXPECT_GT(named, 0) << "flip " << flip;
  }
  p->scaleX = p->scaleY = p->factorX = p->factorY = 1.0;
  p->scaledX = p->scaledY = p->scaling = p->flipX = p->flipped = p->transform = 0;
  __drawImageGeometry(g_, 8, 6);
}

}  // namespace
