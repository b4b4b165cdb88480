// The draw area's axis switch keys repaint the area window at once, on SDL's offscreen driver
// (asserted).
#include <gtest/gtest.h>

#include "app/app.h"
#include "area/area.h"
#include "sobj/object.h"
#include "sobj/set.h"
#include "support_areacell.h"
#include "view/drawcell.h"
#include "tests/view/support_view.h"

namespace {

class AreaKeysGl : public areatest::AreaCellTest {
 protected:
  void SetUp() override { running_ = AppGuiRunning.load(); }
  void TearDown() override {
    AppGuiRunning.store(running_);
    AreaCellTest::TearDown();
  }
  int running_ = 0;
};

// Each switch key repaints the window it came to through the board's window redraw, which asks
// only whether the window can be drawn on, not whether the loop runs.
TEST_F(AreaKeysGl, EachAxisSwitchKeyRepaintsItsWindowAtOnce) {
  ASSERT_NO_FATAL_FAILURE(openAreaWithCell(viewtest::gradient(64, 48), 64, 48));
  AppGuiRunning.store(0);
  for (const uint32_t key : {0xBBu, 0xDCu, 0xBDu}) {
    const uint32_t before = win_->paints;
    EXPECT_EQ(__drawAreaKeyCb(win_, key), 1) << std::hex << key;
    EXPECT_EQ(win_->paints, before + 1) << std::hex << key;
  }
}

// While the view has a current object a plain '\\' is its diagonal stretch, not the X axis
// switch; with none current the switch takes it again.
TEST_F(AreaKeysGl, BackslashGoesToTheCurrentObjectBeforeTheAxisSwitch) {
  ASSERT_NO_FATAL_FAILURE(openAreaWithCell(viewtest::gradient(64, 48), 64, 48));
  AppGuiRunning.store(0);
  AxisRecord& x = area_->axesInUse ? area_->axesInUse->x : area_->axes.x;
  const uint32_t bound = x.flags & kAxisBind;
  SobjRecord object{};
  SobjSet& set = cell_->saved.objects;
  set.current = &object;
  __drawAreaKeyCb(win_, 0xDC);
  set.current = nullptr;
  EXPECT_EQ(x.flags & kAxisBind, bound);
  EXPECT_EQ(__drawAreaKeyCb(win_, 0xDC), 1);
  EXPECT_NE(x.flags & kAxisBind, bound);
}

}  // namespace
