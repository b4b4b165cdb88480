// zolk32 under a private Xvfb (SDL's x11 driver, asserted through the log): the processing
// page's window stays open while a second start opens another file, and from then on its
// geometry part acts on the source shown: FILTER changes that picture, the smoothing key I
// shows on FILTER, and the first source keeps its own mode and smoothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "area/support_program.h"
#include "support_run.h"
#include "support_xvfb.h"

namespace {

using zolktest::ScreenBox;

const std::string kPanel = "^Proccessing Options$";

// Places in the processing page's window (window coordinates).
using areatest::Spot;
constexpr Spot kScaleX{74, 70};
constexpr Spot kFilter{41, 149};
constexpr Spot kModeNext{232, 149};
// FILTER and the mode label beside it.
constexpr int kFilterX = 2, kFilterY = 142, kFilterW = 74, kFilterH = 14;
constexpr int kModeX = 80, kModeY = 142, kModeW = 120, kModeH = 14;

class GeometryPanelE2e : public areatest::ProgramTest {
 protected:
  static std::vector<std::string> rect(int x, int y, int w, int h) {
    return {std::to_string(x), std::to_string(y), std::to_string(w), std::to_string(h)};
  }
  // The pixels of a rectangle that differ between two screenshots; -1 when they cannot be read.
  static int differ(const std::vector<std::string>& box, const std::string& a, const std::string& b) {
    std::vector<std::string> args{a, b};
    args.insert(args.end(), box.begin(), box.end());
    int n = 0;
    double unused[2];
    const std::string said = ask(std::string(ZOLK_SOURCE_DIR) + "/tests/proccell/conv1d_shot.py", args);
    return std::sscanf(said.c_str(), "diff %d %lf %lf", &n, &unused[0], &unused[1]) == 3 ? n : -1;
  }
  std::vector<std::string> canvas() const { return rect(board_.x + 140, board_.y + 50, 550, 430); }
  std::vector<std::string> filter() const {
    return rect(page_.x + kFilterX, page_.y + kFilterY, kFilterW, kFilterH);
  }
  std::vector<std::string> mode() const { return rect(page_.x + kModeX, page_.y + kModeY, kModeW, kModeH); }

  // A screenshot once the canvas and the page stand still (the pointer off both), under a
  // name of its own.
  std::string settled(const std::string& name) {
    pointTo(board_.x + 50, board_.y + 400);
    std::string last = shot(name + ".0.png");
    std::string now;
    const bool still = waitFor([&] {
      now = shot(name + ".png");
      const bool same = differ(canvas(), last, now) == 0 && differ(filter(), last, now) == 0 &&
                        differ(mode(), last, now) == 0;
      last = shot(name + ".0.png");
      return same;
    });
    return still ? now : "";
  }
  // The canvas changed from a screenshot, then stood still: the new screenshot, else empty.
  std::string changedFrom(const std::string& before, const std::string& name) {
    std::string now;
    const bool changed = waitFor([&] {
      now = shot(name + ".png");
      return differ(canvas(), before, now) > 1000;
    });
    return changed ? settled(name) : "";
  }

