// Vector objects in the running program on a private Xvfb (SDL's x11 driver, asserted through
// the log), drawn with the tool keys and xdotool's pointer over a picture astropy makes (two
// stars on an even sky): the statistics markers of two boxes stay on their stars when the view
// zooms in afterwards; F8 (at the cross-hair) and Alt+F8 (at the pointer) make a point with a
// click or Enter; F hides the objects and shows them again; the cross-hair and the read-outs
// follow the pointer over an object, also right after the drag that drew it; a polyline drawn
// by keys keeps its rubber line on the cross-hair after each key. Judged by the
// pixels of screenshots; ZOLK_KEEP_SHOTS names a folder to copy them to.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../area/support_program.h"
#include "support_run.h"

namespace {

using Box = zolktest::ScreenBox;

// The coordinate read-out fields of the board's bottom row, from the board's corner.
constexpr Box kReadX{136, 637, 80, 9};
constexpr Box kReadY{136, 653, 80, 8};
constexpr int kWaitMs = areatest::kWaitMs / 4;

class ObjectsE2E : public areatest::ProgramTest {
 protected:
  static std::string peer() { return std::string(ZOLK_SOURCE_DIR) + "/tests/view/objects_shot.py"; }
  static std::string said(const std::vector<std::string>& args) { return ask(peer(), args); }
  static std::string diff(const std::string& a, const std::string& b, int x, int y, int w, int h) {
    return said({"diff", a, b, std::to_string(x), std::to_string(y), std::to_string(w), std::to_string(h)});
  }
  // The stars picture in the neutral view; its box on the screen in b_.
  void open() {
    const std::string file = dir_.file("stars.fits");
    ASSERT_EQ(said({"stars", file}), "made");
    start({file});
    // A few grey levels only: the picture is waited for by its box below.
    ASSERT_TRUE(waitLog("Input: \"FITS\".")) << logText();
    ASSERT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
    win_ = boardWindow();
    ASSERT_FALSE(win_.empty());
    ASSERT_TRUE(neutralView());
    ASSERT_TRUE(boxOfSize(200, 150, b_)) << box();
  }
  // A point of the picture on the screen.
  int sx(int x) const { return b_[0] + x; }
  int sy(int y) const { return b_[1] + y; }
  bool key(const std::string& k) { return input().key(k, zolktest::toWindow(win_)); }
  // F7 at a point of the screen and a drag to another: a box.
  bool boxDrawn(int ax, int ay, int bx, int by) {
    // The key goes straight to the window: the pointer's input first reaches the program. The
    // drag's input then follows the key.
    if (!pointToSynced(ax, ay) || !key("F7")) return false;
    return drag(ax, ay, bx, by, 8);
  }
  // Screenshots until the question about one is answered as wanted; the last one's name.
  std::string waitShot(const std::string& name, const std::function<bool(const std::string&)>& good) {
    std::string png;
    waitFor([&] { return !(png = shot(name)).empty() && good(png); }, kWaitMs, 250);
    keep(name);
    return png;
  }
  // A shot once the screen has stopped changing after the pointer went to a point.
  std::string settled(const std::string& name, int x, int y) {
    EXPECT_TRUE(pointTo(x, y));
    std::string last = shot(name + "-0.png");
    return waitShot(name + ".png", [&](const std::string& now) {
      const bool same = diff(last, now, b_[0] - 20, b_[1] - 20, 240, 190) == "none";
      last = shot(name + "-0.png");
      return same;
    });
  }
  // A field of the board in a screenshot, as "box ..." of what differs from another shot.
  std::string fieldDiff(const std::string& a, const std::string& b, const Box& f) {
    const Box board = boardPlace();
    return diff(a, b, board.x + f.x, board.y + f.y, f.w, f.h);
  }

