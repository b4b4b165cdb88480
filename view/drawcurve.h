// The kind record of a 1-D layer: the curve's drawing style, its interpolation block, its own
// value range and its copy of the samples, normalised to that range.
#pragma once

#include "proc/geom/geom_params.h"
#include "util/block.h"
#include "view/drawcell.h"
#include "view/interp/filter1d_block.h"

// The 1-D data record a curve reads through its layer: sample count (count), the values
// (data, f64), values per sample (channels: 1 real, 2 complex) and the flags word (changed).
using DrawCurveData = CellDataBlock;

struct DrawCurve {
  DrawKindHead head;
  float scale = 1.0f;  // the X scale the view keeps for this curve
  float markerColumn = 0.0f;
  float cursorRow = 0.0f;     // row of the free Y cursor
  uint32_t hidden = 0;        // neither the line nor the points are drawn
  float lineColor[3] = {0.0f, 0.0f, 0.0f};
  float pointColor[3] = {0.7f, 0.2f, 0.2f};
  float lineWidth = 1.0f;     // 1 to 3
  float pointSize = 3.0f;     // odd, 1 to 11
  Filter1DBlock interp;
  GeomView defaults;          // geometry and colour when no upstream cell gives them
  double localScale = 1.0, localSpan = 1.0, localOrigin = 0.0;
  double high = 0.0;
  DataBlock samples;          // doubles, count = samples
  uint32_t fromFirst = 0;     // samples from the first visible one to the end
  uint32_t visible = 0;       // samples drawn in the window
  double yOffset = 0.0;       // rows from the bottom to this curve's zero
  double height = 0.0;        // rows of this curve's span
  uint32_t perSample = 1;     // values per sample of the input
  uint32_t selectors[2] = {0, 0};
  uint32_t countCopy = 0;     // the input's count at the last load
  uint32_t stamp = 0;         // the view's stamp at the last refresh
};

inline DrawCurve* __drawCurveOf(DrawKindHead* head) {
  return (head && head->layer && head->layer->type != kPinImage) ? reinterpret_cast<DrawCurve*>(head) : nullptr;
}

// Sets a new curve's style and interpolation defaults and links it to the view.
void Filter1DViewInit(DrawCurve* curve, CellDraw* cell);
void Filter1DViewFree(void* curveView);
// The current curve's match count; 0 without a curve.
int32_t Filter1DMatchCount(CellDraw* cell);
