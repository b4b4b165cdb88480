// OpenGL for windows: one compatibility context for all windows, so display lists and
// textures are common to every window, while each window keeps its own drawing state
// (viewport, matrices, switches, colours) as a context of its own would. Each window draws
// into its own framebuffer object, so its picture survives presenting and one widget can be
// redrawn and presented alone; presenting composites the children into their top-level
// window and swaps.
#pragma once

#include <cstdint>

#include "plat/window.h"

namespace plat {

struct GLFormat {
  int colorBits = 0, alphaBits = 0, depthBits = 0, stencilBits = 0;
  bool doubleBuffer = false;
  bool swapCopy = false;     // the picture survives a present
  bool accelerated = false;  // false for software renderers
};

// Makes the window's context current with its framebuffer bound; nullptr releases the
// current context. False when the window has no context (null back-end).
bool glMakeCurrent(Window* win);
Window* glCurrentWindow();

// Makes the share-group context current without any window (for display lists or
// textures made before the first window).
bool glMakeShareCurrent();

// Shows the window: its top-level picture with every visible child composited on it.
// The caller's current context stays current.
bool glPresent(Window* win);

// Reads the window's picture as RGBA rows from the top (width x height x 4 bytes of
// its client size). `composite` reads the top-level window's picture as a present shows it,
// its visible children composed on it (once it was presented).
bool glReadWindow(Window* win, uint8_t* rgba, bool composite = false);

// Called after each present that reached the screen, with the top-level window shown
// (start-up measurements); until one is set, nothing is. Null is refused (logged, 0); the
// stand-in puts the start back.
using PresentHook = void (*)(Window* top);
int glPresentHookSet(PresentHook hook);
PresentHook glPresentHookStandIn();

// Starts loading the software renderer's driver (Mesa's, with LLVM) on a thread of its own when
// it is the one the first context will get, i.e. the machine has no GPU render node: its loading
// then overlaps the start of the display instead of following it. The font warm-up and SDL's
// start without subsystems run first, as they would wait for it. Does nothing otherwise, nor when
// called again.
void glDriverPreload();

bool glPixelFormat(Window* win, GLFormat* out);
void* glProcAddress(const char* name);

// Hit testing by drawing. What is drawn between glPickBegin and glPickEnd lands in a small
// framebuffer of the layer's own (the window's picture is left alone), kPickSide pixels square
// under the caller's pick matrix, and counts for the name given last. GL selection mode is not
// used: Mesa keeps a reference to every vertex buffer that selection or feedback mode draws
// from, so each hit test would keep its vertices (in 512 KiB blocks) for good. Scissor, alpha,
// depth and stencil tests and stipples are off during the pass and come back at its end, as
// selection mode ignores them.
constexpr int kPickSide = 16;
// Binds the pick framebuffer in the window's context (made current) -> false when there is none.
bool glPickBegin(Window* win);
// What is drawn from now on counts for `name`; `named` false: for no name (never a hit).
void glPickName(uint32_t name, bool named = true);
// Ends the pass and gives back the window's framebuffer and state: true with the first name,
// in the order given, whose drawing reached a pixel.
bool glPickEnd(uint32_t* name);

}  // namespace plat
