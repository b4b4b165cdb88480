// zolk32 under a private Xvfb (SDL's x11 driver, asserted through the log): the processing
// page's options window, left open, follows the current source whichever way it changes (a
// second start's open, Tab, Close, Close All, /allclose and /open): its Flip V and H show that
// source's flips, pressing them turns that source's picture over, its X scale field and its
// FILTER act on that picture, and a source shown again has kept its own flips. The pictures
// on the screen are compared with what zprobe makes of FITS files that astropy wrote already
// turned over. A source that is closed leaves nothing behind in the page: the sanitizer build
// of the program reports a read of it, which the test shows when it fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "area/support_program.h"
#include "support_run.h"
#include "support_xvfb.h"

namespace {

using areatest::Spot;
using zolktest::ScreenBox;

const std::string kPage = "^Proccessing Options$";

// Places in the processing page's window (window coordinates).
constexpr Spot kFlipV{223, 10};
constexpr Spot kFlipH{242, 10};
constexpr Spot kScaleX{74, 70};
constexpr Spot kFilter{41, 149};
constexpr ScreenBox kFlipVBox{215, 4, 17, 13};
constexpr ScreenBox kFlipHBox{234, 4, 17, 13};
// In the board window: the canvas left of the lens, and the Close and Close All buttons.
constexpr ScreenBox kCanvas{125, 35, 580, 550};
constexpr Spot kClose{50, 42};
constexpr Spot kCloseAll{50, 59};

class OptionsFollowE2e : public areatest::ProgramTest {
 protected:
  // A source's file and its picture as it shows turned over or not: flips[h][v].
  struct Source {
    std::string file;
    Picture flips[2][2];
    int width = 0, height = 0;
  };

  // A FITS file of a pattern with a slope of `slope` across and 13 down, and the same data
  // turned over, each as the view shows it at 1:1.
  Source source(const std::string& name, int cols, int rows, int slope) {
    Source s;
    s.width = cols;
    s.height = rows;
    const std::string grid = std::to_string(rows) + "x" + std::to_string(cols);
    for (int h = 0; h < 2; ++h)
      for (int v = 0; v < 2; ++v) {
        const std::string x = h ? "(" + std::to_string(cols - 1) + "-x)" : "x";
        const std::string y = v ? "(" + std::to_string(rows - 1) + "-y)" : "y";
        const std::string turned = name + std::to_string(h) + std::to_string(v);
        const std::string file = dir_.file(turned + ".fits");
        const std::string e = "((" + x + "*" + std::to_string(slope) + "+" + y + "*13)%251)";
        EXPECT_TRUE(makeFits({"--grid", grid, file, e + ".astype(np.int16)"}));
        s.flips[h][v] = expected(file, turned);
        if (!h && !v) s.file = file;
      }
    return s;
  }

  void SetUp() override {
    ProgramTest::SetUp();
    x_ = source("x", 160, 120, 7);
    y_ = source("y", 120, 90, 3);
  }
  void TearDown() override {
    // What the program said on its standard error (a sanitizer's report among it).
    if (HasFailure()) std::fprintf(stderr, "%s\n", bytesOf(dir_.file("errors.txt")).c_str());
    ProgramTest::TearDown();
  }

