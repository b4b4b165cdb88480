#include "support_xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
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

#include "support_run.h"
#include "support_wait.h"

extern char** environ;

namespace zolktest {
namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kChildFd = 3;  // the descriptor Xvfb writes its display number to
constexpr int kPixelsBoundMs = 10000;  // a bound against hangs, not a timing expectation

int64_t nowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

bool PrivateXvfb::start(int width, int height) {
  if (pid_ > 0) return true;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Only the write end reaches the server, as descriptor 3; stdout and stderr go nowhere.
  posix_spawn_file_actions_adddup2(&fa, fds[1], kChildFd);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string fdArg = std::to_string(kChildFd);
  std::vector<std::string> args = {"Xvfb", "-displayfd", fdArg, "-screen", "0", screen, "-nolisten", "tcp",
                                   "-noreset"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "Xvfb", &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  pid_ = pid;
  std::string number;
  const int64_t deadline = nowMs() + kStartTimeoutMs;
  bool done = false;
  while (!done) {
    const int64_t left = deadline - nowMs();
    if (left <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    const int pr = poll(&p, 1, static_cast<int>(left));
    if (pr < 0 && errno == EINTR) continue;
    if (pr <= 0) break;
    char buf[32];
    const ssize_t n = read(fds[0], buf, sizeof(buf));
    if (n < 0 && errno == EINTR) continue;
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
  if (!done || number.empty()) {
    stop();
    return false;
  }
  display_ = ":" + number;
  return true;
}

void PrivateXvfb::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const bool ended = waitUntil(
      [&] {
        const pid_t r = waitpid(pid_, nullptr, WNOHANG);
        return r == pid_ || (r < 0 && errno != EINTR);
      },
      5000, 2);
  if (!ended) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
  display_.clear();
}

PrivateXvfb::~PrivateXvfb() { stop(); }

std::string shownWindow(const std::string& namePattern) {
  const std::vector<std::string> found =
      splitLines(spawnCapture({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", namePattern}));
  return found.empty() ? std::string() : found.front();
}

ScreenBox windowPlace(const std::string& id) {
  ScreenBox b;
  if (id.empty()) return b;
  int rc = -1;
  const std::string shell = spawnCapture({"/usr/bin/xdotool", "getwindowgeometry", "--shell", id}, &rc);
  if (rc != 0) return b;
  for (const std::string& l : splitLines(shell)) {
    if (l.rfind("X=", 0) == 0) b.x = std::atoi(l.c_str() + 2);
    if (l.rfind("Y=", 0) == 0) b.y = std::atoi(l.c_str() + 2);
    if (l.rfind("WIDTH=", 0) == 0) b.w = std::atoi(l.c_str() + 6);
    if (l.rfind("HEIGHT=", 0) == 0) b.h = std::atoi(l.c_str() + 7);
  }
  return b;
}

bool movePointer(int x, int y) {
  int rc = -1;
  spawnCapture({"/usr/bin/xdotool", "mousemove", std::to_string(x), std::to_string(y)}, &rc);
  if (rc != 0) return false;
  char want[64];
  std::snprintf(want, sizeof want, "x:%d y:%d ", x, y);
  return waitUntil(
      [&] { return spawnCapture({"/usr/bin/xdotool", "getmouselocation"}).rfind(want, 0) == 0; }, kPixelsBoundMs,
      10);
}

bool screenShot(const std::string& png, const std::string& display) {
  std::vector<std::string> argv{"/usr/bin/import"};
  if (!display.empty()) argv.insert(argv.end(), {"-display", display});
  argv.insert(argv.end(), {"-window", "root", png});
  int rc = -1;
  spawnCapture(argv, &rc);
  return rc == 0;
}

std::string windowPixels(const std::string& id, const ScreenBox& box) {
  const size_t want = static_cast<size_t>(box.w > 0 ? box.w : 0) * (box.h > 0 ? box.h : 0) * 3;
  if (want == 0) return {};
  std::string rgb;
  waitUntil(
      [&] {
        const ScreenBox at = windowPlace(id);
        if (at.w <= 0) return false;
        const std::string crop = std::to_string(box.w) + "x" + std::to_string(box.h) + "+" +
                                 std::to_string(at.x + box.x) + "+" + std::to_string(at.y + box.y);
        int rc = -1;
        rgb =
            spawnCapture({"/usr/bin/import", "-window", "root", "-crop", crop, "+repage", "-depth", "8", "rgb:-"}, &rc);
        if (rc == 0 && rgb.size() == want) return true;
        rgb.clear();
        return false;
      },
      kPixelsBoundMs, 200);
  return rgb;
}

std::string settledWindowPixels(const std::string& id, const ScreenBox& box) {
  return settled([&] { return windowPixels(id, box); }, [](const std::string& rgb) { return !rgb.empty(); },
                 kPixelsBoundMs * 2, 150);
}

}  // namespace zolktest
