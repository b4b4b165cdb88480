// zolk32 where it cannot make its board window: a private Xvfb with an 8-bit screen (no 24-bit
// TrueColor visual, no GLX), a display that is not there, and a good display with too few
// descriptors or too little address space left. Each start ends with status 1 and says why on
// standard error and in the log: the display named and what it lacks, not a missing display, or
// the limit that is spent. A start ended by a signal fails the test: the start's background threads (the GL
// driver's load, the fonts' warm-up) once ran on while exit destroyed what they used.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support_app.h"
#include "support_launch.h"
#include "support_tmpdir.h"
#include "support_xvfb.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 60000;  // a bound against hangs, not a timing expectation
constexpr int kStarts = 3;      // a few starts each: the crash came at some starts only

const std::string kNoConfig =
    "it offers no visual or OpenGL configuration of the kind asked (8-bit red, green and blue, double-buffered, "
    "OpenGL 2.1): its screen, 8 bits deep, has no TrueColor visual of 24 bits; its X server has no GLX extension (";

}  // namespace

TEST(NoWindow, AStartThatCannotMakeItsWindowNamesTheDisplayAndWhatItLacksAndEndsWithStatusOne) {
  zolktest::PrivateXvfb xvfb;
  ASSERT_TRUE(xvfb.start(1280, 1024, 8)) << "Xvfb did not start";
  zolktest::TempDir dir;
  const fs::path run = fs::path(dir.path()) / "run";
  fs::create_directories(run);
  const fs::path program = apptest::placeProgram(ZOLK_ZOLK32, fs::path(dir.path()) / "program");
  ASSERT_FALSE(program.empty());

  // A display number no server of these tests is given (-displayfd takes the lowest free ones).
  const std::string absent = ":4242";
  struct Case {
    std::string display;
    const char* driver;  // SDL_VIDEODRIVER, null: left to SDL
    std::string said;    // the line on standard error (SDL's own words may follow in brackets)
    bool glConfig;       // the toolkit's line for a format that cannot be found is logged
  };
  const Case cases[] = {
      {xvfb.display(), "x11", "zolk32: cannot open the board window on the display " + xvfb.display() + ": " + kNoConfig,
       true},
      {xvfb.display(), nullptr,
       "zolk32: cannot open the board window on the display " + xvfb.display() + ": " + kNoConfig, true},
      {absent, nullptr,
       "zolk32: cannot open the board window: the display " + absent + " cannot be opened (SDL took its offscreen driver)",
       false},
  };
  for (const Case& c : cases) {
    for (int n = 0; n < kStarts; ++n) {
      SCOPED_TRACE(c.display + " " + (c.driver ? c.driver : "(SDL's choice)") + " start " + std::to_string(n + 1));
      zolktest::LaunchOptions o;
      o.onlyEnv = true;
      o.env = {{"PATH", "/usr/bin:/bin"},
               {"HOME", dir.path()},
               {"DISPLAY", c.display},
               {"XDG_RUNTIME_DIR", run.string()},
               {"GSETTINGS_BACKEND", "memory"},
               {"NO_AT_BRIDGE", "1"}};
      if (c.driver) o.env.emplace_back("SDL_VIDEODRIVER", c.driver);
      o.out = zolktest::Stream::null();
      const std::string errors = dir.file("stderr.txt");
      o.err = zolktest::Stream::file(errors);
      zolktest::Launched p({program.string()}, o);
      ASSERT_TRUE(p.started());
      EXPECT_EQ(p.wait(kWaitMs), 1) << "wait status " << p.status() << (p.killedBy(SIGSEGV) ? " (SIGSEGV)" : "");
      const std::string said = apptest::readFile(errors);
      EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
      const auto log = apptest::fileLines(program.parent_path() / "zolk32.log");
      EXPECT_TRUE(apptest::hasLine(log, "***Can`t init GUI"));
      EXPECT_TRUE(apptest::hasLine(log, said.substr(0, said.size() - 1))) << "the log has the same line";
      EXPECT_EQ(apptest::hasLine(log, "ChoosePixelFormat() failed:  Cannot find a suitable pixel format."), c.glConfig);
    }
  }
}

