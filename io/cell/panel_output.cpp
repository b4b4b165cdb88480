// The "Output" page: how the stream's data set will be saved. The settings live on the input
// cell; "Save As" takes them from there.
#include <unistd.h>

#include <cstdio>

#include "app/app.h"
#include "graph/guictrl.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "io/cell/panel_ops.h"
#include "io/cell/panel_pages.h"
#include "io/cell/save.h"
#include "util/path.h"
#include "util/xstr.h"

using namespace iopanel;

namespace {

// file-local: the output page's text for a nameless format, not the board's
constexpr const char* kNoName = "[noname]";
// The "Source:" text while the page has no input cell to show.
constexpr const char* kEmptySource = "[empty]";

// The source buttons and their kinds, in page order.
constexpr int32_t kSourceKinds[4] = {kSourceInput, kSourceConv, kSourceSlice, kSourceBitmap};

// Goes through `__io_panel_Status`, which ignores unknown codes such as Keep and leaves unchanged
// text as it is.
void status(gui* g, int code) { __io_panel_Status(wgt(g, kOutStatus), code); }

// Exactly one size button is pressed, or none for index -1. "Unsigned" and "Byteswap" are enabled
// and pressed as the view says.
void typeView(gui* g, const IOOutputTypeView& v) {
  for (int i = 0; i < kIoSizeButtons; ++i) pressed(wgt(g, kOutSize0 + i), i == v.sizeIndex);
  enabled(wgt(g, kOutUnsigned), v.unsignedOn);
  pressed(wgt(g, kOutUnsigned), v.unsignedShown);
  enabled(wgt(g, kOutSwap), v.swapOn);
  pressed(wgt(g, kOutSwap), v.swapShown);
}

// Acts like a radio group. A kind that matches no entry leaves all four released.
void sourceButtons(gui* g, int32_t kind) {
  for (int i = 0; i < 4; ++i) pressed(wgt(g, kOutSrcInput + i), kSourceKinds[i] == kind);
}

// The 160-byte buffer truncates longer texts through `snprintf`.
void sourceText(gui* g, CellIO* cell) {
  char buffer[160];
  __io_panel_OutputSourceText(cell, buffer, sizeof buffer);
  text(wgt(g, kOutSourceText), buffer);
}

// Without a cell the fields show 1 and 0.
void scaling(gui* g, CellIO* cell) {
  number(wgt(g, kOutScale), cell ? cell->rec.scale : 1.0);
  number(wgt(g, kOutZero), cell ? cell->rec.zero : 0.0);
}

// Without output parameters both buttons show released and the label is "User".
void autoButtons(gui* g, const IOOutParams* p) {
  pressed(wgt(g, kOutSafe), p && p->autoRecomputed);
  pressed(wgt(g, kOutUser), p && p->autoFixed);
  text(wgt(g, kOutUser), p && p->autoFixed ? "Auto" : kLabelUser);
}

// "Next" steps forward and "<" steps back. A whole refresh follows because the format changes the
// name field and can change the type view.
int onFormat(gWgt* w, void* user) {
  auto [g, cell] = clicked(user);
  if (!cell) return 1;
  __io_panel_OutputFormatStep(cell, w == wgt(g, kOutFormatNext));
  __io_panel_OutputRefresh(g, cell, 0);
  redraw(g);
  return 1;
}

// `kind` stays 0 when the widget is not one of the four buttons. The buttons then show the kind
// `__output_SetSource` returns, not the click itself.
int onSource(gWgt* w, void* user) {
  auto [g, cell] = clicked(user);
  if (!cell) return 1;
  int32_t kind = 0;
  for (int i = 0; i < 4; ++i)
    if (wgt(g, kOutSrcInput + i) == w) kind = kSourceKinds[i];
  sourceButtons(g, __output_SetSource(cell->stream, kind, 0));
  sourceText(g, cell);
  redraw(g);
  return 1;
}

// The button's index selects the size bit from the shared table. The returned view re-presses
// whichever button the settled type really has.
int onSize(gWgt* w, void* user) {
  auto [g, cell] = clicked(user);
  if (!cell) return 1;
  for (int i = 0; i < kIoSizeButtons; ++i)
    if (wgt(g, kOutSize0 + i) == w) typeView(g, __io_panel_OutputSize(cell, __io_panel_SizeButtons()[i].bit));
  redraw(g);
  return 1;
}

// Uses `cellOf` directly rather than `clicked`, and redraws even when there is no input cell.
int onUnsigned(gWgt* w, void* user) {
  gui* g = static_cast<gui*>(user);
  if (CellIO* cell = cellOf(g)) typeView(g, __io_panel_OutputUnsigned(cell, w->pressed));
  redraw(g);
  return 1;
}

int onSwap(gWgt* w, void* user) {
  gui* g = static_cast<gui*>(user);
  if (CellIO* cell = cellOf(g)) typeView(g, __io_panel_OutputByteswap(cell, w->pressed));
  redraw(g);
  return 1;
}

// Both buttons and both scaling fields are rewritten, because the call can replace scale and zero
// and can clear the other switch.
int onAuto(gWgt* w, void* user) {
  auto [g, cell] = clicked(user);
  if (!cell) return 1;
  const int which = w == wgt(g, kOutUser) ? 1 : 0;
  __io_panel_OutputAuto(cell, which, w->pressed);
  autoButtons(g, __output_Param(cell));
  scaling(g, cell);
  redraw(g);
  return 1;
}

// Serves both the factor and the offset field. Keep leaves the status line as it is, and the
// buttons are redrawn because a manual value clears the automatic flags.
int onScale(gWgt* w, void* user) {
  auto [g, cell] = clicked(user);
  if (!cell) return 1;
  const int code = edited(w, cell, w == wgt(g, kOutScale) ? __io_panel_OutputScale : __io_panel_OutputZero);
  if (code != kIoStatusKeep) status(g, code);
  autoButtons(g, __output_Param(cell));
  scaling(g, cell);
  redraw(g);
  return 1;
}

// Adds a caption and then an edit field, and returns only the edit field.
gWgt* labelled(gwWindow* win, const char* label, float width, const char* initial) {
  add(win, kGwKindLabel, -1.0f, label);
  return add(win, kGwKindEdit, width, initial);
}

// The widgets a save in progress switches off.
constexpr int kEditing[] = {kOutFormatPrev, kOutFormatNext, kOutSrcInput, kOutSrcConv, kOutSrcSlice, kOutSrcScreen,
                            kOutSize0, kOutSize1, kOutSize2, kOutSize3, kOutSize4, kOutSize5, kOutSwap, kOutUnsigned,
                            kOutSafe, kOutUser, kOutScale, kOutZero, kOutAxisX1, kOutAxisX0, kOutAxisY1, kOutAxisY0,
                            kOutAxisZ1, kOutAxisZ0};

}  // namespace

