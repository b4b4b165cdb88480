// What the graph needs of the subsystems above it (I/O cells, views, draw areas, processing
// cells, the main board and the panel framework). Each of them replaces its part of the table
// at start-up (util/slots.h); until then every slot is a stand-in that logs
// "***<name>(): service not available" and fails (null, 0 or nothing done).
#pragma once

#include <cstdint>

#include "graph/board.h"
#include "graph/guictrl.h"

struct PlugIfaceFilter;

// The I/O cells.
struct GraphIoServices {
  // Kind 2 input, 3 output, 4 the board's project cell.
  Cell* (*create)(Board* board, Cell* source, int kind);
  // The I/O cells' panel builder, whose slot the main board keeps for it.
  CellPanelFn (*panelCreator)();
  // Saves an input cell's data description into its second saved copy.
  void (*descSave)(Cell* input);
};

// The views.
struct GraphDrawServices {
  // Kind 0 image, 1 graph, made in the given draw area and attached to it.
  Cell* (*create)(Board* board, Cell* area, int kind);
  void (*texRelease)(DrawViewState* view, void* textures);
  void (*texFilterAll)(DrawViewState* view, int linear);
  void (*curveViewFree)(void* curveView);
  // A new pin's kind record (image geometry or curve view) and its render slots.
  int (*layerKindInit)(DrawLayer* layer);
  void (*layerSlotsImage)(DrawLayer* layer);
  void (*layerSlotsGraph)(DrawLayer* layer);
  // Frees a pin's kind record when the pin goes, and what the draw code keeps in a port's own
  // view state when the port goes (without the views there is nothing of theirs to free).
  void (*layerKindFree)(DrawLayer* layer);
  void (*viewStateFree)(DrawViewState* view);
};

// The draw areas.
struct GraphAreaServices {
  Cell* (*create)(Board* board, int kind, int mode);
  int (*tabRemove)(Cell* area, Clt* clt, int code);
  int (*tabSelect)(Cell* area, int code);
  // Refreshes the mode page that shows the draw cell, when its area shows it.
  void (*modePageRefresh)(Cell* drawCell);
};

// The processing cells.
struct GraphProcServices {
  Cell* (*convCreate)(Board* board, Stream* stream);
  Cell* (*bitmapCreate)(Board* board, Stream* stream);
  Cell* (*sliceCreate)(Board* board, Stream* stream);
  void (*chainDataReset)(Cell* cell, int32_t mode);
  // The convertor's default panel method.
  void* (*convMethodNop)(gwWindow* window, PlugIfaceFilter* filter, gui* group);
  // Resets a convertor's geometry block to identity (scales 1, angle 0, no flips).
  void (*geomParamsInit)(void* geometry);
};

// The main board (status line, panel layout, window repaint, secondary window) and the panels.
struct GraphShellServices {
  void (*statusSet)(int part, int code, int argument, const char* text);
  // Keeps the part's message over the plain "Ready" that ends the work in progress.
  void (*statusHold)(int part);
  void (*layout)(Board* board, int phase);
  void (*redrawAll)();
  int (*windowShow)(BoardWindow* window, int show);  // -1 toggles; 1 when changed
  guiCtrl* (*ctrlAttach)(Board* board, Cell* cell, gwWindow* window, uint32_t flags);
  void (*panelRefresh)(Cell* cell);
  // The board's panel slots at its clean-up, after its cells.
  void (*ctrlListFree)(Board* board);
  // A cell's panel in a floating options window: the control cell that shows its builder
  // (made when there is none) gets the cell; the control cell's button stands in the window.
  Cell* (*ctrlPanelHost)(Board* board, Cell* cell, gwWindow* window, uint32_t flags);
  void (*ctrlPosSet)(Cell* ctrl, int x, int y);
};

struct GraphServices {
  GraphIoServices io;
  GraphDrawServices draw;
  GraphAreaServices area;
  GraphProcServices proc;
  GraphShellServices shell;
};

const GraphServices& __graphServices();
// Each library replaces its part; a part (or table) with an empty slot is refused (logged, 0).
int __graphServicesSet(const GraphIoServices& part);
int __graphServicesSet(const GraphDrawServices& part);
int __graphServicesSet(const GraphAreaServices& part);
int __graphServicesSet(const GraphProcServices& part);
int __graphServicesSet(const GraphShellServices& part);
int __graphServicesSet(const GraphServices& table);
const GraphServices& __graphServicesStandIns();
