// Where zolk32 keeps its log and its key list, under a private Xvfb: run from a sticky folder that
// another account shares (its 0666 zolk32.log and cmdlist.txt left there), and installed in a
// folder its user may not write (run as the second account). The other account's files keep their
// text and mode, the user's log is kept where it can be and the "L" button opens that one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support_input.h"
#include "support_launch.h"
#include "support_tmpdir.h"
#include "support_users.h"
#include "support_wait.h"
#include "support_xvfb.h"

namespace {

namespace fs = std::filesystem;
using zolktest::waitUntil;

constexpr int kWaitMs = 60000;  // a bound against hangs, not a timing expectation
const std::string kMainTitle = "^ZOLK LAB \\(Test only, v\\. 0\\.35b\\) $";
constexpr const char* kOthersText = "zolkother's own\n";

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool hasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Whether the log says the x11 driver is the one in use.
bool onX11(const std::string& log) { return ("\n" + log).find("\nplatform: SDL x11, ") != std::string::npos; }

class KeptFiles : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.start(1280, 1024)) << "Xvfb did not start";
    setenv("DISPLAY", xvfb_.display().c_str(), 1);
    // The second account passes through the test's folder to the program and the viewer in it.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    viewer_ = dir_.file("viewer_record.sh");
    fs::copy_file(std::string(ZOLK_SOURCE_DIR) + "/tests/app/viewer_record.sh", viewer_);
    ASSERT_EQ(chmod(viewer_.c_str(), 0755), 0);
  }
  void TearDown() override {
    program_.kill();
    unsetenv("DISPLAY");
  }

  // A folder of the test's own, given to the account when one is named.
  std::string folder(const std::string& name, const zolktest::OtherUser* user, mode_t mode) {
    const std::string path = dir_.file(name);
    fs::create_directories(path);
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    if (user) {
      EXPECT_EQ(chown(path.c_str(), user->uid, user->gid), 0);
    }
    return path;
  }
  // Places zolk32 in the folder: its first start there, as the account when one is named, with
  // its runtime folder and home (where the state folder is) made for that account. The log
  // viewer records the file it is started on in record_.
  void place(const std::string& where, const zolktest::OtherUser* user) {
    program_path_ = where + "/zolk32";
    fs::copy_file(ZOLK_ZOLK32, program_path_);
    home_ = folder("home", user, 0700);
    const std::string run = folder("run", user, 0700);
    record_ = home_ + "/viewer.txt";
    // Nothing of the test's own environment: no XDG_STATE_HOME, so that the default one is taken.
    options_.onlyEnv = true;
    options_.searchPath = true;
    const char* path = std::getenv("PATH");
    options_.env = {{"PATH", path ? path : "/usr/bin:/bin"},
                    {"DISPLAY", xvfb_.display()},
                    {"SDL_VIDEODRIVER", "x11"},
                    {"XDG_RUNTIME_DIR", run},
                    {"HOME", home_},
                    {"ZOLK_VIEWER", viewer_},
                    {"ZOLK_VIEWER_RECORD", record_}};
    options_.out = zolktest::Stream::null();
    options_.err = zolktest::Stream::file(dir_.file("stderr.txt"));
    if (user)
      prefix_ = {"setpriv", "--reuid=" + std::to_string(user->uid), "--regid=" + std::to_string(user->gid),
                 "--clear-groups", "--"};
  }
  std::vector<std::string> argv(const std::vector<std::string>& words) const {
    std::vector<std::string> all = prefix_;
    all.push_back(program_path_);
    all.insert(all.end(), words.begin(), words.end());
    return all;
  }
  bool start() { return program_.start(argv({}), options_); }
  // A second start with the words, run to its end: its exit code.
  int second(const std::vector<std::string>& words) const {
    zolktest::LaunchOptions o = options_;
    o.err = zolktest::Stream::null();
    return zolktest::runToEnd(argv(words), o, kWaitMs);
  }
  // The file the "L" button at the board's bottom left opens: a click on it, and what the viewer
  // was started on.
  std::string logButtonOpens() {
    std::string main;
    if (!waitUntil([&] { return !(main = zolktest::shownWindow(kMainTitle)).empty(); })) return "no board";
    const zolktest::ScreenBox place = zolktest::windowPlace(main);
    zolktest::Input().click(7, place.h - 7, main);
    if (!waitUntil([&] { return fs::exists(record_); })) return "no viewer started";
    std::string first = readText(record_);
    return first.substr(0, first.find('\n'));
  }
  std::string errors() const { return readText(dir_.file("stderr.txt")); }

  zolktest::PrivateXvfb xvfb_;
  zolktest::TempDir dir_;
  zolktest::Launched program_;
  zolktest::LaunchOptions options_;
  std::vector<std::string> prefix_;
  std::string viewer_, program_path_, home_, record_;
};

