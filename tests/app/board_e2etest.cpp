// zolk32 with its board under a private Xvfb (SDL's x11 driver, asserted through the log): the
// windows it opens, the texture probe in the log, F4 and Alt+F4 with the exit dialog, the
// command buttons, and command lines handed over from a second start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support_app.h"
#include "support_board.h"
#include "support_input.h"
#include "support_launch.h"
#include "support_run.h"
#include "support_xvfb.h"

namespace {

namespace fs = std::filesystem;

using apptest::fileLines;
using apptest::hasLine;
using apptest::hasPrefix;
using zolktest::waitUntil;

constexpr int kWaitMs = 20000;  // a bound against hangs, not a timing expectation
const std::string kMainTitle = "^ZOLK LAB \\(Test only, v\\. 0\\.35b\\) $";
const std::string kSecondTitle = "^ZOLK LAB \\(Test only, v\\. 0\\.35b\\)  \\[2\\]$";
const std::string kExitTitle = "^Close all windows\\?\\.\\.$";

// The X windows whose name matches, mapped ones only when asked.
std::vector<std::string> windows(const std::string& name, bool mapped) {
  return zolktest::Input().windows(name, mapped);
}

// Every mapped window on the screen.
std::vector<std::string> shownWindows() {
  return zolktest::Input().windows(".", true, true);
}

using Geometry = zolktest::ScreenBox;
using zolktest::windowPlace;

// Where a window stands once it has stopped moving (a dialog is placed after it shows): two
// reads a moment apart agree.
Geometry settledPlace(const std::string& id) {
  Geometry at;
  zolktest::settled(
      [&] {
        at = windowPlace(id);
        return std::to_string(at.x) + "," + std::to_string(at.y) + "," + std::to_string(at.w) + "," +
               std::to_string(at.h);
      },
      [&](const std::string&) { return at.w > 0; });
  return at;
}

class Board : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.start(1280, 1024)) << "Xvfb did not start";
    setenv("DISPLAY", xvfb_.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    dir_ = runtime_.path();
    zolk_ = apptest::placeProgram(ZOLK_ZOLK32, dir_ / "program");
    ASSERT_FALSE(zolk_.empty());
  }
  void TearDown() override {
    procs_.clear();  // each killed
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
  }
  // Starts zolk32 with the words; its index for exitOf.
  size_t start(const std::vector<std::string>& args = {}) {
    std::vector<std::string> all{zolk_.string()};
    all.insert(all.end(), args.begin(), args.end());
    procs_.emplace_back(all);
    return procs_.size() - 1;
  }
  // The exit code, or -1 when it did not end within the bound (or was killed).
  int exitOf(size_t index, int ms = kWaitMs) { return procs_[index].pid() > 0 ? procs_[index].wait(ms) : -1; }
  bool running(size_t index) { return procs_[index].running(); }
  // Starts the first instance and waits until it serves hand-overs, which it does once both
  // board windows are built; the main window's id.
  std::string startBoard(const std::vector<std::string>& args = {}) {
    start(args);
    const fs::path socket = runtime_.runtime() / zolktest::instanceFolderName(xvfb_.display()) / "handover";
    std::string id;
    waitUntil([&] {
      const auto found = windows(kMainTitle, true);
      if (!found.empty()) id = found.front();
      return !id.empty() && fs::exists(socket) && windows("^Tools$", false).size() == 1;
    });
    if (!id.empty()) {
      // Keys go to the window under the pointer: the move is done once the server has made it.
      const Geometry g = windowPlace(id);
      zolktest::movePointer(g.x + g.w / 2, g.y + g.h / 2);
    }
    return id;
  }
  // Presses F4 once and waits until Tools is mapped (or unmapped) and the keyboard has settled on
  // the window that takes it next: SDL moves the X focus only after the map, so a key sent in
  // between would race the focus change. On failure it prints what the X server and the log say.
  bool pressF4Until(bool mapped) {
    const std::string next = mapped ? "Tools" : "ZOLK LAB (Test only, v. 0.35b) ";
    zolktest::Input().key("F4");
    const bool done = waitUntil(
        [&] {
          return (windows("^Tools$", true).size() == 1) == mapped && zolktest::Input().focusedName() == next;
        },
        zolktest::kBoardWaitMs);
    if (!done) {
      std::string tail;
      for (const std::string& l : log()) tail += "  " + l + "\n";
      ADD_FAILURE() << "Tools " << (mapped ? "not mapped" : "still mapped") << "; mapped Tools windows: "
                    << windows("^Tools$", true).size() << "; focus on: " << zolktest::Input().focusedName()
                    << "; program running: " << running(0) << "\nlog:\n" << tail;
    }
    return done;
  }
  std::vector<std::string> log(const char* name = "zolk32.log") const { return fileLines(dir_ / "program" / name); }

  zolktest::PrivateXvfb xvfb_;
  apptest::RuntimeDir runtime_;
  fs::path dir_, zolk_;
  std::vector<zolktest::Launched> procs_;
};

