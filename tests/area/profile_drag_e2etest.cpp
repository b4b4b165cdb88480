// The profile follows its line while the line is dragged, in the running program on a private
// Xvfb (SDL's x11 driver, asserted through the log): a line drawn with F5 through the sample's
// brightest star shows the star's peak in the "Tools" window's graph; with the line's vertices
// up for editing (a double click), its end is pressed and dragged down, and the graph shows a
// new profile while the button is still held. The pictures stay in the test's folder while it
// runs (held.png is the one taken during the drag).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support_program.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Curve {
  int left = 0, top = 0, right = 0, bottom = 0, peakX = 0, peakY = 0, base = 0;
  bool seen = false;
};

class ProfileDragE2E : public areatest::ProgramTest {
 protected:
  static std::string peer() { return (fs::path(ZOLK_SOURCE_DIR) / "tests" / "view" / "graph_shot.py").string(); }
  static std::string sample() { return (fs::path(ZOLK_SOURCE_DIR) / "samples" / "starfield.fits").string(); }
  std::string answer(std::vector<std::string> args) {
    args.insert(args.begin(), {ZOLK_PYTHON, peer()});
    const std::string said = zolktest::spawnCapture(args);
    return said.substr(0, said.find('\n'));
  }
  bool move(int x, int y) { return input().move(x, y); }
  // The "Tools" window, shown by F4 from the board (the keyboard taken off the gliph by a click
  // on the board's background); its id, empty with the reason in the test's failures when it
  // did not come.
  std::string tools(const std::string& board) {
    std::string id;
    const testing::AssertionResult shown = zolktest::toolsByF4(input(), board, {1000, 660}, &id, areatest::kWaitMs / 4);
    if (!shown) ADD_FAILURE() << shown.message();
    return shown ? id : "";
  }
  // The graph in the Tools window's rectangle, from a picture of the screen.
  Curve graph(const std::string& id, const std::string& name) {
    xdo({"windowraise", id});
    Curve c;
    const std::string geo = input().xdoOutput({"getwindowgeometry", id});
    int x = 0, y = 0, w = 0, h = 0;
    const size_t p = geo.find("Position:"), g = geo.find("Geometry:");
    if (p == std::string::npos || g == std::string::npos || std::sscanf(geo.c_str() + p, "Position: %d,%d", &x, &y) != 2 ||
        std::sscanf(geo.c_str() + g, "Geometry: %dx%d", &w, &h) != 2)
      return c;
    const std::string said = answer({"curve", shot(name), std::to_string(x), std::to_string(y), std::to_string(w),
                                     std::to_string(h)});
    c.seen = std::sscanf(said.c_str(), "curve %d %d %d %d %d %d %d", &c.left, &c.top, &c.right, &c.bottom, &c.peakX,
                         &c.peakY, &c.base) == 7;
    return c;
  }
  // Waits for a graph that `want` accepts; the last one seen.
  template <typename Want>
  Curve waitGraph(const std::string& id, const std::string& name, Want want) {
    Curve c;
    waitFor([&] { return (c = graph(id, name)).seen && want(c); }, areatest::kWaitMs / 4, 300);
    return c;
  }
};

TEST_F(ProfileDragE2E, TheGraphFollowsTheLineEndBeforeTheButtonIsReleased) {
  start({sample()});
  ASSERT_TRUE(canvasColours(true)) << logText();
  ASSERT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  const std::string board = boardWindow();
  ASSERT_FALSE(board.empty());
  int x0, y0, x1, y1;
  ASSERT_EQ(std::sscanf(box().c_str(), "box %d %d %d %d", &x0, &y0, &x1, &y1), 4) << box();
  const std::string star = answer({"star", sample(), shot("picture.png"), std::to_string(x0), std::to_string(y0)});
  int sx, sy;
  ASSERT_EQ(std::sscanf(star.c_str(), "star %d %d", &sx, &sy), 2) << star;

  // A line through the star, 28 pixels of it before the star and 34 after.
  const int ax = sx - 28, bx = sx + 34;
  ASSERT_TRUE(move(ax - 3, sy - 3) && move(ax, sy));
  ASSERT_TRUE(input().key("F5", zolktest::toWindow(board)));
  ASSERT_TRUE(input().press());
  for (int i = 1; i <= 10; ++i) ASSERT_TRUE(move(ax + (bx - ax) * i / 10, sy));
  ASSERT_TRUE(input().release());
  // Return ends the line and brings up the Tools window: through the X server to the focused
  // board, so that its release is not left behind with the focus and repeated.
  ASSERT_TRUE(input().focus(board));
  ASSERT_TRUE(input().key("Return"));
  const std::string id = tools(board);
  ASSERT_FALSE(id.empty()) << logText();
  const Curve before = waitGraph(id, "before.png", [](const Curve&) { return true; });
  ASSERT_TRUE(before.seen);
  EXPECT_NEAR(double(before.peakX - before.left) / (before.right - before.left), 28.0 / 62.0, 0.06);

  // A double click puts the line's vertices up for editing; its end is then dragged down.
  ASSERT_TRUE(move(sx + 10, sy));
  // The press that follows starts a drag, not a new pair: a pair leaves no press to pair with,
  // and it lies far from this one.
  ASSERT_TRUE(input().click(zolktest::clicks(2)));
  ASSERT_TRUE(move(bx, sy));
  ASSERT_TRUE(input().press());
  for (int i = 1; i <= 10; ++i) ASSERT_TRUE(move(bx, sy + 3 * i));
  const int width = before.right - before.left, height = before.bottom - before.top;
  auto changed = [&](const Curve& c) {
    return std::abs(c.peakX - before.peakX) * 20 > width || std::abs(c.peakY - before.peakY) * 20 > height ||
           std::abs(c.base - before.base) * 20 > height;
  };
  const Curve held = waitGraph(id, "held.png", changed);
  ASSERT_TRUE(input().release());
  ASSERT_TRUE(held.seen);
  EXPECT_TRUE(changed(held)) << "before: peak " << before.peakX << "," << before.peakY << " base " << before.base
                             << "; held: peak " << held.peakX << "," << held.peakY << " base " << held.base;
  ASSERT_TRUE(alive());
}

}  // namespace
