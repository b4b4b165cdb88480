// Instance slots and the hand-over socket, with real second processes.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "plat/instance.h"
#include "support_run.h"
#include "support_tmpdir.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own runtime folder through XDG_RUNTIME_DIR.
class Instance : public testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    ASSERT_FALSE(tmp_.path().empty());
    runtime_ = tmp_.path();
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    folder_ = runtime_ + "/" + plat::kInstanceName;
  }
  void TearDown() override {
    if (hadOld_) {
      setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }
  zolktest::TempDir tmp_;
  std::string runtime_, folder_;
  std::string old_;
  bool hadOld_ = false;
};

// Collects the lines a server was handed.
struct Received {
  std::mutex lock;
  std::vector<std::string> lines;
  int answer = 1;
  static int run(void* user, const char* payload, size_t size) {
    auto* r = static_cast<Received*>(user);
    std::lock_guard<std::mutex> g(r->lock);
    r->lines.emplace_back(payload, size - 1);  // the line, or the words' form without its last NUL
    return r->answer;
  }
  size_t count() {
    std::lock_guard<std::mutex> g(lock);
    return lines.size();
  }
};

// The folder is made 0700 and found again. A name taken otherwise (open to others, a link, a
// file) is neither used nor repaired: the next name is, and the start is told what was passed
// over. With every name taken none is had, and the reason says so.
TEST_F(Instance, FolderIsPrivateAndATakenNameIsPassedOver) {
  std::string folder, why;
  ASSERT_EQ(plat::instanceFolder(folder, plat::kInstanceName, &why), 1);
  EXPECT_EQ(folder, folder_);
  EXPECT_EQ(why, "");
  struct stat st;
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(plat::instanceFolder(folder), 1);  // found again
  ASSERT_EQ(rmdir(folder_.c_str()), 0);

  const std::string elsewhere = runtime_ + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  struct Taken {
    const char* what;
    const char* said;
  };
  const Taken cases[] = {
      {"open to others", "others may use it"},
      {"a link", "it is not a folder"},
      {"a file", "it is not a folder"},
  };
  auto take = [&](const std::string& path, const std::string& how) {
    if (how == "open to others") {
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
      ASSERT_EQ(chmod(path.c_str(), 0750), 0);
    } else if (how == "a link") {
      ASSERT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0);
    } else {
      FILE* f = std::fopen(path.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fclose(f);
    }
  };
  const std::string next = folder_ + plat::kInstanceFolderMore + "2";
  for (const Taken& c : cases) {
    SCOPED_TRACE(c.what);
    take(folder_, c.what);
    plat::Instance inst;
    EXPECT_EQ(plat::instanceAcquire(inst), 1);
    EXPECT_EQ(inst.folder, next);
    EXPECT_EQ(inst.why, "\"" + folder_ + "\" is passed over: " + c.said);
    struct stat taken;
    ASSERT_EQ(lstat(folder_.c_str(), &taken), 0);
    if (std::string(c.what) == "open to others") {
      EXPECT_EQ(taken.st_mode & 0777, 0750u);  // never repaired
    }
    plat::instanceRelease(inst);
    std::filesystem::remove_all(next);
    ASSERT_EQ(remove(folder_.c_str()), 0);
  }

  // Every name taken.
  for (int n = 1; n <= plat::kInstanceFolderNames; ++n)
    take(n == 1 ? folder_ : folder_ + plat::kInstanceFolderMore + std::to_string(n), "a file");
  EXPECT_EQ(plat::instanceFolder(folder, plat::kInstanceName, &why), 0);
  const std::string last = folder_ + plat::kInstanceFolderMore + std::to_string(plat::kInstanceFolderNames);
  EXPECT_EQ(why.rfind("no runtime folder of this user's own: \"" + folder_ + "\" is passed over: ", 0), 0u) << why;
  EXPECT_NE(why.find("\"" + last + "\" is passed over: it is not a folder"), std::string::npos) << why;
  plat::Instance inst;
  EXPECT_EQ(plat::instanceAcquire(inst), 0);
  EXPECT_EQ(inst.why, why);
  EXPECT_EQ(plat::instanceCount(inst), 0);
}

