// Several files open in zolk32 under a private Xvfb (SDL's x11 driver, asserted through the
// log): the draw area shows one source at a time, the current one; Tab and Ctrl+Shift+Tab
// bring the next and the previous one up, each with the zoom, the place and the objects it was
// left with; Close closes the one in view; the information page counts the streams, forgets the
// name after Close All and shows its texts whole. The pictures are told apart by their exact
// pixels (zprobe makes each file's bitmap through the same road; the cross-hair over them
// aside) and by where they lie on the canvas; the page's texts by their ink.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support_program.h"

namespace {

using areatest::kWaitMs;

// The ink of a text read-out: the pixels of a box of the board window that differ from its
// background (its commonest colour), as rows of '#' and '.' from the first inked column on.
struct Ink {
  std::vector<std::string> rows;
  size_t width() const { return rows.empty() ? 0 : rows[0].size(); }
  bool operator==(const Ink&) const = default;
};
struct Box {
  int x, y, w, h;
};

class SourcesE2E : public areatest::ProgramTest {
 protected:
  // Three pictures nobody can mistake for one another: their sizes and their patterns differ.
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(
        makeFits({"--grid", "120x160", files_[0], "(x*3).astype(np.float32)", files_[1],
                  "(y[:90,:120]*5).astype(np.int16)", files_[2], "(((x//10+y//10)%2)*100)[:60,:80].astype(np.uint8)"}));
    for (int i = 0; i < 3; ++i) pictures_.push_back(expected(files_[i], "p" + std::to_string(i)));
  }

  // Which of the three pictures the screen shows whole, -1 for none, -2 when more than one does.
  int shown() {
    const std::string png = shot();
    if (png.empty()) return -1;
    std::vector<std::string> argv{ZOLK_PYTHON, std::string(ZOLK_SOURCE_DIR) + "/tests/area/sources_shot.py", png};
    for (const Picture& p : pictures_) argv.insert(argv.end(), {p.rgb, std::to_string(p.width), std::to_string(p.height)});
    const std::vector<std::string> said = zolktest::splitLines(zolktest::spawnCapture(argv));
    int found = -1;
    for (size_t i = 0; i < said.size() && i < pictures_.size(); ++i) {
      if (said[i].rfind("match ", 0) != 0) continue;
      found = found == -1 ? static_cast<int>(i) : -2;
    }
    return found;
  }
  // Waits until exactly one picture shows and it is not `before`; that picture, or -1.
  int waitOther(int before) {
    int now = -1;
    waitFor([&] { return (now = shown()) >= 0 && now != before; });
    return now >= 0 && now != before ? now : -1;
  }
  bool waitShows(int which) {
    return waitFor([&] { return shown() == which; });
  }
  // Starts the program on the three files and waits for the first picture.
  int startThree(std::string* win) {
    start({files_[0], files_[1], files_[2]});
    const int first = waitOther(-1);
    EXPECT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
    *win = boardWindow();
    return first;
  }
  bool key(const std::string& win, const char* keys) { return input().key(keys, zolktest::toWindow(win)); }
  // A second start hands its command line to the running program and ends.
  bool handOver(const std::vector<std::string>& args) { return secondStart(args) == 0; }

