// Where the image view puts the data, in the running program on a private Xvfb (SDL's x11
// driver, asserted through the log), on a 120 x 90 picture whose sample at column x, row y is
// x + 200 y: F10 after a zoom gives the neutral view at the first press, and after a turn the
// "Proccessing" page shows the angle it leaves; the read-outs name the
// data pixel under the pointer at every zoom, as at 1:1 (below half size the pixel whose sample
// the reduced picture shows); a rectangle dragged over the same data
// pixels covers them at every zoom (statistics against numpy); the rulers' ticks stand on the
// picture's columns and rows, and a picture opened after a curve has the rulers of a picture
// opened alone. Judged by the pixels of the places they touch; ZOLK_KEEP_SHOTS names a folder
// to copy the screenshots to.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support_program.h"

namespace {

using areatest::kWaitMs;

// Places in the board window (window coordinates).
struct Box {
  int x, y, w, h;
};
constexpr Box kCanvas{125, 35, 580, 550};  // the canvas left of the lens
constexpr Box kCoordX{133, 634, 90, 12};   // the read-outs' texts: X, Y and the value
constexpr Box kCoordY{133, 650, 90, 12};
constexpr Box kValue{288, 634, 90, 12};
constexpr Box kRulerH{120, 17, 740, 15};   // the fixed rulers
constexpr Box kRulerV{104, 33, 15, 570};
constexpr int kRulerRow = 20;              // across the horizontal ruler's major ticks only
constexpr int kRulerColumn = 107;          // and down the vertical one's

class GeometryE2E : public areatest::ProgramTest {
 protected:
  static std::string peer() { return std::string(ZOLK_SOURCE_DIR) + "/tests/area/geometry_shot.py"; }
  void SetUp() override {
    ProgramTest::SetUp();
    fits_ = dir_.file("grid.fits");
    bvc_ = dir_.file("curve.bvc");
    int rc = -1;
    const std::string made = zolktest::spawnCapture({ZOLK_PYTHON, peer(), "make", fits_, bvc_}, &rc);
    ASSERT_EQ(rc, 0) << made;
  }
  static std::vector<std::string> onScreen(const zolktest::ScreenBox& board, const Box& b) {
    return {std::to_string(board.x + b.x), std::to_string(board.y + b.y), std::to_string(b.w), std::to_string(b.h)};
  }
  // The program on the picture, shown whole in the neutral view with the pointer off the gliph.
  void open(const std::vector<std::string>& args) {
    start(args);
    ASSERT_TRUE(waitLog("Input: \"FITS\".")) << logText();
    ASSERT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
    ASSERT_FALSE((win_ = boardWindow()).empty());
    ASSERT_TRUE(neutralView());
    ASSERT_TRUE(waitFor([&] { return picture().w == 120; })) << "no picture of 120 x 90";
  }
  // The picture's box on the screen (w 0 when none).
  zolktest::ScreenBox picture(const std::string& name = "shot.png") {
    int x0, y0, x1, y1;
    const std::string said = onBoard(shot(name), "--box", {kCanvas.x, kCanvas.y, kCanvas.w, kCanvas.h});
    if (std::sscanf(said.c_str(), "box %d %d %d %d", &x0, &y0, &x1, &y1) != 4) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  }
  // Waits until the picture shows at the zoom (its box that size); its box then.
  zolktest::ScreenBox zoomed(int k) {
    zolktest::ScreenBox b;
    EXPECT_TRUE(waitFor([&] {
      b = picture();
      return b.w == 120 * k && b.h == 90 * k;
    })) << "no picture at " << k << "x: " << b.w << " x " << b.h;
    return b;
  }
  // The pointer onto the board's column, off the gliph: the cross-hair stays where it is.
  bool pointerAside() {
    const zolktest::ScreenBox board = boardPlace();
    return board.w > 0 && pointTo(board.x + 50, board.y + 400);
  }
  // Ten keypad steps of 0.1: the scale grows by one. The cross-hair stays where it is.
  void zoomInByOne() {
    std::vector<std::string> args{"key", "--window", win_, "--delay", "20"};
    for (int i = 0; i < 10; ++i) args.push_back("shift+KP_Add");
    ASSERT_TRUE(xdo(args));
  }
  // What the boxes show, one digest each, once two screenshots a moment apart agree.
  std::string boxes(const std::vector<Box>& which, const std::string& name = "boxes.png", bool settle = true) {
    auto read = [&] {
      if (!alive()) return std::string();
      const zolktest::ScreenBox board = boardPlace();
      std::vector<std::string> args{"crops", shot(name)};
      for (const Box& b : which)
        args.push_back(std::to_string(board.x + b.x) + "," + std::to_string(board.y + b.y) + "," +
                       std::to_string(b.w) + "," + std::to_string(b.h));
      return ask(peer(), args);
    };
    if (!settle) return read();
    return zolktest::settled(
        read, [&](const std::string&) { return true; }, kWaitMs / 8, 300);
  }
  std::string readOuts() { return boxes({kCoordX, kCoordY, kValue}); }
  // The pointer to a point of the picture and the read-outs once they have taken it (they
  // said something else before; the screen stands still before the move).
  std::string readOutsAt(int x, int y) {
    const std::string was = boxes({kCoordX, kCoordY, kValue}, "boxes.png", false);
    std::string now;
    EXPECT_TRUE(pointTo(x, y));
    EXPECT_TRUE(waitFor([&] { return (now = readOuts()) != was; }, kWaitMs / 8)) << "the read-outs did not move";
    return now;
  }

