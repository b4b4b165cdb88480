// The bitmap convertor's panel: the "RANGE" and "PALETTE" sub-panels, each built by its state's
// panel builder into a group the panel framework keeps for it.
#pragma once

#include <cstdint>

#include "graph/cell.h"
#include "graph/guictrl.h"
#include "proc/bitmap/palette.h"
#include "proc/bitmap/range.h"

struct gWgt;
struct gwWindow;

// The RANGE widgets: the source buttons, then the maximum row and the minimum row.
enum RangeWgt { kRgHdu, kRgSi, kRgAbs, kRgAver, kRgRows };
enum RangeRowWgt { kRrDefault, kRrDown, kRrUp, kRrDir, kRr10, kRr100, kRr1000, kRrField, kRrWidgets };
constexpr int kRgMaxRow = static_cast<int>(kRgRows);
constexpr int kRgMinRow = kRgMaxRow + static_cast<int>(kRrWidgets);
constexpr int kRgWidgets = kRgMaxRow + 2 * static_cast<int>(kRrWidgets);

// The PALETTE widgets.
enum PaletteWgt {
  kPlName, kPlDefault, kPlDown, kPlUp,
  kPlLevels, kPlBitsDefault, kPlBitsDown, kPlBitsUp,
  kPlMaskDefault, kPlR, kPlG, kPlB, kPlA, kPlI, kPlSwitchB,
  kPlWidgets
};

constexpr const char* kPaletteNone = "[none]";

// The panel builder of the bitmap convertor: messages 0 and 1 build RANGE and PALETTE; the
// options window's message (-512) builds them and the "CONVERTOR 1D" panel below them.
void __cell_conv_bitmap_panel(guiCtrl* slot, gwWindow* win, int32_t message);
// Shared by the sub-panels: the title on a row of its own (the group's widget array, or null),
// and a row's "D", decrease and increase buttons into out[0], out[1] and out[2].
gWgt** __bitmap_panel_start(gwWindow* win, gui* g, const char* title);
void __bitmap_panel_steps(gwWindow* win, gWgt** out, int (*command)(gWgt* w, void* user), void* user);
// The state's panel builders (window, state, gui group): lay the widgets out in the group.
int __range_panel(void* window, RangeState* range, void* group);
int __palette_panel(void* window, PaletteState* p, void* group);
// Shows the minimum and the maximum.
void __range_fields_refresh(gui* g, RangeState* range);
// Every RANGE group of the cell's panel shows the range again.
void __range_panel_refresh(Cell* cell);

// ---- what the widgets do, on the cell ----
// Texts of the range fields and the levels field.
void __range_panel_text(double v, char* out, size_t size);
void __palette_levels_text(int32_t bits, char* out, size_t size);
