// The cross-hair over the picture in the running program on a private Xvfb (SDL's x11 driver,
// asserted through the log): with the pointer on the sample's sky, four inverting arms in light
// blue stand around the pixel under it, with a one-pixel gap there; the sky beyond the arms
// keeps its grey.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support_program.h"

namespace {

namespace fs = std::filesystem;

struct Px {
  int r = -1, g = -1, b = -1;
};

class CrossHairE2E : public areatest::ProgramTest {
 protected:
  static std::string sample() { return (fs::path(ZOLK_SOURCE_DIR) / "samples" / "starfield.fits").string(); }
  // The pixels of a picture of the screen at the points.
  std::vector<Px> pixels(const std::vector<std::pair<int, int>>& at) {
    const std::string peer = (fs::path(ZOLK_SOURCE_DIR) / "tests" / "area" / "pixels_shot.py").string();
    std::vector<std::string> argv{ZOLK_PYTHON, peer, shot()};
    for (auto [x, y] : at) argv.push_back(std::to_string(x) + "," + std::to_string(y));
    std::istringstream said(zolktest::spawnCapture(argv));
    std::vector<Px> out(at.size());
    for (Px& p : out) said >> p.r >> p.g >> p.b;
    return out;
  }
};

// Light blue: the inverted sky under (0.8, 0.8, 1.0).
bool arm(const Px& p) { return p.r > 110 && p.b > p.r + 20; }
bool sky(const Px& p) { return p.r >= 0 && p.r < 110 && p.r == p.g && p.g == p.b; }

TEST_F(CrossHairE2E, FourArmsAroundThePixelUnderThePointer) {
  start({sample()});
  ASSERT_TRUE(canvasColours(true)) << logText();
  ASSERT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  ASSERT_FALSE(boardWindow().empty());
  int x0, y0, x1, y1;
  ASSERT_EQ(std::sscanf(box().c_str(), "box %d %d %d %d", &x0, &y0, &x1, &y1), 4) << box();
  // A point of sky: no star within the arms' reach.
  const auto around = [](int x, int y) {
    std::vector<std::pair<int, int>> at{{x, y}};
    for (int d : {-9, -5, 5, 9}) at.insert(at.end(), {{x + d, y}, {x, y + d}});
    at.push_back({x + 15, y});
    return at;
  };
  int x = -1, y = -1;
  for (int i = 0; i < 40 && x < 0; ++i) {
    const int cx = x0 + 20 + (i % 8) * (x1 - x0 - 40) / 7, cy = y0 + 20 + (i / 8) * (y1 - y0 - 40) / 4;
    bool clear = true;
    for (const Px& p : pixels(around(cx, cy))) clear = clear && sky(p);
    if (clear) x = cx, y = cy;
  }
  ASSERT_GE(x, 0) << "no clear sky on the sample";
  ASSERT_TRUE(xdo({"mousemove", std::to_string(x - 4), std::to_string(y - 4)}));
  ASSERT_TRUE(xdo({"mousemove", std::to_string(x), std::to_string(y)}));
  std::vector<Px> seen;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(areatest::kWaitMs / 4);
  while (std::chrono::steady_clock::now() < until && alive()) {
    seen = pixels(around(x, y));
    if (arm(seen[1])) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ASSERT_EQ(seen.size(), 10u);
  EXPECT_TRUE(sky(seen[0])) << "the gap at the pointer";
  for (size_t i = 1; i < 9; ++i) EXPECT_TRUE(arm(seen[i])) << "arm point " << i;
  EXPECT_TRUE(sky(seen[9])) << "beyond the arm";
  ASSERT_TRUE(alive());
}

}  // namespace
