// gwdemo under a private Xvfb (SDL's x11 driver, asserted): start and stop with the log's
// OpenGL reports, key words typed with xdotool, and a screenshot of a painted window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support_demo.h"
#include "support_input.h"
#include "support_run.h"
#include "support_tmpdir.h"
#include "support_xvfb.h"

namespace {

// A peer script beside this file.
std::string peer(const char* name) { return (std::filesystem::path(ZOLK_SOURCE_DIR) / "tests" / "gw" / name).string(); }

// gwdemo with the arguments.
class Demo : public gwtest::DemoProcess {
 public:
  // Prepends the gwdemo binary so callers pass only its arguments; withProgram is static because
  // it runs before the base class is built.
  explicit Demo(std::vector<std::string> args) : DemoProcess(withProgram(std::move(args))) {}

 private:
  static std::vector<std::string> withProgram(std::vector<std::string> args) {
    std::vector<std::string> argv{std::string(ZOLK_GWDEMO)};
    for (std::string& a : args) argv.push_back(std::move(a));
    return argv;
  }
};

// Returns the file's lines without newlines; a file that cannot be opened gives an empty vector.
std::vector<std::string> fileLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// rfind from position 0 matches only at the start, so this counts lines beginning with prefix.
size_t countPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

class GwDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own 800x600 server; DISPLAY and SDL_VIDEODRIVER are set before any demo
    // starts so it runs there with SDL's x11 driver.
    ASSERT_TRUE(xvfb_.start(800, 600)) << "Xvfb did not start";
    setenv("DISPLAY", xvfb_.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  // Only SDL_VIDEODRIVER is removed; DISPLAY keeps this test's server until the next SetUp
  // replaces it.
  void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }
  zolktest::PrivateXvfb xvfb_;
  zolktest::TempDir dir_;
};

TEST_F(GwDemo, OpensAWindowAndStopsWithTheOpenGLReportsLoggedOnce) {
  const std::string log = dir_.file("gwdemo.log");
  // --quit-after ends the run by itself, so the test waits for exit=0 instead of stopping the
  // demo.
  Demo demo({"--log", log, "--open", "300x200", "--quit-after", "1000"});
  EXPECT_EQ(demo.line(), "driver=x11");
  EXPECT_TRUE(demo.until("exit=0"));
  EXPECT_EQ(demo.wait(), 0);
  const auto lines = fileLines(log);
  // Each OpenGL report must appear exactly once, so a repeated initialisation or repeated logging
  // fails here.
  EXPECT_EQ(countPrefix(lines, "OpenGL: "), 1u);
  EXPECT_EQ(countPrefix(lines, "PixelFormat: AlphaBits="), 1u);
  EXPECT_EQ(countPrefix(lines, "Video accelerated: [none] (Generic Video)"), 1u);
}

TEST_F(GwDemo, KeysTypedOverTheWindowGiveTheirKeyWords) {
  // The window is placed at +50+50, so the pointer at (150,150) lands inside its 300x200 area.
  Demo demo({"--log", dir_.file("gwdemo.log"), "--keys", "--open", "300x200+50+50", "--quit-after", "20000"});
  EXPECT_EQ(demo.line(), "driver=x11");
  ASSERT_TRUE(demo.until("ready=1"));
  // Keys go to the window under the pointer: shown, and the pointer put on it by the server.
  ASSERT_TRUE(gwtest::waitDemoShown());
  ASSERT_TRUE(zolktest::movePointer(150, 150));
  ASSERT_TRUE(zolktest::Input().keys({"shift+a", "F5", "Delete", "a"}, zolktest::spacedBy(50)));
  std::vector<std::string> keys;
  // Stops at five key lines or at an empty line, skipping every other line.
  for (std::string l = demo.line(); !l.empty() && keys.size() < 5; l = demo.line())
    if (l.rfind("key=", 0) == 0) keys.push_back(l.substr(4));
  // Five words for four keys: the Shift press gives its own word 0x10000 with no character, and
  // Delete carries 127.
  const std::vector<std::string> want{"0x10000 0", "0x10041 'A'", "0x500 0", "0x401800 127", "0x41 'a'"};
  EXPECT_EQ(keys, want);
}

