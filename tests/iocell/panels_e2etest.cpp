// The I/O cell's panel in the real program under a private Xvfb (SDL's x11 driver, asserted
// through the log): a raw file opened from the command line, its "IO Options" window opened
// from the board's button, and clicks and typing on its pages, judged by the pixels of the
// widgets they touch.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support_run.h"
#include "support_tmpdir.h"
#include "support_xvfb.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 20000;  // a bound against hangs, not a timing expectation
const std::string kMainTitle = "^ZOLK LAB \\(Test only, v\\. 0\\.35b\\) $";
const std::string kPanelTitle = "^IO Options$";

// Places in the board window and the panel's window (window coordinates).
struct Spot {
  int x, y;
};
struct Box {
  int x, y, w, h;
};
constexpr Spot kOptionsButton{40, 158};
constexpr Spot kAside{315, 525};
constexpr Spot kTabOutput{55, 7};
constexpr Spot kTabGlobal{100, 7};
constexpr Box kIn16Bit{48, 80, 40, 12};
constexpr Box kInNumbers{4, 118, 200, 180};  // Data Max: down to Blocks:
constexpr Box kInByteswap{4, 96, 56, 12};
constexpr Spot kInAxisX{70, 185};
constexpr Box kInStatus{4, 358, 120, 14};
constexpr Box kOut64Ieee{229, 190, 40, 12};
constexpr Box kOutUnsigned{68, 205, 58, 12};
constexpr Box kGlobalDosUnix{206, 126, 66, 12};

bool waitFor(const std::function<bool()>& done, int ms = kWaitMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

std::string xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return zolktest::spawnCapture(argv);
}

std::string windowOf(const std::string& name) {
  const auto found = zolktest::splitLines(xdotool({"search", "--onlyvisible", "--name", name}));
  return found.empty() ? std::string() : found.front();
}

Spot centre(const Box& b) { return Spot{b.x + b.w / 2, b.y + b.h / 2}; }

class Panels : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.start(1280, 1024)) << "Xvfb did not start";
    setenv("DISPLAY", xvfb_.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const fs::path runtime = fs::path(dir_.path()) / "run";
    fs::create_directories(runtime);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // The program writes its log beside itself: a private link of it.
    program_ = fs::path(dir_.path()) / "program" / "zolk32";
    fs::create_directories(program_.parent_path());
    std::error_code ec;
    fs::create_hard_link(ZOLK_ZOLK32, program_, ec);
    if (ec) fs::copy_file(ZOLK_ZOLK32, program_, ec);
    ASSERT_FALSE(ec) << "zolk32 is not built";
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
  }
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string p = dir_.file(name);
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // Starts the program with the file and opens the panel's window from the board: its id.
  std::string openPanel(const std::string& path) {
    std::string prog = program_.string(), arg = path;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environ) != 0) return {};
    std::string board;
    if (!waitFor([&] { return !(board = windowOf(kMainTitle)).empty() && hasLog("Input: \"Binary\"."); })) return {};
    std::string panel;
    // The board may still be laying itself out: click until the window comes.
    waitFor([&] {
      click(board, kOptionsButton);
      return waitFor([&] { return !(panel = windowOf(kPanelTitle)).empty(); }, 1000);
    });
    // The first click into a window activates it, which redraws it: one on an empty place.
    if (!panel.empty()) click(panel, kAside);
    return panel;
  }
  bool hasLog(const std::string& line) const {
    std::ifstream in(program_.parent_path() / "zolk32.log");
    for (std::string l; std::getline(in, l);)
      if (l == line) return true;
    return false;
  }
  std::vector<std::string> log() const {
    std::ifstream in(program_.parent_path() / "zolk32.log");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // A click, and the pointer then moved off the widgets (a hovered widget looks different).
  static void click(const std::string& win, Spot s) {
    xdotool({"mousemove", "--window", win, std::to_string(s.x), std::to_string(s.y), "click", "1"});
    xdotool({"mousemove", "--window", win, std::to_string(kAside.x), std::to_string(kAside.y)});
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  // The RGB bytes of a box of the window, once the program has drawn it: on a loaded machine a
  // redraw can land late, so the box is read until two reads agree.
  std::string pixels(const std::string& win, const Box& b) {
    std::string last = grab(win, b);
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      std::string now = grab(win, b);
      if (now == last) return now;
      last = std::move(now);
    }
    return last;
  }
  std::string grab(const std::string& win, const Box& b) {
    const std::string out = dir_.file("box.rgb");
    fs::remove(out);
    // The box is read from the screen at the window's place: an image of the window itself is
    // refused while the window is being laid out again ("Resource temporarily unavailable").
    for (int attempt = 0; attempt < 20; ++attempt) {
      int x = -1, y = -1;
      for (const std::string& l : zolktest::splitLines(xdotool({"getwindowgeometry", "--shell", win}))) {
        if (l.rfind("X=", 0) == 0) x = std::atoi(l.c_str() + 2);
        if (l.rfind("Y=", 0) == 0) y = std::atoi(l.c_str() + 2);
      }
      const std::string at = std::to_string(b.w) + "x" + std::to_string(b.h) + "+" + std::to_string(x + b.x) + "+" +
                             std::to_string(y + b.y);
      if (x >= 0 && y >= 0)
        zolktest::spawnCapture(
            {"/usr/bin/import", "-window", "root", "-crop", at, "+repage", "-depth", "8", "rgb:" + out});
      std::ifstream in(out, std::ios::binary);
      std::string rgb(std::istreambuf_iterator<char>(in), {});
      if (!rgb.empty()) return rgb;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ADD_FAILURE() << "no image of window " << win;
    return {};
  }
  // Whether the box holds the status line's error colour (red well above green and blue).
  bool reddish(const std::string& rgb) {
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
      const int r = static_cast<unsigned char>(rgb[i]), g = static_cast<unsigned char>(rgb[i + 1]),
                b = static_cast<unsigned char>(rgb[i + 2]);
      if (r > g + 60 && r > b + 60) return true;
    }
    return false;
  }

  zolktest::PrivateXvfb xvfb_;
  zolktest::TempDir dir_;
  fs::path program_;
  pid_t pid_ = -1;
};

