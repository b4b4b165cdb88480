// The draw cell: the consumer at the end of a chain that shows its sources in one drawing
// gliph inside a draw area's window, with the whole view state of that gliph.
#pragma once

#include <cfloat>
#include <cstdint>

#include "graph/cell.h"
#include "view/axis.h"
#include "view/graphstate.h"
#include "view/sobj_slots.h"

struct gWgt;
struct gwWindow;
struct gwInputEvent;
struct CellDraw;
struct CellDrawArea;
struct GeomParams;
struct ImageColourRec;

constexpr const char* kDrawTitle = "Draw";
constexpr const char* kFnDrawCreate = "__cell_draw_create()";
constexpr const char* kMsgCantCreateGliph = "Can`t create draw gliph";

// Type acceptance.
constexpr uint32_t kDrawRefuseBits = 0x200802;      // complex, byte-swapped, bit 2
constexpr uint32_t kDrawImageKinds = 0x2400000;     // PIXEL or SPECTROGRAM
constexpr uint32_t kDrawPixelNeeds = 0x200;         // with an 8 or 16-bit unsigned element
constexpr uint32_t kDrawPixelElems = 0x6000;
constexpr uint32_t kDrawImageMask = 0x407700;       // SPECTROGRAM dropped, PIXEL kept
constexpr uint32_t kDrawOtherElems = 0xff000;       // unsigned and every element but f64

// Update levels of view events.
constexpr int32_t kLevelMark = 3;    // mark the window for a later repaint
constexpr int32_t kLevelNow = 6;     // repaint at once
constexpr int32_t kLevelAll = 7;     // repaint every marked window at once

// Value-range modes: values as they are (with the integer part of the offset added to whole-number
// X positions), or with the offset and scale applied.
constexpr uint32_t kRangeAsIs = 0x20000;
constexpr uint32_t kRangeScaled = 0x100000;

// Result of a layer's check: 3 or more rebuild, 1 or 2 ready, 0 or less nothing to draw.
constexpr int kCheckRebuild = 3;
constexpr int kCheckDraw = 2;
constexpr int kCheckSkip = 1;
constexpr int kCheckNothing = 0;

// The event and cursor-shape operations of a layer (the toolkit's event record).
using DrawEventFn = int (*)(CellDraw* cell, const gwInputEvent* event, int forwarded);
using DrawCursorShapeFn = int (*)(CellDraw* cell, const gwInputEvent* event);

struct DrawValueRange {
  uint32_t mode = kRangeAsIs;
  double offset = 0.0;
  uint32_t scaleGiven = 0;
  double scale = 1.0;
};

struct DrawGroup;

// The head of both kind records (image geometry, curve). The cells up a pin's source chain
// write their geometry and colour records over the first two words when the pin is made.
struct DrawKindHead {
  GeomParams* geometry = nullptr;
  ImageColourRec* rgba = nullptr;
  DrawLayer* layer = nullptr;
  CellDraw* cell = nullptr;   // the consumer
  uint32_t hidden = 0;        // the layer's data is not drawn
  DrawGroup* group = nullptr;
  DrawEventFn event = nullptr;
  DrawCursorShapeFn cursorShape = nullptr;
  // What the check keeps between calls.
  uint32_t outside = 0;
  uint32_t force = 0;
  int32_t visibleX = 0, visibleY = 0;
  uint32_t haveRequest = 0;
  CellAreaRequest request;
  CellTarget target;          // the exchange area handed to the source
  DrawValueRange range[2];    // the view's value range while the layer is active
};

inline DrawKindHead* __drawKindOf(DrawLayer* layer) {
  return layer ? static_cast<DrawKindHead*>(layer->kind) : nullptr;
}

// The image or the curve group of a view state.
struct DrawGroup {
  uint32_t allHidden = 1;
  DrawKindHead* current = nullptr;      // none while a layer of the other kind is active
  DrawKindHead* lastCurrent = nullptr;
  DrawKindHead* first = nullptr;
};

// The lowest double stands for no sample: the read-outs show nothing for it.
constexpr double kDrawNoSample = -DBL_MAX;

// Cursor position in data units and in pixels with the X scale; no sample until a view reads one.
struct DrawCursor {
  double value = kDrawNoSample;
  float px = 0.0f, py = 0.0f;
  double x = kDrawNoSample, y = kDrawNoSample;
};

// The view fields a port keeps while its view state is not shown.
struct DrawSavedBlock {
  float zoom = 1.0f;
  int32_t scrollX = 0, scrollY = 0;  // integer image offsets
  int32_t viewWord = 0;
  SobjSet objects;
  uint32_t saved = 0;
  float gliphX = 0.0f, gliphY = 0.0f;
  int32_t viewOffX = 0, viewOffY = 0;
  uint32_t graphState = 3;
  uint32_t firstSample = 0;
  double viewPos = 0.0;
  double scaleX[2] = {1.0, 1.0};
  int32_t zoomCode[2] = {1, 1};
  double yMin = 0.0, yMax = 1.0;
  uint32_t viewWords[15] = {};
};

// The vector object being drawn (its rubber band).
struct DrawObjectInput {
  uint32_t active = 0;
  uint32_t kind = 0;
  float startX = 0.0f, startY = 0.0f;
  float cursorX = 0.0f, cursorY = 0.0f;
  uint32_t mode = 0;
  uint32_t rubber = 0;        // 1 on, 2 while the end follows the mouse
  uint32_t extending = 0;     // an object of the same kind is being extended
};

// A remembered view position (scroll plus origin).
struct DrawPlace {
  uint32_t valid = 0;
  int32_t x = 0, y = 0;
};

constexpr int kDrawLists = 4;
constexpr int kDrawListMarker = 0;

