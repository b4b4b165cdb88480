// The "Input" page: how the stream's file is read, and its corrections.
#include <cstdio>

#include "graph/guictrl.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "io/cell/panel_ops.h"
#include "io/cell/panel_pages.h"
#include "util/xstr.h"

using namespace iopanel;

namespace {

constexpr const char* kNote = "{ Note: Physical[i] = data[i] * Scaling_factor + Zero_offset }";

// Which widgets a set flag of the description switches off under "Lock known".
struct SwitchRow {
  uint32_t bit;
  int first, last;
};
// Each row ties one description flag to an inclusive range of widget ids; the type flag covers all
// the size buttons from kInSize0 to kInSize5.
constexpr SwitchRow kSwitches[] = {
    {kSetType, kInSize0, kInSize5},       {kSetByteOrder, kInSwap, kInSwap},     {kSetSigned, kInUnsigned, kInUnsigned},
    {kSetChannels, kInChannels, kInChannels}, {kSetLayers, kInLayers, kInLayers}, {kSetFrames, kInFrames, kInFrames},
    {kSetSizeX, kInAxisX, kInAxisX},     {kSetSizeY, kInAxisY, kInAxisY},     {kSetSizeZ, kInAxisZ, kInAxisZ},
    {kSetDataBegin, kInBegin, kInBegin}, {kSetDataEnd, kInEnd, kInEnd},       {kSetBscale, kInScale, kInScale},
    {kSetBzero, kInZero, kInZero},
};

void status(gui* g, int code) { __io_panel_Status(wgt(g, kInStatus), code); }

void switches(gui* g, const CellIO* cell) {
  // Each widget's enabled state comes from the cell and the row's flag, so this must run again
  // whenever the lock or the description changes.
  for (const SwitchRow& r : kSwitches)
    for (int i = r.first; i <= r.last; ++i) enabled(wgt(g, i), __io_panel_InputWidgetOn(cell, r.bit));
}

void buttonStates(gui* g, const CellIO* cell) {
  const DataTypeCode t = cell->in.desc.core.type;
  const int size = __io_panel_SizeIndex(t);
  // Only the button whose index matches the type's size index is pressed; the others are released.
  for (int i = 0; i < kIoSizeButtons; ++i) pressed(wgt(g, kInSize0 + i), i == size);
  // Unsigned shows pressed only for integer types that carry the unsigned bit.
  pressed(wgt(g, kInUnsigned), !(t & kDtFloatMask) && (t & kDtUnsigned));
  // Byteswap never shows pressed for a type with the 8-bit bit set, whatever its swap bit.
  pressed(wgt(g, kInSwap), !(t & kDtInt8) && (t & kDtSwapped));
}

void maxMin(gui* g, const CellIO* cell) {
  number(wgt(g, kInMax), cell->in.desc.stat.max);
  number(wgt(g, kInMin), cell->in.desc.stat.min);
}

void numbers(gui* g, const CellIO* cell) {
  const FrmDescCore& c = cell->in.desc.core;
  integer(wgt(g, kInChannels), c.channels);
  integer(wgt(g, kInLayers), c.layers);
  integer(wgt(g, kInFrames), c.frames);
  integer(wgt(g, kInAxisX), c.sizeX);
  integer(wgt(g, kInAxisY), c.sizeY);
  integer(wgt(g, kInAxisZ), c.sizeZ);
  integer(wgt(g, kInBegin), c.dataOffset);
  integer(wgt(g, kInEnd), c.available);
  // The blocks field is left as it was when the count is unknown.
  if (const int64_t blocks = __io_panel_InputBlocks(cell); blocks != kIoBlocksUnknown) integer(wgt(g, kInBlocks), blocks);
  number(wgt(g, kInScale), c.scale);
  number(wgt(g, kInZero), c.zero);
  maxMin(g, cell);
}

int onLock(gWgt* w, void* user) {
  auto [g, cell] = clicked(user);
  if (!cell) return 1;
  // The lock follows the toggle's new pressed state, then the switches are recomputed so the
  // widgets of set flags turn off or on.
  __io_panel_InputLock(cell, w->pressed);
  switches(g, cell);
  redraw(g);
  return 1;
}

int reread(gui* g, int mode) {
  CellIO* cell = cellOf(g);
  if (!cell) return 1;
  // The cell is reread first, then the whole page and the output side are refreshed, and the
  // reread's code is shown last so the refresh does not hide it.
  const int code = __io_panel_InputReread(cell, mode);
  __io_panel_InputRefresh(g, cell, 0);
  __io_panel_OutputRefreshHook(cell);
  status(g, code);
  redraw(g);
  return 1;
}

int onDefault(gWgt*, void* user) { return reread(static_cast<gui*>(user), 7); }
int onLast(gWgt*, void* user) { return reread(static_cast<gui*>(user), 8); }
int onServis(gWgt*, void* user) { return reread(static_cast<gui*>(user), 1); }

int onSize(gWgt* w, void* user) {
  auto [g, cell] = clicked(user);
  if (!cell) return 1;
  int index = -1;
  for (int i = 0; i < kIoSizeButtons; ++i)
    if (wgt(g, kInSize0 + i) == w) index = i;
  if (index < 0) return 1;
  const DataTypeCode bit = __io_panel_SizeButtons()[index].bit;
  // Clicking the size already in force would release its toggle, so the button is pressed again
  // and nothing is reread.
  if (cell->in.desc.core.type & bit) {
    pressed(w, 1);
    return 1;
  }
  // A size change can change the counts and the lock state, so the numbers and switches are
  // redrawn along with the buttons, and every widget of the window is redrawn.
  status(g, __io_panel_InputSize(cell, bit));
  buttonStates(g, cell);
  numbers(g, cell);
  switches(g, cell);
  __io_panel_OutputRefreshHook(cell);
  if (g->window) gwWindowRedrawAll(g->window);
  return 1;
}

int onSwap(gWgt* w, void* user) {
  auto [g, cell] = clicked(user);
  if (!cell) return 1;
  // The toggle shows what the cell accepted, not the click, so a refused swap springs back.
  pressed(w, __io_panel_InputByteswap(cell, w->pressed));
  maxMin(g, cell);
  redraw(g);
  return 1;
}

int onUnsigned(gWgt* w, void* user) {
  auto [g, cell] = clicked(user);
  if (!cell) return 1;
  // The status line changes only when the call reports a code other than kIoStatusKeep.
  int code = kIoStatusKeep;
  pressed(w, __io_panel_InputUnsigned(cell, w->pressed, &code));
  if (code != kIoStatusKeep) status(g, code);
  maxMin(g, cell);
  redraw(g);
  return 1;
}

int onAxis(gWgt* w, void* user) {
  auto [g, cell] = clicked(user);
  if (!cell) return 1;
  // The axis is chosen by which widget fired: X is 0, Y is 1, and any other widget counts as Z, 2.
  const int axis = w == wgt(g, kInAxisX) ? 0 : w == wgt(g, kInAxisY) ? 1 : 2;
  double v = 0.0;
  const int isNumber = value(w, &v);
  // Whether the text parsed as a number goes along with the value, so the cell decides what an
  // unparsable entry does.
  const int code = __io_panel_InputAxis(cell, axis, isNumber, v);
  status(g, code);
  numbers(g, cell);
  __io_panel_OutputRefreshHook(cell);
  redraw(g);
  return 1;
}

// "Scaling factor:" and "Zero offset:"; the field then shows the value in force.
int onScale(gWgt* w, void* user) {
  auto [g, cell] = clicked(user);
  if (!cell) return 1;
  const bool factor = w == wgt(g, kInScale);
  // The same handler serves both fields; which widget fired picks the setter passed on.
  const int code = edited(w, cell, factor ? __io_panel_InputScale : __io_panel_InputZero);
  if (code != kIoStatusKeep) status(g, code);
  // The field is rewritten from the cell, so a rejected entry is replaced by the value in force.
  number(w, factor ? cell->in.desc.core.scale : cell->in.desc.core.zero);
  maxMin(g, cell);
  __io_panel_OutputRefreshHook(cell);  // the output's automatic scaling follows the input's
  redraw(g);
  return 1;
}

// A field with no callback is a plain edit widget; one with a callback goes through edit.
gWgt* labelled(gwWindow* win, const char* label, float width, gWgtCallback enter, void* user) {
  add(win, kGwKindLabel, -1.0f, label);
  return enter ? edit(win, width, "", enter, user) : add(win, kGwKindEdit, width, "");
}

}  // namespace