// Run from a sticky folder everybody may write (a build copied to /tmp), where another account
// left a zolk32.log and a cmdlist.txt that anybody may write: neither is written, cut or given
// another mode. The log is kept at the next name beside the program (in the state folder where
// the kernel refuses the opening itself), which the "L" button opens; the key list goes to the
// user's state folder, and the status line says where.
TEST_F(KeptFiles, AnotherAccountsLogAndKeyListInASharedFolderAreLeftAlone) {
  zolktest::OtherUser other;
  std::string why;
  if (!zolktest::otherUser(&other, &why, "another account's log and key list in a shared folder")) GTEST_SKIP() << why;
  const std::string shared = folder("shared", nullptr, 01777);
  const std::vector<std::string> planted = {shared + "/zolk32.log", shared + "/cmdlist.txt"};
  for (const std::string& p : planted) {
    std::ofstream(p) << kOthersText;
    ASSERT_EQ(chown(p.c_str(), other.uid, other.gid), 0);
    ASSERT_EQ(chmod(p.c_str(), 0666), 0);
  }
  place(shared, nullptr);
  const std::string state = home_ + "/.local/state/zolk32";
  // Where the kernel guards such files itself (fs.protected_regular), it refuses their opening
  // first, and the program takes that refusal as a folder's: the state folder then.
  const bool kernelGuards = readText("/proc/sys/fs/protected_regular").rfind("0", 0) != 0;
  const std::string log = kernelGuards ? state + "/zolk32.log" : shared + "/zolk322.log";
  const std::string refused = kernelGuards ? "Permission denied" : "not this user's own file";
  ASSERT_TRUE(start());
  ASSERT_TRUE(waitUntil([&] { return onX11(readText(log)); }, kWaitMs))
      << readText(log) << errors();

  ASSERT_EQ(second({"/keylist"}), 0);
  EXPECT_TRUE(waitUntil([&] { return readText(state + "/cmdlist.txt").rfind("KEY LIST:\n", 0) == 0; }))
      << readText(log);
  EXPECT_TRUE(hasLine(readText(log), "the key list is \"" + state + "/cmdlist.txt\" (\"" + shared +
                                         "/cmdlist.txt\": " + refused + ")"))
      << readText(log);
  EXPECT_EQ(logButtonOpens(), log);
  for (const std::string& p : planted) {
    SCOPED_TRACE(p);
    EXPECT_EQ(readText(p), kOthersText);
    struct stat st;
    ASSERT_EQ(lstat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, other.uid);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
  }
  EXPECT_EQ(errors(), "");
}

// Installed where its user may not write (run as the second account from a folder of root's):
// the log is kept in the user's state folder (~/.local/state/zolk32, made 0700), whose first line
// says why it is not beside the program; the "L" button opens it, and the key list goes there too.
TEST_F(KeptFiles, AProgramInAFolderItsUserMayNotWriteKeepsItsLogInTheStateFolder) {
  zolktest::OtherUser other;
  std::string why;
  if (!zolktest::otherUser(&other, &why, "a run as another account from a folder it may not write"))
    GTEST_SKIP() << why;
  const std::string installed = folder("installed", nullptr, 0755);
  place(installed, &other);
  const std::string state = home_ + "/.local/state/zolk32", log = state + "/zolk32.log";
  ASSERT_TRUE(start());
  ASSERT_TRUE(waitUntil([&] { return onX11(readText(log)); }, kWaitMs))
      << readText(log) << errors();
  const std::string text = readText(log);
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "**the log is not kept beside the program: \"" + installed + "/zolk32.log\": Permission denied");
  struct stat st;
  ASSERT_EQ(stat(state.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, other.uid);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, other.uid);
  EXPECT_FALSE(fs::exists(installed + "/zolk32.log"));

  EXPECT_EQ(logButtonOpens(), log);
  ASSERT_EQ(second({"/keylist"}), 0);
  EXPECT_TRUE(waitUntil([&] { return readText(state + "/cmdlist.txt").rfind("KEY LIST:\n", 0) == 0; }))
      << readText(log);
  EXPECT_EQ(errors(), "");
}

}  // namespace
