// The toolkit-wide input words that application callbacks read, and the entry points of
// pointer input that the window procedure calls.
#pragma once

#include <cstdint>

#include "plat/msg.h"

struct gwWindow;
struct gWgt;

// Button-state word.
constexpr uint32_t kGwButtonNone = 0;
constexpr uint32_t kGwButtonLeft = 1;
constexpr uint32_t kGwButtonLeftDouble = 2;
constexpr uint32_t kGwButtonRight = 5;
constexpr uint32_t kGwButtonRightDouble = 6;

struct gwInputState {
  int32_t x = 0, y = 0;    // pointer, client coordinates of the window of the last pointer event
  int32_t dx = 0, dy = 0;  // movement since the previous pointer event
  int32_t lastScreenX = 0, lastScreenY = 0;
  uint32_t buttons = kGwButtonNone;
  gWgt* press = nullptr;
  gWgt* hover = nullptr;
  gWgt* repeat = nullptr;
  uint32_t repeatTicks = 0;
  gWgt* keyPress = nullptr;
  gWgt* activeEdit = nullptr;
  gWgt* capture = nullptr;
  int32_t dblSeconds = 0;
  uint16_t dblMillis = 0;
  float grabX = 0, grabY = 0;
  float dragX = 0, dragY = 0;
};

gwInputState& gwInput();
void gwInputReset();
uint32_t gwMouseButtonState();

// Pointer messages routed to widgets: 0 handled, 1 for the default handling.
int gwMouseButtonDown(gwWindow* win, plat::LParam pos);
int gwMouseButtonUp(gwWindow* win, plat::LParam pos);
void gwMouseCancel(gwWindow* win);
int gwMouseMove(gwWindow* win, plat::LParam pos);
// Window timers 1 (auto-repeat, hover) and 3 (caret blink).
void gwTimerTick(gwWindow* win, uintptr_t id);
// Drops every input word that names a widget of the window.
void gwInputForgetWindow(const gwWindow* win);
// Drops every input word that names the widget (its destruction).
void gwInputForgetWidget(const gWgt* w);
