/*
 * Drives a real instance of the program under its own Xvfb for the board tests. RunningBoard sets
 * the environment once, places the executable in the test folder and starts it. It then talks to
 * the instance through the hand-over socket, through second starts and through what the instance
 * leaves in its log, its standard error and /proc. The free functions build a minimal FITS file,
 * read the status line's pixels and save through the Save As dialog by synthetic input.
 */
#include "support_board.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "support_input.h"
#include "support_run.h"

namespace zolktest {

namespace fs = std::filesystem;

bool writeSmallFits(const std::string& path) {
  std::string header;
  // Each card is padded to 80 characters, and the header to one 2880-byte block, as FITS requires.
  for (const char* card : {"SIMPLE  =                    T", "BITPIX  =                    8",
                           "NAXIS   =                    2", "NAXIS1  =                    4",
                           "NAXIS2  =                    4", "END"})
    header += std::string(card) + std::string(80 - std::strlen(card), ' ');
  header.resize(2880, ' ');
  std::ofstream out(path, std::ios::binary);
  // A 4 x 4 picture of 8-bit pixels needs 16 bytes; the data is padded to a whole 2880-byte block.
  out << header << std::string(2880, '\x40');
  return static_cast<bool>(out);
}

std::string statusLinePixels(const std::string& boardWindow) {
  const ScreenBox place = windowPlace(boardWindow);
  // A zero width means the window was not found.
  if (place.w == 0) return "";
  return settledWindowPixels(boardWindow, {16, place.h - 14, place.w - 26, 13});
}

bool statusLineRed(const std::string& boardWindow) {
  const std::string rgb = statusLinePixels(boardWindow);
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const int r = static_cast<unsigned char>(rgb[i]), g = static_cast<unsigned char>(rgb[i + 1]),
              b = static_cast<unsigned char>(rgb[i + 2]);
    // Red means red leads both other channels by more than 60: (200, 100, 50) counts, (200, 150,
    // 50) does not.
    if (r > g + 60 && r > b + 60) return true;
  }
  return false;
}

bool saveAs(const std::string& target) {
  const auto visible = [](const std::string& name) { return Input().windows(name); };
  const auto boards = visible("^ZOLK LAB \\(Test only");
  if (boards.empty()) return false;
  // Each try focuses the board, moves the mouse onto it, sends Ctrl+S and waits up to 3 s for the
  // dialog.
  std::vector<std::string> dialog;
  // The board may still be busy with its first frames: the key is repeated until it is heard.
  waitUntil([&] {
    Input().focus(boards.front());
    Input().move(400, 300, boards.front());
    Input().key("ctrl+s", toWindow(boards.front()));
    // Keys that move the focus: xdotool pressed them through the server and may have released
    // them by sent events once the focus moved, which leaves them down for the next start.
    Input().keyUp("ctrl+s");
    return waitUntil([&] { return !(dialog = visible("^Save As$")).empty(); }, 3000);
  });
  if (dialog.empty()) return false;
  // Checked before typing, because only an existing target brings up the replace question.
  const bool exists = fs::exists(target);
  Input().focus(dialog.front());
  Input().key("ctrl+a", toWindow(dialog.front()));
  Input().xdoOutput({"type", "--window", dialog.front(), target});
  Input().key("Return", toWindow(dialog.front()));
  Input().keyUp("Return");
  if (exists) {
    // Once the dialog is gone the program asks whether to replace the file, in a box titled
    // as the dialog: its Yes button (Alt+Y) goes to it once it stands.
    waitUntil([&] {
      for (const std::string& asks : visible("^Save As$")) {
        if (asks == dialog.front()) continue;
        Input().focus(asks);
        Input().key("alt+y", toWindow(asks));
        Input().keyUp("alt+y");
        return waitUntil([&] { return visible("^Save As$").empty(); }, 3000);
      }
      return false;
    });
  }
  // Succeeds once no Save As window is left.
  return waitUntil([&] { return visible("^Save As$").empty(); });
}


