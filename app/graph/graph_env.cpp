/*
 * Forwards the graph's notice, GUI check and board to shell globals.
 */
#include "app/graph/graph_env.h"

void __graphChangeNotice() { AppNotify(0, &AppState.tick, 0); }

int __graphGuiRunning() { return AppGuiRunning.load(); }

Board* __graphBoard() { return &AppState.board; }
