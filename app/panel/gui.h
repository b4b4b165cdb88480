// The panel framework: a panel slot (guiCtrl) binds one cell to one window; its gui groups each
// hold a toolkit layout group, the widgets a builder made in it and an optional frame widget.
// A cell supplies the builder; the framework decides when to call it, finds its groups again
// and destroys them.
//
// Builder contract: builder(slot, window, message). It first claims the slot with
// __gui_owner_test and returns when that gives 0; a slot without window takes the given one;
// each group comes from __gui_group_create. Message 0 builds the whole panel, a positive
// message one part, -1 and -512 are standing messages, -1024 only looks up.
#pragma once

#include <cstdint>

#include "graph/cell.h"
#include "graph/guictrl.h"

struct Board;
struct gWgt;
struct gwGrp;
struct gwWindow;

// The built-in font's back arrow, on the panels' step-back buttons.
constexpr const char* kArrowBack = "\x03";

// Slot flag bits.
constexpr uint32_t kGuiFramed = 0x1800;          // either: each group framed, with its own layout group
constexpr uint32_t kGuiTabStrip = 0x800;         // with a window-kind bit: on that board window's tab strip
constexpr uint32_t kGuiButtonForm = 0x4000;      // control cell: the window's default group, button form
constexpr uint32_t kGuiNoHostedBuild = 0x8000;   // control cell: the button does not build the hosted panel
constexpr uint32_t kGuiOpenAtOnce = 0x400;       // control cell: open the control window at once
constexpr uint32_t kGuiMatchBits = 0x38E800;     // must agree when a slot is looked up for reuse
constexpr uint32_t kGuiBusyBits = 0x1039EE02;    // a slot with any of these is not free
// gui group flag bits.
constexpr uint32_t kGuiHeap = 0x1;
constexpr uint32_t kGuiHiddenByTab = 0x10000;
constexpr uint32_t kGuiNoFrame = 0x10000000;

// Builder messages: 0 and the standing ones.
constexpr int32_t kPanelWhole = 0;  // the whole panel; a positive message builds one part
constexpr int32_t kPanelHosted = -1;
constexpr int32_t kPanelOptions = -512;

// The frame widget of framed groups.
constexpr uint32_t kWgtKindFrame = 544;
constexpr uint32_t kFrameColor = 0x04625A5A;
constexpr uint32_t kFrameColorLit = 0x046C6464;

constexpr const char* kMsgGuiCtrlCreate = "__guiCtrl_create()";
constexpr const char* kMsgGuiCreate = "__gui_create(): Can't alloc memory";
constexpr const char* kMsgGuiWgtArray = "__gui_create_wgt_array(): Can't alloc memory";
constexpr const char* kMsgGuiArray = "Create gui array";

// create(window, group, widget array): fills the array in order.
using GuiCreateFn = void (*)(gwWindow* win, gui* g, gWgt** widgets);
// update(window, slot, group, message): brings the widgets up to date.
using GuiUpdateFn = void (*)(gwWindow* win, guiCtrl* slot, gui* g, int32_t message);

inline uintptr_t __gui_key(CellPanelFn builder) { return reinterpret_cast<uintptr_t>(builder); }

// ---- slots ----
guiCtrl* __guiCtrl_create();
guiCtrl* __guiCtrl_add(Board* board);
guiCtrl* __guiCtrl_find_free(Board* board);
guiCtrl* __guiCtrl_find(Board* board, gwWindow* win, uintptr_t key, uint32_t flags);
guiCtrl* __guiCtrl_attach(Board* board, Cell* cell, gwWindow* win, uint32_t flags);
guiCtrl* __guiCtrl_attach_new(Board* board, Cell* cell, gwWindow* win, uint32_t flags);
int __guiCtrl_bind(guiCtrl* slot, Cell* cell);
int __guiCtrl_unbind(guiCtrl* slot, Cell* newCell);
void __guiCtrl_clear(guiCtrl* slot);
// Every cell of the board bound to the slot loses the link; the slot is cleared and freed.
void __guiCtrl_destroy(Board* board, guiCtrl* slot);
// Clears the slot and frees it (the board has no cells left that could point to it).
void __guiCtrl_free(guiCtrl* slot);
void __guiCtrl_remove(Board* board, guiCtrl* slot);
void __guiCtrl_list_free(Board* board);
void __guiCtrl_wgt_remove(guiCtrl* slot, gwWindow* win);
void __guiCtrl_foreach(guiCtrl* slot, uintptr_t key, void (*fn)(gui* g));

// ---- ownership ----
int __gui_owner_test(guiCtrl* slot, CellPanelFn builder);
int __gui_owner_claim(guiCtrl* slot, CellPanelFn builder);

// ---- groups ----
gui* __gui_create(ListNode** list, guiCtrl* owner);
gui* __gui_find_or_add(guiCtrl* slot, uintptr_t key, gwWindow* win);
gui* __gui_find_or_add_ex(guiCtrl* slot, uintptr_t key, int32_t index, int32_t message, gwWindow* win);
gui* __gui_array_create(gwWindow* win, guiCtrl* slot, uintptr_t key, int32_t index, int32_t count, int32_t message);
gui* __gui_group_create(gwWindow* win, guiCtrl* slot, uint32_t selector, uintptr_t key, int32_t widgets,
                        int32_t index, int32_t count, int32_t message, GuiCreateFn create, GuiUpdateFn update);
int __gui_create_wgt_array(gui* g, int32_t count);
int __gui_wgt_array_check(gwWindow* win, gui* g, int32_t count);
void __gui_data_destroy(gui* g);
void __gui_destroy(gui* g);
void __gui_group_release(gui* g);
// Every gui group of a slot: its own head first, then its list.
template <typename F>
void __guiCtrl_each(guiCtrl* slot, F fn);

// ---- framed groups ----
gwGrp* __gui_frame_create(gui* g, uint32_t selector);
void __gui_frame_layout(gui* g);
void __gui_frame_margins_set(gwGrp* group, uint32_t sides);
gWgt* __gui_frame_wgt_create(gui* g);
// The group's frame redrawn after the widgets queued for a redraw so far: a widget without
// frame bits paints one pixel past its box, over the frame's line beside it.
void __gui_frame_redraw(gui* g);

// ---- building ----
void __cell_panel_build_all(Cell* cell, gwWindow* win, guiCtrl* slot);
void __cell_panel_rebuild(Cell* cell, int positiveOnly);
void __cell_panel_refresh(Cell* cell);

template <typename F>
void __guiCtrl_each(guiCtrl* slot, F fn) {
  if (!slot) return;
  fn(&slot->head);
  for (ListNode* n = slot->groups; n; n = n->next)
    if (n->data) fn(static_cast<gui*>(n->data));
}