  std::string win_;
  int b_[4] = {};
};

bool parsedBox(const std::string& s, int out[4]) {
  return std::sscanf(s.c_str(), "box %d %d %d %d", &out[0], &out[1], &out[2], &out[3]) == 4;
}

// Two boxes around the stars at scale 1, then the view zoomed to 3 about the middle of the
// picture with Shift+keypad plus: each box's red marker (the centroid and its circle) stands on
// its star, the current box's (sampled again after the zoom) as the other's.
TEST_F(ObjectsE2E, StatisticsMarkersStayOnTheirStarsAfterAZoom) {
  ASSERT_NO_FATAL_FAILURE(open());
  const int stars[2][2] = {{60, 50}, {140, 100}};
  for (const auto& s : stars) {
    ASSERT_TRUE(boxDrawn(sx(s[0] - 12), sy(s[1] - 12), sx(s[0] + 12), sy(s[1] + 12)));
  }
  const int cx = sx(100), cy = sy(75);
  settled("markers1", cx, cy);
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(key("shift+KP_Add"));
  // Zoomed about the cross-hair: a point d from it goes to 3 d from it.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("star " + std::to_string(i + 1));
    const int ex = cx + 3 * (sx(stars[i][0]) - cx), ey = cy + 3 * (sy(stars[i][1]) - cy);
    std::string last;
    waitShot("markers3-" + std::to_string(i + 1) + ".png", [&](const std::string& png) {
      last = said({"marks", png, std::to_string(ex - 50), std::to_string(ey - 50), "100", "100"});
      float rx, ry, mx, my;
      int w = 0;
      // The star drawn three times as wide, and the marker's middle on the star's.
      return std::sscanf(last.c_str(), "marks %f %f %f %f %d", &rx, &ry, &mx, &my, &w) == 5 && w >= 12 &&
             std::fabs(rx - mx) <= 2 && std::fabs(ry - my) <= 2;
    });
    float rx = 0, ry = 0, mx = 0, my = 0;
    int w = 0;
    ASSERT_EQ(std::sscanf(last.c_str(), "marks %f %f %f %f %d", &rx, &ry, &mx, &my, &w), 5) << last;
    EXPECT_GE(w, 12) << last;
    EXPECT_NEAR(rx, mx, 2.0) << last;
    EXPECT_NEAR(ry, my, 2.0) << last;
  }
  ASSERT_TRUE(alive());
}

// F8 and Enter at the cross-hair, Alt+F8 and a click at the pointer, F8 and a click: each makes
// a point, a plus of 9 pixels across over the sky where it was put.
TEST_F(ObjectsE2E, F8MakesAPointWithAClickOrEnter) {
  ASSERT_NO_FATAL_FAILURE(open());
  const int away[2] = {sx(100), sy(20)};
  const std::string before = settled("points0", away[0], away[1]);
  struct Case {
    const char* key;
    bool click;  // else Enter
    int x, y;    // in the picture
  };
  const Case cases[] = {{"F8", false, 30, 120}, {"alt+F8", true, 100, 130}, {"F8", true, 170, 125}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.click ? " and a click" : " and Enter"));
    const int px = sx(c.x), py = sy(c.y);
    // Keys sent to the window can overtake queued pointer input: the server has taken the move
    // before the key goes. The key has reached the program when xdotool returns, ahead of the
    // input that follows.
    ASSERT_TRUE(pointToSynced(px, py));
    ASSERT_TRUE(key(c.key));
    ASSERT_TRUE(c.click ? input().click() : key("Return"));
    ASSERT_TRUE(pointTo(away[0], away[1]));
    std::string last;
    waitShot("points" + std::to_string(++n) + ".png", [&](const std::string& png) {
      last = diff(before, png, px - 12, py - 12, 25, 25);
      int r[4];
      // The plus alone: the cross-hair (18 pixels across) gone with the pointer.
      return parsedBox(last, r) && r[2] - r[0] >= 8 && r[2] - r[0] <= 10 && r[3] - r[1] >= 8 && r[3] - r[1] <= 10;
    });
    int r[4];
    ASSERT_TRUE(parsedBox(last, r)) << "no point at " << px << "," << py << ": " << last;
    EXPECT_NEAR((r[0] + r[2]) / 2.0, px, 1.5) << last;
    EXPECT_NEAR((r[1] + r[3]) / 2.0, py, 1.5) << last;
    EXPECT_GE(r[2] - r[0], 8) << last;
    EXPECT_LE(r[2] - r[0], 10) << last;
  }
  ASSERT_TRUE(alive());
}

// A box on the sky; F leaves the picture as it was without it, the next F brings the box back.
TEST_F(ObjectsE2E, FHidesTheObjectsAndTheNextFShowsThem) {
  ASSERT_NO_FATAL_FAILURE(open());
  const int away[2] = {sx(100), sy(20)};
  const std::string before = settled("hide0", away[0], away[1]);
  ASSERT_TRUE(boxDrawn(sx(20), sy(95), sx(50), sy(130)));
  const std::string shown = settled("hide1", away[0], away[1]);
  const int x = sx(0), y = sy(80), w = 80, h = 70;
  ASSERT_NE(diff(before, shown, x, y, w, h), "none") << "no box drawn";
  ASSERT_TRUE(key("f"));
  std::string last;
  waitShot("hide2.png", [&](const std::string& png) { return (last = diff(before, png, x, y, w, h)) == "none"; });
  EXPECT_EQ(last, "none") << "the box still shows";
  ASSERT_TRUE(key("f"));
  waitShot("hide3.png", [&](const std::string& png) { return (last = diff(shown, png, x, y, w, h)) == "none"; });
  EXPECT_EQ(last, "none") << "the box did not come back as it was";
  ASSERT_TRUE(alive());
}

