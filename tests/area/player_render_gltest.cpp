// Frame rendering on SDL's offscreen driver (asserted): the renderers of the kinds that refresh
// the value read-out draw its field into the frame they swap, since a played frame repaints
// neither the window nor its pages.
#include <gtest/gtest.h>

#include <memory>

#include "app/app.h"
#include "app/panel/gui.h"
#include "area/page.h"
#include "area/player.h"
#include "area/readout.h"
#include "gw/wgt.h"
#include "support_glwindow.h"
#include "tests/view/support_view.h"

namespace {

int gFieldDraws = 0;
gWgtPaintFn gFieldPaint = nullptr;
void countedPaint(gWgt* w) {
  ++gFieldDraws;
  if (gFieldPaint) gFieldPaint(w);
}

class PlayRender : public zolktest::OffscreenWindowTest {
 protected:
  void SetUp() override {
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
    Port* p = rig_->port(cell_, viewtest::makeSource(&rig_->board, viewtest::gradient(100, 60), 100, 60));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(__port_connect(p, cell_), 1);
    gui* mode = __drawAreaPage(area_, kPageMode);
    ASSERT_NE(mode, nullptr);
    field_ = mode->widgets[kModeValue1];
    ASSERT_NE(field_, nullptr);
    // The painter stands in both slots: a text change puts the class painter back in the first.
    gFieldPaint = field_->paint;
    field_->draw = field_->paint = countedPaint;
    gFieldDraws = 0;
    running_ = AppGuiRunning.exchange(1);
  }
  void TearDown() override {
    AppGuiRunning.store(running_);
    if (rig_) __guiCtrl_list_free(&rig_->board);
    rig_.reset();
    OffscreenWindowTest::TearDown();
  }

  std::unique_ptr<viewtest::ViewRig> rig_;
  CellDrawArea* area_ = nullptr;
  guiCtrl* ctrl_ = nullptr;
  CellDraw* cell_ = nullptr;
  gWgt* field_ = nullptr;
  int running_ = 0;
};

TEST_F(PlayRender, KindsWithTheValueDrawItsFieldIntoTheFrame) {
  const struct {
    void (*render)(CellDraw*);
    bool value;
  } kinds[] = {{__drawPlayStep, false}, {__drawRenderKind1, true}, {__drawRenderKind2, false},
               {__drawRenderKind3, true}, {__drawRenderMain, true}};
  int i = 0;
  for (const auto& k : kinds) {
    gFieldDraws = 0;
    k.render(cell_);
    EXPECT_EQ(gFieldDraws > 0, k.value) << "renderer " << i;
    ++i;
  }
  // The field shows the value of the last frame.
  char want[64];
  __drawValueText(area_->lastValue, area_->valueRound, want, sizeof want);
  EXPECT_EQ(std::string(field_->text.str ? field_->text.str.c_str() : ""), want);
}

}  // namespace