  std::string fits_, bvc_, win_;
};

// Zoomed in three times and F10 once: the picture stands where it stood at the start, and the
// read-outs (the cross-hair back in the gliph's middle) say what they said there.
TEST_F(GeometryE2E, F10AfterAZoomGivesTheNeutralViewAtOnce) {
  ASSERT_NO_FATAL_FAILURE(open({fits_}));
  const zolktest::ScreenBox neutral = picture("neutral.png");
  keep("neutral.png");
  const std::string said = readOuts();
  for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(zoomInByOne());
  zoomed(3);
  ASSERT_TRUE(input().key("F10", zolktest::toWindow(win_)));
  zolktest::ScreenBox after;
  EXPECT_TRUE(waitFor([&] {
    after = picture("f10.png");
    return after.x == neutral.x && after.y == neutral.y && after.w == neutral.w && after.h == neutral.h;
  })) << "after F10 at " << after.x << "," << after.y << " " << after.w << " x " << after.h << ", neutral at "
      << neutral.x << "," << neutral.y << " " << neutral.w << " x " << neutral.h;
  keep("f10.png");
  EXPECT_EQ(readOuts(), said);
  EXPECT_TRUE(alive());
}

// Turned by 90 degrees on the "Proccessing" page and F10: the picture stands as at the start,
// and the page's angle shows what it showed there.
TEST_F(GeometryE2E, F10AfterATurnShowsTheAngleItLeavesOnThePage) {
  ASSERT_NO_FATAL_FAILURE(open({fits_}));
  const zolktest::ScreenBox neutral = picture();
  // The page's window, from the board's strip: each tab in turn made the first one shown and
  // the button below it pressed, until the window comes.
  const zolktest::ScreenBox board = boardPlace();
  std::string page;
  for (int turn = 0; turn < 12 && page.empty(); ++turn) {
    click(board.x + 6, board.y + 185);
    click(board.x + 50, board.y + 207);
    std::string id;
    if (waitWindow("^Proccessing Options$", 1000, &id).w > 0) {
      page = id;
    } else {
      // Another page's window: pressed again, it hides.
      if (!zolktest::shownWindow("Options$").empty()) click(board.x + 50, board.y + 207);
      click(board.x + 100, board.y + 185);
    }
  }
  ASSERT_FALSE(page.empty()) << "no \"Proccessing Options\" window";
  ASSERT_TRUE(xdo({"windowmove", "--sync", page, "0", std::to_string(board.y + board.h + 20)}));
  const zolktest::ScreenBox place = waitWindow("^Proccessing Options$", kWaitMs / 8);
  const zolktest::ScreenBox angle{96, 24, 90, 12};
  const std::string before = zolktest::settledWindowPixels(page, angle);
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(click(place.x + 90, place.y + 30));  // the angle's forward arrow: 90 degrees
  zolktest::ScreenBox b;
  EXPECT_TRUE(waitFor([&] { return (b = picture()).w == 90 && b.h == 120; })) << b.w << " x " << b.h;
  ASSERT_NE(zolktest::settledWindowPixels(page, angle), before) << "the angle did not change";
  ASSERT_FALSE((win_ = boardWindow()).empty());
  ASSERT_TRUE(input().focus(win_));
  ASSERT_TRUE(neutralView());
  EXPECT_TRUE(waitFor([&] {
    b = picture();
    return b.x == neutral.x && b.y == neutral.y && b.w == neutral.w && b.h == neutral.h;
  })) << b.w << " x " << b.h;
  std::string now;
  EXPECT_TRUE(waitFor([&] { return (now = zolktest::settledWindowPixels(page, angle)) == before; }));
  shot("turned.png");
  keep("turned.png");
  EXPECT_TRUE(alive());
}

// At 1:1 the pointer on data pixel (40, 30) gives X 41, Y 31 and its value 6040; at 2x and 3x
// the pointer on any screen pixel of that data pixel gives the same read-outs.
TEST_F(GeometryE2E, TheReadOutsNameTheDataPixelUnderThePointerAtEveryZoom) {
  ASSERT_NO_FATAL_FAILURE(open({fits_}));
  zolktest::ScreenBox b = picture();
  const std::string at1 = readOutsAt(b.x + 40, b.y + 30);
  shot("readout1.png");
  keep("readout1.png");
  for (int k = 2; k <= 3; ++k) {
    // About the picture's middle, so that it stays in the canvas.
    ASSERT_TRUE(pointTo(b.x + b.w / 2, b.y + b.h / 2));
    ASSERT_NO_FATAL_FAILURE(zoomInByOne());
    ASSERT_TRUE(pointerAside());
    b = zoomed(k);
    ASSERT_GT(b.w, 0);
    for (int dx : {0, k - 1}) {
      ASSERT_TRUE(pointTo(b.x + 40 * k + dx, b.y + 30 * k + (k - 1 - dx)));
      std::string now;
      waitFor([&] { return (now = readOuts()) == at1; }, kWaitMs / 8);
      EXPECT_EQ(now, at1) << "at " << k << "x, " << dx << " pixels into the data pixel";
    }
    const std::string name = "readout" + std::to_string(k) + ".png";
    shot(name);
    keep(name);
  }
  EXPECT_TRUE(alive());
}

// D switches the X read-out between the 1-based pixel and the whole number counted from 0 at
// the press, the pointer still: what it shows then is what a move onto the same pixel shows.
TEST_F(GeometryE2E, DChangesTheXReadOutAtThePress) {
  ASSERT_NO_FATAL_FAILURE(open({fits_}));
  const zolktest::ScreenBox b = picture();
  const std::string plain = readOutsAt(b.x + 40, b.y + 30);
  ASSERT_TRUE(input().key("d", zolktest::toWindow(win_)));
  std::string whole;
  waitFor([&] { return (whole = readOuts()) != plain; }, kWaitMs / 8);
  shot("whole.png");
  keep("whole.png");
  ASSERT_TRUE(pointTo(b.x + 40, b.y + 30));
  std::string moved;
  waitFor([&] { return (moved = readOuts()) != plain; }, kWaitMs / 8);
  ASSERT_NE(moved, plain) << "D changed nothing a move shows";
  EXPECT_EQ(whole, moved) << "the read-out waited for a move";
  ASSERT_TRUE(input().key("d", zolktest::toWindow(win_)));
  std::string back;
  waitFor([&] { return (back = readOuts()) == plain; }, kWaitMs / 8);
  EXPECT_EQ(back, plain);
  EXPECT_TRUE(alive());
}

// At 0.4 the picture is a reduced one: each shown pixel is the middle pixel of a 2 x 2 cell. The
// pointer on shown pixel (2, 2) stands on data pixel (6, 6), whose cell shows pixel (7, 7): the
// read-outs say what they say at 1:1 on (7, 7), value and place alike.
TEST_F(GeometryE2E, AReducedPictureReadsOutThePixelItShows) {
  ASSERT_NO_FATAL_FAILURE(open({fits_}));
  zolktest::ScreenBox b = picture();
  const std::string at1 = readOutsAt(b.x + 7, b.y + 7);
  ASSERT_TRUE(pointTo(b.x + b.w / 2, b.y + b.h / 2));
  std::vector<std::string> args{"key", "--window", win_, "--delay", "20"};
  for (int i = 0; i < 6; ++i) args.push_back("shift+KP_Subtract");
  ASSERT_TRUE(xdo(args));
  ASSERT_TRUE(pointerAside());
  EXPECT_TRUE(waitFor([&] { return (b = picture()).w == 48 && b.h == 36; })) << b.w << " x " << b.h;
  ASSERT_TRUE(pointTo(b.x + 2, b.y + 2));
  std::string now;
  waitFor([&] { return (now = readOuts()) == at1; }, kWaitMs / 8);
  EXPECT_EQ(now, at1);
  shot("reduced.png");
  keep("reduced.png");
  EXPECT_TRUE(alive());
}

class RectangleE2E : public GeometryE2E {
 protected:
  // The "Tools" window shown (F4 on the board, after a click on the board's background below
  // the draw area), below the board's canvas, the pointer over its graph (which hears the keys);
  // its id, empty with the reason in the test's failures when it did not show.
  std::string tools() {
    const zolktest::ScreenBox board = boardPlace();
    std::string id;
    const testing::AssertionResult shown =
        zolktest::toolsByF4(input(), win_, {board.x + 790, board.y + 660}, &id, kWaitMs / 4);
    if (!shown) {
      ADD_FAILURE() << shown.message();
      return "";
    }
    xdo({"windowmove", "--sync", id, "0", "640"});
    input().move(300, 840);
    return id;
  }
  // The statistics of the current object, copied from the graph with Ctrl+C, as the numbers
  // after their labels: count, min, max, mean.
  std::string statistics() {
    const std::string id = tools();
    if (id.empty()) return "no Tools window";
    ask(peer(), {"clear"});
    std::string text;
    waitFor([&] {
      xdo({"windowraise", id});
      input().focus(id);
      input().key("ctrl+c", zolktest::toWindow(id));
      text = zolktest::spawnCapture({"/usr/bin/xclip", "-o", "-selection", "clipboard"});
      return text.find("Count:\t") != std::string::npos;
    });
    auto number = [&](const char* label) {
      const size_t at = text.find(label);
      return at == std::string::npos ? std::nan("") : std::atof(text.c_str() + at + std::strlen(label));
    };
    char out[160];
    std::snprintf(out, sizeof out, "count %.10g min %.10g max %.10g mean %.10g", number("Count:\t"), number("Min:\t"),
                  number("Max:\t"), number("Mean:\t"));
    return out;
  }
};

// F7 and a drag from one data pixel to another cover the columns and rows from the first to the
// one before the second, as at 1:1, also pressed on the last screen pixel of the data pixel at
// 2x and 3x. Each zoom draws in a part of its own: the pointer over an object is the object's.
TEST_F(RectangleE2E, ARectangleDraggedOverDataPixelsCoversThemAtEveryZoom) {
  ASSERT_NO_FATAL_FAILURE(open({fits_}));
  const struct {
    int k, x0, y0, x1, y1;  // zoom; pressed on data pixel (x0, y0), released on (x1, y1)
  } cases[] = {{1, 10, 10, 30, 30}, {2, 80, 10, 100, 30}, {3, 50, 60, 70, 80}};
  zolktest::ScreenBox b = picture();
  for (const auto& c : cases) {
    const int k = c.k;
    if (k > 1) {
      // About the picture's middle, so that it stays in the canvas.
      ASSERT_FALSE((win_ = boardWindow()).empty());
      ASSERT_TRUE(pointTo(b.x + b.w / 2, b.y + b.h / 2));
      ASSERT_NO_FATAL_FAILURE(zoomInByOne());
      b = zoomed(k);
      ASSERT_GT(b.w, 0);
    }
    const std::string want = ask(peer(), {"stats", fits_, std::to_string(c.x0), std::to_string(c.y0),
                                          std::to_string(c.x1 - 1), std::to_string(c.y1 - 1)});
    ASSERT_EQ(want.rfind("count 400 ", 0), 0u) << want;
    const int ax = b.x + c.x0 * k + k - 1, ay = b.y + c.y0 * k + k - 1, bx = b.x + c.x1 * k, by = b.y + c.y1 * k;
    ASSERT_TRUE(pointTo(ax, ay));
    ASSERT_TRUE(input().key("F7", zolktest::toWindow(win_)));
    ASSERT_TRUE(drag(ax, ay, bx, by));
    EXPECT_EQ(statistics(), want) << "at " << k << "x";
    const std::string name = "rectangle" + std::to_string(k) + ".png";
    shot(name);
    keep(name);
  }
  EXPECT_TRUE(alive());
}

// The rulers' major ticks every 100 pixels from the picture's first column and first row on.
TEST_F(GeometryE2E, TheRulersTicksStandOnThePicturesColumnsAndRows) {
  ASSERT_NO_FATAL_FAILURE(open({fits_}));
  const zolktest::ScreenBox b = picture("rulers.png");
  keep("rulers.png");
  const zolktest::ScreenBox board = boardPlace();
  const std::string png = dir_.file("rulers.png");
  const struct {
    const char* axis;
    int at, from, to, first;
  } rulers[] = {{"x", board.y + kRulerRow, board.x + kRulerH.x, board.x + kRulerH.x + kRulerH.w, b.x},
                {"y", board.x + kRulerColumn, board.y + kRulerV.y, board.y + kRulerV.y + kRulerV.h, b.y}};
  for (const auto& r : rulers) {
    const std::string said = ask(peer(), {"ticks", png, r.axis, std::to_string(r.at), std::to_string(r.from),
                                          std::to_string(r.to)});
    std::vector<int> ticks;
    for (size_t at = said.find(' '); at != std::string::npos; at = said.find(' ', at + 1))
      ticks.push_back(std::atoi(said.c_str() + at + 1));
    std::vector<int> want;
    for (int p = r.first; p < r.to; p += 100) want.push_back(p);
    EXPECT_EQ(ticks, want) << r.axis << " ruler: " << said << " (picture from " << r.first << ")";
  }
  EXPECT_TRUE(alive());
}

// Curves first (a vector file), then the picture by a second start: its rulers are those of the
// picture opened alone, and so again after Tab to the curves and back; the curve is drawn
// again when Tab brings it back.
TEST_F(GeometryE2E, APictureShownAfterCurvesHasTheRulersOfAPictureAlone) {
  ASSERT_NO_FATAL_FAILURE(open({fits_}));
  const std::string alone = boxes({kRulerH, kRulerV}, "rulers-alone.png");
  keep("rulers-alone.png");

  start({bvc_});
  ASSERT_TRUE(waitLog("Input: \"Vectors [Binary]\".")) << logText();
  // The curve's white plot fills the canvas, and the curve is drawn on it in black: a plot
  // that says "EMPTY" is white too.
  auto curvesShown = [&] {
    const zolktest::ScreenBox board = boardPlace();
    const std::string name = shot("curves.png");
    auto share = [&](const char* r, const char* g, const char* b) {
      std::vector<std::string> args{"share", name};
      for (const std::string& v : onScreen(board, kCanvas)) args.push_back(v);
      args.insert(args.end(), {r, g, b});
      const std::string said = ask(peer(), args);
      return said.rfind("share ", 0) == 0 ? std::atof(said.c_str() + 6) : 0.0;
    };
    return share("255", "255", "255") > 0.8 && share("0", "0", "0") > 0.001;
  };
  ASSERT_TRUE(waitFor(curvesShown)) << logText();
  keep("curves.png");
  zolktest::Launched second = launch({"/open", fits_});
  ASSERT_GT(second.pid(), 0);
  second.wait(-1);
  ASSERT_TRUE(waitLog("Input: \"FITS\".")) << logText();
  ASSERT_FALSE((win_ = boardWindow()).empty());
  ASSERT_TRUE(neutralView());
  std::string now;
  EXPECT_TRUE(waitFor([&] { return (now = boxes({kRulerH, kRulerV}, "rulers-after.png")) == alone; }));
  keep("rulers-after.png");
  // Tab to the curves and back.
  ASSERT_TRUE(input().key("Tab", zolktest::toWindow(win_)));
  EXPECT_TRUE(waitFor(curvesShown)) << "Tab did not bring the curves up";
  ASSERT_TRUE(input().key("Tab", zolktest::toWindow(win_)));
  EXPECT_TRUE(waitFor([&] { return (now = boxes({kRulerH, kRulerV}, "rulers-back.png")) == alone; }));
  keep("rulers-back.png");
  EXPECT_TRUE(alive());
}

}  // namespace
