// The "Tools" window (F4) in the running program on a private Xvfb (SDL's x11 driver, asserted
// through the log): its graph, statistics list, read-outs and ruler show the task of the source
// in view and nothing left over from another; Ctrl+C copies statistics only while they are
// shown; the read-outs follow the pointer over the curve, a curve's Y read-out being its value;
// "Slice Options" opens the slice panel in a window of its own. The read-outs and rulers are
// judged by their pixels against one another, the pictures are made by astropy. The
// screenshots stay in the test's folder while it runs; ZOLK_KEEP_SHOTS names a folder to copy
// them to.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../area/support_program.h"
#include "support_run.h"

namespace {

namespace fs = std::filesystem;
using Box = zolktest::ScreenBox;

// Places in the "Tools" window, from its top-left corner.
constexpr Box kStatList{520, 40, 140, 250};  // the statistics list at the plot's right edge
constexpr Box kPlot{130, 45, 370, 150};      // the plot left of the list, above "EMPTY"
constexpr Box kRuler{119, 17, 545, 15};      // the horizontal ruler over the plot
constexpr Box kReadX{135, 477, 90, 9};       // the coordinate page's X field
constexpr Box kReadY{135, 493, 90, 9};       // its Y field
constexpr Box kReadValue{291, 477, 90, 9};   // the mode page's value field
constexpr int kSliceTab[2] = {61, 8}, kSliceOptions[2] = {50, 28};
constexpr int kOverCurve[2][2] = {{200, 250}, {400, 250}};
constexpr int kToolsSpot[2] = {50, 300};  // the page column, below its pages
// The name field of the slice panel, in the "Slice Options" window.
constexpr Box kSliceName{3, 54, 71, 11};
// A spot of the board window's background clear of the "Tools" window (screen coordinates).
constexpr int kBoardSpot[2] = {1040, 640};

constexpr unsigned char kListColour[3] = {230, 235, 242};
constexpr unsigned char kWhite[3] = {255, 255, 255};
constexpr unsigned char kBlack[3] = {0, 0, 0};
constexpr int kWaitMs = areatest::kWaitMs / 8;

// The ink of a text field: the pixels that differ from its background (its commonest colour),
// as rows of '#' and '.' from the first inked column to the last; no rows for an empty field.
struct Ink {
  std::vector<std::string> rows;
  size_t width() const { return rows.empty() ? 0 : rows[0].size(); }
  bool operator==(const Ink&) const = default;
};

Ink inkOf(const std::string& rgb, const Box& b) {
  Ink r;
  if (rgb.size() != static_cast<size_t>(b.w) * b.h * 3) return r;
  auto at = [&](int x, int y, int c) {
    return static_cast<unsigned char>(rgb[static_cast<size_t>((y * b.w + x) * 3 + c)]);
  };
  auto colour = [&](int x, int y) { return (at(x, y, 0) << 16) | (at(x, y, 1) << 8) | at(x, y, 2); };
  std::map<int, int> counts;
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x) ++counts[colour(x, y)];
  int ground = 0, most = 0;
  for (const auto& [c, n] : counts)
    if (n > most) ground = c, most = n;
  std::vector<std::string> rows(static_cast<size_t>(b.h), std::string(static_cast<size_t>(b.w), '.'));
  int first = b.w, last = -1;
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x) {
      int d = 0;
      for (int c = 0; c < 3; ++c) d += std::abs(int(at(x, y, c)) - ((ground >> (16 - 8 * c)) & 0xFF));
      if (d <= 60) continue;
      rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
      first = std::min(first, x);
      last = std::max(last, x);
    }
  if (last < 0) return r;
  for (auto& row : rows)
    r.rows.push_back(row.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1)));
  return r;
}

// The share of a box's pixels that have the colour.
double shareOf(const std::string& rgb, const unsigned char colour[3]) {
  if (rgb.empty()) return -1.0;
  size_t same = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    if (static_cast<unsigned char>(rgb[i]) == colour[0] && static_cast<unsigned char>(rgb[i + 1]) == colour[1] &&
        static_cast<unsigned char>(rgb[i + 2]) == colour[2])
      ++same;
  return double(same) / double(rgb.size() / 3);
}

