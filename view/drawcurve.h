// The kind record of a 1-D layer. The curve views fill in their samples, ranges and
// interpolation; what every layer needs is the kind head.
#pragma once

#include "view/drawcell.h"

struct DrawCurve {
  DrawKindHead head;
  float scale = 1.0f;  // the X scale the view keeps for this curve
};

inline DrawCurve* __drawCurveOf(DrawKindHead* head) {
  return (head && head->layer && head->layer->type != kPinImage) ? reinterpret_cast<DrawCurve*>(head) : nullptr;
}

void Filter1DViewFree(void* curveView);
