// zolk32 on a machine shared with other users, under a private Xvfb: a link that somebody put
// at the name of the command list, every name of /tmp that instances once met in taken by another
// user, an XDG_RUNTIME_DIR that names no folder, a cache folder that can't be used, a socket name
// held by something else, a runtime folder too long for a socket address, and two spellings of
// one display. One instance stays one instance: a second start hands its line over and "/exit"
// ends the first; where that can't be had, the start says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The names of /tmp where instances without XDG_RUNTIME_DIR met on the display, which another
// user could make first; removed before and after the test: they lie in the machine's /tmp.
class OldTmpNames {
 public:
  explicit OldTmpNames(const std::string& display) {
    const std::string base =
        "/tmp/" + std::string(plat::kInstanceName) + "-" + std::to_string(geteuid()) + "@" + display;
    for (int n = 1; n <= 16; ++n) names_.push_back(n == 1 ? base : base + "+" + std::to_string(n));
    clear();
  }
  ~OldTmpNames() { clear(); }
  const std::vector<std::string>& all() const { return names_; }

 private:
  void clear() {
    std::error_code ec;
    for (const std::string& n : names_) fs::remove_all(n, ec);
  }
  std::vector<std::string> names_;
};

// Where instances meet in a home folder's cache on the display.
std::string cacheMeeting(const std::string& home, const std::string& display) {
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  return home + "/.cache/zolk32/" + plat::kInstanceName + "-" + host + "@" + display;
}

void expectPrivateFolder(const std::string& path) {
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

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

// Without XDG_RUNTIME_DIR, another user who made every name of /tmp that instances once met in
// (folders, a file, a link, a FIFO) turns nothing off: instances meet in the user's cache folder,
// and a second start hands its line over.
TEST(SharedMachine, NamesAnotherUserMadeInTmpTurnSingleInstanceNothingOff) {
  zolktest::OtherUser other;
  std::string why;
  if (!zolktest::otherUser(&other, &why, "names of /tmp taken by another user")) GTEST_SKIP() << why;
  zolktest::RunningBoard board;
  ASSERT_TRUE(board.startDisplay());
  const OldTmpNames names(board.display());
  const std::string home = board.folder().file("home");
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  for (size_t i = 0; i < names.all().size(); ++i) {
    const std::string& n = names.all()[i];
    switch (i % 4) {
      case 0:
        ASSERT_EQ(mkdir(n.c_str(), 0777), 0);
        ASSERT_EQ(chmod(n.c_str(), 0777), 0);
        break;
      case 1:
        std::ofstream(n) << "taken";
        break;
      case 2:
        ASSERT_EQ(symlink(home.c_str(), n.c_str()), 0);
        break;
      case 3:
        ASSERT_EQ(mkfifo(n.c_str(), 0666), 0);
        break;
    }
    ASSERT_EQ(lchown(n.c_str(), other.uid, other.gid), 0);
  }
  const std::string meeting = cacheMeeting(home, board.display());
  board.useRuntime("", meeting);
  board.useHome(home);
  ASSERT_TRUE(board.start(ZOLK_ZOLK32)) << "the program did not serve: " << board.errors();
  expectPrivateFolder(meeting);
  expectPrivateFolder(fs::path(meeting).parent_path());
  EXPECT_EQ(board.errors(), "");
  for (const std::string& l : board.log()) EXPECT_EQ(l.find("runtime folder"), std::string::npos) << l;
  handsOverAndExits(board);
}

// XDG_RUNTIME_DIR names a folder that is not there (a session that never made it, or took it
// away): instances meet in the user's cache folder, as without it, the log says why, and a
// second start hands its line over.
TEST(SharedMachine, ARuntimeDirThatIsMissingFallsBackToTheCacheFolder) {
  zolktest::RunningBoard board;
  ASSERT_TRUE(board.startDisplay());
  const std::string gone = board.folder().file("gone"), home = board.folder().file("home");
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  const std::string meeting = cacheMeeting(home, board.display());
  board.useRuntime(gone, meeting);
  board.useHome(home);
  ASSERT_TRUE(board.start(ZOLK_ZOLK32)) << "the program did not serve: " << board.errors();
  expectPrivateFolder(meeting);
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_TRUE(board.logHas("**runtime folder: \"" + gone + "\" (XDG_RUNTIME_DIR) is passed over: it is missing"))
      << readText(board.folder().file("program/zolk32.log"));
  EXPECT_EQ(board.errors(), "");
  handsOverAndExits(board);
}

// Where no runtime folder can be had (no XDG_RUNTIME_DIR, and the program's folder in the cache
// open to others), single instance is off and the start says why in one line, on standard
// error and in the log.
TEST(SharedMachine, WithoutARuntimeFolderItCanUseTheStartSaysWhyInOneLine) {
  zolktest::RunningBoard board;
  ASSERT_TRUE(board.startDisplay());
  const std::string home = board.folder().file("home"), own = home + "/.cache/zolk32";
  fs::create_directories(own);
  fs::permissions(own, fs::perms::all);
  board.useRuntime("", cacheMeeting(home, board.display()));
  board.useHome(home);
  ASSERT_TRUE(board.launch(ZOLK_ZOLK32));
  const std::string said = "single instance is off: no runtime folder of this user's own: \"" + own +
                           "\" is passed over: others may write in it";
  EXPECT_TRUE(waitUntil([&] { return board.logHas("***" + said) || !board.running(); }))
      << readText(board.folder().file("program/zolk32.log"));
  EXPECT_EQ(board.errors(), "zolk32: " + said + "\n");
  EXPECT_TRUE(fs::is_empty(own));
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

// ":N" and "unix:N" (with a screen or without) are one X display: a second start under either
// spelling hands its line to the instance that runs on it, and no second window opens.
TEST(SharedMachine, TwoSpellingsOfOneDisplayMakeOneInstance) {
  zolktest::RunningBoard board;
  ASSERT_TRUE(board.start(ZOLK_ZOLK32)) << "the program did not come up: " << board.errors();
  ASSERT_EQ(board.display().rfind(':', 0), 0u);
  for (const std::string& spelling : {"unix" + board.display(), "unix" + board.display() + ".0"}) {
    SCOPED_TRACE(spelling);
    const std::string file = board.folder().file("small" + std::to_string(spelling.size()) + ".fits");
    ASSERT_TRUE(zolktest::writeSmallFits(file));
    const auto before = board.log();
    const size_t opened = size_t(std::count(before.begin(), before.end(), "Input: \"FITS\"."));
    setenv("DISPLAY", spelling.c_str(), 1);
    const auto second = board.secondStart({"/open", file}, kWaitMs);
    setenv("DISPLAY", board.display().c_str(), 1);
    EXPECT_EQ(second.code, 0) << second.errors;
    EXPECT_TRUE(waitUntil([&] {
      const auto log = board.log();
      return size_t(std::count(log.begin(), log.end(), "Input: \"FITS\".")) == opened + 1;
    })) << "the running instance did not open it";
  }
  EXPECT_EQ(board.secondStart({"/exit"}, kWaitMs).code, 0);
  EXPECT_EQ(board.exitCode(kWaitMs), 0);
}
