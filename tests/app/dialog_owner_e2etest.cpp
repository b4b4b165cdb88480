// The running program (private Xvfb, SDL's x11 driver) while one of its message boxes is up: its
// windows keep painting what the box uncovers, keys typed into them are not taken, and a line
// handed over meanwhile runs once the box is answered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support_board.h"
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

std::string xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return zolktest::spawnCapture(argv);
}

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

// Answers the box with Escape, pressed again now and then while it stands (on a busy machine a
// key can go astray while the focus moves). True once it is gone.
bool dismiss(const std::string& pattern) {
  return waitUntil([&] {
    const std::string id = zolktest::shownWindow(pattern);
    if (id.empty()) return true;
    xdotool({"windowfocus", "--sync", id});
    xdotool({"key", "Escape"});
    return waitUntil([&] { return zolktest::shownWindow(pattern).empty(); }, 3000);
  });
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
  xdotool({"windowmove", box, std::to_string(g.x + part.x), std::to_string(g.y + part.y)});
  ASSERT_TRUE(waitUntil([&] { return placedAt(box, g.x + part.x, g.y + part.y); }));
  ASSERT_TRUE(waitUntil([&] { return zolktest::windowPixels(main, part) != shown; }))
      << "the box never stood over the board";
  int screenW = 0, screenH = 0;
  std::istringstream(xdotool({"getdisplaygeometry"})) >> screenW >> screenH;
  const ScreenBox away{screenW - b.w, screenH - b.h, b.w, b.h};
  ASSERT_FALSE(overlaps(away, {g.x + part.x, g.y + part.y, part.w, part.h})) << "the screen is too small";
  xdotool({"windowmove", box, std::to_string(away.x), std::to_string(away.y)});
  ASSERT_TRUE(waitUntil([&] { return placedAt(box, away.x, away.y); }));
  EXPECT_TRUE(waitUntil([&] { return zolktest::windowPixels(main, part) == shown; }, kRepaintMs))
      << "what the box uncovered was not painted again while it stood";
  EXPECT_FALSE(zolktest::shownWindow(kAskBinary).empty());
  ASSERT_TRUE(dismiss(kAskBinary));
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
         xdotool({"windowfocus", "--sync", id});
         return zolktest::spawnCapture({"/usr/bin/xdotool", "key", "F4"}).empty();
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