TEST_F(Board, OpensOneBoardWindowAHiddenToolsWindowAndProbesTextures) {
  ASSERT_FALSE(startBoard().empty());
  EXPECT_EQ(windows(kMainTitle, true).size(), 1u);
  EXPECT_EQ(windows("^Tools$", false).size(), 1u);
  EXPECT_TRUE(windows("^Tools$", true).empty());
  const auto lines = log();
  EXPECT_TRUE(hasPrefix(lines, "platform: SDL x11, ")) << "the x11 driver was not the one in use";
  EXPECT_FALSE(hasLine(lines, "***Can`t init GUI"));
  EXPECT_TRUE(hasPrefix(lines, "# Max texture size "));
  EXPECT_TRUE(hasPrefix(lines, "# Subbitmapel bits: "));
  const int probes = hasLine(lines, "% Select 8bit texture (default)...") + hasLine(lines, "% Select 8bit texture...") +
                     hasLine(lines, "$ 16bit texture allocation failed, select 8bit texture...");
  EXPECT_EQ(probes, 1);
}

TEST_F(Board, F4ShowsAndHidesTheToolsWindowAndClosingItOnlyHidesIt) {
  ASSERT_FALSE(startBoard().empty());
  EXPECT_TRUE(pressF4Until(true));
  EXPECT_TRUE(pressF4Until(false));
  ASSERT_TRUE(pressF4Until(true));
  // The desktop's close button: WM_DELETE_WINDOW.
  int rc = -1;
  const std::string tools = windows("^Tools$", true).front();
  const std::string out = zolktest::spawnCapture(
      {ZOLK_PYTHON, std::string(ZOLK_SOURCE_DIR) + "/tests/app/wm_close.py", tools}, &rc);
  ASSERT_EQ(rc, 0) << out;
  EXPECT_TRUE(waitUntil([] {
    return windows("^Tools$", true).empty() &&
           zolktest::Input().focusedName() == "ZOLK LAB (Test only, v. 0.35b) ";
  })) << "mapped Tools windows: " << windows("^Tools$", true).size()
      << "; focus on: " << zolktest::Input().focusedName();
  EXPECT_EQ(windows("^Tools$", false).size(), 1u);
  EXPECT_TRUE(running(0));
  EXPECT_TRUE(pressF4Until(true));
}