  Ink ink(const std::string& win, const Box& b) {
    const std::string out = dir_.file("box.rgb");
    std::filesystem::remove(out);
    const std::string crop =
        std::to_string(b.w) + "x" + std::to_string(b.h) + "+" + std::to_string(b.x) + "+" + std::to_string(b.y);
    zolktest::spawnCapture({"/usr/bin/import", "-window", win, "-crop", crop, "+repage", "-depth", "8", "rgb:" + out});
    std::ifstream in(out, std::ios::binary);
    const std::string rgb((std::istreambuf_iterator<char>(in)), {});
    Ink r;
    if (rgb.size() < static_cast<size_t>(b.w * b.h * 3)) return r;
    auto at = [&](int x, int y, int c) { return static_cast<unsigned char>(rgb[static_cast<size_t>((y * b.w + x) * 3 + c)]); };
    std::map<uint32_t, int> counts;
    for (int y = 0; y < b.h; ++y)
      for (int x = 0; x < b.w; ++x) ++counts[(at(x, y, 0) << 16) | (at(x, y, 1) << 8) | at(x, y, 2)];
    const uint32_t ground = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& c) { return a.second < c.second; })->first;
    int first = b.w, last = -1;
    std::vector<std::string> rows(static_cast<size_t>(b.h), std::string(static_cast<size_t>(b.w), '.'));
    for (int y = 0; y < b.h; ++y)
      for (int x = 0; x < b.w; ++x) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d += std::abs(int(at(x, y, c)) - int((ground >> (16 - 8 * c)) & 0xFF));
        if (d <= 60) continue;
        rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
        first = std::min(first, x);
        last = std::max(last, x);
      }
    if (last < 0) return r;
    for (auto& row : rows) r.rows.push_back(row.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1)));
    return r;
  }
  // The ink of the box once two reads agree (a redraw can land late on a loaded machine).
  Ink steadyInk(const std::string& win, const Box& b) {
    return zolktest::settled([&] { return ink(win, b); }, [](const Ink& now) { return now.width() > 0; }, kWaitMs / 8,
                             250);
  }
  // True when `whole` (the name read-out showing "TEXT.fits") begins with exactly the ink of
  // `part` (a read-out showing "TEXT"), and right after it, past a gap, comes the dot of ".fits"
  // (ink only on its lowest rows): a cut `part` would stop inside TEXT, before the dot.
  static bool wholeTextBefore(const Ink& part, const Ink& whole, std::string* why) {
    const size_t w = part.width();
    if (!w || whole.width() <= w + 2 || part.rows.size() != whole.rows.size()) return *why = "no ink", false;
    int inkTop = -1, inkBottom = -1;
    for (size_t y = 0; y < whole.rows.size(); ++y)
      if (whole.rows[y].find('#') != std::string::npos) {
        if (inkTop < 0) inkTop = static_cast<int>(y);
        inkBottom = static_cast<int>(y);
      }
    auto column = [&](size_t x, int* top) {
      bool any = false;
      for (size_t y = 0; y < whole.rows.size(); ++y)
        if (whole.rows[y][x] == '#') {
          if (!any && top) *top = static_cast<int>(y);
          any = true;
        }
      return any;
    };
    for (size_t y = 0; y < part.rows.size(); ++y)
      if (whole.rows[y].compare(0, w, part.rows[y]) != 0) return *why = "the inks differ", false;
    size_t x = w;
    if (column(x, nullptr)) return *why = "a glyph goes on past the read-out's end", false;
    while (x < whole.width() && !column(x, nullptr)) ++x;
    int top = 0;
    if (x >= whole.width() || !column(x, &top)) return *why = "nothing after the text", false;
    if (top < inkBottom - 2) return *why = "the next glyph is not the dot", false;
    return true;
  }

  std::vector<std::string> files_{dir_.file("across.fits"), dir_.file("down.fits"), dir_.file("squares.fits")};
  std::vector<Picture> pictures_;
};

TEST_F(SourcesE2E, TabAndCtrlShiftTabBringEachSourceUpInTurn) {
  std::string win;
  const int first = startThree(&win);
  ASSERT_GE(first, 0) << "no single picture shows:\n" << logText();
  ASSERT_FALSE(win.empty());
  shot("sources_three.png");
  keep("sources_three.png");

  // Tab walks every source once and comes back; Ctrl+Shift+Tab walks the same way back.
  std::vector<int> forth{first};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(key(win, "Tab"));
    const int next = waitOther(forth.back());
    ASSERT_GE(next, 0) << "Tab left the picture " << forth.back() << " in view";
    EXPECT_EQ(std::count(forth.begin(), forth.end(), next), 0) << "Tab came back early to " << next;
    forth.push_back(next);
    if (i == 0) {
      shot("sources_tab.png");
      keep("sources_tab.png");
    }
  }
  ASSERT_TRUE(key(win, "Tab"));
  EXPECT_TRUE(waitShows(first)) << "three Tabs did not come back to the first source";
  for (int i = 2; i >= 0; --i) {
    ASSERT_TRUE(key(win, "ctrl+shift+Tab"));
    EXPECT_TRUE(waitShows(forth[static_cast<size_t>(i)])) << "Ctrl+Shift+Tab did not bring up " << forth[static_cast<size_t>(i)];
  }
  EXPECT_TRUE(alive());
}

