// The slice panel painted on SDL's offscreen driver (asserted) with two tasks, the second one
// current: the page's widgets paint over the window's ground, and a picture of the page is left
// in the build (slice_panel.ppm) for the eye.
#include <vector>

#include "proc/cell/slice_cell.h"
#include "proc/cell/slice_panel.h"
#include "sobj/object.h"
#include "support_panel_gl.h"

namespace {

class SlicePanelGl : public proctest::PanelGl {
 protected:
  SlicePanelGl() : PanelGl(200, 400) {}
  void afterCells() override {
    for (SobjRecord* o : held_) __sobj_release(o);
  }
  std::vector<SobjRecord*> held_;
};

TEST_F(SlicePanelGl, ThePagePaints) {
  Cell* cell = __cell_2Dto1D_create(&board_, &stream_);
  ASSERT_NE(cell, nullptr);
  for (int i = 0; i < 2; ++i) {
    SobjRecord* o = __sobj_create(i ? kSobjRect : kSobjPolyLine);
    ASSERT_NE(o, nullptr);
    __sobj_addref(o);
    o->cls = i ? kSobjClassAverage : kSobjClassProfile;
    __sobj_set_name(o, 1);
    held_.push_back(o);
    ASSERT_EQ(__cell_2Dto1D_TaskAdd(cell, o), 1);
  }
  guiCtrl* slot = __guiCtrl_attach_new(&board_, cell, win_, 0);
  ASSERT_NE(slot, nullptr);
  ASSERT_NE(slot->groupArray, nullptr);
  gui* g = slot->groupArray[0];
  ASSERT_NE(g, nullptr);
  const std::vector<uint8_t> px = paint();
  save(px, "slice_panel.ppm");
  // The blank "Gui" text lies on the ground.
  expectPainted(px, g, kSpWidgets, "", {kSpGui});
}

}  // namespace
