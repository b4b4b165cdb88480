// The bitmap convertor's options panels with "CONVERTOR 1D" below RANGE and PALETTE, painted on
// SDL's offscreen driver (asserted) in a window of the options window's width: every widget
// paints inside the window, the mask row only while the function uses it, the rows line up,
// and pictures are left in the build (conv1d_panel.ppm, conv1d_panel_bits.ppm) for the eye.
#include <vector>

#include "proc/cell/bitmap_cell.h"
#include "proc/cell/bitmap_panel.h"
#include "proc/cell/conv1d_panel.h"
#include "support_panel_gl.h"

namespace {

class Conv1dPanelGl : public proctest::PanelGl {
 protected:
  Conv1dPanelGl() : PanelGl(254, 360) {}
};

TEST_F(Conv1dPanelGl, PaintsBelowRangeAndPalette) {
  Cell* bitmap = __cell_conv_bitmap_create(&board_, &stream_);
  ASSERT_NE(bitmap, nullptr);
  guiCtrl* slot = __guiCtrl_attach_new(&board_, bitmap, win_, 0);
  ASSERT_NE(slot, nullptr);
  __cell_conv_bitmap_panel(slot, win_, kPanelOptions);
  ASSERT_NE(slot->groupArray, nullptr);
  gui* g = slot->groupArray[2];
  ASSERT_NE(g, nullptr);
  gWgt** w = g->widgets;

  // The first function leaves the mask row out: its widgets paint nothing.
  std::vector<uint8_t> px = paint();
  save(px, "conv1d_panel.ppm");
  std::vector<int> mask;
  for (int i = kC1Label; i < kC1RowWidgets; ++i) mask.push_back(conv1dRowBase(kConv1dRowMask) + i);
  expectPainted(px, g, kC1Widgets, "conv1d ", mask);
  // Below the palette's last row, the rows one under another, their buttons in one column.
  const gWgt* paletteLast = slot->groupArray[1]->widgets[kPlSwitchB];
  EXPECT_GT(w[kC1Name]->y, paletteLast->y + paletteLast->h);
  for (int row = kConv1dRowS1; row <= kConv1dRowMask; ++row) {
    gWgt** r = w + conv1dRowBase(row);
    gWgt** above = row == kConv1dRowS1 ? w : w + conv1dRowBase(row - 1);
    EXPECT_GE(r[kC1Label]->y, above[kC1Label]->y + above[kC1Label]->h) << row;
    EXPECT_EQ(r[kC1Field]->x, w[conv1dRowBase(kConv1dRowS1) + kC1Field]->x) << row;
    EXPECT_EQ(r[kC1Default]->x, w[kC1FuncDefault]->x) << row;
    EXPECT_EQ(r[kC1Up]->x, w[kC1FuncUp]->x) << row;
  }

  // "s1 * BitsShift( s2 * Range(val) )" uses every row: the mask row paints.
  __range_transfer_select_index(&__cell_conv_bitmap_of(bitmap)->range, 1);
  __cell_conv_bitmap_panel(slot, win_, kPanelOptions);
  px = paint();
  save(px, "conv1d_panel_bits.ppm");
  expectPainted(px, g, kC1Widgets, "conv1d bits ");
}

}  // namespace
