// The end-to-end fixture of the draw-area tests: zolk32 copied into a private folder (its log
// lands beside it) and started under a private Xvfb with SDL's x11 driver; screenshots of the
// root window, peer scripts that judge them, zolktest::Input for the keys and the mouse.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <source_location>
#include <sstream>
#include <string>
#include <vector>

#include "support_input.h"
#include "support_launch.h"
#include "support_run.h"
#include "support_tmpdir.h"
#include "support_wait.h"
#include "support_xvfb.h"

namespace areatest {

namespace fs = std::filesystem;

constexpr int kWaitMs = 120000;  // a bound against hangs, not a timing expectation

// A place in a window (window coordinates).
struct Spot {
  int x, y;
};

class ProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.start(1280, 1024)) << "Xvfb did not start";
    setenv("DISPLAY", xvfb_.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const fs::path run = fs::path(dir_.path()) / "run";
    fs::create_directories(run);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    // A log or key list that can't be beside the program stays in the test's folder.
    setenv("XDG_STATE_HOME", (fs::path(dir_.path()) / "state").c_str(), 1);
    const fs::path folder = fs::path(dir_.path()) / "program";
    fs::create_directories(folder);
    program_ = folder / "zolk32";
    std::error_code ec;
    fs::copy_file(ZOLK_ZOLK32, program_, ec);
    ASSERT_FALSE(ec) << ec.message();
  }
  void TearDown() override {
    stop();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_STATE_HOME");
  }

  // A start of the program with the words, its output to /dev/null and its standard error to
  // the file when one is given (else /dev/null).
  zolktest::Launched launch(const std::vector<std::string>& args, const std::string& errors = "") {
    std::vector<std::string> all{program_.string()};
    all.insert(all.end(), args.begin(), args.end());
    zolktest::LaunchOptions o;
    o.out = zolktest::Stream::null();
    o.err = errors.empty() ? zolktest::Stream::null() : zolktest::Stream::file(errors);
    return zolktest::Launched(all, o);
  }
  // A second start run to its end: its exit code, -1 when it did not start or exit normally.
  int secondStart(const std::vector<std::string>& args, const std::string& errors = "") {
    return launch(args, errors).wait(-1);
  }
  void start(const std::vector<std::string>& args) {
    stop();
    std::error_code ec;
    fs::remove(log(), ec);
    proc_ = launch(args);
    ASSERT_GT(proc_.pid(), 0);
  }
  void stop() { proc_.kill(); }
  bool alive() { return proc_.running(); }
  fs::path log() const { return program_.parent_path() / "zolk32.log"; }
  std::string logText() const {
    std::ifstream in(log());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool waitLog(const std::string& part, std::source_location where = std::source_location::current()) {
    return zolktest::waitUntil([&] { return logText().find(part) != std::string::npos; }, kWaitMs, 200, where);
  }
  // Polls done() while the program runs, until it holds or ms pass; its last answer.
  bool waitFor(const std::function<bool()>& done, int ms = kWaitMs, int pauseMs = 200,
               std::source_location where = std::source_location::current()) {
    bool held = false;
    zolktest::waitUntil([&] { return (held = done()) || !alive(); }, ms, pauseMs, where);
    return held;
  }

  // A screenshot of the whole screen (the same name each time unless one is given).
  std::string shot(const std::string& name = "shot.png") {
    const std::string png = dir_.file(name);
    return zolktest::screenShot(png, xvfb_.display()) ? png : "";
  }
  // A file's bytes (a screenshot's), empty when it cannot be read.
  static std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // A screenshot once the screen has stopped changing (two alike pauseMs apart) and `also`,
  // when given, takes it; kept (ZOLK_KEEP_SHOTS).
  std::string settledShot(const std::string& name, int pauseMs = 700,
                          const std::function<bool(const std::string& png)>& also = nullptr) {
    const std::string png = dir_.file(name);
    zolktest::settled([&] { return alive() ? bytesOf(shot(name)) : std::string(); },
                      [&](const std::string& now) { return !alive() || (!now.empty() && (!also || also(png))); },
                      kWaitMs / 4, pauseMs);
    keep(name);
    return png;
  }
  // Copies a screenshot of the test's folder to the folder ZOLK_KEEP_SHOTS names, if any.
  void keep(const std::string& name) {
    if (const char* to = std::getenv("ZOLK_KEEP_SHOTS")) {
      std::error_code ec;
      fs::copy_file(dir_.file(name), fs::path(to) / name, fs::copy_options::overwrite_existing, ec);
    }
  }
  // What a peer script says about the arguments: its first line.
  static std::string ask(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv{ZOLK_PYTHON, script};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string said = zolktest::spawnCapture(argv);
    return said.substr(0, said.find('\n'));
  }
  static std::string script() { return std::string(ZOLK_SOURCE_DIR) + "/tests/area/view_shot.py"; }
  // Where the board window stands on the screen; w is 0 while it does not show.
  static zolktest::ScreenBox boardPlace() { return zolktest::windowPlace(zolktest::shownWindow("^ZOLK LAB")); }
  // What the canvas script says of a part of a screenshot given in board window coordinates,
  // read at the board's place.
  static std::string onBoard(const std::string& png, const char* mode, const zolktest::ScreenBox& part) {
    const zolktest::ScreenBox board = boardPlace();
    if (png.empty() || board.w == 0) return "";
    return ask(script(), {png, mode, std::to_string(board.x + part.x), std::to_string(board.y + part.y),
                          std::to_string(part.w), std::to_string(part.h)});
  }
  // The bitmap of a file's first data set as zprobe makes it: its samples, the display range
  // the input cell chose, the default function and palette, 8-bit output.
  struct Picture {
    std::string rgb;
    int width = 0, height = 0;
  };
  static std::string valueOf(const std::string& text, const std::string& key) {
    for (const auto& line : zolktest::splitLines(text))
      if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
  }
  Picture expected(const std::string& file, const std::string& name) {
    Picture p;
    int rc = -1;
    const std::string opened = zolktest::zprobe({"open", file}, &rc);
    EXPECT_EQ(rc, 0) << opened;
    p.width = std::atoi(valueOf(opened, "0.sizex").c_str());
    p.height = std::atoi(valueOf(opened, "0.sizey").c_str());
    const std::string low = valueOf(opened, "0.low"), high = valueOf(opened, "0.high");
    const std::string f64 = dir_.file(name + ".f64");
    p.rgb = dir_.file(name + ".rgb");
    const std::string dumped = zolktest::zprobe({"dump", file, f64}, &rc);
    EXPECT_EQ(rc, 0) << dumped;
    const std::string made =
        zolktest::zprobe({"bitmap", "--range", low, high, "--func", "0", "--palette", "Grey", "--bits", "8",
                          "--texture16", "0", f64, std::to_string(p.width), std::to_string(p.height), p.rgb},
                         &rc);
    EXPECT_EQ(rc, 0) << made;
    return p;
  }
  // Where the picture lies in a screenshot: "match X Y", else "nomatch".
  std::string findIn(const std::string& png, const Picture& p) {
    int rc = -1;
    return zolktest::spawnCapture({ZOLK_PYTHON, script(), png, p.rgb, std::to_string(p.width), std::to_string(p.height)},
                                  &rc);
  }
  // Waits until the picture is on the screen; the last answer of the search otherwise.
  std::string waitShown(const Picture& p, int ms = kWaitMs) {
    std::string said;
    waitFor(
        [&] {
          const std::string png = shot();
          if (!png.empty()) said = findIn(png, p);
          return said.rfind("match ", 0) == 0;
        },
        ms, 300);
    return said;
  }

  // The number of colours in the canvas of a screenshot (above the pages under it).
  int colours(const std::string& png) {
    const std::string said = onBoard(png, "--colours", {130, 40, 700, 560});
    const size_t at = said.find(' ');
    return at == std::string::npos ? -1 : std::atoi(said.c_str() + at + 1);
  }
  // Waits until the canvas shows a picture (many grey levels) or, with `picture` false, only
  // its background.
  bool canvasColours(bool picture) {
    return waitFor(
        [&] {
          const std::string png = shot();
          const int n = png.empty() ? -1 : colours(png);
          return picture ? n > 50 : n == 1;
        },
        kWaitMs, 300);
  }
  // What differs from the canvas background above and left of the lens in the screenshot, as
  // "box X0 Y0 X1 Y1" in screen coordinates.
  static std::string boxIn(const std::string& png) { return onBoard(png, "--box", {130, 40, 560, 400}); }
  std::string box() { return boxIn(shot()); }
  bool waitBox(const std::string& want) {
    return waitFor([&] { return box() == want; }, kWaitMs / 4);
  }

  // The keyboard and the mouse of the private display.
  zolktest::Input input() const { return zolktest::Input(xvfb_.display()); }
  // xdotool with the arguments; false when it failed.
  bool xdo(const std::vector<std::string>& args) const { return input().xdo(args); }
  // The pointer to a point, in two moves so that the last one is a move within the window.
  bool pointTo(int x, int y) { return input().move(x - 3, y - 3) && input().move(x, y); }
  // The same, returning once the server has the pointer there: the pointer's input before it
  // (moves, clicks) has then gone to the program, ahead of a key sent straight to a window,
  // which would otherwise overtake it.
  bool pointToSynced(int x, int y) { return input().move(x - 3, y - 3) && input().move(x, y, "", true); }
  // The pointer onto the board's column below its pages (no widget there) and F10: the view
  // neutral, the cross-hair in the middle of the gliph, on a picture smaller than the gliph, so
  // that the canvas shows the picture alone.
  bool neutralView() {
    const zolktest::ScreenBox board = boardPlace();
    return board.w > 0 && pointTo(board.x + 50, board.y + 400) && input().key("F10");
  }
  // FITS pictures made by astropy (make_fits.py beside this file): "--grid ROWSxCOLS" and pairs
  // of a file and a numpy expression over the grid's x and y; the peer's words when it failed.
  static testing::AssertionResult makeFits(const std::vector<std::string>& args) {
    std::vector<std::string> argv{ZOLK_PYTHON, std::string(ZOLK_SOURCE_DIR) + "/tests/area/make_fits.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    int rc = -1;
    const std::string said = zolktest::spawnCapture(argv, &rc);
    return rc == 0 ? testing::AssertionSuccess() : testing::AssertionFailure() << said;
  }
  // A 120 x 90 FITS picture made by astropy: small enough that its box stays in the canvas.
  std::string smallPicture() {
    const std::string file = dir_.file("small.fits");
    const testing::AssertionResult made = makeFits({"--grid", "90x120", file, "((x*7+y*13)%251).astype(np.int16)"});
    EXPECT_TRUE(made);
    return made ? file : "";
  }
  // Waits until the picture's box on the screen has the size asked; its box then, in box4.
  bool boxOfSize(int w, int h, int box4[4]) {
    return waitFor(
        [&] {
          const std::string b = box();
          return std::sscanf(b.c_str(), "box %d %d %d %d", &box4[0], &box4[1], &box4[2], &box4[3]) == 4 &&
                 box4[2] - box4[0] + 1 == w && box4[3] - box4[1] + 1 == h;
        },
        kWaitMs / 4);
  }

  // A press, a drag in steps and a release.
  bool drag(int ax, int ay, int bx, int by, int steps = 10) { return input().drag(ax, ay, bx, by, steps); }
  // Off the board window's widgets: a hovered widget looks different.
  static constexpr Spot kBoardAside{500, 690};
  // A click in a window, and the pointer then moved aside.
  void click(const std::string& win, Spot s) {
    input().click(s.x, s.y, win);
    input().move(kBoardAside.x, kBoardAside.y, win);
  }
  // A number typed into an edit field over its old text (the click puts the caret in, select-all
  // takes the old text), then Enter. Its signs and points go by their key names.
  void type(const std::string& win, Spot field, const std::string& digits) {
    click(win, field);
    std::vector<std::string> keys{"ctrl+a"};
    for (char c : digits) keys.push_back(c == '-' ? "minus" : c == '.' ? "period" : std::string(1, c));
    keys.push_back("Return");
    input().keys(keys, zolktest::toWindow(win));
  }
  // A click at a point of the screen (what it changes is waited for by the caller).
  bool click(int x, int y) { return input().click(x, y); }
  // The first mapped window whose name matches, with its place, once it shows while the
  // program runs; w is 0 when it did not.
  zolktest::ScreenBox waitWindow(const std::string& name, int ms = kWaitMs / 4, std::string* id = nullptr,
                                 std::source_location where = std::source_location::current()) {
    std::string found;
    zolktest::ScreenBox place;
    waitFor(
        [&] {
          found = zolktest::shownWindow(name);
          place = zolktest::windowPlace(found);
          return place.w > 0;
        },
        ms, 200, where);
    if (id) *id = found;
    return place;
  }
  // The board's window id, focused.
  std::string boardWindow() {
    const std::vector<std::string> boards = input().windows("ZOLK LAB", false);
    if (boards.empty() || !input().focus(boards.front())) return "";
    return boards.front();
  }

  zolktest::TempDir dir_;
  zolktest::PrivateXvfb xvfb_;
  fs::path program_;
  zolktest::Launched proc_;  // the program start() started
};

}  // namespace areatest
