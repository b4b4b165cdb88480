// The four rulers of a draw area: fixed and floating horizontal and vertical rulers painted
// from the axis states in use, with ticks, labels and grid lines; the pair synchronisation
// and the wheel scrolling.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gw/wgt.h"
#include "view/drawarea.h"

struct gWgt;
struct gwWindow;

constexpr uint32_t kRulerFixedH = 515;
constexpr uint32_t kRulerFloatH = 516;
constexpr uint32_t kRulerFixedV = 517;
constexpr uint32_t kRulerFloatV = 518;
constexpr float kRulerDepth = 15.0f;
constexpr uint32_t kRulerMoveFlags = 0x3;
constexpr uint32_t kRulerStyle = kGwStyleCommandOnPress | kGwStyleCommandOnRelease | kGwSelectorPlain;

// Where the ticks of a ruler start: the origin reduced into the first step and the whole
// steps it was moved by.
struct RulerOrigin {
  double o = 0.0;
  int64_t n = 0;
  bool none = false;  // the reduced origin lies beyond the ruler: no ticks, no labels
};
RulerOrigin __drawRulerOrigin(double o, double step, double length, bool reduceAlways);

// Label texts: pixel mode (whole numbers), value mode on a horizontal ruler, and on a vertical one.
std::string __drawRulerLabelPixels(int64_t v);
std::string __drawRulerLabelValueH(double v);
std::string __drawRulerLabelValueV(double v);

// The labels of a ruler as it would paint them: position along the ruler and text.
struct RulerLabel {
  double at;
  std::string text;
};
// Labels of the ruler from the axis record and the reduced origin, each no wider than the step
// (by the text width function) and ending before the ruler's end.
std::vector<RulerLabel> __drawRulerLabels(const AxisRecord& axis, const RulerOrigin& origin, double length,
                                          bool vertical, bool floating, float (*width)(const std::string&, void*),
                                          void* user);

gWgt* __drawRulerHCreate(gwWindow* window, CellDrawArea* area, void* owner);
gWgt* __drawRulerVCreate(gwWindow* window, CellDrawArea* area, void* owner);
void __drawRulerHPaint(gWgt* ruler);
void __drawRulerVPaint(gWgt* ruler);
void __drawRulerHPaintGrid(gWgt* ruler);
void __drawRulerVPaintGrid(gWgt* ruler);
// The pair synchronisation of a first ruler, run while the toolkit drags it and as its command
// (pressed and let go); the area is the user word.
void __drawRulerSyncSet(gWgt* ruler, CellDrawArea* area, int vertical);
int __cb_ruler_h_sync(gWgt* ruler, void* area);
int __cb_ruler_v_sync(gWgt* ruler, void* area);
void __cb_ruler_h_wheel(gWgt* ruler, int32_t delta, uint32_t keys);
void __cb_ruler_v_wheel(gWgt* ruler, int32_t delta, uint32_t keys);