TEST_F(Board, AltF4AsksBeforeTheEndCancelKeepsTheProgramAndHandedLinesWait) {
  ASSERT_FALSE(startBoard().empty());
  zolktest::Input().key("alt+F4");
  ASSERT_TRUE(waitUntil([] { return windows(kExitTitle, true).size() == 1; }));
  // A line handed over while the dialog is up waits for it.
  const size_t keylist = start({"/keylist"});
  EXPECT_EQ(exitOf(keylist), 0);
  const fs::path list = dir_ / "program" / "cmdlist.txt";
  // What must not happen has no event to wait for: the folder is watched for a while.
  EXPECT_TRUE(zolktest::holdsThroughout([&] { return !fs::exists(list); }, 500));
  // Cancel: the right one of the two buttons at the dialog's bottom.
  const Geometry g = settledPlace(windows(kExitTitle, true).front());
  zolktest::Input().click(g.x + g.w - 50, g.y + g.h - 14);
  EXPECT_TRUE(waitUntil([] { return windows(kExitTitle, false).empty(); }));
  EXPECT_TRUE(running(0));
  EXPECT_TRUE(waitUntil([&] { return fs::exists(list); }));
  EXPECT_EQ(windows(kMainTitle, true).size(), 1u);

  // Again, and Return (the Ok button's key) ends the program.
  const Geometry m = windowPlace(windows(kMainTitle, true).front());
  zolktest::Input().move(m.x + m.w / 2, m.y + m.h / 2);
  zolktest::Input().key("alt+F4");
  ASSERT_TRUE(waitUntil([] { return windows(kExitTitle, true).size() == 1; }));
  const Geometry d = settledPlace(windows(kExitTitle, true).front());
  zolktest::Input().move(d.x + d.w / 2, d.y + d.h / 2);
  zolktest::Input().key("Return");
  EXPECT_EQ(exitOf(0), 0);
}

// The exit dialog has no caption: dragging its background moves it with the pointer, and the
// release leaves it there.
TEST_F(Board, TheExitDialogMovesWithItsBackgroundDragged) {
  ASSERT_FALSE(startBoard().empty());
  zolktest::Input().key("alt+F4");
  ASSERT_TRUE(waitUntil([] { return windows(kExitTitle, true).size() == 1; }));
  const std::string dlg = windows(kExitTitle, true).front();
  const Geometry g = settledPlace(dlg);
  // Beside the label, on the frame that takes no press.
  const int px = g.x + 8, py = g.y + 8;
  zolktest::Input().move(px, py);
  zolktest::Input().press();
  for (int step = 1; step <= 4; ++step)
    zolktest::Input().move(px + 15 * step, py + 10 * step);
  zolktest::Input().release();
  EXPECT_TRUE(waitUntil([&] {
    const Geometry m = windowPlace(dlg);
    return m.x == g.x + 60 && m.y == g.y + 40;
  })) << "the dialog stands at " << windowPlace(dlg).x << "," << windowPlace(dlg).y << ", was at " << g.x << ","
      << g.y;
  zolktest::Input().move(px + 120, py + 80);
  // What must not happen has no event to wait for: the dialog is watched for a while.
  Geometry after = windowPlace(dlg);
  EXPECT_TRUE(zolktest::holdsThroughout(
      [&] {
        after = windowPlace(dlg);
        return after.x == g.x + 60 && after.y == g.y + 40;
      },
      300))
      << "the release ended the move: the dialog stands at " << after.x << "," << after.y;
  EXPECT_TRUE(running(0));
}

TEST_F(Board, WithTheExitDialogOffAltF4EndsAtOnce) {
  ASSERT_FALSE(startBoard({"/exitdlg", "off"}).empty());
  zolktest::Input().key("alt+F4");
  EXPECT_EQ(exitOf(0), 0);
}

TEST_F(Board, TheExitButtonEndsTheProgram) {
  const std::string id = startBoard({"/exitdlg", "off"});
  ASSERT_FALSE(id.empty());
  // "Exit" is the sixth button of the column (two separators above it).
  const Geometry g = windowPlace(id);
  zolktest::Input().click(g.x + 40, g.y + 115);
  EXPECT_EQ(exitOf(0), 0);
}

TEST_F(Board, OpenFileShowsTheFileDialogAndSaveAsItsMenu) {
  const std::string id = startBoard();
  ASSERT_FALSE(id.empty());
  const Geometry g = windowPlace(id);
  zolktest::Input().click(g.x + 40, g.y + 7);
  std::vector<std::string> dialog;
  ASSERT_TRUE(waitUntil([&] { return (dialog = windows("^Open data$", true)).size() == 1; }));
  // Through the X server to the focused dialog: with --window the release would go by the focus
  // the press moved, and the server would repeat Escape into the menu below.
  zolktest::Input().focus(dialog.front());
  zolktest::Input().key("Escape");
  EXPECT_TRUE(waitUntil([] { return windows("^Open data$", true).empty(); }));
  EXPECT_TRUE(running(0));
  // Save As pops its menu up at the button's lower right corner: the one window that was not
  // shown before the click and stands right of and below it, inside the board. Other windows
  // may come and go meanwhile, so a count of the windows does not tell it.
  const std::vector<std::string> before = shownWindows();
  const int clickX = g.x + 40, clickY = g.y + 24;
  zolktest::Input().click(clickX, clickY);
  size_t menus = 0;
  EXPECT_TRUE(waitUntil([&] {
    menus = 0;
    for (const std::string& shown : shownWindows()) {
      if (std::find(before.begin(), before.end(), shown) != before.end()) continue;
      const Geometry at = windowPlace(shown);
      menus += at.w > 0 && at.x > clickX && at.y > clickY && at.x < g.x + g.w && at.y < g.y + g.h;
    }
    return menus == 1;
  })) << menus << " menus";
}

