// Program path and the viewer process (POSIX only: no GUI dependency).
#include "plat/core/process.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "plat/core/limits.h"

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

// What a started process needs before it becomes the program it starts, made ready beforehand:
// until its exec it shares our memory (vfork) and may only make system calls on what this holds.
struct SpawnPlan {
  char* const* argv = nullptr;
  const char* const* paths = nullptr;  // the program's file, or each place along PATH, in order
  rlim_t descriptors = 0;              // the soft descriptor limit it gets (0: ours)
  volatile int failed = 0;             // set by the child when no exec went through
};

// The places execvp would try for the program, in its order.
std::vector<std::string> programPlaces(const std::string& program) {
  if (program.find('/') != std::string::npos) return {program};
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/bin:/usr/bin";
  std::vector<std::string> places;
  for (size_t at = 0;;) {
    const size_t colon = dirs.find(':', at);
    const std::string dir = dirs.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    places.push_back((dir.empty() ? "." : dir) + "/" + program);
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  return places;
}

// The child's side of spawn: every handler back to the default before any signal can reach it
// (one would run on the parent's stack), a process group of its own, the descriptor limit the
// program was given, then the exec. Returns only when no exec went through.
void spawnChild(SpawnPlan& plan) {
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
  setpgid(0, 0);
  rlimit r{};
  if (plan.descriptors && getrlimit(RLIMIT_NOFILE, &r) == 0 && plan.descriptors < r.rlim_cur) {
    r.rlim_cur = plan.descriptors;
    setrlimit(RLIMIT_NOFILE, &r);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  int why = ENOENT;
  for (const char* const* p = plan.paths; *p; ++p) {
    execve(*p, plan.argv, environ);
    if (errno == EACCES) {
      why = EACCES;
    } else if (errno != ENOENT && errno != ENOTDIR) {
      why = errno;
      break;
    }
  }
  plan.failed = why;
}

// Starts the plan's program: its process id, or -1 when it did not start. posix_spawn would do,
// but it cannot give the child a limit of its own.
pid_t spawn(SpawnPlan& plan) {
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  const pid_t pid = vfork();
  if (pid == 0) {
    spawnChild(plan);
    _exit(127);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid > 0 && plan.failed) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return -1;
  }
  return pid;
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
  const std::vector<std::string> places = programPlaces(args[0]);
  std::vector<const char*> paths;
  for (const std::string& p : places) paths.push_back(p.c_str());
  paths.push_back(nullptr);

  SpawnPlan plan;
  plan.argv = argv.data();
  plan.paths = paths.data();
  // The raised limit is this program's own: a viewer gets the one this program was given.
  plan.descriptors = static_cast<rlim_t>(descriptorLimitInherited());
  const pid_t pid = spawn(plan);
  if (pid <= 0) return 0;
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
