// A headless stand-in for the widgets, windows and draw cell around an object set: widgets are
// plain records in a doubly linked run, and the host counts what the object code asks for.
#pragma once

#include <vector>

#include "graph/cell.h"
#include "sobj/host.h"
#include "sobj/set.h"

namespace sobjtest {

struct FakeWidget {
  FakeWidget* next = nullptr;
  FakeWidget* prev = nullptr;
  SobjRecord* object = nullptr;
  int linked = 0;
  int visible = 1;
  int hidden = 0;
};

inline gWgt* W(FakeWidget* f) { return reinterpret_cast<gWgt*>(f); }
inline FakeWidget* F(gWgt* w) { return reinterpret_cast<FakeWidget*>(w); }

// One draw cell with its set, an active layer and counters of the host calls.
struct Scene {
  Cell drawCell;
  SobjSet set;
  DrawLayer layer;
  int inStream = 1;
  int windowRedraws = 0;
  int flagged = 0;  // windows flagged for redraw
  int locks = 0;
  int unlocks = 0;
  int paints = 0;
  int delayResult = 0;
  std::vector<FakeWidget*> made;

  Scene();
  ~Scene();
  // Runs an input through creation from input at offset (0, 0).
  SobjRecord* input(int32_t kind, float x0, float y0, float x1, float y1, int32_t cls = 0, int32_t segments = 0,
                    uint32_t forceNew = 0);
};

// The scene whose host is installed (one at a time).
Scene* current();

}  // namespace sobjtest
