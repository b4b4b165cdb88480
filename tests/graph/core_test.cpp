// The data-flow core on its own: this executable links no shell, toolkit or display library.
// With the core's own host it keeps a board, its banks, clients and streams; a host the
// program gives takes over the notice, the lock, the GUI switch, the board and the freeing of
// commands, and a host with an empty slot is refused.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "graph/board.h"
#include "graph/graph_env.h"
#include "support_log.h"
#include "support_wait.h"

namespace {

int gNotices = 0;
int gLocks = 0, gUnlocks = 0, gFreed = 0;
Board gHostBoard;

constexpr GraphHost kCounting = {
    .changeNotice = [] { ++gNotices; },
    .guiRunning = [] { return 1; },
    .lock = [] { ++gLocks; },
    .unlock = [] { ++gUnlocks; },
    .board = [] { return &gHostBoard; },
    .commandsFree = [](CmdContext* c) {
      ++gFreed;
      ListFreeNodes(&c->cmds);
    },
};

class GraphCore : public ::testing::Test {
 protected:
  void SetUp() override { gNotices = gLocks = gUnlocks = gFreed = 0; }
  void TearDown() override { __graphHostReset(); }
};

TEST_F(GraphCore, TheCoresOwnHostKeepsABoardWithoutTheProgram) {
  EXPECT_EQ(__graphGuiRunning(), 0);
  Board* board = __graphBoard();
  ASSERT_NE(board, nullptr);
  Bank* bank = __bank_create();
  ASSERT_EQ(__board_bankAdd(board, bank), 1);
  Clt* clt = __bank_cltAddUrl(bank, "/data/one.fits");
  ASSERT_NE(clt, nullptr);
  ASSERT_EQ(__clt_streamAdd(clt, __stream_create()), 1);
  ASSERT_EQ(__clt_streamAdd(clt, __stream_create()), 1);
  EXPECT_EQ(__board_cltCount(board), 1);
  EXPECT_EQ(__board_streamCount(board), 2);
  EXPECT_EQ(__clt_streamSelect(clt, 1, 1), 1);
  EXPECT_EQ(clt->streamIndex, 2);
  // The own lock is recursive and shuts out another thread while held.
  std::atomic<bool> entered{false};
  std::thread other;
  {
    GraphLock outer;
    GraphLock inner;
    other = std::thread([&] {
      GraphLock l;
      entered = true;
    });
    // The other thread must not get in: a while passes, as nothing can be waited for.
    EXPECT_TRUE(zolktest::holdsThroughout([&] { return !entered.load(); }, 20, 1));
  }
  other.join();
  EXPECT_TRUE(entered.load());
  __board_free(board);
  EXPECT_EQ(board->banks, nullptr);
  EXPECT_EQ(__board_streamCount(board), 0);
}

TEST_F(GraphCore, AHostTakesOverEverySlot) {
  ASSERT_EQ(__graphHostSet(kCounting), 1);
  EXPECT_EQ(__graphBoard(), &gHostBoard);
  EXPECT_EQ(__graphGuiRunning(), 1);
  { GraphLock l; }
  EXPECT_EQ(gLocks, 1);
  EXPECT_EQ(gUnlocks, 1);
  ASSERT_EQ(__board_bankAdd(&gHostBoard, __bank_create()), 1);
  ASSERT_EQ(__board_bankAdd(&gHostBoard, __bank_create()), 1);
  __board_bankSelect(&gHostBoard, 2, 0);
  EXPECT_GE(gNotices, 1);  // the graph changed: the tick owner was told first
  __board_free(&gHostBoard);
  EXPECT_EQ(gFreed, 1);    // the board's commands go through the host
}

TEST_F(GraphCore, AHostWithAnEmptySlotIsRefused) {
  zolktest::LogCapture log;
  GraphHost holed = kCounting;
  holed.unlock = nullptr;
  EXPECT_EQ(__graphHostSet(holed), 0);
  EXPECT_NE(log.text().find("***__graphHostSet(): a slot of the table is empty"), std::string::npos);
  EXPECT_NE(__graphBoard(), &gHostBoard);  // the table in force stays
}

}  // namespace
