// zolk32 under a private Xvfb (SDL's x11 driver, asserted through the log): an opened file
// shows in the draw area exactly as the bitmap that zprobe makes of it through the same
// road (the reader, the input cell's display range, the default transfer function and the
// "Grey" palette in 8 bits); other formats show too; a truncated FITS is reported and
// leaves the program up; a second start opens and closes a file in the running instance.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support_program.h"
#include "support_run.h"

namespace {

namespace fs = std::filesystem;
using areatest::kWaitMs;

class ViewE2E : public areatest::ProgramTest {
 protected:
  // A second start with a command line: it hands the line over and ends.
  int second(const std::vector<std::string>& args) { return secondStart(args); }
  long residentKb() const {
    std::ifstream in("/proc/" + std::to_string(proc_.pid()) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
  }
  void expectShows(const std::string& file, const std::string& name) {
    SCOPED_TRACE(file);
    const Picture p = expected(file, name);
    ASSERT_GT(p.width, 0);
    start({file});
    const std::string said = waitShown(p);
    EXPECT_EQ(said.rfind("match ", 0), 0u) << said << "\n" << logText();
    EXPECT_TRUE(alive());
  }
};

TEST_F(ViewE2E, TheStarFieldIsTheBitmapOfItsRoad) {
  expectShows(std::string(ZOLK_SOURCE_DIR) + "/samples/starfield.fits", "starfield");
  // The x11 driver, not a silent fallback.
  EXPECT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
}

TEST_F(ViewE2E, PeerFitsFilesBmpAndJpegShow) {
  // FITS files of astropy's own test data: scaled values, image extensions, a cube.
  const std::string said =
      zolktest::spawnCapture({ZOLK_PYTHON, std::string(ZOLK_SOURCE_DIR) + "/tests/area/astropy_data.py"});
  const std::string data = said.substr(0, said.find('\n'));
  for (const char* f : {"scale.fits", "test0.fits", "arange.fits", "o4sp040b0_raw.fits"}) expectShows(data + f, f);

  // A BMP and a JPEG made by Pillow.
  const std::string bmp = dir_.file("pic.bmp"), jpg = dir_.file("pic.jpg");
  int rc = -1;
  const std::string made = zolktest::spawnCapture(
      {ZOLK_PYTHON, std::string(ZOLK_SOURCE_DIR) + "/tests/area/pillow_pictures.py", bmp, jpg}, &rc);
  ASSERT_EQ(rc, 0) << made;
  expectShows(bmp, "bmp");
  expectShows(jpg, "jpg");
}

TEST_F(ViewE2E, ATruncatedFitsIsReportedAndTheProgramStaysUp) {
  const std::string whole = std::string(ZOLK_SOURCE_DIR) + "/samples/starfield.fits";
  const std::string cut = dir_.file("cut.fits");
  {
    std::ifstream in(whole, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 100000u);
    std::ofstream(cut, std::ios::binary).write(bytes.data(), 100000);
  }
  start({cut});
  EXPECT_TRUE(waitLog("Fits data are shorter than NAXISn declare")) << logText();
  // Past the report the program still takes a handed-over line.
  EXPECT_EQ(second({"/exitdlg", "off"}), 0);
  EXPECT_TRUE(alive());
  // The window still paints.
  EXPECT_FALSE(shot().empty());
}

TEST_F(ViewE2E, ASecondStartOpensAndClosesInTheRunningInstance) {
  // 2048 x 2048 floats: enough that what the view holds shows in the resident size.
  const std::string big = dir_.file("big.fits");
  ASSERT_TRUE(makeFits({"--grid", "2048x2048", big, "(np.sin(x/50.0)*np.cos(y/70.0)*1000+(x+y)).astype(np.float32)"}));
  start({});
  ASSERT_TRUE(waitLog("platform: SDL x11")) << logText();
  // The board is up and painted before the measure.
  ASSERT_TRUE(canvasColours(false));
  const long before = zolktest::settled([&] { return residentKb(); }, [](long kb) { return kb > 0; }, kWaitMs / 4, 500);
  ASSERT_GT(before, 0);

  ASSERT_EQ(second({"/open", big}), 0);
  ASSERT_TRUE(waitLog("Opening file: \"" + big + "\"")) << logText();
  EXPECT_TRUE(canvasColours(true));
  ASSERT_EQ(second({"/close", big}), 0);
  EXPECT_TRUE(canvasColours(false));
  ASSERT_TRUE(alive());
  const long now = residentKb();
  EXPECT_LE(now, before + before / 10) << "resident " << before << " kB before the open, " << now << " after the close";
}

// The keys of the image view sent by xdotool to the board window, where the draw area lives.
TEST_F(ViewE2E, KeysMoveJumpAndStartTheObjectTools) {
  const std::string file = smallPicture();
  ASSERT_FALSE(file.empty());
  start({file});
  ASSERT_TRUE(canvasColours(true)) << logText();
  EXPECT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  const std::string first = box();
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_EQ(std::sscanf(first.c_str(), "box %d %d %d %d", &x0, &y0, &x1, &y1), 4) << first;
  EXPECT_EQ(x1 - x0 + 1, 120);
  EXPECT_EQ(y1 - y0 + 1, 90);
  const std::string win = boardWindow();
  ASSERT_FALSE(win.empty());
  auto shifted = [&](int dx) {
    return "box " + std::to_string(x0 + dx) + " " + std::to_string(y0) + " " + std::to_string(x1 + dx) + " " +
           std::to_string(y1);
  };
  struct Step {
    const char* keys;
    int dx;
    bool tool;  // a tool's rubber band may follow the pointer over the picture and beside it
  };
  const Step steps[] = {
      {"shift+alt+Right", 60, false},  // half the shown width
      {"ctrl+5", 0, false},            // centred
      {"ctrl+0", 60, false},           // back to before the first jump
      {"F7", 60, true},                // the rectangle tool starts ...
      {"Escape", 60, false},           // ... and ends, its band gone, the picture not moved
      {"shift+F7", 60, true},          // the ellipse tool likewise
      {"Escape", 60, false},
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(input().key(s.keys, zolktest::toWindow(win))) << s.keys;
    if (!s.tool) {
      EXPECT_TRUE(waitBox(shifted(s.dx))) << s.keys << ": " << box();
    }
    ASSERT_TRUE(alive()) << s.keys;
  }
}

// F9 after a stretch in X alone (keypad plus with Shift and Alt, five times to 1.5): the
// picture comes back to scale 1 where it was, its rows not moved, whether the draw area holds
// the keyboard (the pointer on the picture) or the board does (the pointer on its buttons'
// column).
TEST_F(ViewE2E, F9PutsAnXStretchBackFromTheViewAndFromTheBoard) {
  const std::string file = smallPicture();
  ASSERT_FALSE(file.empty());
  start({file});
  ASSERT_TRUE(canvasColours(true)) << logText();
  ASSERT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  ASSERT_FALSE(boardWindow().empty());
  ASSERT_TRUE(neutralView());
  int b0[4];
  ASSERT_TRUE(boxOfSize(120, 90, b0)) << box();
  const zolktest::ScreenBox board = boardPlace();
  ASSERT_GT(board.w, 0);
  // The cross-hair, which the zoom keeps in place, left of the middle and below it.
  const int cx = b0[0] + 40, cy = b0[1] + 60;
  const struct {
    const char* where;
    const char* tag;
    int px, py;
  } places[] = {
      {"the view", "view", cx, cy},
      {"the board", "board", board.x + 50, board.y + 400},  // below the lens page, no widget there
  };
  for (const auto& at : places) {
    SCOPED_TRACE(at.where);
    // The pointer to the picture first, so that the cross-hair stands where it is wanted.
    ASSERT_TRUE(pointToSynced(cx, cy));
    ASSERT_TRUE(pointToSynced(at.px, at.py));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(input().key("shift+alt+KP_Add"));
    int b1[4];
    ASSERT_TRUE(boxOfSize(180, 90, b1)) << box();
    // Stretched about the cross-hair: what lies left of it moves left by half.
    EXPECT_NEAR(b1[0], b0[0] - 20, 1);
    EXPECT_EQ(b1[1], b0[1]);
    const std::string stretched = std::string("f9-") + at.tag + "-stretched.png";
    shot(stretched);
    keep(stretched);
    ASSERT_TRUE(input().key("F9"));
    int b2[4];
    ASSERT_TRUE(boxOfSize(120, 90, b2)) << "F9 did not put the scale back: " << box();
    EXPECT_NEAR(b2[0], b0[0], 1);
    EXPECT_EQ(b2[1], b0[1]) << "the rows moved";
    const std::string back = std::string("f9-") + at.tag + "-back.png";
    shot(back);
    keep(back);
    std::memcpy(b0, b2, sizeof b0);
  }
  ASSERT_TRUE(alive());
}

// The corner jumps put a corner of the picture at that corner of the view, whole on the screen:
// where the lens stands over the lower right corner, Ctrl+3 leaves the picture beside the lens
// at the right edge or at the bottom edge that Ctrl+2 and Ctrl+4 give.
TEST_F(ViewE2E, TheCornerOfACornerJumpIsNotUnderTheLens) {
  const std::string file = smallPicture();
  ASSERT_FALSE(file.empty());
  const Picture p = expected(file, "small");
  ASSERT_GT(p.width, 0);
  start({"/exitdlg", "off", file});
  ASSERT_TRUE(canvasColours(true)) << logText();
  ASSERT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  const std::string board = boardWindow();
  ASSERT_FALSE(board.empty());
  ASSERT_TRUE(neutralView());
  // Without the cross-hair (C) the picture stands alone on the canvas.
  ASSERT_TRUE(input().key("c", zolktest::toWindow(board)));
  int at[2] = {-1, -1};
  // Each jump: the picture whole at a new place, found in a screenshot (kept for the eye).
  auto jump = [&](const char* keys, int place[2]) {
    const std::string name = std::string(keys) + ".png";
    if (!input().key(keys, zolktest::toWindow(board))) return false;
    // The new place counts once two screenshots in a row agree: a busy machine may catch the
    // view between two paints.
    int seen[2] = {at[0], at[1]};
    const bool moved = waitFor(
        [&] {
          const std::string said = findIn(shot(name), p);
          if (std::sscanf(said.c_str(), "match %d %d", &place[0], &place[1]) != 2 ||
              (place[0] == at[0] && place[1] == at[1]))
            return false;
          const bool again = place[0] == seen[0] && place[1] == seen[1];
          seen[0] = place[0], seen[1] = place[1];
          return again;
        },
        kWaitMs / 8, 300);
    keep(name);
    if (moved) at[0] = place[0], at[1] = place[1];
    return moved;
  };
  int right[2], bottom[2], far[2];
  ASSERT_TRUE(jump("ctrl+2", right));
  ASSERT_TRUE(jump("ctrl+4", bottom));
  EXPECT_LT(bottom[0], right[0]);
  EXPECT_GT(bottom[1], right[1]);
  ASSERT_TRUE(jump("ctrl+3", far)) << "the lower right corner is not on the screen";
  EXPECT_TRUE(far[0] == right[0] || far[1] == bottom[1]) << far[0] << "," << far[1];
  EXPECT_TRUE(alive());
}

}  // namespace
