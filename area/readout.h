// The read-outs of the cursor: X and Y on the coordinate page and the value under the cursor on
// the mode page, each written only when its number changed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "view/drawarea.h"

// The X or Y text by the area's coordinate rounding and the axis's whole-number and value
// flags; empty for the lowest double (no sample).
void __drawCoordText(double x, uint32_t rounding, uint32_t axisFlags, char* out, size_t size);
// The value text: empty for the lowest double (no sample), truncated toward zero when rounding.
void __drawValueText(double value, uint32_t rounding, char* out, size_t size);

void __drawCoordUpdate(CellDrawArea* area, const DrawCursor* cursor);
void __drawCoordUpdateXY(CellDrawArea* area, const DrawCursor* cursor);
void __drawValueUpdate(CellDrawArea* area, const DrawCursor* cursor);
