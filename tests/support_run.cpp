/*
 * Helpers that run other programs and hand back what they print. runCapture goes through a shell
 * with popen and turns its status into a code with exitCode. spawnCapture and zprobe run an argv
 * through outputOf with no shell. socketPeer acts as a client of a Unix socket, and splitLines
 * cuts captured text into lines.
 */
#include "support_run.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "support_launch.h"

namespace zolktest {

namespace {
// WEXITSTATUS means something only after a normal exit, so a death by a signal gives -1.
int exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
}  // namespace

int socketPeer(const std::string& path, const std::string& bytes) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string name = path;
  int folder = -1;
  // sun_path must keep room for the closing NUL, so a name exactly as long as sun_path already
  // does not fit.
  if (name.size() >= sizeof addr.sun_path) {
    // Longer than an address holds: the same name through a descriptor of its folder.
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? -1 : open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // path.substr(slash) keeps the slash. For example, /long/dir/sock with folder descriptor 7
    // becomes /proc/self/fd/7/sock.
    if (folder >= 0) name = "/proc/self/fd/" + std::to_string(folder) + path.substr(slash);
  }
  // At most size-1 bytes go into the zeroed address, so the name always ends with a NUL.
  std::strncpy(addr.sun_path, name.c_str(), sizeof addr.sun_path - 1);
  const int connected = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // The folder descriptor only has to live through connect.
  if (folder >= 0) close(folder);
  if (connected != 0) {
    close(fd);
    return -1;
  }
  size_t done = 0;
  // A partial send resumes where it stopped. MSG_NOSIGNAL turns a closed peer into an error
  // instead of SIGPIPE. Any error ends the loop, and the connected descriptor is still returned.
  while (done < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return fd;
}

std::string runCapture(const std::string& command, int* rc) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    if (rc) *rc = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  if (rc) *rc = exitCode(status);
  return out;
}

std::string spawnCapture(const std::vector<std::string>& args, int* rc) { return outputOf(args, {}, rc); }

std::string zprobe(const std::vector<std::string>& args, int* rc) {
  // argv[0] is ZOLK_ZPROBE, followed by the caller's arguments.
  std::vector<std::string> all{ZOLK_ZPROBE};
  all.insert(all.end(), args.begin(), args.end());
  return spawnCapture(all, rc);
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  std::string line;
  while (std::getline(ss, line)) out.push_back(line);
  return out;
}

}  // namespace zolktest