TEST_F(Board, TheBoardIsPaintedInItsColour) {
  const std::string id = startBoard();
  ASSERT_FALSE(id.empty());
  // 1280 x 1024: the main window is 860 x 698; below the buttons the painter's 0x04564C4C.
  const Geometry g = windowPlace(id);
  EXPECT_EQ(g.w, 860);
  EXPECT_EQ(g.h, 698);
  const std::string rgb = zolktest::windowPixels(id, {40, 400, 1, 1});
  ASSERT_EQ(rgb.size(), 3u);
  EXPECT_EQ(static_cast<unsigned char>(rgb[0]), 153);
  EXPECT_EQ(static_cast<unsigned char>(rgb[1]), 153);
  EXPECT_EQ(static_cast<unsigned char>(rgb[2]), 173);
}

TEST_F(Board, LinesHandedOverRunInTheRunningInstance) {
  ASSERT_FALSE(startBoard().empty());
  const size_t keylist = start({"/keylist"});
  EXPECT_EQ(exitOf(keylist), 0);
  EXPECT_TRUE(waitUntil([&] { return fs::exists(dir_ / "program" / "cmdlist.txt"); }));

  const size_t second = start({"/newinstance"});
  EXPECT_TRUE(waitUntil([] { return windows(kSecondTitle, true).size() == 1; }));
  EXPECT_TRUE(fs::exists(dir_ / "program" / "zolk322.log"));
  EXPECT_TRUE(running(second));

  // "exit" ends the running instance without asking.
  const size_t exiting = start({"/exit"});
  EXPECT_EQ(exitOf(exiting), 0);
  EXPECT_EQ(exitOf(0), 0);
  EXPECT_TRUE(windows(kExitTitle, false).empty());
  procs_[second].signal(SIGTERM);
}

// "exit" on the program's own line does nothing, and words after what a command takes open as
// bare names do; a hand-over afterwards runs and leaves the program running.
TEST_F(Board, ExitOnTheOwnLineIsInertAndWordsBeyondACommandsArgumentsOpen) {
  std::vector<std::string> files;
  for (const char* name : {"a.fits", "b.fits", "c.fits"}) {
    const fs::path f = dir_ / name;
    fs::copy_file(fs::path(ZOLK_SOURCE_DIR) / "samples" / "starfield.fits", f);
    files.push_back(f.string());
  }
  const auto opened = [&](const std::string& file) { return hasLine(log(), "Opening file: \"" + file + "\""); };
  ASSERT_FALSE(startBoard({"/exitdlg", "off", "/exit", files[0], "/exitdlg", "off", files[1]}).empty());
  EXPECT_TRUE(waitUntil([&] { return opened(files[0]) && opened(files[1]); })) << "the names after a command";
  EXPECT_EQ(exitOf(start({"/open", files[2]})), 0);
  EXPECT_TRUE(waitUntil([&] { return opened(files[2]); }));
  // The own line's "exit" must not close the window after the hand-over.
  EXPECT_FALSE(waitUntil([&] { return !running(0); }, 2000)) << "the program ended after a hand-over";
  EXPECT_EQ(windows(kMainTitle, true).size(), 1u);
}