  // The files opened so far, as the log says.
  int opened() const {
    const std::string text = logText(), part = "Input: \"FITS\".";
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  // The program started on the files, its board found once they are open.
  void begin(const std::vector<std::string>& files) {
    stop();
    proc_ = launch(files, dir_.file("errors.txt"));
    ASSERT_GT(proc_.pid(), 0);
    board_ = waitWindow("^ZOLK LAB", areatest::kWaitMs / 2);
    ASSERT_GT(board_.w, 0) << logText();
    ASSERT_TRUE(waitFor([&] { return opened() == static_cast<int>(files.size()); })) << logText();
    EXPECT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  }
  // A second start with the words, run to its end, and the files it opens opened.
  void second(const std::vector<std::string>& words, int files) {
    const int before = opened();
    ASSERT_EQ(secondStart(words), 0);
    ASSERT_TRUE(waitFor([&] { return opened() == before + files; })) << logText();
  }

  // The processing page's window, opened from the board's strip (each tab in turn made the
  // first shown and its button below the strip pressed) and put below the board; the look
  // of its flip buttons released kept.
  void openPage() {
    for (int turn = 0; turn < 12 && alive() && page_.w == 0; ++turn) {
      click(board_.x + 6, board_.y + 185);
      click(board_.x + 50, board_.y + 207);
      std::string id;
      if (waitWindow(kPage, 1000, &id).w > 0) {
        ASSERT_TRUE(xdo({"windowmove", "--sync", id, std::to_string(board_.x),
                         std::to_string(board_.y + board_.h + 20)}));
        page_ = waitWindow(kPage, 2000);
        pageId_ = id;
        break;
      }
      // Another page's window: pressed again, it hides.
      if (!zolktest::shownWindow("Options$").empty()) click(board_.x + 50, board_.y + 207);
      click(board_.x + 100, board_.y + 185);
    }
    ASSERT_GT(page_.w, 0) << "the processing page's window did not open";
    aside();
    released_[0] = zolktest::settledWindowPixels(pageId_, kFlipVBox);
    released_[1] = zolktest::settledWindowPixels(pageId_, kFlipHBox);
    ASSERT_FALSE(released_[0].empty() || released_[1].empty());
  }

  // The pointer onto the board's column below its pages: no widget looks hovered.
  void aside() { pointTo(board_.x + 50, board_.y + 400); }
  bool clickPage(Spot s) {
    const bool done = click(page_.x + s.x, page_.y + s.y);
    aside();
    return done;
  }
  bool clickBoard(Spot s) {
    const bool done = click(board_.x + s.x, board_.y + s.y);
    aside();
    return done;
  }
  bool boardKey(const std::string& key) {
    const std::string win = boardWindow();
    return !win.empty() && input().key(key, zolktest::toWindow(win));
  }
  // Waits until the picture shows (turned over as asked); where it shows is kept. The
  // cross-hair follows the pointer over the canvas, and a source shown anew may put it on its
  // picture: each look first puts it into the canvas's corner, far from the picture, where it
  // stays when the pointer jumps off the canvas.
  testing::AssertionResult shows(const Source& s, int h, int v) {
    std::string said;
    waitFor(
        [&] {
          pointTo(board_.x + kCanvas.x + 20, board_.y + kCanvas.y + 20);
          aside();
          said = findIn(shot(), s.flips[h][v]);
          return said.rfind("match ", 0) == 0;
        },
        areatest::kWaitMs / 4, 300);
    if (std::sscanf(said.c_str(), "match %d %d", &shownAt_.x, &shownAt_.y) == 2) return testing::AssertionSuccess();
    keep("shot.png");
    return testing::AssertionFailure() << s.file << " turned over H " << h << " V " << v << " does not show: " << said;
  }

  // Waits until Flip V and H look pressed or released as asked; the pressed looks are those
  // seen once the first source's flips had turned it over.
  testing::AssertionResult latches(int h, int v) {
    std::string nowV, nowH;
    const bool same = waitFor(
        [&] {
          nowV = zolktest::settledWindowPixels(pageId_, kFlipVBox);
          nowH = zolktest::settledWindowPixels(pageId_, kFlipHBox);
          return nowV == (v ? pressed_[0] : released_[0]) && nowH == (h ? pressed_[1] : released_[1]);
        },
        areatest::kWaitMs / 8);
    if (same) return testing::AssertionSuccess();
    auto look = [&](const std::string& now, int i) {
      return now == pressed_[i] ? "pressed" : now == released_[i] ? "released" : "neither";
    };
    return testing::AssertionFailure() << "the page shows V " << look(nowV, 0) << ", H " << look(nowH, 1)
                                       << "; the source has V " << v << ", H " << h;
  }

  // On the first source, shown as it is: H and then V pressed, each turning it over, their
  // pressed looks kept; V released again. The source is left turned over by H.
  void flipFirst(const Source& s) {
    ASSERT_TRUE(shows(s, 0, 0));
    ASSERT_TRUE(clickPage(kFlipH));
    ASSERT_TRUE(shows(s, 1, 0));
    ASSERT_TRUE(clickPage(kFlipV));
    ASSERT_TRUE(shows(s, 1, 1));
    pressed_[0] = zolktest::settledWindowPixels(pageId_, kFlipVBox);
    pressed_[1] = zolktest::settledWindowPixels(pageId_, kFlipHBox);
    ASSERT_NE(pressed_[0], released_[0]);
    ASSERT_NE(pressed_[1], released_[1]);
    ASSERT_TRUE(clickPage(kFlipV));
    ASSERT_TRUE(shows(s, 1, 0));
    ASSERT_TRUE(latches(1, 0));
  }

  // The picture's box in the canvas, w 0 when none.
  ScreenBox picture(const std::string& png) {
    int x0, y0, x1, y1;
    const std::string said = onBoard(png, "--box", kCanvas);
    if (std::sscanf(said.c_str(), "box %d %d %d %d", &x0, &y0, &x1, &y1) != 4) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  }
  // The pixels of the box that differ between two screenshots; -1 when they cannot be read.
  static int differ(const ScreenBox& b, const std::string& one, const std::string& other) {
    int n = -1;
    double means[2];
    const std::string said = ask(std::string(ZOLK_SOURCE_DIR) + "/tests/proccell/conv1d_shot.py",
                                 {one, other, std::to_string(b.x), std::to_string(b.y), std::to_string(b.w),
                                  std::to_string(b.h)});
    return std::sscanf(said.c_str(), "diff %d %lf %lf", &n, &means[0], &means[1]) == 3 ? n : -1;
  }
  bool typeScale(const std::string& value) {
    if (!xdo({"windowfocus", "--sync", pageId_}) || !clickPage(kScaleX)) return false;
    std::vector<std::string> keys{"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace"};
    for (char c : value) keys.push_back(std::string(1, c));
    keys.push_back("Return");
    return input().keys(keys, zolktest::toWindow(pageId_));
  }

  // The page acts on the source shown (turned over by h and v): its flips show, V turns the
  // picture over and back; an X scale of 2 (Link on) doubles the picture, whose blocks FILTER
  // then smooths and, released, gives back; a scale of 1 takes it back.
  void actsOn(const Source& s, int h, int v) {
    ASSERT_TRUE(shows(s, h, v));
    ASSERT_TRUE(latches(h, v));
    ASSERT_TRUE(clickPage(kFlipV));
    ASSERT_TRUE(shows(s, h, 1 - v));
    ASSERT_TRUE(latches(h, 1 - v));
    ASSERT_TRUE(clickPage(kFlipV));
    ASSERT_TRUE(shows(s, h, v));
    ASSERT_TRUE(latches(h, v));
    // Scaled about the cross-hair, put on the picture's middle: the picture stays on the canvas.
    ASSERT_TRUE(pointTo(shownAt_.x + s.width / 2, shownAt_.y + s.height / 2));
    aside();
    ASSERT_TRUE(typeScale("2"));
    ScreenBox b;
    ASSERT_TRUE(waitFor([&] {
      b = picture(shot());
      return b.w == 2 * s.width && b.h == 2 * s.height;
    })) << "an X scale of 2 (Y linked) gave " << b.w << " x " << b.h;
    const std::string blocks = settledShot("blocks.png");
    ASSERT_TRUE(clickPage(kFilter));
    int n = -1;
    EXPECT_TRUE(waitFor([&] { return (n = differ(b, blocks, shot())) > b.w * b.h / 4; }))
        << "FILTER changed " << n << " pixels of " << b.w * b.h;
    ASSERT_TRUE(clickPage(kFilter));
    EXPECT_TRUE(waitFor([&] { return (n = differ(b, blocks, shot())) == 0; }))
        << "FILTER released left " << n << " pixels changed";
    ASSERT_TRUE(typeScale("1"));
    ASSERT_TRUE(shows(s, h, v));
  }

  Source x_, y_;
  ScreenBox board_, page_;
  std::string pageId_;
  std::string released_[2], pressed_[2];
  ScreenBox shownAt_;  // where shows() found the picture last
};

// x turned over by H; a second start opens y: the page shows y's flips and acts on y; Tab
// shows x again, turned over as it was, and the page acts on x.
TEST_F(OptionsFollowE2e, ASecondStartsOpen) {
  ASSERT_NO_FATAL_FAILURE(begin({x_.file}));
  ASSERT_NO_FATAL_FAILURE(openPage());
  ASSERT_NO_FATAL_FAILURE(flipFirst(x_));
  ASSERT_NO_FATAL_FAILURE(second({"/open", y_.file}, 1));
  ASSERT_NO_FATAL_FAILURE(actsOn(y_, 0, 0));
  settledShot("open.png");
  ASSERT_TRUE(boardKey("Tab"));
  ASSERT_NO_FATAL_FAILURE(actsOn(x_, 1, 0));
  EXPECT_TRUE(alive());
}

// Both opened at the start (x shown): Tab back and forth, each keeps its own flips.
TEST_F(OptionsFollowE2e, Tab) {
  ASSERT_NO_FATAL_FAILURE(begin({x_.file, y_.file}));
  ASSERT_NO_FATAL_FAILURE(openPage());
  ASSERT_NO_FATAL_FAILURE(flipFirst(x_));
  ASSERT_TRUE(boardKey("Tab"));
  ASSERT_NO_FATAL_FAILURE(actsOn(y_, 0, 0));
  ASSERT_TRUE(clickPage(kFlipV));
  ASSERT_TRUE(boardKey("Tab"));
  ASSERT_NO_FATAL_FAILURE(actsOn(x_, 1, 0));
  ASSERT_TRUE(boardKey("Tab"));
  ASSERT_NO_FATAL_FAILURE(actsOn(y_, 0, 1));
  EXPECT_TRUE(alive());
}

// x shown and turned over, Close: y is shown and the page acts on it.
TEST_F(OptionsFollowE2e, Close) {
  ASSERT_NO_FATAL_FAILURE(begin({x_.file, y_.file}));
  ASSERT_NO_FATAL_FAILURE(openPage());
  ASSERT_NO_FATAL_FAILURE(flipFirst(x_));
  ASSERT_TRUE(clickBoard(kClose));
  ASSERT_NO_FATAL_FAILURE(actsOn(y_, 0, 0));
  EXPECT_TRUE(alive());
}

// Both open, the page last showing y; Close All, then x opened again by a second start: a
// new source, not turned over, and the page acts on it.
TEST_F(OptionsFollowE2e, CloseAll) {
  ASSERT_NO_FATAL_FAILURE(begin({x_.file, y_.file}));
  ASSERT_NO_FATAL_FAILURE(openPage());
  ASSERT_NO_FATAL_FAILURE(flipFirst(x_));
  ASSERT_TRUE(boardKey("Tab"));
  ASSERT_TRUE(shows(y_, 0, 0));
  ASSERT_TRUE(clickBoard(kCloseAll));
  ASSERT_TRUE(waitFor([&] { return findIn(shot(), y_.flips[0][0]).rfind("nomatch", 0) == 0; }))
      << "y still shows";
  ASSERT_NO_FATAL_FAILURE(second({"/open", x_.file}, 1));
  ASSERT_NO_FATAL_FAILURE(actsOn(x_, 0, 0));
  EXPECT_TRUE(alive());
}

// The trial as it was reported: x turned over, y opened by a second start, Tab back to x, then
// /allclose and /open of y from second starts.
TEST_F(OptionsFollowE2e, AllCloseThenOpen) {
  ASSERT_NO_FATAL_FAILURE(begin({x_.file}));
  ASSERT_NO_FATAL_FAILURE(openPage());
  ASSERT_NO_FATAL_FAILURE(flipFirst(x_));
  ASSERT_NO_FATAL_FAILURE(second({"/open", y_.file}, 1));
  ASSERT_TRUE(boardKey("Tab"));
  ASSERT_TRUE(shows(x_, 1, 0));
  ASSERT_NO_FATAL_FAILURE(second({"/allclose"}, 0));
  ASSERT_NO_FATAL_FAILURE(second({"/open", y_.file}, 1));
  ASSERT_NO_FATAL_FAILURE(actsOn(y_, 0, 0));
  settledShot("allclose.png");
  EXPECT_TRUE(alive());
}

}  // namespace
