// The GL sink on SDL's offscreen driver: a box line and a Hermite curve drawn into a window
// land on the pixels their vertices name, and the sink leaves the rest of the GL state alone.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "plat/gl.h"
#include "plat/platform.h"
#include "plat/window.h"
#include "support_interp.h"
#include "view/interp/gl/filter1d_gl.h"

namespace {

constexpr int kW = 96, kH = 48;

class InterpSink : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    ASSERT_EQ(plat::init(plat::kBackendSdl), 1);
    ASSERT_STREQ(plat::videoDriver(), "offscreen") << "SDL fell back to another driver";
    win_ = plat::windowCreate(nullptr, "curve", 0, 0, kW, kH, plat::kWinVisible, plat::defWindowProc, nullptr);
    ASSERT_NE(win_, nullptr);
    ASSERT_TRUE(plat::glMakeCurrent(win_));
    glViewport(0, 0, kW, kH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kW, 0, kH, -1, 1);  // rows from the bottom, as the graph draws
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(0, 0, 0);
  }
  void TearDown() override { plat::shutdown(); }

  // Dark pixels of the picture, indexed from the bottom row.
  std::vector<bool> dark() {
    std::vector<uint8_t> rgba(kW * kH * 4);
    EXPECT_TRUE(plat::glReadWindow(win_, rgba.data()));
    std::vector<bool> out(kW * kH);
    for (int row = 0; row < kH; ++row)
      for (int x = 0; x < kW; ++x) out[row * kW + x] = rgba[((kH - 1 - row) * kW + x) * 4] < 128;
    return out;
  }

  plat::Window* win_ = nullptr;
};

}  // namespace

// Box line over three samples, eight pixels per sample: horizontals at the sample rows from
// x = 0 to x = 3 samples, verticals between them, nothing beyond.
TEST_F(InterpSink, BoxLineLandsOnItsPixels) {
  const std::vector<double> y = {10.5, 30.5, 20.5};
  glTranslatef(0.5f, 0.0f, 0.0f);  // sample edges on pixel centres
  glScalef(8.0f, 1.0f, 1.0f);
  const Filter1DCurveIn in = interptest::curveIn(y, 0.5f, 0.125f);
  kFilter1DGLSink.begin(nullptr, kFilter1DLineStrip);  // a sink call pair with nothing inside draws nothing
  kFilter1DGLSink.end(nullptr);
  __filter1dBoxCurve(&in, &kFilter1DGLSink);
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const std::vector<bool> d = dark();
  auto at = [&](int x, int row) { return static_cast<bool>(d[row * kW + x]); };
  for (int x = 1; x < 8; ++x) EXPECT_TRUE(at(x, 10)) << x;
  for (int x = 9; x < 16; ++x) EXPECT_TRUE(at(x, 30)) << x;
  for (int x = 17; x < 24; ++x) EXPECT_TRUE(at(x, 20)) << x;
  for (int row = 12; row < 29; ++row) EXPECT_TRUE(at(8, row)) << row;
  for (int row = 22; row < 29; ++row) EXPECT_TRUE(at(16, row)) << row;
  for (int x = 26; x < kW; ++x)
    for (int row = 0; row < kH; ++row) ASSERT_FALSE(at(x, row)) << x << "," << row;
  EXPECT_FALSE(at(4, 30));
  EXPECT_FALSE(at(12, 10));
}

// A Hermite curve: every emitted vertex has a dark pixel next to it, and the sink changes
// neither the colour, the line width nor the matrices.
TEST_F(InterpSink, HermiteCurvePassesItsVertices) {
  const std::vector<double> y = {5.0, 40.0, 12.0, 30.0, 8.0, 25.0};
  glScalef(14.0f, 1.0f, 1.0f);
  glLineWidth(1.0f);
  Filter1DCurveIn in = interptest::curveIn(y, 0.5f, 1.0f / 14.0f);
  in.tail = 1;
  GLfloat colour[4], width = 0, modelview[16];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  glGetFloatv(GL_LINE_WIDTH, &width);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  __filter1dHermiteCurve(&in, &kFilter1DGLSink);
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  GLfloat colour2[4], width2 = 0, modelview2[16];
  glGetFloatv(GL_CURRENT_COLOR, colour2);
  glGetFloatv(GL_LINE_WIDTH, &width2);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(colour[i], colour2[i]);
  EXPECT_EQ(width, width2);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(modelview[i], modelview2[i]);

  const interptest::Capture c = interptest::draw(__filter1dHermiteCurve, in);
  ASSERT_GT(c.v.size(), 60u);
  const std::vector<bool> d = dark();
  int missing = 0;
  for (const auto& v : c.v) {
    const int x = static_cast<int>(std::floor(v.x * 14.0f)), row = static_cast<int>(std::floor(v.y));
    bool near = false;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        const int xx = x + dx, rr = row + dy;
        if (xx >= 0 && xx < kW && rr >= 0 && rr < kH && d[rr * kW + xx]) near = true;
      }
    missing += !near;
  }
  EXPECT_EQ(missing, 0);
  // Left of the first knot (x = 0.5 sample = 7 px) the Hermite curve draws nothing.
  for (int x = 0; x < 6; ++x)
    for (int row = 0; row < kH; ++row) EXPECT_FALSE(d[row * kW + x]) << x << "," << row;
}
