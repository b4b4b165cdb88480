// What the graph needs of the subsystems above it (I/O cells, draw cells, draw areas,
// processing cells, the main board and the panel framework). Each of them fills its slots at
// start-up; the graph calls them through the wrappers in namespace gsvc, which log
// "***<name>(): service not available" and fail (null, 0 or nothing done) while a slot is
// empty.
#pragma once

#include <cstdint>

#include "graph/board.h"
#include "graph/guictrl.h"

struct PlugIfaceFilter;

struct GraphServices {
  // I/O cells: kind 2 input, 3 output, 4 the board's project cell.
  Cell* (*__cell_io_create)(Board* board, Cell* source, int kind);
  // The I/O cells' panel builder, whose slot the main board keeps for it.
  CellPanelFn (*__cell_io_GetPanelCreator)();
  // Saves an input cell's data description into its second saved copy.
  void (*__cell_io_descSave)(Cell* input);

  // Draw cells: kind 0 image, 1 graph, made in the given draw area and attached to it.
  Cell* (*__cell_draw_create)(Board* board, Cell* area, int kind);
  void (*__drawImageTexRelease)(DrawViewState* view, void* textures);
  void (*__drawImageTexFilterAll)(DrawViewState* view, int linear);
  void (*Filter1DViewFree)(void* curveView);
  // A new pin's kind record (image geometry or curve view) and its render slots.
  int (*__drawLayerKindInit)(DrawLayer* layer);
  void (*__drawLayerSlotsImage)(DrawLayer* layer);
  void (*__drawLayerSlotsGraph)(DrawLayer* layer);
  // Frees a pin's kind record when the pin goes, and what the draw code keeps in a port's own
  // view state when the port goes.
  void (*__drawLayerKindFree)(DrawLayer* layer);
  void (*__drawViewStateFree)(DrawViewState* view);

  // Draw areas.
  Cell* (*__cell_draw_area_new)(Board* board, int kind, int mode);
  int (*__drawTabRemove)(Cell* area, Clt* clt, int code);
  int (*__drawTabSelect)(Cell* area, int code);
  // Refreshes the mode page that shows the draw cell, when its area shows it.
  void (*__drawModePageRefresh)(Cell* drawCell);

  // Processing cells.
  Cell* (*__cell_conv_create)(Board* board, Stream* stream);
  Cell* (*__cell_conv_bitmap_create)(Board* board, Stream* stream);
  Cell* (*__cell_2Dto1D_create)(Board* board, Stream* stream);
  void (*__cell_chain_data_reset)(Cell* cell, int32_t mode);
  void* (*__conv_method_nop)(gwWindow* window, PlugIfaceFilter* filter, gui* group);
  // Resets a convertor's geometry block to identity (scales 1, angle 0, no flips).
  void (*__geom_params_init)(void* geometry);

  // Main board: status line, panel layout, window repaint, secondary window.
  void (*GUIBoardStatusSet)(int part, int code, int argument, const char* text);
  // Keeps the part's message over the plain "Ready" that ends the work in progress.
  void (*GUIBoardStatusHold)(int part);
  void (*GUIBoardLayout)(Board* board, int phase);
  void (*gwRedrawAll)();
  int (*__board_windowShow)(BoardWindow* window, int show);  // -1 toggles; 1 when changed

  // Panels and control cells.
  guiCtrl* (*__guiCtrl_attach)(Board* board, Cell* cell, gwWindow* window, uint32_t flags);
  void (*__cell_panel_refresh)(Cell* cell);
  // The board's panel slots at its clean-up, after its cells.
  void (*__guiCtrl_list_free)(Board* board);
  Cell* (*__cell_ctrl_FindByPanel)(Board* board, CellPanelFn builder, uint32_t flags);
  // A cell's panel in a floating options window: the control cell that shows its builder
  // (made when there is none) gets the cell; the control cell's button stands in the window.
  Cell* (*__cell_ctrl_panelHost)(Board* board, Cell* cell, gwWindow* window, uint32_t flags);
  Cell* (*__cell_ctrl_create)(Board* board, int zero, int kind);
  void (*__cell_ctrl_pos_set)(Cell* ctrl, int x, int y);
};

// The one table; subsystems assign their slots.
GraphServices* GraphServicesGet();

// The text logged for an empty slot.
constexpr const char* kMsgServiceMissing = "***%s(): service not available";

namespace gsvc {
Cell* __cell_io_create(Board* board, Cell* source, int kind);
void __cell_io_descSave(Cell* input);
Cell* __cell_draw_create(Board* board, Cell* area, int kind);
void __drawImageTexRelease(DrawViewState* view, void* textures);
void __drawImageTexFilterAll(DrawViewState* view, int linear);
void Filter1DViewFree(void* curveView);
int __drawLayerKindInit(DrawLayer* layer);
void __drawLayerSlotsImage(DrawLayer* layer);
void __drawLayerSlotsGraph(DrawLayer* layer);
void __drawLayerKindFree(DrawLayer* layer);
void __drawViewStateFree(DrawViewState* view);
Cell* __cell_draw_area_new(Board* board, int kind, int mode);
int __drawTabRemove(Cell* area, Clt* clt, int code);
int __drawTabSelect(Cell* area, int code);
void __drawModePageRefresh(Cell* drawCell);
Cell* __cell_conv_create(Board* board, Stream* stream);
Cell* __cell_conv_bitmap_create(Board* board, Stream* stream);
Cell* __cell_2Dto1D_create(Board* board, Stream* stream);
void __cell_chain_data_reset(Cell* cell, int32_t mode);
void __geom_params_init(void* geometry);
void GUIBoardStatusSet(int part, int code, int argument, const char* text);
void GUIBoardStatusHold(int part);
void GUIBoardLayout(Board* board, int phase);
void gwRedrawAll();
int __board_windowShow(BoardWindow* window, int show);
guiCtrl* __guiCtrl_attach(Board* board, Cell* cell, gwWindow* window, uint32_t flags);
void __cell_panel_refresh(Cell* cell);
void __guiCtrl_list_free(Board* board);
Cell* __cell_ctrl_FindByPanel(Board* board, CellPanelFn builder, uint32_t flags);
Cell* __cell_ctrl_panelHost(Board* board, Cell* cell, gwWindow* window, uint32_t flags);
Cell* __cell_ctrl_create(Board* board, int zero, int kind);
void __cell_ctrl_pos_set(Cell* ctrl, int x, int y);
}  // namespace gsvc
