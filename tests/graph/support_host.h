// The program's part for the data-flow core in its own tests: a host table that counts the
// change notices, has a GUI switch and a recursive lock that knows its holder. It is in force
// while the object lives; the core's own stand-ins serve again after.
#pragma once

namespace zolktest {

class GraphTestHost {
 public:
  // notice, when given, runs on every change notice of the core.
  explicit GraphTestHost(void (*notice)() = nullptr);
  ~GraphTestHost();
  GraphTestHost(const GraphTestHost&) = delete;
  GraphTestHost& operator=(const GraphTestHost&) = delete;

  // What the core is told about the GUI loop.
  void guiRunning(bool on);
  // 1 while the calling thread holds the host's lock.
  static bool lockHeld();
};

}  // namespace zolktest
