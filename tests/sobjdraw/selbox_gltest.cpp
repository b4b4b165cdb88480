// The select box on SDL's offscreen driver: the frame, handles, centre cross and pivot placed
// around a Rect by the editing and painted over black, the GL state after each painter, the
// cursors of the handles, and a picture for the eye (sobjdraw_selbox.ppm in the build).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/hooks.h"
#include "gw/input.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "gw/wkind.h"
#include "sobj/draw/selbox_draw.h"
#include "sobj/edit/edit.h"
#include "sobj/host.h"
#include "support_window.h"

namespace {

using sobjdrawtest::kH;
using sobjdrawtest::kW;
using sobjdrawtest::RGB;

int originZero(SobjSet*, float out[2]) {
  out[0] = out[1] = 0;
  return 1;
}

class SelBoxGl : public sobjdrawtest::WindowGl {
 protected:
  void SetUp() override {
    WindowGl::SetUp();
    if (HasFatalFailure()) return;
    static const SobjHost host = {
        .setVisible = [](gWgt* w, int v) { w->visible = v; },
        .visible = [](gWgt* w) { return w->visible; },
    };
    ASSERT_EQ(__sobjHostSet(host), 1);
    __sobj_selbox_register();
    __sobjSelboxOriginSet(originZero);
    __sobj_undo_ring_init(&set_);
    // The twelve widgets as the toolkit would hold them (the label is left out).
    const uint32_t kinds[11] = {kSobjFrameClass, 529, 530, 531, 532, 533, 534, 535, 536, 537, kSobjPivotClass};
    for (int i = 0; i < 11; ++i) {
      widgets_[i] = gWgt{};
      widgets_[i].kind = kinds[i];
      widgets_[i].user = &set_;
      widgets_[i].window = window_;
      widgets_[i].drawable = 1;
      set_.selBox[i] = &widgets_[i];
    }
    // A Rect from (40, 30) to (120, 70).
    object_ = __sobj_create(kSobjRect);
    SobjInput in;
    in.kind = kSobjRect;
    in.x0 = 40;
    in.y0 = 30;
    in.x1 = 120;
    in.y1 = 70;
    in.components = 2;
    ASSERT_EQ(__sobj_rebuild(object_, &in, nullptr), 1);
    object_->set = &set_;
    objectWidget_ = gWgt{};
    objectWidget_.user = object_;
    object_->widget = &objectWidget_;
    set_.current = object_;
    set_.currentWidget = &objectWidget_;
    set_.enabled = 1;
  }
  void TearDown() override {
    __sobj_undo_ring_destroy(&set_);
    object_->widget = nullptr;
    __sobj_release(object_);
    __sobjSelboxOriginSet(__sobjSelboxOriginStandIn());
    __sobjEditHostSet(SobjEditHost{});
    __sobjHostSet(SobjHost{});
    WindowGl::TearDown();
  }

  // The select box as the draw cell paints it: the frame's chain under one matrix, the pivot.
  void paint() {
    clear();
    projection();
    __sobj_selbox_frame_paint(&widgets_[0]);
    expectStateBack("frame");
    for (int i = 1; i <= 8; ++i) __sobj_selbox_handle_paint(&widgets_[i]);
    expectStateBack("handles");
    __sobj_selbox_centre_paint(&widgets_[9]);
    expectStateBack("centre");
    __sobj_selbox_pivot_paint(&widgets_[10]);
    expectStateBack("pivot");
    glLoadIdentity();
  }

