// Curve rendering on SDL's offscreen driver: the colours of the plot, the zero line, the box
// line of a step curve at the rows its values map to, the sample points, and a view without
// samples.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "app/app.h"
#include "graph_support.h"
#include "gw/gw.h"
#include "gw/window.h"
#include "plat/gl.h"
#include "plat/platform.h"
#include "support_appwindow.h"

namespace {

constexpr int kW = 80, kH = 68;  // plot bottom 60 rows

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << c.r << "," << c.g << "," << c.b; }

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kBeyond{204, 230, 255};
constexpr Rgb kZero{230, 178, 178};  // (0.9, 0.7, 0.7) as the 8-bit buffer holds it
constexpr Rgb kPoint{178, 51, 51};  // (0.7, 0.2, 0.2)

class GraphRender : public zolktest::AppWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AppWindowTest::SetUp());
    ASSERT_NE(win_ = openShown(kW, kH, "graph"), nullptr);
  }
  void release() override { rig_.reset(); }
  // A draw cell whose gliph fills the window, showing the curve.
  CellDraw* show(std::vector<double> values) {
    CellDraw* c = __cell_draw_create(&rig_->board);
    const float rect[4] = {0.0f, 0.0f, float(kW), float(kH)};
    if (!c || !__drawGliphCreate(win_, c, rect)) return nullptr;
    src_ = graphtest::makeCurve(&rig_->board, std::move(values));
    Port* port = rig_->port(c, src_);
    if (!port || __port_connect(port, c) != 1) return nullptr;
    return c;
  }
  void shoot() { px_ = painted(win_); }
  // Pixel at column x, row y from the top.
  Rgb at(int x, int y) const {
    const uint8_t* p = &px_[(size_t(y) * kW + x) * 4];
    return {p[0], p[1], p[2]};
  }

  std::unique_ptr<viewtest::ViewRig> rig_ = std::make_unique<viewtest::ViewRig>();
  graphtest::CurveSource* src_ = nullptr;
  std::vector<uint8_t> px_;
};

// Four samples -5, -5, 5, 5 over 80 pixels: 20 pixels a sample; the range [-5, 5] maps onto
// rows 4.5 to 64.5 from the bottom, so -5 lies on row 63 from the top, 5 on row 3, and the
// value 0 (zero line, row 34 from the bottom) on row 33.
TEST_F(GraphRender, AStepCurveWithItsZeroLine) {
  CellDraw* c = show({-5.0, -5.0, 5.0, 5.0});
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->sampleCount, 4u);
  ASSERT_DOUBLE_EQ(__graphPps(c), 20.0);
  shoot();
  const struct {
    int x, y;
    Rgb want;
  } golden[] = {
      {10, 63, kBlack}, {30, 63, kBlack}, {50, 3, kBlack}, {70, 3, kBlack},   // the steps
      {10, 33, kZero},  {70, 33, kZero},                                      // the zero line
      {10, 20, kWhite}, {70, 40, kWhite}, {10, 66, kWhite}, {30, 1, kWhite},  // the data area
  };
  for (const auto& g : golden) EXPECT_EQ(at(g.x, g.y), g.want) << g.x << "," << g.y;
}

TEST_F(GraphRender, PointsBesideTheLineAndTheAreaBeyondTheData) {
  CellDraw* c = show({-5.0, -5.0, 5.0, 5.0});
  ASSERT_NE(c, nullptr);
  __drawGraphShowSet(c, kFilter1DDrawPoints, 1);
  // 10 pixels a sample: the data ends at column 40.
  __graphPps(c) = 10.0;
  __graphSpp(c) = 0.1;
  c->visibleCount = 8;
  __drawGraphVisibleCount(c);
  ASSERT_FLOAT_EQ(c->graph.rightEdge, 40.0f);
  shoot();
  // Sample 0 sits at x = 0.5 x 10 = 5, a 3-pixel point around row 63; the line crosses its
  // middle row.
  EXPECT_EQ(at(5, 62), kPoint);
  EXPECT_EQ(at(4, 64), kPoint);
  EXPECT_EQ(at(5, 63), kBlack);
  EXPECT_EQ(at(35, 2), kPoint);
  EXPECT_EQ(at(20, 20), kWhite);
  EXPECT_EQ(at(45, 20), kBeyond);
  EXPECT_EQ(at(79, 67), kBeyond);
}

// Points no larger than the line beside them are drawn two pixels wider than the line: size 2
// on a line 3 wide covers 5 rows.
TEST_F(GraphRender, PointsNoLargerThanTheLineAreDrawnWiderThanIt) {
  CellDraw* c = show({-5.0, -5.0, 5.0, 5.0});
  ASSERT_NE(c, nullptr);
  __drawGraphShowSet(c, kFilter1DDrawPoints, 1);
  DrawCurve* k = __drawGraphCursorCurve(c);
  ASSERT_NE(k, nullptr);
  k->lineWidth = 3.0f;
  k->pointSize = 2.0f;
  shoot();
  // Sample 0 at x = 10, row 63: the point spans rows 61 to 65, the line rows 62 to 64.
  EXPECT_EQ(at(10, 61), kPoint);
  EXPECT_EQ(at(10, 65), kPoint);
  EXPECT_EQ(at(10, 63), kBlack);
  EXPECT_EQ(at(10, 59), kWhite);
}

TEST_F(GraphRender, AViewWithoutSamplesShowsOnlyTheAreaBeyondTheData) {
  CellDraw* c = show({});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->sampleCount, 0u);
  shoot();
  for (int y : {1, 30, 66})
    for (int x : {1, 40, 78}) EXPECT_EQ(at(x, y), kBeyond) << x << "," << y;
}

}  // namespace
