// The running program (private Xvfb, SDL's x11 driver) while one of its dialogs is up and when
// it is asked to end: second starts are answered at once and their lines run, in the order they
// came, once the dialog is over; an exit asked by a second start ends the process even after
// errors, telling about the log on standard error instead of in a box nobody answers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support_board.h"
#include "support_input.h"
#include "support_run.h"
#include "support_xvfb.h"

namespace {

using zolktest::waitUntil;

// A bound that tells an answer from a hang (a second start that waits for the dialog to be
// over), not a timing expectation.
constexpr int kAnsweredMs = 10000;

const std::string kAskBinary = "^Cannot detect the type of file\\.\\.\\. Open as binary\\?$";
constexpr const char* kExitNotice = "accepted of errors in the application: please check log file...";

// A file that no reader takes: the open road ends in the question whether to open it as binary.
std::string unreadable(const zolktest::RunningBoard& board) {
  const std::string path = board.folder().file("not a table.txt");
  std::ofstream(path, std::ios::binary) << "not a table\x01\n";
  return path;
}

// Answers the question with one Escape, given the keyboard first. True once it is gone.
bool dismiss(const std::string& pattern) {
  const std::string id = zolktest::shownWindow(pattern);
  return !id.empty() && zolktest::Input().key("Escape", zolktest::toWindow(id)) &&
         waitUntil([&] { return zolktest::shownWindow(pattern).empty(); });
}

bool hasPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

TEST(HandoverModal, SecondStartsAreAnsweredWhileADialogIsUpAndTheirLinesRunInOrderAfterIt) {
  zolktest::RunningBoard board;
  ASSERT_TRUE(board.start(ZOLK_ZOLK32)) << "the program did not come up";
  ASSERT_TRUE(board.onX11()) << "the x11 driver was not the one in use";
  const std::string a = board.folder().file("a.fits"), b = board.folder().file("b.fits");
  ASSERT_TRUE(zolktest::writeSmallFits(a));
  ASSERT_TRUE(zolktest::writeSmallFits(b));
  ASSERT_EQ(board.handOver("/open " + a), 1);
  ASSERT_TRUE(waitUntil([&] { return board.holdsOpen(a); }));

  // The line that asks the question is answered at once too, and the question stays up.
  ASSERT_EQ(board.handOver("/open \"" + unreadable(board) + "\""), 1);
  ASSERT_TRUE(waitUntil([&] { return !zolktest::shownWindow(kAskBinary).empty(); }));

  // Real second starts, one after another: each is taken at once and ends well.
  for (const std::vector<std::string>& line : {std::vector<std::string>{"/allclose"}, {"/open", b}}) {
    const auto second = board.secondStart(line, kAnsweredMs);
    EXPECT_EQ(second.code, 0) << line.front();
    EXPECT_EQ(second.errors, "") << line.front();
  }
  // Held while the question stands.
  EXPECT_TRUE(board.holdsOpen(a));
  EXPECT_FALSE(board.holdsOpen(b));

  // Once it is answered they run as they came: everything closed, then b opened; the close
  // counts its sender although that second start ended long ago.
  ASSERT_TRUE(dismiss(kAskBinary));
  EXPECT_TRUE(waitUntil([&] { return board.holdsOpen(b) && !board.holdsOpen(a); }));
  EXPECT_FALSE(board.logHas("Line 1 error: call cmd [Close all (files)]"));

  // The same under the file dialog of the "Open File" button.
  const std::string main = zolktest::shownWindow("^ZOLK LAB \\(Test only, v\\. 0\\.35b\\) $");
  ASSERT_FALSE(main.empty());
  const zolktest::ScreenBox g = zolktest::windowPlace(main);
  zolktest::Input().click(g.x + 40, g.y + 7);
  ASSERT_TRUE(waitUntil([&] { return !zolktest::shownWindow("^Open data$").empty(); }));
  const auto closing = board.secondStart({"/close", b}, kAnsweredMs);
  EXPECT_EQ(closing.code, 0);
  EXPECT_EQ(closing.errors, "");
  EXPECT_TRUE(board.holdsOpen(b));
  ASSERT_TRUE(dismiss("^Open data$"));
  EXPECT_TRUE(waitUntil([&] { return !board.holdsOpen(b); }));
  EXPECT_FALSE(board.logHas("Line 1 error: call cmd [Close (file)]"));
  EXPECT_TRUE(board.running());
  // Escape closed the question's box, which GTK destroys by itself: nothing used it after that.
  EXPECT_EQ(board.errors().find("CRITICAL"), std::string::npos) << board.errors();
}

// Lines held behind a dialog are bounded (16 MiB of text): past it a sender is refused and says
// so, the program's memory stays within its size before and that bound, and every line taken
// runs once, in the order it came, when the dialog is over.
TEST(HandoverModal, LinesHeldBehindADialogAreBoundedAndThoseTakenRunOnceInOrder) {
  zolktest::RunningBoard board;
  ASSERT_TRUE(board.start(ZOLK_ZOLK32)) << "the program did not come up";
  ASSERT_TRUE(board.onX11()) << "the x11 driver was not the one in use";
  ASSERT_EQ(board.handOver("/open \"" + unreadable(board) + "\""), 1);
  ASSERT_TRUE(waitUntil([&] { return !zolktest::shownWindow(kAskBinary).empty(); }));
  const long before = board.residentKb();
  ASSERT_GT(before, 0);

  // Lines of 64 KiB: a name to open (missing), filled up with blanks.
  const std::string dir = board.folder().file("held");
  auto name = [&](int i) { return dir + "/missing-" + std::to_string(i) + ".fits"; };
  constexpr int kLines = 600;  // 37.5 MiB in all
  std::vector<int> taken;
  for (int i = 0; i < kLines; ++i) {
    std::string line = "/open " + name(i);
    line.resize(64 * 1024 - 1, ' ');
    const int r = board.handOver(line);
    if (r == 1) taken.push_back(i);
  }
  EXPECT_GT(taken.size(), 200u);
  EXPECT_LT(taken.size(), 260u);
  // The ones refused were the last ones: nothing was taken after a refusal while the dialog stood.
  for (size_t k = 0; k < taken.size(); ++k) EXPECT_EQ(taken[k], static_cast<int>(k));
  EXPECT_LE(board.residentKb(), before + 64 * 1024);
  // A real second start past the bound is refused, says so and ends with status 1 (256 lines of
  // 64 KiB leave less than a kilobyte).
  const auto refused = board.secondStart({"/open", dir + "/" + std::string(1000, 'x') + ".fits"}, kAnsweredMs);
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.errors.find("the running instance refused the command line"), std::string::npos)
      << refused.errors;

