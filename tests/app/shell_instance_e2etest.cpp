// zolk32 as a process without a display: alone, as a second start that hands its line to a
// running instance, and after the running instance was killed. The running instance here is
// `zprobe serve`: it holds an instance slot and serves the hand-over for a main window of the
// platform's null back-end, running each line through __CmdCopyDataCall. The real board is
// tested under Xvfb in board_e2etest.cpp.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support_app.h"
#include "support_launch.h"
#include "support_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 20000;  // a bound against hangs, not a timing expectation

using apptest::fileLines;
using apptest::hasLine;
using apptest::hasPrefix;
using apptest::placeProgram;

// The probe's instance with its standard output piped to the test.
zolktest::Launched spawn(const fs::path& program, const std::vector<std::string>& args) {
  std::vector<std::string> all{program.string()};
  all.insert(all.end(), args.begin(), args.end());
  zolktest::LaunchOptions o;
  o.out = zolktest::Stream::pipe();
  return zolktest::Launched(all, o);
}

// The next line of the child's output; empty after its end or the bound.
std::string nextLine(zolktest::Launched& c) { return c.line(kWaitMs); }

// Lines up to and including the first that starts with `last`.
std::vector<std::string> linesUntil(zolktest::Launched& c, const std::string& last) {
  std::vector<std::string> out;
  for (;;) {
    std::string l = nextLine(c);
    if (l.empty()) return out;
    out.push_back(l);
    if (l.rfind(last, 0) == 0) return out;
  }
}

int waitExit(zolktest::Launched& c) { return c.wait(-1); }

int runToEnd(const fs::path& program, const std::vector<std::string>& args) {
  int rc = -1;
  apptest::runProgram(program, args, &rc);
  return rc;
}

// Sends raw bytes to the socket as a peer would and returns the answer byte (-1 none, -2 no
// connection).
int rawExchange(const std::string& path, const std::string& bytes) {
  const int fd = zolktest::socketPeer(path, bytes);
  if (fd < 0) return -2;
  shutdown(fd, SHUT_WR);
  unsigned char answer;
  const ssize_t n = recv(fd, &answer, 1, 0);
  close(fd);
  return n == 1 ? answer : -1;
}

std::string frame(const char tag[4], uint32_t length, const std::string& body) {
  std::string f(tag, 4);
  for (int i = 0; i < 4; ++i) f += static_cast<char>((length >> (8 * i)) & 0xFF);
  return f + body;
}

class ShellInstances : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = runtime_.path();
    zolk_ = placeProgram(ZOLK_ZOLK32, dir_ / "program");
    probe_ = placeProgram(ZOLK_ZPROBE, dir_ / "probe");
    ASSERT_FALSE(zolk_.empty());
    ASSERT_FALSE(probe_.empty());
    socket_ = (dir_ / "run" / "ZolkCommonSharedData" / "handover").string();
  }
  void TearDown() override {
    first_.kill();
  }
  // The running instance, serving.
  void startFirst(const std::vector<std::string>& options = {}) {
    std::vector<std::string> args{"serve"};
    args.insert(args.end(), options.begin(), options.end());
    first_ = spawn(probe_, args);
    ASSERT_GT(first_.pid(), 0);
    ASSERT_EQ(nextLine(first_), "instance=1");
    ASSERT_EQ(nextLine(first_), "serving=1");
  }
  fs::path log(const char* name) const { return dir_ / "program" / name; }
  apptest::RuntimeDir runtime_;
  apptest::NoDisplay noDisplay_;  // a full start finds no display
  fs::path dir_, zolk_, probe_;
  std::string socket_;
  zolktest::Launched first_;
};

