// The convertor panel and the bitmap convertor's RANGE and PALETTE panels painted on SDL's
// offscreen driver (asserted): every widget paints something over the window's ground inside
// its box, and pictures of the panels are left in the build (conv_panel.ppm,
// bitmap_panel.ppm) for the eye.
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
#include "proc/cell/bitmap_cell.h"
#include "proc/cell/bitmap_panel.h"
#include "proc/cell/conv_cell.h"
#include "proc/cell/conv_panel.h"
#include "support_proccell.h"

namespace {

constexpr int kW = 320, kH = 200;

class ProcPanelsGl : public proctest::ProcTest {
 protected:
  void SetUp() override {
    ProcTest::SetUp();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(plat::init(plat::kBackendSdl), 1);
    ASSERT_STREQ(plat::videoDriver(), "offscreen") << "SDL fell back to another driver";
    ASSERT_NE(gwInit(nullptr), nullptr);
    win_ = gwWindowCreate(0, 0, kW, kH, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
    ASSERT_NE(win_, nullptr);
    ASSERT_EQ(gwWindowOpen(win_, "panel", kGwStyleCaption | kGwStyleShown), 1);
    gwWindowPainterSet(win_, [](gwWindow* w) { gwWindowClearPaint(w); }, 0x04564C4C);  // the control window's ground
    img_.assign(64 * 32, 1.0);
    src_ = proctest::makeSource(&board_, img_, 64, 32);
    stream_.input = src_;
  }
  void TearDown() override {
    __guiCtrl_list_free(&board_);
    ProcTest::TearDown();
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
  // Inside each widget's box some pixel differs from the ground, and the box lies in the window.
  void expectPainted(const std::vector<uint8_t>& px, gui* g, int count, const char* what) {
    const uint8_t* ground = &px[size_t(kW - 1) * 4];  // bottom-right corner: no panel reaches it
    for (int i = 0; i < count; ++i) {
      const gWgt* w = g->widgets[i];
      ASSERT_NE(w, nullptr) << what << i;
      EXPECT_GE(w->x, 0.0f) << what << i;
      EXPECT_LE(w->x + w->w, float(kW)) << what << i;
      EXPECT_LE(w->y + w->h, float(kH)) << what << i;
      int differ = 0;
      for (int y = int(w->y) + 1; y < int(w->y + w->h) - 1; ++y)
        for (int x = int(w->x) + 1; x < int(w->x + w->w) - 1; ++x) {
          if (x < 0 || y < 0 || x >= win_->width || y >= win_->height) continue;
          const uint8_t* p = &px[(size_t(win_->height - 1 - y) * win_->width + x) * 4];
          differ += p[0] != ground[0] || p[1] != ground[1] || p[2] != ground[2];
        }
      EXPECT_GT(differ, 0) << what << i;
    }
  }
  gwWindow* win_ = nullptr;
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