TEST_F(SourcesE2E, EachSourceKeepsItsOwnZoomAndPlace) {
  std::string win;
  const int first = startThree(&win);
  ASSERT_GE(first, 0) << logText();
  const std::string plain = box();
  // Zoomed in by 0.2 and moved right by half its shown width.
  ASSERT_TRUE(key(win, "shift+KP_Add"));
  ASSERT_TRUE(key(win, "shift+KP_Add"));
  ASSERT_TRUE(waitFor([&] { return box() != plain && shown() == -1; })) << "the zoom did not change the picture";
  ASSERT_TRUE(key(win, "shift+alt+Right"));
  // The move counts once two reads a moment apart agree.
  std::string zoomed, last = box();
  ASSERT_TRUE(waitFor(
      [&] {
        zoomed = box();
        const bool same = zoomed == last;
        last = zoomed;
        return same && zoomed != plain;
      },
      kWaitMs / 4, 500));
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0, px0 = 0, py0 = 0, px1 = 0, py1 = 0;
  ASSERT_EQ(std::sscanf(zoomed.c_str(), "box %d %d %d %d", &x0, &y0, &x1, &y1), 4) << zoomed;
  ASSERT_EQ(std::sscanf(plain.c_str(), "box %d %d %d %d", &px0, &py0, &px1, &py1), 4) << plain;
  EXPECT_GT(x1 - x0, px1 - px0) << zoomed << " against " << plain;

  // The other two come up as they were made: whole, at scale 1, pixel for pixel.
  ASSERT_TRUE(key(win, "Tab"));
  const int second = waitOther(first);
  ASSERT_GE(second, 0) << "the next source did not come up at its own scale";
  ASSERT_TRUE(key(win, "Tab"));
  const int third = waitOther(second);
  ASSERT_GE(third, 0);
  EXPECT_NE(third, first);
  // Back on the first: its zoom and its place again.
  ASSERT_TRUE(key(win, "Tab"));
  EXPECT_TRUE(waitBox(zoomed)) << box() << " instead of " << zoomed;
  EXPECT_EQ(shown(), -1);
  ASSERT_TRUE(key(win, "ctrl+shift+Tab"));
  EXPECT_TRUE(waitShows(third));
}

TEST_F(SourcesE2E, EachSourceKeepsItsOwnObjects) {
  std::string win;
  const int first = startThree(&win);
  ASSERT_GE(first, 0) << logText();
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const std::string plain = box();
  ASSERT_EQ(std::sscanf(plain.c_str(), "box %d %d %d %d", &x0, &y0, &x1, &y1), 4) << plain;
  // A rectangle from inside the picture to beyond its lower right corner, drawn with F7 and a
  // drag; the pointer then goes where the cross-hair leaves the picture alone.
  ASSERT_TRUE(pointTo(x0 + 20, y0 + 20));
  ASSERT_TRUE(key(win, "F7"));
  ASSERT_TRUE(drag(x0 + 20, y0 + 20, x1 + 60, y1 + 50));
  ASSERT_TRUE(pointTo(x1 + 150, y1 + 150));
  // The rectangle's band reaches past the picture's corner (the select box's handles may stand
  // a few pixels further out or not, by when it is looked at).
  std::string drawn;
  const auto rectangleShows = [&] {
    drawn = box();
    int a0, b0, a1, b1;
    return std::sscanf(drawn.c_str(), "box %d %d %d %d", &a0, &b0, &a1, &b1) == 4 && a1 >= x1 + 50 && b1 >= y1 + 40;
  };
  ASSERT_TRUE(waitFor(rectangleShows)) << "no rectangle: " << drawn << " against " << plain;

  // The other sources come up without it, whole.
  ASSERT_TRUE(key(win, "Tab"));
  const int second = waitOther(first);
  ASSERT_GE(second, 0) << "the rectangle stayed over the next source";
  const Picture& p = pictures_[static_cast<size_t>(second)];
  int a0 = 0, b0 = 0, a1 = 0, b1 = 0;
  const std::string next = box();
  ASSERT_EQ(std::sscanf(next.c_str(), "box %d %d %d %d", &a0, &b0, &a1, &b1), 4) << next;
  EXPECT_EQ(a1 - a0 + 1, p.width) << next;
  EXPECT_EQ(b1 - b0 + 1, p.height) << next;
  // Back on the first: the rectangle again.
  ASSERT_TRUE(key(win, "ctrl+shift+Tab"));
  EXPECT_TRUE(waitFor(rectangleShows)) << "the rectangle did not come back: " << drawn;
  // Closed while another source is shown, the source takes its rectangle along.
  ASSERT_TRUE(key(win, "Tab"));
  ASSERT_TRUE(waitShows(second));
  ASSERT_TRUE(handOver({"/close", files_[static_cast<size_t>(first)]}));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(key(win, "Tab"));
    const int now = waitOther(i ? -1 : second);
    EXPECT_NE(now, first);
    EXPECT_GE(now, 0) << "a rectangle over the picture";
  }
  EXPECT_TRUE(alive());
}