// A name holding a quote or a blank opens exactly that file, on the first start and through a
// second start's hand-over: nothing else is opened, not even files named like the pieces a
// quote would cut the name into, which lie beside it and in the instance's folder.
TEST_F(Board, NamesWithQuotesOpenExactlyThatFileOnTheFirstAndASecondStart) {
  const fs::path data = dir_ / "data";
  fs::create_directories(data);
  const fs::path sample = fs::path(ZOLK_SOURCE_DIR) / "samples" / "starfield.fits";
  const std::vector<std::string> names = {"it's.fits", "John's frame.fits", "say \"hi\" there.fits", "q\"uote.fits"};
  for (const std::string& n : names) fs::copy_file(sample, data / n);
  for (const char* decoy : {"it", "s.fits", "John", "s", "frame.fits", "say ", "hi", " there.fits", "q", "uote.fits"})
    fs::copy_file(sample, data / decoy);
  // Every open the program tried, in the order tried.
  const auto opened = [&] {
    std::vector<std::string> got;
    const std::string head = "Opening file: \"";
    for (const std::string& l : log())
      if (l.rfind(head, 0) == 0 && l.size() > head.size()) got.push_back(l.substr(head.size(), l.size() - head.size() - 1));
    return got;
  };
  const auto inputs = [&] {
    const std::vector<std::string> lines = log();
    return std::count(lines.begin(), lines.end(), "Input: \"FITS\".");
  };
  // The instance runs in the folder of the files: a relative piece of a name would be found there.
  const fs::path before = fs::current_path();
  fs::current_path(data);
  std::vector<std::string> first;
  for (const std::string& n : names) first.push_back((data / n).string());
  first[1] = names[1];  // one name relative to the folder
  const std::string id = startBoard(first);
  fs::current_path(before);
  ASSERT_FALSE(id.empty());
  EXPECT_TRUE(waitUntil([&] { return inputs() == 4; })) << ::testing::PrintToString(opened());
  std::vector<std::string> want;
  for (const std::string& n : names) want.push_back((data / n).string());
  std::vector<std::string> got = opened();
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);

  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    const auto n0 = inputs();
    EXPECT_EQ(exitOf(start({(data / n).string()})), 0);
    EXPECT_TRUE(waitUntil([&] { return inputs() == n0 + 1; }));
    // Handed over: the second start made no window of its own.
    EXPECT_TRUE(windows(kSecondTitle, false).empty());
    got = opened();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), (data / n).string());
  }
  // Eight opens in all, each of one of the four names.
  got = opened();
  EXPECT_EQ(got.size(), 8u) << ::testing::PrintToString(got);
  for (const std::string& g : got) EXPECT_NE(std::find(want.begin(), want.end(), g), want.end()) << g;
  EXPECT_EQ(inputs(), 8);
}

// A start on another display does not hand its line to the instance on this one: it runs as the
// first instance of its own display.
TEST_F(Board, ASecondStartOnAnotherDisplayRunsThere) {
  const fs::path file = dir_ / "c.fits";
  fs::copy_file(fs::path(ZOLK_SOURCE_DIR) / "samples" / "starfield.fits", file);
  ASSERT_FALSE(startBoard().empty());
  zolktest::PrivateXvfb other;
  ASSERT_TRUE(other.start(1024, 768)) << "the second Xvfb did not start";
  setenv("DISPLAY", other.display().c_str(), 1);
  const size_t second = start({"/open", file.string()});
  EXPECT_TRUE(waitUntil([] { return windows(kMainTitle, true).size() == 1; })) << "no window on the other display";
  EXPECT_TRUE(running(second));
  setenv("DISPLAY", xvfb_.display().c_str(), 1);
  EXPECT_FALSE(hasLine(log(), "Opening file: \"" + file.string() + "\"")) << "the line reached the other display";
  EXPECT_TRUE(running(0));
  // Both are instance 1, each of its own display: the second writes the next log, not this one.
  EXPECT_TRUE(hasPrefix(log(), "platform: SDL x11, ")) << "the running instance's log was emptied";
  EXPECT_TRUE(waitUntil([&] { return hasLine(log("zolk322.log"), "Opening file: \"" + file.string() + "\""); }));
  procs_[second].kill();
}

}  // namespace