// Widgets stored in `w` are the ones refresh and the handlers reach by index. The Channels,
// Layers, Scaling, Zero, Sampling error and Substrate fields are placed but not stored, so they
// keep their creation text.
void __io_panel_OutputCreate(gwWindow* win, gui* g, gWgt** w) {
  // A title set earlier is kept.
  if (g && __xstrLen(g->title) == 0) __xstrAssign(&g->title, "Output");
  rowsStart(win);
  // The gui is each callback's user pointer; `clicked` and `cellOf` turn it back into the page and
  // its cell.
  void* u = g;
  w[kOutName] = labelled(win, "NAME:", 200.0f, "");
  rowEnd(win);
  w[kOutPath] = labelled(win, "PATH:", 200.0f, "");
  rowEnd(win);
  w[kOutFormat] = labelled(win, "Output format:", 130.0f, "");
  // Repeating buttons: each repeat steps the format once more through `onFormat`.
  w[kOutFormatPrev] = add(win, kGwKindTextButtonRepeat, 10.0f, "<", onFormat, u);
  w[kOutFormatNext] = add(win, kGwKindTextButtonRepeat, 10.0f, ">", onFormat, u);
  rowEnd(win);
  separator(win);
  // These four toggles must stay in the order of `kSourceKinds`, because `onSource` and
  // `sourceButtons` pair them by offset from `kOutSrcInput`.
  w[kOutSrcInput] = add(win, kGwKindFlatToggle, 64.0f, "Input", onSource, u);
  w[kOutSrcConv] = add(win, kGwKindFlatToggle, 70.0f, "Proccessing", onSource, u);
  w[kOutSrcSlice] = add(win, kGwKindFlatToggle, 65.0f, "Slice tools", onSource, u);
  w[kOutSrcScreen] = add(win, kGwKindFlatToggle, 65.0f, "Screen data", onSource, u);
  rowEnd(win);
  add(win, kGwKindLabel, -1.0f, "Channels:");
  add(win, kGwKindEdit, 36.0f, "1");
  add(win, kGwKindEdit, 36.0f, "1");
  rowEnd(win);
  add(win, kGwKindLabel, -1.0f, "Layers:");
  add(win, kGwKindEdit, 36.0f, "1");
  add(win, kGwKindEdit, 36.0f, "1");
  rowEnd(win);
  w[kOutSourceText] = labelled(win, "Source:", 200.0f, "");
  rowEnd(win);
  separator(win);
  add(win, kGwKindLabel, -1.0f, "OUTPUT TYPES");
  rowEnd(win);
  // Slot `kOutSize0 + i` matches entry `i` of the shared size table, as `onSize` and `typeView`
  // assume.
  for (int i = 0; i < kIoSizeButtons; ++i)
    w[kOutSize0 + i] = add(win, kGwKindFlatToggle, 43.0f, __io_panel_SizeButtons()[i].label, onSize, u);
  rowEnd(win);
  w[kOutSwap] = add(win, kGwKindFlatToggle, 62.0f, "Byteswap", onSwap, u);
  w[kOutUnsigned] = add(win, kGwKindFlatToggle, 62.0f, "Unsigned", onUnsigned, u);
  rowEnd(win);
  separator(win);
  add(win, kGwKindLabel, -1.0f, "Switch to work mode:");
  // Has no callback; refresh never writes to this toggle.
  w[kOutWorkMode] = add(win, kGwKindFlatToggle, -1.0f, "Enable");
  rowEnd(win);
  w[kOutQuantize] = labelled(win, "Quantize:", 130.0f, "Truncate");
  w[kOutQuantOptions] = add(win, kGwKindFlatToggle, -1.0f, "Options");
  rowEnd(win);
  w[kOutClipping] = labelled(win, "Check clipping:", 130.0f, "Inf");
  w[kOutClipEnable] = add(win, kGwKindFlatToggle, -1.0f, "Enable");
  rowEnd(win);
  add(win, kGwKindLabel, -1.0f, "Range:");
  w[kOutSafe] = add(win, kGwKindFlatToggle, -1.0f, "Safe", onAuto, u);
  w[kOutUser] = add(win, kGwKindFlatToggle, -1.0f, kLabelUser, onAuto, u);
  rowEnd(win);
  labelled(win, "Scaling:", 175.0f, "1.0");
  rowEnd(win);
  labelled(win, "Zero:", 175.0f, "0.0");
  rowEnd(win);
  add(win, kGwKindLabel, -1.0f, "Scaling factor:");
  // Edit fields run `onScale` when the entry is confirmed, not on each keystroke.
  w[kOutScale] = edit(win, 175.0f, "1.0", onScale, u);
  rowEnd(win);
  add(win, kGwKindLabel, -1.0f, "Zero offset:");
  w[kOutZero] = edit(win, 175.0f, "0.0", onScale, u);
  rowEnd(win);
  labelled(win, "Sampling error:", 175.0f, "0.0");
  rowEnd(win);
  labelled(win, "Substrate val:", 175.0f, "0.0");
  rowEnd(win);
  labelled(win, "Channels:", 36.0f, "1");
  labelled(win, "Layers:", 36.0f, "1");
  rowEnd(win);
  w[kOutAxisX1] = labelled(win, "Axis X:", 80.0f, "");
  w[kOutAxisX0] = labelled(win, "X:", 80.0f, "");
  rowEnd(win);
  w[kOutAxisY1] = labelled(win, "Axis Y:", 80.0f, "");
  w[kOutAxisY0] = labelled(win, "Y:", 80.0f, "");
  rowEnd(win);
  w[kOutAxisZ1] = labelled(win, "Axis Z:", 80.0f, "");
  w[kOutAxisZ0] = labelled(win, "Z:", 80.0f, "");
  rowEnd(win);
  w[kOutStatus] = add(win, kGwKindLabelBox, 300.0f, "Ready...");
  rowEnd(win);
}

