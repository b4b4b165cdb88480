// Sliders: a track widget with a thumb linked to it. Three value families (32-bit integer,
// 32-bit float, 64-bit float), each horizontal and vertical, share one set of operations: drag,
// move to a position, place the thumb for the value, set and get by fraction, and a control
// entry for value, range, callback and flags.
#pragma once

#include <cstdint>

#include "gw/wgt.h"

// Slider kinds.
constexpr uint32_t kGwSliderH1 = 0x3F, kGwSliderH2 = 0x40, kGwSliderH3 = 0x41;
constexpr uint32_t kGwSliderV1 = 0x3C, kGwSliderV2 = 0x3D, kGwSliderV3 = 0x3E;

// The argument of the control entry: a type word and its payload.
struct gwSliderValue {
  uint32_t type;
  union {
    gWgtCallback fn;  // 4
    int32_t i;        // 5, 10
    float f;          // 15
    double d;         // 19
    int32_t ip[2];    // 21..23
    float fp[2];      // 25..27
    double dp[2];     // 29..31
  };
};

constexpr uint32_t kGwSliderRoutine = 4, kGwSliderInt = 5, kGwSliderFlag = 10, kGwSliderFloat = 15,
                   kGwSliderDouble = 19;
constexpr uint32_t kGwSliderIntPair = 21, kGwSliderFloatPair = 25, kGwSliderDoublePair = 29;

// Control codes.
enum : int {
  kGwSliderGetValue = -4,
  kGwSliderGetMin = -6,
  kGwSliderGetMax = -7,
  kGwSliderGetRange = -8,
  kGwSliderSetup = 0,
  kGwSliderCallback = 3,
  kGwSliderSet = 4,
  kGwSliderSetFraction = 5,
  kGwSliderSetMin = 6,
  kGwSliderSetMax = 7,
  kGwSliderSetRange = 8,
  kGwSliderFlags = 9,
  kGwSliderActive = 10,
};

constexpr uint32_t kGwThumbSnap = 0x100;
constexpr uint32_t kGwThumbControlled = 0x38;  // set and cleared together by the flags control; read by none
constexpr float kGwSliderEnd = 3.0f;  // pixels of track left free at each end

int gwSliderDragI(gWgt* s);
int gwSliderMoveToI(gWgt* s, float pos);
int gwSliderThumbPlaceI(gWgt* s, int32_t value);
int32_t gwSliderSetFractionI(gWgt* s, double f);
double gwSliderFractionI(const gWgt* s);
int gwSliderControlI(gWgt* s, int code, gwSliderValue* v);

int gwSliderDragF(gWgt* s);
int gwSliderMoveToF(gWgt* s, float pos);
int gwSliderThumbPlaceF(gWgt* s, float value);
float gwSliderSetFractionF(gWgt* s, double f);
double gwSliderFractionF(const gWgt* s);
int gwSliderControlF(gWgt* s, int code, gwSliderValue* v);

int gwSliderDragD(gWgt* s);
int gwSliderMoveToD(gWgt* s, float pos);
int gwSliderThumbPlaceD(gWgt* s, double value);
double gwSliderSetFractionD(gWgt* s, double f);
int gwSliderControlD(gWgt* s, int code, gwSliderValue* v);

// Any family, by the slider's kind.
int gwSliderControl(gWgt* s, int code, gwSliderValue* v);
// The slider's value as a double, whatever its family.
double gwSliderValueGet(const gWgt* s);
gWgt* gwSliderThumb(const gWgt* s);

void gwSliderPaintH(gWgt* w);
void gwSliderPaintV(gWgt* w);
void gwSliderTrackPaintH(gWgt* w);
void gwSliderTrackPaintV(gWgt* w);
void gwThumbPaintH(gWgt* w);
void gwThumbPaintV(gWgt* w);

// The class operations of slider tracks and thumbs.
extern const struct gwClassOps kGwSliderTrackOps;
extern const struct gwClassOps kGwSliderThumbOps;