// Instances meet per display: a start on one screen never reaches a window on another.
TEST_F(Instance, EachDisplayHasAFolderOfItsOwn) {
  struct Env {
    const char* x;
    const char* wayland;
    std::string folder;
  };
  const Env cases[] = {
      {":7", nullptr, "@:7"},
      {":7.0", nullptr, "@:7"},  // one display, whatever the screen
      {":8", "wayland-0", "@:8"},
      {"host/unix:3.1", nullptr, "@host_unix:3"},
      {nullptr, "wayland-1", "@wayland-1"},
      {nullptr, nullptr, ""},
  };
  const char* x0 = std::getenv("DISPLAY");
  const char* w0 = std::getenv("WAYLAND_DISPLAY");
  const std::string savedX = x0 ? x0 : "", savedW = w0 ? w0 : "";
  for (const Env& c : cases) {
    c.x ? setenv("DISPLAY", c.x, 1) : unsetenv("DISPLAY");
    c.wayland ? setenv("WAYLAND_DISPLAY", c.wayland, 1) : unsetenv("WAYLAND_DISPLAY");
    std::string folder;
    EXPECT_EQ(plat::instanceFolder(folder), 1) << (c.x ? c.x : "-");
    EXPECT_EQ(folder, folder_ + c.folder) << (c.x ? c.x : "-");
  }
  // A slot held on one display is not counted on another.
  setenv("DISPLAY", ":7", 1);
  plat::Instance first;
  ASSERT_EQ(plat::instanceAcquire(first), 1);
  setenv("DISPLAY", ":8", 1);
  plat::Instance other;
  EXPECT_EQ(plat::instanceAcquire(other), 1);
  EXPECT_EQ(plat::instanceCount(other), 1);
  x0 ? setenv("DISPLAY", savedX.c_str(), 1) : unsetenv("DISPLAY");
  w0 ? setenv("WAYLAND_DISPLAY", savedW.c_str(), 1) : unsetenv("WAYLAND_DISPLAY");
}

