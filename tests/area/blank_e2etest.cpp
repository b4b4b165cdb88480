// FITS BLANK in the running program on a private Xvfb (SDL's x11 driver, asserted through the
// log): a 16-bit picture whose undefined pixels hold BLANK shows as its float twin with NaN in
// those pixels shows (the same display range, the undefined pixels drawn alike), and the value
// read-out over an undefined pixel says what it says over the twin's NaN. Judged by the pixels
// of the picture and of the read-out; ZOLK_KEEP_SHOTS names a folder to copy the screenshots to.
#include <cstdio>
#include <string>
#include <vector>

#include "support_program.h"

namespace {

using areatest::kWaitMs;

struct Box {
  int x, y, w, h;
};
constexpr Box kCanvas{125, 35, 580, 550};  // the canvas left of the lens
constexpr Box kValue{288, 634, 90, 12};    // the value read-out's text

class BlankE2E : public areatest::ProgramTest {
 protected:
  static std::string peer() { return std::string(ZOLK_SOURCE_DIR) + "/tests/area/blank_shot.py"; }

  // What the program shows of a file: the picture and the value read-out over an undefined pixel
  // and over a defined one, as digests.
  struct Seen {
    std::string picture, undefinedValue, definedValue;
  };

  // The picture's box on the screen (w 0 when none).
  zolktest::ScreenBox picture(const std::string& png) {
    int x0, y0, x1, y1;
    const std::string said = onBoard(png, "--box", {kCanvas.x, kCanvas.y, kCanvas.w, kCanvas.h});
    if (std::sscanf(said.c_str(), "box %d %d %d %d", &x0, &y0, &x1, &y1) != 4) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  }
  // Digests of screen boxes once two screenshots a moment apart agree.
  std::string digests(const std::vector<zolktest::ScreenBox>& boxes, const std::string& name) {
    return zolktest::settled(
        [&] {
          if (!alive()) return std::string();
          std::vector<std::string> args{"crops", shot(name)};
          for (const zolktest::ScreenBox& b : boxes)
            args.push_back(std::to_string(b.x) + "," + std::to_string(b.y) + "," + std::to_string(b.w) + "," +
                           std::to_string(b.h));
          return ask(peer(), args);
        },
        [](const std::string& now) { return !now.empty(); }, kWaitMs / 8, 300);
  }
  // The value read-out once the pointer stands on a point and the read-out has taken it.
  std::string valueAt(int x, int y, const std::string& before, const std::string& name) {
    const zolktest::ScreenBox board = boardPlace();
    const zolktest::ScreenBox value{board.x + kValue.x, board.y + kValue.y, kValue.w, kValue.h};
    EXPECT_TRUE(pointTo(x, y));
    std::string now;
    EXPECT_TRUE(waitFor([&] { return (now = digests({value}, name)) != before; }, kWaitMs / 8))
        << "the read-out did not move";
    keep(name);
    return now;
  }
  Seen look(const std::string& file, const std::string& name) {
    Seen s;
    start({file});
    EXPECT_TRUE(waitLog("Input: \"FITS\".")) << logText();
    EXPECT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
    EXPECT_TRUE(neutralView());
    zolktest::ScreenBox b;
    EXPECT_TRUE(waitFor([&] {
      b = picture(shot(name + ".png"));
      return b.w == 120 && b.h == 90;
    })) << "no picture of 120 x 90: " << b.w << " x " << b.h;
    s.picture = digests({b}, name + ".png");
    keep(name + ".png");
    // A defined pixel (column 20, row 20 or 69), then the middle of the undefined square.
    const zolktest::ScreenBox board = boardPlace();
    const std::string before = digests({{board.x + kValue.x, board.y + kValue.y, kValue.w, kValue.h}}, name + ".png");
    s.definedValue = valueAt(b.x + 20, b.y + 20, before, name + "-defined.png");
    s.undefinedValue = valueAt(b.x + 60, b.y + 45, s.definedValue, name + "-undefined.png");
    stop();
    return s;
  }
};

TEST_F(BlankE2E, BlankPixelsShowAndReadOutAsTheFloatTwinsNaN) {
  const std::string blank = dir_.file("blank.fits"), nan = dir_.file("nan.fits");
  int rc = -1;
  const std::string made = zolktest::spawnCapture({ZOLK_PYTHON, peer(), "make", blank, nan}, &rc);
  ASSERT_EQ(rc, 0) << made;
  const Seen twin = look(nan, "nan");
  const Seen seen = look(blank, "blank");
  EXPECT_EQ(seen.picture, twin.picture) << "the pictures differ";
  EXPECT_EQ(seen.undefinedValue, twin.undefinedValue) << "the read-outs over an undefined pixel differ";
  EXPECT_EQ(seen.definedValue, twin.definedValue) << "the read-outs over a defined pixel differ";
  EXPECT_NE(seen.undefinedValue, seen.definedValue);
}

}  // namespace
