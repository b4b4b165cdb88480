// Image rendering on SDL's offscreen driver: what the gliph shows, pixel by pixel, for a
// picture at zoom 1, mirrored, and cut into several texture tiles.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "gw/gw.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/gl.h"
#include "plat/platform.h"
#include "support_log.h"
#include "support_view.h"
#include "view/imagegeom.h"
#include "view/texlimits.h"

namespace {

class ViewRender : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_NE(gwInit(nullptr), nullptr);
    ASSERT_STREQ(plat::videoDriver(), "offscreen");
    AppGuiRunning = 1;
    __drawTexLimitsReset();
  }
  void TearDown() override {
    rig_.reset();
    AppGuiRunning = 0;
    gwExit();
    __drawTexLimitsReset();
  }
  gwWindow* open(int w, int h) {
    gwWindow* win = gwWindowCreate(0, 0, w, h, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
    if (!win || gwWindowOpen(win, "view", kGwStyleShown) != 1) return nullptr;
    return win;
  }
  // A draw cell whose gliph fills the window, showing the source.
  CellDraw* show(gwWindow* win, viewtest::BitmapSource* src, bool flipX = false) {
    CellDraw* cell = __cell_draw_create(&rig_->board);
    const float rect[4] = {0.0f, 0.0f, float(win->width), float(win->height)};
    if (!cell || !__drawGliphCreate(win, cell, rect)) return nullptr;
    Port* port = rig_->port(cell, src);
    if (!port) return nullptr;
    if (flipX) __geom_flip_set(__drawImageOf(&port->pins->data)->head.geometry, 1, 0);
    return __port_connect(port, cell) == 1 ? cell : nullptr;
  }
  std::vector<uint8_t> picture(gwWindow* win) {
    std::vector<uint8_t> px(size_t(win->width) * win->height * 4);
    EXPECT_TRUE(gwWindowMakeCurrent(win));
    gwWindowPaint(win);
    EXPECT_TRUE(plat::glReadWindow(win->hwnd, px.data()));
    return px;
  }
  // Every pixel of the picture at (ox, oy) against the bitmap (its columns mirrored when asked).
  static int mismatches(const std::vector<uint8_t>& shot, int winW, const viewtest::BitmapSource* s, int ox, int oy,
                        bool mirror = false) {
    int bad = 0;
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) {
        const int sx = mirror ? s->w - 1 - x : x;
        const uint8_t* want = &s->pixels[(size_t(y) * s->w + sx) * 3];
        const uint8_t* got = &shot[(size_t(oy + y) * winW + ox + x) * 4];
        if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) ++bad;
      }
    return bad;
  }
  std::unique_ptr<viewtest::ViewRig> rig_ = std::make_unique<viewtest::ViewRig>();
};

TEST_F(ViewRender, AGradientAtZoomOneIsTheBitmap) {
  gwWindow* win = open(128, 96);
  ASSERT_NE(win, nullptr);
  auto* src = viewtest::makeSource(&rig_->board, viewtest::gradient(64, 64), 64, 64);
  CellDraw* cell = show(win, src);
  ASSERT_NE(cell, nullptr);
  ImageGeometry* g = __drawImageCurrent(cell);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->tex.count, 1);
  EXPECT_EQ(g->originX, 32);
  EXPECT_EQ(g->originY, 16);
  const auto shot = picture(win);
  EXPECT_EQ(mismatches(shot, win->width, src, 32, 16), 0);
  // Outside the picture the window keeps its background.
  const uint8_t* corner = &shot[(size_t(5) * win->width + 5) * 4];
  const uint8_t* inside = &shot[(size_t(16) * win->width + 32) * 4];
  EXPECT_NE(std::vector<uint8_t>(corner, corner + 3), std::vector<uint8_t>(inside, inside + 3));
}

TEST_F(ViewRender, FlipXShowsTheMirror) {
  gwWindow* win = open(128, 96);
  ASSERT_NE(win, nullptr);
  auto* src = viewtest::makeSource(&rig_->board, viewtest::gradient(64, 64), 64, 64);
  ASSERT_NE(show(win, src, true), nullptr);
  EXPECT_EQ(mismatches(picture(win), win->width, src, 32, 16, true), 0);
}

TEST_F(ViewRender, AWidePictureInThreeTilesHasNoSeam) {
  __drawTexLimitsSet(1024, 1024);
  gwWindow* win = open(3080, 24);
  ASSERT_NE(win, nullptr);
  auto* src = viewtest::makeSource(&rig_->board, viewtest::gradient(3072, 16), 3072, 16);
  CellDraw* cell = show(win, src);
  ASSERT_NE(cell, nullptr);
  ImageGeometry* g = __drawImageCurrent(cell);
  EXPECT_EQ(g->tex.count, 3);
  EXPECT_EQ(src->last.width, 3072);
  EXPECT_EQ(mismatches(picture(win), win->width, src, 4, 4), 0);
}

TEST_F(ViewRender, SixteenTilesBuildNineAndSayItEachBuild) {
  zolktest::LogCapture log;
  __drawTexLimitsSet(64, 64);
  gwWindow* win = open(300, 300);
  ASSERT_NE(win, nullptr);
  auto* src = viewtest::makeSource(&rig_->board, viewtest::gradient(256, 256), 256, 256);
  CellDraw* cell = show(win, src);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(__drawImageCurrent(cell)->tex.count, 9);
  auto said = [&log] {
    int n = 0;
    for (const std::string& l : log.lines()) n += l == "$ Can`t create textures, big size";
    return n;
  };
  EXPECT_EQ(said(), 1);
  CellEvent changed{17};
  __cell_draw_command(cell, __drawActive(cell), &changed, kLevelMark);
  EXPECT_EQ(said(), 2);
}

TEST_F(ViewRender, SixteenBitBitmapsUseSixteenBitStorage) {
  gwWindow* win = open(64, 64);
  ASSERT_NE(win, nullptr);
  std::vector<uint8_t> px(32 * 32 * 6);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 7);
  auto* src = viewtest::makeSource(&rig_->board, px, 32, 32, 1);
  CellDraw* cell = show(win, src);
  ASSERT_NE(cell, nullptr);
  ImageGeometry* g = __drawImageCurrent(cell);
  ASSERT_EQ(g->tex.count, 1);
  EXPECT_EQ(g->tex.wide, 1u);
  ASSERT_TRUE(gwWindowMakeCurrent(win));
  glBindTexture(GL_TEXTURE_2D, g->tex.tiles[0].texture);
  GLint format = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_RGB16);
}

}  // namespace
