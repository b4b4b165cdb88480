/*
 * Runs a private Xvfb and reads the screen for tests. PrivateXvfb::start launches Xvfb with
 * -displayfd aimed at a pipe and reads the display number the server writes there, which becomes
 * display(); stop() ends the server and clears it. Window lookups go through Input, and screen
 * captures go through ImageMagick's import. windowPixels retries with waitUntil until a capture
 * has exactly the expected size, and settledWindowPixels repeats that until two reads agree.
 * toolsByF4 uses these to open a window with a key.
 */
#include "support_xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support_input.h"
#include "support_launch.h"
#include "support_run.h"
#include "support_wait.h"

namespace zolktest {
namespace {

// A bound against hangs: a quiet start takes about a second, one beside a full build (load 15 to
// 50 on eight cores) several.
constexpr int kStartTimeoutMs = 60000;
constexpr int kChildFd = 3;  // the descriptor Xvfb writes its display number to
constexpr int kPixelsBoundMs = 10000;  // a bound against hangs, not a timing expectation

// Uses the monotonic clock, so a change of the wall clock cannot move the start deadline.
int64_t nowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

bool PrivateXvfb::start(int width, int height, int depth) {
  // If the server is already running, it is kept with its display and the new size is ignored.
  if (server_.running()) return true;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  // Only the write end reaches the server, as descriptor 3; stdout and stderr go nowhere.
  LaunchOptions o;
  o.fds = {{fds[1], kChildFd}};
  o.out = o.err = Stream::null();
  o.searchPath = true;
  // For example, 1280, 1024 and 24 give "1280x1024x24".
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
  const bool started = server_.start(
      {"Xvfb", "-displayfd", std::to_string(kChildFd), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, o);
  // The parent closes its write end at once, so if Xvfb ends without writing, read sees end of
  // file rather than waiting until the deadline.
  close(fds[1]);
  if (!started) {
    close(fds[0]);
    std::fprintf(stderr, "Xvfb could not be started\n");
    return false;
  }
  std::string number;
  const int64_t deadline = nowMs() + kStartTimeoutMs;
  bool done = false;
  // Stops at the first newline. Digits are collected across reads, so "1" followed by "7\n" still
  // gives 17.
  while (!done) {
    const int64_t left = deadline - nowMs();
    if (left <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    // Polls only for the time left before one shared deadline, so a retry after EINTR does not
    // extend it.
    const int pr = poll(&p, 1, static_cast<int>(left));
    if (pr < 0 && errno == EINTR) continue;
    // A result of 0 means the time ran out; any other poll error also gives up.
    if (pr <= 0) break;
    char buf[32];
    const ssize_t n = read(fds[0], buf, sizeof(buf));
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 is end of file: the server closed its end or ended.
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == '\n') {
        done = true;
        break;
      }
      if (buf[i] >= '0' && buf[i] <= '9') number.push_back(buf[i]);
    }
  }
  close(fds[0]);
  // A newline with no digits before it is a failure too.
  if (!done || number.empty()) {
    // Said here, so that every caller's failure has it.
    const bool ran = server_.running();
    stop();
    if (ran)
      std::fprintf(stderr, "Xvfb gave no display number within %d s\n", kStartTimeoutMs / 1000);
    else
      std::fprintf(stderr, "Xvfb ended (status %d) before it gave a display number\n", server_.status());
    return false;
  }
  // For example, "17" gives ":17".
  display_ = ":" + number;
  return true;
}

void PrivateXvfb::stop() {
  // Allows 5000 ms after SIGTERM before SIGKILL.
  server_.terminate(5000);
  display_.clear();
}

PrivateXvfb::~PrivateXvfb() { stop(); }

std::string shownWindow(const std::string& namePattern) {
  const std::vector<std::string> found = Input().windows(namePattern);
  // When several windows match, only the first is taken.
  return found.empty() ? std::string() : found.front();
}

ScreenBox windowPlace(const std::string& id) {
  ScreenBox b;
  if (id.empty()) return b;
  std::string shell;
  // Each line of the --shell output is KEY=VALUE, and only X, Y, WIDTH and HEIGHT are read. A
  // failed call leaves the box at zero, whose w of 0 marks the window as unknown.
  if (!Input().xdo({"getwindowgeometry", "--shell", id}, &shell)) return b;
  for (const std::string& l : splitLines(shell)) {
    // rfind(prefix, 0) only matches at the start of a line. The offsets 2, 6 and 7 are the lengths
    // of "X=", "WIDTH=" and "HEIGHT=".
    if (l.rfind("X=", 0) == 0) b.x = std::atoi(l.c_str() + 2);
    if (l.rfind("Y=", 0) == 0) b.y = std::atoi(l.c_str() + 2);
    if (l.rfind("WIDTH=", 0) == 0) b.w = std::atoi(l.c_str() + 6);
    if (l.rfind("HEIGHT=", 0) == 0) b.h = std::atoi(l.c_str() + 7);
  }
  return b;
}

bool movePointer(int x, int y) { return Input().move(x, y, "", true); }

bool screenShot(const std::string& png, const std::string& display) {
  std::vector<std::string> argv{"/usr/bin/import"};
  if (!display.empty()) argv.insert(argv.end(), {"-display", display});
  argv.insert(argv.end(), {"-window", "root", png});
  int rc = -1;
  spawnCapture(argv, &rc);
  // Only the exit code is checked; import writes the image to the file rather than to standard
  // output.
  return rc == 0;
}

std::string windowPixels(const std::string& id, const ScreenBox& box) {
  // Three bytes per pixel, and a negative width or height counts as 0; for example, a 10 by 4 box
  // wants 120 bytes.
  const size_t want = static_cast<size_t>(box.w > 0 ? box.w : 0) * (box.h > 0 ? box.h : 0) * 3;
  if (want == 0) return {};
  std::string rgb;
  waitUntil(
      [&] {
        // The place is looked up again on every try, so a window that moved between tries is read
        // where it stands now.
        const ScreenBox at = windowPlace(id);
        if (at.w <= 0) return false;
        // The box is shifted by the window's corner on the screen: box 10,20 in a window at 100,50
        // is cropped at +110+70.
        const std::string crop = std::to_string(box.w) + "x" + std::to_string(box.h) + "+" +
                                 std::to_string(at.x + box.x) + "+" + std::to_string(at.y + box.y);
        int rc = -1;
        rgb =
            spawnCapture({"/usr/bin/import", "-window", "root", "-crop", crop, "+repage", "-depth", "8", "rgb:-"}, &rc);
        // A capture of the wrong size or a failed one is thrown away and tried again every 200 ms
        // until the bound.
        if (rc == 0 && rgb.size() == want) return true;
        rgb.clear();
        return false;
      },
      kPixelsBoundMs, 200);
  // Empty when no try within the bound gave the full size.
  return rgb;
}

std::string settledWindowPixels(const std::string& id, const ScreenBox& box) {
  // An empty read never counts as settled, so two failed reads in a row do not end the loop; the
  // bound is twice that of windowPixels.
  return settled([&] { return windowPixels(id, box); }, [](const std::string& rgb) { return !rgb.empty(); },
                 kPixelsBoundMs * 2, 150);
}

testing::AssertionResult toolsByF4(const Input& input, const std::string& board, Point aside, std::string* id,
                                   int ms) {
  // A window whose name matches is not enough; it must also have a place with a nonzero width.
  auto shown = [&] {
    *id = shownWindow("^Tools$");
    return !id->empty() && windowPlace(*id).w > 0;
  };
  if (shown()) return testing::AssertionSuccess();
  // Each failure names the step that did not happen, and the key steps also say which window held
  // the keyboard.
  if (!input.click(aside.x, aside.y))
    return testing::AssertionFailure() << "the click at " << aside.x << "," << aside.y << " before F4 failed";
  if (!input.key("F4", toWindow(board)))
    return testing::AssertionFailure() << "F4 could not be given to the board " << board << " (the keyboard is with \""
                                       << input.focusedName() << "\")";
  // Only one press is made: running out of time is not answered with a second F4, which could hide
  // a window that shows up late.
  if (waitUntil(shown, ms)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the Tools window did not show within " << ms
                                     << " ms of one F4 on the board (the keyboard is with \"" << input.focusedName()
                                     << "\")";
}

}  // namespace zolktest
