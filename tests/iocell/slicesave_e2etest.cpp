// Saves of the slice stage in the running program (private Xvfb, SDL's x11 driver, asserted
// through the log). With nothing drawn, a slice save writes nothing and says why. Over a picture
// whose physical values grow along x, a line drawn with F5 and then a box drawn with F7 are saved
// through the Save As menu's "Slice..." and "Statistic..." items in every output format; each
// file is read back by numpy or astropy (binary vectors and raw data as their script file
// describes them) and by the program's own readers (zprobe dump), and compared with the run of a
// row the line crosses and with the histogram numpy makes of the box's samples.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "area/support_program.h"
#include "support_iocell.h"

namespace {

namespace fs = std::filesystem;
using iocelltest::readDoubles;
using Clock = std::chrono::steady_clock;

// The items of the Save As menu and of their sub-menus that the test picks, by row.
constexpr int kMenuRows = 7, kSubRows = 4;
constexpr int kSlice = 1, kStatistic = 2;
constexpr int kCurrent = 0, kAll = 1;
// Steps of the save dialog's file type from "Vectors [Binary]", which a slice save proposes.
constexpr int kToFits = -2, kToVectors = 0, kToText = 2, kToBinary = 3;

class SliceSaveE2E : public areatest::ProgramTest {
 protected:
  static std::string peer() { return (fs::path(ZOLK_SOURCE_DIR) / "tests" / "iocell" / "slicesave_peer.py").string(); }

  static std::vector<std::string> shownWindows() {
    return zolktest::Input().windows(".", true, true);
  }
  // A window that shows now and was not among `known`: its place (w 0 when none came).
  zolktest::ScreenBox newWindow(std::vector<std::string>* known) {
    zolktest::ScreenBox place;
    waitFor([&] {
      for (const std::string& id : shownWindows())
        if (std::find(known->begin(), known->end(), id) == known->end()) {
          place = zolktest::windowPlace(id);
          if (place.w > 0) known->push_back(id);
          return place.w > 0;
        }
      return false;
    });
    return place;
  }
  // Save As, then a row of its menu and a row of that row's sub-menu; false when a menu did
  // not come.
  bool pick(int row, int sub) {
    const zolktest::ScreenBox board = boardPlace();
    std::vector<std::string> known = shownWindows();
    if (board.w == 0 || !click(board.x + 40, board.y + 24)) return false;
    const zolktest::ScreenBox menu = newWindow(&known);
    if (menu.w == 0) return false;
    const int rowH = (menu.h - 10) / kMenuRows;
    if (!pointTo(menu.x + 20, menu.y + 1 + rowH * row + rowH / 2)) return false;
    const zolktest::ScreenBox subs = newWindow(&known);
    if (subs.w == 0) return false;
    const int subH = (subs.h - 10) / kSubRows;
    return pointTo(subs.x + 20, subs.y + 1 + subH * sub + subH / 2) &&
           click(subs.x + 20, subs.y + 1 + subH * sub + subH / 2);
  }
  // In the save dialog: the file type `steps` entries on (the wheel over its list), the name,
  // Return; false when the dialog did not come or did not go.
  bool saveTo(const std::string& path, int steps) {
    std::string dialog;
    if (waitWindow("^Save As$", areatest::kWaitMs / 8, &dialog).w == 0) return false;
    const zolktest::ScreenBox d = zolktest::windowPlace(dialog);
    input().move(d.x + d.w - 96, d.y + d.h - 70);
    // Each wheel step shows another file type in the type's box under the pointer, which changes
    // before the next step (the caret blinking in the name field is no sign of it).
    const zolktest::ScreenBox type{d.w - 200, d.h - 90, 196, 45};
    for (int i = 0; i < std::abs(steps); ++i) {
      const std::string before = zolktest::settledWindowPixels(dialog, type);
      input().wheel(steps > 0 ? -1 : 1);
      if (before.empty() || !waitFor([&] {
            const std::string now = zolktest::windowPixels(dialog, type);
            return !now.empty() && now != before;
          }))
        return false;
    }
    // Keys through the X server to the focused dialog: with --window, Return's release would go
    // by the focus its press moved, and the server would repeat it into the board.
    input().focus(dialog);
    input().key("ctrl+a");
    xdo({"type", path});
    input().key("Return");
    return waitFor([] { return zolktest::shownWindow("^Save As$").empty(); });
  }
  // A saved file as numpy reads it and as the program reads it: the same values, or empty.
  std::vector<double> readBack(const std::string& saved) {
    const std::string byPeer = saved + ".peer.f64", byProgram = saved + ".zprobe.f64";
    const std::string said = ask(peer(), {"read", saved, byPeer});
    EXPECT_EQ(said.rfind("values ", 0), 0u) << said;
    int rc = -1;
    const std::string dumped = zolktest::zprobe({"dump", saved, byProgram}, &rc);
    EXPECT_EQ(rc, 0) << dumped;
    const std::vector<double> peerValues = readDoubles(byPeer), programValues = readDoubles(byProgram);
    EXPECT_EQ(programValues, peerValues) << saved;
    return peerValues == programValues ? peerValues : std::vector<double>{};
  }
  // Waits until the save of the path ended: true when it was written.
  bool saved(const std::string& path) {
    bool written = false;
    waitFor([&] {
      const std::string log = logText();
      written = log.find("Output: \"" + path + "\"") != std::string::npos;
      return written || log.find("\"" + path + "\" - processing error...") != std::string::npos;
    });
    return written;
  }
  // Starts drawing an object with the key at a point: the board takes the keyboard first (a
  // dialog had it last).
  bool startObject(const char* key, int x, int y) {
    const std::string board = boardWindow();
    return !board.empty() && pointTo(x, y) && input().key(key, zolktest::toWindow(board));
  }
  std::string values(const std::string& name, const std::vector<double>& v) {
    const std::string path = dir_.file(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * 8));
    return path;
  }
};

