// The graph's control panel and the image view's close keys in the running program on a
// private Xvfb (SDL's x11 driver, asserted through the log). A line drawn over the sample gives
// its profile in the "Tools" window; the panel is the "C" tab of that window's strip, and a Y
// range typed into it flattens the curve. Ctrl+W and Alt+W with the pointer on the picture
// close the file and the program goes on. The screenshots stay in the test's folder while it
// runs; ZOLK_KEEP_SHOTS names a folder to copy them to.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../area/support_program.h"
#include "support_board.h"
#include "support_run.h"

namespace {

namespace fs = std::filesystem;

// Places in the "Tools" window, from its top-left corner: the strip's right arrow and first
// tab, the panel's column below the strip, and the panel's "Range Y:" field.
constexpr int kArrowX = 99, kArrowY = 9;
constexpr int kFirstTabX = 10, kFirstTabY = 8;
constexpr int kColumnX = 3, kColumnY = 20, kColumnW = 95, kColumnH = 380;
constexpr int kRangeYX = 53, kRangeYY = 258;

struct Place {
  int x = 0, y = 0, w = 0, h = 0;
};

class GraphPanelE2E : public areatest::ProgramTest {
 protected:
  static std::string sample() { return (fs::path(ZOLK_SOURCE_DIR) / "samples" / "starfield.fits").string(); }
  std::string says(const std::string& question, const std::string& png, const Place& p) {
    const std::string helper = (fs::path(ZOLK_SOURCE_DIR) / "tests" / "view" / "graph_shot.py").string();
    const std::string said = zolktest::spawnCapture({ZOLK_PYTHON, helper, question, png, std::to_string(p.x),
                                                     std::to_string(p.y), std::to_string(p.w), std::to_string(p.h)});
    return said.substr(0, said.find('\n'));
  }
  void keepShot(const std::string& name) {
    if (const char* to = std::getenv("ZOLK_KEEP_SHOTS")) {
      std::error_code ec;
      fs::copy_file(dir_.file(name), fs::path(to) / name, fs::copy_options::overwrite_existing, ec);
    }
  }
  // Several clicks on one arrow stay single clicks, not a double one.
  bool clickAt(int x, int y) { return click(x, y); }
  // The "Tools" window, shown (F4 on the board, after a click on its background) and raised.
  testing::AssertionResult toolsShown(Place* at) {
    std::string id;
    const testing::AssertionResult shown =
        zolktest::toolsByF4(input(), board_, {1000, 660}, &id, areatest::kWaitMs / 4);
    if (!shown) return shown;
    xdo({"windowraise", id});
    const zolktest::ScreenBox place = zolktest::windowPlace(id);
    if (place.w <= 0) return testing::AssertionFailure() << "the Tools window " << id << " has no place";
    *at = {place.x, place.y, place.w, place.h};
    tools_ = id;
    return testing::AssertionSuccess();
  }
  // The rows of the graph's line in the "Tools" window once it shows one: "line TOP BOTTOM".
  std::string lineRows(const Place& tools, const std::string& name, bool flat) {
    std::string said;
    zolktest::waitUntil(
        [&] {
          xdo({"windowraise", tools_});
          said = says("line", shot(name), tools);
          int top = 0, bottom = 0;
          if (std::sscanf(said.c_str(), "line %d %d", &top, &bottom) != 2) return false;
          return flat ? bottom - top <= 4 : bottom - top > tools.h / 3;
        },
        areatest::kWaitMs / 4);
    keepShot(name);
    return said;
  }
  // The sample open and shown, the x11 driver in use, the board's window focused: the box of
  // the picture on the screen.
  void openSample(int* x0, int* y0, int* x1, int* y1) {
    start({sample()});
    ASSERT_TRUE(canvasColours(true)) << logText();
    ASSERT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
    board_ = boardWindow();
    ASSERT_FALSE(board_.empty());
    const std::string picture = box();
    ASSERT_EQ(std::sscanf(picture.c_str(), "box %d %d %d %d", x0, y0, x1, y1), 4) << picture;
  }
  std::string board_, tools_;
};

TEST_F(GraphPanelE2E, TheGraphPanelOpensFromItsTabAndItsYRangeChangesTheCurve) {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_NO_FATAL_FAILURE(openSample(&x0, &y0, &x1, &y1));

  // A line across the middle of the picture (F5 starts it at the cross-hair under the pointer).
  const int ay = (y0 + y1) / 2, ax = x0 + 20, bx = x1 - 20;
  ASSERT_TRUE(input().move(ax - 3, ay - 3));
  ASSERT_TRUE(input().move(ax, ay));
  ASSERT_TRUE(input().key("F5", zolktest::toWindow(board_)));
  ASSERT_TRUE(input().move(ax, ay) && input().press());
  for (int i = 1; i <= 10; ++i) ASSERT_TRUE(input().move(ax + (bx - ax) * i / 10, ay));
  ASSERT_TRUE(input().release());
  ASSERT_TRUE(input().key("Return", zolktest::toWindow(board_)));
  Place tools;
  ASSERT_TRUE(toolsShown(&tools)) << logText();
  int top = 0, bottom = 0;
  const std::string profile = lineRows(tools, "profile.png", false);
  ASSERT_EQ(std::sscanf(profile.c_str(), "line %d %d", &top, &bottom), 2) << profile;
  EXPECT_GT(bottom - top, tools.h / 3) << profile;

  // The strip holds the area's pages and the slice panel before the graph's "C": the right
  // arrow brings the last tab to the front, and the column below the strip fills with the panel
  // (in place of the small lens page there before).
  const Place column{tools.x + kColumnX, tools.y + kColumnY, kColumnW, kColumnH};
  const std::string before = says("ink", shot("column.png"), column);
  ASSERT_LT(std::atof(before.c_str() + 4), 0.1) << before;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(clickAt(tools.x + kArrowX, tools.y + kArrowY));
  ASSERT_TRUE(clickAt(tools.x + kFirstTabX, tools.y + kFirstTabY));
  std::string ink;
  zolktest::waitUntil(
      [&] {
        ink = says("ink", shot("panel.png"), column);
        return std::atof(ink.c_str() + 4) > 0.2;
      },
      areatest::kWaitMs / 4);
  keepShot("panel.png");
  ASSERT_GT(std::atof(ink.c_str() + 4), 0.2) << ink;

  // "Range Y:" 100000 about the stored range's centre: the profile lies flat in the middle.
  ASSERT_TRUE(clickAt(tools.x + kRangeYX, tools.y + kRangeYY));
  ASSERT_TRUE(input().key("End"));
  ASSERT_TRUE(xdo({"key", "--repeat", "12", "BackSpace"}));
  ASSERT_TRUE(xdo({"type", "100000"}));
  ASSERT_TRUE(input().key("Return"));
  ASSERT_TRUE(input().move(tools.x + 300, tools.y + tools.h - 10));
  const std::string flat = lineRows(tools, "flat.png", true);
  ASSERT_EQ(std::sscanf(flat.c_str(), "line %d %d", &top, &bottom), 2) << flat;
  EXPECT_LE(bottom - top, 4) << flat;
  EXPECT_TRUE(alive());
}

// With the pointer on the picture the keys go to the image view: Ctrl+W closes the current
// file, Alt+W every file; the canvas is left empty and the program goes on.
TEST_F(GraphPanelE2E, CtrlWAndAltWInTheImageViewCloseTheFile) {
  for (const char* keys : {"ctrl+w", "alt+w"}) {
    SCOPED_TRACE(keys);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_NO_FATAL_FAILURE(openSample(&x0, &y0, &x1, &y1));
    ASSERT_TRUE(clickAt((x0 + x1) / 2, (y0 + y1) / 2));
    // The keys go by the server's focus, which the click may have moved: to the board first.
    ASSERT_TRUE(zolktest::waitUntil([&] { return input().focusedName().rfind("ZOLK LAB", 0) == 0; }));
    ASSERT_TRUE(input().key(keys));
    EXPECT_TRUE(canvasColours(false)) << logText();
    shot(std::string(keys) + ".png");
    keepShot(std::string(keys) + ".png");
    EXPECT_TRUE(alive());
  }
}

}  // namespace
