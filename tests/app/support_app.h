// Helpers of the shell's tests: looking for lines, reading files, placing a program in a
// folder of its own (its log and the files it writes land beside it).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace apptest {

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