TEST_F(SliceSaveE2E, EverySliceAndStatisticSaveReadsBackAsNumpyMakesIt) {
  const std::string picture = dir_.file("xgrow.fits");
  ASSERT_EQ(ask(peer(), {"make", picture}), "");
  start({picture});
  ASSERT_TRUE(canvasColours(true)) << logText();
  ASSERT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  const std::string board = boardWindow();
  ASSERT_FALSE(board.empty());
  int x0, y0, x1, y1;
  ASSERT_EQ(std::sscanf(box().c_str(), "box %d %d %d %d", &x0, &y0, &x1, &y1), 4) << box();
  ASSERT_EQ(x1 - x0 + 1, 120);
  ASSERT_EQ(y1 - y0 + 1, 90);

  // Nothing drawn: nothing to save, and the reason.
  const std::string none = dir_.file("none.bvc");
  ASSERT_TRUE(pick(kSlice, kCurrent));
  ASSERT_TRUE(saveTo(none, kToVectors));
  const std::string why =
      "***can`t save: \"" + none + "\" (no line or box over the picture to take a slice or statistic of)...";
  EXPECT_TRUE(waitFor([&] { return logText().find(why) != std::string::npos; })) << logText();
  EXPECT_FALSE(fs::exists(none));

  // A line across the picture, 90 pixels long, 10 pixels from its left edge.
  ASSERT_TRUE(startObject("F5", x0 + 10, y0 + 30));
  ASSERT_TRUE(drag(x0 + 10, y0 + 30, x0 + 100, y0 + 30));
  ASSERT_TRUE(input().key("Escape", zolktest::toWindow(board)));
  shot("line.png");
  keep("line.png");
  struct Save {
    int row, sub, steps;
    const char* name;
  };
  const Save lineSaves[] = {{kSlice, kCurrent, kToVectors, "line.bvc"},
                            {kSlice, kAll, kToText, "line.txt"},
                            {kSlice, kCurrent, kToFits, "line.fits"}};
  std::vector<double> first;
  for (const Save& s : lineSaves) {
    SCOPED_TRACE(s.name);
    const std::string path = dir_.file(s.name);
    ASSERT_TRUE(pick(s.row, s.sub));
    ASSERT_TRUE(saveTo(path, s.steps));
    ASSERT_TRUE(saved(path)) << logText();
    const std::vector<double> v = readBack(path);
    const std::string said = ask(peer(), {"profile", picture, values(std::string(s.name) + ".f64", v)});
    int at = -1, n = -1;
    ASSERT_EQ(std::sscanf(said.c_str(), "profile %d %d", &at, &n), 2) << said;
    EXPECT_LE(std::abs(at - 10), 1) << said;
    EXPECT_LE(std::abs(n - 91), 2) << said;
    if (first.empty()) first = v;
    EXPECT_EQ(v, first);
  }

  // A box over 40 columns and 30 rows replaces the line: its histogram is saved.
  ASSERT_TRUE(startObject("F7", x0 + 20, y0 + 20));
  ASSERT_TRUE(drag(x0 + 20, y0 + 20, x0 + 60, y0 + 50));
  const Save boxSaves[] = {{kStatistic, kCurrent, kToVectors, "box.bvc"},
                           {kStatistic, kCurrent, kToText, "box.txt"},
                           {kStatistic, kAll, kToBinary, "box.raw"}};
  std::string matched;
  for (const Save& s : boxSaves) {
    SCOPED_TRACE(s.name);
    const std::string path = dir_.file(s.name);
    ASSERT_TRUE(pick(s.row, s.sub));
    ASSERT_TRUE(saveTo(path, s.steps));
    ASSERT_TRUE(saved(path)) << logText();
    const std::vector<double> v = readBack(path);
    const std::string said =
        ask(peer(), {"histogram", picture, values(std::string(s.name) + ".f64", v), "20", "60", "30"});
    EXPECT_EQ(said.rfind("histogram ", 0), 0u) << said;
    if (matched.empty()) matched = said;
    EXPECT_EQ(said, matched);
  }
  EXPECT_TRUE(alive());
}

}  // namespace
