// The draw-area cell as the views see it: the record that hosts up to ten draw cells with its
// canvas, rulers and lens, the hosting operations, and the table of the area's own operations
// that the draw cells call (the area fills it at start-up).
#pragma once

#include <cstdint>

#include "util/rect.h"
#include "view/drawcell.h"

struct gwFont;

constexpr const char* kDrawAreaTitle = "Draw Area";
constexpr int kAreaSlots = 10;
constexpr int32_t kAreaPageCount = 9;

// The magnifier of an area.
struct LensState {
  int32_t size = 24;
  float zoom = 6.0f;
  uint8_t* buffer = nullptr;
  uint32_t values = 0;
  int32_t centre = 0;
  float strip = 0.0f;
  int32_t capacity = 0;
  uint32_t on = 0;
  uint32_t userSet = 0;
};

// Rulers, in the order the area keeps them.
enum DrawRulerSlot : int { kRulerH = 0, kRulerH2 = 1, kRulerV = 2, kRulerV2 = 3 };

struct CellDrawArea : Cell {
  CellDraw* current = nullptr;
  CellDraw* slots[kAreaSlots] = {};
  uint32_t coordRound = 1;
  uint32_t valueRound = 0;
  // Blank until a draw cell reads a sample: an empty area shows no numbers.
  double lastValue = kDrawNoSample;
  double lastX = kDrawNoSample, lastY = kDrawNoSample;
  AxisStatePair* axesInUse = nullptr;
  DrawValueRange* rangeInUse = nullptr;
  AxisStatePair axes;
  gwFont* font = nullptr;
  float fontHeight = 0.0f;
  float lineStep = 0.0f;
  // Margins: horizontal and vertical sums, then left, top, right, bottom.
  float marginH = 0.0f, marginV = 0.0f;
  float marginL = 15.0f, marginT = 32.0f, marginR = 1.0f, marginB = 48.0f;
  gWgt* lensWidget = nullptr;
  LensState lens;
  gWgt* canvas = nullptr;
  gWgt* rulers[4] = {};
  gWgt* cursorButton = nullptr;
  DrawValueRange ownRange[2];
  float labelBaseline = 0.0f;  // of horizontal ruler labels
  float labelStepV = 0.0f;     // of vertical ruler labels
};

inline CellDrawArea* __cell_draw_area_of(Cell* cell) {
  return (cell && cell->type == kCellDrawArea) ? static_cast<CellDrawArea*>(cell) : nullptr;
}

// --- hosting ---
// Slot 1..10, or the first free one; 0 with all ten taken.
int __drawAreaCellAttach(CellDrawArea* area, CellDraw* cell, int slot);
void __drawAreaCellDetach(CellDrawArea* area, CellDraw* cell);
CellDraw* __drawAreaCellCurrent(CellDrawArea* area);
// Where the lens covers the area's window while it shows (window pixels, from the top-left
// corner); 0 and nothing written while it does not.
int __drawAreaLensCover(const CellDrawArea* area, IRect* out);
// Makes the cell current (its axis pair and value range in use).
void __drawAreaCellMakeCurrent(CellDrawArea* area, CellDraw* cell);

constexpr int32_t kPagesViewRefresh = 0;

// What the area does for its draw cells. The area replaces the table at start-up
// (util/slots.h); until then each slot does nothing.
struct DrawAreaOps {
  // Marks the window for repaint and updates the read-outs from the cursor.
  void (*invalidate)(CellDrawArea* area, const DrawCursor* cursor);
  // Pushes the lens's on state into its toggle.
  void (*lensNotify)(CellDrawArea* area);
  // Refreshes the pages for a draw cell: what = kPagesViewRefresh after a full view refresh
  // (the mode page, and for the current cell its data-list tab, player, information and
  // graph pages), or the cell's event code 15, 16 or 29.
  void (*pages)(CellDrawArea* area, CellDraw* cell, int32_t what);
  // Shows the current draw cell's graph options on the grid page.
  void (*gridPage)(CellDrawArea* area);
  // The frame player's start-or-stop of a draw cell's stream in that cell (the image keys
  // Alt+Enter and Ctrl+Space).
  void (*playerToggle)(CellDraw* cell);
};
// The grid page brought up to date (nothing without an area).
void __drawGridPageRefreshOf(CellDrawArea* area);
const DrawAreaOps& __drawAreaOps();
int __drawAreaOpsSet(const DrawAreaOps& ops);
const DrawAreaOps& __drawAreaOpsStandIns();
void __drawViewInvalidate(CellDrawArea* area, const DrawCursor* cursor);
