/*
 * Starts child processes with posix_spawn, one per Launched. Each object keeps the child's pid,
 * its wait status once reaped, the parent's ends of optional stdin and stdout pipes, and unread
 * output. LaunchOptions supply the environment and the routing of the three standard streams.
 * ended, wait, kill and terminate all reap through waitpid, set done_ and clear pid_; exitCode and
 * killedBy then read the saved status. Moving into, restarting or destroying a Launched kills and
 * reaps its current child first. runToEnd and outputOf wrap a single start for commands run to
 * completion.
 */
#include "support_launch.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "support_wait.h"

extern char** environ;

namespace zolktest {
namespace {

// The environment: the test's own with the options' variables set over it.
std::vector<std::string> environment(const LaunchOptions& o) {
  // With PATH and DISPLAY=:0 inherited and env {DISPLAY, ":5"}, the inherited DISPLAY is dropped
  // and DISPLAY=:5 is appended. With onlyEnv set, only the options' variables are passed.
  std::vector<std::string> out;
  if (!o.onlyEnv)
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      bool replaced = false;
      // Matching on name plus "=" keeps a variable such as DISPLAYX=... when DISPLAY is replaced.
      for (const auto& [name, value] : o.env) replaced = replaced || entry.rfind(name + "=", 0) == 0;
      if (!replaced) out.push_back(entry);
    }
  for (const auto& [name, value] : o.env) out.push_back(name + "=" + value);
  return out;
}

// Setting -1 makes a second close of the same field do nothing.
void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

Launched::Launched(Launched&& other) noexcept { *this = std::move(other); }

Launched& Launched::operator=(Launched&& other) noexcept {
  if (this != &other) {
    // This object's own child is killed and reaped before the other's is taken over.
    kill();
    closePipes();
    // The exchanges leave the source with no pid and no pipes, so its destructor kills and closes
    // nothing.
    pid_ = std::exchange(other.pid_, -1);
    done_ = std::exchange(other.done_, false);
    status_ = std::exchange(other.status_, 0);
    in_ = std::exchange(other.in_, -1);
    out_ = std::exchange(other.out_, -1);
    buffered_ = std::move(other.buffered_);
  }
  return *this;
}

Launched::~Launched() {
  kill();
  closePipes();
}

void Launched::closePipes() {
  closeFd(in_);
  closeFd(out_);
  buffered_.clear();
}

bool Launched::start(const std::vector<std::string>& args, const LaunchOptions& o) {
  kill();
  closePipes();
  done_ = false;
  status_ = 0;
  if (args.empty()) return false;
  // The copies give the non-const char pointers that posix_spawn's argv takes.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = environment(o);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Close-on-exec pipes: programs started later (xclip stays behind) must not hold them.
  int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1};
  if ((o.in.kind == Stream::kPipe && pipe2(inPipe, O_CLOEXEC) != 0) ||
      (o.out.kind == Stream::kPipe && pipe2(outPipe, O_CLOEXEC) != 0)) {
    // If the first pipe was made and the second failed, the first pipe's ends are closed here; -1
    // entries are skipped.
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1]})
      if (fd >= 0) close(fd);
    return false;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // These dup2 actions are added before the stream routing, so a routing of fd 0, 1 or 2 below
  // replaces the same number.
  for (const auto& [from, to] : o.fds) posix_spawn_file_actions_adddup2(&fa, from, to);
  const auto route = [&](const Stream& s, int fd, int pipeEnd) {
    switch (s.kind) {
      case Stream::kInherit:
        break;
      case Stream::kNull:
        posix_spawn_file_actions_addopen(&fa, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
        break;
      case Stream::kFile:
        posix_spawn_file_actions_addopen(&fa, fd, s.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        break;
      case Stream::kPipe:
        posix_spawn_file_actions_adddup2(&fa, pipeEnd, fd);
        break;
    }
  };
  route(o.in, STDIN_FILENO, inPipe[0]);
  route(o.out, STDOUT_FILENO, outPipe[1]);
  route(o.err, STDERR_FILENO, -1);
  pid_t pid = -1;
  const int rc = o.searchPath ? posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data())
                              : posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // The parent drops the child's ends, so reading out_ sees end of file once the child's side is
  // closed.
  if (inPipe[0] >= 0) close(inPipe[0]);
  if (outPipe[1] >= 0) close(outPipe[1]);
  in_ = inPipe[1];
  out_ = outPipe[0];
  if (rc != 0) {
    closePipes();
    return false;
  }
  pid_ = pid;
  return true;
}

