// The draw area's pages in the real program under a private Xvfb (SDL's x11 driver, asserted
// through the log): on the board's tab strip the lens page's switch shows the lens and a zoom
// typed into its field resizes it on the canvas, a spacing typed into the grid page's field
// moves the ruler's labels (37 is kept as 40, -5 too, and 43.9 is 44); with the sample opened
// the lens keeps the user's zoom and the coordinate page's rounding switch rewrites the X
// read-out. Judged by the pixels of the places they touch; a picture of the board on the sample
// is left in the build (area_pages_e2e.png) for the eye. The pages are worked before the sample
// is opened: its panels then stand over the tab pages of the board's column.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support_program.h"

namespace {

using areatest::ProgramTest;
namespace fs = std::filesystem;

// Places in the board window (window coordinates).
using areatest::Spot;
struct Box {
  int x, y, w, h;
};
constexpr Spot kLensTab{8, 185};
constexpr Spot kGridTab{33, 185};
constexpr Spot kLensOn{15, 207};
constexpr Spot kLensZoom{44, 207};
constexpr Spot kGridSpacingX{30, 297};
constexpr Spot kCoordRounding{118, 624};
constexpr Box kCoordX{133, 635, 90, 10};
// The insides of the X and Y read-outs and of the value read-out beside them.
constexpr Box kReadOuts[] = {{136, 637, 80, 9}, {136, 653, 80, 9}, {292, 637, 80, 9}};
constexpr Box kLensCorner{600, 380, 256, 234};  // the canvas's lower right part, where the lens stands
constexpr Box kRulerH{130, 18, 700, 14};        // the horizontal ruler, its ticks and labels
constexpr Box kStatus{16, 684, 220, 14};         // the status line's text, right of the log button
// The lens's frame (0.69, 0.69, 0.77).
constexpr unsigned char kLensFrame[3] = {176, 176, 196};

class PagesE2E : public ProgramTest {
 protected:
  // A second start hands its command line to the running program and ends.
  bool second(const std::vector<std::string>& args) { return secondStart(args) == 0; }
  // The RGB bytes of a box of the window, once the program has drawn it: read until two reads
  // agree (a redraw can land late on a loaded machine).
  std::string pixels(const std::string& win, const Box& b) {
    return zolktest::settled([&] { return grab(win, b); }, [](const std::string& now) { return !now.empty(); },
                             areatest::kWaitMs / 8, 200);
  }
  std::string grab(const std::string& win, const Box& b) {
    const std::string out = dir_.file("box.rgb");
    fs::remove(out);
    const std::string crop =
        std::to_string(b.w) + "x" + std::to_string(b.h) + "+" + std::to_string(b.x) + "+" + std::to_string(b.y);
    zolktest::spawnCapture({"/usr/bin/import", "-window", win, "-crop", crop, "+repage", "-depth", "8", "rgb:" + out});
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The width of what has the lens frame's colour in the box (0 for none).
  static int frameWidth(const std::string& rgb, const Box& b) {
    int x0 = b.w, x1 = -1;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
      if (static_cast<unsigned char>(rgb[i]) == kLensFrame[0] && static_cast<unsigned char>(rgb[i + 1]) == kLensFrame[1] &&
          static_cast<unsigned char>(rgb[i + 2]) == kLensFrame[2]) {
        const int x = static_cast<int>(i / 3) % b.w;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
      }
    return x1 < 0 ? 0 : x1 - x0 + 1;
  }
  // The pixels of a field's inside that stand out from its ground (its commonest colour): its text.
  int ink(const std::string& win, const Box& b) {
    const std::string rgb = pixels(win, b);
    std::map<int, int> counts;
    auto colour = [&](size_t i) {
      return (static_cast<unsigned char>(rgb[i]) << 16) | (static_cast<unsigned char>(rgb[i + 1]) << 8) |
             static_cast<unsigned char>(rgb[i + 2]);
    };
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) ++counts[colour(i)];
    int ground = 0, most = 0;
    for (const auto& [c, n] : counts)
      if (n > most) ground = c, most = n;
    int n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
      int d = 0;
      for (int k = 0; k < 3; ++k) d += std::abs(((colour(i) >> (16 - 8 * k)) & 0xFF) - ((ground >> (16 - 8 * k)) & 0xFF));
      n += d > 60 ? 1 : 0;
    }
    return rgb.empty() ? -1 : n;
  }
  // The pixels of the box in the error colour (plainly red).
  static int errorInk(const std::string& rgb) {
    int n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
      const int r = static_cast<unsigned char>(rgb[i]), g = static_cast<unsigned char>(rgb[i + 1]),
                b = static_cast<unsigned char>(rgb[i + 2]);
      n += r - g > 100 && r - b > 100 ? 1 : 0;
    }
    return n;
  }
  // Waits until the box shows something else than `before`; what it shows then.
  std::string changed(const std::string& win, const Box& b, const std::string& before) {
    std::string now;
    waitFor([&] { return (now = pixels(win, b)) != before; });
    return now;
  }
};