TEST_F(Panels, InputPageOnSixteenBitData) {
  const std::string panel = openPanel(file("w.dat", std::string(131072, '\0')));
  ASSERT_FALSE(panel.empty());
  bool x11 = false;
  for (const std::string& l : log()) x11 = x11 || l.rfind("platform: SDL x11, ", 0) == 0;
  EXPECT_TRUE(x11) << "the x11 driver was not the one in use";
  // "16 Bit" on 16-bit data keeps the button pressed and reads nothing. (A clicked button
  // keeps the focus, which it shows: it is compared with itself after a second click.)
  const std::string numbers = pixels(panel, kInNumbers);
  ASSERT_EQ(numbers.size(), static_cast<size_t>(kInNumbers.w * kInNumbers.h * 3));
  const size_t lines = log().size();
  click(panel, centre(kIn16Bit));
  const std::string once = pixels(panel, kIn16Bit);
  click(panel, centre(kIn16Bit));
  EXPECT_TRUE(pixels(panel, kIn16Bit) == once);
  EXPECT_TRUE(pixels(panel, kInNumbers) == numbers);
  EXPECT_EQ(log().size(), lines);
  // 0 in "Axis X:" shows "Bad value" in the status line's error colour.
  EXPECT_FALSE(reddish(pixels(panel, kInStatus)));
  click(panel, kInAxisX);
  xdotool({"key", "--window", panel, "End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "0", "Return"});
  EXPECT_TRUE(waitFor([&] { return reddish(pixels(panel, kInStatus)); }, 5000));
}

TEST_F(Panels, ByteswapOnEightBitDataStaysReleased) {
  file("b.%dat", "  16  16\n  0  0\n  BITPIX=8\n");
  const std::string panel = openPanel(file("b.dat", std::string(256, '\x02')));
  ASSERT_FALSE(panel.empty());
  // A clicked button keeps the focus, which it shows: the look after one click is compared with
  // the look after a second, and a pressed button would differ.
  click(panel, centre(kInByteswap));
  const std::string once = pixels(panel, kInByteswap);
  click(panel, centre(kInByteswap));
  EXPECT_TRUE(pixels(panel, kInByteswap) == once);
}

TEST_F(Panels, OutputSixtyFourIeeeSwitchesUnsignedOff) {
  const std::string panel = openPanel(file("w.dat", std::string(131072, '\0')));
  ASSERT_FALSE(panel.empty());
  click(panel, kTabOutput);
  // The data are judged unsigned: the output type starts unsigned.
  const std::string pressed = pixels(panel, kOutUnsigned);
  click(panel, centre(kOut64Ieee));
  const std::string off = pixels(panel, kOutUnsigned);
  EXPECT_TRUE(off != pressed);
  // Switched off: a click changes nothing.
  click(panel, centre(kOutUnsigned));
  EXPECT_TRUE(pixels(panel, kOutUnsigned) == off);
}

TEST_F(Panels, GlobalDosUnixButtonCycles) {
  const std::string panel = openPanel(file("w.dat", std::string(131072, '\0')));
  ASSERT_FALSE(panel.empty());
  click(panel, kTabGlobal);
  // "DOS", "UNIX", "As input" and round again (a clicked button keeps the focus, which it
  // shows: the first round is compared with the second).
  std::vector<std::string> seen;
  for (int i = 0; i < 6; ++i) {
    click(panel, centre(kGlobalDosUnix));
    seen.push_back(pixels(panel, kGlobalDosUnix));
  }
  EXPECT_TRUE(seen[0] != seen[1]);
  EXPECT_TRUE(seen[1] != seen[2]);
  EXPECT_TRUE(seen[0] != seen[2]);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(seen[i] == seen[i + 3]) << i;
}

}  // namespace
