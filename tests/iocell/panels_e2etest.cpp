// The I/O cell's panel in the real program under a private Xvfb (SDL's x11 driver, asserted
// through the log): a raw file opened from the command line, its "IO Options" window opened
// from the board's button, and clicks and typing on its pages, judged by the pixels of the
// widgets they touch.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../area/support_program.h"
#include "support_board.h"
#include "support_input.h"
#include "support_run.h"
#include "support_xvfb.h"

namespace {

const std::string kMainTitle = "^ZOLK LAB \\(Test only, v\\. 0\\.35b\\) $";
const std::string kPanelTitle = "^IO Options$";

// Places in the board window and the panel's window (window coordinates).
using areatest::Spot;
using Box = zolktest::ScreenBox;
constexpr Spot kOptionsButton{40, 158};
constexpr Spot kAside{315, 525};
constexpr Spot kTabInput{18, 7};
constexpr Spot kTabOutput{55, 7};
constexpr Spot kTabGlobal{100, 7};
constexpr Box kIn16Bit{48, 80, 40, 12};
constexpr Box kInNumbers{4, 118, 200, 180};  // Data Max: down to Blocks:
constexpr Box kInByteswap{4, 96, 56, 12};
constexpr Spot kInAxisX{70, 185};
constexpr Box kInStatus{4, 358, 120, 14};
constexpr Box kOut64Ieee{229, 190, 40, 12};
constexpr Box kOutUnsigned{68, 205, 58, 12};
constexpr Box kGlobalDosUnix{206, 126, 66, 12};
constexpr Box kOutAxes{4, 447, 120, 36};  // Axis X: and Axis Y:
constexpr Spot kInScale{130, 305};
constexpr Box kOutScale{4, 348, 120, 14};  // Scaling factor:

Spot centre(const Box& b) { return Spot{b.x + b.w / 2, b.y + b.h / 2}; }

class Panels : public areatest::ProgramTest {
 protected:
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string p = dir_.file(name);
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // Starts the program with the file and opens the panel's window from the board: its id.
  std::string openPanel(const std::string& path) {
    if ((proc_ = launch({path})).pid() <= 0) return {};
    std::string board;
    const bool up = zolktest::waitUntil(
        [&] { return !(board = zolktest::shownWindow(kMainTitle)).empty() && hasLog("Input: \"Binary\"."); });
    if (!up) return {};
    std::string panel;
    // The board may still be laying itself out: click until the window comes.
    zolktest::waitUntil([&] {
      click(board, kOptionsButton);
      return zolktest::waitUntil([&] { return !(panel = zolktest::shownWindow(kPanelTitle)).empty(); }, 1000);
    });
    // The first click into a window activates it, which redraws it: one on an empty place.
    if (!panel.empty()) click(panel, kAside);
    return panel;
  }
  bool hasLog(const std::string& line) const {
    for (const std::string& l : log())
      if (l == line) return true;
    return false;
  }
  std::vector<std::string> log() const { return zolktest::splitLines(logText()); }
  // A click, and the pointer then moved off the widgets (a hovered widget looks different).
  void click(const std::string& win, Spot s) {
    input().click(s.x, s.y, win);
    input().move(kAside.x, kAside.y, win);
  }
  // The RGB bytes of a box of the window once the program has drawn it.
  static std::string pixels(const std::string& win, const Box& b) {
    std::string rgb = zolktest::settledWindowPixels(win, b);
    if (rgb.empty()) ADD_FAILURE() << "no image of window " << win;
    return rgb;
  }
  // Whether the box holds the status line's error colour (red well above green and blue).
  bool reddish(const std::string& rgb) {
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
      const int r = static_cast<unsigned char>(rgb[i]), g = static_cast<unsigned char>(rgb[i + 1]),
                b = static_cast<unsigned char>(rgb[i + 2]);
      if (r > g + 60 && r > b + 60) return true;
    }
    return false;
  }

};

