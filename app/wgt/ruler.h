// The position bar: a custom widget showing a position within a range as a filled bar, set by
// a click or a drag. Its owner's callbacks translate between the bar and the owner's value.
#pragma once

#include <cstdint>

struct gWgt;
struct gwWindow;

constexpr uint32_t kWgtKindRuler = 546;
constexpr uint32_t kWgtRulerStyle = 0x20084800;

// 0: the bar follows the value and can be dragged; 2: full; other: empty.
using wgtRulerStateFn = int32_t (*)(void* user);
// May change the fraction; non-zero when the owner's value changed.
using wgtRulerSetFn = int (*)(void* user, double* fraction);
using wgtRulerGetFn = void (*)(void* user, double* fraction);
using wgtRulerNotifyFn = void (*)(void* user);

struct wgtRulerData {
  wgtRulerStateFn state = nullptr;
  wgtRulerSetFn set = nullptr;
  wgtRulerGetFn get = nullptr;
  wgtRulerNotifyFn notify = nullptr;
  void* user = nullptr;
  float position = 0.0f;  // filled length in pixels, 0 .. outer width - 2
  uint32_t mode = 0;      // 0: filled from the left; else from the position to the right end
};

// The shared callback that answers 0 (graph/cell.h), as the default set-fraction callback.
int __cb_return_zero(void* user, double* fraction);

// Absent callbacks take the defaults (always empty, __cb_return_zero, nothing, nothing).
gWgt* wgtRulerCreate(gwWindow* win, const wgtRulerData* record, const float size[2]);
// 1 when the position changed (state 0), 1 for the state "not live", else 0.
int wgtRulerExtentUpdate(gWgt* w);
// 1 when the mode changed. The player's direction button refreshes the bar's state from the
// owner's state query, which is wgtRulerStateCheck's work: this one has no caller there.
int wgtRulerStateSet(gWgt* w, uint32_t mode);
// 0 live; 1 the position changed to full or empty; -1 unchanged.
int wgtRulerStateCheck(gWgt* w);
wgtRulerData* wgtRulerDataOf(const gWgt* w);

void wgtRulerDrag(gWgt* w, const int32_t* pos);
int wgtRulerRelease(gWgt* w, void* user);
void wgtRulerPaint(gWgt* w);
void wgtRulerFree(void* data);
