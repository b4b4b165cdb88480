// The platform's background threads are owned, not detached: the program's end waits for them,
// and work of several steps is told to leave those it has not begun.
#include <gtest/gtest.h>

#include <atomic>

#include "plat/background.h"
#include "support_wait.h"

TEST(Background, TheJoinTellsTheWorkToStopAndWaitsUntilItHasEnded) {
  std::atomic<bool> begun{false};
  std::atomic<int> ended{0};  // 1: told to stop; 2: never told (the bound ran out)
  ASSERT_TRUE(plat::backgroundStart([&] {
    begun = true;
    const bool told = zolktest::waitUntil([] { return plat::backgroundStopping(); }, 30000, 1);
    ended = told ? 1 : 2;
  }));
  ASSERT_TRUE(zolktest::waitUntil([&] { return begun.load(); }));
  EXPECT_FALSE(plat::backgroundStopping());
  plat::backgroundJoin();
  EXPECT_EQ(ended.load(), 1);
  // Work started afterwards runs as usual.
  EXPECT_FALSE(plat::backgroundStopping());
  std::atomic<bool> ran{false};
  ASSERT_TRUE(plat::backgroundStart([&] { ran = true; }));
  EXPECT_TRUE(zolktest::waitUntil([&] { return ran.load(); }));
  plat::backgroundJoin();
}
