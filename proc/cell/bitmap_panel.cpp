#include "proc/cell/bitmap_panel.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

#include "app/panel/gui.h"
#include "gw/input.h"
#include "gw/key.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "io/cell/cellio.h"
#include "io/cell/panel_pages.h"
#include "io/input.h"
#include "proc/cell/bitmap_cell.h"
#include "proc/cell/cellcodes.h"
#include "proc/cell/conv_cell.h"
#include "proc/cell/conv1d_panel.h"
#include "proc/cell/conv_panel.h"
#include "util/xstr.h"

// The source buttons: mode 0 "Aver", 1 "Abs", 2 "HDU", 3 "SI". 1 when the range changed.
static int __range_panel_source(Cell* cell, int32_t mode);
// Enter in a field (row 0 maximum, 1 minimum): 1 when the range changed.
static int __range_panel_enter(Cell* cell, int row, double v);
// The arrows (key-state word) and the "10", "100", "1000" buttons (right: the right button).
static int __range_panel_step(Cell* cell, int row, int up, uint32_t keys);
static int __range_panel_jump(Cell* cell, int row, double amount, int right);
// "D": the row takes the input's average-based bound.
static int __range_panel_default(Cell* cell, int row);
// The palette row ("D" is index 0) and the depth row ("D" is 16 bits): 1 when changed.
static int __palette_panel_select(Cell* cell, int32_t index);
static int __palette_panel_bits(Cell* cell, int32_t bits);
// "R", "G", "B" (channel 0-2), "I" and "B" switches, and the mask's "D".
static void __palette_panel_channel(Cell* cell, int channel, int on);
static void __palette_panel_switch(Cell* cell, uint32_t bit, int on);
static void __palette_panel_mask_reset(Cell* cell);

using iopanel::add;
using iopanel::enabled;
using iopanel::pressed;
using iopanel::text;

