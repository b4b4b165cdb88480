// Test helpers: the keyboard, the mouse and the windows of an X display as a user works them,
// each through xdotool on that display.
//
// Keys and pointer input go through the X server (XTest), in the one queue of input events, as a
// user's do: a key never overtakes a click given before it. Keys for a named window go to it
// once it has the keyboard: the driver gives it the focus and waits until the server says so.
// xdotool ends each run with a round trip, so the server has taken one call's input before the
// next call's.
//
// Clicks are never paired by accident: the program takes two presses within its double-click
// time (500 ms) and 2 pixels of each other for a double click. The driver keeps the place and
// time of the last press on each display; a press near it waits out what is left of that time,
// a press elsewhere goes at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zolktest {

struct Point {
  int x = 0, y = 0;
};

// How keys go: to the window named, given the keyboard first (empty: to the window that has
// it), with a pause of delayMs between them (xdotool's own 12 ms when negative), and with the
// modifiers held at the time released first.
struct KeyWay {
  std::string window;
  int delayMs = -1;
  bool clearModifiers = false;
};
inline KeyWay toWindow(const std::string& window) { return KeyWay{window, -1, false}; }
inline KeyWay spacedBy(int delayMs) { return KeyWay{"", delayMs, false}; }

// How a click goes: the button, how many presses (a double click is 2) and the pause between
// them.
struct ClickWay {
  int button = 1;
  int repeat = 1;
  int delayMs = 80;
};
inline ClickWay clicks(int repeat, int delayMs = 80) { return ClickWay{1, repeat, delayMs}; }

class Input {
 public:
  // The display ":N"; empty: the test's $DISPLAY at the time of each call. A test whose own
  // windows take the input gives `whileRunning`: it is called while xdotool runs (it returns
  // whether it found work), so that the test's X connection is read meanwhile.
  explicit Input(std::string display = "", std::function<bool()> whileRunning = nullptr)
      : display_(std::move(display)), whileRunning_(std::move(whileRunning)) {}

  // xdotool with the arguments; false when it failed. Its output into *out when given.
  bool xdo(const std::vector<std::string>& args, std::string* out = nullptr) const;
  // The same, returning the output (the exit code into *rc when given).
  std::string xdoOutput(const std::vector<std::string>& args, int* rc = nullptr) const;

  // Keys pressed and released one after the other ("ctrl+a", "Return", ...).
  bool keys(const std::vector<std::string>& keys, const KeyWay& way = {}) const;
  bool key(const std::string& keys, const KeyWay& way = {}) const { return this->keys({keys}, way); }
  bool keyDown(const std::string& keys, const KeyWay& way = {}) const;
  bool keyUp(const std::string& keys, const KeyWay& way = {}) const;
  // The text typed character by character.
  bool type(const std::string& text, const KeyWay& way = {}) const;

  // The pointer to a screen point, or to a point of the window when one is named. With `sync`
  // it returns once the server has the pointer there.
  bool move(int x, int y, const std::string& window = "", bool sync = false) const;
  // The pointer's place on the screen; false when xdotool failed.
  bool pointer(Point* at) const;

  // A click at a screen point (or a point of the window when one is named).
  bool click(int x, int y, const std::string& window = "", const ClickWay& way = {}) const;
  // A click where the pointer is.
  bool click(const ClickWay& way = {}) const;
  // A press and a release of a button where the pointer is.
  bool press(int button = 1) const;
  bool release(int button = 1) const;
  // A press at a, moves in steps to b and a release there.
  bool drag(int ax, int ay, int bx, int by, int steps = 10, int button = 1) const;
  // Clicks of the wheel where the pointer is: up (away from the user) when n > 0, down when n < 0.
  bool wheel(int n) const;

  // Returns once a press at the screen point can no longer be taken for the last press's pair
  // (at once when it is elsewhere).
  void unpaired(Point at) const;

  // The X ids of the windows whose name (or class) matches the pattern, mapped ones only when
  // asked.
  std::vector<std::string> windows(const std::string& pattern, bool mapped = true, bool byClass = false) const;
  // The keyboard to the window; with `sync` it returns once the server has moved it.
  bool focus(const std::string& window, bool sync = true) const;
  bool raise(const std::string& window) const;
  // The name of the window that has the keyboard ("" when none).
  std::string focusedName() const;
  // The X id of the window that has the keyboard ("" when xdotool failed).
  std::string focusedId() const;

  const std::string& display() const { return display_; }

 private:
  // unpaired(), and the press remembered.
  void beforePress(Point at) const;
  void afterPress() const;
  bool placeOf(int x, int y, const std::string& window, Point* at) const;
  // The keyboard to the way's window, if it names one, once the server has it there.
  bool focusFor(const KeyWay& way) const;
  std::string display_;
  std::function<bool()> whileRunning_;
};

}  // namespace zolktest
