#include "support_board.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace zolktest {

namespace fs = std::filesystem;

bool writeSmallFits(const std::string& path) {
  std::string header;
  for (const char* card : {"SIMPLE  =                    T", "BITPIX  =                    8",
                           "NAXIS   =                    2", "NAXIS1  =                    4",
                           "NAXIS2  =                    4", "END"})
    header += std::string(card) + std::string(80 - std::strlen(card), ' ');
  header.resize(2880, ' ');
  std::ofstream out(path, std::ios::binary);
  out << header << std::string(2880, '\x40');
  return static_cast<bool>(out);
}

RunningBoard::~RunningBoard() {
  kill(SIGKILL);
  xvfb_.stop();
  if (envSet_) {
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
  }
}

bool RunningBoard::launch(const std::string& program, const std::vector<std::string>& args) {
  if (!xvfb_.start(1280, 1024)) return false;
  if (!envSet_) {
    const std::string run = dir_.file("run");
    fs::create_directories(run);
    setenv("DISPLAY", xvfb_.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    envSet_ = true;
  }
  if (placed_.empty()) {
    std::error_code ec;
    fs::create_directories(dir_.file("program"), ec);
    placed_ = dir_.file("program/" + fs::path(program).filename().string());
    fs::create_hard_link(program, placed_, ec);
    if (ec) fs::copy_file(program, placed_, ec);
    if (ec) return false;
  }
  std::vector<std::string> all{placed_};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  const std::string errors = dir_.file("stderr.txt");
  posix_spawn_file_actions_addopen(&fa, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int rc = posix_spawn(&pid_, placed_.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    pid_ = -1;
    return false;
  }
  return true;
}

bool RunningBoard::start(const std::string& program, const std::vector<std::string>& args) {
  if (!launch(program, args)) return false;
  // A line of blanks only brings the window to the front: the probe that it serves.
  return waitUntil([&] { return !running() || handOver(" ") == 1; }) && running();
}

void RunningBoard::kill(int sig) {
  if (pid_ <= 0) return;
  ::kill(pid_, sig);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool RunningBoard::running() {
  if (pid_ <= 0) return false;
  if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

int RunningBoard::exitCode(int ms) {
  if (pid_ <= 0) return -1;
  int status = 0;
  if (!waitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, ms)) return -1;
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RunningBoard::SecondStart RunningBoard::secondStart(const std::vector<std::string>& args, int ms) const {
  SecondStart out;
  if (placed_.empty()) return out;
  std::vector<std::string> all{placed_};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string errors = dir_.file("second-stderr.txt");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, placed_.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return out;
  int status = 0;
  if (waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, ms)) {
    out.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  } else {
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  std::ifstream in(errors);
  out.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return out;
}

std::string RunningBoard::socketPath() const {
  return dir_.file("run/" + instanceFolderName(xvfb_.display()) + "/handover");
}

int RunningBoard::handOver(const std::string& line) const {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -2;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = socketPath();
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  // The frame: its tag, the length of the text with its NUL (little-endian) and the text.
  const uint32_t n = static_cast<uint32_t>(line.size() + 1);
  std::string frame = "DMC0";
  for (int i = 0; i < 4; ++i) frame += static_cast<char>((n >> (8 * i)) & 0xFF);
  frame += line;
  frame += '\0';
  const bool sent = send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
  shutdown(fd, SHUT_WR);
  int answer = -2;
  pollfd p{fd, POLLIN, 0};
  unsigned char a = 0;
  if (sent && poll(&p, 1, kBoardWaitMs) == 1 && recv(fd, &a, 1, 0) == 1) answer = a;
  close(fd);
  return answer;
}

std::vector<std::string> RunningBoard::log() const {
  std::vector<std::string> lines;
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
  if (pid_ <= 0) return -1;
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  for (std::string l; std::getline(in, l);)
    if (l.rfind("VmRSS:", 0) == 0) return std::atol(l.c_str() + 6);
  return -1;
}

int RunningBoard::descriptors() const {
  if (pid_ <= 0) return -1;
  DIR* d = opendir(("/proc/" + std::to_string(pid_) + "/fd").c_str());
  if (!d) return -1;
  int n = 0;
  while (const dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n;
}

bool RunningBoard::holdsOpen(const std::string& path) const {
  if (pid_ <= 0) return false;
  std::error_code ec;
  const fs::path want = fs::weakly_canonical(path, ec);
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ec)) {
    std::error_code lec;
    if (fs::read_symlink(e.path(), lec) == want) return true;
  }
  return false;
}

}  // namespace zolktest
