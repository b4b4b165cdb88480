// zolk32 under a private Xvfb (SDL's x11 driver, asserted through the log): the processing
// panels are reached from the board's tab strip and steer the picture, and the status line
// keeps what the reader said about a truncated file over the "Ready" its open ends with.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../area/support_program.h"
#include "support_xvfb.h"

namespace {

using Geometry = zolktest::ScreenBox;
using areatest::kWaitMs;

class BoardPanels : public areatest::ProgramTest {
 protected:
  // The first mapped window whose name matches; w stays 0 when there is none.
  static Geometry geometry(const std::string& name) { return zolktest::windowPlace(zolktest::shownWindow(name)); }
  static std::string shotSays(const std::string& png, const char* mode, int x, int y, int w, int h) {
    return ask(std::string(ZOLK_SOURCE_DIR) + "/tests/app/board_shot.py",
               {png, mode, std::to_string(x), std::to_string(y), std::to_string(w), std::to_string(h)});
  }
  // The rightmost column of the status line's text (left of it the "L" button).
  int statusInkEnd(const Geometry& board) {
    const std::string png = shot("status.png");
    if (png.empty()) return -1;
    int x0 = 0, x1 = -1;
    const std::string said = shotSays(png, "--ink", board.x + 16, board.y + board.h - 14, board.w - 26, 13);
    return std::sscanf(said.c_str(), "ink %d %d", &x0, &x1) == 2 ? x1 - board.x : -1;
  }
};

// The bitmap convertor's panels (RANGE, PALETTE) open from the "Convertor" tab of the board's
// strip; the next palette turns the grey star field into colours.
TEST_F(BoardPanels, ThePaletteChosenOnItsPanelChangesThePicture) {
  start({std::string(ZOLK_SOURCE_DIR) + "/samples/starfield.fits"});
  const Geometry board = waitWindow("^ZOLK LAB");
  ASSERT_GT(board.w, 0);
  ASSERT_TRUE(canvasColours(true)) << logText();
  EXPECT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const std::string picture = boxIn(shot("picture.png"));
  ASSERT_EQ(std::sscanf(picture.c_str(), "box %d %d %d %d", &x0, &y0, &x1, &y1), 4) << picture;
  auto tinted = [&](const std::string& png) {
    return std::atoi(shotSays(png, "--tinted", x0, y0, x1 - x0 + 1, y1 - y0 + 1).c_str() + 7);
  };
  ASSERT_EQ(tinted(shot("grey.png")), 0);

  // The strip in the column (window coordinates) holds the draw area's pages and the options
  // panels of the file, more than fit: each tab in turn is made the first shown one (the right
  // arrow at the strip's end) and chosen; an options panel shows one wide button below the
  // strip, which opens its window.
  Geometry options;
  for (int turn = 0; turn < 12 && options.w == 0; ++turn) {
    ASSERT_TRUE(click(board.x + 6, board.y + 185));
    const std::string png = shot("strip.png");
    if (shotSays(png, "--edges", board.x + 3, board.y + 201, 98, 13) == "edges yes") {
      ASSERT_TRUE(click(board.x + 50, board.y + 207));
      options = waitWindow("^Convertor Options$", 3000);
      // Another panel's window (the convertor's): pressed again, it hides.
      if (options.w == 0 && geometry("Options$").w > 0) {
        ASSERT_TRUE(click(board.x + 50, board.y + 207));
      }
    }
    if (options.w == 0) {
      ASSERT_TRUE(click(board.x + 100, board.y + 185));
    }
  }
  ASSERT_GT(options.w, 0) << "the bitmap convertor's options window did not open";
  // PALETTE's first row: the name field, "D", then the decrease and increase arrows.
  ASSERT_TRUE(click(options.x + 155, options.y + 106));
  int coloured = 0;
  waitFor([&] { return (coloured = tinted(shot("palette.png"))) >= 1000; }, kWaitMs / 4, 300);
  EXPECT_GE(coloured, 1000) << "the picture kept its grey palette";
  EXPECT_TRUE(alive());
}

// The strip's arrows take a click wherever they are drawn: the left one from its point at the
// strip's end (column 89 of the board) scrolls back what the right one scrolled on.
TEST_F(BoardPanels, TheStripsLeftArrowTakesAClickOnItsPoint) {
  start({std::string(ZOLK_SOURCE_DIR) + "/samples/starfield.fits"});
  const Geometry board = waitWindow("^ZOLK LAB");
  ASSERT_GT(board.w, 0);
  ASSERT_TRUE(canvasColours(true)) << logText();
  EXPECT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  // The tabs of the strip, left of its arrows.
  auto tabs = [&] {
    const std::string box = std::to_string(board.x + 2) + "," + std::to_string(board.y + 179) + ",86,13";
    return ask(std::string(ZOLK_SOURCE_DIR) + "/tests/area/geometry_shot.py", {"crops", shot("strip.png"), box});
  };
  const std::string first = tabs();
  ASSERT_FALSE(first.empty());
  ASSERT_TRUE(click(board.x + 100, board.y + 185));
  std::string now;
  ASSERT_TRUE(waitFor([&] { return (now = tabs()) != first; }, kWaitMs / 4)) << "the right arrow did not scroll";
  ASSERT_TRUE(click(board.x + 90, board.y + 185));
  EXPECT_TRUE(waitFor([&] { return (now = tabs()) == first; }, kWaitMs / 4)) << "the left arrow's point took no click";
  EXPECT_TRUE(alive());
}

// A FITS file cut short: what the reader says stays on the status line (a "Ready" is a few
// characters long); the program stays up, showing the whole rows there are, or nothing.
TEST_F(BoardPanels, ATruncatedFitsLeavesTheReadersWordsOnTheStatusLine) {
  std::string whole;
  {
    std::ifstream in(std::string(ZOLK_SOURCE_DIR) + "/samples/starfield.fits", std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(whole.size(), 100000u);
  struct Case {
    size_t bytes;
    const char* logged;  // the reader's line, then the line that ends the open
    const char* ended;
    bool rows;
  };
  const Case cases[] = {
      {100000, "Fits data are shorter than NAXISn declare", "Input: \"FITS\".", true},
      {3000, "Fits data are shorter than one row of NAXIS1", "unsupported format", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string cut = dir_.file("cut" + std::to_string(c.bytes) + ".fits");
    std::ofstream(cut, std::ios::binary).write(whole.data(), static_cast<std::streamsize>(c.bytes));
    start({cut});
    ASSERT_TRUE(waitLog(c.logged)) << logText();
    ASSERT_TRUE(waitLog(c.ended)) << logText();
    EXPECT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
    const Geometry board = waitWindow("^ZOLK LAB");
    ASSERT_GT(board.w, 0);
    EXPECT_TRUE(canvasColours(c.rows));
    // Past the open's end the line still holds a long text: what must not happen (a short one
    // in its place) has no event to wait for, so the line is watched for a while.
    int end = -1;
    EXPECT_TRUE(zolktest::holdsThroughout([&] { return (end = statusInkEnd(board)) > 200; }, 1000)) << end << "\n"
                                                                                                    << logText();
    EXPECT_TRUE(alive());
  }
}

}  // namespace