TEST_F(PagesE2E, FieldsAndSwitchesOfThePagesChangeTheView) {
  start({});
  ASSERT_TRUE(waitLog("platform: SDL x11")) << logText();
  std::string board;
  ASSERT_TRUE(waitFor([&] { return !(board = boardWindow()).empty(); })) << "no board window";
  click(board, kBoardAside);  // the first click activates the window

  // The lens page: its switch shows the lens, 24 pixels at zoom 6 (144 wide in its frame);
  // zoom 3 typed into its field halves it.
  const std::string bare = pixels(board, kLensCorner);
  EXPECT_EQ(frameWidth(bare, kLensCorner), 0);
  click(board, kLensTab);
  click(board, kLensOn);
  const std::string lens = changed(board, kLensCorner, bare);
  EXPECT_EQ(frameWidth(lens, kLensCorner), 146);
  type(board, kLensZoom, "3");
  EXPECT_EQ(frameWidth(changed(board, kLensCorner, lens), kLensCorner), 74);

  // The grid page: a typed X spacing of 37 is kept as 40 and the ruler's labels move; 40
  // typed then changes nothing. A spacing is read as an unsigned number, rounded: 43.9 is 44,
  // and -5 (read as 0) is kept as 40.
  const std::string ruler = pixels(board, kRulerH);
  click(board, kGridTab);
  type(board, kGridSpacingX, "37");
  const std::string at40 = changed(board, kRulerH, ruler);
  EXPECT_NE(at40, ruler);
  type(board, kGridSpacingX, "40");
  // What must not happen has no event to wait for: the ruler is watched for a while.
  std::string now = at40;
  EXPECT_TRUE(zolktest::holdsThroughout([&] { return (now = pixels(board, kRulerH)) == at40; }, 1000));
  type(board, kGridSpacingX, "44");
  const std::string at44 = changed(board, kRulerH, at40);
  type(board, kGridSpacingX, "-5");
  EXPECT_TRUE(changed(board, kRulerH, at44) == at40) << "-5 is not kept as 40";
  type(board, kGridSpacingX, "43.9");
  EXPECT_TRUE(changed(board, kRulerH, at40) == at44) << "43.9 is not read as 44";

  // The sample opened: the lens keeps the user's zoom, and the coordinate page's rounding
  // switch rewrites the X read-out at once and back.
  const std::string sample = std::string(ZOLK_SOURCE_DIR) + "/samples/starfield.fits";
  ASSERT_TRUE(second({"/open", sample}));
  ASSERT_TRUE(waitLog("Input: \"FITS\".")) << logText();
  int frame = -1;
  EXPECT_TRUE(waitFor([&] { return (frame = frameWidth(pixels(board, kLensCorner), kLensCorner)) == 74; },
                      areatest::kWaitMs / 4, 100))
      << frame;
  const std::string x = pixels(board, kCoordX);
  click(board, kCoordRounding);
  EXPECT_NE(changed(board, kCoordX, x), x) << "the X read-out did not change";
  click(board, kCoordRounding);
  EXPECT_TRUE(waitFor([&] { return pixels(board, kCoordX) == x; }));
  zolktest::spawnCapture({"/usr/bin/import", "-window", board, std::string(ZOLK_BINARY_DIR) + "/area_pages_e2e.png"});
  EXPECT_TRUE(alive());
}

// A text that does not read, typed into the grid page's spacing or the lens page's zoom, leaves
// the field as it was and says why on the status line, in the error colour; a number that reads
// puts the line back to "Ready".
TEST_F(PagesE2E, AFieldTextThatDoesNotReadIsReportedOnTheStatusLine) {
  start({});
  ASSERT_TRUE(waitLog("platform: SDL x11")) << logText();
  std::string board;
  ASSERT_TRUE(waitFor([&] { return !(board = boardWindow()).empty(); })) << "no board window";
  click(board, kBoardAside);  // the first click activates the window
  EXPECT_EQ(errorInk(pixels(board, kStatus)), 0);
  const struct {
    const char* field;
    Spot tab, at;
    const char* number;
  } cases[] = {{"grid spacing", kGridTab, kGridSpacingX, "44"}, {"lens zoom", kLensTab, kLensZoom, "3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    click(board, c.tab);
    type(board, c.at, "abc");
    int ink = 0;
    EXPECT_TRUE(waitFor([&] { return (ink = errorInk(pixels(board, kStatus))) > 0; }, areatest::kWaitMs / 4, 100))
        << "no word on the status line";
    type(board, c.at, c.number);
    EXPECT_TRUE(waitFor([&] { return (ink = errorInk(pixels(board, kStatus))) == 0; }, areatest::kWaitMs / 4, 100))
        << ink << " red pixels left on the status line";
  }
  EXPECT_TRUE(alive());
}

}  // namespace

// The read-outs name a sample of a source: the empty board shows none, a source under the
// pointer shows its numbers, and once every source is closed the fields are empty again.
TEST_F(PagesE2E, TheReadOutsAreEmptyWithoutASource) {
  start({"/exitdlg", "off"});
  ASSERT_TRUE(waitLog("platform: SDL x11")) << logText();
  std::string board;
  ASSERT_TRUE(waitFor([&] { return !(board = boardWindow()).empty(); })) << "no board window";
  ASSERT_TRUE(canvasColours(false));
  const struct {
    const char* when;
    std::vector<std::string> line;
    bool numbers;
  } steps[] = {
      {"the empty board", {}, false},
      {"a source under the pointer", {"/open", std::string(ZOLK_SOURCE_DIR) + "/samples/starfield.fits"}, true},
      {"every source closed", {"/allclose"}, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.when);
    if (!step.line.empty()) {
      ASSERT_TRUE(second(step.line));
    }
    if (step.numbers) {
      ASSERT_TRUE(canvasColours(true)) << logText();
      const zolktest::ScreenBox at = boardPlace();
      ASSERT_TRUE(pointTo(at.x + 400, at.y + 300));
    } else if (!step.line.empty()) {
      ASSERT_TRUE(canvasColours(false)) << logText();
    }
    for (const Box& field : kReadOuts)
      EXPECT_TRUE(waitFor([&] { return (ink(board, field) > 0) == step.numbers; }, 10000))
          << "field at " << field.x << "," << field.y << ": " << ink(board, field) << " inked pixels";
  }
  EXPECT_TRUE(alive());
}
