// Panels painted on SDL's offscreen driver (asserted): a window with the control window's
// ground, its pixels read back, saved as a picture in the build for the eye, and the check that
// every widget paints something over the ground inside its box.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/panel/gui.h"
#include "gw/gw.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/platform.h"
#include "support_glwindow.h"
#include "support_proccell.h"

namespace proctest {

class PanelGl : public ProcTest {
 protected:
  PanelGl(int width, int height) : kW(width), kH(height) {}
  void SetUp() override {
    ProcTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(zolktest::startOffscreenToolkit(&started_));
    win_ = gwWindowCreate(0, 0, kW, kH, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
    ASSERT_NE(win_, nullptr);
    ASSERT_EQ(gwWindowOpen(win_, "panel", kGwStyleCaption | kGwStyleShown), 1);
    gwWindowPainterSet(win_, [](gwWindow* w) { gwWindowClearPaint(w); }, 0x04564C4C);  // the control window's ground
  }
  void TearDown() override {
    __guiCtrl_list_free(&board_);
    ProcTest::TearDown();
    afterCells();
    if (started_) gwExit();
    started_ = false;
  }
  // What a test frees after the cells and before the toolkit ends.
  virtual void afterCells() {}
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
  // Pixels inside widget `w`'s box (one pixel in from its edge) that differ from the ground,
  // taken from the bottom-right corner, which no panel reaches.
  int inked(const std::vector<uint8_t>& px, const gWgt* w) const {
    const uint8_t* ground = &px[size_t(kW - 1) * 4];
    int differ = 0;
    for (int y = int(w->y) + 1; y < int(w->y + w->h) - 1; ++y)
      for (int x = int(w->x) + 1; x < int(w->x + w->w) - 1; ++x) {
        if (x < 0 || y < 0 || x >= win_->width || y >= win_->height) continue;
        const uint8_t* p = &px[(size_t(win_->height - 1 - y) * win_->width + x) * 4];
        differ += p[0] != ground[0] || p[1] != ground[1] || p[2] != ground[2];
      }
    return differ;
  }
  // Every widget of the group lies in the window and paints over the ground, but those in `blank`.
  void expectPainted(const std::vector<uint8_t>& px, gui* g, int count, const char* what,
                     std::vector<int> blank = {}) {
    for (int i = 0; i < count; ++i) {
      const gWgt* w = g->widgets[i];
      ASSERT_NE(w, nullptr) << what << i;
      EXPECT_GE(w->x, 0.0f) << what << i;
      EXPECT_LE(w->x + w->w, float(kW)) << what << i;
      EXPECT_LE(w->y + w->h, float(kH)) << what << i;
      const bool isBlank = std::find(blank.begin(), blank.end(), i) != blank.end();
      if (isBlank)
        EXPECT_EQ(inked(px, w), 0) << what << i;
      else
        EXPECT_GT(inked(px, w), 0) << what << i;
    }
  }

  const int kW, kH;
  gwWindow* win_ = nullptr;
  bool started_ = false;
};

}  // namespace proctest
