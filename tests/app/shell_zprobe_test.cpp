// zprobe cmd: a line through the program's command tables. The probe runs from a folder of
// its own, so its log and the command list land there.
#include <gtest/gtest.h>

#include "support_run.h"
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

using zolktest::splitLines;

// A program placed in a folder: linked when the file system allows it, else copied.
fs::path placeProgram(const fs::path& program, const fs::path& folder) {
  const fs::path target = folder / program.filename();
  std::error_code ec;
  fs::create_hard_link(program, target, ec);
  if (ec) fs::copy_file(program, target, ec);
  return ec ? fs::path() : target;
}

// Runs a program with arguments (no shell); its standard output, exit code into rc.
std::string run(const fs::path& program, const std::vector<std::string>& args, int* rc) {
  std::vector<std::string> all{program.string()};
  all.insert(all.end(), args.begin(), args.end());
  return zolktest::spawnCapture(all, rc);
}

class ShellZprobe : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zolk_zprobe_cmd_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directory(dir_ / "bin");
    fs::create_directory(dir_ / "run");
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    probe_ = placeProgram(ZOLK_ZPROBE, dir_ / "bin");
    ASSERT_FALSE(probe_.empty());
  }
  void TearDown() override {
    unsetenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_, probe_;
};

TEST_F(ShellZprobe, KeylistWritesTheDocumentedCommandList) {
  int rc = -1;
  const auto out = splitLines(run(probe_, {"cmd", "/keylist"}, &rc));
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
  const auto out = splitLines(run(probe_, {"cmd", "/open"}, &rc));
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
  const auto out = splitLines(run(probe_, {"cmd", "data/a.fits", "/exitdlg", "off", "/o", "/tmp/m 31.fits"}, &rc));
  EXPECT_EQ(rc, 0);
  const std::vector<std::string> want = {
      "instance=1",
      "log=" + (dir_ / "bin" / "zprobe.log").string(),
      "line=data/a.fits /exitdlg off /o \"/tmp/m 31.fits\"",
      "call=Disable/enable exit dialog", "args=1", "arg1=int:0", "result=1",
      "call=Open (file)", "args=1", "arg1=string:data/a.fits", "result=0",
      "call=Open (file) [opt.]", "args=1", "arg1=string:/tmp/m 31.fits", "result=0",
      "quit=0", "exitdialog=0", "raise=0", "close=0",
  };
  EXPECT_EQ(out, want);
}

}  // namespace