  // The processing page's window, opened from the board's strip (each tab in turn made the
  // first shown and its button below the strip pressed) and put below the board.
  bool openPage() {
    for (int turn = 0; turn < 12 && alive(); ++turn) {
      click(board_.x + 6, board_.y + 185);
      click(board_.x + 50, board_.y + 207);
      std::string id;
      if (waitWindow(kPanel, 1000, &id).w > 0 &&
          xdo({"windowmove", "--sync", id, std::to_string(board_.x), std::to_string(board_.y + board_.h + 20)})) {
        page_ = waitWindow(kPanel, 2000);
        return page_.w > 0;
      }
      // Another page's window: pressed again, it hides.
      if (!zolktest::shownWindow("Options$").empty()) click(board_.x + 50, board_.y + 207);
      click(board_.x + 100, board_.y + 185);
    }
    return false;
  }
  bool clickPage(Spot s) { return click(page_.x + s.x, page_.y + s.y); }
  bool typeScale(const std::string& value) {
    const std::string win = zolktest::shownWindow(kPanel);
    return !win.empty() && xdo({"windowfocus", "--sync", win}) && clickPage(kScaleX) &&
           xdo({"key", "--window", win, "End", "BackSpace", "BackSpace", "BackSpace", "BackSpace"}) &&
           xdo({"type", "--window", win, value}) && xdo({"key", "--window", win, "Return"});
  }
  // A key to the board, the pointer over the canvas.
  bool boardKey(const std::string& key) {
    const std::string win = boardWindow();
    return !win.empty() && pointTo(board_.x + 400, board_.y + 300) && xdo({"key", "--window", win, key});
  }
  int count(const std::string& part) const {
    const std::string text = logText();
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  std::string fits(const std::string& name, const std::string& data) {
    const std::string file = dir_.file(name);
    EXPECT_TRUE(makeFits({"--grid", "120x160", file, data}));
    return file;
  }

  ScreenBox board_, page_;
};

TEST_F(GeometryPanelE2e, AfterASecondStartThePanelActsOnTheSourceShown) {
  const std::string a = fits("a.fits", "((x//10+y//10)%2*3000).astype(np.int16)");
  const std::string b = fits("b.fits", "rng.rand(30,40).astype(np.float32)");
  start({a});
  board_ = waitWindow("^ZOLK LAB", areatest::kWaitMs / 2);
  ASSERT_GT(board_.w, 0) << logText();
  ASSERT_TRUE(waitLog("Input: \"FITS\".")) << logText();
  EXPECT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  ASSERT_TRUE(openPage()) << "the processing page's window did not open";

  // The second start hands its line over and leaves; b is shown.
  zolktest::Launched second = launch({"/open", b});
  ASSERT_GT(second.pid(), 0);
  second.wait(-1);
  ASSERT_TRUE(waitFor([&] { return count("Input: \"FITS\".") == 2; })) << logText();
  const std::string first = settled("b");
  ASSERT_FALSE(first.empty());

  // Each sample of b as a block of 8 x 8 pixels.
  ASSERT_TRUE(typeScale("8"));
  const std::string blocks = changedFrom(first, "blocks");
  ASSERT_FALSE(blocks.empty()) << "the scale did not reach b";

  ASSERT_TRUE(clickPage(kFilter));
  const std::string smooth = changedFrom(blocks, "smooth");
  ASSERT_FALSE(smooth.empty()) << "FILTER did not smooth b";
  EXPECT_GT(differ(filter(), blocks, smooth), 0) << "FILTER does not show the smoothing";

  ASSERT_TRUE(clickPage(kModeNext));
  std::string bicubic;
  ASSERT_TRUE(waitFor([&] { return differ(mode(), smooth, bicubic = settled("bicubic")) > 0; }))
      << "the mode label did not change";

  // The key I turns the smoothing off: b in blocks again, FILTER released; and on again.
  ASSERT_TRUE(boardKey("i"));
  const std::string off = changedFrom(bicubic, "off");
  ASSERT_FALSE(off.empty()) << "I did not reach b";
  // (The cross-hair stays where the pointer gave the key.)
  EXPECT_LT(differ(canvas(), blocks, off), 1000);
  EXPECT_EQ(differ(filter(), blocks, off), 0) << "FILTER does not follow I";
  ASSERT_TRUE(boardKey("i"));
  const std::string on = changedFrom(off, "on");
  ASSERT_FALSE(on.empty()) << "I did not reach b";
  EXPECT_EQ(differ(filter(), bicubic, on), 0) << "FILTER does not follow I";

  // a keeps its own mode and smoothing: the page shows them when a is shown.
  ASSERT_TRUE(boardKey("Tab"));
  const std::string shownA = changedFrom(on, "a");
  ASSERT_FALSE(shownA.empty());
  EXPECT_EQ(differ(mode(), blocks, shownA), 0) << "a's mode changed";
  EXPECT_EQ(differ(filter(), blocks, shownA), 0) << "a's smoothing changed";
  EXPECT_TRUE(alive());
}

}  // namespace
