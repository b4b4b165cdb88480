// The I/O cell's panel: the "Global", "Input" and "Output" pages built through the panel
// framework. The pages only lay out, show and relabel; what a click or an edit does lives in
// panel_ops.h.
#pragma once

#include <cstdint>
#include <string>

#include "graph/cell.h"
#include "graph/guictrl.h"
#include "gw/wgt.h"
#include "gw/wkind.h"
#include "io/cell/cellio.h"

struct gwWindow;

// The panel builder of the I/O cells: message 1 the Global page, 2 Input, 3 Output; -512 and
// -1024 all three.
void __cell_io_PanelCreate(guiCtrl* slot, gwWindow* win, int32_t message);

// The tab slots of the pages and their group ids.
constexpr int32_t kIoPageGlobal = 0;
constexpr int32_t kIoPageInput = 1;
constexpr int32_t kIoPageOutput = 2;
constexpr int32_t kIoPages = 3;
// Messages of the panel builder beside the options and look-up ones: build every page, or one.
constexpr int32_t kIoPanelBuildAll = 0;
constexpr int32_t kIoPanelBuildGlobal = 1;
constexpr int32_t kIoPanelBuildInput = 2;
constexpr int32_t kIoPanelBuildOutput = 3;
constexpr uint32_t kIoGroupGlobal = 9;
constexpr uint32_t kIoGroupInput = 33;
constexpr uint32_t kIoGroupOutput = 50;

// The widgets each page stores, in creation order.
enum IOInputWgt {
  kInName, kInPath, kInLock, kInDefault, kInLast, kInServis,
  kInSize0, kInSize1, kInSize2, kInSize3, kInSize4, kInSize5,
  kInSwap, kInUnsigned, kInScalar, kInVector, kIn1D, kIn2D, kIn3D,
  kInMax, kInMin, kInChannels, kInLayers, kInFrames, kInAxisX, kInAxisY, kInAxisZ,
  kInBegin, kInEnd, kInBlocks, kInScale, kInZero, kInStatus,
  kInWidgets
};

enum IOOutputWgt {
  kOutName, kOutPath, kOutFormat, kOutFormatPrev, kOutFormatNext,
  kOutSrcInput, kOutSrcConv, kOutSrcSlice, kOutSrcScreen, kOutSourceText,
  kOutSize0, kOutSize1, kOutSize2, kOutSize3, kOutSize4, kOutSize5, kOutSwap, kOutUnsigned,
  kOutWorkMode, kOutQuantize, kOutQuantOptions, kOutClipping, kOutClipEnable, kOutSafe, kOutUser,
  kOutScale, kOutZero, kOutAxisX1, kOutAxisX0, kOutAxisY1, kOutAxisY0, kOutAxisZ1, kOutAxisZ0,
  kOutStatus,
  kOutWidgets
};

constexpr int kGlobalWidgets = 9;

// The pages (page builder and updater of the framework).
void __io_panel_InputCreate(gwWindow* win, gui* g, gWgt** widgets);
void __io_panel_InputUpdate(gwWindow* win, guiCtrl* slot, gui* g, int32_t message);
void __io_panel_OutputCreate(gwWindow* win, gui* g, gWgt** widgets);
void __io_panel_OutputUpdate(gwWindow* win, guiCtrl* slot, gui* g, int32_t message);
void __io_panel_GlobalCreate(gwWindow* win, gui* g, gWgt** widgets);

// Fills a page from the cell (none, or the look-up message: every widget switched off).
void __io_panel_InputRefresh(gui* g, CellIO* cell, int32_t message);
void __io_panel_OutputRefresh(gui* g, CellIO* cell, int32_t message);
void __io_panel_GlobalRefresh(gui* g);
// Label operations of the Global page buttons: the text of a setting's value, then a redraw.
void __io_label_Project(gWgt* w, int32_t value);
void __io_label_Include(gWgt* w, int32_t value);
void __io_label_DosUnix(gWgt* w, int32_t value);
void __io_label_Unsigned(gWgt* w, int32_t value);
// The output page of the cell's panel brought up to date while the GUI runs and its window is
// not still being made.
void __io_panel_OutputRefreshHook(Cell* cell);

// A page's status line: the text of a code (0 to 3), in the error colour for 1 to 3; a code
// whose text the line shows already changes nothing.
void __io_panel_Status(gWgt* field, int code);

// ---- shared by the page builders ----
namespace iopanel {
// Widget kinds of the pages.
constexpr const char* kNoPath = "[none]";

// Adds a widget to the window's current group: kind, width (negative: the class's), text.
gWgt* add(gwWindow* win, uint32_t kind, float width, const char* text, gWgtCallback command = nullptr,
          void* user = nullptr);
// A boxed label that keeps the width it is given whatever text it shows later: a longer text is
// cut to fit, ending in "...".
gWgt* boxLabel(gwWindow* win, float width, const char* text);
// An edit field whose Enter runs the callback.
gWgt* edit(gwWindow* win, float width, const char* text, gWgtCallback enter, void* user);
// A thin line across the page, on a row of its own.
void separator(gwWindow* win);
// A page is laid out in rows, one below the other.
void rowsStart(gwWindow* win);
void rowEnd(gwWindow* win);
// The input cell the page's panel is bound to.
CellIO* cellOf(gui* g);
// A stored widget of a page.
gWgt* wgt(gui* g, int index);
// What a callback works on: its page (the user word) and the page's input cell.
struct Clicked {
  gui* g;
  CellIO* cell;
};
Clicked clicked(void* user);
// The start of a page's refresh: the status line ready; the input cell to show, or null
// after every widget was switched off (no cell, or the look-up message).
CellIO* refreshStart(gui* g, CellIO* cell, int32_t message, int widgets, int statusIndex);
// The page's window marked for a repaint.
void redraw(gui* g);
void number(gWgt* w, double value);
void integer(gWgt* w, int64_t value);
void pressed(gWgt* w, int on);
void enabled(gWgt* w, int on);
void text(gWgt* w, const char* s);
// The file-name and directory parts of a path.
std::string nameOf(const char* path);
std::string dirOf(const char* path);
// A name or folder shown in a field: decoded as UTF-8, as the tabs show it (util/name_marks.h).
void pathText(gWgt* w, const std::string& part);
// The number in an edit field: 1 when its text evaluates.
int value(gWgt* w, double* out);
// An edit field's text handed to a page operation (cell, is a number, value): its status code.
using EditOp = int (*)(CellIO* cell, int isNumber, double value);
int edited(gWgt* w, CellIO* cell, EditOp op);
}  // namespace iopanel
