// The graph view in the running program on a private Xvfb (SDL's x11 driver, asserted through
// the log): a line drawn with F5 across the sample's brightest star gives its profile in the
// "Tools" window's draw area, peaking where the line crosses the star; a box drawn with F7
// over the star gives the statistics, which Ctrl+C in the graph copies as text. The
// screenshots stay in the test's folder while it runs; ZOLK_KEEP_SHOTS names a folder to copy
// them to.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../area/support_program.h"
#include "support_run.h"

namespace {

namespace fs = std::filesystem;

class GraphE2E : public areatest::ProgramTest {
 protected:
  static std::string helper() { return (fs::path(ZOLK_SOURCE_DIR) / "tests" / "view" / "graph_shot.py").string(); }
  static std::string sample() { return (fs::path(ZOLK_SOURCE_DIR) / "samples" / "starfield.fits").string(); }
  // The "Tools" window, shown (F4 on the board, after a click on its background below the draw
  // area) and raised.
  testing::AssertionResult toolsShown(int* x, int* y, int* w, int* h) {
    std::string id;
    const testing::AssertionResult shown = zolktest::toolsByF4(input(), win_, {1000, 660}, &id, areatest::kWaitMs / 4);
    if (!shown) return shown;
    xdo({"windowraise", id});
    const zolktest::ScreenBox place = zolktest::windowPlace(id);
    if (place.w <= 0) return testing::AssertionFailure() << "the Tools window " << id << " has no place";
    *x = place.x;
    *y = place.y;
    *w = place.w;
    *h = place.h;
    tools_ = id;
    return testing::AssertionSuccess();
  }
  // Waits for a screenshot whose plot in the rectangle shows a line; the last answer otherwise.
  std::string curve(const std::string& name, int x, int y, int w, int h) {
    std::string said;
    waitFor(
        [&] {
          xdo({"windowraise", tools_});
          said = ask(helper(),
                     {"curve", shot(name), std::to_string(x), std::to_string(y), std::to_string(w), std::to_string(h)});
          return said.rfind("curve ", 0) == 0;
        },
        areatest::kWaitMs / 4, 300);
    keep(name);
    return said;
  }
  std::string win_, tools_;
};

TEST_F(GraphE2E, ALineAcrossTheBrightestStarShowsItsProfileAndABoxItsStatistics) {
  start({sample()});
  ASSERT_TRUE(canvasColours(true)) << logText();
  ASSERT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  win_ = boardWindow();
  ASSERT_FALSE(win_.empty());
  int x0, y0, x1, y1;
  ASSERT_EQ(std::sscanf(box().c_str(), "box %d %d %d %d", &x0, &y0, &x1, &y1), 4) << box();
  const std::string star =
      ask(helper(), {"star", sample(), shot("picture.png"), std::to_string(x0), std::to_string(y0)});
  int sx, sy;
  ASSERT_EQ(std::sscanf(star.c_str(), "star %d %d", &sx, &sy), 2) << star;

  // A line from 28 pixels left of the star to 34 right of it: the star lies at 28/62 of it.
  const int ax = sx - 28, bx = sx + 34;
  // The tool starts at the cross-hair, which follows the pointer.
  ASSERT_TRUE(pointTo(ax, sy));
  ASSERT_TRUE(input().key("F5", zolktest::toWindow(win_)));
  ASSERT_TRUE(drag(ax, sy, bx, sy));
  ASSERT_TRUE(input().key("Return", zolktest::toWindow(win_)));
  int tx, ty, tw, th;
  ASSERT_TRUE(toolsShown(&tx, &ty, &tw, &th)) << logText();
  const std::string profile = curve("profile.png", tx, ty, tw, th);
  int l, t, r, b, px, py, base;
  ASSERT_EQ(std::sscanf(profile.c_str(), "curve %d %d %d %d %d %d %d", &l, &t, &r, &b, &px, &py, &base), 7)
      << profile;
  // The peak where the line crosses the star, at the top of the range; the sky far below it.
  EXPECT_NEAR(double(px - l) / (r - l), 28.0 / 62.0, 0.06) << profile;
  EXPECT_LE(py - t, 8) << profile;
  EXPECT_GT(base - py, (b - t) / 2) << profile;

  // A box over the star, in a fresh start (the keyboard then belongs to the board): its
  // statistics, copied from the graph.
  start({sample()});
  ASSERT_TRUE(canvasColours(true)) << logText();
  win_ = boardWindow();
  ASSERT_FALSE(win_.empty());
  ASSERT_TRUE(pointTo(sx - 20, sy - 20));
  ASSERT_TRUE(input().key("F7", zolktest::toWindow(win_)));
  ASSERT_TRUE(drag(sx - 20, sy - 20, sx + 20, sy + 20));
  ASSERT_TRUE(toolsShown(&tx, &ty, &tw, &th)) << logText();
  std::string text;
  waitFor(
      [&] {
        // The program hears keys in the window that has the focus.
        xdo({"windowraise", tools_});
        input().focus(tools_);
        input().key("ctrl+c", zolktest::toWindow(tools_));
        text = zolktest::spawnCapture({"/usr/bin/xclip", "-o", "-selection", "clipboard"});
        return text.find("Count:\t") != std::string::npos;
      },
      areatest::kWaitMs / 4, 300);
  shot("statistics.png");
  keep("statistics.png");
  const size_t at = text.find("Count:\t");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_GT(std::atoi(text.c_str() + at + 7), 900) << text;  // about 40 x 40 pixels
  for (const char* label : {"Flux:\t", "Max:\t", "Mean:\t", "FWHM:\t"})
    EXPECT_NE(text.find(label), std::string::npos) << label << "\n" << text;
  // The desktop's line ends: the 25 lines each end with a line feed alone.
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25) << text;
  EXPECT_EQ(text.back(), '\n') << text;
  ASSERT_TRUE(alive());
}

}  // namespace
