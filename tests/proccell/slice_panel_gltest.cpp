// The slice panel painted on SDL's offscreen driver (asserted) with two tasks, the second one
// current: the page's widgets paint over the window's ground, and a picture of the page is left
// in the build (slice_panel.ppm) for the eye.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/panel/gui.h"
#include "gw/gw.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/platform.h"
#include "proc/cell/slice_cell.h"
#include "proc/cell/slice_panel.h"
#include "sobj/object.h"
#include "support_proccell.h"

namespace {

constexpr int kW = 200, kH = 400;

class SlicePanelGl : public proctest::ProcTest {
 protected:
  void SetUp() override {
    ProcTest::SetUp();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(plat::init(plat::kBackendSdl), 1);
    ASSERT_STREQ(plat::videoDriver(), "offscreen") << "SDL fell back to another driver";
    ASSERT_NE(gwInit(nullptr), nullptr);
    win_ = gwWindowCreate(0, 0, kW, kH, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
    ASSERT_NE(win_, nullptr);
    ASSERT_EQ(gwWindowOpen(win_, "slice", kGwStyleCaption | kGwStyleShown), 1);
    gwWindowPainterSet(win_, [](gwWindow* w) { gwWindowClearPaint(w); }, 0x04564C4C);  // the control window's ground
  }
  void TearDown() override {
    __guiCtrl_list_free(&board_);
    ProcTest::TearDown();
    for (SobjRecord* o : held_) __sobj_release(o);
    gwExit();
    plat::shutdown();
    unsetenv("SDL_VIDEODRIVER");
  }
  std::vector<uint8_t> paint() {
    EXPECT_EQ(gwWindowMakeCurrent(win_), 1);
    gwWindowPaint(win_);
    glFinish();
    std::vector<uint8_t> px(size_t(win_->width) * win_->height * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, win_->width, win_->height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  }
  void save(const std::vector<uint8_t>& px, const char* name) {
    const std::string path = std::string(ZOLK_BINARY_DIR) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6 %d %d 255\n", win_->width, win_->height);
    for (int y = win_->height - 1; y >= 0; --y)
      for (int x = 0; x < win_->width; ++x) std::fwrite(&px[(size_t(y) * win_->width + x) * 4], 1, 3, f);
    std::fclose(f);
  }
  gwWindow* win_ = nullptr;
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
  // Inside each widget's box some pixel differs from the ground (text or frame); every box lies in the window.
  // The ground, from the bottom-right corner, which the page does not reach.
  const uint8_t* ground = &px[size_t(kW - 1) * 4];
  for (int i = 0; i < kSpWidgets; ++i) {
    const gWgt* w = g->widgets[i];
    ASSERT_NE(w, nullptr);
    EXPECT_GE(w->x, 0.0f) << i;
    EXPECT_LE(w->x + w->w, float(kW)) << i;
    int differ = 0;
    for (int y = int(w->y) + 1; y < int(w->y + w->h) - 1; ++y)
      for (int x = int(w->x) + 1; x < int(w->x + w->w) - 1; ++x) {
        if (x < 0 || y < 0 || x >= win_->width || y >= win_->height) continue;
        const uint8_t* p = &px[(size_t(win_->height - 1 - y) * win_->width + x) * 4];
        differ += p[0] != ground[0] || p[1] != ground[1] || p[2] != ground[2];
      }
    // The blank "Gui" text lies on the ground.
    if (i == kSpGui)
      EXPECT_EQ(differ, 0);
    else
      EXPECT_GT(differ, 0) << i;
  }
}

}  // namespace
