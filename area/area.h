// The draw-area cell and its window: creation together with its control cell, the panel
// builder that makes the window, the layout on resize, the canvas, the cursor button, the
// area's key and input callbacks, and the shared "Arial" fonts of area windows.
#pragma once

#include <cstdint>

#include "view/drawarea.h"

struct guiCtrl;
struct gwWindow;
struct gwFont;
struct gwInputEvent;

constexpr const char* kFnDrawAreaCreate = "__cell_draw_area_create()";
constexpr const char* kAreaFontFace = "Arial";
constexpr int32_t kAreaFontSize = -10;
constexpr int kAreaFontSlots = 2;

constexpr uint32_t kCanvasKind = 513;
constexpr uint32_t kCanvasStyle = 0x30024800;
constexpr uint32_t kAreaBackground = 0x4564C4C;  // clears to (0.598, 0.598, 0.677)

// Lens sizes.
constexpr int32_t kLensSizeMin = 2;
constexpr int32_t kLensSizeMax = 800;

// Has the area windows' font rendered while the program starts (before the GUI starts).
void __drawAreaFontPrefetch();
CellDrawArea* __cell_draw_area_create(Board* board, Stream* stream);
// The area with its control cell, placed in the board window of the slot (0 main, 1 "Tools").
CellDrawArea* __cell_draw_area_new(Board* board, int slot);
void __cell_draw_area_gliph(guiCtrl* ctrl, gwWindow* window, int32_t request);
void __cell_draw_area_destroy(Cell* cell);
// Builds the area's window contents (canvas, rulers, lens, cursor button, callbacks) in the
// window: 1 built, 0 when a widget could not be made.
int __drawAreaWindowBuild(CellDrawArea* area, gwWindow* window);
int __drawAreaLayout(gwWindow* window, guiCtrl* ctrl);
// The layout of the area whose window it is (the window's layout callback).
void __drawAreaLayoutCb(gwWindow* window);
void __drawAreaPlacement(gwWindow* window);
void __drawAreaRulerPaintersSet(CellDrawArea* area);
void __drawAreaRedraw(Cell* cell);
// The current draw cell drawn at once by the frame renderer (the player slider's after-set).
void __drawAreaRenderCurrent(CellDrawArea* area);
int __drawAreaKeyCb(gwWindow* window, uint32_t event);
// The window's key and key-release callbacks: the toolkit's key record.
int __drawAreaKeyCb(gwWindow* window, const gwInputEvent* key);
int __drawAreaInputCb(gwWindow* window, const gwInputEvent* key);
// The key with the character it types and its repeat count (the layer's key record).
int __drawAreaKeyRecord(gwWindow* window, uint32_t event, uint32_t typed, uint32_t repeat);
int __drawAreaInputCb(gwWindow* window, uint32_t input);

gwFont* __drawAreaFontGet(gwWindow* window);
int __drawAreaFontSet(CellDrawArea* area, gwFont* font);
void __drawAreaFontsRelease(gwWindow* window, void* user);

void __drawLensSizeSet(LensState* lens, int32_t n);

// The area whose window or control window this is.
CellDrawArea* __drawAreaOfWindow(gwWindow* window);

// Fills the service slots of the graph and the draw cells with the draw areas.
void DrawAreaRegister();
