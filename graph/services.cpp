#include "graph/services.h"

#include "util/log.h"

namespace {
GraphServices gServices{};
}  // namespace

GraphServices* GraphServicesGet() { return &gServices; }

namespace gsvc {
namespace {

// Calls a filled slot; an empty one is logged by its name and gives the empty result (null,
// 0 or nothing).
template <typename R, typename... P, typename... A>
R callSlot(R (*slot)(P...), const char* name, A... args) {
  if (!slot) {
    __clibLog(kMsgServiceMissing, name);
    return R();
  }
  return slot(args...);
}

}  // namespace

Cell* __cell_io_create(Board* board, Cell* source, int kind) {
  return callSlot(gServices.__cell_io_create, "__cell_io_create", board, source, kind);
}

void __cell_io_descSave(Cell* input) { return callSlot(gServices.__cell_io_descSave, "__cell_io_descSave", input); }

Cell* __cell_draw_create(Board* board, Cell* area, int kind) {
  return callSlot(gServices.__cell_draw_create, "__cell_draw_create", board, area, kind);
}

void __drawImageTexRelease(DrawViewState* view, void* textures) {
  return callSlot(gServices.__drawImageTexRelease, "__drawImageTexRelease", view, textures);
}

void __drawImageTexFilterAll(DrawViewState* view, int linear) {
  return callSlot(gServices.__drawImageTexFilterAll, "__drawImageTexFilterAll", view, linear);
}

void Filter1DViewFree(void* curveView) { return callSlot(gServices.Filter1DViewFree, "Filter1DViewFree", curveView); }

int __drawLayerKindInit(DrawLayer* layer) {
  return callSlot(gServices.__drawLayerKindInit, "__drawLayerKindInit", layer);
}

void __drawLayerSlotsImage(DrawLayer* layer) {
  return callSlot(gServices.__drawLayerSlotsImage, "__drawLayerSlotsImage", layer);
}

void __drawLayerSlotsGraph(DrawLayer* layer) {
  return callSlot(gServices.__drawLayerSlotsGraph, "__drawLayerSlotsGraph", layer);
}

// Both are optional: without the draw code there is nothing of its own to free.
void __drawLayerKindFree(DrawLayer* layer) {
  if (gServices.__drawLayerKindFree) gServices.__drawLayerKindFree(layer);
}

void __drawViewStateFree(DrawViewState* view) {
  if (gServices.__drawViewStateFree) gServices.__drawViewStateFree(view);
}

Cell* __cell_draw_area_new(Board* board, int kind, int mode) {
  return callSlot(gServices.__cell_draw_area_new, "__cell_draw_area_new", board, kind, mode);
}

int __drawTabRemove(Cell* area, Clt* clt, int code) {
  return callSlot(gServices.__drawTabRemove, "__drawTabRemove", area, clt, code);
}

int __drawTabSelect(Cell* area, int code) { return callSlot(gServices.__drawTabSelect, "__drawTabSelect", area, code); }

void __drawModePageRefresh(Cell* drawCell) {
  return callSlot(gServices.__drawModePageRefresh, "__drawModePageRefresh", drawCell);
}

Cell* __cell_conv_create(Board* board, Stream* stream) {
  return callSlot(gServices.__cell_conv_create, "__cell_conv_create", board, stream);
}

Cell* __cell_conv_bitmap_create(Board* board, Stream* stream) {
  return callSlot(gServices.__cell_conv_bitmap_create, "__cell_conv_bitmap_create", board, stream);
}

Cell* __cell_2Dto1D_create(Board* board, Stream* stream) {
  return callSlot(gServices.__cell_2Dto1D_create, "__cell_2Dto1D_create", board, stream);
}

void __cell_chain_data_reset(Cell* cell, int32_t mode) {
  return callSlot(gServices.__cell_chain_data_reset, "__cell_chain_data_reset", cell, mode);
}

void __geom_params_init(void* geometry) {
  return callSlot(gServices.__geom_params_init, "__geom_params_init", geometry);
}

void GUIBoardStatusSet(int part, int code, int argument, const char* text) {
  return callSlot(gServices.GUIBoardStatusSet, "GUIBoardStatusSet", part, code, argument, text);
}

void GUIBoardStatusHold(int part) { return callSlot(gServices.GUIBoardStatusHold, "GUIBoardStatusHold", part); }

void GUIBoardLayout(Board* board, int phase) {
  return callSlot(gServices.GUIBoardLayout, "GUIBoardLayout", board, phase);
}

void gwRedrawAll() { return callSlot(gServices.gwRedrawAll, "gwRedrawAll"); }

int __board_windowShow(BoardWindow* window, int show) {
  return callSlot(gServices.__board_windowShow, "__board_windowShow", window, show);
}

guiCtrl* __guiCtrl_attach(Board* board, Cell* cell, gwWindow* window, uint32_t flags) {
  return callSlot(gServices.__guiCtrl_attach, "__guiCtrl_attach", board, cell, window, flags);
}

void __cell_panel_refresh(Cell* cell) { return callSlot(gServices.__cell_panel_refresh, "__cell_panel_refresh", cell); }

void __guiCtrl_list_free(Board* board) {
  return callSlot(gServices.__guiCtrl_list_free, "__guiCtrl_list_free", board);
}

Cell* __cell_ctrl_FindByPanel(Board* board, CellPanelFn builder, uint32_t flags) {
  return callSlot(gServices.__cell_ctrl_FindByPanel, "__cell_ctrl_FindByPanel", board, builder, flags);
}

Cell* __cell_ctrl_panelHost(Board* board, Cell* cell, gwWindow* window, uint32_t flags) {
  return callSlot(gServices.__cell_ctrl_panelHost, "__cell_ctrl_panelHost", board, cell, window, flags);
}

Cell* __cell_ctrl_create(Board* board, int zero, int kind) {
  return callSlot(gServices.__cell_ctrl_create, "__cell_ctrl_create", board, zero, kind);
}

void __cell_ctrl_pos_set(Cell* ctrl, int x, int y) {
  return callSlot(gServices.__cell_ctrl_pos_set, "__cell_ctrl_pos_set", ctrl, x, y);
}

}  // namespace gsvc
