// What the benchmarks that run the program in their own process share: a private X server, a
// run of this same program for one part of the measure, and the thread that waits for the board
// and has the GUI thread take the measure.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "gw/gw.h"
#include "gw/window.h"
#include "plat/loop.h"
#include "plat/msg.h"
#include "plat/window.h"

namespace bench {

inline double secondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Until `done`, or the bound: once the board is up, `measure` runs on the GUI thread (asked again
// each quarter second until it says it is done). Then the program's loop ends as its own quit
// does (a close would ask the exit question). False when the bound ran out.
inline bool driveBoard(const bool& done, double boundSeconds, void (*measure)()) {
  static void (*sMeasure)() = nullptr;
  sMeasure = measure;
  const auto t0 = std::chrono::steady_clock::now();
  while (!done && secondsSince(t0) < boundSeconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    gwWindow* board = AppState.board.mainWindow;
    plat::Window* main = board ? board->hwnd : nullptr;
    if (!main || !AppGuiRunning.load()) continue;
    gwUserMsg2HandlerSet([](uintptr_t) { sMeasure(); });
    plat::send(main, plat::kMsgUserCallOnce, 0, 0);
  }
  gwUserMsg2HandlerSet([](uintptr_t) { plat::postQuit(0); });
  if (gwWindow* board = AppState.board.mainWindow) plat::post(board->hwnd, plat::kMsgUserCallOnce, 0, 0);
  return done;
}

// A private X server (it picks its display and writes the number to a pipe); its pid, and
// ":N" in display, or -1.
inline pid_t startXvfb(std::string* display) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 3);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "Xvfb", &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char ch = 0;
  while (rc == 0 && poll(&p, 1, 10000) > 0 && read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
  close(fds[0]);
  if (rc != 0) return -1;
  if (number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  *display = ":" + number;
  return pid;
}

// This program again with the arguments given; its exit status.
inline int runSelf(const char* self, const std::vector<std::string>& tail) {
  std::vector<std::string> args = {self};
  args.insert(args.end(), tail.begin(), tail.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, self, nullptr, nullptr, argv.data(), environ) != 0) return 1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// A side x side FITS file of big-endian float32 rows, each pixel value(x, y).
inline bool writeFloatFits(const std::string& path, int side, float (*value)(int x, int y)) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  const std::string n = std::to_string(side);
  const std::string cards[] = {"SIMPLE  =                    T", "BITPIX  =                  -32",
                               "NAXIS   =                    2", "NAXIS1  = " + std::string(20 - n.size(), ' ') + n,
                               "NAXIS2  = " + std::string(20 - n.size(), ' ') + n, "END"};
  std::string header;
  for (std::string card : cards) {
    card.resize(80, ' ');
    header += card;
  }
  header.resize(2880, ' ');
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  std::vector<uint8_t> row(size_t(side) * 4);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const float v = value(x, y);
      uint32_t bits;
      std::memcpy(&bits, &v, 4);
      uint8_t* p = &row[size_t{4} * x];
      p[0] = static_cast<uint8_t>(bits >> 24), p[1] = static_cast<uint8_t>(bits >> 16);
      p[2] = static_cast<uint8_t>(bits >> 8), p[3] = static_cast<uint8_t>(bits);
    }
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  }
  const std::streamoff used = (std::streamoff{side} * side * 4) % 2880;
  if (used) out.write(std::string(static_cast<size_t>(2880 - used), '\0').data(), 2880 - used);
  return static_cast<bool>(out);
}

}  // namespace bench
