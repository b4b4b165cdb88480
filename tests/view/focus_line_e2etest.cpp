// zolk32 under a private Xvfb (SDL's x11 driver, asserted through the log): a line drawn with F5
// and a drag over the picture runs from the press to the release whichever window holds the
// keyboard. With the processing page's window focused the desktop's keys reach that window, and
// the pointer capture the drag takes goes to it too: the drag's points then come relative to that
// window and must still land where the pointer was on the board.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../area/support_program.h"
#include "support_run.h"
#include "support_wait.h"
#include "support_xvfb.h"

namespace {

using areatest::Spot;
using zolktest::ScreenBox;

const std::string kPanel = "^Proccessing Options$";
// The label "Geometry transformations" in the processing page's window: no widget takes the
// click, the window takes the keyboard.
constexpr Spot kPanelLabel{80, 108};
// The drag, from the picture's top-left corner: both ends well inside a 160 x 120 picture.
constexpr Spot kFrom{40, 35}, kTo{140, 85};
constexpr int kSlack = 8;  // the line's width and its end handles

// What differs from grey (the picture, the canvas) in an RGB box: the drawn line's pixels, as
// their bounding box in the box's coordinates; w is 0 when there are none.
ScreenBox colouredBox(const std::string& rgb, const ScreenBox& b) {
  ScreenBox r;
  if (rgb.size() != static_cast<size_t>(b.w) * b.h * 3) return r;
  int x0 = b.w, y0 = b.h, x1 = -1, y1 = -1;
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x) {
      const size_t at = (static_cast<size_t>(y) * b.w + x) * 3;
      const int c[3] = {static_cast<unsigned char>(rgb[at]), static_cast<unsigned char>(rgb[at + 1]),
                        static_cast<unsigned char>(rgb[at + 2])};
      if (std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}) <= 60) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  if (x1 < 0) return r;
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

class FocusLineE2e : public areatest::ProgramTest {
 protected:
  // The processing page's window, opened from the board's strip (each tab in turn made the
  // first shown and its button below the strip pressed); its id, empty when it did not open.
  std::string openPage(const ScreenBox& board) {
    for (int turn = 0; turn < 12 && alive(); ++turn) {
      click(board.x + 6, board.y + 185);
      click(board.x + 50, board.y + 207);
      std::string id;
      if (waitWindow(kPanel, 1000, &id).w > 0) return id;
      // Another page's window: pressed again, it hides.
      if (!zolktest::shownWindow("Options$").empty()) click(board.x + 50, board.y + 207);
      click(board.x + 100, board.y + 185);
    }
    return "";
  }
  std::string focused() {
    const std::string said = input().xdoOutput({"getwindowfocus"});
    return said.substr(0, said.find('\n'));
  }
};

// Each case on a fresh start: the line, judged by its pixels, runs from the press to the
// release, the board or the processing page's window holding the keyboard.
TEST_F(FocusLineE2e, ALineRunsFromThePressToTheReleaseWhicheverWindowHasTheKeyboard) {
  const std::string file = dir_.file("line.fits");
  ASSERT_TRUE(makeFits({"--grid", "120x160", file, "((x*7+y*13)%251).astype(np.int16)"}));
  struct Case {
    const char* name;
    bool panelFocused;
  };
  constexpr Case kCases[] = {{"board", false}, {"panel", true}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    start({"/exitdlg", "off", "/open", file});
    ASSERT_TRUE(canvasColours(true)) << logText();
    ASSERT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
    const std::string board = boardWindow();
    ASSERT_FALSE(board.empty());
    int pic[4] = {0, 0, 0, 0};
    const std::string picture = box();
    ASSERT_EQ(std::sscanf(picture.c_str(), "box %d %d %d %d", &pic[0], &pic[1], &pic[2], &pic[3]), 4) << picture;
    const ScreenBox place = boardPlace();
    const std::string panel = openPage(place);
    ASSERT_FALSE(panel.empty()) << "the processing page's window did not open";
    const ScreenBox at = zolktest::windowPlace(panel);
    const int ax = pic[0] + kFrom.x, ay = pic[1] + kFrom.y, bx = pic[0] + kTo.x, by = pic[1] + kTo.y;
    ASSERT_TRUE(bx < at.x || ax >= at.x + at.w || by < at.y || ay >= at.y + at.h) << "the window covers the drag";

    const std::string keyboard = k.panelFocused ? panel : board;
    if (k.panelFocused)
      click(at.x + kPanelLabel.x, at.y + kPanelLabel.y);
    else
      ASSERT_TRUE(input().focus(board));
    ASSERT_TRUE(waitFor([&] { return focused() == keyboard; }, areatest::kWaitMs / 8)) << focused();

    // The keys go where the desktop sends them, as a user's do.
    ASSERT_TRUE(pointTo(ax, ay));
    ASSERT_TRUE(input().key("F5"));
    ASSERT_TRUE(drag(ax, ay, bx, by));
    ASSERT_TRUE(input().key("Return"));
    EXPECT_EQ(focused(), keyboard) << "the drag took the keyboard away";

    // The line's pixels, in the board's canvas left of the lens: from left of the picture to
    // its right edge.
    const ScreenBox part{110, pic[1] - place.y - 10, pic[2] - place.x + 10 - 110, pic[3] - pic[1] + 21};
    ScreenBox line;
    int ends[4] = {0, 0, 0, 0};  // left, top, right, bottom on the screen
    const bool drawn = waitFor(
        [&] {
          line = colouredBox(zolktest::windowPixels(board, part), part);
          const int left = place.x + part.x + line.x, top = place.y + part.y + line.y;
          ends[0] = left, ends[1] = top, ends[2] = left + line.w - 1, ends[3] = top + line.h - 1;
          return line.w > 0 && std::abs(ends[0] - ax) <= kSlack && std::abs(ends[1] - ay) <= kSlack &&
                 std::abs(ends[2] - bx) <= kSlack && std::abs(ends[3] - by) <= kSlack;
        },
        areatest::kWaitMs / 8);
    const std::string name = std::string(k.name) + ".png";
    shot(name);
    keep(name);
    EXPECT_TRUE(drawn) << "the line's pixels span " << ends[0] << "," << ends[1] << " to " << ends[2] << "," << ends[3]
                       << (line.w ? "" : " (none)") << "; the drag went from " << ax << "," << ay << " to " << bx << ","
                       << by;
    EXPECT_TRUE(alive());
  }
}

}  // namespace
