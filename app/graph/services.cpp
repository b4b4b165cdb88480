/*
 * Routes the graph's calls to services that other parts of the program supply at run time. One
 * file-local GraphServices table holds a function pointer for each service, and GraphServicesGet
 * exposes it so those pointers can be stored. Each gsvc wrapper reads its slot when it is called.
 * When the slot is empty, the wrapper logs kMsgServiceMissing with the service's name and returns
 * a neutral result: nullptr for cells and controls, 0 for int results, nothing for void ones.
 * Calls made before a slot is stored therefore end with a log line instead of a call through a
 * null pointer.
 */
#include "app/graph/services.h"

#include "util/log.h"

namespace {
// Brace-initialised at namespace scope, so any slot without a default of its own starts null and
// its wrapper takes the logging fallback until the slot is set.
GraphServices gServices{};
}  // namespace

// Hands out the table itself, not a copy, so a slot stored through this pointer is what every
// later wrapper call reads; nothing here orders those stores against the calls.
GraphServices* GraphServicesGet() { return &gServices; }

namespace gsvc {

// Returns nullptr when no creator is stored, so callers must treat a null cell as failure;
// otherwise board, source and kind pass through unchanged.
Cell* __cell_io_create(Board* board, Cell* source, int kind) {
  if (!gServices.__cell_io_create) {
    __clibLog(kMsgServiceMissing, "__cell_io_create");
    return nullptr;
  }
  return gServices.__cell_io_create(board, source, kind);
}

// With no service stored the description save is skipped, and one log line is written on each such
// call.
void __cell_io_descSave(Cell* input) {
  if (!gServices.__cell_io_descSave) {
    __clibLog(kMsgServiceMissing, "__cell_io_descSave");
    return;
  }
  gServices.__cell_io_descSave(input);
}

Cell* __cell_draw_create(Board* board, Cell* area, int kind) {
  if (!gServices.__cell_draw_create) {
    __clibLog(kMsgServiceMissing, "__cell_draw_create");
    return nullptr;
  }
  return gServices.__cell_draw_create(board, area, kind);
}

// When the service is missing, only the log line is written; nothing that textures points at is
// touched here.
void __drawImageTexRelease(DrawViewState* view, void* textures) {
  if (!gServices.__drawImageTexRelease) {
    __clibLog(kMsgServiceMissing, "__drawImageTexRelease");
    return;
  }
  gServices.__drawImageTexRelease(view, textures);
}

void __drawImageTexFilterAll(DrawViewState* view, int linear) {
  if (!gServices.__drawImageTexFilterAll) {
    __clibLog(kMsgServiceMissing, "__drawImageTexFilterAll");
    return;
  }
  gServices.__drawImageTexFilterAll(view, linear);
}

void Filter1DViewFree(void* curveView) {
  if (!gServices.Filter1DViewFree) {
    __clibLog(kMsgServiceMissing, "Filter1DViewFree");
    return;
  }
  gServices.Filter1DViewFree(curveView);
}

// The fallback 0 cannot be told apart from a 0 that the service itself returns.
int __drawLayerKindInit(DrawLayer* layer) {
  if (!gServices.__drawLayerKindInit) {
    __clibLog(kMsgServiceMissing, "__drawLayerKindInit");
    return 0;
  }
  return gServices.__drawLayerKindInit(layer);
}

void __drawLayerSlotsImage(DrawLayer* layer) {
  if (!gServices.__drawLayerSlotsImage) {
    __clibLog(kMsgServiceMissing, "__drawLayerSlotsImage");
    return;
  }
  gServices.__drawLayerSlotsImage(layer);
}

void __drawLayerSlotsGraph(DrawLayer* layer) {
  if (!gServices.__drawLayerSlotsGraph) {
    __clibLog(kMsgServiceMissing, "__drawLayerSlotsGraph");
    return;
  }
  gServices.__drawLayerSlotsGraph(layer);
}

Cell* __cell_draw_area_new(Board* board, int kind, int mode) {
  if (!gServices.__cell_draw_area_new) {
    __clibLog(kMsgServiceMissing, "__cell_draw_area_new");
    return nullptr;
  }
  return gServices.__cell_draw_area_new(board, kind, mode);
}

// Uses the same 0 fallback as the other int wrappers; area, clt and code reach the service
// unchanged.
int __drawTabRemove(Cell* area, Clt* clt, int code) {
  if (!gServices.__drawTabRemove) {
    __clibLog(kMsgServiceMissing, "__drawTabRemove");
    return 0;
  }
  return gServices.__drawTabRemove(area, clt, code);
}

int __drawTabSelect(Cell* area, int code) {
  if (!gServices.__drawTabSelect) {
    __clibLog(kMsgServiceMissing, "__drawTabSelect");
    return 0;
  }
  return gServices.__drawTabSelect(area, code);
}

void __drawModePageRefresh(Cell* drawCell) {
  if (!gServices.__drawModePageRefresh) {
    __clibLog(kMsgServiceMissing, "__drawModePageRefresh");
    return;
  }
  gServices.__drawModePageRefresh(drawCell);
}

Cell* __cell_conv_create(Board* board, Stream* stream) {
  if (!gServices.__cell_conv_create) {
    __clibLog(kMsgServiceMissing, "__cell_conv_create");
    return nullptr;
  }
  return gServices.__cell_conv_create(board, stream);
}

Cell* __cell_conv_bitmap_create(Board* board, Stream* stream) {
  if (!gServices.__cell_conv_bitmap_create) {
    __clibLog(kMsgServiceMissing, "__cell_conv_bitmap_create");
    return nullptr;
  }
  return gServices.__cell_conv_bitmap_create(board, stream);
}

Cell* __cell_2Dto1D_create(Board* board, Stream* stream) {
  if (!gServices.__cell_2Dto1D_create) {
    __clibLog(kMsgServiceMissing, "__cell_2Dto1D_create");
    return nullptr;
  }
  return gServices.__cell_2Dto1D_create(board, stream);
}

void __cell_chain_data_reset(Cell* cell, int32_t mode) {
  if (!gServices.__cell_chain_data_reset) {
    __clibLog(kMsgServiceMissing, "__cell_chain_data_reset");
    return;
  }
  gServices.__cell_chain_data_reset(cell, mode);
}

void __geom_params_init(void* geometry) {
  if (!gServices.__geom_params_init) {
    __clibLog(kMsgServiceMissing, "__geom_params_init");
    return;
  }
  gServices.__geom_params_init(geometry);
}

// Without a status service the text is neither shown nor kept; only the service's name is logged.
void GUIBoardStatusSet(int part, int code, int argument, const char* text) {
  if (!gServices.GUIBoardStatusSet) {
    __clibLog(kMsgServiceMissing, "GUIBoardStatusSet");
    return;
  }
  gServices.GUIBoardStatusSet(part, code, argument, text);
}

void GUIBoardLayout(Board* board, int phase) {
  if (!gServices.GUIBoardLayout) {
    __clibLog(kMsgServiceMissing, "GUIBoardLayout");
    return;
  }
  gServices.GUIBoardLayout(board, phase);
}

// Takes no arguments; when the service is missing, nothing is redrawn and only the log line
// remains.
void gwRedrawAll() {
  if (!gServices.gwRedrawAll) {
    __clibLog(kMsgServiceMissing, "gwRedrawAll");
    return;
  }
  gServices.gwRedrawAll();
}

int __board_windowShow(BoardWindow* window, int show) {
  if (!gServices.__board_windowShow) {
    __clibLog(kMsgServiceMissing, "__board_windowShow");
    return 0;
  }
  return gServices.__board_windowShow(window, show);
}

// Returns null when the service is missing, so no control is attached; flags are forwarded as
// given, with no check here.
guiCtrl* __guiCtrl_attach(Board* board, Cell* cell, gwWindow* window, uint32_t flags) {
  if (!gServices.__guiCtrl_attach) {
    __clibLog(kMsgServiceMissing, "__guiCtrl_attach");
    return nullptr;
  }
  return gServices.__guiCtrl_attach(board, cell, window, flags);
}

void __cell_panel_refresh(Cell* cell) {
  if (!gServices.__cell_panel_refresh) {
    __clibLog(kMsgServiceMissing, "__cell_panel_refresh");
    return;
  }
  gServices.__cell_panel_refresh(cell);
}

void __guiCtrl_listFree(ListNode** list) {
  if (!gServices.__guiCtrl_listFree) {
    __clibLog(kMsgServiceMissing, "__guiCtrl_listFree");
    return;
  }
  gServices.__guiCtrl_listFree(list);
}

// builder is only passed on, never called or compared here; a missing service yields nullptr.
Cell* __cell_ctrl_FindByPanel(Board* board, CellPanelFn builder, uint32_t flags) {
  if (!gServices.__cell_ctrl_FindByPanel) {
    __clibLog(kMsgServiceMissing, "__cell_ctrl_FindByPanel");
    return nullptr;
  }
  return gServices.__cell_ctrl_FindByPanel(board, builder, flags);
}

// zero is forwarded as given; this wrapper neither checks nor sets it.
Cell* __cell_ctrl_create(Board* board, int zero, int kind) {
  if (!gServices.__cell_ctrl_create) {
    __clibLog(kMsgServiceMissing, "__cell_ctrl_create");
    return nullptr;
  }
  return gServices.__cell_ctrl_create(board, zero, kind);
}

// Coordinates go to the service unchanged; when it is missing, this wrapper leaves ctrl as it is.
void __cell_ctrl_pos_set(Cell* ctrl, int x, int y) {
  if (!gServices.__cell_ctrl_pos_set) {
    __clibLog(kMsgServiceMissing, "__cell_ctrl_pos_set");
    return;
  }
  gServices.__cell_ctrl_pos_set(ctrl, x, y);
}

}  // namespace gsvc
