// The select box on SDL's offscreen driver: the frame, handles, centre cross and pivot placed
// around a Rect by the editing and painted over black, the GL state after each painter, the
// cursors of the handles, and a picture for the eye (sobjdraw_selbox.ppm in the build).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gw/input.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/gl.h"
#include "plat/platform.h"
#include "plat/window.h"
#include "sobj/draw/selbox_draw.h"
#include "sobj/edit/edit.h"
#include "sobj/host.h"

namespace {

constexpr int kW = 256, kH = 128;

plat::LResult quietProc(plat::Window* w, uint32_t m, plat::WParam wp, plat::LParam lp) {
  return plat::defWindowProc(w, m, wp, lp);
}

int originZero(SobjSet*, float out[2]) {
  out[0] = out[1] = 0;
  return 1;
}

struct RGB {
  int r, g, b;
};

class SelBoxGl : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(plat::init(plat::kBackendSdl), 1);
    ASSERT_STREQ(plat::videoDriver(), "offscreen") << "SDL fell back to another driver";
    win_ = plat::windowCreate(nullptr, "selbox", 0, 0, kW, kH, plat::kWinVisible, quietProc, nullptr);
    ASSERT_NE(win_, nullptr);
    ASSERT_TRUE(plat::glMakeCurrent(win_));
    glViewport(0, 0, kW, kH);
    window_ = static_cast<gwWindow*>(std::calloc(1, sizeof(gwWindow)));
    static const SobjHost host = {
        .setVisible = [](gWgt* w, int v) { w->visible = v; },
        .visible = [](gWgt* w) { return w->visible; },
    };
    __sobj_host_set(&host);
    __sobj_selbox_register();
    __sobj_selbox_origin_set(originZero);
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
    std::free(window_);
    __sobj_selbox_origin_set(nullptr);
    __sobj_edit_host_set(nullptr);
    __sobj_host_set(nullptr);
    plat::shutdown();
  }

  // The select box as the draw cell paints it: the frame's chain under one matrix, the pivot.
  void paint() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kW, kH, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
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
  std::vector<uint8_t> picture() {
    glFinish();
    std::vector<uint8_t> px(size_t(kW) * kH * 4);
    EXPECT_TRUE(plat::glReadWindow(win_, px.data()));
    return px;
  }
  static RGB at(const std::vector<uint8_t>& px, int x, int y) {
    const uint8_t* p = &px[(size_t(y) * kW + x) * 4];
    return {p[0], p[1], p[2]};
  }
  static int count(const std::vector<uint8_t>& px, RGB c, int x0 = 0, int y0 = 0, int x1 = kW, int y1 = kH) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const RGB p = at(px, x, y);
        if (std::abs(p.r - c.r) <= 1 && std::abs(p.g - c.g) <= 1 && std::abs(p.b - c.b) <= 1) ++n;
      }
    return n;
  }
  static void expectStateBack(const char* what) {
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << what;
    for (GLenum p : {GL_CLIP_PLANE0, GL_CLIP_PLANE1, GL_CLIP_PLANE2, GL_CLIP_PLANE3})
      EXPECT_FALSE(glIsEnabled(p)) << what;
  }
  void save(const char* name) {
    const std::vector<uint8_t> px = picture();
    const std::string path = std::string(ZOLK_BINARY_DIR) + "/" + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fprintf(f, "P6 %d %d 255\n", kW, kH);
      for (size_t i = 0; i < px.size(); i += 4) std::fwrite(&px[i], 1, 3, f);
      std::fclose(f);
    }
  }

  plat::Window* win_ = nullptr;
  gwWindow* window_ = nullptr;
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
