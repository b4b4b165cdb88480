// zolk32 under a private Xvfb (SDL's x11 driver, asserted through the log): the "CONVERTOR 1D"
// panel stands below RANGE and PALETTE in the bitmap convertor's options window, which grows
// to show it whole, and a function chosen on it changes the picture. The screenshots before and
// after are kept in the folder ZOLK_KEEP_SHOTS names, for the eye.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "area/support_program.h"
#include "support_run.h"
#include "support_xvfb.h"

namespace {

using zolktest::ScreenBox;

// Places in the options window (window coordinates): the function row's increase button and
// the name field left of its buttons.
constexpr int kFuncUpX = 218, kFuncUpY = 181;
constexpr int kNameX = 6, kNameY = 174, kNameW = 170, kNameH = 14;

class Conv1dPanelE2e : public areatest::ProgramTest {
 protected:
  static std::string peer(const char* script) { return std::string(ZOLK_SOURCE_DIR) + script; }
  static std::vector<std::string> rect(int x, int y, int w, int h) {
    return {std::to_string(x), std::to_string(y), std::to_string(w), std::to_string(h)};
  }
  // The draw area's canvas left of the lens, in screen coordinates.
  static std::vector<std::string> canvas(const ScreenBox& board) { return rect(board.x + 140, board.y + 50, 550, 430); }
  // Pixels of a rectangle that differ between two screenshots, and the mean grey level of each.
  static bool compare(const std::vector<std::string>& box, const std::string& a, const std::string& b, int* differ,
                      double* meanA, double* meanB) {
    std::vector<std::string> args{a, b};
    args.insert(args.end(), box.begin(), box.end());
    const std::string said = ask(peer("/tests/proccell/conv1d_shot.py"), args);
    return std::sscanf(said.c_str(), "diff %d %lf %lf", differ, meanA, meanB) == 3;
  }
  // The bitmap convertor's options window, opened from the board's tab strip: each tab in turn
  // is made the first shown one (the arrow at the strip's end) and chosen; an options panel
  // shows one wide button below the strip, which opens its window.
  ScreenBox openConvertorOptions(const ScreenBox& board) {
    ScreenBox options;
    for (int turn = 0; turn < 12 && options.w == 0 && alive(); ++turn) {
      click(board.x + 6, board.y + 185);
      const std::string png = shot("strip.png");
      std::vector<std::string> args{png, "--edges"};
      for (const std::string& v : rect(board.x + 3, board.y + 201, 98, 13)) args.push_back(v);
      if (!png.empty() && ask(peer("/tests/app/board_shot.py"), args) == "edges yes") {
        click(board.x + 50, board.y + 207);
        options = waitWindow("^Convertor Options$", 3000);
        // Another cell's options window: pressed again, it hides.
        if (options.w == 0 && !zolktest::shownWindow("Options$").empty()) click(board.x + 50, board.y + 207);
      }
      if (options.w == 0) click(board.x + 100, board.y + 185);
    }
    return options;
  }
};

TEST_F(Conv1dPanelE2e, TheLogFunctionChosenOnThePanelChangesThePicture) {
  start({std::string(ZOLK_SOURCE_DIR) + "/samples/starfield.fits"});
  const ScreenBox board = waitWindow("^ZOLK LAB", areatest::kWaitMs / 2);
  ASSERT_GT(board.w, 0) << logText();
  ASSERT_TRUE(waitFor([&] {
    const std::string png = shot("first.png");
    return !png.empty() && colours(png) > 50;
  })) << logText();
  EXPECT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();

  const ScreenBox options = openConvertorOptions(board);
  ASSERT_GT(options.w, 0) << "the bitmap convertor's options window did not open";
  // The window grew to hold RANGE, PALETTE and CONVERTOR 1D with its rows.
  EXPECT_GT(options.h, 250);
  // The picture before the change: the screen once it stands still.
  const std::string linear = settledShot("linear.png", 500);
  ASSERT_FALSE(bytesOf(linear).empty());

  // "s1 * Range( val )" -> BitsShift -> Exp -> "s1 * Log( s2 * Range(val) )".
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(click(options.x + kFuncUpX, options.y + kFuncUpY));
  int differ = 0;
  double before = 0.0, after = 0.0;
  std::string logShot;
  ASSERT_TRUE(waitFor([&] {
    logShot = shot("log.png");
    return !logShot.empty() && compare(canvas(board), linear, logShot, &differ, &before, &after) && differ > 1000;
  }, areatest::kWaitMs / 4)) << "the picture did not change: " << differ;
  keep("log.png");
  // The name field shows the new function.
  const std::vector<std::string> name = rect(options.x + kNameX, options.y + kNameY, kNameW, kNameH);
  int nameDiffer = 0;
  double unused[2];
  ASSERT_TRUE(compare(name, linear, logShot, &nameDiffer, &unused[0], &unused[1]));
  EXPECT_GT(nameDiffer, 20);
  // The logarithm lifts the faint sky: the picture as a whole is brighter.
  EXPECT_GT(after, before + 5.0) << before << " -> " << after;
  EXPECT_TRUE(alive());
}

}  // namespace
