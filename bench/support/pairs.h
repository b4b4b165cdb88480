// Interleaved pairs: each case runs our code and its peer one after the other, round after
// round (the order alternating), so that a loaded machine slows both sides alike. Every case
// prints the medians of both and the ratio peer time / our time (above 1: we are faster) with
// its spread over the rounds, and the goal when the case has one.
//
// A program registers its cases and calls benchPairsMain; options: --rounds N (default 15),
// --filter TEXT (cases whose name holds it), --list.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// Milliseconds of one call.
inline double timeMs(const std::function<void()>& fn) {
  const auto t0 = Clock::now();
  fn();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A side of a case: a call timed here, or a call that measures itself (the Python peers time
// their own call and report milliseconds; negative: failed).
struct Side {
  std::string name;
  std::function<void()> call;
  std::function<double()> timed;
  double run() const { return timed ? timed() : timeMs(call); }
  bool empty() const { return !call && !timed; }
};

struct Case {
  std::string name;
  Side ours;
  Side peer;          // empty: ours alone
  double goal = 0.0;  // the least peer/ours asked for; 0: none
  std::function<void()> setup;     // once, before the first round (large inputs are made here)
  std::function<void()> teardown;  // once, after the last round
};

inline std::vector<Case>& cases() {
  static std::vector<Case> all;
  return all;
}

inline Side side(std::string name, std::function<void()> call) { return Side{std::move(name), std::move(call), {}}; }

inline void addPair(std::string name, Side ours, Side peer, double goal = 0.0) {
  cases().push_back(Case{std::move(name), std::move(ours), std::move(peer), goal, {}, {}});
}
inline void addSolo(std::string name, Side ours) {
  cases().push_back(Case{std::move(name), std::move(ours), {}, 0.0, {}, {}});
}
// Setup and teardown of the case added last.
inline void around(std::function<void()> setup, std::function<void()> teardown) {
  cases().back().setup = std::move(setup);
  cases().back().teardown = std::move(teardown);
}

// Quantile q of the values (sorted copy, linear between neighbours).
inline double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const double pos = q * static_cast<double>(v.size() - 1);
  const size_t i = static_cast<size_t>(pos);
  const double f = pos - static_cast<double>(i);
  return i + 1 < v.size() ? v[i] + f * (v[i + 1] - v[i]) : v[i];
}

inline void runRounds(Case& c, int rounds);

inline void runCase(Case& c, int rounds) {
  if (c.setup) c.setup();
  runRounds(c, rounds);
  if (c.teardown) c.teardown();
}

inline void runRounds(Case& c, int rounds) {
  // One call each to warm caches, page tables and lazily built state.
  c.ours.run();
  if (!c.peer.empty()) c.peer.run();
  std::vector<double> ours, peer, ratio;
  for (int r = 0; r < rounds; ++r) {
    double a, b = 0.0;
    if (c.peer.empty()) {
      a = c.ours.run();
    } else if (r % 2 == 0) {
      a = c.ours.run();
      b = c.peer.run();
    } else {
      b = c.peer.run();
      a = c.ours.run();
    }
    ours.push_back(a);
    if (!c.peer.empty()) {
      if (b < 0 || a <= 0) {
        std::printf("%-40s peer failed\n", c.name.c_str());
        return;
      }
      peer.push_back(b);
      ratio.push_back(b / a);
    }
  }
  std::printf("%-40s ours %9.3f ms [%.3f-%.3f]", c.name.c_str(), quantile(ours, 0.5), quantile(ours, 0.0),
              quantile(ours, 1.0));
  if (!c.peer.empty()) {
    const double med = quantile(ratio, 0.5);
    std::printf("  %s %9.3f ms  peer/ours %.2f (IQR %.2f-%.2f, range %.2f-%.2f)", c.peer.name.c_str(),
                quantile(peer, 0.5), med, quantile(ratio, 0.25), quantile(ratio, 0.75), quantile(ratio, 0.0),
                quantile(ratio, 1.0));
    if (c.goal > 0) std::printf("  goal >= %.2f %s", c.goal, med >= c.goal ? "met" : "MISSED");
  }
  std::printf("\n");
  std::fflush(stdout);
}

inline int benchPairsMain(int argc, char** argv) {
  int rounds = 15;
  const char* filter = "";
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--filter") && i + 1 < argc) filter = argv[++i];
    else if (!std::strcmp(argv[i], "--list")) list = true;
    else return std::fprintf(stderr, "usage: %s [--rounds N] [--filter TEXT] [--list]\n", argv[0]), 2;
  }
  for (Case& c : cases()) {
    if (!std::strstr(c.name.c_str(), filter)) continue;
    if (list) {
      std::printf("%s\n", c.name.c_str());
      continue;
    }
    runCase(c, rounds);
  }
  return 0;
}

// A Python peer kept running beside the benchmark: the script reads one case name per line
// and answers with the milliseconds of one call of it (negative on failure). Started on first
// use; the script is a file of the benchmarks' source folder (ZOLK_BENCH_SOURCE_DIR, set by the
// build: __FILE__ may be relative to the build folder), else beside `sourceFile`. A peer that
// dies makes its side fail, not the benchmark.
class PythonPeer {
 public:
  PythonPeer(const char* sourceFile, const char* script, std::vector<std::string> args)
      : script_(dirOf(sourceFile) + script), args_(std::move(args)) {}
  ~PythonPeer() { stop(); }
  PythonPeer(const PythonPeer&) = delete;
  PythonPeer& operator=(const PythonPeer&) = delete;

  // A side that runs the named case of the script.
  Side side(std::string label, std::string caseName) {
    return Side{std::move(label), {}, [this, caseName] { return call(caseName); }};
  }

  double call(const std::string& caseName) {
    if (!start()) return -1.0;
    std::fprintf(to_, "%s\n", caseName.c_str());
    std::fflush(to_);
    char line[128];
    if (!std::fgets(line, sizeof line, from_)) return -1.0;
    return std::atof(line);
  }

 private:
  static std::string dirOf(const char* file) {
#ifdef ZOLK_BENCH_SOURCE_DIR
    (void)file;
    return ZOLK_BENCH_SOURCE_DIR "/";
#else
    const std::string p = file;
    return p.substr(0, p.find_last_of('/') + 1);
#endif
  }

  bool start() {
    if (to_) return true;
    if (failed_) return false;
    std::signal(SIGPIPE, SIG_IGN);  // a write to a peer that died fails instead of ending us
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return !(failed_ = true);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      std::vector<char*> av;
      std::string py = "/usr/bin/python3";
      av.push_back(py.data());
      av.push_back(script_.data());
      for (std::string& a : args_) av.push_back(a.data());
      av.push_back(nullptr);
      execv(av[0], av.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
    if (pid_ < 0 || !to_ || !from_) return !(failed_ = true);
    return true;
  }

  void stop() {
    if (to_) std::fclose(to_);
    if (from_) std::fclose(from_);
    to_ = from_ = nullptr;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  std::string script_;
  std::vector<std::string> args_;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
  pid_t pid_ = -1;
  bool failed_ = false;
};

}  // namespace bench