// The callbacks' user word is the page group.
void __io_panel_InputCreate(gwWindow* win, gui* g, gWgt** w) {
  // An empty page title is set to "Input", and a title already set is kept.
  if (g && __xstrLen(g->title) == 0) __xstrAssign(&g->title, "Input");
  rowsStart(win);
  // Every callback gets the page group as its user word, so the handlers reach the page and its
  // cell from it.
  void* u = g;
  w[kInName] = labelled(win, "NAME:", 200.0f, nullptr, u);
  rowEnd(win);
  w[kInPath] = labelled(win, "PATH:", 200.0f, nullptr, u);
  rowEnd(win);
  w[kInLock] = add(win, kGwKindFlatToggle, 84.0f, "Lock known", onLock, u);
  w[kInDefault] = add(win, kGwKindTextButton, 46.0f, "Default", onDefault, u);
  w[kInLast] = add(win, kGwKindTextButton, 42.0f, "Last", onLast, u);
  w[kInServis] = add(win, kGwKindTextButton, 84.0f, "Get servis info", onServis, u);
  rowEnd(win);
  // The size buttons are made in the order of the size table, so button i reads the table's entry
  // i in onSize.
  for (int i = 0; i < kIoSizeButtons; ++i)
    w[kInSize0 + i] = add(win, kGwKindFlatToggle, 42.0f, __io_panel_SizeButtons()[i].label, onSize, u);
  rowEnd(win);
  w[kInSwap] = add(win, kGwKindFlatToggle, 62.0f, "Byteswap", onSwap, u);
  w[kInUnsigned] = add(win, kGwKindFlatToggle, 62.0f, "Unsigned", onUnsigned, u);
  // These five toggles have no callbacks; the refresh fixes their states and disables them.
  w[kInScalar] = add(win, kGwKindFlatToggle, 50.0f, "Scalar");
  w[kInVector] = add(win, kGwKindFlatToggle, 50.0f, "Vector");
  w[kIn1D] = add(win, kGwKindFlatToggle, 25.0f, "1D");
  w[kIn2D] = add(win, kGwKindFlatToggle, 25.0f, "2D");
  w[kIn3D] = add(win, kGwKindFlatToggle, 25.0f, "3D");
  rowEnd(win);
  separator(win);
  w[kInMax] = labelled(win, "Data Max:", 150.0f, nullptr, u);
  rowEnd(win);
  w[kInMin] = labelled(win, "Data Min:", 150.0f, nullptr, u);
  rowEnd(win);
  w[kInChannels] = labelled(win, "Channels:", 15.0f, nullptr, u);
  w[kInLayers] = labelled(win, "Layers:", 15.0f, nullptr, u);
  w[kInFrames] = labelled(win, "Frames:", 80.0f, nullptr, u);
  rowEnd(win);
  w[kInAxisX] = labelled(win, "Axis X:", 80.0f, onAxis, u);
  rowEnd(win);
  w[kInAxisY] = labelled(win, "Axis Y:", 80.0f, onAxis, u);
  rowEnd(win);
  w[kInAxisZ] = labelled(win, "Axis Z:", 80.0f, onAxis, u);
  rowEnd(win);
  w[kInBegin] = labelled(win, "Begin Data:", 175.0f, nullptr, u);
  rowEnd(win);
  w[kInEnd] = labelled(win, "End Data:", 175.0f, nullptr, u);
  rowEnd(win);
  w[kInBlocks] = labelled(win, "Blocks:", 175.0f, nullptr, u);
  rowEnd(win);
  add(win, kGwKindLabel, -1.0f, "Scaling factor:");
  w[kInScale] = edit(win, 175.0f, "1.0000", onScale, u);
  rowEnd(win);
  add(win, kGwKindLabel, -1.0f, "Zero offset:");
  w[kInZero] = edit(win, 175.0f, "0.0000", onScale, u);
  rowEnd(win);
  add(win, kGwKindLabel, -1.0f, kNote);
  rowEnd(win);
  w[kInStatus] = add(win, kGwKindLabelBox, 300.0f, "Ready");
  rowEnd(win);
}