// True when `value` (the value field, "6.") is the ink of `coord` (the Y field, "6") followed,
// past a gap, by a dot: ink only on the lowest rows of the text.
bool valueThenDot(const Ink& coord, const Ink& value, std::string* why) {
  const size_t w = coord.width();
  if (!w || value.width() <= w + 1 || coord.rows.size() != value.rows.size()) return *why = "no ink to compare", false;
  for (size_t y = 0; y < coord.rows.size(); ++y)
    if (value.rows[y].compare(0, w, coord.rows[y]) != 0) return *why = "the texts differ", false;
  int inkBottom = -1, dotTop = -1;
  for (size_t y = 0; y < value.rows.size(); ++y) {
    if (value.rows[y].find('#') != std::string::npos) inkBottom = static_cast<int>(y);
    if (dotTop < 0 && value.rows[y].find('#', w) != std::string::npos) dotTop = static_cast<int>(y);
  }
  if (dotTop < 0) return *why = "nothing after the text", false;
  if (dotTop < inkBottom - 2) return *why = "more than a dot after the text", false;
  return true;
}

// Two reads of one box agree pixel for pixel; else how many pixels differ and where the first is.
testing::AssertionResult samePixels(const std::string& a, const std::string& b, const Box& box) {
  if (a.empty() || a.size() != b.size()) return testing::AssertionFailure() << "no pixels to compare";
  size_t differ = 0, first = a.size();
  for (size_t i = 0; i < a.size(); i += 3)
    if (a.compare(i, 3, b, i, 3) != 0) {
      ++differ;
      if (first == a.size()) first = i / 3;
    }
  if (!differ) return testing::AssertionSuccess();
  return testing::AssertionFailure() << differ << " pixels differ, the first at (" << first % box.w << ", "
                                     << first / box.w << ")";
}

std::string dump(const Ink& ink) {
  std::string s;
  for (const auto& row : ink.rows) s += row + "\n";
  return s.empty() ? "(empty)\n" : s;
}