bool Launched::ended() {
  if (done_) return true;
  if (pid_ <= 0) return false;
  int st = 0;
  // With WNOHANG, waitpid returns 0 while the child runs; any result other than pid_ leaves it
  // unreaped.
  const pid_t r = waitpid(pid_, &st, WNOHANG);
  if (r != pid_) return false;
  status_ = st;
  done_ = true;
  pid_ = -1;
  return true;
}

int Launched::wait(int ms) {
  if (!done_ && pid_ > 0) {
    if (ms < 0) {
      int st = 0;
      pid_t r;
      // A blocking wait, retried when interrupted by a signal.
      while ((r = waitpid(pid_, &st, 0)) < 0 && errno == EINTR) {
      }
      if (r == pid_) {
        status_ = st;
        done_ = true;
        pid_ = -1;
      }
    } else {
      // ended() is polled every 2 ms, up to ms.
      waitUntil([&] { return ended(); }, ms, 2);
    }
  }
  // -1 both while the child still runs and when it ended by a signal.
  return done_ ? exitCode() : -1;
}

int Launched::exitCode() const { return done_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

bool Launched::killedBy(int sig) const { return done_ && WIFSIGNALED(status_) && WTERMSIG(status_) == sig; }

bool Launched::signal(int sig) const { return pid_ > 0 && ::kill(pid_, sig) == 0; }

void Launched::kill(int sig) {
  if (pid_ <= 0) return;
  ::kill(pid_, sig);
  // The blocking wait reaps the child, so done_ is set when kill returns.
  wait(-1);
}

void Launched::terminate(int graceMs) {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // SIGKILL follows only when the child has not ended within graceMs of the SIGTERM.
  if (wait(graceMs) < 0 && !done_) kill(SIGKILL);
}

void Launched::closeIn() { closeFd(in_); }

// Lines already buffered come first: with "a\nb" buffered, the call returns "a" and keeps "b". A
// timeout, end of file or read error also returns "", just like an empty line.
std::string Launched::line(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const size_t nl = buffered_.find('\n');
    if (nl != std::string::npos) {
      std::string l = buffered_.substr(0, nl);
      buffered_.erase(0, nl + 1);
      return l;
    }
    if (out_ < 0) return "";
    // The remaining time is recomputed on each pass, so all polls together stay within ms.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd p{out_, POLLIN, 0};
    const int pr = poll(&p, 1, static_cast<int>(left.count()));
    if (pr < 0 && errno == EINTR) continue;
    if (pr <= 0) return "";
    char buf[1024];
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "";
    buffered_.append(buf, static_cast<size_t>(n));
  }
}

int runToEnd(const std::vector<std::string>& argv, const LaunchOptions& options, int ms) {
  Launched p;
  if (!p.start(argv, options)) return -1;
  const int code = p.wait(ms);
  // After a timeout the child is killed and reaped, and the code stays -1.
  if (!p.ended()) p.kill();
  return code;
}

std::string outputOf(const std::vector<std::string>& argv, const LaunchOptions& options, int* rc) {
  if (rc) *rc = -1;
  LaunchOptions o = options;
  o.out = Stream::pipe();
  Launched p;
  if (!p.start(argv, o)) return "";
  std::string out;
  char buf[4096];
  for (;;) {
    // Output is read to end of file before the blocking reap.
    const ssize_t n = read(p.out(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  const int code = p.wait(-1);
  if (rc) *rc = code;
  return out;
}

}  // namespace zolktest