TEST_F(ShellInstances, AloneWithoutADisplayTheProgramLogsTheProcessorAndFails) {
  int rc = -1;
  const std::string err = zolktest::runCapture("'" + zolk_.string() + "' 2>&1 >/dev/null", &rc);
  EXPECT_EQ(rc, 1);
  // One line on standard error for whoever started it, besides the log.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("no display"), std::string::npos) << err;
  const auto lines = fileLines(log("zolk32.log"));
  EXPECT_TRUE(hasPrefix(lines, "Vendor Name: "));
  EXPECT_TRUE(hasLine(lines, "Support for SSE2: Y"));
  EXPECT_TRUE(hasLine(lines, "***Can`t init GUI"));
  // Without a board the command line is not run.
  EXPECT_EQ(runToEnd(zolk_, {"/keylist"}), 1);
  EXPECT_FALSE(fs::exists(dir_ / "program" / "cmdlist.txt"));
}
// A line longer than a hand-over carries never reaches the running instance: the second start
// says so, not that the instance refused it, and ends with a failure status.
TEST_F(ShellInstances, ALineTooLongToHandOverIsNotReportedAsRefused) {
  startFirst();
  const std::string word(70000, 'w');
  int rc = -1;
  const std::string err = zolktest::runCapture("'" + zolk_.string() + "' /open " + word + " 2>&1 >/dev/null", &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_NE(err.find("longer than the 65535 bytes a running instance takes"), std::string::npos) << err;
  EXPECT_EQ(err.find("refused"), std::string::npos) << err;
}

TEST_F(ShellInstances, ASecondStartHandsItsLineOverAndEnds) {
  startFirst();

  EXPECT_EQ(runToEnd(zolk_, {"/exitdlg", "off"}), 0);
  auto got = linesUntil(first_, "close=");
  EXPECT_TRUE(hasLine(got, "call=Disable/enable exit dialog")) << ::testing::PrintToString(got);
  EXPECT_TRUE(hasLine(got, "arg1=int:0"));
  EXPECT_TRUE(hasLine(got, "handover=1"));
  EXPECT_TRUE(hasLine(got, "exitdialog=0"));
  const auto second = fileLines(log("zolk322.log"));
  EXPECT_FALSE(hasLine(second, "***Can`t init GUI"));  // it handed over instead of starting
  EXPECT_FALSE(hasPrefix(second, "Vendor Name: "));

  // Words with blanks arrive as one argument; the running instance comes to the front.
  const std::string data = (dir_ / "m 31.fits").string();
  std::ofstream(data) << "x";
  EXPECT_EQ(runToEnd(zolk_, {"/open", data}), 0);
  got = linesUntil(first_, "close=");
  EXPECT_TRUE(hasLine(got, "call=Open (file) [opt.]")) << ::testing::PrintToString(got);
  EXPECT_TRUE(hasLine(got, "arg1=string:" + data));
  EXPECT_TRUE(hasLine(got, "front=1"));

  // A plain second start asks the running instance to come to the front.
  EXPECT_EQ(runToEnd(zolk_, {}), 0);
  got = linesUntil(first_, "close=");
  EXPECT_TRUE(hasLine(got, "handover=1")) << ::testing::PrintToString(got);
  EXPECT_TRUE(hasLine(got, "front=1"));
  EXPECT_FALSE(hasPrefix(got, "call="));

  // "newinstance" makes a full instance: the running one hears nothing of it.
  EXPECT_EQ(runToEnd(zolk_, {"/newinst", "/exitdlg", "on"}), 1);
  EXPECT_TRUE(hasLine(fileLines(log("zolk322.log")), "***Can`t init GUI"));

  // Frames the receiver must not take: another tag, a wrong length.
  const std::string text("/exitdlg on", 11);
  EXPECT_EQ(rawExchange(socket_, frame("DMC1", 12, text + '\0')), 0);
  EXPECT_EQ(rawExchange(socket_, frame("DMC0", 13, text + '\0')), 0);
  EXPECT_EQ(rawExchange(socket_, frame("DMC0", 11, text + '\0')), 0);
  EXPECT_EQ(rawExchange(socket_, frame("DMC0", 12, text + '\0')), 1);
  got = linesUntil(first_, "close=");
  EXPECT_TRUE(hasLine(got, "call=Disable/enable exit dialog")) << ::testing::PrintToString(got);
  EXPECT_TRUE(hasLine(got, "exitdialog=1"));
  EXPECT_EQ(std::count(got.begin(), got.end(), "handover=1"), 1);  // only the good frame ran

  // "exit" closes the running instance's main window, and it ends.
  EXPECT_EQ(runToEnd(zolk_, {"/exit"}), 0);
  got = linesUntil(first_, "closed");
  EXPECT_TRUE(hasLine(got, "call=Exit")) << ::testing::PrintToString(got);
  EXPECT_TRUE(hasLine(got, "closed"));
  EXPECT_EQ(waitExit(first_), 0);
}

TEST_F(ShellInstances, AFrameFromAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv";
  startFirst();
  const fs::path folder = dir_ / "run" / "ZolkCommonSharedData";
  // Let the other user reach the socket, so that the server's own check is what refuses it.
  ASSERT_EQ(chmod(dir_.c_str(), 0711), 0);
  ASSERT_EQ(chmod((dir_ / "run").c_str(), 0711), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0711), 0);
  ASSERT_EQ(chmod(socket_.c_str(), 0777), 0);
  // The peer runs as another user: it gets its own readable copy of the script.
  const fs::path script = dir_ / "handover_send.py";
  fs::copy_file(fs::path(ZOLK_SOURCE_DIR) / "tests/plat/handover_send.py", script);
  chmod(script.c_str(), 0644);
  const std::string answer = zolktest::spawnCapture({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                                     "--clear-groups", ZOLK_PYTHON, script.string(), socket_,
                                                     "/exitdlg off"});
  EXPECT_EQ(answer, "0\n");
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
  // The next line the instance runs is this user's.
  EXPECT_EQ(runToEnd(zolk_, {"/exitdlg", "on"}), 0);
  const auto got = linesUntil(first_, "close=");
  EXPECT_TRUE(hasLine(got, "arg1=int:1")) << ::testing::PrintToString(got);
  EXPECT_FALSE(hasLine(got, "arg1=int:0"));
}

TEST_F(ShellInstances, ARefusedLineIsLoggedAndTheStartFails) {
  startFirst({"--refuse"});
  int rc = -1;
  // Whoever started it learns it on standard error, not only from the log.
  const std::string err = zolktest::runCapture("'" + zolk_.string() + "' /exitdlg off 2>&1 >/dev/null", &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(err, "zolk32: the running instance refused the command line\n");
  EXPECT_EQ(nextLine(first_), "handover=refused");
  EXPECT_TRUE(hasLine(fileLines(log("zolk322.log")), "***can`t send cmd"));
}

TEST_F(ShellInstances, AfterTheFirstIsKilledANewStartIsInstanceOne) {
  startFirst();
  ASSERT_TRUE(first_.signal(SIGKILL));
  waitExit(first_);
  EXPECT_EQ(runToEnd(zolk_, {"/exitdlg", "off"}), 1);
  EXPECT_TRUE(hasLine(fileLines(log("zolk32.log")), "***Can`t init GUI"));
  EXPECT_FALSE(fs::exists(log("zolk322.log")));
}

}  // namespace
