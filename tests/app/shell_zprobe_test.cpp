// zprobe cmd: a line through the program's command tables. The probe runs from a folder of
// its own, so its log and the command list land there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support_app.h"
#include "support_run.h"

namespace {

namespace fs = std::filesystem;

using apptest::placeProgram;
using apptest::readFile;
using apptest::runProgram;
using zolktest::splitLines;

class ShellZprobe : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = runtime_.path();
    probe_ = placeProgram(ZOLK_ZPROBE, dir_ / "bin");
    ASSERT_FALSE(probe_.empty());
  }
  apptest::RuntimeDir runtime_;
  fs::path dir_, probe_;
};

TEST_F(ShellZprobe, KeylistWritesTheDocumentedCommandList) {
  int rc = -1;
  const auto out = splitLines(runProgram(probe_, {"cmd", "/keylist"}, &rc));
  EXPECT_EQ(rc, 0);
  EXPECT_NE(std::find(out.begin(), out.end(), "call=Print cmd list (cmdlist.txt)"), out.end());
  EXPECT_NE(std::find(out.begin(), out.end(), "result=1"), out.end());
  const std::string got = readFile(dir_ / "bin" / "cmdlist.txt");
  const std::string want = readFile(fs::path(ZOLK_SOURCE_DIR) / "tests/fixtures/cmdlist_golden.txt");
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(got, want);
}

TEST_F(ShellZprobe, AnOpenWithoutArgumentsIsLoggedInTheProbesOwnLog) {
  int rc = -1;
  const auto out = splitLines(runProgram(probe_, {"cmd", "/open"}, &rc));
  EXPECT_EQ(rc, 0);
  const fs::path log = dir_ / "bin" / "zprobe.log";
  EXPECT_NE(std::find(out.begin(), out.end(), "log=" + log.string()), out.end());
  EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const std::string& l) { return l.rfind("call=", 0) == 0; }), 0);
  const auto lines = splitLines(readFile(log));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Line 1 error: empty arg: cmd [Open (file) [opt.]]:\tcount args -1 Any"),
            lines.end());
}

TEST_F(ShellZprobe, HandlersGetTheArgumentsInRunOrder) {
  int rc = -1;
  const auto out =
      splitLines(runProgram(probe_, {"cmd", "data/a.fits", "/exitdlg", "off", "/o", "/tmp/m 31.fits"}, &rc));
  EXPECT_EQ(rc, 0);
  // The switch runs before the bare file that precedes it on the command line, "off" reaches its
  // handler as int 0, and words counts the five words after "cmd".
  const std::vector<std::string> want = {
      "instance=1",
      "log=" + (dir_ / "bin" / "zprobe.log").string(),
      "words=5",
      "call=Disable/enable exit dialog", "args=1", "arg1=int:0", "result=1",
      "call=Open (file)", "args=1", "arg1=string:data/a.fits", "result=0",
      "call=Open (file) [opt.]", "args=1", "arg1=string:/tmp/m 31.fits", "result=0",
      "quit=0", "exitdialog=0", "raise=0", "close=0",
  };
  // The whole output is compared, so any extra, missing or reordered line fails.
  EXPECT_EQ(out, want);
}

}  // namespace
