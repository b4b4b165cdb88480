/*
 * Routes the graph core's host calls to file-scope state through a table that is registered while
 * one GraphTestHost lives. That state is an optional notice hook, a GUI flag, one shared board and
 * a recursive lock. The lock records its thread only on the outermost acquire and clears it on the
 * last release, so lockHeld stays correct under nested locking.
 */
#include "support_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "graph/board.h"
#include "graph/cmdctx.h"
#include "graph/graph_env.h"

namespace zolktest {
namespace {

std::recursive_mutex gLock;
std::atomic<std::thread::id> gOwner{};
int gDepth = 0;  // guarded by gLock
std::atomic<int> gGui{0};
void (*gNotice)() = nullptr;
Board gBoard;

constexpr GraphHost kTestHost = {
    .changeNotice =
        [] {
          if (gNotice) gNotice();
        },
    .guiRunning = [] { return gGui.load(); },
    .lock =
        [] {
          gLock.lock();
          // Only the outermost lock sets the owner; nested locks by the same thread just raise the
          // depth.
          if (gDepth++ == 0) gOwner.store(std::this_thread::get_id());
        },
    .unlock =
        [] {
          if (--gDepth == 0) gOwner.store(std::thread::id());
          gLock.unlock();
        },
    .board = [] { return &gBoard; },
    .commandsFree = [](CmdContext* commands) { ListFreeNodes(&commands->cmds); },
};

}  // namespace

GraphTestHost::GraphTestHost(void (*notice)()) {
  gNotice = notice;
  gGui = 0;
  EXPECT_EQ(__graphHostSet(kTestHost), 1);
}

GraphTestHost::~GraphTestHost() {
  __graphHostReset();
  gNotice = nullptr;
  gGui = 0;
}

void GraphTestHost::guiRunning(bool on) { gGui = on ? 1 : 0; }

bool GraphTestHost::lockHeld() { return gOwner.load() == std::this_thread::get_id(); }

}  // namespace zolktest
