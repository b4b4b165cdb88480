// Keyboard and pointer state: key states by virtual key, the key-to-character
// translation, pointer position, capture and cursors.
#pragma once

#include <cstdint>

#include "plat/window.h"

namespace plat {

// Key state as of the last message taken from the queue: bit 7 down, bit 0 toggled
// (Caps Lock, Num Lock...; flips on every press). Mouse buttons are kVkLButton etc.
void keyboardState(uint8_t out[256]);
// Negative (bit 15 set) while the key is down; bit 0 is the toggle.
int16_t keyState(uint32_t vk);
// State as of the latest input event, ahead of the queue.
int16_t asyncKeyState(uint32_t vk);

// Translates a key with a keyboard state into the character it types (Windows-1251):
// Ctrl+letter gives the control code, Shift and Caps Lock the case; text typed on other
// layouts (Cyrillic) comes from the desktop with the key message being processed.
// Returns 1 with *out set, or 0 when the key types nothing.
int toAscii(uint32_t vk, uint32_t scanCode, const uint8_t state[256], uint8_t* out);

// The virtual key, classic scan code and extended bit of an SDL scancode; vk 0 when the
// key is not mapped. `numLock` chooses between the keypad's digits and its navigation keys.
struct KeyCode {
  uint32_t vk = 0;
  uint32_t scan = 0;
  bool extended = false;
};
KeyCode keyFromScancode(int sdlScancode, bool numLock);

// Pointer position.
bool cursorPos(int* screenX, int* screenY);
bool cursorClientPos(const Window* win, int* x, int* y);
bool cursorWarp(int screenX, int screenY);

// Capture: every mouse message goes to the capture window (coordinates may lie outside).
Window* captureSet(Window* win);  // returns the previous capture window
bool captureRelease();
Window* captureGet();

// Double click: a second press of a button within this time and distance (pixels in
// each direction) of the first, in the same window.
uint32_t doubleClickTime();

// Cursors. On drivers without cursors the objects exist and setting them is recorded.
enum SystemCursor {
  kCursorArrow = 0,
  kCursorIBeam,
  kCursorCross,
  kCursorUpArrow,
  kCursorWait,
  kCursorSizeNWSE,
  kCursorSizeNESW,
  kCursorSizeWE,
  kCursorSizeNS,
  kCursorSizeAll,
  kCursorNo,
  kCursorHand,
  kCursorCount
};
struct Cursor;
// Shared objects, made on first use; never destroy them.
Cursor* cursorSystem(SystemCursor id);
// RGBA rows from the top; the hot spot in pixels.
Cursor* cursorCreate(const uint8_t* rgba, int width, int height, int hotX, int hotY);
void cursorDestroy(Cursor* cursor);  // system cursors are left alone
Cursor* cursorSet(Cursor* cursor);   // returns the previous cursor
Cursor* cursorCurrent();
// Show counter as the classic desktop keeps it: shown while >= 0. Returns the new count.
int cursorShow(bool show);

}  // namespace plat
