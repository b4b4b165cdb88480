/*
 * Runs the demo program with its standard output on a pipe, reads it line by line and keeps every
 * line it reads so that tests can check them afterwards; it also runs silent helper programs and
 * waits for the demo's window to appear.
 */
#include "support_demo.h"

#include "support_input.h"
#include "support_wait.h"

namespace gwtest {

DemoProcess::DemoProcess(const std::vector<std::string>& argv) {
  zolktest::LaunchOptions o;
  o.out = zolktest::Stream::pipe();
  process_.start(argv, o);
}

std::string DemoProcess::line(int timeoutMs) {
  std::string l = process_.line(timeoutMs);
  // An empty result is kept only while the process still reports pending output, so a timeout adds
  // nothing to the record.
  if (!l.empty() || process_.pending()) lines_.push_back(l);
  return l;
}

bool DemoProcess::until(const std::string& want, int timeoutMs) {
  // The search stops at the first empty read made while nothing is pending; lines read before the
  // match stay in lines_.
  for (std::string l = line(timeoutMs); !l.empty() || process_.pending(); l = line(timeoutMs))
    if (l == want) return true;
  return false;
}

std::string DemoProcess::untilPrefix(const std::string& prefix, int timeoutMs) {
  for (std::string l = line(timeoutMs); !l.empty() || process_.pending(); l = line(timeoutMs))
    if (l.rfind(prefix, 0) == 0) return l;
  return "";
}

int DemoProcess::wait() { return process_.wait(-1); }

int runQuiet(const std::vector<std::string>& argv) {
  zolktest::LaunchOptions o;
  // All three streams go to the null stream, so the program can neither block on input nor fill a
  // pipe.
  o.in = o.out = o.err = zolktest::Stream::null();
  return zolktest::runToEnd(argv, o);
}

bool waitDemoShown() {
  // Polls for up to 10000 ms until any window of gwdemo is listed.
  return zolktest::waitUntil([] { return !zolktest::Input().windows("gwdemo", true, true).empty(); }, 10000);
}

}  // namespace gwtest