class ToolsE2E : public areatest::ProgramTest {
 protected:
  // Pictures made by astropy: pairs of a file and a numpy expression over 160 x 120 grids x, y.
  static testing::AssertionResult makeFits(std::vector<std::string> pairs) {
    pairs.insert(pairs.begin(), {"--grid", "120x160"});
    return ProgramTest::makeFits(pairs);
  }
  // The program on the files (the first one in view), the x11 driver in use: the picture's
  // top-left corner on the screen.
  void open(const std::vector<std::string>& files) {
    std::vector<std::string> args{"/exitdlg", "off", "/open"};
    args.insert(args.end(), files.begin(), files.end());
    start(args);
    ASSERT_TRUE(canvasColours(true)) << logText();
    ASSERT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
    board_ = boardWindow();
    ASSERT_FALSE(board_.empty());
    int x1 = 0, y1 = 0;
    const std::string picture = box();
    ASSERT_EQ(std::sscanf(picture.c_str(), "box %d %d %d %d", &x0_, &y0_, &x1, &y1), 4) << picture;
  }
  bool key(const std::string& window, const char* keys) { return input().key(keys, zolktest::toWindow(window)); }
  // The board's keyboard, the pointer on its background (no click: two in a row are a double
  // click, which moves the draw area).
  bool boardFocus() { return pointTo(kBoardSpot[0], kBoardSpot[1]) && input().focus(board_); }
  // A key for the image view: the pointer on the picture.
  bool viewKey(const char* keys) {
    return input().focus(board_) && pointTo(x0_ + 80, y0_ + 100) && key(board_, keys) && boardFocus();
  }
  // A line drawn with F5 (it starts at the cross-hair under the pointer) by a drag, picture
  // coordinates.
  bool line(int ax, int ay, int bx) {
    ax += x0_, ay += y0_, bx += x0_;
    return input().focus(board_) && pointTo(ax, ay) && key(board_, "F5") && drag(ax, ay, bx, ay) &&
           key(board_, "Return") && boardFocus();
  }
  // A box drawn with F7 and a drag, picture coordinates.
  bool rectangle(int ax, int ay, int bx, int by) {
    ax += x0_, ay += y0_, bx += x0_, by += y0_;
    return input().focus(board_) && pointTo(ax, ay) && key(board_, "F7") && drag(ax, ay, bx, by) &&
           boardFocus();
  }
  // The "Tools" window shown (F4 on the board, after a click on its background that takes the
  // keyboard from the picture), its id in tools_.
  testing::AssertionResult toolsShown() {
    return zolktest::toolsByF4(input(), board_, {kBoardSpot[0], kBoardSpot[1]}, &tools_, kWaitMs);
  }
  std::string pixels(const Box& b) { return zolktest::windowPixels(tools_, b); }
  std::string settled(const Box& b) { return zolktest::settledWindowPixels(tools_, b); }
  Ink ink(const Box& b) { return inkOf(settled(b), b); }
  double share(const Box& b, const unsigned char colour[3]) { return shareOf(pixels(b), colour); }
  bool listShown() { return share(kStatList, kListColour) > 0.5; }
  bool curveShown() { return share(kPlot, kBlack) > 0.0; }
  // The pointer over the "Tools" window, at a point of its own.
  bool pointToTools(const int at[2]) {
    const Box place = zolktest::windowPlace(tools_);
    return place.w > 0 && pointTo(place.x + at[0], place.y + at[1]);
  }
  // A key in the "Tools" window, raised and focused, the pointer on its page column (the
  // program hears the keys of the window the pointer is in).
  bool toolsKey(const char* keys) {
    return xdo({"windowraise", tools_}) && pointToTools(kToolsSpot) && input().focus(tools_) &&
           key(tools_, keys);
  }
  std::string clipboard() { return zolktest::spawnCapture({"/usr/bin/xclip", "-o", "-selection", "clipboard"}); }
  // The clipboard holds the text, owned by an xclip that stays behind until it is read once or
  // replaced: it gets no pipe of ours to hold open.
  bool clipboardSet(const std::string& text) {
    zolktest::LaunchOptions o;
    o.out = o.err = zolktest::Stream::null();
    return zolktest::runToEnd(
               {"/bin/sh", "-c", "printf %s \"$1\" | /usr/bin/xclip -i -selection clipboard -loops 1", "sh", text},
               o) == 0;
  }
  void snap(const std::string& name) {
    shot(name);
    keep(name);
  }

  std::string board_, tools_;
  int x0_ = 0, y0_ = 0;
};

