// A private X server for one test: Xvfb picks a free display itself (-displayfd), so
// tests running in parallel never race for display numbers. Beside it, what a test reads of
// the screen: windows by name, their places, and the pixels shown there.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>

#include "support_input.h"
#include "support_launch.h"

namespace zolktest {

class PrivateXvfb {
 public:
  PrivateXvfb() = default;
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;
  ~PrivateXvfb();

  // Starts Xvfb with one screen of width x height x depth and waits until it answers.
  // Returns false, with the reason on standard error, when it could not start within a bound.
  bool start(int width = 1280, int height = 1024, int depth = 24);
  // ":N", empty before start.
  const std::string& display() const { return display_; }
  pid_t pid() const { return server_.pid(); }
  // Stops the server (the destructor does it too).
  void stop();

 private:
  Launched server_;
  std::string display_;
};

// The runtime folder's name where instances on the display meet (a private Xvfb's ":N").
inline std::string instanceFolderName(const std::string& display) { return "ZolkCommonSharedData@" + display; }

// A window's place on the screen and its size, or a box in a window's coordinates; w and h
// are 0 when the window is unknown.
struct ScreenBox {
  int x = 0, y = 0, w = 0, h = 0;
};

// The X id of the first mapped window whose name matches the pattern; empty when none.
std::string shownWindow(const std::string& namePattern);
// Where the window stands on the screen and how large it is.
ScreenBox windowPlace(const std::string& id);
// Moves the pointer of $DISPLAY to the screen point and waits until the server has it there;
// false when xdotool failed or the pointer did not get there within a bound.
bool movePointer(int x, int y);
// A screenshot of the whole screen into the PNG, of the display given or else $DISPLAY.
bool screenShot(const std::string& png, const std::string& display = "");
// The RGB bytes (rows top-down) of a box of the window, in the window's coordinates, read
// from the screen at the window's place: an image of the window itself is refused while the
// window is being laid out again, which a loaded machine makes common. Tries again while the
// place is unknown or nothing came; empty then.
std::string windowPixels(const std::string& id, const ScreenBox& box);
// The same once the program has drawn the box: on a loaded machine a redraw can land late, so
// the box is read until two reads a moment apart agree (within a bound); the last read.
std::string settledWindowPixels(const std::string& id, const ScreenBox& box);

// The program's "Tools" window, shown as a user shows it: a click at the screen point `aside`
// (on the board's background, so that the picture hands the keyboard back to the board), then
// one F4 on the board. Its id into *id once it stands on the screen; a failure that says what
// did not happen otherwise (waited for up to ms). One already shown is taken with no press: F4
// would hide it.
testing::AssertionResult toolsByF4(const Input& input, const std::string& board, Point aside, std::string* id,
                                   int ms);

}  // namespace zolktest