namespace {

constexpr int32_t kGroupRange = 0;
constexpr int32_t kGroupPalette = 1;
constexpr int32_t kGroupConv1d = 2;
// The panel's one part: the framework's message that builds it, as message 0 does.
constexpr int32_t kBitmapPanelPart = 1;
// file-local: this panel's own count of groups
constexpr int32_t kGroups = 3;

// A cell the panel may act on: a bitmap convertor with a stream.
CellConvBitmap* actOn(Cell* cell) {
  CellConvBitmap* b = __cell_conv_bitmap_of(cell);
  return b && b->stream ? b : nullptr;
}

CellConvBitmap* cellOf(gui* g) { return actOn(g && g->owner ? g->owner->cell : nullptr); }

CellIO* inputOf(const CellConvBitmap* b) {
  CellIO* io = b && b->stream ? __cell_io(b->stream->input) : nullptr;
  return io && io->type == kIoModeInput ? io : nullptr;
}

// The widgets of one of the cell's sub-panels, found through its slot.
gui* groupOf(Cell* cell, int32_t index) {
  guiCtrl* s = cell ? cell->gui : nullptr;
  if (!s || !s->groupArray || s->groupCount < static_cast<uint32_t>(kGroups)) return nullptr;
  gui* g = s->groupArray[index];
  return g && g->key == __gui_key(__cell_conv_bitmap_panel) && g->widgets ? g : nullptr;
}

gWgt* widget(Cell* cell, int32_t group, int index) {
  gui* g = groupOf(cell, group);
  return g ? gWgtValid(g->widgets[index]) : nullptr;
}

int rowBase(int row) { return row ? kRgMinRow : kRgMaxRow; }

double& boundOf(RangeState& r, int row) { return row ? r.minimum : r.maximum; }

void showBound(Cell* cell, int row) {
  CellConvBitmap* b = __cell_conv_bitmap_of(cell);
  gWgt* w = widget(cell, kGroupRange, rowBase(row) + kRrField);
  if (!w) return;
  char buffer[40];
  __range_panel_text(b && b->stream ? boundOf(b->range, row) : 0.0, buffer, sizeof buffer);
  text(w, buffer);
}

// A new maximum (row 0) or minimum (row 1) taken, normalised and sent on.
int applyBound(CellConvBitmap* b, int row, double v) {
  if (v == boundOf(b->range, row)) return 0;
  boundOf(b->range, row) = v;
  __range_normalise(&b->range);
  showBound(b, row);
  __cell_conv_changed(b, CellEventCode::Bitmap, 0.0);
  return 1;
}

// Up: the bound rises, to the largest double at most; down: it falls. The maximum never
// falls below the minimum, nor the minimum rises above the maximum.
double moved(const RangeState& r, int row, double step) {
  const double v = row ? r.minimum : r.maximum;
  if (row == 0) {
    if (step > 0) return v < DBL_MAX - step ? v + step : DBL_MAX;
    const double n = v + step;
    return n < r.minimum ? r.minimum : n;
  }
  if (step > 0) {
    const double n = v + step;
    return n > r.maximum ? r.maximum : n;
  }
  return v < -DBL_MAX - step ? -DBL_MAX : v + step;
}

void notifyOnly(Cell* cell, CellEventCode code) {
  if (cell->pins) {
    CellEvent ev{code, 0.0};
    __cell_notify(cell, &ev);
  }
  gwRedrawAll();
}

// ---- RANGE callbacks ----

struct RowOf {
  CellConvBitmap* cell;
  int row;
  int item;  // RangeRowWgt, or -1 for a source button
};

RowOf clickedRow(gWgt* w, void* user) {
  gui* g = static_cast<gui*>(user);
  RowOf r{cellOf(g), 0, -1};
  if (!g || !g->widgets) return r;
  for (int i = 0; i < kRgWidgets; ++i)
    if (g->widgets[i] == w) {
      if (i >= kRgRows) {
        r.row = i >= kRgMinRow ? 1 : 0;
        r.item = i - rowBase(r.row);
      } else {
        r.item = -1 - i;
      }
    }
  return r;
}

int onSource(gWgt* w, void* user) {
  static constexpr int32_t kModes[kRgRows] = {kRangeDeclared, kRangeExternal, kRangeData, kRangeStat};
  const RowOf r = clickedRow(w, user);
  if (r.cell && r.item < 0 && -1 - r.item < kRgRows) __range_panel_source(r.cell, kModes[-1 - r.item]);
  return 1;
}

int onRow(gWgt* w, void* user) {
  const RowOf r = clickedRow(w, user);
  if (!r.cell) return 1;
  switch (r.item) {
    case kRrDefault:
      __range_panel_default(r.cell, r.row);
      break;
    case kRrDown:
    case kRrUp:
      __range_panel_step(r.cell, r.row, r.item == kRrUp, gwKeyDown().key);
      break;
    case kRrDir:
      if (r.cell->range.stepDirs) r.cell->range.stepDirs[r.row] = w->pressed ? -1 : 1;
      text(w, w->pressed ? "-" : "+");
      break;
    case kRr10:
    case kRr100:
    case kRr1000: {
      const double amount = r.item == kRr10 ? 10.0 : r.item == kRr100 ? 100.0 : 1000.0;
      const uint32_t buttons = gwMouseButtonState();
      __range_panel_jump(r.cell, r.row, amount, buttons == kGwButtonRight || buttons == kGwButtonRightDouble);
      break;
    }
    default:
      break;
  }
  return 1;
}

int onField(gWgt* w, void* user) {
  const RowOf r = clickedRow(w, user);
  if (!r.cell) return 1;
  double v = 0.0;
  if (!iopanel::value(w, &v) || !__range_panel_enter(r.cell, r.row, v)) showBound(r.cell, r.row);
  return 1;
}

void rangeUpdate(gwWindow*, guiCtrl* slot, gui* g, int32_t) {
  if (!g || !g->widgets) return;
  CellConvBitmap* b = actOn(slot ? slot->cell : nullptr);
  for (int row = 0; row < 2; ++row) {
    const bool down = b && b->range.stepDirs && b->range.stepDirs[row] == -1;
    gWgt* dir = g->widgets[rowBase(row) + kRrDir];
    pressed(dir, down);
    text(dir, down ? "-" : "+");
  }
  const CellIO* io = inputOf(b);
  const FrmDataDesc* d = io ? &io->in.desc : nullptr;
  enabled(g->widgets[kRgSi], d && d->keys && d->keys->rangeKnown);
  enabled(g->widgets[kRgAbs], d && d->stat.valid);
  enabled(g->widgets[kRgAver], d && d->stat.valid);
  __range_fields_refresh(g, b ? &b->range : nullptr);
}

void rangeCreate(gwWindow* win, gui* g, gWgt**) {
  CellConvBitmap* b = __cell_conv_bitmap_of(g && g->owner ? g->owner->cell : nullptr);
  if (b && b->range.panel) b->range.panel(win, &b->range, g);
}

// ---- PALETTE callbacks ----

int paletteIndexOf(gui* g, gWgt* w) {
  for (int i = 0; g && g->widgets && i < kPlWidgets; ++i)
    if (g->widgets[i] == w) return i;
  return -1;
}

void channelColours(Cell* cell, bool inverse) {
  struct Pair {
    uint32_t color, shade;
  };
  static constexpr Pair kOff[3] = {{0x400005A, 0x420207F}, {0x40F5500, 0x4287F28}, {0x4552C1E, 0x47F480F}};
  static constexpr Pair kOn[3] = {{0x4504F2F, 0x4665C02}, {0x4301858, 0x4605B7F}, {0x4005A5A, 0x4007F7F}};
  for (int c = 0; c < 3; ++c) {
    gWgt* w = widget(cell, kGroupPalette, kPlR + c);
    if (!w) continue;
    const Pair& p = inverse ? kOn[c] : kOff[c];
    gWgtColorSet(w, p.color);
    w->shade = p.shade;
    gWgtSetState(w, kGwStateRedraw);
  }
}

void showPaletteName(Cell* cell) {
  CellConvBitmap* b = __cell_conv_bitmap_of(cell);
  const char* name = b && b->palette.entry && b->palette.entry->name ? b->palette.entry->name : kPaletteNone;
  text(widget(cell, kGroupPalette, kPlName), name);
}

void showLevels(Cell* cell) {
  CellConvBitmap* b = __cell_conv_bitmap_of(cell);
  char buffer[16];
  __palette_levels_text(b ? b->palette.bits : 16, buffer, sizeof buffer);
  text(widget(cell, kGroupPalette, kPlLevels), buffer);
}

int onPalette(gWgt* w, void* user) {
  gui* g = static_cast<gui*>(user);
  CellConvBitmap* b = cellOf(g);
  if (!b) return 1;
  PaletteState& p = b->palette;
  switch (paletteIndexOf(g, w)) {
    case kPlDefault:
      __palette_panel_select(b, 0);
      break;
    case kPlDown:
      if (p.index > 0) __palette_panel_select(b, p.index - 1);
      break;
    case kPlUp:
      __palette_panel_select(b, p.index + 1);
      break;
    case kPlBitsDefault:
      __palette_panel_bits(b, 16);
      break;
    case kPlBitsDown:
      if (p.bits > 0) __palette_panel_bits(b, p.bits - 1);
      break;
    case kPlBitsUp:
      if (p.bits < 16) __palette_panel_bits(b, p.bits + 1);
      break;
    case kPlMaskDefault:
      __palette_panel_mask_reset(b);
      break;
    case kPlR:
    case kPlG:
    case kPlB:
      __palette_panel_channel(b, paletteIndexOf(g, w) - kPlR, w->pressed);
      break;
    case kPlI:
      __palette_panel_switch(b, kRgbaSwitchI, w->pressed);
      break;
    case kPlSwitchB:
      __palette_panel_switch(b, kRgbaSwitchB, w->pressed);
      break;
    default:
      break;
  }
  return 1;
}

void paletteUpdate(gwWindow*, guiCtrl* slot, gui* g, int32_t) {
  if (!g || !g->widgets) return;
  CellConvBitmap* b = actOn(slot ? slot->cell : nullptr);
  if (!b) return;
  const ImageColourRec& m = b->palette.rgba;
  showPaletteName(b);
  showLevels(b);
  for (int c = 0; c < 3; ++c) pressed(g->widgets[kPlR + c], m.enables[c]);
  pressed(g->widgets[kPlI], (m.switches & kRgbaSwitchI) != 0);
  pressed(g->widgets[kPlSwitchB], (m.switches & kRgbaSwitchB) != 0);
  channelColours(b, (m.switches & kRgbaSwitchI) != 0);
}

void paletteCreate(gwWindow* win, gui* g, gWgt**) {
  CellConvBitmap* b = __cell_conv_bitmap_of(g && g->owner ? g->owner->cell : nullptr);
  if (b && b->palette.panel) b->palette.panel(win, &b->palette, g);
}

// ---- CONVERTOR 1D ----

void conv1dCreate(gwWindow* win, gui* g, gWgt**) {
  CellConvBitmap* b = __cell_conv_bitmap_of(g && g->owner ? g->owner->cell : nullptr);
  if (!b) return;
  // The kernels' function table cannot name a panel: every function's builder is this one.
  const RangePanelFn build = b->range.func && b->range.func->panel ? b->range.func->panel : __conv1d_panel;
  build(win, &b->range, g);
}

void conv1dUpdate(gwWindow*, guiCtrl* slot, gui* g, int32_t) {
  if (!g || !g->widgets) return;
  CellConvBitmap* b = actOn(slot ? slot->cell : nullptr);
  RangeState* r = b ? &b->range : nullptr;
  __conv1d_fields_refresh(g->widgets, r);
  __conv1d_rows_enable(r, g->widgets);
}

// The slot's layout group (the window's default one, which the slot then keeps, unless it has
// its own) puts the panel's groups one below the other.
void slotGroupSet(guiCtrl* slot, gwWindow* win) {
  gui& head = slot->head;
  if (!head.group) {
    gwGrp* group = gwGrpGetDefault(win, 0);
    if (!group) return;
    ++group->lock;
    head.group = group;
  }
  gwGrpSetCurrent(head.group);
  gwGrpFlagsSet(win, kGwGrpHorizontal | kGwGrpNextBelow);
}

// The options window opens at one size for every cell, which the three panels outgrow: it
// grows to show them whole, and never shrinks what the user made larger.
void optionsWindowFit(gwWindow* win) {
  int32_t w = 0, h = 0;
  if (!gwLayoutExtent(win, &w, &h)) return;
  const int32_t width = std::max(win->width, w + 3), height = std::max(win->height, h + 3);
  if (width != win->width || height != win->height) gwWindowResize(win, width, height, nullptr);
}

void passThroughRecompute(ImageColourRec& m) {
  bool all = true;
  for (int i = 0; i < 4; ++i)
    all = all && m.enables[i] == 1 && m.factors[i] >= 0.99999988f && m.factors[i] <= 1.0000001f;
  m.passThrough = all ? 1 : 0;
  if (!all)
    for (int i = 0; i < 4; ++i) m.multipliers[i] = m.enables[i] ? m.factors[i] : 0.0f;
}

const char* widestPaletteName() {
  const char* widest = kPaletteNone;
  for (int32_t i = 0; i < __palette_count(); ++i)
    if (std::strlen(kPalettes[i].name) > std::strlen(widest)) widest = kPalettes[i].name;
  return widest;
}

// Every widget of the panel's groups shown or hidden.
void groupsShow(guiCtrl* slot, uintptr_t key, bool show) {
  __guiCtrl_each(slot, [key, show](gui* g) {
    if (!g || g->key != key || !g->widgets) return;
    bool changed = false;
    for (int32_t i = 0; i < g->count; ++i) {
      gWgt* w = gWgtValid(g->widgets[i]);
      if (!w || (w->hidden == 0) == show) continue;
      w->hidden = show ? 0 : 1;
      changed = true;
    }
    if (changed && g->window) g->window->repaint = kGwRedrawWhole;
  });
}

}  // namespace

