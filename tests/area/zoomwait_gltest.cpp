// A keypad zoom leaves its picture to the window's queued paint. Whatever paints the window
// before that paint comes (an area key, a widget redrawn with the whole window) must show the
// picture of the new scale, never the last one laid out anew; on SDL's offscreen driver (asserted).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/panel/gui.h"
#include "area/area.h"
#include "gw/input.h"
#include "gw/key.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/loop.h"
#include "support_areacell.h"
#include "support_glwindow.h"
#include "view/imagegeom.h"
#include "view/imageinput.h"
#include "tests/view/support_view.h"

namespace {

CellDraw* gCell = nullptr;
gWgtPaintFn gGliphDraw = nullptr;
int gDraws = 0, gStale = 0, gBuilds = 0;
std::vector<double> gCentrings;  // the picture's X centring at each draw of the gliph
DrawBuildFn gBuild = nullptr;

int countedBuild(Cell* c, DrawLayer* l) {
  ++gBuilds;
  return gBuild ? gBuild(c, l) : 0;
}

// The gliph as painted: a draw while the cell's picture still waits shows a stale picture.
void watchedGliph(gWgt* w) {
  ++gDraws;
  if (gCell && gCell->geometryLater) ++gStale;
  if (ImageGeometry* g = gCell ? __drawImageCurrent(gCell) : nullptr) gCentrings.push_back(g->centringXd);
  if (gGliphDraw) gGliphDraw(w);
}

class ZoomWait : public areatest::AreaCellTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openAreaWithCell(viewtest::gradient(2000, 1500), 2000, 1500));
    running_ = AppGuiRunning.exchange(1);
    gCell = cell_;
    gGliphDraw = cell_->gliph->draw;
    cell_->gliph->draw = watchedGliph;
    layer_ = __drawActive(cell_);
    ASSERT_NE(layer_, nullptr);
    gBuild = layer_->build;
    layer_->build = countedBuild;
    settle();
  }
  void TearDown() override {
    if (cell_ && cell_->gliph) cell_->gliph->draw = gGliphDraw;
    if (layer_) layer_->build = gBuild;
    gCell = nullptr;
    AppGuiRunning.store(running_);
    AreaCellTest::TearDown();
  }
  // The loop comes round: what is queued, then the paint.
  static void settle() {
    plat::Msg m;
    for (int i = 0; i < 1000 && plat::peekMessage(&m, plat::kPeekRemove); ++i) plat::dispatchMessage(m);
  }
  int key(uint32_t word) { return __drawAreaKeyRecord(win_, word, 0, 0); }

  DrawLayer* layer_ = nullptr;
  int running_ = 0;
};

// Shift + keypad minus: a step of 0.1 out, which shows more of the picture than was pulled.
constexpr uint32_t kZoomOut = (static_cast<uint32_t>(kGwKeyPadSubtract) << 8) | kGwKeyShift;

TEST_F(ZoomWait, AWindowPaintedBeforeTheQueuedPaintShowsThePictureOfTheNewScale) {
  enum Painter { kAreaKey, kWidgetRedraw };
  const struct {
    const char* what;
    Painter paint;
  } painters[] = {
      // The area's own keys, taken before the picture's: '\' binds the X ruler and repaints.
      {"area key", kAreaKey},
      // A widget of the window redrawn while the window waits for a whole paint.
      {"widget redraw", kWidgetRedraw},
  };
  // Out from where the whole picture no longer fits: the view pulls a part of it.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(key(kZoomOut), 1);
    settle();
  }
  for (const auto& p : painters) {
    SCOPED_TRACE(p.what);
    const GeomParams* geometry = __drawImageOf(__drawActive(cell_))->head.geometry;
    ASSERT_NE(geometry, nullptr);
    const double before = geometry->scaleX;
    ASSERT_EQ(key(kZoomOut), 1);
    ASSERT_EQ(cell_->geometryLater, 1u) << "the zoom's picture waits for the paint";
    EXPECT_NE(geometry->scaleX, before);
    gDraws = gStale = gBuilds = 0;
    if (p.paint == kAreaKey) {
      EXPECT_EQ(key(0xDC), 1);
    } else {
      win_->repaint = kGwRedrawWhole;
      gWgtRedrawAlone(area_->canvas);
    }
    EXPECT_GT(gDraws, 0) << "the window was painted";
    EXPECT_EQ(gStale, 0) << "the gliph was painted with the picture still waiting";
    EXPECT_EQ(cell_->geometryLater, 0u);
    const std::vector<uint8_t> shown = readBack();
    settle();
    EXPECT_EQ(gStale, 0);
    EXPECT_EQ(cell_->geometryLater, 0u);
    EXPECT_EQ(gBuilds, 1) << "the picture is made once, not again at the queued paint";
    // The frame that painter showed is the one the settled view paints.
    ASSERT_TRUE(gwWindowMakeCurrent(win_));
    gwWindowPaint(win_);
    const std::vector<uint8_t> settled = readBack();
    size_t differ = 0;
    for (size_t i = 0; i < shown.size() && i < settled.size(); ++i) differ += shown[i] != settled[i];
    EXPECT_EQ(differ, 0u);
  }
}

// The convertor panel's scale field sets the new scale, then tells the view: a zoom about the
// centre (the scale's own event), then the data change that makes the picture. A keypad picture
// still waiting then is made with the rest of that work, not shown on its own between the new
// scale and the zoom that goes with it.
TEST_F(ZoomWait, ThePanelsScaleWhileAZoomWaitsShowsNoFrameBetweenTheScaleAndItsZoom) {
  ImageGeometry* g = __drawImageOf(__drawActive(cell_));
  GeomParams* geometry = g->head.geometry;
  ASSERT_EQ(key(kZoomOut), 1);
  ASSERT_EQ(cell_->geometryLater, 1u);
  const double old = geometry->scaleX, wanted = old * 0.5;
  gCentrings.clear();
  {
    AppLockGuard lock;
    __drawImageScaleSet(geometry, 0, wanted);
    __drawImageScaleSet(geometry, 1, wanted);
  }
  for (CellEventCode code : {CellEventCode::ScaleX, CellEventCode::ScaleY, CellEventCode::DataChanged}) {
    CellEvent ev{code, wanted / old};
    cell_->notify(cell_, __drawActive(cell_), &ev, 3);
  }
  gwRedrawAll();
  settle();
  ASSERT_FALSE(gCentrings.empty());
  for (double c : gCentrings) EXPECT_EQ(c, g->centringXd) << "a frame between the scale and its zoom";
  EXPECT_EQ(cell_->geometryLater, 0u);
}

}  // namespace
