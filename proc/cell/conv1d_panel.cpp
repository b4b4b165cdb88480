#include "proc/cell/conv1d_panel.h"

#include "app/panel/gui.h"
#include "app/panel/wgtput.h"
#include "gw/key.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "io/cell/panel_pages.h"
#include "proc/cell/bitmap_cell.h"
#include "proc/cell/bitmap_panel.h"
#include "proc/cell/cellcodes.h"
#include "proc/cell/conv_cell.h"

using iopanel::add;
using iopanel::enabled;
using iopanel::text;

namespace {

constexpr const char* kLabels[kC1ParamRows] = {"S1:", "S2:", "Shift:", "Bite mask:"};
constexpr const char* kStart[kC1ParamRows] = {"1.0", "1.0", "2", "0xFFFFFFFF"};
constexpr uint32_t kRowBits[kC1ParamRows] = {kTransferRowS1, kTransferRowS2, kTransferRowShift, kTransferRowMask};
// file-local: this panel's widths
constexpr float kLabelW = 60.0f, kFieldW = 120.0f, kGap = 2.0f;
// The name field spans a parameter row's label and field, so that the buttons line up.
constexpr float kNameW = kLabelW + kGap + kFieldW;

// The cell a click acts on: a bitmap convertor that still has its stream.
CellConvBitmap* cellOf(gui* g) {
  CellConvBitmap* b = __cell_conv_bitmap_of(g && g->owner ? g->owner->cell : nullptr);
  return b && b->stream ? b : nullptr;
}

// Where a widget sits: its row (kConv1dRow*) and its place in the row.
struct Place {
  int row = -1, item = -1;
};

Place placeOf(gui* g, const gWgt* w) {
  for (int i = 0; g && g->widgets && i < kC1Widgets; ++i) {
    if (g->widgets[i] != w) continue;
    if (i < kC1FuncWidgets) return {kConv1dRowFunc, i};
    return {kConv1dRowS1 + (i - kC1FuncWidgets) / kC1RowWidgets, (i - kC1FuncWidgets) % kC1RowWidgets};
  }
  return {};
}

void changed(CellConvBitmap* b, gui* g, bool functionMoved) {
  __conv1d_fields_refresh(g->widgets, &b->range);
  if (functionMoved) __conv1d_rows_enable(&b->range, g->widgets);
  __cell_conv_changed(b, CellEventCode::Bitmap, 0.0);
}

int onButton(gWgt* w, void* user) {
  gui* g = static_cast<gui*>(user);
  CellConvBitmap* b = cellOf(g);
  const Place p = placeOf(g, w);
  if (!b || p.row < 0) return 1;
  // The function row and the parameter rows keep their buttons in the same order.
  const int first = p.row == kConv1dRowFunc ? int(kC1FuncDefault) : int(kC1Default);
  const int32_t function = b->range.funcIndex;
  const uint32_t keys = gwKeyDown().key;
  int done = 0;
  if (p.item == first)
    done = __conv1d_default(&b->range, p.row);
  else if (p.item == first + 1 || p.item == first + 2)
    done = __conv1d_step(&b->range, p.row, p.item == first + 2, (keys & kGwKeyCtrl) != 0, (keys & kGwKeyShift) != 0);
  if (done) changed(b, g, b->range.funcIndex != function);
  return 1;
}

int onField(gWgt* w, void* user) {
  gui* g = static_cast<gui*>(user);
  CellConvBitmap* b = cellOf(g);
  const Place p = placeOf(g, w);
  if (!b || p.row < 0) return 1;
  double v = 0.0;
  if (iopanel::value(w, &v) && __conv1d_enter(&b->range, p.row, v))
    changed(b, g, false);
  else
    __conv1d_fields_refresh(g->widgets, &b->range);  // the stored value again
  return 1;
}

void shown(gWgt* w, bool on) {
  if (!(w = gWgtValid(w)) || (w->hidden == 0) == on) return;
  w->hidden = on ? 0 : 1;
  if (w->window) w->window->repaint = kGwRedrawWhole;
}

// A label of fixed width: the label class takes its text's width, and the rows' fields would
// not line up.
gWgt* label(gwWindow* win, const char* text) {
  return __gui_wgt_put(win, {.kind = kGwKindLabel, .width = kLabelW, .text = text, .align = kGwAlignFit});
}

// A field that shows but takes no entry (the name, the mask): an edit field, framed as the
// others are in this window, that keys cannot change.
gWgt* shownField(gwWindow* win, float width, const char* text) {
  gWgt* w = iopanel::edit(win, width, text, nullptr, nullptr);
  if (w) w->text.align |= kGwAlignReadOnly;
  return w;
}

}  // namespace

int __conv1d_panel(void* window, RangeState*, void* group) {
  auto* win = static_cast<gwWindow*>(window);
  gui* g = static_cast<gui*>(group);
  gWgt** w = __bitmap_panel_start(win, g, kConv1dTitle);
  if (!w) return 0;
  using namespace iopanel;
  w[kC1Name] = shownField(win, kNameW, kTransferFuncs[0].name);
  __bitmap_panel_steps(win, w + kC1FuncDefault, onButton, g);
  rowEnd(win);
  for (int row = kConv1dRowS1; row <= kConv1dRowMask; ++row) {
    gWgt** r = w + conv1dRowBase(row);
    const int i = row - kConv1dRowS1;
    r[kC1Label] = label(win, kLabels[i]);
    // The mask is only stepped, never typed.
    r[kC1Field] = row == kConv1dRowMask ? shownField(win, kFieldW, kStart[i]) : edit(win, kFieldW, kStart[i], onField, g);
    __bitmap_panel_steps(win, r + kC1Default, onButton, g);
    rowEnd(win);
  }
  return 1;
}

void __conv1d_fields_refresh(gWgt** w, RangeState* range) {
  if (!w) return;
  char buffer[40];
  text(w[kC1Name], __conv1d_name(range));
  for (int row : {kConv1dRowS1, kConv1dRowS2}) {
    gWgt* field = w[conv1dRowBase(row) + kC1Field];
    if (!range) {
      text(field, kStart[row - kConv1dRowS1]);
      continue;
    }
    __range_panel_text(row == kConv1dRowS1 ? range->s1 : range->s2, buffer, sizeof buffer);
    text(field, buffer);
  }
  if (!range) return;
  __conv1d_shift_text(range, buffer, sizeof buffer);
  text(w[conv1dRowBase(kConv1dRowShift) + kC1Field], buffer);
  __conv1d_mask_text(range, buffer, sizeof buffer);
  text(w[conv1dRowBase(kConv1dRowMask) + kC1Field], buffer);
}

void __conv1d_rows_enable(RangeState* range, gWgt** w) {
  if (!w) return;
  const uint32_t rows = __conv1d_rows(range);
  for (int row = kConv1dRowS1; row <= kConv1dRowMask; ++row) {
    const bool on = (rows & kRowBits[row - kConv1dRowS1]) != 0;
    gWgt** r = w + conv1dRowBase(row);
    if (row == kConv1dRowMask) {
      for (int i = kC1Label; i < kC1RowWidgets; ++i) shown(r[i], on);
      continue;
    }
    for (int i = kC1Field; i < kC1RowWidgets; ++i) enabled(r[i], on);
  }
  // Without a cell nothing may be chosen either.
  for (int i = kC1FuncDefault; i <= kC1FuncUp; ++i) enabled(w[i], range != nullptr);
}
