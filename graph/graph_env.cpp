#include "graph/graph_env.h"

#include <mutex>

#include "graph/board.h"
#include "util/log.h"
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

constexpr GraphHost kOwn = {noNotice, noGui, ownLock, ownUnlock, ownBoard, listOnly};
GraphHost gHost = kOwn;

}  // namespace

int __graphHostSet(const GraphHost& host) {
  if (!slots::allFilled(host)) {
    __clibLog("***__graphHostSet(): a slot of the host table is empty");
    return 0;
  }
  gHost = host;
  return 1;
}

void __graphHostReset() { gHost = kOwn; }

void __graphChangeNotice() { gHost.changeNotice(); }
int __graphGuiRunning() { return gHost.guiRunning(); }
Board* __graphBoard() { return gHost.board(); }
void __graphCommandsFree(CmdContext* commands) {
  if (commands) gHost.commandsFree(commands);
}

GraphLock::GraphLock() { gHost.lock(); }
GraphLock::~GraphLock() { gHost.unlock(); }