// A missing slot gives a null cell, which switches the page off.
void __io_panel_OutputUpdate(gwWindow*, guiCtrl* slot, gui* g, int32_t message) {
  __io_panel_OutputRefresh(g, slot ? __cell_io(slot->cell) : nullptr, message);
}

void __io_panel_OutputRefresh(gui* g, CellIO* cell, int32_t message) {
  if (!g || !g->widgets) return;
  // `refreshStart` returns null for a missing or non-input cell, or for a look-up message. The
  // page is then disabled and shows placeholder texts.
  if (!(cell = refreshStart(g, cell, message, kOutWidgets, kOutStatus))) {
    text(wgt(g, kOutName), kNoPath);
    text(wgt(g, kOutFormat), kNoPath);
    text(wgt(g, kOutPath), "");
    for (int i = kOutAxisX1; i <= kOutAxisZ0; ++i) text(wgt(g, i), "0");
    scaling(g, nullptr);
    text(wgt(g, kOutSourceText), kEmptySource);
    return;
  }
  IOOutParams* p = __output_Param(cell);
  // Reconnects the writer to the stream with the current source kind first, so the record's
  // scaling and axes reflect that source before they are shown.
  if (CellIO* writer = cell->stream ? __cell_io(__stream_outputCell(cell->stream)) : nullptr; writer && p)
    __output_Connect(writer, cell->stream, p->sourceKind, &cell->rec);
  sourceText(g, cell);
  typeView(g, __io_panel_OutputTypeView(cell));
  sourceButtons(g, p ? p->sourceKind : 0);
  const char* path = cell->rec.path;
  if (path)
    pathText(wgt(g, kOutName), nameOf(path));
  else
    text(wgt(g, kOutName), kNoPath);
  std::string dir = dirOf(path);
  // A path without a directory part shows the working directory.
  if (char cwd[kPathMax]; dir.empty() && getcwd(cwd, sizeof cwd)) dir = cwd;
  pathText(wgt(g, kOutPath), dir);
  text(wgt(g, kOutFormat), cell->rec.outFormat && cell->rec.outFormat->name ? cell->rec.outFormat->name : kNoName);
  enabled(wgt(g, kOutName), 1);
  enabled(wgt(g, kOutPath), 1);
  enabled(wgt(g, kOutFormat), 1);
  enabled(wgt(g, kOutSourceText), 1);
  enabled(wgt(g, kOutStatus), 1);
  // While a save runs, every editing widget is switched off; the informational fields stay on.
  for (int i : kEditing) enabled(wgt(g, i), !cell->saveInProgress);
  if (!cell->saveInProgress) typeView(g, __io_panel_OutputTypeView(cell));
  integer(wgt(g, kOutAxisX1), cell->rec.x1);
  integer(wgt(g, kOutAxisX0), cell->rec.x0);
  integer(wgt(g, kOutAxisY1), cell->rec.y1);
  integer(wgt(g, kOutAxisY0), cell->rec.y0);
  // The Z fields always show 1 and 0.
  integer(wgt(g, kOutAxisZ1), 1);
  integer(wgt(g, kOutAxisZ0), 0);
  scaling(g, cell);
  // "Enable" for clipping is always switched off.
  enabled(wgt(g, kOutClipEnable), 0);
  autoButtons(g, p);
}

// The save command's steps rewrite this page alone: the other pages keep what they show.
void __io_panel_OutputRefreshHook(Cell* cell) {
  // Skips cells without a panel and times when the application's GUI is not running.
  if (!cell || !cell->gui || !AppGuiRunning.load()) return;
  guiCtrl* slot = cell->gui;
  // The Output page is the group at index `kIoPageOutput`. A group array that is too short means
  // there is nothing to refresh.
  gui* g = slot->groupArray && slot->groupCount > kIoPageOutput ? slot->groupArray[kIoPageOutput] : nullptr;
  // Skips pages whose window is still new.
  if (!g || !g->window || (g->window->state & kGwStateNew)) return;
  __io_panel_OutputRefresh(g, __cell_io(cell), 0);
}
