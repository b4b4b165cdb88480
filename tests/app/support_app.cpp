/*
 * Implements the app tests' helpers. RuntimeDir and NoDisplay change process environment variables
 * in their constructors and undo the change in their destructors, so a program run while one lives
 * sees the changed environment. The remaining functions read files, search captured lines, and
 * place and run a program.
 */
#include "support_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support_run.h"

namespace apptest {

namespace fs = std::filesystem;

RuntimeDir::RuntimeDir() {
  if (dir_.path().empty()) return;  // the folder helper has failed the test
  std::error_code ec;
  fs::create_directory(runtime(), ec);
  EXPECT_FALSE(ec) << runtime();
  // The third argument 1 overwrites any value already set.
  setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
  setenv("XDG_STATE_HOME", state().c_str(), 1);
}

RuntimeDir::~RuntimeDir() {
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("XDG_STATE_HOME");
}

NoDisplay::NoDisplay() {
  // Only variables that are set are saved, so the destructor puts back exactly those.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
    if (const char* v = std::getenv(name)) {
      saved_.emplace_back(name, v);
      unsetenv(name);
    }
}

NoDisplay::~NoDisplay() {
  for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
}

bool hasLine(const std::vector<std::string>& lines, const std::string& want) {
  return std::find(lines.begin(), lines.end(), want) != lines.end();
}

bool hasPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> fileLines(const fs::path& path) { return zolktest::splitLines(readFile(path)); }

fs::path placeProgram(const fs::path& program, const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path target = folder / program.filename();
  fs::create_hard_link(program, target, ec);
  // Linking fails across file systems or when the target already exists; copy_file with default
  // options also fails on an existing target, so the result is then empty.
  if (ec) fs::copy_file(program, target, ec);
  return ec ? fs::path() : target;
}

std::string runProgram(const fs::path& program, const std::vector<std::string>& args, int* rc) {
  std::vector<std::string> all{program.string()};
  all.insert(all.end(), args.begin(), args.end());
  // The program's path becomes the first argument, ahead of args.
  return zolktest::spawnCapture(all, rc);
}

}  // namespace apptest
