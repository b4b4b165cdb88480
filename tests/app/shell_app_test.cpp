// Start-up, single instance, the hand-over's receiver and sender, the "dsp" commands and the
// service slots, in-process (no display: the platform's null back-end where a window is needed).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/board/board_gui.h"
#include "app/board_start.h"
#include "app/cmd_groups.h"
#include "app/hooks.h"
#include "gw/gw.h"
#include "plat/background.h"
#include "plat/core/process.h"
#include "plat/dialog.h"
#include "plat/null/null.h"
#include "plat/platform.h"
#include "plat/timer.h"
#include "plat/window.h"
#include "support_app.h"
#include "support_locale.h"
#include "support_log.h"
#include "support_users.h"
#include "support_wait.h"
#include "util/log.h"
#include "util/strlist.h"

namespace {

namespace fs = std::filesystem;

using apptest::hasLine;
using apptest::hasPrefix;

// A private runtime folder (instance slots and the hand-over socket) and scripted dialogs.
class ShellApp : public testing::Test {
 protected:
  void SetUp() override {
    runtime_ = dir_.runtime().string();
    folder_ = runtime_ + "/" + plat::kInstanceName;
    dialogs_.install();
    __appIoHooksSet(__appIoHooksStandIns());
  }
  void TearDown() override { __appIoHooksSet(__appIoHooksStandIns()); }
  // The stand-ins with the given slots in their place.
  static void serve(void (*fill)(AppIoHooks&)) {
    AppIoHooks io = __appIoHooksStandIns();
    fill(io);
    ASSERT_EQ(__appIoHooksSet(io), 1);
  }
  apptest::RuntimeDir dir_;
  apptest::NoDisplay noDisplay_;  // AppMain finds no display and opens no board
  std::string runtime_, folder_;
  plat::ScriptedDialogs dialogs_;
};

// Started: AppInit on a captured log, the program's command tables.
class ShellStarted : public ShellApp {
 protected:
  void SetUp() override {
    ShellApp::SetUp();
    log_ = std::make_unique<zolktest::LogCapture>();
    ASSERT_EQ(AppInit(&AppState.ctx), 1);
    gCmdNewInst.disabled = 1;
  }
  void TearDown() override {
    AppCleanup();
    log_.reset();
    ShellApp::TearDown();
  }
  void run(const std::string& line) { __CmdLineExec(&AppState.ctx, line.c_str()); }
  std::unique_ptr<zolktest::LogCapture> log_;
};

TEST_F(ShellApp, TheLogIsNamedAfterTheProgramAndItsInstance) {
  zolktest::LogCapture log;
  EXPECT_EQ(LogFileOpen(), nullptr);  // no path buffers yet
  ASSERT_EQ(AppInit(&AppState.ctx), 1);
  ASSERT_NE(AppState.syspath, nullptr);
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  const fs::path exe(self);
  EXPECT_EQ(std::string(AppState.syspath), exe.parent_path().string() + "/");
  EXPECT_EQ(AppState.instance, 1);
  EXPECT_EQ(AppLogPath(), exe.parent_path().string() + "/" + exe.stem().string() + ".log");
  AppCleanup();

  // With another instance running this one is the second, and its log says so.
  plat::Instance first;
  ASSERT_EQ(plat::instanceAcquire(first), 1);
  ASSERT_EQ(AppInit(&AppState.ctx), 1);
  EXPECT_EQ(AppState.instance, 2);
  EXPECT_EQ(AppInstanceCount(), 2);
  EXPECT_EQ(AppLogPath(), exe.parent_path().string() + "/" + exe.stem().string() + "2.log");
  FILE* f = LogFileOpen();
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(fs::exists(AppLogPath()));
  fs::remove(AppLogPath());
  AppCleanup();
  EXPECT_EQ(AppInstanceCount(), 0);

  char name[32] = "zolk32";
  EXPECT_STREQ(LogFileName(name), "zolk32.log");
}

// A start that could not see a running instance (another runtime folder, another display) gets
// its number: it must leave that instance's log alone and write the next one.
TEST_F(ShellApp, ALogThatARunningInstanceHoldsIsNotEmptied) {
  zolktest::LogCapture log;
  ASSERT_EQ(AppInit(&AppState.ctx), 1);
  ASSERT_EQ(AppState.instance, 1);
  // The logs in a folder of this test's own: the program's folder is shared by the other tests
  // of this program, which ctest runs beside it, and their starts write and remove its logs.
  const fs::path logs = dir_.path() / "logs";
  fs::create_directories(logs);
  std::free(AppState.syspath);
  AppState.syspath = strdup((logs.string() + "/").c_str());
  ASSERT_NE(AppState.syspath, nullptr);
  const std::string own = AppLogPath();
  ASSERT_EQ(own.rfind(logs.string(), 0), 0u) << own;
  const std::string next = own.substr(0, own.size() - 4) + "2.log";
  {
    std::ofstream(own) << "the running instance's history\n";
  }
  // The running instance holds its log as the program does.
  const int held = open(own.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  FILE* f = LogFileOpen();
  ASSERT_NE(f, nullptr);
  std::fputs("the new start\n", f);
  std::fclose(f);
  EXPECT_EQ(apptest::readFile(own), "the running instance's history\n");
  EXPECT_EQ(apptest::readFile(next), "the new start\n");
  EXPECT_EQ(AppLogPath(), next);  // what the log button shows
  close(held);
  // Once nobody holds it, a start empties it as usual.
  f = LogFileOpen();
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(AppLogPath(), own);
  EXPECT_EQ(apptest::readFile(own), "");
  fs::remove(own);
  fs::remove(next);
  AppCleanup();
}

// A log that can't be had at its name beside the program is taken at the next name there (a link
// or another account's file at the name: neither is followed, cut or written), and where the
// folder takes no log at all, in the user's state folder, whose log says first why it is there.
// The "L" button opens the log that is kept. Where none can be kept, standard error says why,
// once a run.
TEST_F(ShellApp, ALogIsKeptWhereItCanBeAndSaysWhereNot) {
  zolktest::LogCapture log;  // the program's log is opened below, by hand
  ASSERT_EQ(AppInit(&AppState.ctx), 1);
  ASSERT_EQ(AppState.instance, 1);
  const std::string base = fs::path(AppLogPath()).stem().string();
  const std::string root = dir_.path().string(), state = dir_.state().string() + "/zolk32/";
  zolktest::OtherUser other;
  std::string skipped;
  const bool withOther = zolktest::otherUser(&other, &skipped, "another account's log at the name");
  struct Case {
    const char* what;
    std::string folder;                              // the program's
    std::function<void(const std::string&)> plant;  // at the first log name
    std::string want;                                // the log kept
    std::string first;                               // its first line, "" none
    bool needsOther = false;
  };
  const std::string victim = root + "/victim.txt";
  const Case cases[] = {
      {"a link at the name", root + "/links/", [&](const std::string& p) { fs::create_symlink(victim, p); },
       root + "/links/" + base + "2.log", ""},
      {"another account's file at the name", root + "/shared/",
       [&](const std::string& p) {
         std::ofstream(p) << "somebody's file";
         ASSERT_EQ(chown(p.c_str(), other.uid, other.gid), 0);
         ASSERT_EQ(chmod(p.c_str(), 0666), 0);
       },
       root + "/shared/" + base + "2.log", "", true},
      {"the program's folder is gone", root + "/gone/", nullptr, state + base + ".log",
       "**the log is not kept beside the program: \"" + root + "/gone/" + base + ".log\": No such file or directory"},
      {"a folder at the name", root + "/folders/", [](const std::string& p) { fs::create_directories(p); },
       state + base + ".log",
       "**the log is not kept beside the program: \"" + root + "/folders/" + base + ".log\": Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsOther && !withOther) {
      std::printf("%s\n", skipped.c_str());
      continue;
    }
    std::ofstream(victim) << "somebody's file";
    if (c.plant) {
      fs::create_directories(c.folder);
      c.plant(c.folder + base + ".log");
    }
    std::free(AppState.syspath);
    AppState.syspath = strdup(c.folder.c_str());
    ASSERT_NE(AppState.syspath, nullptr);
    testing::internal::CaptureStderr();
    FILE* f = LogFileOpen();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(f, nullptr);
    std::fputs("this run\n", f);
    std::fclose(f);
    EXPECT_EQ(AppLogPath(), c.want);  // what the log button opens
    EXPECT_EQ(apptest::readFile(c.want), c.first.empty() ? "this run\n" : c.first + "\nthis run\n");
    EXPECT_EQ(apptest::readFile(victim), "somebody's file");
    if (c.first.empty()) {
      EXPECT_EQ(apptest::readFile(c.folder + base + ".log"), "somebody's file");
      struct stat st;
      ASSERT_EQ(lstat((c.folder + base + ".log").c_str(), &st), 0);
      if (c.needsOther) {
        EXPECT_EQ(st.st_uid, other.uid);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
      }
    }
    fs::remove(c.want);
  }

  // Nowhere: the state folder is a file. Said once, however many lines try again.
  std::free(AppState.syspath);
  AppState.syspath = strdup((root + "/gone/").c_str());
  std::ofstream(root + "/notafolder") << "x";
  setenv("XDG_STATE_HOME", (root + "/notafolder").c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(LogFileOpen(), nullptr);
  EXPECT_EQ(LogFileOpen(), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zolk32: no log is kept: \"" + root + "/gone/" + base + ".log\": No such file or directory; \"" + root +
                "/notafolder/zolk32\": Not a directory\n");
  setenv("XDG_STATE_HOME", dir_.state().c_str(), 1);
  AppCleanup();
}

TEST(ShellCpu, Sse2NeedsTheFeatureBitAndTheProbe) {
  EXPECT_EQ(AppCpuSse2(1u << 26, 1), 1);
  EXPECT_EQ(AppCpuSse2(1u << 26, 0), 0);
  EXPECT_EQ(AppCpuSse2(~(1u << 26), 1), 0);
  EXPECT_EQ(AppCpuSse2(0, 0), 0);
}

AppCopyData copyData(const char* text, uint32_t cb, uint32_t tag = kCopyDataTag) { return {tag, cb, text}; }

TEST_F(ShellStarted, TheReceiverTakesOnlyAWellFormedLine) {
  struct Case {
    const char* what;
    AppCopyData data;
  };
  static const char kLine[] = "/exitdlg off";
  static const char kNoNul[3] = {'a', 'b', 'c'};
  const uint32_t len = static_cast<uint32_t>(std::strlen(kLine));
  const Case refused[] = {
      {"another tag", copyData(kLine, len + 1, 0x31434D44)},  // "DMC1"
      {"NUL not counted", copyData(kLine, len)},
      {"NUL before the end", copyData(kLine, len + 2)},
      {"no data", copyData(nullptr, len + 1)},
      {"no bytes", copyData(kLine, 0)},
      {"empty text", copyData("", 1)},
      {"no NUL at all", copyData(kNoNul, 3)},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(__CmdCopyDataCall(&AppState.ctx, &c.data), 0) << c.what;
    EXPECT_EQ(AppState.ctx.env.exitDialog, 1) << c.what;
  }
  EXPECT_EQ(__CmdCopyDataCall(&AppState.ctx, nullptr), 0);
  const AppCopyData good = copyData(kLine, len + 1);
  EXPECT_EQ(__CmdCopyDataCall(&AppState.ctx, &good), 1);
  EXPECT_EQ(AppState.ctx.env.exitDialog, 0);

  // A second start's words: a NUL, then each word with its NUL. Each is run as one word.
  static const char kWords[] = "\0/exitdlg\0on";  // the array's own NUL ends the last word
  const Case refusedWords[] = {
      {"words without their last NUL", copyData(kWords, sizeof kWords - 1)},
      {"the mark alone", copyData(kWords, 1)},
  };
  for (const Case& c : refusedWords) {
    EXPECT_EQ(__CmdCopyDataCall(&AppState.ctx, &c.data), 0) << c.what;
    EXPECT_EQ(AppState.ctx.env.exitDialog, 0) << c.what;
  }
  const AppCopyData words = copyData(kWords, sizeof kWords);
  EXPECT_EQ(__CmdCopyDataCall(&AppState.ctx, &words), 1);
  EXPECT_EQ(AppState.ctx.env.exitDialog, 1);
}

TEST_F(ShellStarted, LinesHandedOverDuringAModalWaitForIt) {
  static const char kOff[] = "/exitdlg off";
  static const char kOn[] = "/exitdlg on";
  const AppCopyData off = copyData(kOff, sizeof kOff);
  const AppCopyData on = copyData(kOn, sizeof kOn);

  AppState.GUIMessageBoxActive = 1;
  EXPECT_EQ(__CmdCopyDataCall(&AppState.ctx, &off), 1);  // taken, not yet run
  EXPECT_EQ(AppState.ctx.env.exitDialog, 1);
  AppHandoverFlush();
  EXPECT_EQ(AppState.ctx.env.exitDialog, 1);
  AppState.GUIMessageBoxActive = 0;
  AppHandoverFlush();
  EXPECT_EQ(AppState.ctx.env.exitDialog, 0);

  // A modal loop holds lines back as well; the next message box's end lets them run, in order.
  AppState.modalDepth = 1;
  EXPECT_EQ(__CmdCopyDataCall(&AppState.ctx, &on), 1);
  EXPECT_EQ(__CmdCopyDataCall(&AppState.ctx, &off), 1);
  EXPECT_EQ(AppState.ctx.env.exitDialog, 0);
  AppState.modalDepth = 0;
  dialogs_.answerBox(plat::kIdOk);
  EXPECT_EQ(GUIMessageBox(nullptr, "text", "caption", plat::kMbOk), plat::kIdOk);
  EXPECT_EQ(AppState.GUIMessageBoxActive, 0);
  ASSERT_EQ(dialogs_.calls().size(), 1u);
  EXPECT_EQ(dialogs_.calls()[0].style, plat::kMbSetForeground | plat::kMbIconQuestion);
  EXPECT_EQ(AppState.ctx.env.exitDialog, 0);  // "on" ran, then "off"
  EXPECT_TRUE(AppState.handoverQueue.empty());
}

// The main window the hand-over talks to, on the null back-end: as a toolkit window, it runs the
// calls posted to it.
struct MainWindow {
  static inline int destroyed = 0;
  static plat::LResult proc(plat::Window* win, uint32_t msg, plat::WParam w, plat::LParam l) {
    if (msg == plat::kMsgCopyData) return __CmdCopyDataCall(&AppState.ctx, reinterpret_cast<const AppCopyData*>(l));
    if (msg == kGwMsgPostedCall) {
      gwUserMessage(msg, w, l);
      return 0;
    }
    if (msg == plat::kMsgDestroy) ++destroyed;
    return plat::defWindowProc(win, msg, w, l);
  }
};

void pump() {
  plat::Msg m;
  while (plat::peekMessage(&m)) plat::dispatchMessage(m);
}

TEST_F(ShellStarted, AfterAHandedOverLineTheWindowComesToTheFrontOrCloses) {
  ASSERT_EQ(plat::init(plat::kBackendNull), 1);
  MainWindow::destroyed = 0;
  plat::Window* win = plat::windowCreate(nullptr, kAppMainTitle, 0, 0, 200, 100, plat::kWinCaption | plat::kWinVisible,
                                         MainWindow::proc, nullptr);
  ASSERT_NE(win, nullptr);
  AppState.mainNative = win;

  // A second start without a command line sends a line without segments.
  plat::windowShow(win, plat::kShowMinimize);
  ASSERT_TRUE(plat::windowIsMinimized(win));
  AppCopyData raise = copyData(kHandoverRaiseLine, 2);
  EXPECT_EQ(plat::send(win, plat::kMsgCopyData, 0, reinterpret_cast<plat::LParam>(&raise)), 1);
  EXPECT_FALSE(plat::windowIsMinimized(win));
  EXPECT_EQ(AppState.ctx.env.raise, 0);

  // A line queued behind a modal runs from the timer once the modal is over.
  plat::null::clockSet(1000);
  static const char kOff[] = "/exitdlg off";
  AppCopyData off = copyData(kOff, sizeof kOff);
  AppState.modalDepth = 1;
  EXPECT_EQ(plat::send(win, plat::kMsgCopyData, 0, reinterpret_cast<plat::LParam>(&off)), 1);
  plat::null::clockAdvance(500);
  pump();
  EXPECT_EQ(AppState.ctx.env.exitDialog, 1);
  AppState.modalDepth = 0;
  plat::null::clockAdvance(500);
  pump();
  EXPECT_EQ(AppState.ctx.env.exitDialog, 0);
  EXPECT_EQ(AppState.handoverTimer, 0u);

  // "exit" closes the main window once the line has been answered.
  static const char kExit[] = "/exit";
  AppCopyData exitLine = copyData(kExit, sizeof kExit);
  EXPECT_EQ(plat::send(win, plat::kMsgCopyData, 0, reinterpret_cast<plat::LParam>(&exitLine)), 1);
  EXPECT_EQ(MainWindow::destroyed, 0);
  pump();
  EXPECT_EQ(MainWindow::destroyed, 1);
  EXPECT_FALSE(plat::windowIsValid(win));
  AppState.mainNative = nullptr;
  plat::shutdown();

  // Whoever asked for that end is not at the screen: after errors, the closing notice is the
  // log's last line, not a box that would keep the process until someone answers it.
  __clibError("f", kClibFatal);
  __clibLog(nullptr);
  for (const plat::ScriptCall& call : dialogs_.calls()) EXPECT_NE(call.text, kClibExitMessage);
  EXPECT_EQ(log_->lines().back(), kClibExitMessage);
}

// ---- "dsp" commands through the service slots ----

struct OpenSeen {
  Bank* bank;
  std::string path;
  uint32_t flags;
  int names;  // opened-file names listed on the board at the call
};
std::vector<OpenSeen> gOpened;
int gListOpens = 0;
int gListNames = 0;

int nameCount() {
  int n = 0;
  for (ListNode* p = AppState.board.openNames.first; p; p = p->next) ++n;
  return n;
}

void* fakeOpenOne(Board*, Bank* bank, const char* path, uint32_t flags, int) {
  gOpened.push_back({bank, path, flags, nameCount()});
  return &gOpened;
}
int fakeOpenList(Board*, Bank*, int) {
  ++gListOpens;
  gListNames = nameCount();
  return 1;
}

std::string tempFile(const std::string& dir, const char* name) {
  const std::string path = dir + "/" + name;
  std::ofstream(path) << "x";
  return path;
}

TEST_F(ShellStarted, TheLogButtonStartsTheViewerOnTheLogAndClosesItAgain) {
  const std::string record = dir_.path().string() + "/viewer.txt";
  setenv(plat::kViewerEnv, (std::string(ZOLK_SOURCE_DIR) + "/tests/app/viewer_record.sh").c_str(), 1);
  setenv("ZOLK_VIEWER_RECORD", record.c_str(), 1);
  auto started = [&] { return zolktest::waitUntil([&] { return fs::exists(record); }, 10000, 25); };
  // One word: the log file's name, whatever it holds; no shell reads it.
  EXPECT_EQ(GUILogView(nullptr, nullptr), 1);
  ASSERT_TRUE(started());
  EXPECT_EQ(apptest::fileLines(record), std::vector<std::string>{AppLogPath()});
  // The second press closes the viewer it started, and only that one.
  EXPECT_EQ(GUILogView(nullptr, nullptr), 1);
  EXPECT_EQ(LogViewClose(), 0);
  fs::remove(record);
  EXPECT_EQ(GUILogView(nullptr, nullptr), 1);
  EXPECT_TRUE(started());
  EXPECT_EQ(LogViewClose(), 1);
  unsetenv(plat::kViewerEnv);
  unsetenv("ZOLK_VIEWER_RECORD");
}

TEST_F(ShellStarted, OpenHandsExistingFilesToTheInputService) {
  gOpened.clear();
  gListOpens = 0;
  serve([](AppIoHooks& io) {
    io.inputOpenOne = fakeOpenOne;
    io.inputOpenList = fakeOpenList;
  });
  const std::string a = tempFile(runtime_, "a.fits");
  const std::string b = tempFile(runtime_, "m 31.fits");

  run("/open " + a);
  ASSERT_EQ(gOpened.size(), 1u);
  EXPECT_EQ(gOpened[0].path, a);
  EXPECT_EQ(gOpened[0].flags, 19u);
  EXPECT_EQ(gOpened[0].bank, nullptr);  // the board has no bank yet
  EXPECT_EQ(gOpened[0].names, 1);
  EXPECT_EQ(nameCount(), 0);
  EXPECT_EQ(AppState.ctx.env.raise, 1);

  // Into the current bank, unless the first option word asks for a new one.
  Bank* bank = __bank_create();
  ASSERT_EQ(__board_bankAdd(&AppState.board, bank), 1);
  run("/o " + a + " " + runtime_ + "/missing.fits");
  ASSERT_EQ(gOpened.size(), 2u);
  EXPECT_EQ(gOpened[1].bank, bank);
  EXPECT_EQ(gOpened[1].path, a);  // the file that exists, not the last word
  EXPECT_TRUE(hasLine(log_->lines(), "***can`t open " + runtime_ + "/missing.fits"));
  AppState.ctx.env.projectNew = 1;
  run(a);
  ASSERT_EQ(gOpened.size(), 3u);
  EXPECT_EQ(gOpened[2].bank, nullptr);
  AppState.ctx.env.projectNew = 0;

  // Several files go through the list open.
  run("\"" + b + "\" " + a);
  EXPECT_EQ(gListOpens, 1);
  EXPECT_EQ(gListNames, 2);
  EXPECT_EQ(nameCount(), 0);

  // Nothing found: nothing opened, the call reported.
  AppState.ctx.env.raise = 0;
  run("/open " + runtime_ + "/none.fits");
  EXPECT_EQ(gOpened.size(), 3u);
  EXPECT_EQ(AppState.ctx.env.raise, 0);
  EXPECT_TRUE(hasLine(log_->lines(), "Line 1 error: call cmd [Open (file) [opt.]]"));
}

TEST_F(ShellStarted, AnUnfilledServiceLogsAndFails) {
  const std::string a = tempFile(runtime_, "a.fits");
  run("/open " + a);
  EXPECT_TRUE(hasLine(log_->lines(), "***__cell_input_OpenOne(): service not available"));
  EXPECT_TRUE(hasLine(log_->lines(), "Line 1 error: call cmd [Open (file) [opt.]]"));
  EXPECT_EQ(AppLateInit(), 0);  // the formats cannot start: late start-up fails and cleans up
  EXPECT_TRUE(hasLine(log_->lines(), "***IOFormatInit(): service not available"));
  EXPECT_TRUE(hasPrefix(log_->lines(), "Vendor Name: "));
  EXPECT_EQ(AppState.path[0], nullptr);
  ASSERT_EQ(AppInit(&AppState.ctx), 1);  // for the fixture's own clean-up
}

TEST_F(ShellStarted, CloseActsOnlyWhileAnotherInstanceRuns) {
  const std::string a = tempFile(runtime_, "a.fits");
  Bank* bank = __bank_create();
  ASSERT_EQ(__board_bankAdd(&AppState.board, bank), 1);
  ASSERT_NE(__bank_cltAddUrl(bank, a.c_str()), nullptr);

  // On the first instance's own command line both do nothing.
  ASSERT_EQ(AppInstanceCount(), 1);
  run("/close " + a);
  run("/allclose");
  EXPECT_EQ(AppState.board.bankCount, 1);
  EXPECT_TRUE(hasLine(log_->lines(), "Line 1 error: call cmd [Close (file)]"));
  EXPECT_TRUE(hasLine(log_->lines(), "Line 1 error: call cmd [Close all (files)]"));

  // Handed over by a second instance: the file is found by its identity and closed.
  plat::Instance second;
  ASSERT_EQ(plat::instanceAcquire(second), 2);
  AppGuiRunning = 1;
  const std::string other = fs::path(a).parent_path().string() + "/./" + fs::path(a).filename().string();
  run("/c " + other);
  AppGuiRunning = 0;
  EXPECT_EQ(AppState.board.bankCount, 0);
  EXPECT_EQ(AppState.ctx.env.raise, 1);
  // A name no source was read from closes nothing, and the user is told.
  run("/close " + a + " " + runtime_ + "/none.fits");
  EXPECT_TRUE(hasLine(log_->lines(), "***can`t close " + a + ": it is not open"));
  EXPECT_TRUE(hasLine(log_->lines(), "***can`t close " + runtime_ + "/none.fits: it is not open"));

  // A file opened twice: each call closes one source read from it.
  bank = __bank_create();
  ASSERT_EQ(__board_bankAdd(&AppState.board, bank), 1);
  ASSERT_NE(__bank_cltAddUrl(bank, a.c_str()), nullptr);
  ASSERT_NE(__bank_cltAddUrl(bank, a.c_str()), nullptr);
  ASSERT_EQ(bank->cltCount, 2);
  run("/close " + a);
  ASSERT_EQ(AppState.board.bankCount, 1);
  EXPECT_EQ(bank->cltCount, 1);
  run("/close " + a);
  EXPECT_EQ(AppState.board.bankCount, 0);

  bank = __bank_create();
  ASSERT_EQ(__board_bankAdd(&AppState.board, bank), 1);
  ASSERT_NE(__bank_cltAddUrl(bank, a.c_str()), nullptr);
  AppState.ctx.env.raise = 0;
  run("/allclose");
  EXPECT_EQ(AppState.board.bankCount, 0);
  EXPECT_EQ(AppState.ctx.env.raise, 0);  // no GUI: nothing to raise
}

// Under a Turkish locale, as GTK leaves the program after its first dialog: "/CLOSE" is the
// command, and the file it closes is the one its name gives, not one whose name differs in case.
TEST_F(ShellStarted, CloseUnderATurkishLocaleClosesTheFileNamed) {
  ZOLK_SKIP_WITHOUT_LOCALE(zolktest::kLocaleTurkish);
  const std::string upper = tempFile(runtime_, "IMAGE.FITS");
  const std::string lower = tempFile(runtime_, "image.fits");
  Bank* bank = __bank_create();
  ASSERT_EQ(__board_bankAdd(&AppState.board, bank), 1);
  ASSERT_NE(__bank_cltAddUrl(bank, upper.c_str()), nullptr);
  ASSERT_NE(__bank_cltAddUrl(bank, lower.c_str()), nullptr);
  plat::Instance second;
  ASSERT_EQ(plat::instanceAcquire(second), 2);
  zolktest::LocaleScope turkish(zolktest::kLocaleTurkish);
  ASSERT_TRUE(turkish.active());
  run("/CLOSE " + upper);
  ASSERT_EQ(bank->cltCount, 1);
  EXPECT_EQ(static_cast<Clt*>(bank->clts->data)->url.text.c_str(), lower);
  run("/C " + fs::path(lower).parent_path().string() + "/IMAGE.fits");
  EXPECT_EQ(bank->cltCount, 1);
  EXPECT_TRUE(hasLine(log_->lines(), "***can`t close " + runtime_ + "/IMAGE.fits: it is not open"));
}

TEST_F(ShellStarted, LinesAreTakenAtOnceWhileADialogIsUpAndRunInOrderAfterIt) {
  ASSERT_EQ(plat::init(plat::kBackendNull), 1);
  plat::null::clockUseReal(true);
  plat::Window* win = plat::windowCreate(nullptr, kAppMainTitle, 0, 0, 200, 100, plat::kWinCaption | plat::kWinVisible,
                                         MainWindow::proc, nullptr);
  ASSERT_NE(win, nullptr);
  AppState.mainNative = win;
  ASSERT_EQ(AppHandoverServe(), 1);
  const std::string a = tempFile(runtime_, "a.fits");
  Bank* bank = __bank_create();
  ASSERT_EQ(__board_bankAdd(&AppState.board, bank), 1);
  ASSERT_NE(__bank_cltAddUrl(bank, a.c_str()), nullptr);

  // A dialog is up: this, the GUI thread, takes no messages until it is over. The senders are
  // answered all the same (the bound only tells a refusal from a hang).
  constexpr int kReplyBoundMs = 5000;
  AppState.GUIMessageBoxActive = 1;
  {
    plat::Instance sender;
    ASSERT_EQ(plat::instanceAcquire(sender), 2);
    EXPECT_EQ(plat::handoverSend(folder_, "/allclose", kReplyBoundMs), 1);
    EXPECT_EQ(plat::handoverSend(folder_, "/exitdlg off", kReplyBoundMs), 1);
    EXPECT_EQ(plat::handoverSend(folder_, "/exitdlg on", kReplyBoundMs), 1);
  }  // the senders are gone before their lines run

  // The GUI thread takes them in (a modal loop's own pumping) but holds them.
  zolktest::waitUntil(
      [&] {
        pump();
        return AppState.handoverQueue.size() >= 3;
      },
      5000, 10);
  EXPECT_EQ(AppState.handoverQueue.size(), 3u);
  EXPECT_EQ(AppState.board.bankCount, 1);
  EXPECT_EQ(AppState.ctx.env.exitDialog, 1);

  // The dialog's end runs them in the order they came, each as its sender would have seen it.
  AppState.GUIMessageBoxActive = 0;
  AppHandoverFlush();
  EXPECT_TRUE(AppState.handoverQueue.empty());
  EXPECT_EQ(AppState.board.bankCount, 0);
  EXPECT_EQ(AppState.ctx.env.exitDialog, 1);  // "off", then "on"
  EXPECT_FALSE(hasLine(log_->lines(), "Line 1 error: call cmd [Close all (files)]"));
  EXPECT_EQ(AppState.handoverCount, 0);
  EXPECT_EQ(AppInstanceCount(), 1);

  AppHandoverStop();
  AppState.mainNative = nullptr;
  plat::shutdown();
}

// ---- The whole start, in-process ----

int fakeFormatInit() { return 1; }
int gFormatExits = 0;
void fakeFormatExit() { ++gFormatExits; }

struct Handed {
  std::mutex mu;
  std::vector<std::string> lines;
  int answer = 1;
  static int run(void* user, const char* payload, size_t size) {
    auto* h = static_cast<Handed*>(user);
    std::lock_guard<std::mutex> g(h->mu);
    h->lines.emplace_back(payload, size - 1);  // the line, or the words' form without its last NUL
    return h->answer;
  }
};

TEST_F(ShellApp, AloneWithoutADisplayTheProgramStartsLogsAndFails) {
  serve([](AppIoHooks& io) {
    io.formatInit = fakeFormatInit;
    io.formatExit = fakeFormatExit;
  });
  gFormatExits = 0;
  {
    zolktest::LogCapture log;
    EXPECT_EQ(AppMain(""), 1);
    const auto lines = log.lines();
    EXPECT_TRUE(hasPrefix(lines, "Vendor Name: "));
    EXPECT_TRUE(hasLine(lines, "Support for SSE2: Y"));
    EXPECT_TRUE(hasLine(lines, "***Can`t init GUI"));
    EXPECT_EQ(gFormatExits, 1);
  }
  plat::Instance after;  // the slot was given back
  EXPECT_EQ(plat::instanceAcquire(after), 1);
  plat::instanceRelease(after);

  serve([](AppIoHooks& io) { io.formatInit = __appIoHooksStandIns().formatInit; });
  zolktest::LogCapture log;
  EXPECT_EQ(AppMain(""), 1);
  EXPECT_TRUE(hasLine(log.lines(), "***IOFormatInit(): service not available"));
  EXPECT_FALSE(hasLine(log.lines(), "***Can`t init GUI"));
}

int reportingFormatInit() {
  __clibError("IOFormatInit", kClibNoMemory);
  return 1;
}

TEST_F(ShellApp, WithNobodyAtTheScreenTheClosingNoticeGoesToTheLogAndStandardError) {
  serve([](AppIoHooks& io) { io.formatInit = reportingFormatInit; });
  zolktest::LogCapture log;
  testing::internal::CaptureStderr();
  EXPECT_EQ(AppMain(""), 1);  // no display: the board never showed
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(dialogs_.calls().empty());
  const auto lines = log.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), kClibExitMessage);
  EXPECT_NE(err.find(std::string(kClibExitMessage) + "\n"), std::string::npos) << err;
}

TEST_F(ShellApp, ASecondStartHandsItsLineToTheRunningInstance) {
  serve([](AppIoHooks& io) { io.formatInit = fakeFormatInit; });
  plat::Instance first;
  ASSERT_EQ(plat::instanceAcquire(first), 1);
  // An instance that started long ago and does not serve is not waited for.
  const struct timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (folder_ + "/slot1").c_str(), longAgo, 0), 0);

  // Nobody serves: this start runs as an instance of its own.
  {
    zolktest::LogCapture log;
    EXPECT_EQ(AppMain("/exitdlg off"), 1);
    EXPECT_TRUE(hasLine(log.lines(), "***Can`t init GUI"));
  }

  Handed handed;
  plat::HandoverServer server;
  ASSERT_EQ(plat::handoverStart(server, folder_, Handed::run, &handed), 1);
  {
    zolktest::LogCapture log;
    EXPECT_EQ(AppMain("/open \"/tmp/m 31.fits\""), 0);
    EXPECT_EQ(AppMain(""), 0);
    // "newinstance" makes it a full instance: the running one hears nothing.
    EXPECT_EQ(AppMain("/open a.fits /newinst"), 1);
    EXPECT_TRUE(hasLine(log.lines(), "***Can`t init GUI"));
  }
  // The process's words go as they are, each with its NUL after the words' mark.
  const std::string words("/open\0/tmp/John's \"frame\".fits\0", 31);
  EXPECT_EQ(AppMain(CmdInput::Words(words)), 0);
  {
    std::lock_guard<std::mutex> g(handed.mu);
    ASSERT_EQ(handed.lines.size(), 3u);
    EXPECT_EQ(handed.lines[0], "/open \"/tmp/m 31.fits\"");
    EXPECT_EQ(handed.lines[1], kHandoverRaiseLine);
    EXPECT_EQ(handed.lines[2], '\0' + words.substr(0, words.size() - 1));
  }

  // A refused line is logged and the start ends with a failure.
  handed.answer = 0;
  {
    zolktest::LogCapture log;
    testing::internal::CaptureStderr();
    EXPECT_EQ(AppMain("/exit"), 1);
    // Whoever started it is told, not only the log.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(kMsgHandoverRefused) + "\n");
    EXPECT_TRUE(hasLine(log.lines(), "***can`t send cmd"));
    EXPECT_FALSE(hasLine(log.lines(), "***Can`t init GUI"));
  }
  plat::handoverStop(server);
}

