// What the graph takes from the application shell: the change notice, the global lock,
// whether the GUI loop runs, and the program's board.
#pragma once

#include "app/app.h"

struct Board;

// AppNotify(0, the tick, 0): lets the tick owner stop before the graph changes.
void __graphChangeNotice();
int __graphGuiRunning();
Board* __graphBoard();

// Holds AppLock for a scope.
using GraphLock = AppLockGuard;
