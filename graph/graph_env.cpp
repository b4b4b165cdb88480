#include "graph/graph_env.h"

#include <mutex>

#include "graph/board.h"
#include "util/slots.h"

namespace {

std::recursive_mutex gOwnLock;
Board gOwnBoard;

void noNotice() {}
int noGui() { return 0; }
void ownLock() { gOwnLock.lock(); }
void ownUnlock() { gOwnLock.unlock(); }
Board* ownBoard() { return &gOwnBoard; }
void listOnly(CmdContext* commands) { ListFreeNodes(&commands->cmds); }

constexpr GraphHost kOwn = {.changeNotice = noNotice,
                            .guiRunning = noGui,
                            .lock = ownLock,
                            .unlock = ownUnlock,
                            .board = ownBoard,
                            .commandsFree = listOnly};
// Constant-initialised: the shell's static initialiser may set it before this file's own run.
constinit slots::Table<GraphHost> gHost{kOwn, "__graphHostSet"};

}  // namespace

int __graphHostSet(const GraphHost& host) { return gHost.set(host); }
void __graphHostReset() { gHost.set(gHost.standIns()); }
const GraphHost& __graphHost() { return gHost(); }
const GraphHost& __graphHostStandIns() { return gHost.standIns(); }

void __graphChangeNotice() { gHost().changeNotice(); }
int __graphGuiRunning() { return gHost().guiRunning(); }
Board* __graphBoard() { return gHost().board(); }
void __graphCommandsFree(CmdContext* commands) {
  if (commands) gHost().commandsFree(commands);
}

GraphLock::GraphLock() { gHost().lock(); }
GraphLock::~GraphLock() { gHost().unlock(); }
