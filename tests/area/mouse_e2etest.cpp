// The image view under the mouse, in the running program on a private Xvfb (SDL's x11
// driver, asserted through the log) with xdotool's pointer: the cross-hair follows the
// pointer (the lens shows the pixels under it), and the rectangle tool draws with F7 and a
// drag, its label showing after V twice. The screenshots stay in the test's folder while it
// runs; ZOLK_KEEP_SHOTS names a folder to copy them to.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support_program.h"
#include "support_run.h"

namespace {

namespace fs = std::filesystem;

class MouseE2E : public areatest::ProgramTest {
 protected:
  static std::string helper() { return std::string(ZOLK_SOURCE_DIR) + "/tests/area/mouse_shot.py"; }
  std::string ask(const std::vector<std::string>& args) {
    std::vector<std::string> argv{ZOLK_PYTHON, helper()};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string said = zolktest::spawnCapture(argv);
    return said.substr(0, said.find('\n'));
  }
  // The pointer to a point, in two moves so that the last one is a move within the window.
  bool pointTo(int x, int y) {
    return xdo({"mousemove", std::to_string(x - 3), std::to_string(y - 3)}) &&
           xdo({"mousemove", std::to_string(x), std::to_string(y)});
  }
  // Waits until a screenshot answers the question as wanted; the last answer otherwise.
  std::string waitFor(const std::string& name, const std::vector<std::string>& question, bool (*good)(const std::string&)) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(areatest::kWaitMs / 4);
    std::string said;
    while (std::chrono::steady_clock::now() < until && alive()) {
      const std::string png = shot(name);
      std::vector<std::string> q = question;
      for (auto& s : q)
        if (s == "SHOT") s = png;
      said = ask(q);
      if (good(said)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    keep(name);
    return said;
  }
  void keep(const std::string& name) {
    if (const char* to = std::getenv("ZOLK_KEEP_SHOTS")) {
      std::error_code ec;
      fs::copy_file(dir_.file(name), fs::path(to) / name, fs::copy_options::overwrite_existing, ec);
    }
  }
  // The picture's box on the screen: "box X0 Y0 X1 Y1" of the canvas part that is not background.
  bool pictureBox(int* x0, int* y0, int* x1, int* y1) {
    return std::sscanf(box().c_str(), "box %d %d %d %d", x0, y0, x1, y1) == 4;
  }
  void openStarField() {
    start({std::string(ZOLK_SOURCE_DIR) + "/samples/starfield.fits"});
    ASSERT_TRUE(canvasColours(true)) << logText();
    // The x11 driver, not a silent fallback.
    ASSERT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
    win_ = boardWindow();
    ASSERT_FALSE(win_.empty());
  }
  std::string win_;
};

bool lensExact(const std::string& said) { return said == "lens 0 0 1.000"; }

TEST_F(MouseE2E, TheCrossHairFollowsThePointer) {
  openStarField();
  int x0, y0, x1, y1;
  ASSERT_TRUE(pictureBox(&x0, &y0, &x1, &y1)) << box();
  // Two places over the picture and one over its border: each time the lens shows, cell for
  // cell, the pixels around the pointer (the cross-hair is where the pointer is).
  const int places[][2] = {{x0 + 80, y0 + 60}, {x0 + 190, y0 + 150}, {x0 + 3, y0 + 100}};
  int n = 0;
  for (const auto& p : places) {
    ASSERT_TRUE(pointTo(p[0], p[1]));
    const std::string said = waitFor("follow" + std::to_string(++n) + ".png",
                                     {"lens", "SHOT", std::to_string(p[0]), std::to_string(p[1])}, lensExact);
    EXPECT_EQ(said, "lens 0 0 1.000") << "pointer at " << p[0] << "," << p[1];
  }
  ASSERT_TRUE(alive());
}

bool someBox(const std::string& said) { return said.rfind("box ", 0) == 0; }

TEST_F(MouseE2E, F7AndADragDrawARectangleWhoseLabelShowsAfterVTwice) {
  openStarField();
  int x0, y0, x1, y1;
  ASSERT_TRUE(pictureBox(&x0, &y0, &x1, &y1)) << box();
  const int ax = x0 + 40, ay = y0 + 30, bx = x0 + 140, by = y0 + 100;
  ASSERT_TRUE(pointTo(ax, ay));
  const std::string before = shot("rect0.png");
  ASSERT_TRUE(xdo({"key", "--window", win_, "F7"}));
  ASSERT_TRUE(xdo({"mousedown", "1"}));
  for (int i = 1; i <= 10; ++i)
    ASSERT_TRUE(xdo({"mousemove", std::to_string(ax + (bx - ax) * i / 10), std::to_string(ay + (by - ay) * i / 10)}));
  ASSERT_TRUE(xdo({"mouseup", "1"}));
  // The pointer away from the rectangle, so that the lens is the only other change.
  ASSERT_TRUE(pointTo(x0 + 230, y0 + 230));
  const std::string drawn = waitFor(
      "rect1.png", {"diff", before, "SHOT", std::to_string(ax - 20), std::to_string(ay - 20), "160", "110"}, someBox);
  int r0, r1, r2, r3;
  ASSERT_EQ(std::sscanf(drawn.c_str(), "box %d %d %d %d", &r0, &r1, &r2, &r3), 4) << drawn;
  // The rectangle with its band (4 pixels outside the drawn edge at the default width).
  EXPECT_NEAR(r0, ax, 5);
  EXPECT_NEAR(r1, ay, 5);
  EXPECT_NEAR(r2, bx, 5);
  EXPECT_NEAR(r3, by, 5);
  // No label yet; V twice gives the object label mode 2 and its label shows below the box.
  const std::string w = std::to_string(x1 - x0 + 200), h = std::to_string(y1 - y0);
  EXPECT_EQ(ask({"count", dir_.file("rect1.png"), "255", "255", "191", std::to_string(x0), std::to_string(y0), w, h}),
            "count 0");
  ASSERT_TRUE(xdo({"key", "--window", win_, "V"}));
  ASSERT_TRUE(xdo({"key", "--window", win_, "V"}));
  const std::string labelled = waitFor(
      "rect2.png", {"count", "SHOT", "255", "255", "191", std::to_string(ax - 20), std::to_string(by - 10), "400", "40"},
      [](const std::string& s) { return s.rfind("count ", 0) == 0 && std::atoi(s.c_str() + 6) > 300; });
  EXPECT_GT(std::atoi(labelled.c_str() + 6), 300) << labelled;
  ASSERT_TRUE(alive());
}

}  // namespace
