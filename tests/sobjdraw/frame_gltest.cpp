// The objects' frame against the picture: a draw cell shows a bitmap with a few marked pixels,
// and the frame puts each marked image pixel on the window pixel where the picture shows it,
// also after the picture was scrolled in its gliph.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "app/app.h"
#include "gw/gw.h"
#include "gw/window.h"
#include "plat/gl.h"
#include "plat/platform.h"
#include "sobj/draw/draw.h"
#include "tests/view/support_view.h"
#include "view/imagegeom.h"

namespace {

constexpr int kImageW = 64, kImageH = 48;

struct Mark {
  int x, y;
  uint8_t rgb[3];
};
constexpr Mark kMarks[] = {{10, 5, {255, 0, 0}}, {50, 40, {0, 255, 0}}, {3, 30, {0, 0, 255}}};

std::vector<uint8_t> marked() {
  std::vector<uint8_t> px(size_t(kImageW) * kImageH * 3, 40);
  for (const Mark& m : kMarks)
    for (int k = 0; k < 3; ++k) px[(size_t(m.y) * kImageW + m.x) * 3 + k] = m.rgb[k];
  return px;
}

class FrameGl : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_NE(gwInit(nullptr), nullptr);
    ASSERT_STREQ(plat::videoDriver(), "offscreen");
    AppGuiRunning = 1;
  }
  void TearDown() override {
    rig_.reset();
    AppGuiRunning = 0;
    gwExit();
  }
  std::unique_ptr<viewtest::ViewRig> rig_ = std::make_unique<viewtest::ViewRig>();
};

TEST_F(FrameGl, MarkedPixelsLieWhereTheFramePutsThem) {
  gwWindow* win = gwWindowCreate(0, 0, 200, 160, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
  ASSERT_TRUE(win && gwWindowOpen(win, "frame", kGwStyleShown) == 1);
  auto* src = viewtest::makeSource(&rig_->board, marked(), kImageW, kImageH);
  CellDraw* cell = __cell_draw_create(&rig_->board);
  const float rect[4] = {10.0f, 6.0f, 180.0f, 140.0f};
  ASSERT_TRUE(cell && __drawGliphCreate(win, cell, rect));
  Port* port = rig_->port(cell, src);
  ASSERT_NE(port, nullptr);
  ASSERT_EQ(__port_connect(port, cell), 1);
  for (const auto& [sx, sy] : {std::pair{0, 0}, std::pair{7, -5}}) {
    cell->saved.scrollX = sx;
    cell->saved.scrollY = sy;
    std::vector<uint8_t> shot(size_t(win->width) * win->height * 4);
    ASSERT_TRUE(gwWindowMakeCurrent(win));
    gwWindowPaint(win);
    ASSERT_TRUE(plat::glReadWindow(win->hwnd, shot.data()));
    SobjDrawFrame f{};
    ASSERT_EQ(__sobj_draw_cell_frame(cell, &f), 1);
    for (const Mark& m : kMarks) {
      const int wx = int(f.gliphX) + f.imageX + m.x, wy = int(f.gliphY) + f.imageY + m.y;
      ASSERT_TRUE(wx >= 0 && wy >= 0 && wx < win->width && wy < win->height);
      const uint8_t* got = &shot[(size_t(wy) * win->width + wx) * 4];
      EXPECT_TRUE(got[0] == m.rgb[0] && got[1] == m.rgb[1] && got[2] == m.rgb[2])
          << "scroll (" << sx << ", " << sy << "): mark (" << m.x << ", " << m.y << ") at (" << wx << ", " << wy
          << ") shows " << int(got[0]) << " " << int(got[1]) << " " << int(got[2]);
    }
  }
  EXPECT_EQ(__sobj_draw_cell_frame(nullptr, nullptr), 0);
}

}  // namespace
