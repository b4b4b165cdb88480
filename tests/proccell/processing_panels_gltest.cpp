// The convertor panel and the bitmap convertor's RANGE and PALETTE panels painted on SDL's
// offscreen driver (asserted): every widget paints something over the window's ground inside
// its box, and pictures of the panels are left in the build (conv_panel.ppm,
// bitmap_panel.ppm) for the eye.
#include <vector>

#include "proc/cell/bitmap_cell.h"
#include "proc/cell/bitmap_panel.h"
#include "proc/cell/conv_cell.h"
#include "proc/cell/conv_panel.h"
#include "support_panel_gl.h"

namespace {

class ProcPanelsGl : public proctest::PanelGl {
 protected:
  ProcPanelsGl() : PanelGl(320, 200) {}
  void SetUp() override {
    PanelGl::SetUp();
    img_.assign(64 * 32, 1.0);
    src_ = proctest::makeSource(&board_, img_, 64, 32);
    stream_.input = src_;
  }
  std::vector<double> img_;
  proctest::SourceCell* src_ = nullptr;
};

TEST_F(ProcPanelsGl, ConvertorPanelPaints) {
  Cell* conv = __cell_conv_create(&board_, &stream_);
  ASSERT_NE(conv, nullptr);
  conv->source = src_;
  guiCtrl* slot = __guiCtrl_attach_new(&board_, conv, win_, 0);
  ASSERT_NE(slot, nullptr);
  ASSERT_NE(slot->groupArray, nullptr);
  const std::vector<uint8_t> px = paint();
  save(px, "conv_panel.ppm");
  expectPainted(px, slot->groupArray[0], kCgWidgets, "geometry ");
  expectPainted(px, slot->groupArray[1], kCpWidgets, "plug-in ");
}

TEST_F(ProcPanelsGl, RangeAndPalettePanelsPaint) {
  Cell* bitmap = __cell_conv_bitmap_create(&board_, &stream_);
  ASSERT_NE(bitmap, nullptr);
  guiCtrl* slot = __guiCtrl_attach_new(&board_, bitmap, win_, 0);
  ASSERT_NE(slot, nullptr);
  ASSERT_NE(slot->groupArray, nullptr);
  const std::vector<uint8_t> px = paint();
  save(px, "bitmap_panel.ppm");
  expectPainted(px, slot->groupArray[0], kRgWidgets, "range ");
  expectPainted(px, slot->groupArray[1], kPlWidgets, "palette ");
}

}  // namespace
