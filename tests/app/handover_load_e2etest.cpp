// The running program under load on its hand-over socket (private Xvfb, SDL's x11 driver):
// a burst of command lines from several other processes at once, each sent by the second
// start's own sender, while peers that connect and stay silent hold connections open. Every
// line must be answered and run, and the program must still open a file afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "plat/instance.h"
#include "support_board.h"
#include "support_run.h"

namespace {

constexpr int kSenders = 20;
constexpr int kLinesEach = 50;  // 1000 lines in all

std::string missing(const std::string& dir, int sender, int line) {
  return dir + "/missing-" + std::to_string(sender) + "-" + std::to_string(line) + ".fits";
}

}  // namespace

TEST(HandoverLoad, AThousandLinesFromOtherProcessesAllRunWhileSilentPeersWait) {
  zolktest::RunningBoard board;
  ASSERT_TRUE(board.start(ZOLK_ZOLK32)) << "the program did not come up";
  ASSERT_TRUE(board.onX11()) << "the x11 driver was not the one in use";
  const std::string folder = board.folder().file("run/" + zolktest::instanceFolderName(board.display()));
  const std::string files = board.folder().file("files");
  std::filesystem::create_directories(files);

  // One peer connected and silent, one stopped half-way through a frame's head.
  const int silent = zolktest::socketPeer(board.socketPath());
  const int halfway = zolktest::socketPeer(board.socketPath(), std::string("DMC0\x10", 5));
  ASSERT_GE(silent, 0);
  ASSERT_GE(halfway, 0);

  // Each sender hands its lines over one after another, as that many second starts would;
  // its exit code tells how many were taken.
  std::vector<pid_t> senders;
  for (int s = 0; s < kSenders; ++s) {
    const pid_t pid = fork();
    if (pid == 0) {
      int taken = 0;
      for (int i = 0; i < kLinesEach; ++i)
        if (plat::handoverSend(folder, ("/open " + missing(files, s, i)).c_str()) == 1) ++taken;
      _exit(taken);
    }
    ASSERT_GT(pid, 0);
    senders.push_back(pid);
  }
  int taken = 0;
  for (pid_t pid : senders) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    taken += WEXITSTATUS(status);
  }
  close(silent);
  close(halfway);
  EXPECT_EQ(taken, kSenders * kLinesEach);

  // Every line ran: each logs the name it could not open.
  std::set<std::string> want;
  for (int s = 0; s < kSenders; ++s)
    for (int i = 0; i < kLinesEach; ++i) want.insert("***can`t open " + missing(files, s, i));
  size_t found = 0;
  zolktest::waitUntil([&] {
    found = 0;
    for (const std::string& l : board.log()) found += want.count(l);
    return found >= want.size();
  });
  EXPECT_EQ(found, want.size());

  // Still responsive: a file handed over now opens.
  const std::string fits = files + "/after.fits";
  ASSERT_TRUE(zolktest::writeSmallFits(fits));
  EXPECT_EQ(board.handOver("/open " + fits), 1);
  EXPECT_TRUE(zolktest::waitUntil([&] { return board.logHas("Input: \"FITS\"."); }));
  EXPECT_TRUE(board.running());
}

TEST(HandoverLoad, ARealSecondStartIsAnsweredWhileFortyIdleConnectionsAreOpen) {
  zolktest::RunningBoard board;
  ASSERT_TRUE(board.start(ZOLK_ZOLK32)) << "the program did not come up";
  ASSERT_TRUE(board.onX11()) << "the x11 driver was not the one in use";
  std::vector<int> idle;
  for (int i = 0; i < 40; ++i) idle.push_back(zolktest::socketPeer(board.socketPath()));
  for (int fd : idle) ASSERT_GE(fd, 0);

  // Each idle peer may keep its connection for the frame's whole time-out. The bound is several
  // seconds only to tell an answer from a hang: a server that reads its peers one after another
  // keeps this start waiting for all forty of them.
  constexpr int kBoundMs = 10000;
  const std::string missing = board.folder().file("missing-after-idle.fits");
  const auto second = board.secondStart({"/open", missing}, kBoundMs);
  EXPECT_EQ(second.code, 0);
  EXPECT_EQ(second.errors, "");
  for (int fd : idle) close(fd);
  EXPECT_TRUE(zolktest::waitUntil([&] { return board.logHas("***can`t open " + missing); }));

  // A second start that gets no answer says so where it was started. A stopped program's
  // socket still takes the connection (the system queues it) but nobody answers.
  ASSERT_EQ(::kill(board.pid(), SIGSTOP), 0);
  const auto unanswered = board.secondStart({"/open", missing}, 3 * plat::kHandoverReplyMs);
  ::kill(board.pid(), SIGCONT);
  EXPECT_EQ(unanswered.code, 1);
  EXPECT_EQ(unanswered.errors, "zolk32: the running instance did not answer the command line\n");
  EXPECT_TRUE(board.running());
}

// Starts close together, before the first one serves its hand-over: the later ones wait for it
// rather than each become a window of its own, so one instance opens every file.
TEST(HandoverLoad, StartsAtOnceMakeOneInstanceThatOpensEveryFile) {
  zolktest::RunningBoard board;
  const std::string files = board.folder().file("files");
  std::filesystem::create_directories(files);
  constexpr int kStarts = 10;
  std::vector<std::string> names;
  for (int i = 0; i < kStarts; ++i) {
    names.push_back(files + "/f" + std::to_string(i) + ".fits");
    ASSERT_TRUE(zolktest::writeSmallFits(names.back()));
  }
  ASSERT_TRUE(board.launch(ZOLK_ZOLK32, {"/open", names[0]}));
  // Once it holds its slot, and long before its board is built and it serves, the others start.
  const std::string slot = board.folder().file("run/" + zolktest::instanceFolderName(board.display()) + "/slot1");
  ASSERT_TRUE(zolktest::waitUntil([&] { return std::filesystem::exists(slot); }));
  ASSERT_NE(board.handOver(" "), 1) << "it served already: no start came before it did";
  std::vector<std::thread> starts;
  std::vector<int> codes(kStarts, -2);
  for (int i = 1; i < kStarts; ++i)
    starts.emplace_back([&, i] { codes[i] = board.secondStart({"/open", names[i]}, zolktest::kBoardWaitMs).code; });
  for (std::thread& t : starts) t.join();
  // Each later start handed its line over and ended; none stayed as a window of its own.
  for (int i = 1; i < kStarts; ++i) EXPECT_EQ(codes[i], 0) << i;
  for (const std::string& n : names) EXPECT_TRUE(zolktest::waitUntil([&] { return board.holdsOpen(n); })) << n;
  EXPECT_TRUE(board.running());
}
