// Test helpers: running other programs (zprobe, peers) and reading what they print.
#pragma once

#include <string>
#include <vector>

namespace zolktest {

// Runs a shell command; returns its standard output, the exit code into rc (-1 when it
// did not exit normally).
std::string runCapture(const std::string& command, int* rc = nullptr);

// Runs a program with an argv, without a shell; the same results.
std::string spawnCapture(const std::vector<std::string>& argv, int* rc = nullptr);

// Runs zprobe with the arguments, without a shell; its standard error is left alone.
std::string zprobe(const std::vector<std::string>& args, int* rc = nullptr);

// Connects to the Unix socket and sends the bytes (maybe none) as a peer would; the connected
// descriptor, or -1 when it could not connect. A path longer than a socket address holds is
// reached through a descriptor of its folder, as the program reaches it.
int socketPeer(const std::string& path, const std::string& bytes = "");

// The lines of a text without their newlines.
std::vector<std::string> splitLines(const std::string& text);

}  // namespace zolktest