// Under prlimit with a few descriptors or little address space, what goes wrong first differs
// from start to start (SDL's X driver, its fallback, the GL visual, the driver's load), so each
// limit is tried a few times; every start names the limit with its value and what a start needs, never a missing display or a
// display that lacks something.
TEST(NoWindow, AStartShortOfDescriptorsOrAddressSpaceNamesTheLimit) {
  zolktest::PrivateXvfb xvfb;
  ASSERT_TRUE(xvfb.start(1280, 1024)) << "Xvfb did not start";
  zolktest::TempDir dir;
  const fs::path run = fs::path(dir.path()) / "run";
  fs::create_directories(run);
  fs::permissions(run, fs::perms::owner_all);
  const fs::path program = apptest::placeProgram(ZOLK_ZOLK32, fs::path(dir.path()) / "program");
  ASSERT_FALSE(program.empty());
  const std::string board = "zolk32: cannot open the board window on the display " + xvfb.display() + ": ";
  struct Case {
    const char* limit;  // prlimit's word
    std::string said;   // the start of the line
    const char* needs;
  };
  const Case cases[] = {
      {"--nofile=7", board + "the limit of open files is nearly spent (ulimit -n 7, ",
       "free); a start with its display needs at least 16"},
      {"--nofile=8", board + "the limit of open files is nearly spent (ulimit -n 8, ",
       "free); a start with its display needs at least 16"},
      {"--nofile=9", board + "the limit of open files is nearly spent (ulimit -n 9, ",
       "free); a start with its display needs at least 16"},
      {"--as=307200000", board + "the address-space limit is nearly spent (ulimit -v 300000, ",
       " kB free); a start with its display and OpenGL needs at least 400000 kB"},
      {"--as=348160000", board + "the address-space limit is nearly spent (ulimit -v 340000, ",
       " kB free); a start with its display and OpenGL needs at least 400000 kB"},
  };
  for (size_t n = 0; n < size_t(kStarts) * std::size(cases); ++n) {
    const Case& c = cases[n % std::size(cases)];
    SCOPED_TRACE(std::string(c.limit) + " start " + std::to_string(n / std::size(cases) + 1));
    zolktest::LaunchOptions o;
    o.onlyEnv = true;
    o.env = {{"PATH", "/usr/bin:/bin"},
             {"HOME", dir.path()},
             {"DISPLAY", xvfb.display()},
             {"XDG_RUNTIME_DIR", run.string()},
             {"GSETTINGS_BACKEND", "memory"},
             {"NO_AT_BRIDGE", "1"}};
    o.out = zolktest::Stream::null();
    const std::string errors = dir.file("stderr.txt");
    o.err = zolktest::Stream::file(errors);
    zolktest::Launched p({"/usr/bin/prlimit", c.limit, "--", program.string()}, o);
    ASSERT_TRUE(p.started());
    EXPECT_EQ(p.wait(kWaitMs), 1) << "wait status " << p.status() << (p.killedBy(SIGSEGV) ? " (SIGSEGV)" : "");
    // The GL driver may say its own lines before; the program's is one line of its own. A
    // library's thread may have begun a line of its own just before (fontconfig writes its
    // "Fontconfig error: " apart from the rest): the program's line is taken from where it begins.
    std::string said;
    for (const std::string& l : apptest::fileLines(errors))
      if (const size_t at = l.find("zolk32: cannot open the board window"); at != std::string::npos)
        said += l.substr(at);
    EXPECT_EQ(said.rfind(c.said, 0), 0u) << apptest::readFile(errors);
    EXPECT_NE(said.find(c.needs, c.said.size()), std::string::npos) << said;
    const auto log = apptest::fileLines(program.parent_path() / "zolk32.log");
    EXPECT_TRUE(apptest::hasLine(log, said))
        << "the log has the same line; log:\n" << apptest::readFile(program.parent_path() / "zolk32.log")
        << "standard error:\n" << apptest::readFile(errors);
  }
}
