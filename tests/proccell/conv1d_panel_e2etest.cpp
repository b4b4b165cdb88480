// zolk32 under a private Xvfb (SDL's x11 driver, asserted through the log): the "CONVERTOR 1D"
// panel stands below RANGE and PALETTE in the bitmap convertor's options window, which grows
// to show it whole, and a function chosen on it changes the picture.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "area/support_program.h"
#include "support_run.h"

namespace {

struct Geometry {
  int x = 0, y = 0, w = 0, h = 0;
};

// Places in the options window (window coordinates): the function row's increase button and
// the name field left of its buttons.
constexpr int kFuncUpX = 218, kFuncUpY = 181;
constexpr int kNameX = 6, kNameY = 174, kNameW = 170, kNameH = 14;

class Conv1dPanelE2e : public areatest::ProgramTest {
 protected:
  bool waitFor(const std::function<bool()>& done, int ms = areatest::kWaitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until && alive()) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return done();
  }
  // The first mapped window whose name matches; w stays 0 when there is none.
  Geometry geometry(const std::string& name) {
    Geometry g;
    const std::string ids = zolktest::spawnCapture({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", name});
    if (ids.empty()) return g;
    const std::string shell =
        zolktest::spawnCapture({"/usr/bin/xdotool", "getwindowgeometry", "--shell", ids.substr(0, ids.find('\n'))});
    for (const std::string& l : zolktest::splitLines(shell)) {
      if (l.rfind("X=", 0) == 0) g.x = std::atoi(l.c_str() + 2);
      if (l.rfind("Y=", 0) == 0) g.y = std::atoi(l.c_str() + 2);
      if (l.rfind("WIDTH=", 0) == 0) g.w = std::atoi(l.c_str() + 6);
      if (l.rfind("HEIGHT=", 0) == 0) g.h = std::atoi(l.c_str() + 7);
    }
    return g;
  }
  Geometry waitWindow(const std::string& name, int ms) {
    Geometry g;
    waitFor([&] { return (g = geometry(name)).w > 0; }, ms);
    return g;
  }
  bool click(int x, int y) {
    const bool done = xdo({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return done;
  }
  std::string says(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv{ZOLK_PYTHON, std::string(ZOLK_SOURCE_DIR) + script};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string said = zolktest::spawnCapture(argv);
    return said.substr(0, said.find('\n'));
  }
  // The draw area's canvas left of the lens, in screen coordinates.
  std::vector<std::string> canvas(const Geometry& board) {
    return {std::to_string(board.x + 140), std::to_string(board.y + 50), "550", "430"};
  }
  int colours(const Geometry& board, const std::string& png) {
    std::vector<std::string> args{png, "--colours"};
    for (const std::string& a : canvas(board)) args.push_back(a);
    const std::string said = says("/tests/area/view_shot.py", args);
    return said.size() > 8 ? std::atoi(said.c_str() + 8) : -1;
  }
  // Pixels of a rectangle that differ between two screenshots, and the mean grey level of each.
  bool compare(const std::vector<std::string>& rect, const std::string& a, const std::string& b, int* differ,
               double* meanA, double* meanB) {
    std::vector<std::string> args{a, b};
    for (const std::string& v : rect) args.push_back(v);
    const std::string said = says("/tests/proccell/conv1d_shot.py", args);
    return std::sscanf(said.c_str(), "diff %d %lf %lf", differ, meanA, meanB) == 3;
  }
  // The bitmap convertor's options window, opened from the board's tab strip: each tab in turn
  // is made the first shown one (the arrow at the strip's end) and chosen; an options panel
  // shows one wide button below the strip, which opens its window.
  Geometry openConvertorOptions(const Geometry& board) {
    Geometry options;
    for (int turn = 0; turn < 12 && options.w == 0 && alive(); ++turn) {
      click(board.x + 6, board.y + 185);
      const std::string png = shot("strip.png");
      if (!png.empty() && says("/tests/app/board_shot.py", {png, "--edges", std::to_string(board.x + 3),
                                                            std::to_string(board.y + 201), "98", "13"}) == "edges yes") {
        click(board.x + 50, board.y + 207);
        options = waitWindow("^Convertor Options$", 3000);
        // Another cell's options window: pressed again, it hides.
        if (options.w == 0 && geometry("Options$").w > 0) click(board.x + 50, board.y + 207);
      }
      if (options.w == 0) click(board.x + 100, board.y + 185);
    }
    return options;
  }
  // A screenshot kept in the build for the eye.
  void keepForEye(const std::string& png, const char* name) {
    std::error_code ec;
    std::filesystem::copy_file(png, std::filesystem::path(ZOLK_BINARY_DIR) / name,
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
};

TEST_F(Conv1dPanelE2e, TheLogFunctionChosenOnThePanelChangesThePicture) {
  start({std::string(ZOLK_SOURCE_DIR) + "/samples/starfield.fits"});
  Geometry board = waitWindow("^ZOLK LAB", areatest::kWaitMs / 2);
  ASSERT_GT(board.w, 0) << logText();
  ASSERT_TRUE(waitFor([&] {
    const std::string png = shot("first.png");
    return !png.empty() && colours(board, png) > 50;
  })) << logText();
  EXPECT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();

  const Geometry options = openConvertorOptions(board);
  ASSERT_GT(options.w, 0) << "the bitmap convertor's options window did not open";
  // The window grew to hold RANGE, PALETTE and CONVERTOR 1D with its rows.
  EXPECT_GT(options.h, 250);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const std::string linear = shot("linear.png");
  ASSERT_FALSE(linear.empty());
  keepForEye(linear, "conv1d_panel_e2e.png");

  // "s1 * Range( val )" -> BitsShift -> Exp -> "s1 * Log( s2 * Range(val) )".
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(click(options.x + kFuncUpX, options.y + kFuncUpY));
  int differ = 0;
  double before = 0.0, after = 0.0;
  std::string logShot;
  ASSERT_TRUE(waitFor([&] {
    logShot = shot("log.png");
    return !logShot.empty() && compare(canvas(board), linear, logShot, &differ, &before, &after) && differ > 1000;
  }, areatest::kWaitMs / 4)) << "the picture did not change: " << differ;
  keepForEye(logShot, "conv1d_panel_e2e_log.png");
  // The name field shows the new function.
  const std::vector<std::string> name{std::to_string(options.x + kNameX), std::to_string(options.y + kNameY),
                                      std::to_string(kNameW), std::to_string(kNameH)};
  int nameDiffer = 0;
  double unused[2];
  ASSERT_TRUE(compare(name, linear, logShot, &nameDiffer, &unused[0], &unused[1]));
  EXPECT_GT(nameDiffer, 20);
  // The logarithm lifts the faint sky: the picture as a whole is brighter.
  EXPECT_GT(after, before + 5.0) << before << " -> " << after;
  EXPECT_TRUE(alive());
}

}  // namespace
