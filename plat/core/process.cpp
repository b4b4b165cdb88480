// Program path and the viewer process (POSIX only: no GUI dependency).
#include "plat/core/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

extern char** environ;

namespace plat {

namespace {

std::mutex gLock;
std::vector<std::string> gCommand;

// Reaps the child without blocking. true when it has ended (or is not ours any more).
bool reaped(pid_t pid) {
  int status;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return true;
    if (r == 0) return false;
    if (errno != EINTR) return true;  // ECHILD: nothing of ours to wait for
  }
}

void sleepMs(int ms) {
  struct timespec ts = {ms / 1000, long(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace

int programPath(std::string& path) {
  char buf[PATH_MAX + 1];
  ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
  if (n <= 0 || n >= PATH_MAX) return 0;
  buf[n] = 0;
  path.assign(buf, size_t(n));
  return 1;
}

int programFolder(std::string& folder) {
  std::string path;
  if (!programPath(path)) return 0;
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return 0;
  folder = path.substr(0, slash + 1);
  return 1;
}

void viewerSetCommand(std::vector<std::string> argv) {
  std::lock_guard<std::mutex> g(gLock);
  gCommand = std::move(argv);
}

std::vector<std::string> viewerCommand() {
  {
    std::lock_guard<std::mutex> g(gLock);
    if (!gCommand.empty()) return gCommand;
  }
  const char* env = std::getenv(kViewerEnv);
  if (env && *env) return {env};
  return {kViewerDefault};
}

int viewerStart(Viewer& viewer, const char* file) {
  viewer.pid = -1;
  if (!file || !*file) return 0;
  std::vector<std::string> args = viewerCommand();
  // A name that starts with '-' would read as an option of the viewer.
  std::string name = file[0] == '-' ? std::string("./") + file : std::string(file);
  args.push_back(name);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return 0;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  int r = posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (r != 0 || pid <= 0) return 0;
  viewer.pid = pid;
  viewer.reaped = false;
  return 1;
}

bool viewerRunning(Viewer& viewer) {
  if (viewer.pid <= 0) return false;
  if (!viewer.reaped && reaped(viewer.pid)) viewer.reaped = true;
  if (!viewer.reaped) return true;
  if (kill(-viewer.pid, 0) == 0 || errno == EPERM) return true;
  viewer.pid = -1;
  viewer.reaped = false;
  return false;
}

int viewerClose(Viewer& viewer) {
  if (!viewerRunning(viewer)) return 0;
  pid_t pid = viewer.pid;
  // The group id cannot have been reused: the leader is unreaped, or members still hold it.
  kill(-pid, SIGTERM);
  bool done = false;
  for (int waited = 0; waited <= kViewerCloseWaitMs && !done; waited += 10) {
    // Reap every child of ours in the group, the started process among them.
    pid_t r;
    while ((r = waitpid(-pid, nullptr, WNOHANG)) > 0) {
      if (r == pid) viewer.reaped = true;
    }
    if (!viewer.reaped && reaped(pid)) viewer.reaped = true;
    done = viewer.reaped && kill(-pid, 0) != 0 && errno == ESRCH;
    if (!done) sleepMs(10);
  }
  if (!done) {
    kill(-pid, SIGKILL);
    if (!viewer.reaped) {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
  viewer.pid = -1;
  viewer.reaped = false;
  return 1;
}

}  // namespace plat
