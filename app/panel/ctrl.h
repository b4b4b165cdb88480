// The control cell (cell type 1): hosts another cell's panel in a window of its own. In a
// board window it shows a small panel (for the "Options" kind one button labelled with the
// hosted cell's title); behind it, it owns a control window in which the hosted cell's panel
// builder builds its groups. Kind 1 embeds its window in a board window (the draw area), kind
// 3 is a floating options window.
#pragma once

#include <cstdint>

#include "graph/cell.h"
#include "graph/guictrl.h"

struct Board;
struct Stream;
struct gWgt;
struct gwWindow;

constexpr int kCtrlEmbedded = 1;
constexpr int kCtrlDecorated = 2;
constexpr int kCtrlOptions = 3;

constexpr uint32_t kCtrlWindowToggles = 0x100;  // shown again: hidden
constexpr uint32_t kCtrlWindowForget = 0x200;   // closing forgets the window instead of hiding it
constexpr uint32_t kCtrlOptionTabs = 0x1;       // a tab strip in the control window

constexpr uint32_t kCtrlStyleEmbedded = 0x12410070;
constexpr uint32_t kCtrlStyleOptions = 0x12420531;
constexpr uint32_t kCtrlCloseKey = 0xC0051;  // Ctrl+Q
constexpr const char* kCtrlTitleOptions = "Options";
constexpr const char* kMsgCtrlCreate = "__cell_ctrl_create()";

struct CellCtrl : Cell {
  CellPanelFn builderCopy = nullptr;
  uint32_t windowFlags = 0;
  guiCtrl* host = nullptr;   // where the hosted cell's panel is built; the hosted cell is its cell
  ::gui own;                 // the control window's own group (its tab strip)
  int32_t x = 0, y = 0, width = 0, height = 0;
  uint32_t style = 0;
  int32_t kind = 0;
  uint32_t options = 0;
};

inline CellCtrl* __cell_ctrl(Cell* c) { return c && c->type == kCellControl ? static_cast<CellCtrl*>(c) : nullptr; }

Cell* __cell_ctrl_create(Board* board, Stream* stream, int kind);
void __cell_ctrl_pos_set(int x, int y);
// The next control cell (from the iterator's place) whose host slot has this key, whose flags
// agree in the inherited bits and whose own slot is absent or attached to the window (null
// window: any).
Cell* __cell_ctrl_FindByPanel(Board* board, gwWindow* win, uintptr_t key, uint32_t flags, ListNode** iterator);
gwWindow* __cell_ctrl_window_open(Cell* cell, gwWindow* parent);
const char* __cell_ctrl_title(Cell* cell);
gwWindow* __cell_ctrl_window(Cell* cell);
// A cell's panel in the options window of the control cell that shows its builder (made when
// there is none); the control cell's own panel goes to the window with the flags.
Cell* __cell_ctrl_panelHost(Board* board, Cell* cell, gwWindow* win, uint32_t flags);

// Panel builders and callbacks.
void __cell_ctrl_hosted_panel(guiCtrl* slot, gwWindow* win, int32_t message);
void __cell_ctrl_options_panel(guiCtrl* slot, gwWindow* win, int32_t message);
int __cell_ctrl_button_cb(gWgt* w, void* user);
int __cell_ctrl_close_query(gwWindow* win, void* user);
int __cell_ctrl_tab_select(gWgt* w, void* user);
void __cell_ctrl_tabs_update(Cell* cell);
// One group of the host slot on the control window's tab strip, placed as the board places its
// panels; 1 when its tab is new.
int __cell_ctrl_tab_place(gWgt* tab, gui* g);
// The cell's slots: process forwards to the source; destroy removes the host slot and the
// control window's own group.
int __cell_ctrl_process(Cell* cell, CellTarget* target, void* request);
void __cell_ctrl_destroy(Cell* cell);
void __cell_ctrl_window_forget(gwWindow* win, Cell* cell);