TEST_F(Panels, InputPageOnSixteenBitData) {
  const std::string panel = openPanel(file("w.dat", std::string(131072, '\0')));
  ASSERT_FALSE(panel.empty());
  bool x11 = false;
  for (const std::string& l : log()) x11 = x11 || l.rfind("platform: SDL x11, ", 0) == 0;
  EXPECT_TRUE(x11) << "the x11 driver was not the one in use";
  // "16 Bit" on 16-bit data keeps the button pressed and reads nothing. (A clicked button
  // keeps the focus, which it shows: it is compared with itself after a second click.)
  const std::string numbers = pixels(panel, kInNumbers);
  ASSERT_EQ(numbers.size(), static_cast<size_t>(kInNumbers.w * kInNumbers.h * 3));
  const size_t lines = log().size();
  click(panel, centre(kIn16Bit));
  const std::string once = pixels(panel, kIn16Bit);
  click(panel, centre(kIn16Bit));
  EXPECT_TRUE(pixels(panel, kIn16Bit) == once);
  EXPECT_TRUE(pixels(panel, kInNumbers) == numbers);
  EXPECT_EQ(log().size(), lines);
  // 0 in "Axis X:" shows "Bad value" in the status line's error colour.
  EXPECT_FALSE(reddish(pixels(panel, kInStatus)));
  click(panel, kInAxisX);
  zolktest::Input().keys({"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "0", "Return"}, zolktest::toWindow(panel));
  EXPECT_TRUE(zolktest::waitUntil([&] { return reddish(pixels(panel, kInStatus)); }));
  // A good value then: "Ready..." takes the line whole, with nothing of the longer "Bad value"
  // left beside it.
  click(panel, kInAxisX);
  zolktest::Input().keys({"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "2", "5", "6", "Return"}, zolktest::toWindow(panel));
  EXPECT_TRUE(zolktest::waitUntil([&] { return !reddish(pixels(panel, kInStatus)); }))
      << "a part of the error stayed on the status line";
}

TEST_F(Panels, ByteswapOnEightBitDataStaysReleased) {
  file("b.%dat", "  16  16\n  0  0\n  BITPIX=8\n");
  const std::string panel = openPanel(file("b.dat", std::string(256, '\x02')));
  ASSERT_FALSE(panel.empty());
  // A clicked button keeps the focus, which it shows: the look after one click is compared with
  // the look after a second, and a pressed button would differ.
  click(panel, centre(kInByteswap));
  const std::string once = pixels(panel, kInByteswap);
  click(panel, centre(kInByteswap));
  EXPECT_TRUE(pixels(panel, kInByteswap) == once);
}

TEST_F(Panels, OutputSixtyFourIeeeSwitchesUnsignedOff) {
  const std::string panel = openPanel(file("w.dat", std::string(131072, '\0')));
  ASSERT_FALSE(panel.empty());
  click(panel, kTabOutput);
  // The data are judged unsigned: the output type starts unsigned.
  const std::string pressed = pixels(panel, kOutUnsigned);
  click(panel, centre(kOut64Ieee));
  const std::string off = pixels(panel, kOutUnsigned);
  EXPECT_TRUE(off != pressed);
  // Switched off: a click changes nothing.
  click(panel, centre(kOutUnsigned));
  EXPECT_TRUE(pixels(panel, kOutUnsigned) == off);
}

// The Output page shows the sizes a save writes: an Input page edit of an axis shows there at
// once, and an edit undone shows the sizes as they were.
TEST_F(Panels, OutputAxesFollowAnInputAxisEdit) {
  const std::string panel = openPanel(file("w.dat", std::string(131072, '\0')));  // 256 x 256
  ASSERT_FALSE(panel.empty());
  click(panel, kTabOutput);
  const std::string square = pixels(panel, kOutAxes);
  auto typeWidth = [&](const std::string& width) {
    click(panel, kTabInput);
    click(panel, kInAxisX);
    std::vector<std::string> keys{"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace"};
    for (char ch : width) keys.push_back(std::string(1, ch));
    keys.push_back("Return");
    input().keys(keys, zolktest::toWindow(panel));
    click(panel, kTabOutput);
  };
  typeWidth("128");
  EXPECT_TRUE(zolktest::waitUntil([&] { return pixels(panel, kOutAxes) != square; }))
      << "the Output page kept the sizes from before the edit";
  typeWidth("256");
  EXPECT_TRUE(zolktest::waitUntil([&] { return pixels(panel, kOutAxes) == square; }));
  // The input's scaling factor: the output's automatic one, its inverse, shows at once too.
  const std::string unscaled = pixels(panel, kOutScale);
  click(panel, kTabInput);
  click(panel, kInScale);
  zolktest::Input().keys({"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "2", "Return"}, zolktest::toWindow(panel));
  click(panel, kTabOutput);
  EXPECT_TRUE(zolktest::waitUntil([&] { return pixels(panel, kOutScale) != unscaled; }))
      << "the Output page kept the scaling from before the edit";
}

TEST_F(Panels, GlobalDosUnixButtonCycles) {
  const std::string panel = openPanel(file("w.dat", std::string(131072, '\0')));
  ASSERT_FALSE(panel.empty());
  click(panel, kTabGlobal);
  // "DOS", "UNIX", "As input" and round again (a clicked button keeps the focus, which it
  // shows: the first round is compared with the second).
  std::vector<std::string> seen;
  for (int i = 0; i < 6; ++i) {
    click(panel, centre(kGlobalDosUnix));
    seen.push_back(pixels(panel, kGlobalDosUnix));
  }
  EXPECT_TRUE(seen[0] != seen[1]);
  EXPECT_TRUE(seen[1] != seen[2]);
  EXPECT_TRUE(seen[0] != seen[2]);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(seen[i] == seen[i + 3]) << i;
}

}  // namespace
