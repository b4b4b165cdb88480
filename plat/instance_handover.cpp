// The hand-over socket: a second instance passes its command line to the running one.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "plat/core/syserror.h"
#include "plat/instance.h"

namespace plat {

namespace {

int64_t nowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The address of the folder's socket, through the folder's descriptor: it fits whatever the
// folder's length, and it names the socket in the folder that was checked, whatever happens to
// the names above it meanwhile.
bool makeAddress(int dirFd, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + kHandoverSocket;
  if (dirFd < 0 || path.size() >= sizeof addr.sun_path) return false;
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

void reply(int fd, uint8_t answer) { (void)send(fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT); }

// One peer being read. Every peer is read as its bytes come, so a slow or silent one holds
// nobody else up; each has kHandoverTimeoutMs for its whole frame.
struct Peer {
  enum Stage { kHead, kText, kEnd, kDrain };
  int fd = -1;
  int64_t deadline = 0;
  Stage stage = kHead;
  unsigned char head[kHandoverHeadSize] = {};
  std::vector<char> text;
  size_t have = 0;     // bytes of the head or the text read so far
  size_t drained = 0;  // bytes a refused peer sent after the refusal
};

// A refused peer is still read up to the end of its data (at most a frame's worth), so that it
// gets its answer instead of a broken connection.
constexpr size_t kDrainLimit = size_t(kHandoverCap) + kHandoverHeadSize;
// How long the server stops taking new peers when it has no descriptor left for them.
constexpr int kAcceptPauseMs = 100;

bool samePeerUser(int fd) {
  struct ucred cred;
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred && cred.uid == geteuid();
}

// Reads what the peer has sent so far. Returns true while it is still being read; false once
// it has its answer (or is gone).
bool step(HandoverServer* s, Peer& p) {
  for (;;) {
    char sink[4096];
    char* into = sink;
    size_t want = 0;
    switch (p.stage) {
      case Peer::kHead:
        into = reinterpret_cast<char*>(p.head) + p.have;
        want = kHandoverHeadSize - p.have;
        break;
      case Peer::kText:
        into = p.text.data() + p.have;
        want = p.text.size() - p.have;
        break;
      case Peer::kEnd:
        want = 1;
        break;
      case Peer::kDrain:
        want = std::min(sizeof sink, kDrainLimit - p.drained);
        break;
    }
    const ssize_t r = recv(p.fd, into, want, MSG_DONTWAIT);
    if (r < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      return false;  // the peer is gone: nobody to answer
    }
    if (r == 0) {
      // The sender's end of data: a whole frame and nothing after it is the only good end.
      uint8_t answer = kHandoverRefused;
      if (p.stage == Peer::kEnd && s->fn(s->user, p.text.data(), p.text.size()) != 0) answer = kHandoverAccepted;
      reply(p.fd, answer);
      return false;
    }
    const size_t got = size_t(r);
    switch (p.stage) {
      case Peer::kHead:
        p.have += got;
        if (p.have == kHandoverHeadSize) {
          const uint32_t size = handoverFrameHead(p.head);
          if (size == 0) {
            p.stage = Peer::kDrain;
          } else {
            p.text.assign(size, 0);
            p.have = 0;
            p.stage = Peer::kText;
          }
        }
        break;
      case Peer::kText:
        p.have += got;
        if (p.have == p.text.size())
          p.stage = handoverFramePayload(p.text.data(), p.text.size()) != kHandoverNone ? Peer::kEnd : Peer::kDrain;
        break;
      case Peer::kEnd:
        p.stage = Peer::kDrain;  // bytes after the frame
        p.drained = got;
        break;
      case Peer::kDrain:
        p.drained += got;
        if (p.drained >= kDrainLimit) {
          reply(p.fd, kHandoverRefused);
          return false;
        }
        break;
    }
  }
}

void drop(Peer& p, bool answer) {
  if (answer) reply(p.fd, kHandoverRefused);
  close(p.fd);
  p.fd = -1;
}

void serve(HandoverServer* s) {
  std::vector<Peer> peers;
  std::vector<struct pollfd> polls;
  int64_t acceptPaused = 0;  // out of descriptors: new peers wait in the queue until then
  for (;;) {
    polls.clear();
    polls.push_back({s->listenFd, short(nowMs() < acceptPaused ? 0 : POLLIN), 0});
    polls.push_back({s->stopFd, POLLIN, 0});
    int64_t next = acceptPaused > nowMs() ? acceptPaused : -1;
    for (const Peer& p : peers) {
      polls.push_back({p.fd, POLLIN, 0});
      if (next < 0 || p.deadline < next) next = p.deadline;
    }
    const int wait = next < 0 ? -1 : int(std::max<int64_t>(0, next - nowMs()));
    const int r = poll(polls.data(), polls.size(), wait);
    if (r < 0 && errno != EINTR) break;
    if (r > 0 && polls[1].revents) break;
    if (r > 0) {
      for (size_t i = 0; i < peers.size(); ++i) {
        if (polls[i + 2].revents && !step(s, peers[i])) drop(peers[i], false);
      }
    }
    const int64_t now = nowMs();
    for (Peer& p : peers) {
      if (p.fd >= 0 && p.deadline <= now) drop(p, true);  // too slow: refused
    }
    peers.erase(std::remove_if(peers.begin(), peers.end(), [](const Peer& p) { return p.fd < 0; }), peers.end());
    if (r <= 0 || !(polls[0].revents & POLLIN)) continue;
    for (;;) {
      const int c = accept4(s->listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (c < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
          acceptPaused = nowMs() + kAcceptPauseMs;
        break;
      }
      if (peers.size() >= size_t(kHandoverPeers)) {
        // Full: the peer that has waited longest makes room for the new one.
        auto oldest = std::min_element(peers.begin(), peers.end(),
                                       [](const Peer& a, const Peer& b) { return a.deadline < b.deadline; });
        drop(*oldest, true);
        peers.erase(oldest);
      }
      Peer p;
      p.fd = c;
      p.deadline = nowMs() + kHandoverTimeoutMs;
      if (!samePeerUser(c)) p.stage = Peer::kDrain;
      // What came with the connection is read at once; a peer may be done already.
      if (step(s, p)) {
        peers.push_back(std::move(p));
      } else {
        drop(p, false);
      }
    }
  }
  for (Peer& p : peers) drop(p, false);
}

// Binds the folder's socket, replacing a stale one. Returns the listening fd; else -1 with why
// it failed in *why, which stays empty when another live server holds the socket.
int bindSocket(const std::string& folder, int dirFd, uint64_t& inode, std::string* why) {
  why->clear();
  sockaddr_un addr;
  if (!makeAddress(dirFd, addr)) {
    *why = "no address for the socket in \"" + folder + "\"";
    return -1;
  }
  auto failed = [why](const char* what, int fd) {
    *why = std::string(what) + ": " + plat::sysErrorText(errno);
    if (fd >= 0) close(fd);
    return -1;
  };
  // Not blocking: the server takes every queued peer at once and stops when none is left.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return failed("no socket", -1);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EADDRINUSE) return failed("the socket can`t be bound", fd);
    struct stat st;
    if (fstatat(dirFd, kHandoverSocket, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(st.st_mode)) {
      errno = EEXIST;
      return failed("something else has the socket's name", fd);  // left alone
    }
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool live = probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    int said = errno;
    if (probe >= 0) close(probe);
    if (live) {
      close(fd);
      return -1;  // another instance serves it
    }
    if (said != ECONNREFUSED) {
      errno = said;
      return failed("the socket there can`t be reached", fd);
    }
    // Nobody listens: left behind by an instance that died.
    if (unlinkat(dirFd, kHandoverSocket, 0) != 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
      return failed("a stale socket can`t be replaced", fd);
  }
  struct stat st;
  if (listen(fd, SOMAXCONN) != 0 || fstatat(dirFd, kHandoverSocket, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return failed("the socket can`t listen", fd);
  inode = uint64_t(st.st_ino);
  return fd;
}

}  // namespace

std::string handoverPath(const std::string& folder) { return folder + "/" + kHandoverSocket; }

HandoverServer::~HandoverServer() { handoverStop(*this); }

int handoverStart(HandoverServer& server, const std::string& folder, HandoverFn fn, void* user) {
  handoverStop(server);
  if (!fn) return 0;
  std::string path = handoverPath(folder);
  std::string unsafe;
  const int dirFd = instanceFolderOpen(folder, &unsafe);
  if (dirFd < 0) {
    server.why = "\"" + folder + "\" can`t be opened: " + unsafe;
    return 0;
  }
  // One instance at a time recovers a stale socket, so two starting ones cannot both take it over.
  const int guard = instanceLock(dirFd);
  if (guard < 0) {
    server.why = "\"" + folder + "\" can`t be locked: " + plat::sysErrorText(errno);
    close(dirFd);
    return 0;
  }
  uint64_t inode = 0;
  int fd = bindSocket(folder, dirFd, inode, &server.why);
  close(guard);
  if (fd < 0) {
    close(dirFd);
    return server.why.empty() ? kHandoverHeld : 0;
  }
  int stop = eventfd(0, EFD_CLOEXEC);
  if (stop < 0) {
    server.why = std::string("no eventfd: ") + plat::sysErrorText(errno);
    close(fd);
    unlinkat(dirFd, kHandoverSocket, 0);
    close(dirFd);
    return 0;
  }
  server.path = path;
  server.dirFd = dirFd;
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
    if (fstatat(server.dirFd, kHandoverSocket, &st, AT_SYMLINK_NOFOLLOW) == 0 && uint64_t(st.st_ino) == server.inode)
      unlinkat(server.dirFd, kHandoverSocket, 0);
    close(server.listenFd);
  }
  if (server.stopFd >= 0) close(server.stopFd);
  if (server.dirFd >= 0) close(server.dirFd);
  server.listenFd = server.stopFd = server.dirFd = -1;
  server.fn = nullptr;
  server.user = nullptr;
  server.inode = 0;
}

int handoverSend(const std::string& folder, const char* line, int replyMs) {
  return handoverSendFrame(folder, handoverFrame(line), replyMs);
}

int handoverSendFrame(const std::string& folder, const std::vector<char>& frame, int replyMs) {
  if (frame.empty()) return 0;
  const int dirFd = instanceFolderOpen(folder);
  if (dirFd < 0) return errno == ENOENT ? -1 : -2;
  sockaddr_un addr;
  int fd = makeAddress(dirFd, addr) ? socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
  if (fd < 0) {
    close(dirFd);
    return -2;
  }
  struct timeval tv = {kHandoverTimeoutMs / 1000, (kHandoverTimeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  const int connected = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  const int why = errno;
  close(dirFd);  // the address is needed only to connect
  if (connected != 0) {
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
  if (!got) return -2;  // closed or silent without an answer
  return answer == kHandoverAccepted ? 1 : 0;
}

}  // namespace plat
