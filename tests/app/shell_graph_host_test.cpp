// The shell as the data-flow core's host: the change notice goes to the tick's owner, and the
// GUI switch, the lock and the board are the shell's own.
#include <gtest/gtest.h>

#include "app/app.h"
#include "graph/graph_env.h"

namespace {

int gNotices = 0;
void countNotice(uintptr_t first, void* second, uintptr_t third) {
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(second, &AppState.tick);
  EXPECT_EQ(third, 0u);
  ++gNotices;
}

}  // namespace

TEST(ShellGraphHost, TheCoreReachesTheTickTheLockTheGuiSwitchAndTheBoardOfTheShell) {
  const AppNotifyFn saved = AppState.tick.notify;
  AppState.tick.notify = countNotice;
  gNotices = 0;
  __graphChangeNotice();
  AppState.tick.notify = saved;
  EXPECT_EQ(gNotices, 1);
  for (int on : {1, 0}) {
    AppGuiRunning = on;
    EXPECT_EQ(__graphGuiRunning(), on);
  }
  {
    GraphLock held;
    EXPECT_TRUE(AppLock.heldByCurrentThread());
  }
  EXPECT_FALSE(AppLock.heldByCurrentThread());
  EXPECT_EQ(__graphBoard(), &AppState.board);
}
