// A private X server for one test: Xvfb picks a free display itself (-displayfd), so
// tests running in parallel never race for display numbers.
#pragma once

#include <sys/types.h>

#include <string>

namespace zolktest {

class PrivateXvfb {
 public:
  PrivateXvfb() = default;
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;
  ~PrivateXvfb();

  // Starts Xvfb with one screen of width x height x 24 and waits until it answers.
  // Returns false when it could not start within a few seconds.
  bool start(int width = 1280, int height = 1024);
  // ":N", empty before start.
  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }
  // Stops the server (the destructor does it too).
  void stop();

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace zolktest
