// Helpers of the shell's tests: a private runtime folder, looking for lines, reading files,
// placing a program in a folder of its own (its log and the files it writes land beside it).
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support_tmpdir.h"

namespace apptest {

// A private folder for one test, removed at its end. While it lives, XDG_RUNTIME_DIR (where
// the instance slots and the hand-over socket are made) points at its folder "run", and
// XDG_STATE_HOME (where the log and the key list go when they can't be beside the program) at
// its folder "state", which is not made.
class RuntimeDir {
 public:
  RuntimeDir();
  ~RuntimeDir();
  RuntimeDir(const RuntimeDir&) = delete;
  RuntimeDir& operator=(const RuntimeDir&) = delete;

  std::filesystem::path path() const { return dir_.path(); }
  std::filesystem::path runtime() const { return path() / "run"; }
  std::filesystem::path state() const { return path() / "state"; }

 private:
  zolktest::TempDir dir_;
};

// While it lives the process has no display: DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER are
// unset (and put back afterwards), so that SDL finds nothing but its offscreen fallback.
class NoDisplay {
 public:
  NoDisplay();
  ~NoDisplay();
  NoDisplay(const NoDisplay&) = delete;
  NoDisplay& operator=(const NoDisplay&) = delete;

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};

bool hasLine(const std::vector<std::string>& lines, const std::string& want);
bool hasPrefix(const std::vector<std::string>& lines, const std::string& prefix);

// The whole file, bytes as they are; empty when it can't be read.
std::string readFile(const std::filesystem::path& path);
// The file's lines without their newlines.
std::vector<std::string> fileLines(const std::filesystem::path& path);

// Links the program into the folder (made when missing), or copies it where the file system
// can't link; the placed path, empty on failure.
std::filesystem::path placeProgram(const std::filesystem::path& program, const std::filesystem::path& folder);

// Runs the program with the arguments, without a shell: its standard output, the exit code
// into rc (-1 when it did not exit normally).
std::string runProgram(const std::filesystem::path& program, const std::vector<std::string>& args, int* rc = nullptr);

}  // namespace apptest
