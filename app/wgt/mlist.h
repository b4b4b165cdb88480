// The multi-line list: a free-floating widget showing rows of text (a name and a value column)
// under a header strip. A double click on the header collapses or expands it, a click on a
// row's value selects the row, and the list can be dragged inside its window.
#pragma once

#include <cstdint>

#include "util/xstr.h"

struct gWgt;
struct gwWindow;
struct gwFont;

constexpr uint32_t kWgtKindMList = 547;
constexpr uint32_t kWgtMListStyle = 0x24024800;
constexpr int32_t kWgtMListCountMax = 512;
constexpr int32_t kWgtMListRowLimit = 0x10000;
constexpr uint32_t kWgtMListCellAlign = 0x4083;
constexpr int32_t kWgtMListCellSize = 256;
constexpr float kWgtMListHeader = 6.0f;

// The layout a list is created with; corrected on creation.
struct wgtMListLayout {
  float spacing = 2.0f;       // not above 1.0: 2.0 (top offset of the rows)
  float spacingX = 2.0f;      // not above 1.0: 2.0 (between the name and the value column)
  float lineHeight = 0.0f;    // not above the font's: the font's
  float offsetX = 0.0f;       // below 0: 0 (added to the name column)
  float offsetY = 0.0f;       // below 0: 0 (added to the top offset)
  float margin = 5.0f;        // below 0: 0; between 0 and 5: 5 (the name column's x)
  float marginR = 5.0f;
  int32_t columns = 2;        // above 512: 512
  int32_t rows = 0;           // above 512: 512
  int32_t rowLimit = 0;       // above 0x10000: 0x10000 with the limit switch on, else 0
  int32_t limitOn = 0;
};

struct wgtMListCell {
  XStr text;                  // present: the cell is shown
  uint32_t align;
  int32_t size;
  float width;                // measured
};

struct wgtMListRow {
  int32_t word;
  int32_t notSelectable;
  wgtMListCell cells[2];
  float width;
};

struct wgtMListCtrl {
  gwFont* font;
  wgtMListLayout layout;
  float nameX;
  float top;
  float header;
  int32_t collapsed;
  float lineHeight;
  float valueOffset;          // from the name column's x
  float marginR;
  int32_t rowCount;
  int32_t firstShown;
  wgtMListRow* rows;
  wgtMListRow* selected;
};

// size receives the width and height. Null on failure.
gWgt* wgtMListCreate(gwWindow* win, const wgtMListLayout* layout, float size[2], gWgt* prev, gwFont* font);
// Column 0 names, 1 values. 1 done, 0 failed (the rows stay as they were).
int wgtMListSetRows(gWgt* w, int column, const char* const* texts, int count);
wgtMListCtrl* wgtMListCtrlOf(const gWgt* w);
void wgtMListRowsFree(wgtMListCtrl* c);
void wgtMListFree(void* ctrl);

int wgtMListClick(gWgt* w, void* user);
void wgtMListDrag(gWgt* w, const int32_t* pos);
void wgtMListPaint(gWgt* w);
