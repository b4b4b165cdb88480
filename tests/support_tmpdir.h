// Test helper: a private temporary folder, removed with everything in it at the end of the scope.
#pragma once

#include <string>

namespace zolktest {

class TempDir {
 public:
  // Makes a fresh folder under TMPDIR (or /tmp); fails the current test when it can't.
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& path() const { return path_; }
  const char* c_str() const { return path_.c_str(); }
  // path() + "/" + name
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace zolktest