  SobjSet set_;
  gWgt widgets_[11];
  gWgt objectWidget_;
  SobjRecord* object_ = nullptr;
};

TEST_F(SelBoxGl, ResizeBoxAroundARect) {
  set_.mode = kSobjModeBoxShown;
  __sobj_selbox_show(&set_);
  ASSERT_TRUE(widgets_[0].visible);
  // Box (40, 30, 80, 40): frame (30, 20) of 101 x 60.
  EXPECT_EQ(widgets_[0].x, 30.0f);
  EXPECT_EQ(widgets_[0].w, 101.0f);
  EXPECT_EQ(widgets_[0].h, 60.0f);
  EXPECT_EQ(widgets_[5].x, 27.0f) << "handle 533 at the frame's corner";
  EXPECT_EQ(widgets_[5].y, 16.0f);
  EXPECT_EQ(widgets_[1].flags, 2u) << "handle 529 follows the mouse in y only";
  EXPECT_EQ(widgets_[3].flags, 1u);
  EXPECT_EQ(widgets_[5].flags, 3u);
  EXPECT_TRUE(widgets_[9].visible) << "the centre handle of a Rect";
  EXPECT_FALSE(widgets_[10].visible) << "no pivot in the resize box";

  paint();
  const std::vector<uint8_t> px = picture();
  // The frame: a white loop drawn inverted over black.
  EXPECT_GE(count(px, {255, 255, 255}, 40, 18, 70, 23), 25) << "top edge";
  EXPECT_GE(count(px, {255, 255, 255}, 28, 30, 33, 70), 35) << "left edge";
  EXPECT_EQ(count(px, {255, 255, 255}, 40, 30, 70, 45), 0) << "inside stays dark";
  // Handles: white, blue one pixel in; 533 green and 536 red two pixels in.
  const RGB green = at(px, 30, 19);
  EXPECT_EQ(green.g, 255);
  EXPECT_EQ(green.r, 0);
  const RGB red = at(px, 131, 79);
  EXPECT_EQ(red.r, 255);
  EXPECT_EQ(red.g, 0);
  EXPECT_GE(count(px, {0, 0, 230}, 76, 15, 86, 24), 9) << "edge handle 529";
  EXPECT_GE(count(px, {255, 255, 255}, 76, 15, 86, 24), 16);
  // The centre cross (0.7, 0.8, 1.0) inverted over black.
  EXPECT_GE(count(px, {179, 204, 255}, 70, 40, 90, 60), 20);
  save("sobjdraw_selbox.ppm");
}

TEST_F(SelBoxGl, RotateBoxShowsThePivot) {
  set_.mode = kSobjModePivotShown;
  __sobj_selbox_show(&set_);
  EXPECT_TRUE(widgets_[10].visible);
  EXPECT_EQ(widgets_[10].flags, kSobjPivotDrag);
  EXPECT_FALSE(widgets_[9].visible);
  EXPECT_EQ(widgets_[1].flags, 3u) << "every handle rotates in both axes";
  EXPECT_EQ(widgets_[1].moved, widgets_[5].moved);
  EXPECT_EQ(widgets_[1].cursor, __sobj_cursor(170)) << "handle 529 lies straight above the pivot";
  EXPECT_EQ(widgets_[2].cursor, __sobj_cursor(174));
  EXPECT_EQ(widgets_[4].cursor, __sobj_cursor(172)) << "532 right of it";
  paint();
  std::vector<uint8_t> px = picture();
  EXPECT_GE(count(px, {204, 128, 179}, 68, 38, 93, 63), 40) << "the pivot circle around (80, 50)";
  EXPECT_EQ(count(px, {179, 204, 255}), 0) << "no centre cross";
  object_->absolute = 1;
  paint();
  px = picture();
  EXPECT_GE(count(px, {77, 204, 77}, 68, 38, 93, 63), 40) << "a fixed pivot is green";
  save("sobjdraw_selbox_rotate.ppm");
}

// The band-width label: a band one pixel taller than the field, the extra row on the field's far
// side only, under the field's sunken frame (grey here, so that the band shows only where the
// frame leaves it).
TEST_F(SelBoxGl, TheLabelsBandIsOnePixelTallerThanItsField) {
  for (auto& shade : window_->set1.rgb) shade[0] = shade[1] = shade[2] = 40;
  gWgt label{};
  label.kind = kGwKindEdit;
  label.window = window_;
  label.drawable = label.visible = 1;
  label.style = kGwStyleFrameMask;
  label.x = 60;
  label.y = 40;
  label.w = 48;
  label.h = 13;
  clear();
  projection();
  __sobj_selbox_label_paint(&label);
  expectStateBack("label");
  const std::vector<uint8_t> px = picture();
  const RGB band{140, 204, 204}, black{0, 0, 0};
  EXPECT_EQ(count(px, band), 48) << "one row as wide as the field";
  EXPECT_EQ(count(px, band, 60, 53, 108, 54), 48) << "the row after the field's last";
  EXPECT_EQ(count(px, black, 60, 39, 108, 40), 48) << "nothing before the field's first row";
  EXPECT_EQ(count(px, black, 40, 40, 60, 54) + count(px, black, 108, 40, 128, 54), 2 * 20 * 14) << "nor beside it";
  EXPECT_EQ(count(px, black, 60, 40, 108, 53), 0) << "the field covers its own rows";
}

// In the resize box each handle drags through the resize of its own edge or corner.
TEST_F(SelBoxGl, EachResizeHandleHasItsOwnDrag) {
  set_.mode = kSobjModeBoxShown;
  __sobj_selbox_show(&set_);
  const struct {
    uint32_t id;
    gWgtPaintFn drag;
  } rows[] = {{529, __sobj_resize_y0},   {530, __sobj_resize_y1},   {531, __sobj_resize_x0},
              {532, __sobj_resize_x1},   {533, __sobj_resize_x0y0}, {534, __sobj_resize_x1y0},
              {535, __sobj_resize_x0y1}, {536, __sobj_resize_x1y1}};
  for (const auto& r : rows) EXPECT_EQ(__sobj_handle(&set_, r.id)->moved, r.drag) << r.id;
}

TEST_F(SelBoxGl, HandleDragsRunThroughTheirCallbacks) {
  set_.mode = kSobjModeBoxShown;
  __sobj_selbox_show(&set_);
  ASSERT_EQ(__sobj_undo_push(&set_, object_, kSobjUndoChanged), 1);
  gWgt* h536 = &widgets_[8];
  ASSERT_NE(h536->moved, nullptr);
  __sobj_handle_input(&set_, h536, 1);
  gwInput().dx = 6;
  gwInput().dy = 4;
  h536->moved(h536);
  EXPECT_EQ(object_->box[2], 86.0);
  EXPECT_EQ(object_->box[3], 44.0);
  __sobj_handle_input(&set_, h536, 0);
  EXPECT_EQ(widgets_[8].x, 30.0f - 3 + 107) << "placed again on the new frame";
  // The centre handle's drag widens the band.
  const uint32_t band = object_->bandStyle.widthLess1;
  ASSERT_NE(widgets_[9].moved, nullptr);
  gwInput().dx = 0;
  gwInput().dy = -2;
  widgets_[9].moved(&widgets_[9]);
  EXPECT_EQ(object_->bandStyle.widthLess1, band + 2);
  gwInputReset();
  __sobj_undo_redo(&set_, 1);
  EXPECT_EQ(object_->box[2], 80.0) << "the resize is one undo step";
}

// The editing puts the end of the object state in the shell's clean-up: the clipboard and the
// rings still alive go there, not at the process's exit.
TEST_F(SelBoxGl, TheShellsCleanUpFreesClipboardAndRings) {
  ASSERT_NE(__appSobjHooks().clipboardFree, __appSobjHooksStandIns().clipboardFree);
  __sobj_copy(&set_);
  ASSERT_EQ(__sobj_clipboard().valid, 1u);
  ASSERT_NE(__sobj_clipboard().vertices.data, nullptr);
  ASSERT_EQ(__sobj_undo_push(&set_, object_, kSobjUndoChanged), 1);
  ASSERT_GE(__sobj_undo_rings_alive(), 1u);
  __appSobjHooks().clipboardFree();
  EXPECT_EQ(__sobj_clipboard().valid, 0u);
  EXPECT_EQ(__sobj_clipboard().vertices.data, nullptr);
  EXPECT_EQ(__sobj_undo_rings_alive(), 0u);
  EXPECT_EQ(object_->refs, 1) << "the ring's reference is given back";
  set_.undoRing = nullptr;  // freed with the rest
}

TEST_F(SelBoxGl, CursorsExistAndDiffer) {
  for (int r : {108, 109, 110, 111, 158, 161}) EXPECT_NE(__sobj_cursor(r), nullptr) << r;
  std::vector<void*> seen;
  for (int r = 167; r <= 174; ++r) {
    void* c = __sobj_cursor(r);
    ASSERT_NE(c, nullptr) << r;
    for (void* s : seen) EXPECT_NE(c, s) << r;
    seen.push_back(c);
    EXPECT_EQ(__sobj_cursor(r), c) << "made once";
  }
  EXPECT_EQ(__sobj_cursor(175), nullptr);
}

}  // namespace
