// Inside the toolkit: the process-wide words that start, windows, input and painting share.
// Not for callers outside gw/.
#pragma once

#include <cstdint>

#include "gw/window.h"

struct gwState {
  gwWindow* first = nullptr;        // window list: first top-level window
  gwWindow* building = nullptr;     // target of the setters that get a null window
  gwWindow* cached = nullptr;       // last window found by native window
  gwWindow* keyWindow = nullptr;    // the window that last took a key
  gwWindow* current = nullptr;      // current window of widget creation
  gwWindow* animated = nullptr;     // rendered by mode 1 of the loop while idle
  uint32_t lastAdded = 0;           // style flags added last
  uint32_t styleUnion = 0;          // union of every style made so far
  uint32_t exitFlags = 0;
  gwWindow* timer1 = nullptr;       // windows holding the two window timers
  gwWindow* timer3 = nullptr;
  int32_t screenW = 0, screenH = 0;
  void* cursors[4] = {};            // arrow, I-beam, cross, up-arrow
  bool startedPlatform = false;     // the toolkit started the platform layer itself
};

gwState& gwS();
// Back to the start state (exit).
void gwStateReset();

// Screen size from the display.
void gwScreenRefresh();
// Timers 1 and 3 on the window when nobody holds them.
void gwTimersStart(gwWindow* win);
// Window-side handling of a close / destroy message.
void gwWindowOnClose(gwWindow* win);
void gwWindowOnDestroy(gwWindow* win);
void gwWindowOnSize(gwWindow* win, plat::WParam kind, int w, int h);
// The loop's paint of a window whose context is current: its before-paint work, then the paint
// and the swap unless that work painted the window itself and nothing was marked since.
void gwWindowPaintQueued(gwWindow* win);