TEST_F(GwDemo, AScreenshotShowsThePaintedWindowAndItsChild) {
  const std::string png = dir_.file("shot.png");
  Demo demo({"--log", dir_.file("gwdemo.log"), "--open", "300x200", "--color", "0x04564C4C", "--child",
             "100x80+20+20", "--color", "0x04622020", "--screenshot", png, "--quit-after", "1500"});
  EXPECT_TRUE(demo.until("screenshot=" + png + " ok=1"));
  EXPECT_TRUE(demo.until("exit=0"));
  EXPECT_EQ(demo.wait(), 0);
  int rc = -1;
  const std::string out = zolktest::spawnCapture(
      {ZOLK_PYTHON, peer("png_pixels.py"), png, "150,150", "60,50"}, &rc);
  ASSERT_EQ(rc, 0) << out;
  // The base colour 0x04564C4C: (76,76,86) of 127; the child's 0x04622020: (32,32,98).
  EXPECT_EQ(out, "(300, 200) (153, 153, 173) (64, 64, 197)\n");
}

TEST_F(GwDemo, AChildMaximisedInItsParentNamesItselfInTheParentsTitle) {
  Demo demo({"--log", dir_.file("gwdemo.log"), "--open", "300x200", "--title", "P", "--child", "100x80+20+20",
             "--title", "C", "--maximize-child", "--quit-after", "1500"});
  EXPECT_EQ(demo.line(), "driver=x11");
  // until skips any lines before the bracketed title; the very next line must then give the
  // parent's title alone.
  EXPECT_TRUE(demo.until("title=P - [C]"));
  EXPECT_EQ(demo.line(), "title=P");
  EXPECT_TRUE(demo.until("exit=0"));
  EXPECT_EQ(demo.wait(), 0);
}

TEST_F(GwDemo, TheDemoScriptDrawsAPanelOfEveryClass) {
  const std::string png = dir_.file("demo.png");
  Demo demo({"--log", dir_.file("gwdemo.log"), "--script", std::string(ZOLK_SOURCE_DIR) + "/tools/gwdemo/demo.gwd",
             "--screenshot", png, "--quit-after", "1500"});
  EXPECT_EQ(demo.line(), "driver=x11");
  // demo.gwd must yield 104 widgets before the screenshot is taken.
  EXPECT_TRUE(demo.until("widgets=104"));
  EXPECT_TRUE(demo.until("screenshot=" + png + " ok=1"));
  EXPECT_TRUE(demo.until("exit=0"));
  EXPECT_EQ(demo.wait(), 0);
  // Any printed line starting with script-error fails the test and is shown.
  for (const std::string& l : demo.lines()) EXPECT_EQ(l.rfind("script-error", 0), std::string::npos) << l;
  int rc = -1;
  const std::string out =
      zolktest::spawnCapture({ZOLK_PYTHON, peer("demo_shot.py"), png}, &rc);
  ASSERT_EQ(rc, 0) << out;
  int w = 0, h = 0, r = 0, g = 0, b = 0, red = 0, colours = 0;
  // Parses width, height, one background pixel, a red count and a colour count; all seven fields
  // must be read.
  ASSERT_EQ(std::sscanf(out.c_str(), "%d %d (%d, %d, %d) %d %d", &w, &h, &r, &g, &b, &red, &colours), 7) << out;
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  // The painter's colour 0x04564C4C where no widget stands.
  EXPECT_EQ(r, 153);
  EXPECT_EQ(g, 153);
  EXPECT_EQ(b, 173);
  // Four corner points for each of the eight raised frames.
  EXPECT_EQ(red, 32);
  // A colour count above 100 is required of the whole screenshot.
  EXPECT_GT(colours, 100);
}

TEST_F(GwDemo, AScriptLineItCannotReadIsReported) {
  const std::string script = dir_.file("bad.gwd");
  std::FILE* f = std::fopen(script.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("window 200 100\nwidget 0x24 40 14 \"ok\"\nwidget 0x24 forty 14\n", f);
  std::fclose(f);
  Demo demo({"--log", dir_.file("gwdemo.log"), "--script", script, "--quit-after", "500"});
  EXPECT_TRUE(demo.until("widgets=1"));
  EXPECT_EQ(demo.line(), "script-error=line 3: widget 0x24 forty 14");
  EXPECT_TRUE(demo.until("exit=0"));
  EXPECT_EQ(demo.wait(), 0);
}

}  // namespace
