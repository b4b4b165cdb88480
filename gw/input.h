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
  // The timer's pointer check; pointer events write it too.
  int32_t lastScreenX = 0, lastScreenY = 0;
  // Screen point of the last pointer event, what the movement counts from. The timer never
  // writes it: the desktop's pointer query can disagree with the events (X11 caches it), and a
  // movement taken from it drifts and adds up.
  int32_t eventScreenX = 0, eventScreenY = 0;
  bool eventSeen = false;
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
  // A caption-less window that a press on its background moves until the release, and the
  // pointer's place in it at that press (screen pointer minus the window's position).
  gwWindow* moving = nullptr;
  int32_t moveGrabX = 0, moveGrabY = 0;
};

gwInputState& gwInput();
void gwInputReset();
uint32_t gwMouseButtonState();

// Pointer messages routed to widgets: 0 handled, 1 for the default handling.
int gwMouseButtonDown(gwWindow* win, plat::LParam pos);
int gwMouseButtonUp(gwWindow* win, plat::LParam pos);
void gwMouseCancel(gwWindow* win);
int gwMouseMove(gwWindow* win, plat::LParam pos);
// The wheel over a window: to the hover widget's (else the press widget's) wheel callback.
int gwMouseWheel(gwWindow* win, plat::WParam w);
// A double click on the press widget (the window procedure stores the time first).
int gWgtMouseDoubleClick(gwWindow* win, gWgt* w, plat::LParam pos);
// The widget part of a press: mode 1 press, 2 double click, 0 activation by a key. -1 when the
// window went away during the command callback; 1 when a command or drag was started.
int gWgtMouseHandler(gwWindow* win, gWgt* w, int mode);
void gWgtDragMove(gwWindow* win, gWgt* w);
// The position a drag moves the widget to, from the pointer and the grab offset.
void gWgtDragPosGet(gWgt* w, float* x, float* y);
void gWgtEditDragSelect(gwWindow* win, gWgt* w);
void gwHoverUpdate(gwWindow* win);
void gwHoverLeave(gwWindow* win);
void gwHoverRepick(gwWindow* win, gWgt* w);
// Window timers 1 (auto-repeat, hover) and 3 (caret blink).
void gwTimerTick(gwWindow* win, uintptr_t id);
// The check after a widget callback: 1 go on, 0 the window is gone (stop at once).
int gwCallbackReturn(gwWindow* win, gWgt* w);
int gwCancelCallbackReturn(gwWindow* win, gWgt* w);
// Runs a command, press or Enter callback of a widget under that check.
int gwCallbackRun(gwWindow* win, gWgt* w, int (*fn)(gWgt*, void*));
// Redraws a widget at once: its chain, or the whole window when it cannot be drawn alone.
void gWgtRedrawAlone(gWgt* w);

// Key messages: the routing of a key-down and a key-up.
void gwKeyDownRoute(gwWindow* msgWin, uint32_t vk, plat::LParam l);
void gwKeyUpRoute(gwWindow* msgWin, uint32_t vk, plat::LParam l);
struct gwInputEvent;
int gWgtKeyCallbackCall(gwWindow* win, gWgt* w, int (*fn)(gWgt*, const gwInputEvent*, void*));
int gwAccelDispatch(gwWindow* win);
// Drops every input word that names a widget of the window.
void gwInputForgetWindow(const gwWindow* win);
// Drops every input word that names the widget (its destruction).
void gwInputForgetWidget(const gWgt* w);
