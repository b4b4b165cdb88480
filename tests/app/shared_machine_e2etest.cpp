// zolk32 on a machine shared with other users, under a private Xvfb: a link that somebody put
// at the name of the command list, a runtime folder name that another user took first in
// /tmp, an XDG_RUNTIME_DIR that names no folder, every such name taken, a socket name held by
// something else, and a runtime folder too long for a socket address. One instance stays one
// instance: a second start hands its line over and "/exit" ends the first; where that can't be
// had, the start says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plat/instance.h"
#include "support_board.h"
#include "support_users.h"
#include "support_wait.h"
#include "support_xvfb.h"

namespace {

namespace fs = std::filesystem;
using zolktest::waitUntil;

constexpr int kWaitMs = 60000;  // a bound against hangs, not a timing expectation
const std::string kMainTitle = "^ZOLK LAB \\(Test only, v\\. 0\\.35b\\) $";

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names of the runtime folder without XDG_RUNTIME_DIR on the display (first, then the
// others in the order they are tried), removed before and after the test: they lie in the
// machine's /tmp.
class FallbackNames {
 public:
  explicit FallbackNames(const std::string& display) {
    const std::string base =
        "/tmp/" + std::string(plat::kInstanceName) + "-" + std::to_string(geteuid()) + "@" + display;
    for (int n = 1; n <= plat::kInstanceFolderNames; ++n)
      names_.push_back(n == 1 ? base : base + plat::kInstanceFolderMore + std::to_string(n));
    clear();
  }
  ~FallbackNames() { clear(); }
  const std::string& operator[](size_t i) const { return names_[i]; }
  const std::vector<std::string>& all() const { return names_; }

 private:
  void clear() {
    std::error_code ec;
    for (const std::string& n : names_) fs::remove_all(n, ec);
  }
  std::vector<std::string> names_;
};

// The hand-over as a user sees it: a second start with a file opens it in the running
// instance and ends with 0, and "zolk32 /exit" ends the running instance.
void handsOverAndExits(zolktest::RunningBoard& board) {
  const std::string file = board.folder().file("small.fits");
  ASSERT_TRUE(zolktest::writeSmallFits(file));
  const auto second = board.secondStart({"/open", file}, kWaitMs);
  EXPECT_EQ(second.code, 0) << second.errors;
  EXPECT_TRUE(waitUntil([&] { return board.logHas("Input: \"FITS\"."); })) << "the running instance did not open it";
  const auto exit = board.secondStart({"/exit"}, kWaitMs);
  EXPECT_EQ(exit.code, 0) << exit.errors;
  EXPECT_EQ(board.exitCode(kWaitMs), 0);
}

}  // namespace

// "/keylist" writes cmdlist.txt beside the program, and never through a link at that name: the
// file the link leads to keeps its text, the list is written in the user's state folder instead,
// and the status line says where and why.
TEST(SharedMachine, TheCommandListIsNeverWrittenThroughALinkAtItsName) {
  zolktest::RunningBoard board;
  ASSERT_TRUE(board.start(ZOLK_ZOLK32)) << "the program did not come up: " << board.errors();
  const std::string victim = board.folder().file("victim.txt");
  const std::string list = board.folder().file("program/cmdlist.txt");
  const std::string elsewhere = board.folder().file("state/zolk32/cmdlist.txt");
  std::ofstream(victim) << "somebody's file";
  ASSERT_EQ(symlink(victim.c_str(), list.c_str()), 0);
  std::string main;
  ASSERT_TRUE(waitUntil([&] { return !(main = zolktest::shownWindow(kMainTitle)).empty(); }));
  ASSERT_EQ(board.handOver("/keylist"), 1);
  EXPECT_TRUE(waitUntil([&] {
    return board.logHas("the key list is \"" + elsewhere + "\" (\"" + list + "\": a link there is not followed)");
  }));
  EXPECT_TRUE(waitUntil([&] { return readText(elsewhere).rfind("KEY LIST:\n", 0) == 0; }));
  EXPECT_EQ(readText(victim), "somebody's file");
  struct stat st;
  ASSERT_EQ(lstat(list.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // Without the link the list is written beside the program.
  ASSERT_EQ(unlink(list.c_str()), 0);
  ASSERT_EQ(board.handOver("/keylist"), 1);
  EXPECT_TRUE(waitUntil([&] { return readText(list).rfind("KEY LIST:\n", 0) == 0; }));
}

// Without XDG_RUNTIME_DIR, another user who made the runtime folder's name in /tmp first does
// not turn single instance off: the next name, this user's own and private, is where instances
// meet, and the log says which name was passed over.
TEST(SharedMachine, ARuntimeFolderNameAnotherUserTookIsPassedOver) {
  zolktest::OtherUser other;
  std::string why;
  if (!zolktest::otherUser(&other, &why, "a runtime folder name taken by another user")) GTEST_SKIP() << why;
  zolktest::RunningBoard board;
  ASSERT_TRUE(board.startDisplay());
  const FallbackNames names(board.display());
  ASSERT_EQ(mkdir(names[0].c_str(), 0700), 0);
  ASSERT_EQ(chmod(names[0].c_str(), 0777), 0);
  ASSERT_EQ(chown(names[0].c_str(), other.uid, other.gid), 0);
  board.useRuntime("", names[1]);
  ASSERT_TRUE(board.start(ZOLK_ZOLK32)) << "the program did not serve: " << board.errors();
  struct stat st;
  ASSERT_EQ(lstat(names[1].c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(board.logHas("**runtime folder: \"" + names[0] + "\" is passed over: it is user " +
                           zolktest::kOtherUser + "'s"));
  EXPECT_EQ(board.errors(), "");
  handsOverAndExits(board);
}

// XDG_RUNTIME_DIR names a folder that is not there (a session that never made it, or took it
// away): instances meet in their private folder of /tmp, as without it, the log says why, and a
// second start hands its line over.
TEST(SharedMachine, ARuntimeDirThatIsMissingFallsBackToTheFolderOfTmp) {
  zolktest::RunningBoard board;
  ASSERT_TRUE(board.startDisplay());
  const FallbackNames names(board.display());
  const std::string gone = board.folder().file("gone");
  board.useRuntime(gone, names[0]);
  ASSERT_TRUE(board.start(ZOLK_ZOLK32)) << "the program did not serve: " << board.errors();
  struct stat st;
  ASSERT_EQ(lstat(names[0].c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_TRUE(board.logHas("**runtime folder: \"" + gone + "\" (XDG_RUNTIME_DIR) is passed over: it is missing"))
      << readText(board.folder().file("program/zolk32.log"));
  EXPECT_EQ(board.errors(), "");
  handsOverAndExits(board);
}

// Where no runtime folder can be had, single instance is off and the start says why, on
// standard error and in the log.
TEST(SharedMachine, WithEveryRuntimeFolderNameTakenTheStartSaysWhy) {
  zolktest::RunningBoard board;
  ASSERT_TRUE(board.startDisplay());
  const FallbackNames names(board.display());
  for (const std::string& n : names.all()) std::ofstream(n) << "taken";
  board.useRuntime("", names[0]);
  ASSERT_TRUE(board.launch(ZOLK_ZOLK32));
  const std::string said = "single instance is off: no runtime folder of this user's own: \"" + names[0] +
                           "\" is passed over: it is not a folder; ";
  EXPECT_TRUE(waitUntil([&] {
    for (const std::string& l : board.log())
      if (l.rfind("***" + said, 0) == 0) return true;
    return !board.running();
  })) << readText(board.folder().file("program/zolk32.log"));
  EXPECT_EQ(board.errors().rfind("zolk32: " + said, 0), 0u) << board.errors();
  EXPECT_NE(board.errors().find("\"" + names.all().back() + "\" is passed over"), std::string::npos);
}

// An instance whose socket name something else holds can't serve the hand-over: a second start
// would open a window of its own, so it says why.
TEST(SharedMachine, AnInstanceThatCannotServeTheHandOverSaysWhy) {
  zolktest::RunningBoard board;
  ASSERT_TRUE(board.startDisplay());
  const std::string meeting = board.folder().file("run/" + zolktest::instanceFolderName(board.display()));
  fs::create_directories(meeting);
  fs::permissions(meeting, fs::perms::owner_all);
  std::ofstream(meeting + "/handover") << "not a socket";
  ASSERT_TRUE(board.launch(ZOLK_ZOLK32));
  const std::string said = "single instance is off: the hand-over to this instance can`t be served: something else "
                           "has the socket's name: File exists";
  EXPECT_TRUE(waitUntil([&] { return board.logHas("***" + said) || !board.running(); }))
      << readText(board.folder().file("program/zolk32.log"));
  EXPECT_EQ(board.errors(), "zolk32: " + said + "\n");
  EXPECT_EQ(readText(meeting + "/handover"), "not a socket");
}

// A runtime folder whose socket path is longer than a socket address holds.
TEST(SharedMachine, ALongRuntimeFolderStillHandsOver) {
  zolktest::RunningBoard board;
  ASSERT_TRUE(board.startDisplay());
  std::string runtime = board.folder().file("run-");
  runtime += std::string(100 - runtime.size(), 'r');
  fs::create_directories(runtime);
  const std::string meeting = runtime + "/" + zolktest::instanceFolderName(board.display());
  board.useRuntime(runtime, meeting);
  ASSERT_TRUE(board.start(ZOLK_ZOLK32)) << "the program did not serve: " << board.errors();
  EXPECT_EQ(board.errors(), "");
  handsOverAndExits(board);
}
