// Test controls of the null back-end: the clock, the screen, and input injected as the
// desktop would deliver it. Coordinates are client coordinates of the top-level window.
#pragma once

#include <cstdint>

#include "plat/window.h"

namespace plat::null {

// The clock starts at 0 and moves only when a test moves it, unless real time is chosen.
void clockSet(uint32_t ms);
void clockAdvance(uint32_t ms);
void clockUseReal(bool real);

void setScreenSize(int width, int height);

// scancode: an SDL scancode. text: what the desktop typed with the key (UTF-8), if any.
void key(Window* top, int scancode, bool down, bool repeat = false, const char* text = nullptr);
void mouseButton(Window* top, int button, bool down, int x, int y);  // 0 left, 1 right, 2 middle
void mouseMove(Window* top, int x, int y);
void mouseWheel(Window* top, int notches, int x, int y);

// Desktop actions on top-level windows.
void close(Window* top);
void focus(Window* top, bool gained);
void resize(Window* top, int width, int height);

// What the layer asked of the desktop.
bool captured();  // the pointer is grabbed
bool cursorShown();
// The width of the icon the window was given; 0 without one.
int windowIcon(const Window* win);

}  // namespace plat::null