// The threads of the process, this one included.
int threadsNow() {
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/task")) n += e.is_directory();
  return n;
}

// The start's background work (the GL driver's load, the fonts' warm-up) never outlives the
// program: on each road out of AppMain, work still running is told to stop and waited for, so
// that no thread of it is alive when exit's destructors run. The work here ends only when told
// (or after a bound far beyond the test), which makes a road that does not wait plain.
TEST_F(ShellApp, NoBackgroundThreadOutlivesTheStartOnAnyRoadOut) {
  plat::Instance first;
  const struct timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
  Handed handed;
  plat::HandoverServer server;
  struct Road {
    const char* what;
    std::function<void()> before;
    const char* line;
    int status;
  };
  const Road roads[] = {
      {"no window can be made", [] { serve([](AppIoHooks& io) { io.formatInit = fakeFormatInit; }); }, "", 1},
      {"the formats do not start", [] { serve([](AppIoHooks&) {}); }, "", 1},
      {"the line handed to the running instance",
       [&] {
         serve([](AppIoHooks& io) { io.formatInit = fakeFormatInit; });
         ASSERT_EQ(plat::instanceAcquire(first), 1);
         ASSERT_EQ(utimensat(AT_FDCWD, (folder_ + "/slot1").c_str(), longAgo, 0), 0);
         ASSERT_EQ(plat::handoverStart(server, folder_, Handed::run, &handed), 1);
       },
       "/open a.fits", 0},
  };
  for (const Road& r : roads) {
    SCOPED_TRACE(r.what);
    r.before();
    const int threads = threadsNow();
    // Owned by the work too: a road that does not wait leaves it running past this scope.
    struct Seen {
      std::atomic<bool> begun{false}, ended{false}, told{false};
    };
    auto seen = std::make_shared<Seen>();
    ASSERT_TRUE(plat::backgroundStart([seen] {
      seen->begun = true;
      seen->told = zolktest::waitUntil([] { return plat::backgroundStopping(); }, 600000, 1);
      seen->ended = true;
    }));
    ASSERT_TRUE(zolktest::waitUntil([&] { return seen->begun.load(); }));
    {
      zolktest::LogCapture log;
      EXPECT_EQ(AppMain(r.line), r.status);
    }
    EXPECT_TRUE(seen->ended.load()) << "AppMain returned with the work still running";
    EXPECT_TRUE(seen->told.load());
    EXPECT_EQ(threadsNow(), threads);
    plat::backgroundJoin();  // what a failing road left
  }
  plat::handoverStop(server);
}

}  // namespace