// XDG_RUNTIME_DIR unset, not a full path, or naming no folder (a session that never made it, or
// took it away): instances meet in their folder of /tmp, and a value passed over says why.
TEST_F(Instance, FallbackFolderWithoutRuntimeDir) {
  std::string name = "ZolkTestRuntime" + std::to_string(getpid());
  const std::string gone = runtime_ + "/gone", file = runtime_ + "/file", under = file + "/under";
  std::ofstream(file) << "not a folder";
  struct Case {
    const char* value;
    std::string why;
  };
  const Case cases[] = {
      {nullptr, ""},
      {"relative/dir", ""},
      {"", ""},
      {gone.c_str(), "\"" + gone + "\" (XDG_RUNTIME_DIR) is passed over: it is missing"},
      {file.c_str(), "\"" + file + "\" (XDG_RUNTIME_DIR) is passed over: it is not a folder"},
      {under.c_str(), "\"" + under + "\" (XDG_RUNTIME_DIR) is passed over: Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value) {
      setenv("XDG_RUNTIME_DIR", c.value, 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    std::string folder, why;
    ASSERT_EQ(plat::instanceFolder(folder, name.c_str(), &why), 1) << why;
    EXPECT_EQ(folder, "/tmp/" + name + "-" + std::to_string(geteuid()));
    EXPECT_EQ(why, c.why);
    struct stat st;
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    rmdir(folder.c_str());
  }
  EXPECT_FALSE(fs::exists(gone));
}

// A runtime folder whose socket path is as long as a socket address holds or longer: the socket
// is still made in it, served, reached, found held by a second server and removed at the stop.
// The lengths around the address's size: 107 bytes fit with the terminating NUL, 108 and more
// are reached through the folder's descriptor.
TEST_F(Instance, TheHandOverWorksWhateverTheFolderIsLong) {
  const size_t room = sizeof(sockaddr_un::sun_path);
  const size_t below = plat::handoverPath(std::string("/") + plat::kInstanceName).size();
  for (const size_t length : {room - 1, room, room + 1, room + 40}) {
    SCOPED_TRACE("a socket path of " + std::to_string(length) + " bytes");
    std::string deep = runtime_ + "/";
    ASSERT_GT(length - below, deep.size());
    deep += std::string(length - below - deep.size(), 'r');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    std::string folder;
    ASSERT_EQ(plat::instanceFolder(folder), 1);
    ASSERT_EQ(plat::handoverPath(folder).size(), length);
    EXPECT_EQ(plat::handoverSend(folder, "nobody yet"), -1);
    Received got;
    plat::HandoverServer server;
    ASSERT_EQ(plat::handoverStart(server, folder, Received::run, &got), 1) << server.why;
    struct stat st;
    ASSERT_EQ(lstat(plat::handoverPath(folder).c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(plat::handoverSend(folder, "/open a.fits"), 1);
    ASSERT_EQ(got.count(), 1u);
    EXPECT_EQ(got.lines[0], "/open a.fits");
    plat::HandoverServer rival;
    EXPECT_EQ(plat::handoverStart(rival, folder, Received::run, &got), plat::kHandoverHeld);
    plat::handoverStop(server);
    EXPECT_FALSE(fs::exists(plat::handoverPath(folder)));
    EXPECT_EQ(plat::handoverSend(folder, "gone"), -1);
  }
}

TEST_F(Instance, LowestFreeSlotAndCount) {
  plat::Instance a, b, c;
  EXPECT_EQ(plat::instanceAcquire(a), 1);
  EXPECT_EQ(plat::instanceAcquire(b), 2);
  EXPECT_EQ(plat::instanceAcquire(c), 3);
  EXPECT_EQ(plat::instanceCount(a), 3);
  plat::instanceRelease(b);
  EXPECT_EQ(plat::instanceCount(a), 2);
  plat::Instance d;
  EXPECT_EQ(plat::instanceAcquire(d), 2);  // the hole is taken first
  EXPECT_EQ(plat::instanceCount(d), 3);
}

TEST_F(Instance, AllSlotsHeld) {
  std::vector<plat::Instance> all(plat::kInstanceSlots);
  for (int i = 0; i < plat::kInstanceSlots; ++i) ASSERT_EQ(plat::instanceAcquire(all[size_t(i)]), i + 1);
  plat::Instance more;
  EXPECT_EQ(plat::instanceAcquire(more), 0);
  EXPECT_EQ(plat::instanceCount(all[0]), plat::kInstanceSlots);
}

// A first instance in a child process: takes its slot, serves the hand-over, and writes each
// line it is handed to the pipe. It reports its number first.
pid_t startFirstInstance(int& linesFd) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    static int out;
    out = fds[1];
    plat::Instance inst;
    int n = plat::instanceAcquire(inst);
    plat::HandoverServer server;
    std::string folder;
    plat::instanceFolder(folder);
    auto write_line = [](void*, const char* line, size_t) -> int {
      std::string s = std::string(line) + "\n";
      return write(out, s.data(), s.size()) == ssize_t(s.size()) ? 1 : 0;
    };
    int served = plat::handoverStart(server, folder, write_line, nullptr);
    std::string hello = std::to_string(served ? n : -n) + "\n";
    if (write(out, hello.data(), hello.size()) < 0) _exit(2);
    for (;;) pause();
  }
  close(fds[1]);
  linesFd = fds[0];
  return pid;
}

std::string readLine(int fd) {
  std::string s;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') s += c;
  return s;
}

TEST_F(Instance, SecondProcessHandsOverAndAKilledFirstLeavesNothingBehind) {
  int lines = -1;
  pid_t first = startFirstInstance(lines);
  ASSERT_GT(first, 0);
  EXPECT_EQ(readLine(lines), "1");  // it is instance 1 and serving

  plat::Instance me;
  EXPECT_EQ(plat::instanceAcquire(me), 2);
  EXPECT_EQ(plat::instanceCount(me), 2);
  std::string folder;
  ASSERT_EQ(plat::instanceFolder(folder), 1);
  EXPECT_EQ(plat::handoverSend(folder, "/dsp open \"/data/m 31.fits\""), 1);
  EXPECT_EQ(readLine(lines), "/dsp open \"/data/m 31.fits\"");
  // A second server cannot take the live one's socket.
  Received mine;
  plat::HandoverServer rival;
  EXPECT_EQ(plat::handoverStart(rival, folder, Received::run, &mine), plat::kHandoverHeld);

  ASSERT_EQ(kill(first, SIGKILL), 0);
  ASSERT_EQ(waitpid(first, nullptr, 0), first);
  close(lines);
  EXPECT_EQ(plat::instanceCount(me), 1);
  EXPECT_EQ(plat::handoverSend(folder, "/dsp open a.fits"), -1);  // its socket is stale
  plat::instanceRelease(me);
  plat::Instance next;
  EXPECT_EQ(plat::instanceAcquire(next), 1);
  // The stale socket is recovered by the next server.
  plat::HandoverServer server;
  ASSERT_EQ(plat::handoverStart(server, folder, Received::run, &mine), 1);
  EXPECT_EQ(plat::handoverSend(folder, "exit"), 1);
  ASSERT_EQ(mine.count(), 1u);
  EXPECT_EQ(mine.lines[0], "exit");
  plat::handoverStop(server);
  EXPECT_FALSE(fs::exists(plat::handoverPath(folder)));
}

// Sends raw bytes as a peer would, half-closes, and returns the answer byte (-1: none, -2: no
// connection).
int rawExchange(const std::string& path, const std::string& bytes, bool halfClose = true) {
  const int fd = zolktest::socketPeer(path, bytes);
  if (fd < 0) return -2;
  if (halfClose) shutdown(fd, SHUT_WR);
  unsigned char answer;
  ssize_t n = recv(fd, &answer, 1, 0);
  close(fd);
  return n == 1 ? answer : -1;
}

std::string frame(const char tag[4], uint32_t length, const std::string& body) {
  std::string f(tag, 4);
  for (int i = 0; i < 4; ++i) f += char((length >> (8 * i)) & 0xFF);
  return f + body;
}

TEST_F(Instance, ServerRefusesMalformedFrames) {
  std::string folder;
  ASSERT_EQ(plat::instanceFolder(folder), 1);
  Received got;
  plat::HandoverServer server;
  ASSERT_EQ(plat::handoverStart(server, folder, Received::run, &got), 1);
  std::string path = plat::handoverPath(folder);
  const std::string atCap(plat::kHandoverCap - 1, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    int answer;
  };
  const Case cases[] = {
      {"valid", frame("DMC0", 6, std::string("hello\0", 6)), 1},
      {"at the cap", frame("DMC0", plat::kHandoverCap, atCap + '\0'), 1},
      {"another tag", frame("DMC1", 6, std::string("hello\0", 6)), 0},
      {"tag case", frame("dmc0", 6, std::string("hello\0", 6)), 0},
      {"length beyond the bytes", frame("DMC0", 10, std::string("hello\0", 6)), 0},
      {"bytes beyond the length", frame("DMC0", 6, std::string("hello\0more", 10)), 0},
      {"no NUL at the end", frame("DMC0", 5, "hello"), 0},
      {"NUL inside", frame("DMC0", 6, std::string("he\0lo\0", 6)), 0},
      {"empty text", frame("DMC0", 1, std::string("\0", 1)), 0},
      {"zero length", frame("DMC0", 0, ""), 0},
      {"over the cap", frame("DMC0", plat::kHandoverCap + 1, atCap + "x" + '\0'), 0},
      {"huge length", frame("DMC0", 0xFFFFFFFFu, "x"), 0},
      {"short header", std::string("DMC0\x06\x00", 6), 0},
      // Words: a NUL, then each word with its NUL.
      {"words", frame("DMC0", 10, std::string("\0it's\0a b\0", 10)), 1},
      {"words without their last NUL", frame("DMC0", 9, std::string("\0it's\0a b", 9)), 0},
      {"the words' mark alone", frame("DMC0", 1, std::string("\0", 1)), 0},
      {"words beyond the length", frame("DMC0", 7, std::string("\0it's\0a b\0", 10)), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(rawExchange(path, c.bytes), c.answer) << c.what;
  ASSERT_EQ(got.count(), 3u);  // only the three good frames were run
  EXPECT_EQ(got.lines[0], "hello");
  EXPECT_EQ(got.lines[1], atCap);
  EXPECT_EQ(got.lines[2], std::string("\0it's\0a b", 9));

  // A peer that goes silent is given up after the time-out, and the next one is served.
  EXPECT_EQ(rawExchange(path, "DMC0", false), 0);
  EXPECT_EQ(plat::handoverSend(folder, "next"), 1);
  // The callback's refusal reaches the sender.
  got.answer = 0;
  EXPECT_EQ(plat::handoverSend(folder, "refused"), 0);
  EXPECT_EQ(got.count(), 5u);
}

// The answer byte a peer got within the bound, -1 when the server closed without one, -2 when
// none came.
int answerOf(int fd, int ms) {
  struct pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, ms) != 1) return -2;
  unsigned char a;
  return recv(fd, &a, 1, 0) == 1 ? a : -1;
}

TEST_F(Instance, IdlePeersHoldUpNoSender) {
  std::string folder;
  ASSERT_EQ(plat::instanceFolder(folder), 1);
  Received got;
  plat::HandoverServer server;
  ASSERT_EQ(plat::handoverStart(server, folder, Received::run, &got), 1);
  const std::string path = plat::handoverPath(folder);

  // Forty peers that connect and say nothing, and one stopped half-way through a head. Each
  // may keep its connection for the frame's whole time-out; a sender must not wait behind
  // them. The bound below is several seconds, only so that a server which serves peers one
  // after another (forty time-outs) shows as a failure rather than as a hang.
  constexpr int kReplyBoundMs = 5000;
  std::vector<int> idle;
  for (int i = 0; i < 40; ++i) idle.push_back(zolktest::socketPeer(path));
  idle.push_back(zolktest::socketPeer(path, std::string("DMC0\x10", 5)));
  for (int fd : idle) ASSERT_GE(fd, 0);
  EXPECT_EQ(plat::handoverSend(folder, "through", kReplyBoundMs), 1);
  EXPECT_EQ(got.count(), 1u);

  // More idle peers than the server reads at once: the ones that waited longest make room,
  // and a sender is still answered.
  for (int i = 0; i < plat::kHandoverPeers; ++i) idle.push_back(zolktest::socketPeer(path));
  EXPECT_EQ(plat::handoverSend(folder, "still through", kReplyBoundMs), 1);
  ASSERT_EQ(got.count(), 2u);
  EXPECT_EQ(got.lines[1], "still through");

  // Every idle peer is refused in the end (made room for, or out of time), none is run.
  for (int fd : idle) {
    EXPECT_EQ(answerOf(fd, 4 * plat::kHandoverTimeoutMs), 0);
    close(fd);
  }
  EXPECT_EQ(got.count(), 2u);
}

TEST_F(Instance, ClientRefusesWhatItMustNotSend) {
  std::string folder;
  ASSERT_EQ(plat::instanceFolder(folder), 1);
  EXPECT_EQ(plat::handoverSend(folder, "anything"), -1);  // nobody serves
  Received got;
  plat::HandoverServer server;
  ASSERT_EQ(plat::handoverStart(server, folder, Received::run, &got), 1);
  EXPECT_EQ(plat::handoverSend(folder, ""), 0);
  EXPECT_EQ(plat::handoverSend(folder, nullptr), 0);
  std::string big(plat::kHandoverCap, 'y');  // with its NUL one byte over
  EXPECT_EQ(plat::handoverSend(folder, big.c_str()), 0);
  big.pop_back();
  EXPECT_EQ(plat::handoverSend(folder, big.c_str()), 1);
  EXPECT_EQ(got.count(), 1u);
  // Words: none, one without its NUL, or more than the cap with the mark are not sent.
  EXPECT_EQ(plat::handoverSendFrame(folder, plat::handoverFrameWords("")), 0);
  EXPECT_EQ(plat::handoverSendFrame(folder, plat::handoverFrameWords("a")), 0);
  std::string words(plat::kHandoverCap - 1, 'w');
  words.back() = '\0';  // with the mark: the cap
  EXPECT_EQ(plat::handoverSendFrame(folder, plat::handoverFrameWords(words + std::string(1, '\0'))), 0);
  EXPECT_EQ(plat::handoverSendFrame(folder, plat::handoverFrameWords(words)), 1);
  EXPECT_EQ(got.count(), 2u);
}

// The sender runs as another user, through the system Python: the server must refuse it
// even though the socket lets it connect.
TEST_F(Instance, ServerRefusesAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a sender as nobody";
  zolktest::TempDir openDir;
  const std::string open = openDir.path();
  ASSERT_FALSE(open.empty());
  ASSERT_EQ(chmod(open.c_str(), 0711), 0);
  Received got;
  plat::HandoverServer server;
  ASSERT_EQ(plat::handoverStart(server, open, Received::run, &got), 1);
  std::string path = plat::handoverPath(open);
  ASSERT_EQ(chmod(path.c_str(), 0777), 0);

  // The sender runs as another user too: it gets its own readable copy of the script.
  const std::string script = open + "/handover_send.py";
  std::error_code ec;
  ASSERT_TRUE(std::filesystem::copy_file(std::string(ZOLK_SOURCE_DIR) + "/tests/plat/handover_send.py", script, ec));
  chmod(script.c_str(), 0644);
  auto run = [&](const std::string& prefix, const std::string& what) {
    return zolktest::runCapture(prefix + ZOLK_PYTHON + " " + script + " " + path + " " + what + " 2>&1");
  };
  const std::string nobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
  // A line, and a process's words whose quotes no reader splits: the same check for both.
  for (const std::string what : {"'/dsp open x.fits'", "--words /open \"it's.fits\" 'say \"hi\".fits'"}) {
    SCOPED_TRACE(what);
    const size_t before = got.count();
    EXPECT_EQ(run("", what), "1\n");  // the same frame from this user is taken
    EXPECT_EQ(run(nobody, what), "0\n");
    EXPECT_EQ(got.count(), before + 1);
  }
  ASSERT_EQ(got.count(), 2u);
  EXPECT_EQ(got.lines[0], "/dsp open x.fits");
  EXPECT_EQ(got.lines[1], std::string("\0/open\0it's.fits\0say \"hi\".fits", 30));
  plat::handoverStop(server);
}

}  // namespace
