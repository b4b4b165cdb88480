// What LeakSanitizer may forgive zolk32, and a run that needs it. The sanitizer runs of the
// program fail on every leak report (support_session.h); the program's sanitizer build forgives
// only what leak_peer.supp names (zolk32/CMakeLists.txt builds the list in), and each of its
// entries must be a leak that leak_peer.c, the platform's libraries used as zolk32 uses them and
// nothing of ours, shows by itself. The dialogs load GTK, GLib and GIO, which keep blocks of
// their own for good from the calls the platform layer marks (plat/keptbylibrary.h), and Pango's
// thread keeps fontconfig's: a file dialog cancelled and a question answered, then the end, must
// leave nothing else.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support_session.h"
#include "support_tmpdir.h"
#include "support_xvfb.h"

namespace {

// Only the sanitizer build sees leaks.
#if defined(__SANITIZE_ADDRESS__)
std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The templates of the suppression file's "leak:" lines.
std::vector<std::string> forgiven() {
  std::vector<std::string> all;
  for (const std::string& line : zolktest::splitLines(readAll(ZOLK_LEAK_SUPPRESSIONS_FILE)))
    if (line.rfind("leak:", 0) == 0) all.push_back(line.substr(5));
  return all;
}

// LeakSanitizer's table of the suppressions it used: template -> leaks matched.
std::map<std::string, long> used(const std::string& report) {
  std::map<std::string, long> counts;
  bool inTable = false;
  for (const std::string& line : zolktest::splitLines(report)) {
    if (line.find("Suppressions used:") != std::string::npos) {
      inTable = true;
      continue;
    }
    if (!inTable || line.find("count") != std::string::npos) continue;
    std::istringstream row(line);
    long count = 0, bytes = 0;
    std::string name;
    if (!(row >> count >> bytes >> name)) {
      inTable = false;
      continue;
    }
    counts[name] += count;
  }
  return counts;
}
#endif

TEST(LeakPeer, ShowsEveryLeakThatTheProgramIsForgiven) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "only the sanitizer build sees leaks";
#else
  zolktest::PrivateXvfb xvfb;
  ASSERT_TRUE(xvfb.start()) << "Xvfb did not start";
  zolktest::TempDir dir;
  const std::string run = dir.file("run"), err = dir.file("stderr.txt");
  ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
  // The chooser opens in this folder; like the program's folders it holds a file.
  std::ofstream(dir.file("picture.fits")) << "SIMPLE  =                    T";
  const std::string given = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  zolktest::LaunchOptions o;
  o.onlyEnv = true;
  o.env = {{"DISPLAY", xvfb.display()},
           {"SDL_VIDEODRIVER", "x11"},
           {"XDG_RUNTIME_DIR", run},
           {"HOME", dir.path()},
           {"GSETTINGS_BACKEND", "memory"},
           {"NO_AT_BRIDGE", "1"},
           {"ASAN_OPTIONS", given + (given.empty() ? "" : ":") + "detect_leaks=1"},
           {"LSAN_OPTIONS", std::string("print_suppressions=1:suppressions=") + ZOLK_LEAK_SUPPRESSIONS_FILE}};
  if (const char* path = std::getenv("PATH")) o.env.push_back({"PATH", path});
  o.out = zolktest::Stream::null();
  o.err = zolktest::Stream::file(err);
  zolktest::Launched peer;
  ASSERT_TRUE(peer.start({ZOLK_LEAK_PEER, dir.path()}, o));
  peer.wait(-1);
  const std::string said = readAll(err);
  // Every step worked: what it leaked is what the libraries lose at their work.
  ASSERT_NE(said.find("leak_peer: every step done"), std::string::npos) << said;
  const std::map<std::string, long> counts = used(said);
  const std::vector<std::string> names = forgiven();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names)
    EXPECT_GT(counts.count(name) ? counts.at(name) : 0, 0) << name << " is forgiven, but the peer does not leak it\n"
                                                            << said.substr(0, 12000);
#endif
}

class Dialogs : public sessiontest::Session {
 protected:
  // One Escape to the window named by the pattern, given the keyboard first; true once it is gone.
  bool dismiss(const std::string& pattern) {
    const std::string id = zolktest::shownWindow(pattern);
    return !id.empty() && input().key("Escape", zolktest::toWindow(id)) &&
           zolktest::waitUntil([&] { return zolktest::shownWindow(pattern).empty(); }, sessiontest::kWaitMs);
  }
  bool shows(const std::string& pattern) {
    return zolktest::waitUntil([&] { return !zolktest::shownWindow(pattern).empty() || ended(); },
                               sessiontest::kWaitMs) &&
           !ended();
  }
};

TEST_F(Dialogs, AFileDialogAndAQuestionLeaveOnlyWhatTheirLibrariesKeep) {
  startWatched({"/exitdlg", "off", "/open", files_[0]});
  std::string seen;
  ASSERT_TRUE(waitState("1", &seen)) << seen << "\n" << logText();
  ASSERT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  ASSERT_FALSE(boardWindow().empty());
  const zolktest::ScreenBox board = boardPlace();
  ASSERT_GT(board.w, 0);
  // The board's "Open File" button: GTK's file chooser, in the current folder.
  ASSERT_TRUE(click(board.x + 40, board.y + 7));
  ASSERT_TRUE(shows("^Open data$")) << endsCleanly();
  ASSERT_TRUE(dismiss("^Open data$"));
  // A file no reader takes: the question whether to open it as binary, in GTK's message box.
  const std::string odd = dir_.file("not a table.txt");
  std::ofstream(odd, std::ios::binary) << "not a table\x01\n";
  ASSERT_TRUE(handOver({"/open", odd}));
  ASSERT_TRUE(shows("^Cannot detect the type of file")) << endsCleanly();
  ASSERT_TRUE(dismiss("^Cannot detect the type of file"));
  EXPECT_TRUE(endsCleanly());
}

}  // namespace
