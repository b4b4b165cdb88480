// Start and stop of the platform layer and the choice of its back-end.
#pragma once

namespace plat {

enum Backend {
  kBackendNull = 0,  // no native windows, no GL; tests inject input and drive the clock
  kBackendSdl = 1,   // SDL2 windows with shared OpenGL compatibility contexts
};

// Starts the layer on the calling thread, which becomes the GUI thread. Returns 1 on
// success, 0 when the back-end cannot start (the reason is in the error log).
int init(Backend backend);

// Destroys every window and stops the back-end; init may be called again afterwards.
void shutdown();

bool isInitialized();
Backend backend();

// The video driver in use: "null" for the null back-end, else SDL's name ("x11",
// "wayland", "offscreen"...).
const char* videoDriver();

// True on drivers without a real display (offscreen, null): no cursors, capture, focus
// or cross-process clipboard.
bool isHeadless();

}  // namespace plat
