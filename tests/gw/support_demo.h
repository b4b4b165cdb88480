// gwdemo for the toolkit's X tests: the program running with a pipe on its standard output,
// read line by line; the pointer and keyboard of the private X server are zolktest::Input's.
#pragma once

#include <string>
#include <vector>

#include "support_launch.h"

namespace gwtest {

class DemoProcess {
 public:
  // argv[0] is the program.
  explicit DemoProcess(const std::vector<std::string>& argv);
  // The next line, or "" when none comes within the time.
  std::string line(int timeoutMs = 10000);
  // Reads lines until one equals `want`; false when it never comes.
  bool until(const std::string& want, int timeoutMs = 10000);
  // Reads lines until one starts with `prefix` and returns it; "" when none comes.
  std::string untilPrefix(const std::string& prefix, int timeoutMs = 10000);
  // The exit code, -1 when it did not exit normally.
  int wait();
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  zolktest::Launched process_;
  std::vector<std::string> lines_;
};

// Runs a program with its standard streams on /dev/null and waits for it (not for what it
// leaves running, as xclip does); its exit code.
int runQuiet(const std::vector<std::string>& argv);
// Waits until the server shows a window of gwdemo; false when none comes within a bound.
bool waitDemoShown();

}  // namespace gwtest
