// Test helpers: capture the error log in a temporary file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zolktest {

// Resets the library, routes the log into a fresh temporary file and reads it back.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  // The lines written so far (the stream is flushed line by line).
  std::vector<std::string> lines() const;
  std::string text() const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace zolktest
