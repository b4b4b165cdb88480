#include "support_xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace zolktest {
namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kChildFd = 3;  // the descriptor Xvfb writes its display number to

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
  const int64_t deadline = nowMs() + 5000;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_ || (r < 0 && errno != EINTR)) break;
    if (nowMs() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    usleep(2000);
  }
  pid_ = -1;
  display_.clear();
}

PrivateXvfb::~PrivateXvfb() { stop(); }

}  // namespace zolktest
