// What the data-flow core takes from the program above it: the change notice, the global lock,
// whether the GUI loop runs, the program's board and the freeing of a board's commands. The
// program fills the table once at start; until then (and in headless use) the core's own
// stand-ins serve: no notice, no GUI loop, a lock of its own and a board of its own.
#pragma once

struct Board;
struct CmdContext;

struct GraphHost {
  void (*changeNotice)();  // lets the tick owner stop before the graph changes
  int (*guiRunning)();
  void (*lock)();          // the program's one global lock (recursive)
  void (*unlock)();
  Board* (*board)();
  void (*commandsFree)(CmdContext* commands);
};

// Takes every slot of the table; a table with an empty slot is refused (logged, 0).
int __graphHostSet(const GraphHost& host);
// Back to the core's own stand-ins.
void __graphHostReset();
const GraphHost& __graphHost();
const GraphHost& __graphHostStandIns();

void __graphChangeNotice();
int __graphGuiRunning();
Board* __graphBoard();
void __graphCommandsFree(CmdContext* commands);

// Holds the global lock for a scope.
class GraphLock {
 public:
  GraphLock();
  ~GraphLock();
  GraphLock(const GraphLock&) = delete;
  GraphLock& operator=(const GraphLock&) = delete;
};
