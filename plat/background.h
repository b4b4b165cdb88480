// The start's background work: the GL driver's load, fontconfig's configuration and the fonts
// the program said it will want run on threads the platform owns, never detached ones, so that
// the program can wait for them before it ends: exit's destructors must not run under a thread
// that still uses what they destroy.
#pragma once

#include <functional>

namespace plat {

// Runs the work on a thread of its own; false when no thread could be started (the caller does
// without: what the work would have prepared is then made at its first use).
bool backgroundStart(std::function<void()> work);
// True while backgroundJoin waits: work made of several steps leaves those it has not begun.
bool backgroundStopping();
// Tells the work to stop and waits until every thread started ends, and with them the threads of
// periodic timers that were stopped without waiting (plat/timer.h). The program calls it before
// it ends, on every road; the platform's shutdown calls it too. Work started afterwards runs
// again as usual.
void backgroundJoin();

}  // namespace plat