  ASSERT_TRUE(dismiss(kAskBinary));
  std::vector<std::string> want;
  for (int i : taken) want.push_back("***can`t open " + name(i));
  std::vector<std::string> ran;
  waitUntil([&] {
    ran.clear();
    for (const std::string& l : board.log())
      if (l.rfind("***can`t open " + dir, 0) == 0) ran.push_back(l);
    return ran.size() >= want.size();
  });
  EXPECT_EQ(ran, want);
  EXPECT_TRUE(board.running());
}

TEST(HandoverModal, AnExitAskedByASecondStartEndsTheProgramAfterErrors) {
  zolktest::RunningBoard board;
  // No temporary file can be made where TMPDIR points: a text table then fails with an error
  // report, which is what makes the program tell about its log at the end.
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", "/proc", 1);
  const bool started = board.start(ZOLK_ZOLK32);
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  ASSERT_TRUE(started) << "the program did not come up";
  ASSERT_TRUE(board.onX11()) << "the x11 driver was not the one in use";
  const std::string table = board.folder().file("t.txt");
  std::ofstream(table) << "1 2 3\n4 5 6\n";
  // Handed over from a thread of its own: what this test is about comes after the question.
  int opened = -1;
  std::thread opener([&] { opened = board.handOver("/open " + table); });
  EXPECT_TRUE(waitUntil([&] { return hasPrefix(board.log(), "@ "); })) << "no error was reported";
  // The open road then asks whether to open it as binary.
  EXPECT_TRUE(waitUntil([&] { return !zolktest::shownWindow(kAskBinary).empty(); }));
  EXPECT_TRUE(dismiss(kAskBinary));
  opener.join();
  ASSERT_EQ(opened, 1);

  const auto exiting = board.secondStart({"/exit"}, kAnsweredMs);
  EXPECT_EQ(exiting.code, 0);
  EXPECT_EQ(exiting.errors, "");
  // It ends by itself (the bound only tells an end from a process held by a box), telling
  // about the log in the log and on standard error.
  EXPECT_EQ(board.exitCode(20000), 0);
  const auto lines = board.log();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), kExitNotice);
  EXPECT_NE(board.errors().find(std::string(kExitNotice) + "\n"), std::string::npos) << board.errors();
}

// Handed-over lines that failed (a name that can't be opened) are errors of the run too: an exit
// asked after them tells about the log on standard error.
TEST(HandoverModal, AnExitAfterFailedLinesTellsAboutTheLog) {
  zolktest::RunningBoard board;
  ASSERT_TRUE(board.start(ZOLK_ZOLK32)) << "the program did not come up";
  ASSERT_EQ(board.handOver("/open " + board.folder().file("missing.fits")), 1);
  ASSERT_TRUE(waitUntil([&] { return board.logHas("Line 1 error: call cmd [Open (file) [opt.]]"); }));
  const auto exiting = board.secondStart({"/exit"}, kAnsweredMs);
  EXPECT_EQ(exiting.code, 0);
  EXPECT_EQ(board.exitCode(20000), 0);
  EXPECT_NE(board.errors().find(std::string(kExitNotice) + "\n"), std::string::npos) << board.errors();
}

}  // namespace