void __cell_conv_bitmap_panel(guiCtrl* slot, gwWindow* win, int32_t message) {
  if (!slot) return;
  const uintptr_t key = __gui_key(__cell_conv_bitmap_panel);
  if (!__gui_owner_test(slot, __cell_conv_bitmap_panel)) {
    // The slot went to another builder: what this one left in it stays out of sight.
    groupsShow(slot, key, false);
    return;
  }
  if (!__cell_conv_bitmap_of(slot->cell)) {
    // The cell is gone (a view left its chain): the widgets would go on showing a range and a
    // palette they no longer act on.
    groupsShow(slot, key, false);
    return;
  }
  // The panel is built whole (its one part) or with the options window's message; any other
  // message is not this panel's.
  if (message != kPanelWhole && message != kBitmapPanelPart && message != kPanelOptions) return;
  if (!slot->head.window) slot->head.window = win;
  if (!win) win = slot->head.window;
  // A control cell asks before its window exists: the panel waits for the window.
  if (!win) return;
  if (__xstrLen(slot->head.title) == 0) __xstrAssign(&slot->head.title, "V");
  slotGroupSet(slot, win);
  gWgtSetCurrent(win, nullptr);
  __gui_group_create(win, slot, 0, key, kRgWidgets, kGroupRange, kGroups, message, rangeCreate, rangeUpdate);
  __gui_group_create(win, slot, 0, key, kPlWidgets, kGroupPalette, kGroups, message, paletteCreate, paletteUpdate);
  // Shown again with a cell. The draw cell's image group is not asked whether its pictures
  // are hidden: the default chain builds this panel before the draw cell pins the cell, and
  // the panel would stay hidden.
  groupsShow(slot, key, true);
  if (message != kPanelOptions) return;
  // The options window is made when it is first shown and built with its own message alone:
  // RANGE and PALETTE above come with it then, and are found again later.
  slot->head.message = kPanelOptions;
  __gui_group_create(win, slot, 0, key, kC1Widgets, kGroupConv1d, kGroups, message, conv1dCreate, conv1dUpdate);
  optionsWindowFit(win);
}

