// zolk32 under a private Xvfb: a large float FITS (4000 x 3000, and 8192 x 8192) zoomed out
// with the keypad keys stays whole and in place at every scale down to one twentieth, and
// back: at each scale the screen shows the picture's blocks at that scale, placed as zooming
// about one fixed point (the cross-hair) places them, judged by a peer script against the
// picture it made; the log holds no block or texture limit. Once with the view drawing the
// geometry itself, once in work mode (F2), where the convertor resamples the picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support_program.h"
#include "support_run.h"

namespace {

using areatest::kWaitMs;

struct Size {
  int w, h, block;
  bool work;  // F2 first: the convertor resamples
};

class ZoomProgram : public areatest::ProgramTest {
 protected:
  static std::string peer() { return std::string(ZOLK_SOURCE_DIR) + "/tests/area/zoom_shot.py"; }
  // The gliph's place on the screen: at scale 1 the picture covers it.
  bool gliphBox(zolktest::ScreenBox* g) {
    return waitFor(
        [&] {
          const zolktest::ScreenBox board = boardPlace();
          const std::string png = shot();
          if (board.w <= 0 || png.empty()) return false;
          // A row and a column through the canvas, clear of the lens in its lower right corner.
          const std::string said =
              ask(peer(), {"grey", png, std::to_string(board.x + 400), std::to_string(board.y + 300)});
          int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
          // Inside the canvas, beside the rulers (before the picture comes, the board's own grey
          // runs from its edges), and the same twice running.
          if (std::sscanf(said.c_str(), "box %d %d %d %d", &x0, &y0, &x1, &y1) != 4 || x1 - x0 <= 400 ||
              y1 - y0 <= 300 || x0 <= board.x + 50 || y0 <= board.y + 10)
            return false;
          const zolktest::ScreenBox now{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
          const bool again = now.x == g->x && now.y == g->y && now.w == g->w && now.h == g->h;
          *g = now;
          return again;
        },
        kWaitMs, 300);
  }
  // The lens in the gliph's lower right corner is not the picture.
  std::vector<std::string> lens() const {
    return {std::to_string(g_.x + g_.w - 160), std::to_string(g_.y + g_.h - 160), "160", "160"};
  }
  void keys(const std::vector<const char*>& ks) {
    for (const char* k : ks) ASSERT_TRUE(input().key(k, zolktest::toWindow(win_))) << k;
  }
  // A float FITS made by the peer, the program started on it and its gliph found.
  void open(int w, int h, int block) {
    const std::string file = dir_.file("blocks.fits");
    if (!std::filesystem::exists(file)) {
      int rc = -1;
      const std::string made = zolktest::spawnCapture(
          {ZOLK_PYTHON, peer(), "make", file, std::to_string(w), std::to_string(h), std::to_string(block)}, &rc);
      ASSERT_EQ(rc, 0) << made;
    }
    // The pointer away from the board: the cross-hair stays where the view put it.
    ASSERT_TRUE(input().move(1270, 1015));
    start({file});
    ASSERT_TRUE(waitLog("platform: SDL x11")) << logText();
    ASSERT_TRUE(gliphBox(&g_)) << logText();
    win_ = boardWindow();
    ASSERT_FALSE(win_.empty());
  }

  zolktest::ScreenBox g_;
  std::string win_;
};

class ZoomE2E : public ZoomProgram, public testing::WithParamInterface<Size> {
 protected:
  // What the judge says of a screenshot: "ok ..." when it agrees.
  std::string judge(const std::string& png, double scale, double ox, double oy, int levelsSeen) {
    const Size s = GetParam();
    std::vector<std::string> args{"judge", png, std::to_string(g_.x), std::to_string(g_.y), std::to_string(g_.w),
                                  std::to_string(g_.h), std::to_string(s.w), std::to_string(s.h),
                                  std::to_string(s.block), std::to_string(scale), std::to_string(ox),
                                  std::to_string(oy)};
    for (const std::string& v : lens()) args.push_back(v);
    const std::string said = ask(peer(), args);
    double agree = 0;
    int dx = 9, dy = 9, levels = 0, monotone = 0;
    const bool good = std::sscanf(said.c_str(), "agree %lf dx %d dy %d levels %d monotone %d", &agree, &dx, &dy,
                                  &levels, &monotone) == 5 &&
                      agree >= 0.985 && std::abs(dx) <= 3 && std::abs(dy) <= 3 && monotone && levels >= levelsSeen;
    return (good ? "ok " : "bad ") + said;
  }
};

TEST_P(ZoomE2E, ALargePictureStaysWholeAndInPlaceWhenZoomedOutAndBackIn) {
  const Size s = GetParam();
  ASSERT_NO_FATAL_FAILURE(open(s.w, s.h, s.block));
  if (s.work) keys({"F2"});
  const std::string tag = std::to_string(s.w) + "x" + std::to_string(s.h) + (s.work ? "_work" : "");
  // At scale 1 the view centres the picture in the gliph.
  const double ox1 = g_.x + (g_.w >> 1) - (s.w >> 1), oy1 = g_.y + (g_.h >> 1) - (s.h >> 1);
  {
    const std::string png = settledShot("zoom_" + tag + "_1.png");
    const std::string said = judge(png, 1.0, ox1, oy1, 3);
    EXPECT_EQ(said.rfind("ok ", 0), 0u) << "scale 1: " << said;
  }

  const char* out = "shift+KP_Subtract";
  const char* in = "shift+KP_Add";
  const char* outFine = "KP_Subtract";
  const char* inFine = "KP_Add";
  struct Step {
    std::vector<const char*> keys;
    double scale;
    std::string png;
  };
  // Out in steps of 0.1 and 0.01 down to 0.05, where the whole picture fits the gliph.
  std::vector<Step> outward = {
      {{out, out, out, out, out}, 0.5, ""},
      {{out, out, outFine, outFine, outFine, outFine, outFine}, 0.25, ""},
      {{out, outFine, outFine, outFine, outFine, outFine}, 0.1, ""},
      {{outFine, outFine, outFine, outFine, outFine}, 0.05, ""},
  };
  for (Step& st : outward) {
    keys(st.keys);
    st.png = settledShot("zoom_" + tag + "_out_" + std::to_string(st.scale) + ".png");
    ASSERT_TRUE(alive()) << st.scale;
  }
  // The whole picture at 0.05 gives the point the keys zoom about.
  const std::vector<std::string> lensBox = lens();
  std::vector<std::string> args{"picture", outward.back().png, std::to_string(g_.x), std::to_string(g_.y),
                                std::to_string(g_.w), std::to_string(g_.h)};
  args.insert(args.end(), lensBox.begin(), lensBox.end());
  const std::string box = ask(peer(), args);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_EQ(std::sscanf(box.c_str(), "box %d %d %d %d", &x0, &y0, &x1, &y1), 4) << box << "\n" << logText();
  EXPECT_NEAR(x1 - x0 + 1, s.w * 0.05, 2.0) << box;
  EXPECT_NEAR(y1 - y0 + 1, s.h * 0.05, 2.0) << box;
  const double px = (x0 - 0.05 * ox1) / 0.95, py = (y0 - 0.05 * oy1) / 0.95;
  EXPECT_TRUE(px > g_.x && px < g_.x + g_.w && py > g_.y && py < g_.y + g_.h) << px << "," << py;
  auto expectPlaced = [&](const std::string& png, double scale, const char* way) {
    const std::string said = judge(png, scale, px + (ox1 - px) * scale, py + (oy1 - py) * scale, scale >= 0.5 ? 3 : 15);
    EXPECT_EQ(said.rfind("ok ", 0), 0u) << way << " at scale " << scale << ": " << said;
  };
  for (const Step& st : outward) expectPlaced(st.png, st.scale, "out");

  // And back in.
  const std::vector<Step> inward = {
      {{in}, 0.1, ""},
      {{in, inFine, inFine, inFine, inFine, inFine}, 0.25, ""},
      {{in, in, inFine, inFine, inFine, inFine, inFine}, 0.5, ""},
      {{in, in, in, in, in}, 1.0, ""},
  };
  for (const Step& st : inward) {
    keys(st.keys);
    expectPlaced(settledShot("zoom_" + tag + "_in_" + std::to_string(st.scale) + ".png"), st.scale, "in");
    ASSERT_TRUE(alive()) << st.scale;
  }
  const std::string log = logText();
  EXPECT_EQ(log.find("large size"), std::string::npos) << log;
  EXPECT_EQ(log.find("big size"), std::string::npos) << log;
  EXPECT_NE(log.find("platform: SDL x11"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ZoomE2E,
                         testing::Values(Size{4000, 3000, 250, false}, Size{8192, 8192, 512, false},
                                         Size{4000, 3000, 250, true}),
                         [](const testing::TestParamInfo<Size>& i) {
                           return std::to_string(i.param.w) + "x" + std::to_string(i.param.h) +
                                  (i.param.work ? "Resampled" : "");
                         });

}  // namespace

namespace {

// Keys typed faster than the view draws: the picture the burst ends on is, pixel for pixel, the
// one the same keys give typed one at a time with the screen settled after each, and each single
// key shows its step. The picture holds a different grey in neighbouring pixels, so a sample
// taken from another place of the source shows. Out to 0.07 (through the reduced pictures), then
// back in to 0.57.
class KeyBurstE2E : public ZoomProgram {
 protected:
  std::string sameAs(const std::string& a, const std::string& b) {
    // The whole screen: the picture, the rulers, the read-outs and the panels.
    return ask(peer(), {"same", a, b, "0", "0", "1280", "1024"});
  }
};

TEST_F(KeyBurstE2E, ABurstOfZoomKeysEndsOnThePictureOfTheKeysOneByOne) {
  const std::vector<const char*> out = {"shift+KP_Subtract", "shift+KP_Subtract", "shift+KP_Subtract",
                                        "shift+KP_Subtract", "shift+KP_Subtract", "shift+KP_Subtract",
                                        "shift+KP_Subtract", "shift+KP_Subtract", "shift+KP_Subtract",
                                        "KP_Subtract",       "KP_Subtract",       "KP_Subtract"};
  const std::vector<const char*> in = {"shift+KP_Add", "shift+KP_Add", "shift+KP_Add", "shift+KP_Add",
                                       "shift+KP_Add"};
  // One at a time, the screen settled after each.
  ASSERT_NO_FATAL_FAILURE(open(4000, 3000, 1));
  std::string last = bytesOf(settledShot("burst_start.png"));
  std::string slowOut, slowIn;
  int step = 0;
  for (const auto* ks : {&out, &in}) {
    for (const char* k : *ks) {
      keys({k});
      const std::string name = "burst_slow_" + std::to_string(++step) + ".png";
      const std::string now = bytesOf(settledShot(name));
      EXPECT_NE(now, last) << "key " << step << " (" << k << ") showed no step";
      last = now;
      (ks == &out ? slowOut : slowIn) = dir_.file(name);
    }
    ASSERT_TRUE(alive()) << step;
  }

  // The same keys in two bursts, 5 ms apart (a press at once after the release of the same key
  // would be taken for the keyboard's own repeat).
  ASSERT_NO_FATAL_FAILURE(open(4000, 3000, 1));
  settledShot("burst_start2.png");
  std::string fastOut, fastIn;
  for (const auto* ks : {&out, &in}) {
    std::vector<std::string> args{"key", "--window", win_, "--delay", "5"};
    args.insert(args.end(), ks->begin(), ks->end());
    ASSERT_TRUE(xdo(args));
    (ks == &out ? fastOut : fastIn) = settledShot(ks == &out ? "burst_fast_out.png" : "burst_fast_in.png");
    ASSERT_TRUE(alive());
  }
  EXPECT_EQ(sameAs(slowOut, fastOut), "same") << "at 0.07";
  EXPECT_EQ(sameAs(slowIn, fastIn), "same") << "back at 0.57";
  const std::string log = logText();
  EXPECT_NE(log.find("platform: SDL x11"), std::string::npos) << log;
}

}  // namespace
