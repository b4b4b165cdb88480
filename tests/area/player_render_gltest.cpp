// Frame rendering on SDL's offscreen driver (asserted): the renderers of the kinds that refresh
// the value read-out draw its field into the frame they swap, since a played frame repaints
// neither the window nor its pages.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/app.h"
#include "app/panel/gui.h"
#include "area/page.h"
#include "area/player.h"
#include "area/readout.h"
#include "gw/wgt.h"
#include "support_areacell.h"
#include "support_glwindow.h"
#include "tests/view/support_view.h"
#include "view/imagegeom.h"
#include "view/imageinput.h"

namespace {

int gFieldDraws = 0;
gWgtPaintFn gFieldPaint = nullptr;
void countedPaint(gWgt* w) {
  ++gFieldDraws;
  if (gFieldPaint) gFieldPaint(w);
}

class PlayRender : public areatest::AreaCellTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openAreaWithCell(viewtest::gradient(100, 60), 100, 60));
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
    AreaCellTest::TearDown();
  }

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

// The pixels of the view's texture tiles that differ from the source's (the whole picture is in
// the bitmap); -1 without tiles.
int tileMismatches(CellDraw* d, const viewtest::BitmapSource* s) {
  const ImageGeometry* g = __drawImageCurrent(d);
  if (!g || !g->tex.count) return -1;
  int bad = 0;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (int i = 0; i < g->tex.count; ++i) {
    const ImageTexTile& t = g->tex.tiles[i];
    std::vector<uint8_t> got(size_t(t.allocW) * t.allocH * 3);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, got.data());
    for (int y = 0; y < t.height; ++y)
      for (int x = 0; x < t.width; ++x) {
        const uint8_t* a = &got[(size_t(y) * t.allocW + x) * 3];
        const uint8_t* b = &s->pixels[(size_t(t.y + y) * s->w + t.x + x) * 3];
        bad += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
      }
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return bad;
}

// Each renderer shows the frame the step left: the frame pulled into the same bitmap (same
// place, same size) fills the tiles, whether the window timer checks and builds or the timer
// thread checks and the GUI thread builds.
TEST_F(PlayRender, EachRendererShowsTheFrameItPulled) {
  DrawLayer* l = __drawActive(cell_);
  ASSERT_TRUE(l && l->data && l->data->data);
  const void* bitmap = l->data->data;
  ASSERT_EQ(tileMismatches(cell_, src_), 0);
  int frame = 0;
  auto next = [&] {
    ++frame;
    for (uint8_t& v : src_->pixels) v = static_cast<uint8_t>(v + 37);
  };
  for (void (*render)(CellDraw*) : {__drawPlayStep, __drawRenderKind1, __drawRenderKind2, __drawRenderKind3}) {
    next();
    SCOPED_TRACE(frame);
    const int pulls = src_->pulls;
    render(cell_);
    EXPECT_EQ(src_->pulls, pulls + 1);
    EXPECT_EQ(l->data->data, bitmap);
    ASSERT_TRUE(gwWindowMakeCurrent(win_));
    EXPECT_EQ(tileMismatches(cell_, src_), 0);
  }
  void* was = AppState.tick.target;
  AppState.tick.target = cell_;
  for (void (*render)() : {__drawPlayRender0, __drawPlayRender, __drawPlayRender2, __drawPlayRender3}) {
    next();
    SCOPED_TRACE(frame);
    const int pulls = src_->pulls;
    {
      AppLockGuard lock;
      __drawPlayPrepareLocked(cell_);
    }
    render();
    EXPECT_EQ(src_->pulls, pulls + 1);
    EXPECT_EQ(l->data->data, bitmap);
    ASSERT_TRUE(gwWindowMakeCurrent(win_));
    EXPECT_EQ(tileMismatches(cell_, src_), 0);
  }
  AppState.tick.target = was;
}

}  // namespace
