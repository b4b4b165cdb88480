// A draw area in an offscreen window with one draw cell whose picture comes from a test
// source: the set-up the area's gl tests share.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/panel/gui.h"
#include "area/area.h"
#include "support_glwindow.h"
#include "tests/view/support_view.h"

namespace areatest {

class AreaCellTest : public zolktest::OffscreenWindowTest {
 protected:
  // The area, its cell and a source of w x h pixels connected to it (call with ASSERT_NO_FATAL_FAILURE).
  void openAreaWithCell(const std::vector<uint8_t>& pixels, int w, int h) {
    ASSERT_NO_FATAL_FAILURE(openWindow(640, 400, "area"));
    DrawAreaRegister();
    rig_ = std::make_unique<viewtest::ViewRig>();
    area_ = __cell_draw_area_create(&rig_->board, nullptr);
    ASSERT_NE(area_, nullptr);
    ctrl_ = __guiCtrl_attach_new(&rig_->board, area_, win_, 0);
    ASSERT_NE(ctrl_, nullptr);
    __cell_draw_area_gliph(ctrl_, win_, kPanelHosted);
    ASSERT_NE(area_->canvas, nullptr);
    cell_ = __cell_draw_create(&rig_->board);
    ASSERT_EQ(__drawAreaCellAttach(area_, cell_, 0), 1);
    ASSERT_EQ(__cell_draw_gliph_build(cell_, win_), 1);
    src_ = viewtest::makeSource(&rig_->board, pixels, w, h);
    Port* p = rig_->port(cell_, src_);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(__port_connect(p, cell_), 1);
  }
  void TearDown() override {
    if (rig_) __guiCtrl_list_free(&rig_->board);
    rig_.reset();
    OffscreenWindowTest::TearDown();
  }

  std::unique_ptr<viewtest::ViewRig> rig_;
  CellDrawArea* area_ = nullptr;
  guiCtrl* ctrl_ = nullptr;
  CellDraw* cell_ = nullptr;
  viewtest::BitmapSource* src_ = nullptr;
};

}  // namespace areatest