void __io_panel_InputUpdate(gwWindow*, guiCtrl* slot, gui* g, int32_t message) {
  // An empty slot passes no cell, and the refresh decides what the page shows then.
  __io_panel_InputRefresh(g, slot ? __cell_io(slot->cell) : nullptr, message);
}

void __io_panel_InputRefresh(gui* g, CellIO* cell, int32_t message) {
  // When refreshStart gives no cell, the page is left as refreshStart set it and nothing below
  // runs.
  if (!(cell = refreshStart(g, cell, message, kInWidgets, kInStatus))) return;
  enabled(wgt(g, kInLock), 1);
  enabled(wgt(g, kInDefault), 1);
  enabled(wgt(g, kInLast), 1);
  // Service info can be asked for only when the description has keys.
  enabled(wgt(g, kInServis), cell->in.desc.keys != nullptr);
  const char* path = __cell_io_InputPath(cell);
  if (path)
    pathText(wgt(g, kInName), nameOf(path));
  else
    text(wgt(g, kInName), kNoPath);
  if (path)
    pathText(wgt(g, kInPath), dirOf(path));
  else
    text(wgt(g, kInPath), " ");
  // Lock known shows pressed when the description is validated.
  pressed(wgt(g, kInLock), cell->in.desc.validated);
  buttonStates(g, cell);
  numbers(g, cell);
  pressed(wgt(g, kInScalar), 1);
  pressed(wgt(g, kInVector), 0);
  pressed(wgt(g, kIn1D), 0);
  pressed(wgt(g, kIn2D), 1);
  pressed(wgt(g, kIn3D), 0);
  // The shape toggles always show scalar and 2D and cannot be changed.
  for (int i = kInScalar; i <= kIn3D; ++i) enabled(wgt(g, i), 0);
  // The switches run last, after every field is filled, so the lock's enabled states are the final
  // word.
  switches(g, cell);
}
