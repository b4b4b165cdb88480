// The convertor panel and the bitmap convertor's RANGE and PALETTE panels painted on SDL's
// offscreen driver (asserted): every widget paints something over the window's ground inside
// its box, the names stepped through stay in theirs, and pictures of the panels are left in the
// build (conv_panel.ppm, bitmap_panel.ppm) for the eye.
#include <vector>

#include "gw/text.h"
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

// The names a panel steps through stay in the box it gave them: the arrows beside them keep
// their place and are never written over, and a shorter name leaves nothing of a longer one.
TEST_F(ProcPanelsGl, StepNamesStayInTheirBoxesBesideTheirArrows) {
  Cell* conv = __cell_conv_create(&board_, &stream_);
  ASSERT_NE(conv, nullptr);
  conv->source = src_;
  Cell* bitmap = __cell_conv_bitmap_create(&board_, &stream_);
  ASSERT_NE(bitmap, nullptr);
  guiCtrl* convSlot = __guiCtrl_attach_new(&board_, conv, win_, 0);
  guiCtrl* bitmapSlot = __guiCtrl_attach_new(&board_, bitmap, win_, 0);
  ASSERT_TRUE(convSlot && bitmapSlot);
  gui* stage = nullptr;
  __guiCtrl_each(convSlot, [&](gui* g) {
    if (g && g->widgets && g->count == kGpWidgets && g->widgets[kGpFilter]) stage = g;
  });
  ASSERT_NE(stage, nullptr);
  struct Row {
    const char* what;
    gWgt *name, *next, *arrow;
    float width;
    int steps;
  };
  const Row rows[] = {
      {"filter mode", stage->widgets[kGpMode], stage->widgets[kGpModeNext], stage->widgets[kGpModeBack], 130.0f, 8},
      {"palette", bitmapSlot->groupArray[1]->widgets[kPlName], bitmapSlot->groupArray[1]->widgets[kPlUp],
       bitmapSlot->groupArray[1]->widgets[kPlDefault], 120.0f, 24},
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(r.name && r.next && r.arrow && r.next->command) << r.what;
    const float arrowX = r.arrow->x;
    for (int i = 0; i < r.steps; ++i) {
      paint();
      r.next->command(r.next, r.next->user);
      SCOPED_TRACE(testing::Message() << r.what << " " << r.name->text.str.c_str());
      EXPECT_EQ(r.name->w, r.width);
      EXPECT_EQ(r.arrow->x, arrowX);
      EXPECT_LE(r.name->x + r.name->w, r.arrow->x);
      EXPECT_LE(gwTextWidthN(r.name->font, r.name->text.str.c_str(), r.name->text.count, 0), r.name->w);
      // Drawn alone over the last picture, as the panel's redraw does, it equals a whole repaint.
      ASSERT_EQ(gwWindowMakeCurrent(win_), 1);
      gwWidgetsDraw(win_);
      glFinish();
      glReadBuffer(GL_BACK);
      std::vector<uint8_t> alone(size_t(kW) * kH * 4);
      glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, alone.data());
      EXPECT_TRUE(alone == paint()) << "traces of an earlier name";
    }
  }
}

}  // namespace