struct CellDraw : Cell {
  DrawViewState live;             // the graph reads the active layer through it
  DrawLayer* layers = nullptr;    // first layer of the current view state
  uint32_t viewKey = 0;
  Port* port = nullptr;           // the view state shown
  gWgt* gliph = nullptr;
  gWgt* statBinding = nullptr;
  CellDrawArea* area = nullptr;
  DrawCursor cursor;
  AxisStatePair axes;
  DrawValueRange* range = nullptr;  // in use
  SobjStyleItem style;
  uint32_t selLineShown = 0;
  uint32_t lists[kDrawLists] = {};
  int32_t gliphW = 0, gliphH = 0;
  DrawSavedBlock saved;
  DrawGroup image, curve;
  // Graph fields.
  uint32_t sampleCount = 0, visibleCount = 0;
  double yScale[2] = {1.0, 1.0};
  double yOrigin = 0.0;
  double plotHeight = 0.0;
  double markers[4] = {};
  double markerScale[2] = {1.0, 1.0};
  double xScaleLimit = 0.0;
  float scaleXf = 1.0f, scaleYf = 1.0f;  // the view's X and Y scale floats
  double viewScale = 0.0;
  int32_t graphScale = 0;
  // Projection factors of the gliph, set at every view-state switch.
  int32_t projOffset = 0;
  float projX = 0.0f, projY = 0.0f, projYNeg = 0.0f;
  float gliphX0 = 0.0f, gliphY0 = 0.0f;  // where the gliph was made
  DrawValueRange ownRange[2];
  gWgt* statList = nullptr;
  void* statRows = nullptr;
  // Image view fields.
  int32_t panX = 0, panY = 0;  // the pan the neutral view returns to
  DrawObjectInput input;
  uint32_t snapInvert = 0;
  DrawPlace previous;
  DrawPlace bookmarks[4];
  DrawGraphState graph;  // the 1-D views' fields
  uint32_t geometryLater = 0;  // a zoom's pull, build and paint wait for the window's paint
};

inline CellDraw* __cell_draw_of(Cell* cell) {
  return (cell && cell->type == kCellDraw) ? static_cast<CellDraw*>(cell) : nullptr;
}
inline DrawLayer* __drawActive(CellDraw* cell) { return cell ? cell->live.active : nullptr; }

// --- the cell ---
CellDraw* __cell_draw_create(Board* board);
uint32_t __cell_draw_TypeAccept(Cell* cell, uint32_t type);
// Pulls the layer's data from its source for the request: the source's result.
int __cell_draw_exec(CellDraw* cell, DrawLayer* layer, CellAreaRequest* request);
void __cell_draw_gliph(guiCtrl* ctrl, gwWindow* window, int32_t message);
// Builds the gliph in the window (the panel build of the cell without the panel slot).
int __cell_draw_gliph_build(CellDraw* cell, gwWindow* window);
// Puts the statistics list's right edge at `right` (window pixels) and keeps the whole list
// inside the gliph.
void __drawStatListFit(CellDraw* cell, float right);
int __cell_draw_command(Cell* cell, DrawLayer* layer, const CellEvent* event, int32_t level);
// The layout step of the GEOMETRY event alone (no pull, no build, no paint).
void __drawImageRelayout(CellDraw* cell, DrawLayer* layer);
void __cell_draw_gl_release(CellDraw* cell);
void __cell_draw_detach(CellDraw* cell);
void __cell_draw_destroy(Cell* cell);
void __cell_draw_scale_reset(CellDraw* cell);
void __cell_draw_input_event(CellDraw* cell, const CellHandover* record);
void __drawValueRangeReset(CellDraw* cell);

// --- layers and view states ---
int __drawLayerKindInit(DrawLayer* layer);
void __drawLayerKindFree(DrawLayer* layer);
void __drawLayerSlotsImage(DrawLayer* layer);
void __drawLayerSlotsGraph(DrawLayer* layer);
void __drawViewReset(CellDraw* cell);
void __drawViewLayerSetup(CellDraw* cell);
void __drawViewClear(CellDraw* cell, int release);
// The view with no state shown: the cell's own records again (event 1, a switch to none).
void __drawEmptyView(CellDraw* cell);
// Leaves line mode: the drawing under way ends, its rubber line goes with the next paint.
void __drawSelLineOff(CellDraw* cell);
int __cell_draw_StateSelect(Cell* cell, Port* port);
void __drawBindSync(CellDraw* cell);
// The view state a port keeps for a draw cell (made on first use); null without memory.
DrawSavedBlock* __drawPortSaved(Port* port, int make);
void __drawViewStateFree(DrawViewState* view);
// The operations of a layer, by the calling rules: check with the gliph size.
int __drawLayerCheck(CellDraw* cell, DrawLayer* layer);

// --- the gliph and window redraw ---
gWgt* __drawGliphCreate(gwWindow* window, CellDraw* cell, const float rect[4]);
void __drawGliphDraw(gWgt* gliph);
void __drawGliphResize(gWgt* gliph);
void __drawGliphSizeSet(CellDraw* cell, const float size[2]);
void __drawGliphRedraw(CellDraw* cell, int32_t level);
void __drawLayerRefresh(CellDraw* cell, DrawLayer* layer, int32_t level);
void __drawViewRefresh(CellDraw* cell, int32_t level);
void __drawWindowRedraw(CellDraw* cell);
void __drawWindowRedrawAlt(CellDraw* cell);
void __drawWindowRedrawObj(CellDraw* cell);
// The gliph's window, when the cell has a gliph.
gwWindow* __drawGliphWindow(CellDraw* cell);
// Loads the orthographic projection of a widget over its window, by its selector bits.
void __drawWidgetProjection(gWgt* w);

// 1 while drawing may touch the screen.
int __drawGuiRunning();