gWgt** __bitmap_panel_start(gwWindow* win, gui* g, const char* title) {
  if (!win || !g || !g->widgets) return nullptr;
  iopanel::rowsStart(win);
  add(win, kGwKindLabel, -1.0f, title);
  iopanel::rowEnd(win);
  return g->widgets;
}

void __bitmap_panel_steps(gwWindow* win, gWgt** out, int (*command)(gWgt* w, void* user), void* user) {
  static constexpr const char* kArrowDown = "\x03";  // the symbol font's decrease and increase
  static constexpr const char* kArrowUp = "\x04";
  out[0] = add(win, kGwKindTextButton, 13.0f, "D", command, user);
  out[1] = add(win, kGwKindTextButtonRepeat, 10.0f, kArrowDown, command, user);
  out[2] = add(win, kGwKindTextButtonRepeat, 10.0f, kArrowUp, command, user);
}

int __range_panel(void* window, RangeState*, void* group) {
  auto* win = static_cast<gwWindow*>(window);
  gui* g = static_cast<gui*>(group);
  gWgt** w = __bitmap_panel_start(win, g, "RANGE");
  if (!w) return 0;
  using namespace iopanel;
  static constexpr const char* kSources[kRgRows] = {"HDU", "SI", "Abs", "Aver"};
  for (int i = 0; i < kRgRows; ++i) w[i] = add(win, kGwKindTextButton, 40.0f, kSources[i], onSource, g);
  rowEnd(win);
  for (int row = 0; row < 2; ++row) {
    gWgt** r = w + rowBase(row);
    add(win, kGwKindLabel, 52.0f, row ? "Minimum:" : "Maximum:");
    __bitmap_panel_steps(win, r + kRrDefault, onRow, g);
    r[kRrDir] = add(win, kGwKindFlatToggle, 12.0f, "+", onRow, g);
    r[kRr10] = add(win, kGwKindTextButton, 18.0f, "10", onRow, g);
    r[kRr100] = add(win, kGwKindTextButton, 24.0f, "100", onRow, g);
    r[kRr1000] = add(win, kGwKindTextButton, 30.0f, "1000", onRow, g);
    r[kRrField] = edit(win, 120.0f, "0.0", onField, g);
    rowEnd(win);
  }
  return 1;
}

