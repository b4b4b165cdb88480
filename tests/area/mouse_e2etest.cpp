// The image view under the mouse, in the running program on a private Xvfb (SDL's x11
// driver, asserted through the log) with xdotool's pointer: the cross-hair follows the
// pointer (the lens shows the pixels under it), and the rectangle tool draws with F7 and a
// drag, its rubber band showing while the button is held and its label after V twice. The screenshots stay in the test's folder while it
// runs; ZOLK_KEEP_SHOTS names a folder to copy them to.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support_program.h"
#include "support_run.h"

namespace {

namespace fs = std::filesystem;

class MouseE2E : public areatest::ProgramTest {
 protected:
  static std::string helper() { return std::string(ZOLK_SOURCE_DIR) + "/tests/area/mouse_shot.py"; }
  std::string ask(const std::vector<std::string>& args) {
    std::vector<std::string> argv{ZOLK_PYTHON, helper()};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string said = zolktest::spawnCapture(argv);
    return said.substr(0, said.find('\n'));
  }
  // The pointer to a point, in two moves so that the last one is a move within the window.
  bool pointTo(int x, int y) {
    return input().move(x - 3, y - 3) &&
           input().move(x, y);
  }
  // Waits until a screenshot answers the question as wanted; the last answer otherwise.
  std::string waitFor(const std::string& name, const std::vector<std::string>& question,
                      const std::function<bool(const std::string&)>& good) {
    std::string said;
    ProgramTest::waitFor(
        [&] {
          const std::string png = shot(name);
          std::vector<std::string> q = question;
          for (auto& s : q)
            if (s == "SHOT") s = png;
          return good(said = ask(q));
        },
        areatest::kWaitMs / 4, 250);
    keep(name);
    return said;
  }
  void keep(const std::string& name) {
    if (const char* to = std::getenv("ZOLK_KEEP_SHOTS")) {
      std::error_code ec;
      fs::copy_file(dir_.file(name), fs::path(to) / name, fs::copy_options::overwrite_existing, ec);
    }
  }
  // The picture's box on the screen: "box X0 Y0 X1 Y1" of the canvas part that is not background.
  bool pictureBox(int* x0, int* y0, int* x1, int* y1) {
    return std::sscanf(box().c_str(), "box %d %d %d %d", x0, y0, x1, y1) == 4;
  }
  void openStarField() {
    start({std::string(ZOLK_SOURCE_DIR) + "/samples/starfield.fits"});
    ASSERT_TRUE(canvasColours(true)) << logText();
    // The x11 driver, not a silent fallback.
    ASSERT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
    win_ = boardWindow();
    ASSERT_FALSE(win_.empty());
  }
  std::string win_;
};

bool lensExact(const std::string& said) { return said == "lens 0 0 1.000"; }

TEST_F(MouseE2E, TheCrossHairFollowsThePointer) {
  openStarField();
  int x0, y0, x1, y1;
  ASSERT_TRUE(pictureBox(&x0, &y0, &x1, &y1)) << box();
  // Two places over the picture and one over its border: each time the lens shows, cell for
  // cell, the pixels around the pointer (the cross-hair is where the pointer is).
  const int places[][2] = {{x0 + 80, y0 + 60}, {x0 + 190, y0 + 150}, {x0 + 3, y0 + 100}};
  int n = 0;
  for (const auto& p : places) {
    ASSERT_TRUE(pointTo(p[0], p[1]));
    const std::string said = waitFor("follow" + std::to_string(++n) + ".png",
                                     {"lens", "SHOT", std::to_string(p[0]), std::to_string(p[1])}, lensExact);
    EXPECT_EQ(said, "lens 0 0 1.000") << "pointer at " << p[0] << "," << p[1];
  }
  ASSERT_TRUE(alive());
}

bool someBox(const std::string& said) { return said.rfind("box ", 0) == 0; }
// A box larger than the cross-hair (which the pointer may still be leaving behind).
bool wideBox(const std::string& said) {
  int x0, y0, x1, y1;
  return std::sscanf(said.c_str(), "box %d %d %d %d", &x0, &y0, &x1, &y1) == 4 && x1 - x0 > 30 && y1 - y0 > 30;
}

TEST_F(MouseE2E, F7AndADragDrawARectangleWhoseLabelShowsAfterVTwice) {
  openStarField();
  int x0, y0, x1, y1;
  ASSERT_TRUE(pictureBox(&x0, &y0, &x1, &y1)) << box();
  const int ax = x0 + 40, ay = y0 + 30, bx = x0 + 140, by = y0 + 100;
  // The picture before, with the pointer (and the cross-hair) where it will be after.
  const int away[2] = {x0 + 230, y0 + 230};
  ASSERT_TRUE(pointTo(away[0], away[1]));
  ASSERT_EQ(waitFor("rect0.png", {"lens", "SHOT", std::to_string(away[0]), std::to_string(away[1])}, lensExact),
            "lens 0 0 1.000");
  const std::string before = dir_.file("rect0.png");
  ASSERT_TRUE(pointTo(ax, ay));
  ASSERT_TRUE(input().key("F7", zolktest::toWindow(win_)));
  ASSERT_TRUE(input().press());
  for (int i = 1; i <= 10; ++i)
    ASSERT_TRUE(input().move(ax + (bx - ax) * i / 10, ay + (by - ay) * i / 10));
  // While the button is held the rubber band shows the rectangle from the press to the
  // pointer (the cross-hair alone would change only the pixels around the pointer).
  // Moves come faster than frames on a loaded machine: the band is waited for until it reaches
  // the pointer's last place, not taken at the first frame that shows part of it.
  const auto bandToPointer = [&](const std::string& said) {
    int x0, y0, x1, y1;
    return std::sscanf(said.c_str(), "box %d %d %d %d", &x0, &y0, &x1, &y1) == 4 && x1 >= bx && y1 >= by;
  };
  const std::string band = waitFor(
      "rect-band.png", {"diff", before, "SHOT", std::to_string(ax - 20), std::to_string(ay - 20), "160", "110"},
      bandToPointer);
  int b0, b1, b2, b3;
  ASSERT_EQ(std::sscanf(band.c_str(), "box %d %d %d %d", &b0, &b1, &b2, &b3), 4) << band;
  EXPECT_NEAR(b0, ax, 2) << band;
  EXPECT_NEAR(b1, ay, 2) << band;
  EXPECT_GE(b2, bx) << band;
  EXPECT_GE(b3, by) << band;
  ASSERT_TRUE(input().release());
  // The pointer away from the rectangle again: the lens and the cross-hair as before, once the
  // lens shows that the view has followed it.
  ASSERT_TRUE(pointTo(away[0], away[1]));
  waitFor("rect1.png", {"lens", "SHOT", std::to_string(away[0]), std::to_string(away[1])}, lensExact);
  const std::string drawn = waitFor(
      "rect1.png", {"diff", before, "SHOT", std::to_string(ax - 20), std::to_string(ay - 20), "160", "110"}, wideBox);
  int r0, r1, r2, r3;
  ASSERT_EQ(std::sscanf(drawn.c_str(), "box %d %d %d %d", &r0, &r1, &r2, &r3), 4) << drawn;
  // The rectangle with its band (4 pixels outside the drawn edge at the default width).
  EXPECT_NEAR(r0, ax, 5);
  EXPECT_NEAR(r1, ay, 5);
  EXPECT_NEAR(r2, bx, 5);
  EXPECT_NEAR(r3, by, 5);
  // No label yet; V twice gives the object label mode 2 and its label shows below the box.
  const std::string w = std::to_string(x1 - x0 + 200), h = std::to_string(y1 - y0);
  EXPECT_EQ(ask({"count", dir_.file("rect1.png"), "255", "255", "191", std::to_string(x0), std::to_string(y0), w, h}),
            "count 0");
  ASSERT_TRUE(input().key("V", zolktest::toWindow(win_)));
  ASSERT_TRUE(input().key("V", zolktest::toWindow(win_)));
  const std::string labelled = waitFor(
      "rect2.png", {"count", "SHOT", "255", "255", "191", std::to_string(ax - 20), std::to_string(by - 10), "400", "40"},
      [](const std::string& s) { return s.rfind("count ", 0) == 0 && std::atoi(s.c_str() + 6) > 300; });
  EXPECT_GT(std::atoi(labelled.c_str() + 6), 300) << labelled;
  ASSERT_TRUE(alive());
}

// A polyline edited with the mouse, each edit kept by the undo ring: drawn with F5 and clicks,
// its vertex at the box's minimum corner dragged in vertex mode (double click), a corner handle
// dragged in rotate mode (two more double clicks), then three undos and a redo. Each step
// changes the picture; the undos go back to the line's first segment and the redo brings its
// second back.
TEST_F(MouseE2E, APolylineEditedWithTheMouseThenUndoneAndRedone) {
  openStarField();
  int x0, y0, x1, y1;
  ASSERT_TRUE(pictureBox(&x0, &y0, &x1, &y1)) << box();
  const int ax = x0 + 40, ay = y0 + 40, bx = x0 + 120, by = y0 + 60, cx = x0 + 80, cy = y0 + 110;
  const int away[2] = {x0 + 230, y0 + 230};
  // The object's part of the picture, with room for the moves.
  const std::vector<std::string> region{std::to_string(x0), std::to_string(y0), "200", "180"};
  auto diff = [&](const std::string& a, const std::string& b) {
    std::vector<std::string> q{"diff", a, b};
    q.insert(q.end(), region.begin(), region.end());
    return ask(q);
  };
  // The pointer away and the screen once it shows a change of the part since the step before
  // (none for the first) and has stopped changing.
  auto settle = [&](const std::string& name, const std::string& since) {
    EXPECT_TRUE(pointTo(away[0], away[1]));
    return settledShot(name, 100, [&](const std::string& png) { return since.empty() || someBox(diff(since, png)); });
  };
  auto dragTo = [&](int fx, int fy, int tx, int ty) {
    ASSERT_TRUE(pointTo(fx, fy));
    ASSERT_TRUE(input().press());
    for (int i = 1; i <= 8; ++i)
      ASSERT_TRUE(input().move(fx + (tx - fx) * i / 8, fy + (ty - fy) * i / 8));
    ASSERT_TRUE(input().release());
  };
  auto doubleClick = [&](int x, int y) {
    ASSERT_TRUE(pointTo(x, y));
    // A pair leaves no press to pair with: the next click starts a pair of its own at once.
    ASSERT_TRUE(input().click(zolktest::clicks(2)));
  };
  const std::string before = settle("edit0.png", "");

  ASSERT_TRUE(pointTo(ax, ay));
  ASSERT_TRUE(input().key("F5", zolktest::toWindow(win_)));
  // Clicks on places far apart: never taken for a double click.
  for (const auto& p : {std::make_pair(bx, by), std::make_pair(cx, cy)}) {
    ASSERT_TRUE(pointTo(p.first, p.second));
    ASSERT_TRUE(input().click());
  }
  // A key sent to the window can overtake a click still queued: a move the server has taken
  // after the click puts the click ahead of the key.
  ASSERT_TRUE(zolktest::movePointer(cx + 1, cy + 1));
  ASSERT_TRUE(input().key("Escape", zolktest::toWindow(win_)));
  const std::string drawn = settle("edit1.png", before);
  EXPECT_TRUE(someBox(diff(before, drawn))) << "no line drawn";

  // Vertex mode, then the minimum-corner vertex dragged up and left.
  doubleClick((ax + bx) / 2, (ay + by) / 2);
  const std::string marked = settle("edit2.png", drawn);
  dragTo(ax, ay, ax - 20, ay - 20);
  const std::string moved = settle("edit3.png", marked);
  const std::string change = diff(marked, moved);
  int m0 = 0, m1 = 0, m2 = 0, m3 = 0;
  ASSERT_EQ(std::sscanf(change.c_str(), "box %d %d %d %d", &m0, &m1, &m2, &m3), 4) << "the vertex did not move";
  EXPECT_LE(m0, ax - 15);  // the line now reaches the new corner
  EXPECT_LE(m1, ay - 15);

  // Box mode, then rotate mode: the handles rotate; the bottom-right one is turned.
  doubleClick((bx + cx) / 2, (by + cy) / 2);
  doubleClick((bx + cx) / 2, (by + cy) / 2);
  const std::string rotating = settle("edit4.png", moved);
  std::vector<std::string> q{"handles", rotating};
  q.insert(q.end(), region.begin(), region.end());
  const std::string handles = ask(q);
  ASSERT_EQ(handles.rfind("handles ", 0), 0u) << handles;
  int hx = 0, hy = 0;
  {
    std::string rest = handles.substr(8);
    int best = -1;
    for (size_t at = 0; at < rest.size();) {
      int x = 0, y = 0;
      if (std::sscanf(rest.c_str() + at, "%d,%d", &x, &y) == 2 && x + y > best) {
        best = x + y;
        hx = x;
        hy = y;
      }
      const size_t sp = rest.find(' ', at);
      at = sp == std::string::npos ? rest.size() : sp + 1;
    }
  }
  dragTo(hx, hy, hx - 40, hy + 25);
  const std::string rotated = settle("edit5.png", rotating);
  EXPECT_TRUE(someBox(diff(rotating, rotated))) << "the rotation changed nothing";

  // The ring holds the line's first segment, its extension to C, the vertex move and the
  // rotation. Three undos leave the first segment (A back in place, C gone); a redo brings C.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(input().key("ctrl+z", zolktest::toWindow(win_)));
  const std::string undone = settle("edit6.png", rotated);
  const std::string left = diff(before, undone);
  int u0 = 0, u1 = 0, u2 = 0, u3 = 0;
  ASSERT_EQ(std::sscanf(left.c_str(), "box %d %d %d %d", &u0, &u1, &u2, &u3), 4) << "nothing left of the line";
  EXPECT_GT(u0, ax - 18) << left;  // with the select box's handles around A
  EXPECT_LT(u3, cy - 25) << left;
  ASSERT_TRUE(input().key("ctrl+y", zolktest::toWindow(win_)));
  const std::string redone = settle("edit7.png", undone);
  const std::string back = diff(before, redone);
  ASSERT_EQ(std::sscanf(back.c_str(), "box %d %d %d %d", &u0, &u1, &u2, &u3), 4) << back;
  EXPECT_GE(u3, cy - 5) << back;
  ASSERT_TRUE(alive());
}

// Space held: every move of the pointer moves the picture by exactly that move, with no button
// and with the left one, however long the pointer rests between moves (the toolkit's timer
// runs meanwhile). The picture's box is read after each move.
TEST_F(MouseE2E, SpaceHeldPansThePictureByExactlyEachMove) {
  start({smallPicture()});
  ASSERT_TRUE(canvasColours(true)) << logText();
  ASSERT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  win_ = boardWindow();
  ASSERT_FALSE(win_.empty());
  ASSERT_TRUE(neutralView());
  int b[4];
  ASSERT_TRUE(boxOfSize(120, 90, b)) << box();
  // The pointer in the middle of the picture; it moves with the picture, so it stays on it.
  int px = (b[0] + b[2]) / 2, py = (b[1] + b[3]) / 2;
  ASSERT_TRUE(pointTo(px, py));
  ASSERT_TRUE(input().keyDown("space"));
  struct Move {
    int dx, dy;
    bool button;  // the left button held for this move
  };
  const Move moves[] = {
      {10, 0, false}, {10, 0, false}, {10, 0, false}, {0, 7, false}, {-6, -4, false},
      {0, 12, true},  {-15, 0, true}, {9, -9, true},  {10, 0, false},
  };
  int n = 0;
  bool held = false;
  for (const Move& m : moves) {
    SCOPED_TRACE("move " + std::to_string(++n));
    if (m.button != held) {
      ASSERT_TRUE((m.button ? input().press() : input().release()));
      held = m.button;
    }
    // The pointer rests for several of the toolkit's 100 ms ticks: the picture holds still.
    const std::string still = box();
    EXPECT_TRUE(zolktest::holdsThroughout([&] { return box() == still; }, 450, 100)) << still << ", then " << box();
    px += m.dx;
    py += m.dy;
    ASSERT_TRUE(input().move(px, py));
    for (int i : {0, 2}) b[i] += m.dx;
    for (int i : {1, 3}) b[i] += m.dy;
    const std::string want = "box " + std::to_string(b[0]) + " " + std::to_string(b[1]) + " " +
                             std::to_string(b[2]) + " " + std::to_string(b[3]);
    ASSERT_TRUE(waitBox(want)) << "want " << want << ", shown " << box();
    ASSERT_TRUE(alive());
  }
  if (held) {
    ASSERT_TRUE(input().release());
  }
  ASSERT_TRUE(input().keyUp("space"));
  shot("pan.png");
  keep("pan.png");
  ASSERT_TRUE(alive());
}

// Two clicks on the same spot made well apart in time stay two clicks when the program reads
// them together (it was busy, here stopped): a double click would make the empty draw area fill
// the board, which the board's title then names.
TEST_F(MouseE2E, ClicksMadeApartAreNoDoubleClickWhenTheProgramReadsThemTogether) {
  const std::string picture = smallPicture();
  ASSERT_FALSE(picture.empty());
  start({});
  const zolktest::ScreenBox board = waitWindow("^ZOLK LAB");
  ASSERT_GT(board.w, 0) << logText();
  ASSERT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  win_ = boardWindow();
  ASSERT_FALSE(win_.empty());
  const auto title = [&] { return input().xdoOutput({"getwindowname", win_}); };
  const auto filled = [&] { return title().find("[Draw Area]") != std::string::npos; };
  ASSERT_FALSE(filled()) << title();

  ASSERT_TRUE(proc_.signal(SIGSTOP));
  ASSERT_TRUE(pointTo(board.x + 330, board.y + 220));
  ASSERT_TRUE(input().click());
  // The driver sends the second click on the same spot past the double-click time on the
  // display's clock.
  ASSERT_TRUE(input().click());
  ASSERT_TRUE(proc_.signal(SIGCONT));
  // A second start's line runs once the input before it is taken: its picture shows after both
  // clicks.
  zolktest::Launched second = launch({picture});
  ASSERT_GT(second.pid(), 0);
  second.wait(-1);
  ASSERT_TRUE(canvasColours(true)) << logText();
  EXPECT_FALSE(filled()) << title();
  ASSERT_TRUE(alive());
}

}  // namespace
