// The "CONVERTOR 1D" panel of the bitmap convertor: the transfer function and its S1, S2,
// Shift and mask rows. It is built below RANGE and PALETTE in the convertor's options window;
// what its widgets do to the stage is proc/bitmap/transfer_params.h.
#pragma once

#include <cstdint>

#include "proc/bitmap/range.h"
#include "proc/bitmap/transfer.h"
#include "proc/bitmap/transfer_params.h"

struct gWgt;

// The widgets: the function row (name, "D", decrease, increase), then the S1, S2, Shift and
// mask rows, each a label, a field, "D", decrease and increase.
enum Conv1dFuncWgt { kC1Name, kC1FuncDefault, kC1FuncDown, kC1FuncUp, kC1FuncWidgets };
enum Conv1dRowWgt { kC1Label, kC1Field, kC1Default, kC1Down, kC1Up, kC1RowWidgets };
constexpr int kC1ParamRows = kConv1dRowMask - kConv1dRowS1 + 1;
constexpr int kC1Widgets = kC1FuncWidgets + kC1ParamRows * kC1RowWidgets;
// The first widget of a parameter row (kConv1dRowS1 .. kConv1dRowMask).
constexpr int conv1dRowBase(int row) { return kC1FuncWidgets + (row - kConv1dRowS1) * kC1RowWidgets; }

constexpr const char* kConv1dTitle = "CONVERTOR 1D";

// The builder of every transfer function's panel (window, range state, gui group).
int __conv1d_panel(void* window, RangeState* range, void* group);
// The function's name and its parameters in their fields; a null range shows the start values.
void __conv1d_fields_refresh(gWgt** widgets, RangeState* range);
// The S1, S2 and Shift rows are enabled by the function's row bits; the mask row, with its
// label, is shown only with its bit.
void __conv1d_rows_enable(RangeState* range, gWgt** widgets);
