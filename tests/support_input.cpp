/*
 * Runs xdotool on one X display for each keyboard, pointer and window request; every method ends
 * in xdoOutput, which builds the argument list and returns the output and exit code. Key methods
 * first move the keyboard focus to a named window and wait until getwindowfocus reports it there.
 * Presses go through beforePress and afterPress, which share a record of each display's last press
 * place and time under one mutex. A later press within kPairDistance of that place sleeps until
 * kPairTime has passed since it. With a whileRunning callback, xdotool is polled to its end while
 * the callback runs, not read straight to the end.
 */
#include "support_input.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "support_launch.h"
#include "support_run.h"
#include "support_wait.h"

namespace zolktest {
namespace {

// The program's double-click time and distance (plat/input.cpp): a second press within both
// of the first is its pair. A margin over the time for the first press, which the server timed
// a little before xdotool returned.
constexpr auto kPairTime = std::chrono::milliseconds(500 + 100);
constexpr int kPairDistance = 2;
constexpr int kMoveBoundMs = 10000;  // a bound against hangs, not a timing expectation
constexpr int kFocusBoundMs = 10000;  // the same

// had stays false until the first press on a display; when is stamped by afterPress, after xdotool
// has returned.
struct LastPress {
  bool had = false;
  Point at;
  std::chrono::steady_clock::time_point when;
};
std::mutex gPressMu;
// Keyed by displayOf, so an Input with an empty display and one given ":N" share a record while
// $DISPLAY is ":N".
std::map<std::string, LastPress> gLastPress;  // by display

std::string displayOf(const std::string& given) {
  // With neither a given display nor $DISPLAY the key is "", shared by all such callers.
  if (!given.empty()) return given;
  const char* d = std::getenv("DISPLAY");
  return d ? d : "";
}

// Never `--window`: xdotool would send the keys to the window as events of its own, which
// overtake the clicks and moves still queued in the server.
std::vector<std::string> withWay(std::vector<std::string> args, const KeyWay& way) {
  // A negative delay leaves xdotool's default; 0 still adds "--delay 0".
  if (way.delayMs >= 0) args.insert(args.end(), {"--delay", std::to_string(way.delayMs)});
  if (way.clearModifiers) args.push_back("--clearmodifiers");
  return args;
}

// A value of getmouselocation's or getwindowgeometry's --shell output.
bool shellValue(const std::string& text, const std::string& key, int* value) {
  // The first line starting with "key=" wins: for key "X", the line "X=120" sets 120. atoi yields
  // 0 for a non-numeric value.
  for (const std::string& l : splitLines(text))
    if (l.rfind(key + "=", 0) == 0) {
      *value = std::atoi(l.c_str() + key.size() + 1);
      return true;
    }
  return false;
}

}  // namespace

std::string Input::xdoOutput(const std::vector<std::string>& args, int* rc) const {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  LaunchOptions o;
  if (!display_.empty()) o.env.push_back({"DISPLAY", display_});
  // Without a callback, outputOf reads stdout to its end and then reaps.
  if (!whileRunning_) return outputOf(argv, o, rc);
  if (rc) *rc = -1;
  o.out = Stream::pipe();
  Launched p;
  if (!p.start(argv, o)) return "";
  // The inner loop keeps calling whileRunning while it finds work and xdotool still runs. When it
  // finds none, control goes back to waitUntil, which retries every 1 ms for up to kMoveBoundMs.
  waitUntil(
      [&] {
        while (!p.ended() && whileRunning_()) {
        }
        return p.ended();
      },
      kMoveBoundMs, 1);
  if (!p.ended()) return "";  // killed with p
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(p.out(), buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  if (rc) *rc = p.exitCode();
  return out;
}

bool Input::xdo(const std::vector<std::string>& args, std::string* out) const {
  int rc = -1;
  std::string said = xdoOutput(args, &rc);
  if (out) *out = std::move(said);
  // A failed start or a timeout leaves rc at -1, so both count as failure, as does any nonzero
  // exit.
  return rc == 0;
}

bool Input::focusFor(const KeyWay& way) const {
  // With no window named, keys go to whichever window has the focus, so there is nothing to wait
  // for.
  if (way.window.empty()) return true;
  if (focusedId() == way.window) return true;
  if (!xdo({"windowfocus", way.window})) return false;
  // Polled every 10 ms, up to kFocusBoundMs.
  return waitUntil([&] { return focusedId() == way.window; }, kFocusBoundMs, 10);
}

bool Input::keys(const std::vector<std::string>& keys, const KeyWay& way) const {
  if (!focusFor(way)) return false;
  std::vector<std::string> args = withWay({"key"}, way);
  args.insert(args.end(), keys.begin(), keys.end());
  return xdo(args);
}

bool Input::keyDown(const std::string& keys, const KeyWay& way) const {
  if (!focusFor(way)) return false;
  std::vector<std::string> args = withWay({"keydown"}, way);
  args.push_back(keys);
  return xdo(args);
}

bool Input::keyUp(const std::string& keys, const KeyWay& way) const {
  if (!focusFor(way)) return false;
  std::vector<std::string> args = withWay({"keyup"}, way);
  args.push_back(keys);
  return xdo(args);
}

bool Input::type(const std::string& text, const KeyWay& way) const {
  if (!focusFor(way)) return false;
  std::vector<std::string> args = withWay({"type"}, way);
  args.insert(args.end(), {"--", text});
  return xdo(args);
}

bool Input::pointer(Point* at) const {
  std::string said;
  // True only when both X and Y were found in the output.
  return xdo({"getmouselocation", "--shell"}, &said) && shellValue(said, "X", &at->x) && shellValue(said, "Y", &at->y);
}

bool Input::move(int x, int y, const std::string& window, bool sync) const {
  std::vector<std::string> args{"mousemove"};
  if (!window.empty()) args.insert(args.end(), {"--window", window});
  args.insert(args.end(), {std::to_string(x), std::to_string(y)});
  if (!xdo(args)) return false;
  // Only a screen point can be checked against pointer(): for a window point the screen place is
  // not known here.
  if (!sync || !window.empty()) return true;
  Point at;
  return waitUntil([&] { return pointer(&at) && at.x == x && at.y == y; }, kMoveBoundMs, 10);
}

bool Input::placeOf(int x, int y, const std::string& window, Point* at) const {
  if (window.empty()) {
    *at = {x, y};
    return true;
  }
  // Where the window's point lies on the screen: the pointer is put there first.
  std::string said;
  // One xdotool run chains both commands, so the reported place is the window point as a screen
  // point. This also leaves the pointer there.
  return xdo({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "getmouselocation", "--shell"},
             &said) &&
         shellValue(said, "X", &at->x) && shellValue(said, "Y", &at->y);
}

void Input::unpaired(Point at) const {
  // A default time point lies in the past, so sleep_until returns at once.
  std::chrono::steady_clock::time_point until{};
  {
    std::lock_guard<std::mutex> lk(gPressMu);
    const LastPress& last = gLastPress[displayOf(display_)];
    // The check is per axis: after a press at (100,100), one at (102,99) waits until 600 ms after
    // it, while one at (103,100) goes at once.
    if (last.had && std::abs(at.x - last.at.x) <= kPairDistance && std::abs(at.y - last.at.y) <= kPairDistance)
      until = last.when + kPairTime;
  }
  // The one rest of the driver: a press at the last one's place, within its double-click time,
  // would be taken for its pair.
  std::this_thread::sleep_until(until);
}

// The place is recorded before the press and the time after xdotool returns (afterPress), so the
// wait counts from the end of the last press.
void Input::beforePress(Point at) const {
  unpaired(at);
  std::lock_guard<std::mutex> lk(gPressMu);
  LastPress& last = gLastPress[displayOf(display_)];
  last.had = true;
  last.at = at;
}

void Input::afterPress() const {
  std::lock_guard<std::mutex> lk(gPressMu);
  gLastPress[displayOf(display_)].when = std::chrono::steady_clock::now();
}

bool Input::click(int x, int y, const std::string& window, const ClickWay& way) const {
  Point at;
  if (!placeOf(x, y, window, &at)) return false;
  beforePress(at);
  std::vector<std::string> args;
  // For a screen point the move is chained into the same run as the click; for a window point,
  // placeOf has already put the pointer there.
  if (window.empty()) args = {"mousemove", std::to_string(x), std::to_string(y)};
  args.insert(args.end(), {"click", "--repeat", std::to_string(way.repeat), "--delay", std::to_string(way.delayMs),
                           std::to_string(way.button)});
  const bool done = xdo(args);
  // The time is stamped even when xdotool failed.
  afterPress();
  return done;
}

bool Input::click(const ClickWay& way) const {
  Point at;
  if (!pointer(&at)) return false;
  beforePress(at);
  const bool done = xdo({"click", "--repeat", std::to_string(way.repeat), "--delay", std::to_string(way.delayMs),
                         std::to_string(way.button)});
  afterPress();
  return done;
}

bool Input::press(int button) const {
  Point at;
  if (!pointer(&at)) return false;
  beforePress(at);
  const bool done = xdo({"mousedown", std::to_string(button)});
  afterPress();
  return done;
}

bool Input::release(int button) const { return xdo({"mouseup", std::to_string(button)}); }

bool Input::drag(int ax, int ay, int bx, int by, int steps, int button) const {
  if (!move(ax, ay) || !press(button)) return false;
  // Integer steps: from 0 to 10 in 4 steps the pointer visits 2, 5, 7, 10. The last step always
  // lands on b. With steps 0 the loop is skipped and the release happens at a.
  for (int i = 1; i <= steps; ++i)
    if (!move(ax + (bx - ax) * i / steps, ay + (by - ay) * i / steps)) return false;
  return release(button);
}

bool Input::wheel(int n) const {
  if (n == 0) return true;
  // Buttons 4 and 5 are X's wheel up and down: n = -3 gives three clicks of button 5.
  return xdo({"click", "--repeat", std::to_string(std::abs(n)), n > 0 ? "4" : "5"});
}

std::vector<std::string> Input::windows(const std::string& pattern, bool mapped, bool byClass) const {
  std::vector<std::string> args{"search"};
  if (mapped) args.push_back("--onlyvisible");
  args.insert(args.end(), {byClass ? "--class" : "--name", pattern});
  // One id per output line; empty when xdotool printed nothing.
  return splitLines(xdoOutput(args));
}

bool Input::focus(const std::string& window, bool sync) const {
  if (sync) return xdo({"windowfocus", "--sync", window});
  return xdo({"windowfocus", window});
}

bool Input::raise(const std::string& window) const { return xdo({"windowraise", window}); }

std::string Input::focusedId() const {
  // -f: the window that has the focus itself; without a window manager no frame stands around it.
  std::string id = xdoOutput({"getwindowfocus", "-f"});
  if (!id.empty() && id.back() == '\n') id.pop_back();
  return id;
}

std::string Input::focusedName() const {
  // getwindowname acts on the window that getwindowfocus found in the same run.
  std::string name = xdoOutput({"getwindowfocus", "getwindowname"});
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

}  // namespace zolktest
