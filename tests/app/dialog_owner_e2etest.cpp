// The running program (private Xvfb, SDL's x11 driver) while one of its dialogs is up: its
// windows keep painting what the dialog uncovers and what changes beside it, keys and closes
// given to them are not taken, and a line handed over meanwhile runs once the dialog is over.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support_board.h"
#include "support_input.h"
#include "support_run.h"
#include "support_xvfb.h"

namespace {

using zolktest::ScreenBox;
using zolktest::waitUntil;

const std::string kMainTitle = "^ZOLK LAB \\(Test only, v\\. 0\\.35b\\) $";
const std::string kAskBinary = "^Cannot detect the type of file\\.\\.\\. Open as binary\\?$";
const std::string kExitTitle = "^Close all windows\\?\\.\\.$";

// A bound that tells a repaint from none, not a timing expectation.
constexpr int kRepaintMs = 20000;

// The RGB bytes of a box out of an image of the given width.
std::string crop(const std::string& rgb, int width, const ScreenBox& b) {
  std::string out;
  for (int y = b.y; y < b.y + b.h; ++y) out.append(rgb, (static_cast<size_t>(y) * width + b.x) * 3, b.w * 3u);
  return out;
}

bool placedAt(const std::string& id, int x, int y) {
  const ScreenBox p = zolktest::windowPlace(id);
  return p.w > 0 && p.x == x && p.y == y;
}

bool overlaps(const ScreenBox& a, const ScreenBox& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Hands over the opening of a file no reader takes: the open ends in a question box. Its X id,
// empty when it did not come.
std::string askBox(const zolktest::RunningBoard& board) {
  const std::string odd = board.folder().file("not a table.txt");
  std::ofstream(odd, std::ios::binary) << "not a table\x01\n";
  if (board.handOver("/open \"" + odd + "\"") != 1) return {};
  std::string box;
  waitUntil([&] { return !(box = zolktest::shownWindow(kAskBinary)).empty(); });
  return box;
}

// Answers the box with one Escape, given the keyboard first. True once it is gone.
bool dismiss(const std::string& pattern) {
  const std::string id = zolktest::shownWindow(pattern);
  return !id.empty() && zolktest::Input().key("Escape", zolktest::toWindow(id)) &&
         waitUntil([&] { return zolktest::shownWindow(pattern).empty(); });
}

TEST(DialogOwner, WhatABoxUncoversOfTheBoardIsPaintedAgainWhileTheBoxStands) {
  zolktest::RunningBoard board;
  ASSERT_TRUE(board.start(ZOLK_ZOLK32)) << "the program did not come up";
  ASSERT_TRUE(board.onX11()) << "the x11 driver was not the one in use";
  const std::string main = zolktest::shownWindow(kMainTitle);
  ASSERT_FALSE(main.empty());
  const ScreenBox g = zolktest::windowPlace(main);
  ASSERT_GT(g.w, 0);
  const std::string before = zolktest::settledWindowPixels(main, {0, 0, g.w, g.h});
  ASSERT_EQ(before.size(), static_cast<size_t>(g.w) * g.h * 3);

  const std::string box = askBox(board);
  ASSERT_FALSE(box.empty()) << "the question box did not come";
  const ScreenBox b = zolktest::windowPlace(box);
  ASSERT_GT(b.w, 0);
  ASSERT_LT(b.w + 40, g.w);
  ASSERT_LT(b.h + 10, g.h);

  // The box over the board's top left (buttons, a ruler), then away from it: the part it
  // uncovered shows the board again while the box is still up.
  const ScreenBox part{40, 10, b.w, b.h};
  const std::string shown = crop(before, g.w, part);
  zolktest::Input().xdoOutput({"windowmove", box, std::to_string(g.x + part.x), std::to_string(g.y + part.y)});
  ASSERT_TRUE(waitUntil([&] { return placedAt(box, g.x + part.x, g.y + part.y); }));
  ASSERT_TRUE(waitUntil([&] { return zolktest::windowPixels(main, part) != shown; }))
      << "the box never stood over the board";
  int screenW = 0, screenH = 0;
  std::istringstream(zolktest::Input().xdoOutput({"getdisplaygeometry"})) >> screenW >> screenH;
  const ScreenBox away{screenW - b.w, screenH - b.h, b.w, b.h};
  ASSERT_FALSE(overlaps(away, {g.x + part.x, g.y + part.y, part.w, part.h})) << "the screen is too small";
  zolktest::Input().xdoOutput({"windowmove", box, std::to_string(away.x), std::to_string(away.y)});
  ASSERT_TRUE(waitUntil([&] { return placedAt(box, away.x, away.y); }));
  EXPECT_TRUE(waitUntil([&] { return zolktest::windowPixels(main, part) == shown; }, kRepaintMs))
      << "what the box uncovered was not painted again while it stood";
  EXPECT_FALSE(zolktest::shownWindow(kAskBinary).empty());
  ASSERT_TRUE(dismiss(kAskBinary));
  EXPECT_TRUE(board.running());
}

// The first window, mapped or not, whose name matches the pattern; empty when none.
std::string namedWindow(const std::string& pattern) {
  std::istringstream ids(zolktest::Input().xdoOutput({"search", "--name", pattern}));
  std::string id;
  ids >> id;
  return id;
}

void clickAt(int x, int y) { zolktest::Input().click(x, y); }

// The Output page of the IO Options window follows a file type picked in the Save As dialog
// while the dialog still stands.
TEST(DialogOwner, TheOutputPageShowsAFileTypePickedInTheSaveDialogWhileItStands) {
  zolktest::RunningBoard board;
  ASSERT_TRUE(board.start(ZOLK_ZOLK32)) << "the program did not come up";
  ASSERT_TRUE(board.onX11()) << "the x11 driver was not the one in use";
  const std::string a = board.folder().file("a.fits");
  ASSERT_TRUE(zolktest::writeSmallFits(a));
  ASSERT_EQ(board.handOver("/open " + a), 1);
  ASSERT_TRUE(waitUntil([&] { return board.holdsOpen(a); }));
  const std::string main = zolktest::shownWindow(kMainTitle);
  ASSERT_FALSE(main.empty());
  const ScreenBox g = zolktest::windowPlace(main);

  // The IO Options button, then the Output page.
  clickAt(g.x + 40, g.y + 158);
  std::string options;
  ASSERT_TRUE(waitUntil([&] { return !(options = namedWindow("^IO Options$")).empty(); }));
  ScreenBox o;
  ASSERT_TRUE(waitUntil([&] { return (o = zolktest::windowPlace(options)).w > 0; }));
  const ScreenBox page{0, 0, o.w, o.h};
  const std::string inputPage = zolktest::settledWindowPixels(options, page);
  clickAt(o.x + 58, o.y + 8);
  ASSERT_TRUE(waitUntil([&] { return zolktest::windowPixels(options, page) != inputPage; }))
      << "the Output page did not come";

  // Save As, its Processing entry: the save dialog, put beside the options window.
  const ScreenBox menu{100, 34, 70, 100};
  const std::string noMenu = zolktest::settledWindowPixels(main, menu);
  clickAt(g.x + 40, g.y + 24);
  ASSERT_TRUE(waitUntil([&] { return zolktest::windowPixels(main, menu) != noMenu; })) << "the menu did not open";
  clickAt(g.x + 130, g.y + 42);
  std::string dialog;
  ASSERT_TRUE(waitUntil([&] { return !(dialog = zolktest::shownWindow("^Save As$")).empty(); }));
  int screenW = 0, screenH = 0;
  std::istringstream(zolktest::Input().xdoOutput({"getdisplaygeometry"})) >> screenW >> screenH;
  const ScreenBox d{o.x + o.w + 20, screenH - 600, 800, 600};
  ASSERT_LE(d.x + d.w, screenW) << "the screen is too small";
  zolktest::Input().xdoOutput({"windowsize", dialog, std::to_string(d.w), std::to_string(d.h)});
  zolktest::Input().xdoOutput({"windowmove", dialog, std::to_string(d.x), std::to_string(d.y)});
  ASSERT_TRUE(waitUntil([&] {
    const ScreenBox at = zolktest::windowPlace(dialog);
    return at.x == d.x && at.y == d.y && at.w == d.w && at.h == d.h;
  }));
  const std::string before = zolktest::settledWindowPixels(options, page);

  // The file-type list at the dialog's bottom right: two entries down is another format.
  const ScreenBox types{d.w - 180, d.h - 85, 160, 30};
  const std::string closed = zolktest::settledWindowPixels(dialog, types);
  clickAt(d.x + d.w - 100, d.y + d.h - 70);
  ASSERT_TRUE(waitUntil([&] { return zolktest::windowPixels(dialog, types) != closed; })) << "the list did not open";
  zolktest::Input().keys({"Down", "Down", "Return"});
  EXPECT_TRUE(waitUntil([&] { return zolktest::windowPixels(options, page) != before; }, kRepaintMs))
      << "the Output page did not follow the pick while the dialog stood";
  EXPECT_FALSE(zolktest::shownWindow("^Save As$").empty());
  ASSERT_TRUE(dismiss("^Save As$"));
  EXPECT_TRUE(board.running());
}

// What is given to the board while a box stands: not taken then, nor once the box is answered.
struct GivenUnderABox {
  const char* what;
  std::function<bool(const std::string& main)> give;
  std::function<bool()> taken;  // what the board shows when it took it
};

TEST(DialogOwner, KeysAndClosesGivenToTheBoardUnderABoxAreNotTakenAndHandedLinesRunAfterIt) {
  zolktest::RunningBoard board;
  ASSERT_TRUE(board.start(ZOLK_ZOLK32)) << "the program did not come up";
  ASSERT_TRUE(board.onX11()) << "the x11 driver was not the one in use";
  const std::string main = zolktest::shownWindow(kMainTitle);
  ASSERT_FALSE(main.empty());
  const std::vector<GivenUnderABox> cases{
      // F4 shows the Tools window.
      {"F4 typed into the board",
       [](const std::string& id) {
         zolktest::Input().focus(id);
         return zolktest::Input().key("F4");
       },
       [] { return !zolktest::shownWindow("^Tools$").empty(); }},
      // The desktop's close button asks whether to end.
      {"the board's close button",
       [](const std::string& id) {
         int rc = -1;
         zolktest::spawnCapture({ZOLK_PYTHON, std::string(ZOLK_SOURCE_DIR) + "/tests/app/wm_close.py", id}, &rc);
         return rc == 0;
       },
       [] { return !zolktest::shownWindow(kExitTitle).empty(); }},
  };
  const std::filesystem::path list = board.folder().file("program/cmdlist.txt");
  for (const GivenUnderABox& c : cases) {
    ASSERT_FALSE(c.taken()) << c.what;
    std::filesystem::remove(list);
    ASSERT_FALSE(askBox(board).empty()) << c.what << ": the question box did not come";
    ASSERT_TRUE(c.give(main)) << c.what;
    // A line handed over meanwhile waits for the box and then runs.
    ASSERT_EQ(board.handOver("/keylist"), 1) << c.what;
    EXPECT_FALSE(std::filesystem::exists(list)) << c.what;
    ASSERT_TRUE(dismiss(kAskBinary)) << c.what;
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(list); })) << c.what << ": the handed-over line never ran";
    EXPECT_FALSE(c.taken()) << c.what << " was taken";
    EXPECT_TRUE(board.running()) << c.what;
  }
}

}  // namespace
