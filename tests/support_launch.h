// Test helpers: starting another program (zolk32, a probe, a peer, Xvfb) with an argv and no
// shell, and watching it to its end. A started program that is still running when its Launched
// goes away is killed and reaped, so no test leaves one behind.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace zolktest {

// Where one of the child's standard streams goes.
struct Stream {
  enum Kind {
    kInherit,  // the test's own
    kNull,     // /dev/null
    kFile,     // the file at path, created or emptied (output streams only)
    kPipe,     // a pipe to the test (Launched::in() or out())
  };
  Kind kind = kInherit;
  std::string path;
  static Stream null() { return {kNull, {}}; }
  static Stream file(const std::string& path) { return {kFile, path}; }
  static Stream pipe() { return {kPipe, {}}; }
};

struct LaunchOptions {
  // Variables set (or replaced) in the child's environment on top of the test's own.
  std::vector<std::pair<std::string, std::string>> env;
  // The child's environment is only `env` (and nothing of the test's own).
  bool onlyEnv = false;
  Stream in, out, err;  // standard input takes kInherit, kNull and kPipe
  // Descriptors of the test handed to the child under another number (from, to).
  std::vector<std::pair<int, int>> fds;
  // argv[0] is looked up in PATH when it holds no slash.
  bool searchPath = false;
};

class Launched {
 public:
  Launched() = default;
  Launched(const std::vector<std::string>& argv, const LaunchOptions& options = {}) { start(argv, options); }
  Launched(const Launched&) = delete;
  Launched& operator=(const Launched&) = delete;
  Launched(Launched&& other) noexcept;
  Launched& operator=(Launched&& other) noexcept;
  // Kills the program when it still runs, and closes the pipes.
  ~Launched();

  // Starts the program (argv[0]); false when it could not be started. A program started before
  // by this object is killed first.
  bool start(const std::vector<std::string>& argv, const LaunchOptions& options = {});
  bool started() const { return pid_ > 0 || done_; }
  // The process id; -1 before the start and once the end is reaped.
  pid_t pid() const { return pid_; }

  // Whether it has ended (reaped then, its status kept); never blocks.
  bool ended();
  bool running() { return pid_ > 0 && !ended(); }
  // Waits up to ms (a bound against hangs; negative: as long as it takes) for the end: the exit
  // code, or -1 when it did not end within ms or did not exit normally.
  int wait(int ms);
  // The exit code once ended, -1 when it ended by a signal or has not ended.
  int exitCode() const;
  // The raw wait status once ended.
  int status() const { return status_; }
  bool killedBy(int sig) const;

  // Sends the signal (the program may go on).
  bool signal(int sig) const;
  // Sends the signal and reaps the program.
  void kill(int sig = SIGKILL);
  // SIGTERM, and SIGKILL when it has not ended within graceMs; reaped.
  void terminate(int graceMs);

  // The test's ends of piped streams, -1 when not piped (or closed).
  int in() const { return in_; }
  int out() const { return out_; }
  void closeIn();
  // The next line of a piped standard output without its newline; "" when none comes within
  // ms or the output ended. `pending()` tells whether unread text is held.
  std::string line(int ms);
  bool pending() const { return !buffered_.empty(); }

 private:
  void closePipes();
  pid_t pid_ = -1;
  bool done_ = false;
  int status_ = 0;
  int in_ = -1, out_ = -1;
  std::string buffered_;
};

// Runs the program to its end: the exit code, or -1 when it could not start, did not end within
// ms (it is killed then) or did not exit normally.
int runToEnd(const std::vector<std::string>& argv, const LaunchOptions& options = {}, int ms = -1);

// Runs the program to its end with its standard output piped (whatever `options.out` says): what
// it printed, the exit code into *rc (-1 when it could not start or did not exit normally).
std::string outputOf(const std::vector<std::string>& argv, const LaunchOptions& options = {}, int* rc = nullptr);

}  // namespace zolktest