int __palette_panel(void* window, PaletteState*, void* group) {
  auto* win = static_cast<gwWindow*>(window);
  gui* g = static_cast<gui*>(group);
  gWgt** w = __bitmap_panel_start(win, g, "PALETTE");
  if (!w) return 0;
  using namespace iopanel;
  w[kPlName] = boxLabel(win, 120.0f, widestPaletteName());
  __bitmap_panel_steps(win, w + kPlDefault, onPalette, g);
  rowEnd(win);
  w[kPlLevels] = boxLabel(win, 120.0f, kPaletteNone);
  __bitmap_panel_steps(win, w + kPlBitsDefault, onPalette, g);
  rowEnd(win);
  w[kPlMaskDefault] = add(win, kGwKindTextButton, 13.0f, "D", onPalette, g);
  w[kPlR] = add(win, kGwKindFlatToggle, 18.0f, "R", onPalette, g);
  w[kPlG] = add(win, kGwKindFlatToggle, 18.0f, "G", onPalette, g);
  w[kPlB] = add(win, kGwKindFlatToggle, 18.0f, "B", onPalette, g);
  w[kPlA] = add(win, kGwKindTextButton, 18.0f, "A");
  w[kPlI] = add(win, kGwKindFlatToggle, 18.0f, "I", onPalette, g);
  w[kPlSwitchB] = add(win, kGwKindFlatToggle, 18.0f, "B", onPalette, g);
  rowEnd(win);
  return 1;
}

