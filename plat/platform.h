// Start and stop of the platform layer and the choice of its back-end.
#pragma once

#include <string>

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

// Why the last init did not start, as the user is to be told it. A display that is there but
// offers no visual or GL configuration of the kind the windows ask for (an 8-bit screen, a
// server without GLX) is not a missing display.
enum StartFailureKind : int {
  kStartNoFailure = 0,        // it started, or no start was tried
  kStartNoDisplay,            // no display named and none found
  kStartDisplayUnreachable,   // the display named cannot be opened
  kStartNoGlConfig,           // the display opens, but no visual or GL configuration fits
  kStartOtherFailure,         // anything else (detail says what)
};
struct StartFailure {
  StartFailureKind kind = kStartNoFailure;
  std::string display;  // the display's name (":1"), or the driver's name where it has none
  std::string detail;   // the reason in words: what the display lacks, the driver's own error
};
const StartFailure& startFailure();

// True on drivers without a real display (offscreen, null): no cursors, capture, focus
// or cross-process clipboard.
bool isHeadless();

}  // namespace plat
