// The magnifier of a draw area: its size and zoom steps as the lens page works them, the
// field texts, and the painter of the lens widget.
#pragma once

#include <cstddef>
#include <cstdint>

#include "area/area.h"

struct gWgt;
struct gwWindow;

constexpr float kLensZoomMin = 0.2f, kLensZoomMax = 30.0f, kLensZoomDefault = 6.0f;
constexpr int32_t kLensSizeDefault = 24;

// The largest size the page allows at the zoom (800 unless the window is small and the zoom
// below 1).
int32_t __drawLensMaxSize(CellDrawArea* area, float zoom);
// Page steps: 1 when the size or the zoom changed.
int __drawLensSizeInc(CellDrawArea* area);
int __drawLensSizeDec(CellDrawArea* area);
int __drawLensSizeEdit(CellDrawArea* area, int32_t typed);
int __drawLensSizeReset(CellDrawArea* area);
int __drawLensZoomInc(CellDrawArea* area);
int __drawLensZoomDec(CellDrawArea* area);
int __drawLensZoomEdit(CellDrawArea* area, double typed);
int __drawLensZoomReset(CellDrawArea* area);
// "6" for 6.0, "2.5" for 2.5, "0.2" for 0.2.
void __drawLensZoomText(float zoom, char* out, size_t size);
// The lens square for a window width less the right margin: its x and its side (size x zoom,
// rounded).
void __drawLensRect(const CellDrawArea* area, float* x, float* size, float width);
// The lens widget of the area's window, placed above the bottom pages (null when it cannot be
// made).
gWgt* __drawLensCreate(gwWindow* window, CellDrawArea* area);
// Moves the widget up by the values strip when the values are shown, down again when not:
// 1, or 0 without a widget or its font.
int __drawLensSideFit(CellDrawArea* area, gWgt* lens);
// The widget's paint operation.
void __drawLensDraw(gWgt* lens);