// Two sources: statistics of a box on one; the other, without objects, shows nothing of them;
// a profile drawn after the box counts its samples from 0 as a fresh view does, and Ctrl+C then
// copies nothing.
TEST_F(ToolsE2E, TheToolsWindowShowsTheTaskOfTheSourceInView) {
  const std::string boxed = dir_.file("boxed.fits"), plain = dir_.file("plain.fits");
  ASSERT_TRUE(makeFits({boxed, "(-990+(x*3+y*5)%61).astype(np.int16)", plain, "((x*7+y*13)%251).astype(np.int16)"}));
  ASSERT_NO_FATAL_FAILURE(open({boxed, plain}));

  // The box's statistics, shown and copied.
  ASSERT_TRUE(rectangle(20, 20, 50, 40));
  ASSERT_TRUE(toolsShown()) << logText();
  ASSERT_TRUE(waitFor([&] { return listShown(); })) << "no statistics list";
  snap("statistics.png");
  std::string copied;
  EXPECT_TRUE(waitFor([&] {
    return toolsKey("ctrl+c") && (copied = clipboard()).find("Count:\t") != std::string::npos;
  })) << copied;
  // The labels' sigma reaches the desktop as a sigma.
  EXPECT_NE(copied.find("RMS | \xCF\x83 :"), std::string::npos) << copied;
  EXPECT_EQ(copied.find("\xE2\x82\xAC"), std::string::npos) << copied;

  // The other source, without objects: an empty graph, and neither the list nor the read-outs
  // keep the box's numbers.
  ASSERT_TRUE(viewKey("Tab"));
  EXPECT_TRUE(waitFor([&] { return share(kPlot, kWhite) == 1.0; })) << "the histogram stays";
  snap("empty.png");
  EXPECT_LT(share(kStatList, kListColour), 0.05) << "the statistics list stays over the empty graph";
  for (const Box& field : {kReadX, kReadY, kReadValue}) {
    const Ink left = ink(field);
    EXPECT_EQ(left.width(), 0u) << "a read-out keeps a number\n" << dump(left);
  }

  // A profile there: its ruler and X read-out as a view that never showed statistics has them.
  ASSERT_TRUE(line(10, 60, 70));
  ASSERT_TRUE(waitFor([&] { return curveShown(); })) << "no profile";
  const std::string ruler = settled(kRuler);
  const Ink readX = ink(kReadX);
  snap("reference.png");
  ASSERT_GT(readX.width(), 0u);

  // Back to the boxed source, its statistics again; then the same line there.
  ASSERT_TRUE(viewKey("Tab"));
  ASSERT_TRUE(waitFor([&] { return listShown(); })) << "the box's statistics did not come back";
  ASSERT_TRUE(line(10, 60, 70));
  ASSERT_TRUE(waitFor([&] { return !listShown() && curveShown(); })) << "no profile in place of the statistics";
  snap("profile.png");
  EXPECT_TRUE(samePixels(settled(kRuler), ruler, kRuler)) << "the profile's X axis is not a fresh view's";
  const Ink afterX = ink(kReadX);
  EXPECT_TRUE(afterX == readX) << dump(afterX) << "against\n" << dump(readX);

  // Ctrl+C with the profile shown copies nothing: the clipboard keeps what it held. 'E' after
  // it changes the curve's look: once that shows, the copy key has been handled.
  const std::string before = pixels(kPlot);
  ASSERT_TRUE(clipboardSet("held"));
  ASSERT_TRUE(toolsKey("ctrl+c"));
  ASSERT_TRUE(toolsKey("e"));
  EXPECT_TRUE(waitFor([&] { return pixels(kPlot) != before; }));
  EXPECT_EQ(clipboard(), "held");
  EXPECT_TRUE(alive());
}

// A profile of whole numbers: the read-outs follow the pointer over the curve and Y reads the
// value the value field shows; "Slice Options" opens the slice panel, which follows the task.
TEST_F(ToolsE2E, ReadOutsFollowTheCurveAndSliceOptionsShowsTheSlicePanel) {
  const std::string steps = dir_.file("steps.fits");
  ASSERT_TRUE(makeFits({steps, "(x//2).astype(np.int16)"}));
  ASSERT_NO_FATAL_FAILURE(open({steps}));
  ASSERT_TRUE(line(10, 60, 130));
  ASSERT_TRUE(toolsShown()) << logText();
  ASSERT_TRUE(waitFor([&] { return curveShown(); })) << "no profile";

  // The X read-out changes as the pointer goes along the curve.
  Ink at = ink(kReadX);
  for (const auto& point : kOverCurve) {
    ASSERT_TRUE(pointToTools(point));
    EXPECT_TRUE(waitFor([&] { return ink(kReadX) != at; })) << "X stays\n" << dump(at);
    at = ink(kReadX);
  }
  snap("readouts.png");
  const Ink y = ink(kReadY), value = ink(kReadValue);
  std::string why;
  EXPECT_TRUE(valueThenDot(y, value, &why)) << why << "\nY:\n" << dump(y) << "value:\n" << dump(value);

  // "Slice Options" on the strip's slice page: the panel in a window of its own.
  ASSERT_TRUE(pointToTools(kSliceTab));
  ASSERT_TRUE(input().click());
  ASSERT_TRUE(pointToTools(kSliceOptions));
  ASSERT_TRUE(input().click());
  std::string options;
  const Box place = waitWindow("^Slice Options$", kWaitMs, &options);
  ASSERT_GT(place.w, 0) << "no Slice Options window";
  EXPECT_GE(place.w, 100);
  EXPECT_GE(place.h, 300) << "the window holds no panel";
  std::string name;
  ASSERT_TRUE(waitFor([&] {
    return inkOf(name = zolktest::settledWindowPixels(options, kSliceName), kSliceName).width() > 0;
  })) << "no object's name";
  snap("slice_options.png");
  // A box becomes the task: the panel shows its name instead of the line's.
  ASSERT_TRUE(rectangle(20, 20, 50, 40));
  EXPECT_TRUE(waitFor([&] { return zolktest::settledWindowPixels(options, kSliceName) != name; }))
      << "the panel did not follow the task";
  snap("slice_options_box.png");
  EXPECT_TRUE(alive());
}

