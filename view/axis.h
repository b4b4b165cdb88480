// The axis states of a view: X and Y records of ruler and grid settings and the words both
// share. Every draw cell and every draw area keeps one pair; the rulers paint from it.
#pragma once

#include <cstdint>

struct AxisRecord;
struct Cell;

// Runs when a grid spacing changes: the view kind's own reset of one axis.
using AxisResetFn = void (*)(Cell* view, AxisRecord* axis);

// Axis flag bits.
constexpr uint32_t kAxisReversed = 0x1;
constexpr uint32_t kAxisBind = 0x2;          // toggled by "Bind src"
constexpr uint32_t kAxisDark = 0x4;          // dark colours on the floating ruler
constexpr uint32_t kAxisBarGreen = 0x200;
constexpr uint32_t kAxisBarViolet = 0x400;
constexpr uint32_t kAxisWhole = 0x1000;      // red mark; whole-number read-outs
constexpr uint32_t kAxisRangeSet = 0x4000;   // a value range is in force
constexpr uint32_t kAxisValues = 0x8000;     // counts values, not pixels: read-outs show them as they are

// Mode word: labels are whole pixel counts; any other mode labels values.
constexpr uint32_t kAxisPixelMode = 0x20000;

constexpr double kAxisStepDefault = 100.0;
constexpr int32_t kAxisSpacingDefault = 100;
constexpr int32_t kAxisCurveSpacingDefault = 60;

// The label words hold a 32-bit integer in pixel mode and a double otherwise.
union AxisLabelWord {
  int32_t pixels;
  double value;
};

struct AxisRecord {
  uint32_t flags = 0;
  double origin = 0.0;  // pixel offset of the axis origin
  double step = kAxisStepDefault;
  uint32_t mode = kAxisPixelMode;
  AxisLabelWord labelStep{kAxisSpacingDefault};
  AxisLabelWord labelStart{0};
  int32_t spacing = kAxisSpacingDefault;
  int32_t curveSpacing = kAxisCurveSpacingDefault;
  uint32_t gridOn = 0;
  uint32_t ruleOn = 0;
  float gridColor[3] = {0.3f, 0.6f, 0.75f};
  float secondColor[3] = {0.23f, 0.45f, 0.66f};
  AxisResetFn reset = nullptr;
  uint32_t savedFlags = 0;  // the kAxisBind bit "Bind src" keeps
};

struct AxisStatePair {
  AxisRecord x, y;
  uint32_t gridMaster = 0;
  uint32_t ruleMaster = 0;
  uint32_t blend = 1;
  uint32_t stipple = 1;
  uint32_t halfStep = 0;
  uint32_t presetColor = 0;  // the grid page's colour presets
  uint32_t presetBold = 0;
  uint32_t bindSrc = 0;      // "Bind src"
  uint32_t cursorFollow = 0;
};

// Back to pixel labels with the record's spacing as step.
void __drawAxisReset(AxisRecord* axis);
// A fresh pair: shared switches, the X reset operation, both records defaulted and reset.
void __drawAxisStateInit(AxisStatePair* pair);

// The reset operation the axes carry: back to pixel labels (__drawAxisReset).
AxisResetFn __drawAxisResetFnGet();
