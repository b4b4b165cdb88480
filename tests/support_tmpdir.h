// Test helper: a private temporary folder, removed with everything in it at the end of the scope.
#pragma once

#include <filesystem>
#include <string>

namespace zolktest {

// Puts back, at the end of the scope, the current folder it found when made: the file dialogs
// move it to the folder of the chosen file, and a test must not leave the process in a folder
// that is removed after it.
class CwdKeeper {
 public:
  CwdKeeper();
  CwdKeeper(const CwdKeeper&) = delete;
  CwdKeeper& operator=(const CwdKeeper&) = delete;
  ~CwdKeeper() { restore(); }

  const std::filesystem::path& saved() const { return saved_; }
  void restore() const;

 private:
  std::filesystem::path saved_;
};

class TempDir {
 public:
  // Makes a fresh folder under TMPDIR (or /tmp); fails the current test when it can't.
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Puts back the current folder of the time it was made, then removes the folder.
  ~TempDir();

  const std::string& path() const { return path_; }
  const char* c_str() const { return path_.c_str(); }
  // path() + "/" + name
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  CwdKeeper cwd_;
  std::string path_;
};

}  // namespace zolktest