// The statistics list beside the plot widens to hold its values and stays whole inside the
// "Tools" window: its right edge is the plot's, short of the window's edge and of the canvas's
// frame, and no text runs into it.
TEST_F(ToolsE2E, TheStatisticsListShowsWholeInTheToolsWindow) {
  const std::string file = dir_.file("wide.fits");
  // Values with many digits: the mean and the deviations fill the value column.
  ASSERT_TRUE(makeFits({file, "(x*7.123+y*13.457)%251.3"}));
  ASSERT_NO_FATAL_FAILURE(open({file}));
  ASSERT_TRUE(rectangle(20, 20, 70, 50));
  ASSERT_TRUE(toolsShown()) << logText();
  ASSERT_TRUE(waitFor([&] { return listShown(); })) << "no statistics list";
  const Box place = zolktest::windowPlace(tools_);
  ASSERT_GT(place.w, 0);
  const Box rows{0, kStatList.y, place.w, kStatList.h};
  auto listed = [&](const std::string& rgb, int x, int y) {
    return std::memcmp(rgb.data() + (static_cast<size_t>(y) * rows.w + x) * 3, kListColour, 3) == 0;
  };
  // The list's columns: those where its ground colour stands in its rows; the last of them
  // holds no text on any row.
  int left = -1, right = -1, inked = 0;
  EXPECT_TRUE(waitFor([&] {
    const std::string rgb = settled(rows);
    if (rgb.size() != static_cast<size_t>(rows.w) * rows.h * 3) return false;
    left = right = -1;
    for (int y = 0; y < rows.h; ++y)
      for (int x = 0; x < rows.w; ++x)
        if (listed(rgb, x, y)) {
          if (left < 0 || x < left) left = x;
          right = std::max(right, x);
        }
    inked = 0;
    for (int y = 0; right >= 0 && y < rows.h; ++y)
      if (listed(rgb, right - 1, y) != listed(rgb, right, y)) ++inked;
    return right >= 0 && right < place.w - 2 && inked == 0;
  })) << "columns " << left << " to " << right << " of " << place.w << ", " << inked << " rows run into the edge";
  EXPECT_GT(left, kPlot.x) << "the list leaves the plot";
  snap("statistics_whole.png");
  EXPECT_TRUE(alive());
}

// A second start brings the board to the front; the "Tools" window shown after it stands over
// the board, and a click on its strip, where it covers the board, reaches it: the slice page
// and its "Slice Options" window.
TEST_F(ToolsE2E, TheToolsWindowShownAfterASecondStartTakesTheClicksOverTheBoard) {
  const std::string first = dir_.file("first.fits"), second = dir_.file("second.fits");
  ASSERT_TRUE(makeFits({first, "(x//2).astype(np.int16)", second, "(y//2).astype(np.int16)"}));
  ASSERT_NO_FATAL_FAILURE(open({first}));
  ASSERT_EQ(secondStart({second}), 0);
  ASSERT_TRUE(waitFor([&] { return logText().find("second.fits") != std::string::npos; })) << logText();
  ASSERT_TRUE(toolsShown()) << logText();
  const Box tools = zolktest::windowPlace(tools_), board = boardPlace();
  ASSERT_LT(tools.y + kSliceTab[1], board.y + board.h) << "the strip does not cover the board";
  ASSERT_TRUE(pointToTools(kSliceTab));
  ASSERT_TRUE(input().click());
  ASSERT_TRUE(pointToTools(kSliceOptions));
  ASSERT_TRUE(input().click());
  const Box place = waitWindow("^Slice Options$", kWaitMs);
  snap("after_second_start.png");
  EXPECT_GT(place.w, 0) << "the clicks did not reach the Tools window";
  EXPECT_TRUE(alive());
}

}  // namespace