void __range_fields_refresh(gui* g, RangeState* range) {
  if (!g || !g->widgets) return;
  CellConvBitmap* b = cellOf(g);
  for (int row = 1; row >= 0; --row) {
    char buffer[40];
    __range_panel_text(b && range ? boundOf(*range, row) : 0.0, buffer, sizeof buffer);
    text(g->widgets[rowBase(row) + kRrField], buffer);
  }
}

// The cell's slot holds one range group, at its fixed index; every group of the slot carries the
// panel builder's key, so a walk by key (__guiCtrl_foreach) would not tell the range group apart.
void __range_panel_refresh(Cell* cell) {
  CellConvBitmap* b = __cell_conv_bitmap_of(cell);
  if (!b || !b->range.panel || !b->gui) return;
  if (gui* g = groupOf(b, kGroupRange)) __range_fields_refresh(g, &b->range);
}

// ---------------------------------------------------------------- operations

void __range_panel_text(double v, char* out, size_t size) { __conv_panel_scale_text(v, out, size); }

void __palette_levels_text(int32_t bits, char* out, size_t size) {
  if (!out || size == 0) return;
  if (bits >= 16 || bits < 0)
    std::snprintf(out, size, "%s", kPaletteNone);
  else
    std::snprintf(out, size, "%u", (1u << bits) + 1u);
}

static int __range_panel_source(Cell* cell, int32_t mode) {
  CellConvBitmap* b = actOn(cell);
  CellIO* io = inputOf(b);
  if (!io) return 0;
  const double low = b->range.minimum, high = b->range.maximum;
  if (!__cell_input_RangeMode(io, mode, 1)) return 0;
  const double pair[2] = {io->in.desc.displayLow, io->in.desc.displayHigh};
  if (pair[0] == low && pair[1] == high) return 0;
  __range_set(&b->range, pair);
  showBound(b, 1);
  showBound(b, 0);
  __cell_conv_changed(b, CellEventCode::Bitmap, 0.0);
  return 1;
}

static int __range_panel_enter(Cell* cell, int row, double v) {
  CellConvBitmap* b = actOn(cell);
  if (!b || v != v) return 0;
  const RangeState& r = b->range;
  if (row == 0 && v < r.minimum) v = r.minimum;
  if (row != 0 && v > r.maximum) v = r.maximum;
  return applyBound(b, row, v);
}

