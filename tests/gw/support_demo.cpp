#include "support_demo.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "support_run.h"
#include "support_wait.h"

extern char** environ;

namespace gwtest {

DemoProcess::DemoProcess(const std::vector<std::string>& args) {
  std::vector<std::string> argv = args;
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  int fds[2];
  // Close-on-exec: the programs a test starts later (xclip stays behind) must not hold the pipe.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  if (posix_spawn(&pid_, cargv[0], &fa, nullptr, cargv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  fd_ = fds[0];
}

DemoProcess::~DemoProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (fd_ >= 0) close(fd_);
}

std::string DemoProcess::line(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto nl = buf_.find('\n');
    if (nl != std::string::npos) {
      std::string l = buf_.substr(0, nl);
      buf_.erase(0, nl + 1);
      lines_.push_back(l);
      return l;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
    char tmp[512];
    const ssize_t n = read(fd_, tmp, sizeof tmp);
    if (n <= 0) return "";
    buf_.append(tmp, static_cast<size_t>(n));
  }
}

bool DemoProcess::until(const std::string& want, int timeoutMs) {
  for (std::string l = line(timeoutMs); !l.empty() || buf_.size(); l = line(timeoutMs))
    if (l == want) return true;
  return false;
}

std::string DemoProcess::untilPrefix(const std::string& prefix, int timeoutMs) {
  for (std::string l = line(timeoutMs); !l.empty() || buf_.size(); l = line(timeoutMs))
    if (l.rfind(prefix, 0) == 0) return l;
  return "";
}

int DemoProcess::wait() {
  int st = 0;
  if (waitpid(pid_, &st, 0) != pid_) return -1;
  pid_ = -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

int runQuiet(const std::vector<std::string>& args) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&fa, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
  pid_t pid = -1;
  const int err = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (err != 0) return -1;
  int st = 0;
  if (waitpid(pid, &st, 0) != pid) return -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

int xdo(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  int rc = -1;
  zolktest::spawnCapture(argv, &rc);
  return rc;
}

bool waitDemoShown() {
  return zolktest::waitUntil(
      [] {
        int rc = -1;
        const std::string found =
            zolktest::spawnCapture({"/usr/bin/xdotool", "search", "--onlyvisible", "--class", "gwdemo"}, &rc);
        return rc == 0 && !found.empty();
      },
      10000);
}

}  // namespace gwtest
