// The hand-over socket: a second instance passes its command line to the running one.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "plat/instance.h"

namespace plat {

namespace {

int64_t nowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool makeAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Waits for fd to become ready until the deadline. 1 ready, 0 timed out, -1 error.
int waitReady(int fd, short events, int64_t deadline) {
  for (;;) {
    int64_t left = deadline - nowMs();
    if (left <= 0) return 0;
    struct pollfd p = {fd, events, 0};
    int r = poll(&p, 1, int(left));
    if (r > 0) return 1;
    if (r == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

// Reads exactly n bytes before the deadline; false on EOF, error or time-out.
bool readFull(int fd, void* buf, size_t n, int64_t deadline) {
  auto* p = static_cast<char*>(buf);
  while (n) {
    if (waitReady(fd, POLLIN, deadline) != 1) return false;
    ssize_t r = recv(fd, p, n, MSG_DONTWAIT);
    if (r > 0) {
      p += r;
      n -= size_t(r);
    } else if (r == 0) {
      return false;
    } else if (errno != EINTR && errno != EAGAIN) {
      return false;
    }
  }
  return true;
}

bool writeFull(int fd, const void* buf, size_t n, int64_t deadline) {
  const auto* p = static_cast<const char*>(buf);
  while (n) {
    if (waitReady(fd, POLLOUT, deadline) != 1) return false;
    ssize_t r = send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r > 0) {
      p += r;
      n -= size_t(r);
    } else if (r < 0 && errno != EINTR && errno != EAGAIN) {
      return false;
    }
  }
  return true;
}

// Reads what a refused peer still sends (up to the end of its data, the deadline or a frame's
// worth), so that it gets its answer instead of a broken connection.
void drain(int fd, int64_t deadline) {
  char buf[4096];
  size_t left = size_t(kHandoverCap) + 8;
  while (left && waitReady(fd, POLLIN, deadline) == 1) {
    ssize_t r = recv(fd, buf, std::min(sizeof buf, left), MSG_DONTWAIT);
    if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN)) return;
    if (r > 0) left -= size_t(r);
  }
}

void reply(int fd, uint8_t answer) { (void)send(fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT); }

// Reads and checks one frame. Returns the text, or an empty string when the frame is refused.
std::vector<char> readFrame(int fd, int64_t deadline) {
  std::vector<char> none;
  struct ucred cred;
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return none;
  if (cred.uid != geteuid()) return none;

  unsigned char head[kHandoverHeadSize];
  if (!readFull(fd, head, sizeof head, deadline)) return none;
  const uint32_t size = handoverFrameHead(head);
  if (size == 0) return none;
  std::vector<char> text(size);
  if (!readFull(fd, text.data(), size, deadline)) return none;
  if (!handoverFrameText(text.data(), size)) return none;
  // The frame must be all: the sender's end of data comes next, not more bytes.
  char extra;
  if (waitReady(fd, POLLIN, deadline) != 1) return none;
  if (recv(fd, &extra, 1, MSG_DONTWAIT) != 0) return none;
  return text;
}

void serve(HandoverServer* s) {
  for (;;) {
    struct pollfd p[2] = {{s->listenFd, POLLIN, 0}, {s->stopFd, POLLIN, 0}};
    int r = poll(p, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    int c = accept4(s->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    int64_t deadline = nowMs() + kHandoverTimeoutMs;
    std::vector<char> text = readFrame(c, deadline);
    uint8_t answer = kHandoverRefused;
    if (text.empty()) {
      drain(c, deadline);
    } else if (s->fn(s->user, text.data()) != 0) {
      answer = kHandoverAccepted;
    }
    reply(c, answer);
    close(c);
  }
}

// The folder's guard lock, shared with the slot code: one instance at a time recovers a stale
// socket, so two starting instances cannot both take it over.
int lockFolder(const std::string& folder) {
  int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) return -1;
  int fd = openat(dirFd, "lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  close(dirFd);
  if (fd < 0) return -1;
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(fd);
      return -1;
    }
  }
  return fd;
}

// Binds the socket, replacing a stale one. Returns the listening fd or -1.
int bindSocket(const std::string& path, uint64_t& inode) {
  sockaddr_un addr;
  if (!makeAddress(path, addr)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EADDRINUSE) {
      close(fd);
      return -1;
    }
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
      close(fd);
      return -1;  // something else has the name: leave it alone
    }
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool live = probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    int why = errno;
    if (probe >= 0) close(probe);
    if (live || why != ECONNREFUSED) {
      close(fd);
      return -1;
    }
    // Nobody listens: left behind by an instance that died.
    if (unlink(path.c_str()) != 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(fd);
      return -1;
    }
  }
  struct stat st;
  // A long queue: lines are served one at a time, and a sender whose connection is not queued
  // within its time-out loses its line while a slow or silent peer is being served.
  if (listen(fd, SOMAXCONN) != 0 || lstat(path.c_str(), &st) != 0) {
    close(fd);
    return -1;
  }
  inode = uint64_t(st.st_ino);
  return fd;
}

}  // namespace