static int __range_panel_step(Cell* cell, int row, int up, uint32_t keys) {
  CellConvBitmap* b = actOn(cell);
  if (!b) return 0;
  double step = 1.0;
  if (keys & kGwKeyCtrl) step = (keys & kGwKeyShift) ? 0.1 : 0.01;
  return applyBound(b, row, moved(b->range, row, up ? step : -step));
}

static int __range_panel_jump(Cell* cell, int row, double amount, int right) {
  CellConvBitmap* b = actOn(cell);
  if (!b) return 0;
  const int32_t dir = b->range.stepDirs ? b->range.stepDirs[row ? 1 : 0] : 1;
  const double step = amount * dir * (right ? -1.0 : 1.0);
  return applyBound(b, row, moved(b->range, row, step));
}

static int __range_panel_default(Cell* cell, int row) {
  CellConvBitmap* b = actOn(cell);
  const CellIO* io = inputOf(b);
  if (!io || !io->in.desc.stat.valid) return 0;
  const FrmDataDesc& d = io->in.desc;
  RangeState& r = b->range;
  const double v = row ? d.stat.statLow : d.stat.statHigh;
  if (v == boundOf(r, row)) return 0;
  if (row == 0 && v < r.minimum) {
    r.minimum = v;
    showBound(b, 1);
  } else if (row != 0 && v > r.maximum) {
    r.maximum = v;
    showBound(b, 0);
  }
  return applyBound(b, row, v);
}

static int __palette_panel_select(Cell* cell, int32_t index) {
  CellConvBitmap* b = actOn(cell);
  if (!b) return 0;
  const int32_t old = b->palette.index;
  __palette_select(&b->palette, index);
  if (b->palette.index == old) return 0;
  showPaletteName(b);
  __cell_conv_changed(b, CellEventCode::Bitmap, 0.0);
  return 1;
}

static int __palette_panel_bits(Cell* cell, int32_t bits) {
  CellConvBitmap* b = actOn(cell);
  if (!b || bits < 0 || bits > 16 || bits == b->palette.bits) return 0;
  __palette_bits_set(&b->palette, bits);
  showLevels(b);
  __cell_conv_changed(b, CellEventCode::Bitmap, 0.0);
  return 1;
}

static void __palette_panel_channel(Cell* cell, int channel, int on) {
  CellConvBitmap* b = actOn(cell);
  if (!b || channel < 0 || channel > 2) return;
  ImageColourRec& m = b->palette.rgba;
  m.enables[channel] = on ? 1 : 0;
  passThroughRecompute(m);
  notifyOnly(b, CellEventCode::ChannelMask);
}

static void __palette_panel_switch(Cell* cell, uint32_t bit, int on) {
  CellConvBitmap* b = actOn(cell);
  if (!b) return;
  ImageColourRec& m = b->palette.rgba;
  if (on)
    m.switches |= bit;
  else
    m.switches &= ~bit;
  if (bit == kRgbaSwitchI) channelColours(b, on != 0);
  notifyOnly(b, CellEventCode::PaletteSwitch);
}

static void __palette_panel_mask_reset(Cell* cell) {
  CellConvBitmap* b = actOn(cell);
  if (!b) return;
  ImageColourRec& m = b->palette.rgba;
  m.switches &= ~(kRgbaSwitchI | kRgbaSwitchB);
  pressed(widget(b, kGroupPalette, kPlI), 0);
  pressed(widget(b, kGroupPalette, kPlSwitchB), 0);
  channelColours(b, false);
  for (int i = 0; i < 4; ++i) {
    m.factors[i] = 1.0f;
    m.multipliers[i] = 1.0f;
    m.enables[i] = 1;
  }
  m.passThrough = 1;
  for (int c = 0; c < 3; ++c) pressed(widget(b, kGroupPalette, kPlR + c), 1);
  notifyOnly(b, CellEventCode::ChannelMask);
}
