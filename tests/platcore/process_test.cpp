// Program path and the viewer process: argv without a shell, start, close by id.
#include "plat/core/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "plat/core/limits.h"
#include "support_tmpdir.h"
#include "support_wait.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBoundMs = 10000;  // a bound against hangs, not a timing expectation

class Viewer : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    dir_ = tmp_.path();
  }
  void TearDown() override {
    plat::viewerSetCommand({});
    unsetenv(plat::kViewerEnv);
  }
  static std::string text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Waits until a file written by the viewer appears (with its text, unless it is made empty),
  // and returns its text: the viewer writes it in one go.
  std::string waitFor(const std::string& path, bool empty = false) {
    zolktest::waitUntil([&] { return fs::exists(path) && (empty || !text(path).empty()); }, kBoundMs, 10);
    return text(path);
  }
  zolktest::TempDir tmp_;
  std::string dir_;
};

bool alive(pid_t pid) {
  if (kill(pid, 0) != 0) return false;
  // A zombie is gone for every purpose here.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

TEST(Program, PathAndFolder) {
  std::string path, folder;
  ASSERT_EQ(plat::programPath(path), 1);
  ASSERT_EQ(plat::programFolder(folder), 1);
  EXPECT_EQ(fs::path(path).filename(), "test_platcore");
  EXPECT_EQ(path, fs::canonical("/proc/self/exe").string());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(folder + "test_platcore", path);
}

TEST_F(Viewer, CommandChoice) {
  EXPECT_EQ(plat::viewerCommand(), std::vector<std::string>{"xdg-open"});
  setenv(plat::kViewerEnv, "/usr/bin/mousepad --flag", 1);  // one program path, not split
  EXPECT_EQ(plat::viewerCommand(), std::vector<std::string>{"/usr/bin/mousepad --flag"});
  plat::viewerSetCommand({"/bin/cat", "-n"});
  EXPECT_EQ(plat::viewerCommand(), (std::vector<std::string>{"/bin/cat", "-n"}));
}

TEST_F(Viewer, FileNameReachesTheViewerVerbatimAndCloseEndsIt) {
  std::string out = dir_ + "/args";
  // The script stands for a viewer: it records its argument, then stays open.
  plat::viewerSetCommand({"/bin/sh", "-c", "printf '%s' \"$0\" > '" + out + "'; exec sleep 30"});
  const std::string nasty = dir_ + "/my log; rm -rf $HOME `id` $(id).log";
  plat::Viewer v;
  ASSERT_EQ(plat::viewerStart(v, nasty.c_str()), 1);
  EXPECT_GT(v.pid, 0);
  EXPECT_EQ(waitFor(out), nasty);
  EXPECT_EQ(getpgid(v.pid), v.pid);  // a group of its own
  EXPECT_TRUE(plat::viewerRunning(v));
  pid_t pid = v.pid;
  EXPECT_EQ(plat::viewerClose(v), 1);
  EXPECT_FALSE(alive(pid));
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);  // already reaped
  EXPECT_EQ(v.pid, -1);
  EXPECT_EQ(plat::viewerClose(v), 0);  // nothing left to close
}

TEST_F(Viewer, NameStartingWithDashIsNoOption) {
  std::string out = dir_ + "/args";
  plat::viewerSetCommand({"/bin/sh", "-c", "printf '%s' \"$0\" > '" + out + "'"});
  plat::Viewer v;
  ASSERT_EQ(plat::viewerStart(v, "-rf.log"), 1);
  EXPECT_EQ(waitFor(out), "./-rf.log");
  // it ends by itself and is reaped
  EXPECT_TRUE(zolktest::waitUntil([&] { return !plat::viewerRunning(v); }, kBoundMs, 10));
  EXPECT_EQ(plat::viewerClose(v), 0);
}

// The descriptor limit raised at start is this program's own: the viewer, found along PATH, gets
// the soft limit the program was started with.
TEST_F(Viewer, TheViewerGetsTheDescriptorLimitTheProgramWasGiven) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  if (before.rlim_max != RLIM_INFINITY && before.rlim_max <= 200) GTEST_SKIP() << "the hard limit is 200 or less";
  rlimit given = before;
  given.rlim_cur = 200;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &given), 0);
  EXPECT_GT(plat::descriptorLimitRaise(), 200u);
  EXPECT_EQ(plat::descriptorLimitInherited(), 200u);
  const std::string out = dir_ + "/limit";
  plat::viewerSetCommand({"sh", "-c", "ulimit -Sn > '" + out + "'"});
  plat::Viewer v;
  const int started = plat::viewerStart(v, "/tmp/x.log");
  setrlimit(RLIMIT_NOFILE, &before);
  ASSERT_EQ(started, 1);
  EXPECT_EQ(waitFor(out), "200\n");
  EXPECT_TRUE(zolktest::waitUntil([&] { return !plat::viewerRunning(v); }, kBoundMs, 10));
}

TEST_F(Viewer, StartFailures) {
  plat::Viewer v;
  plat::viewerSetCommand({dir_ + "/no-such-viewer"});
  EXPECT_EQ(plat::viewerStart(v, "/tmp/x.log"), 0);
  EXPECT_EQ(v.pid, -1);
  plat::viewerSetCommand({"/bin/true"});
  EXPECT_EQ(plat::viewerStart(v, ""), 0);
  EXPECT_EQ(plat::viewerStart(v, nullptr), 0);
}

TEST_F(Viewer, StubbornViewerIsKilled) {
  std::string out = dir_ + "/ready";
  // Ignored signals stay ignored across exec: this viewer shrugs off SIGTERM.
  plat::viewerSetCommand({"/bin/sh", "-c", "trap '' TERM; touch '" + out + "'; exec sleep 30"});
  plat::Viewer v;
  ASSERT_EQ(plat::viewerStart(v, "/tmp/x.log"), 1);
  waitFor(out, true);
  pid_t pid = v.pid;
  EXPECT_EQ(plat::viewerClose(v), 1);
  EXPECT_FALSE(alive(pid));
}

TEST_F(Viewer, LauncherThatExitsLeavesItsProgramToClose) {
  // Orphans come back to this process, as they would to a session's reaper.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  std::string out = dir_ + "/child";
  plat::viewerSetCommand({"/bin/sh", "-c", "sleep 30 & echo $! > '" + out + "'"});
  plat::Viewer v;
  ASSERT_EQ(plat::viewerStart(v, "/tmp/x.log"), 1);
  std::string text = waitFor(out);
  ASSERT_FALSE(text.empty());
  pid_t child = pid_t(std::stol(text));
  EXPECT_TRUE(zolktest::waitUntil([&] { return !alive(v.pid); }, kBoundMs, 10));
  EXPECT_TRUE(plat::viewerRunning(v));  // the launcher is gone, its program is not
  EXPECT_TRUE(alive(child));
  EXPECT_EQ(plat::viewerClose(v), 1);
  EXPECT_FALSE(alive(child));
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

}  // namespace