RunningBoard::~RunningBoard() {
  // SIGKILL so that no clean-up by the program can delay the test.
  kill(SIGKILL);
  xvfb_.stop();
  // The environment is undone only if launch changed it, and XDG_CACHE_HOME is restored only if it
  // had a value.
  if (envSet_) {
    if (cacheHome_) setenv("XDG_CACHE_HOME", cacheHome_->c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_STATE_HOME");
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
  }
}

bool RunningBoard::startDisplay() { return xvfb_.start(1280, 1024); }

void RunningBoard::useRuntime(const std::string& runtime, const std::string& meeting) {
  ownRuntime_ = true;
  runtime_ = runtime;
  meeting_ = meeting;
}

bool RunningBoard::launch(const std::string& program, const std::vector<std::string>& args) {
  if (!startDisplay()) return false;
  // The environment is set once per board, so later launches reuse the same display, state folder
  // and runtime.
  if (!envSet_) {
    if (!home_.empty()) {
      // The cache folder is the home's own (an empty XDG_CACHE_HOME is a value to some libraries).
      if (const char* cache = std::getenv("XDG_CACHE_HOME")) cacheHome_ = cache;
      unsetenv("XDG_CACHE_HOME");
    }
    setenv("DISPLAY", xvfb_.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // A log or key list that can't be beside the program stays in the test's folder.
    setenv("XDG_STATE_HOME", dir_.file("state").c_str(), 1);
    // Without useRuntime the runtime folder is made in the test folder; socketPath relies on this.
    if (!ownRuntime_) {
      runtime_ = dir_.file("run");
      fs::create_directories(runtime_);
    }
    if (runtime_.empty()) {
      unsetenv("XDG_RUNTIME_DIR");
    } else {
      setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    envSet_ = true;
  }
  // The program is linked or, failing that, copied once. Its log and key list then land in the
  // test's own folder, and second starts run the same file.
  if (placed_.empty()) {
    std::error_code ec;
    fs::create_directories(dir_.file("program"), ec);
    placed_ = dir_.file("program/" + fs::path(program).filename().string());
    fs::create_hard_link(program, placed_, ec);
    // Tried only if the link failed; on success copy_file clears ec.
    if (ec) fs::copy_file(program, placed_, ec);
    if (ec) return false;
  }
  std::vector<std::string> all;
  // The shell's own ulimit, then exec: the process the test watches is the program's.
  if (!limits_.empty()) all = {"/bin/sh", "-c", "ulimit " + limits_ + " && exec \"$0\" \"$@\""};
  all.push_back(placed_);
  all.insert(all.end(), args.begin(), args.end());
  LaunchOptions o;
  o.out = Stream::null();
  o.err = Stream::file(dir_.file("stderr.txt"));
  homeInto(o);
  return program_.start(all, o);
}

void RunningBoard::homeInto(LaunchOptions& o) const {
  if (home_.empty()) return;
  o.env.emplace_back("HOME", home_);
}

bool RunningBoard::start(const std::string& program, const std::vector<std::string>& args) {
  if (!launch(program, args)) return false;
  // A line of blanks only brings the window to the front: the probe that it serves.
  return waitUntil([&] { return !running() || handOver(" ") == 1; }) && running();
}

void RunningBoard::kill(int sig) { program_.kill(sig); }

bool RunningBoard::running() { return program_.running(); }

int RunningBoard::exitCode(int ms) {
  // -1 when no program was ever started.
  if (program_.pid() <= 0) return -1;
  return program_.wait(ms);
}

RunningBoard::SecondStart RunningBoard::secondStart(const std::vector<std::string>& args, int ms) const {
  SecondStart out;
  // A default SecondStart when the board was never launched or the start fails.
  if (placed_.empty()) return out;
  std::vector<std::string> all{placed_};
  all.insert(all.end(), args.begin(), args.end());
  const std::string errors = dir_.file("second-stderr.txt");
  LaunchOptions o;
  o.out = Stream::null();
  o.err = Stream::file(errors);
  homeInto(o);
  Launched second;
  if (!second.start(all, o)) return out;
  out.code = second.wait(ms);
  std::ifstream in(errors);
  out.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return out;
}

std::string RunningBoard::socketPath() const {
  if (ownRuntime_) return meeting_ + "/handover";
  // The same run folder that launch put in XDG_RUNTIME_DIR, one subfolder per display.
  return dir_.file("run/" + instanceFolderName(xvfb_.display()) + "/handover");
}

int RunningBoard::handOver(const std::string& line) const {
  // The frame: its tag, the length of the text with its NUL (little-endian) and the text.
  const uint32_t n = static_cast<uint32_t>(line.size() + 1);
  std::string frame = "DMC0";
  for (int i = 0; i < 4; ++i) frame += static_cast<char>((n >> (8 * i)) & 0xFF);
  frame += line;
  frame += '\0';
  const int fd = socketPeer(socketPath(), frame);
  if (fd < 0) return -1;
  // Closing the write side tells the instance that the frame is complete.
  shutdown(fd, SHUT_WR);
  int answer = -2;
  pollfd p{fd, POLLIN, 0};
  unsigned char a = 0;
  // -1 if no connection could be made, -2 if no byte came within kBoardWaitMs, else the byte's
  // value.
  if (poll(&p, 1, kBoardWaitMs) == 1 && recv(fd, &a, 1, 0) == 1) answer = a;
  close(fd);
  return answer;
}

std::vector<std::string> RunningBoard::log() const {
  std::vector<std::string> lines;
  // The log sits beside the placed copy of the program.
  std::ifstream in(dir_.file("program/zolk32.log"));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::string RunningBoard::errors() const {
  std::ifstream in(dir_.file("stderr.txt"));
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool RunningBoard::logHas(const std::string& line) const {
  for (const std::string& l : log())
    if (l == line) return true;
  return false;
}

bool RunningBoard::onX11() const {
  for (const std::string& l : log())
    if (l.rfind("platform: SDL x11, ", 0) == 0) return true;
  return false;
}

long RunningBoard::residentKb() const {
  const pid_t p = pid();
  if (p <= 0) return -1;
  std::ifstream in("/proc/" + std::to_string(p) + "/status");
  for (std::string l; std::getline(in, l);)
    if (l.rfind("VmRSS:", 0) == 0) return std::atol(l.c_str() + 6);
  return -1;
}

int RunningBoard::descriptors() const {
  const pid_t p = pid();
  if (p <= 0) return -1;
  DIR* d = opendir(("/proc/" + std::to_string(p) + "/fd").c_str());
  if (!d) return -1;
  int n = 0;
  while (const dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n;
}

bool RunningBoard::holdsOpen(const std::string& path) const {
  const pid_t p = pid();
  if (p <= 0) return false;
  std::error_code ec;
  // Compared with each descriptor's link target, so the path is made absolute with its links
  // resolved first.
  const fs::path want = fs::weakly_canonical(path, ec);
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(p) + "/fd", ec)) {
    std::error_code lec;
    if (fs::read_symlink(e.path(), lec) == want) return true;
  }
  return false;
}

}  // namespace zolktest
