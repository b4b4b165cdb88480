// The cross-hair over the picture in the running program on a private Xvfb (SDL's x11 driver,
// asserted through the log): with the pointer on the sample's sky, four inverting arms in light
// blue stand around the pixel under it, with a one-pixel gap there; the sky beyond the arms
// keeps its grey. C turns the cross-hair off and on again, over the picture, beside it and
// after an arrow key has moved it.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support_program.h"

namespace {

namespace fs = std::filesystem;

struct Px {
  int r = -1, g = -1, b = -1;
  bool operator==(const Px&) const = default;
};

// Light blue: the inverted sky under (0.8, 0.8, 1.0).
bool arm(const Px& p) { return p.r > 110 && p.b > p.r + 20; }
bool sky(const Px& p) { return p.r >= 0 && p.r < 110 && p.r == p.g && p.g == p.b; }

class CrossHairE2E : public areatest::ProgramTest {
 protected:
  static std::string sample() { return (fs::path(ZOLK_SOURCE_DIR) / "samples" / "starfield.fits").string(); }
  // The pixels of a picture of the screen at the points.
  std::vector<Px> pixels(const std::vector<std::pair<int, int>>& at, const std::string& name = "shot.png") {
    const std::string peer = (fs::path(ZOLK_SOURCE_DIR) / "tests" / "area" / "pixels_shot.py").string();
    std::vector<std::string> argv{ZOLK_PYTHON, peer, shot(name)};
    for (auto [x, y] : at) argv.push_back(std::to_string(x) + "," + std::to_string(y));
    std::istringstream said(zolktest::spawnCapture(argv));
    std::vector<Px> out(at.size());
    for (Px& p : out) said >> p.r >> p.g >> p.b;
    return out;
  }
  // The point, the eight arm points 5 and 9 pixels from it, and a point beyond the arms.
  static std::vector<std::pair<int, int>> around(int x, int y) {
    std::vector<std::pair<int, int>> at{{x, y}};
    for (int d : {-9, -5, 5, 9}) at.insert(at.end(), {{x + d, y}, {x, y + d}});
    at.push_back({x + 15, y});
    return at;
  }
  // How many of the eight arm points around a point show the cross-hair: over the sky an arm
  // point is not grey, over the canvas it is not the canvas's colour (the point beyond).
  int armsAt(int x, int y, const std::string& name) {
    const std::vector<Px> seen = pixels(around(x, y), name);
    int n = 0;
    for (size_t i = 1; i < 9; ++i) n += seen[i].r >= 0 && !sky(seen[i]) && !(seen[i] == seen[9]) ? 1 : 0;
    return n;
  }
  // Waits until 8 (shown) or 0 (hidden) arms stand around the point; the last count otherwise.
  // The screenshot stays under the name (ZOLK_KEEP_SHOTS copies it out).
  int waitArms(int x, int y, int want, const std::string& name) {
    int n = -1;
    waitFor([&] { return (n = armsAt(x, y, name)) == want; }, areatest::kWaitMs / 8, 250);
    keep(name);
    return n;
  }
  // A point whose neighbourhood (the arms' reach and beyond) is all of one kind: clear sky
  // inside the box, or the canvas's own colour when `canvas`; -1, -1 when none of the tries is.
  std::pair<int, int> clearPoint(int x0, int y0, int x1, int y1, bool canvas) {
    for (int i = 0; i < 40; ++i) {
      const int cx = x0 + 20 + (i % 8) * (x1 - x0 - 40) / 7, cy = y0 + 20 + (i / 8) * (y1 - y0 - 40) / 4;
      const std::vector<Px> seen = pixels(around(cx, cy));
      bool clear = true;
      for (const Px& p : seen) clear = clear && (canvas ? p == seen[0] : sky(p));
      if (clear) return {cx, cy};
    }
    return {-1, -1};
  }
  // The program on the sample, its picture's box on the screen.
  void open(int box4[4]) {
    start({sample()});
    ASSERT_TRUE(canvasColours(true)) << logText();
    ASSERT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
    ASSERT_FALSE(boardWindow().empty());
    ASSERT_TRUE(neutralView());
    const std::string b =
        zolktest::settled([&] { return box(); }, [](const std::string& now) { return now.rfind("box ", 0) == 0; });
    ASSERT_EQ(std::sscanf(b.c_str(), "box %d %d %d %d", &box4[0], &box4[1], &box4[2], &box4[3]), 4) << b;
  }
};

TEST_F(CrossHairE2E, FourArmsAroundThePixelUnderThePointer) {
  int b[4];
  ASSERT_NO_FATAL_FAILURE(open(b));
  const auto [x, y] = clearPoint(b[0], b[1], b[2], b[3], false);
  ASSERT_GE(x, 0) << "no clear sky on the sample";
  ASSERT_TRUE(input().move(x - 4, y - 4));
  ASSERT_TRUE(input().move(x, y));
  std::vector<Px> seen;
  waitFor([&] { return arm((seen = pixels(around(x, y)))[1]); }, areatest::kWaitMs / 4, 300);
  ASSERT_EQ(seen.size(), 10u);
  EXPECT_TRUE(sky(seen[0])) << "the gap at the pointer";
  for (size_t i = 1; i < 9; ++i) EXPECT_TRUE(arm(seen[i])) << "arm point " << i;
  EXPECT_TRUE(sky(seen[9])) << "beyond the arm";
  ASSERT_TRUE(alive());
}

// C hides the cross-hair and shows it again: with the pointer on the sky, with the pointer on
// the canvas beside the picture, and after Right has moved it one pixel (a cross-hair that
// keys move shows; C hides it there too).
TEST_F(CrossHairE2E, CTurnsTheCrossHairOffAndOnOverThePictureBesideItAndAfterAnArrow) {
  int b[4];
  ASSERT_NO_FATAL_FAILURE(open(b));
  const auto [sx, sy] = clearPoint(b[0], b[1], b[2], b[3], false);
  ASSERT_GE(sx, 0) << "no clear sky on the sample";
  // The canvas left of the picture.
  const auto [ox, oy] = clearPoint(b[0] - 200, b[1], b[0] - 10, b[3], true);
  ASSERT_GE(ox, 0) << "no clear canvas beside the picture";
  struct Step {
    const char* name;
    const char* key;  // pressed, or nullptr for the pointer's move to the place
    int x, y;         // where the cross-hair is then
    int arms;         // 8 shown, 0 hidden
  };
  const Step steps[] = {
      {"sky", nullptr, sx, sy, 8},         {"sky-c", "c", sx, sy, 0},
      {"sky-cc", "c", sx, sy, 8},          {"canvas", nullptr, ox, oy, 8},
      {"canvas-c", "c", ox, oy, 0},        {"canvas-cc", "c", ox, oy, 8},
      {"right", "Right", ox + 1, oy, 8},   {"right-c", "c", ox + 1, oy, 0},
      {"right-cc", "c", ox + 1, oy, 8},
  };
  for (const Step& s : steps) {
    if (s.key)
      ASSERT_TRUE(input().key(s.key)) << s.name;
    else
      ASSERT_TRUE(pointTo(s.x, s.y)) << s.name;
    EXPECT_EQ(waitArms(s.x, s.y, s.arms, std::string("c-") + s.name + ".png"), s.arms) << s.name;
  }
  ASSERT_TRUE(alive());
}

}  // namespace