TEST_F(SourcesE2E, CloseClosesTheSourceInView) {
  std::string win;
  const int first = startThree(&win);
  ASSERT_GE(first, 0) << logText();
  ASSERT_TRUE(key(win, "Tab"));
  const int inView = waitOther(first);
  ASSERT_GE(inView, 0);

  // The Close button of the board's column.
  const zolktest::ScreenBox board = boardPlace();
  ASSERT_GT(board.w, 0);
  ASSERT_TRUE(click(board.x + 40, board.y + 42));
  const int after = waitOther(inView);
  ASSERT_GE(after, 0) << "Close left the source in view";
  // Two sources are left, and the closed one never comes up again.
  std::vector<int> seen{after};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(key(win, "Tab"));
    const int next = waitOther(seen.back());
    ASSERT_GE(next, 0);
    EXPECT_NE(next, inView) << "the closed source came up again";
    seen.push_back(next);
  }
  EXPECT_EQ(seen[2], seen[0]);
  // Ctrl+W closes the one now in view; the last source then stays up whatever Tab does.
  const int current = seen.back();
  const int rest = current == seen[0] ? seen[1] : seen[0];
  ASSERT_TRUE(key(win, "ctrl+w"));
  EXPECT_TRUE(waitShows(rest));
  ASSERT_TRUE(key(win, "Tab"));
  // What must not happen has no event to wait for: the view is watched for a while.
  int now = rest;
  EXPECT_TRUE(zolktest::holdsThroughout([&] { return (now = shown()) == rest; }, 1500)) << now;
  EXPECT_TRUE(alive());
}

// The data-list strip along the top of the draw area: one tab per source, each wide enough for
// its name (not cut to a letter); a click on a tab brings its source up, and that source is
// then the one Close closes.
TEST_F(SourcesE2E, TheDataListTabsListEverySourceAndAClickBringsItUp) {
  std::string win;
  const int first = startThree(&win);
  ASSERT_GE(first, 0) << logText();
  const zolktest::ScreenBox board = boardPlace();
  ASSERT_GT(board.w, 0);
  input().move(board.x + 500, board.y + 690);
  // The third row of the strip, from the right of the board's column to the window's end.
  auto tabs = [&](int want, std::vector<std::pair<int, int>>* runs) {
    std::string said;
    const bool got = waitFor([&] {
      const std::string png = shot();
      said = png.empty() ? "" : ask(std::string(ZOLK_SOURCE_DIR) + "/tests/area/tabs_shot.py",
                                    {png, std::to_string(board.y + 3), std::to_string(board.x + 95),
                                     std::to_string(board.x + board.w - 20)});
      return said.rfind("tabs " + std::to_string(want) + " ", 0) == 0 || said == "tabs " + std::to_string(want);
    });
    runs->clear();
    std::istringstream in(said.size() > 7 ? said.substr(7) : "");
    std::string r;
    while (in >> r) {
      int a = 0, b = 0;
      if (std::sscanf(r.c_str(), "%d-%d", &a, &b) == 2) runs->push_back({a, b});
    }
    return got ? testing::AssertionSuccess() : testing::AssertionFailure() << said;
  };
  std::vector<std::pair<int, int>> runs;
  ASSERT_TRUE(tabs(3, &runs));
  shot("sources_tabs.png");
  keep("sources_tabs.png");
  // "down.fits", the shortest name, is some 50 pixels wide.
  for (const auto& r : runs) EXPECT_GE(r.second - r.first, 40) << r.first << "-" << r.second;

  // Each tab brings a source of its own up.
  std::vector<int> seen;
  for (const auto& r : runs) {
    ASSERT_TRUE(click((r.first + r.second) / 2, board.y + 8));
    input().move(board.x + 500, board.y + 690);
    int now = -1;
    waitFor([&] { return (now = shown()) >= 0 && std::count(seen.begin(), seen.end(), now) == 0; });
    ASSERT_GE(now, 0) << "a tab brought no source up";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), now), 0) << "two tabs bring the same source up";
    seen.push_back(now);
  }
  // A tab other than the last one clicked, then Close: the source in view goes, and Tab never
  // brings it back.
  ASSERT_TRUE(click((runs[0].first + runs[0].second) / 2, board.y + 8));
  ASSERT_TRUE(waitShows(seen[0]));
  const int inView = seen[0];
  ASSERT_TRUE(click(board.x + 40, board.y + 42));
  input().move(board.x + 500, board.y + 690);
  const int after = waitOther(inView);
  ASSERT_GE(after, 0) << "Close left the source in view";
  ASSERT_TRUE(tabs(2, &runs));
  // Tab brings the other of the two left up each time, never the closed one.
  for (int i = 0, before = after; i < 2; ++i) {
    ASSERT_TRUE(key(win, "Tab"));
    const int now = waitOther(before);
    ASSERT_GE(now, 0) << "Tab brought no other source up";
    EXPECT_NE(now, inView) << "the closed source came up again";
    before = now;
  }
  EXPECT_TRUE(alive());
}