// A box drawn by a drag; single moves of the pointer inside it, the first right after the
// release: each time the cross-hair's arms stand around the pointer and the Y read-out changes.
TEST_F(ObjectsE2E, TheCrossHairAndTheReadOutsFollowThePointerOverAnObject) {
  ASSERT_NO_FATAL_FAILURE(open());
  int px = sx(60), py = sy(135);
  ASSERT_TRUE(boxDrawn(sx(20), sy(95), px, py));
  std::string last = settledShot("follow0.png", 300);
  const int moves[][2] = {{-12, -12}, {0, -10}, {-10, 0}};
  int n = 0;
  for (const auto& m : moves) {
    SCOPED_TRACE("move " + std::to_string(++n));
    px += m[0];
    py += m[1];
    ASSERT_TRUE(input().move(px, py));
    std::string around, field;
    const std::string now = waitShot("follow" + std::to_string(n) + ".png", [&](const std::string& png) {
      around = diff(last, png, px - 10, py - 10, 21, 21);
      field = fieldDiff(last, png, m[1] ? kReadY : kReadX);
      int r[4];
      return parsedBox(around, r) && r[0] <= px - 8 && r[2] >= px + 8 && r[1] <= py - 8 && r[3] >= py + 8 &&
             field != "none";
    });
    int r[4];
    ASSERT_TRUE(parsedBox(around, r)) << "the cross-hair did not come to " << px << "," << py;
    // The arms reach 9 pixels from the pointer on each side.
    EXPECT_LE(r[0], px - 8) << around;
    EXPECT_GE(r[2], px + 8) << around;
    EXPECT_LE(r[1], py - 8) << around;
    EXPECT_GE(r[3], py + 8) << around;
    EXPECT_NE(field, "none") << "the read-out stayed";
    last = now;
  }
  ASSERT_TRUE(alive());
}

// A polyline drawn by keys with the cross-hair off (C), so that its inverting arm does not
// recolour the line's end: F5 at a point of the sky, Ctrl+Right steps of 10 pixels, Enter for a
// vertex, Ctrl+Down steps. After each key the rubber line runs from the last vertex to where
// the cross-hair now is, not to where it was one key before.
TEST_F(ObjectsE2E, AKeyDrawnPolylinesRubberLineReachesTheCrossHairAfterEachKey) {
  ASSERT_NO_FATAL_FAILURE(open());
  const int x0 = sx(20), y0 = sy(20);
  const std::string on = settled("rubber-on", x0, y0);
  ASSERT_TRUE(key("c"));
  // The sky around the line's path once the cross-hair's arms (9 pixels each way) are gone.
  const auto armsGone = [&](const std::string& png) {
    int r[4];
    return parsedBox(diff(on, png, x0 - 10, y0 - 10, 21, 21), r) && r[2] - r[0] >= 16 && r[3] - r[1] >= 16;
  };
  const std::string base = waitShot("rubber0.png", armsGone);
  ASSERT_TRUE(armsGone(base)) << "C left the cross-hair shown";
  ASSERT_TRUE(key("F5"));
  struct Step {
    const char* key;
    int x, y;            // the cross-hair then, in the picture
    int px, py, pw, ph;  // the part judged: the moving segment's, clear of the last one's band
  };
  std::vector<Step> steps;
  for (int i = 1; i <= 8; ++i) steps.push_back({"ctrl+Right", 20 + 10 * i, 20, 0, 15, 130, 11});
  // Enter takes the vertex: the segment gets its band, 4 pixels each side.
  steps.push_back({"Return", 100, 20, 0, 15, 130, 11});
  for (int i = 1; i <= 6; ++i) steps.push_back({"ctrl+Down", 100, 20 + 10 * i, 95, 26, 11, 74});
  // Where the judged part differs from the sky before: the moving end within a pixel of the
  // cross-hair (a line's last pixel is left out) and its other end at the last vertex.
  const auto reaches = [&](const Step& s, const int r[4]) {
    if (std::string(s.key) == "Return") return r[3] - r[1] >= 8 && std::abs(r[2] - sx(s.x)) <= 1;
    const bool across = s.y == 20;
    return std::abs(r[2] - sx(s.x)) <= 1 && std::abs(r[3] - sy(s.y)) <= 1 &&
           (across ? std::abs(r[0] - x0) <= 1 && r[1] == y0 && r[3] == y0 : r[1] == sy(s.py) && r[0] == r[2]);
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string("step ") + std::to_string(++n) + " " + s.key + ", cross-hair at " +
                 std::to_string(sx(s.x)) + "," + std::to_string(sy(s.y)));
    ASSERT_TRUE(key(s.key));
    std::string last;
    int r[4] = {};
    waitShot("rubber" + std::to_string(n) + ".png", [&](const std::string& png) {
      last = diff(base, png, sx(s.px), sy(s.py), s.pw, s.ph);
      return parsedBox(last, r) && reaches(s, r);
    });
    ASSERT_TRUE(parsedBox(last, r) && reaches(s, r)) << last;
  }
  ASSERT_TRUE(alive());
}

}  // namespace