std::string handoverPath(const std::string& folder) { return folder + "/" + kHandoverSocket; }

uint32_t handoverFrameHead(const unsigned char* head) {
  if (!head || std::memcmp(head, kHandoverTag, 4) != 0) return 0;
  const uint32_t size = uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16 | uint32_t(head[7]) << 24;
  if (size < 2 || size > kHandoverCap) return 0;  // text of at least one character and its NUL
  return size;
}

int handoverFrameText(const char* text, size_t size) {
  if (!text || size < 2) return 0;
  return text[size - 1] == 0 && std::memchr(text, 0, size - 1) == nullptr ? 1 : 0;
}

int handoverFrameCheck(const void* bytes, size_t n, std::string* text) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  if (!p || n < kHandoverHeadSize) return 0;
  const uint32_t size = handoverFrameHead(p);
  // Nothing may follow the text: the server reads the sender's end of data next.
  if (size == 0 || n - kHandoverHeadSize != size) return 0;
  const char* body = reinterpret_cast<const char*>(p + kHandoverHeadSize);
  if (!handoverFrameText(body, size)) return 0;
  if (text) text->assign(body, size - 1);
  return 1;
}

std::vector<char> handoverFrame(const char* line) {
  std::vector<char> frame;
  if (!line || !*line) return frame;
  const size_t size = std::strlen(line) + 1;
  if (size > kHandoverCap) return frame;
  frame.resize(kHandoverHeadSize + size);
  std::memcpy(frame.data(), kHandoverTag, 4);
  for (int i = 0; i < 4; ++i) frame[4 + size_t(i)] = char((size >> (8 * i)) & 0xFF);
  std::memcpy(frame.data() + kHandoverHeadSize, line, size);
  return frame;
}

HandoverServer::~HandoverServer() { handoverStop(*this); }

int handoverStart(HandoverServer& server, const std::string& folder, HandoverFn fn, void* user) {
  handoverStop(server);
  if (!fn) return 0;
  std::string path = handoverPath(folder);
  int guard = lockFolder(folder);
  if (guard < 0) return 0;
  uint64_t inode = 0;
  int fd = bindSocket(path, inode);
  close(guard);
  if (fd < 0) return 0;
  int stop = eventfd(0, EFD_CLOEXEC);
  if (stop < 0) {
    close(fd);
    unlink(path.c_str());
    return 0;
  }
  server.path = path;
  server.listenFd = fd;
  server.stopFd = stop;
  server.fn = fn;
  server.user = user;
  server.inode = inode;
  server.thread = std::thread(serve, &server);
  return 1;
}

void handoverStop(HandoverServer& server) {
  if (server.thread.joinable()) {
    uint64_t one = 1;
    if (write(server.stopFd, &one, sizeof one) != sizeof one) {
      // An eventfd write only fails on overflow, which a single stop cannot reach.
    }
    server.thread.join();
  }
  if (server.listenFd >= 0) {
    // Remove the name only while it is still our socket.
    struct stat st;
    if (lstat(server.path.c_str(), &st) == 0 && uint64_t(st.st_ino) == server.inode) unlink(server.path.c_str());
    close(server.listenFd);
  }
  if (server.stopFd >= 0) close(server.stopFd);
  server.listenFd = server.stopFd = -1;
  server.fn = nullptr;
  server.user = nullptr;
  server.inode = 0;
}

int handoverSend(const std::string& folder, const char* line, int replyMs) {
  const std::vector<char> frame = handoverFrame(line);
  if (frame.empty()) return 0;
  sockaddr_un addr;
  if (!makeAddress(handoverPath(folder), addr)) return -2;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -2;
  struct timeval tv = {kHandoverTimeoutMs / 1000, (kHandoverTimeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int why = errno;
    close(fd);
    return (why == ENOENT || why == ECONNREFUSED) ? -1 : -2;
  }
  int64_t deadline = nowMs() + kHandoverTimeoutMs;
  if (!writeFull(fd, frame.data(), frame.size(), deadline) || shutdown(fd, SHUT_WR) != 0) {
    close(fd);
    return -2;
  }
  uint8_t answer = kHandoverRefused;
  bool got = readFull(fd, &answer, 1, nowMs() + (replyMs > 0 ? replyMs : 0));
  close(fd);
  if (!got) return 0;  // closed without an answer: not taken
  return answer == kHandoverAccepted ? 1 : 0;
}

}  // namespace plat