// Places of the information page in the board window, once its "I" tab is chosen.
constexpr int kInfoTabX = 21, kInfoTabY = 185;
constexpr int kRowTop = 201, kRowPitch = 15, kRowHeight = 13;
Box infoRow(int row, int x = 3, int w = 98) { return {x, kRowTop + row * kRowPitch, w, kRowHeight}; }
enum InfoRow { kLoaded, kSources, kName, kType, kKindLine, kGrey, kSizes };

TEST_F(SourcesE2E, TheInformationPageCountsNamesAndShowsItsTextsWhole) {
  start({});
  ASSERT_TRUE(waitLog("platform: SDL x11")) << logText();
  ASSERT_TRUE(canvasColours(false));
  const std::string win = boardWindow();
  ASSERT_FALSE(win.empty());
  const zolktest::ScreenBox board = boardPlace();
  ASSERT_GT(board.w, 0);
  ASSERT_TRUE(click(board.x + kInfoTabX, board.y + kInfoTabY));
  input().move(board.x + 500, board.y + 690);
  const Box loadedBox = infoRow(kLoaded, 50, 50), sourcesBox = infoRow(kSources, 30, 70);
  const Ink noName = steadyInk(win, infoRow(kName)), noneLoaded = steadyInk(win, loadedBox);
  ASSERT_GT(noName.width(), 0u) << "the information page does not show";

  // LOADED counts the streams of every source: one, then three.
  ASSERT_TRUE(handOver({"/open", files_[0]}));
  ASSERT_TRUE(waitShows(0)) << logText();
  Ink one;
  ASSERT_TRUE(waitFor([&] { return (one = steadyInk(win, loadedBox)) != noneLoaded; }));
  ASSERT_TRUE(handOver({"/open", files_[1], files_[2]}));
  for (int i : {1, 2}) ASSERT_TRUE(waitLog("Opening file: \"" + files_[static_cast<size_t>(i)] + "\"")) << logText();
  Ink three;
  EXPECT_TRUE(waitFor([&] { return (three = steadyInk(win, loadedBox)) != one; })) << "LOADED stays as with one file";
  EXPECT_NE(three, noneLoaded);
  EXPECT_EQ(three, steadyInk(win, sourcesBox)) << "three sources of a stream each, and LOADED is not their count";

  // The texts the read-outs show are whole: "[Grey]" and "XY: 4000 x 3000" as a file's name
  // shows them in the wide name read-out.
  const std::string grey = dir_.file("[Grey].fits"), sizes = dir_.file("XY: 4000 x 3000.fits");
  ASSERT_TRUE(makeFits({grey, "np.arange(100,dtype=np.int16).reshape(10,10)", "--grid", "3000x4000", sizes,
                        "((x+y)%256).astype(np.uint8)"}));
  std::string why;
  ASSERT_TRUE(handOver({"/open", grey}));
  EXPECT_TRUE(waitFor([&] { return wholeTextBefore(steadyInk(win, infoRow(kGrey)), steadyInk(win, infoRow(kName)), &why); }))
      << "[Grey]: " << why;
  ASSERT_TRUE(handOver({"/open", sizes}));
  EXPECT_TRUE(waitFor([&] { return wholeTextBefore(steadyInk(win, infoRow(kSizes)), steadyInk(win, infoRow(kName)), &why); },
                      kWaitMs))
      << "XY: 4000 x 3000: " << why;
  shot("sources_info.png");
  keep("sources_info.png");

  // Close All: no name is left, and nothing is loaded.
  ASSERT_TRUE(click(board.x + 40, board.y + 58));
  input().move(board.x + 500, board.y + 690);
  EXPECT_TRUE(waitFor([&] { return steadyInk(win, loadedBox) == noneLoaded; }));
  EXPECT_TRUE(waitFor([&] { return steadyInk(win, infoRow(kName)) == noName; })) << "a name is left after Close All";
  EXPECT_TRUE(alive());
}

}  // namespace
