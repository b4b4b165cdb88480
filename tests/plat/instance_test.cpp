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
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plat/instance.h"
#include "support_run.h"
#include "support_tmpdir.h"
#include "support_users.h"

namespace {

namespace fs = std::filesystem;

// Variables of the process's environment, given back as they were when it goes.
class EnvKept {
 public:
  explicit EnvKept(std::vector<std::string> names) {
    for (std::string& n : names) {
      const char* v = std::getenv(n.c_str());
      kept_.push_back({std::move(n), v ? std::optional<std::string>(v) : std::nullopt});
    }
  }
  ~EnvKept() {
    for (const auto& [name, value] : kept_) value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

void setOrUnset(const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); }

std::string hostName() {
  char host[256] = {};
  return gethostname(host, sizeof host - 1) == 0 ? host : "";
}

// Each test gets its own runtime folder through XDG_RUNTIME_DIR, and its own home, where the
// cache folder takes the instances in when that one can't.
class Instance : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    runtime_ = tmp_.path();
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    folder_ = runtime_ + "/" + plat::kInstanceName;
    home_ = runtime_ + "/home";
    ASSERT_EQ(mkdir(home_.c_str(), 0700), 0);
    setenv("HOME", home_.c_str(), 1);
    unsetenv("XDG_CACHE_HOME");
    cached_ = home_ + "/.cache/zolk32/" + plat::kInstanceName + "-" + hostName();
  }
  EnvKept env_{{"XDG_RUNTIME_DIR", "HOME", "XDG_CACHE_HOME", "DISPLAY", "WAYLAND_DISPLAY"}};
  zolktest::TempDir tmp_;
  std::string runtime_, folder_, home_, cached_;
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

// Puts something at a name as another account could have: a folder open to others, a link to a
// private folder, a file.
void take(const std::string& path, const std::string& how, const std::string& elsewhere) {
  if (how == "open to others") {
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    ASSERT_EQ(chmod(path.c_str(), 0750), 0);
  } else if (how == "a link") {
    ASSERT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0);
  } else {
    std::ofstream(path) << "taken";
  }
}

// The folder is made 0700 and found again. A name taken otherwise (open to others, a link, a
// file) is neither used nor repaired: the cache folder is, and the start is told what was passed
// over. With both names taken none is had, and the reason says so.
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
  ASSERT_EQ(rmdir(folder.c_str()), 0);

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
  for (const Taken& c : cases) {
    SCOPED_TRACE(c.what);
    take(folder_, c.what, elsewhere);
    plat::Instance inst;
    EXPECT_EQ(plat::instanceAcquire(inst), 1);
    EXPECT_EQ(inst.folder, cached_);
    EXPECT_EQ(inst.why, "\"" + folder_ + "\" is passed over: " + c.said);
    struct stat taken;
    ASSERT_EQ(lstat(folder_.c_str(), &taken), 0);
    if (std::string(c.what) == "open to others") {
      EXPECT_EQ(taken.st_mode & 0777, 0750u);  // never repaired
    }
    EXPECT_TRUE(fs::is_empty(elsewhere));
    plat::instanceRelease(inst);
    fs::remove_all(cached_);
    ASSERT_EQ(remove(folder_.c_str()), 0);
  }

  // Both names taken.
  take(folder_, "a file", elsewhere);
  take(cached_, "a link", elsewhere);
  EXPECT_EQ(plat::instanceFolder(folder, plat::kInstanceName, &why), 0);
  EXPECT_EQ(why, "no runtime folder of this user's own: \"" + folder_ + "\" is passed over: it is not a folder; \"" +
                     cached_ + "\" is passed over: it is not a folder");
  plat::Instance inst;
  EXPECT_EQ(plat::instanceAcquire(inst), 0);
  EXPECT_EQ(inst.why, why);
  EXPECT_EQ(plat::instanceCount(inst), 0);
}

// Instances meet per display: a start on one screen never reaches a window on another, and
// every spelling of one local display is that display.
TEST_F(Instance, EachDisplayHasAFolderOfItsOwn) {
  struct Env {
    const char* x;
    const char* wayland;
    std::string folder;
  };
  const Env cases[] = {
      {":7", nullptr, "@:7"},
      {":7.0", nullptr, "@:7"},  // one display, whatever the screen
      {"unix:7", nullptr, "@:7"},
      {"unix:7.1", nullptr, "@:7"},
      {"unix/:7", nullptr, "@:7"},
      {":07", nullptr, "@:7"},
      {":0", nullptr, "@:0"},
      {":8", "wayland-0", "@:8"},
      {"localhost:7", nullptr, "@localhost:7"},  // over TCP: another way in, kept apart
      {"otherhost:7.0", nullptr, "@otherhost:7"},
      {"host/unix:3.1", nullptr, "@host_unix:3"},
      {nullptr, "wayland-1", "@wayland-1"},
      {nullptr, nullptr, ""},
  };
  for (const Env& c : cases) {
    setOrUnset("DISPLAY", c.x);
    setOrUnset("WAYLAND_DISPLAY", c.wayland);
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
  setenv("DISPLAY", "unix:7.0", 1);
  plat::Instance same;
  EXPECT_EQ(plat::instanceAcquire(same), 2);
}

// XDG_RUNTIME_DIR unset, not a full path, naming no folder (a session that never made it, or
// took it away) or one another account may write in: instances meet in the user's cache folder
// (XDG_CACHE_HOME when it is a full path, else ~/.cache), made for this user alone, and a value
// passed over says why.
TEST_F(Instance, FallbackFolderWithoutRuntimeDir) {
  const std::string gone = runtime_ + "/gone", file = runtime_ + "/file", under = file + "/under";
  const std::string shared = runtime_ + "/shared", cache = runtime_ + "/cache";
  std::ofstream(file) << "not a folder";
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string xdgCache = cache + "/zolk32/" + plat::kInstanceName + "-" + hostName();
  struct Case {
    const char* value;
    const char* cacheHome;  // XDG_CACHE_HOME
    std::string why;
    std::string folder;
  };
  const Case cases[] = {
      {nullptr, nullptr, "", cached_},
      {"relative/dir", nullptr, "", cached_},
      {"", "relative/cache", "", cached_},
      {gone.c_str(), nullptr, "\"" + gone + "\" (XDG_RUNTIME_DIR) is passed over: it is missing", cached_},
      {file.c_str(), nullptr, "\"" + file + "\" (XDG_RUNTIME_DIR) is passed over: it is not a folder", cached_},
      {under.c_str(), nullptr, "\"" + under + "\" (XDG_RUNTIME_DIR) is passed over: Not a directory", cached_},
      {shared.c_str(), nullptr, "\"" + shared + "\" (XDG_RUNTIME_DIR) is passed over: others may write in it",
       cached_},
      {nullptr, cache.c_str(), "", xdgCache},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    setOrUnset("XDG_RUNTIME_DIR", c.value);
    setOrUnset("XDG_CACHE_HOME", c.cacheHome);
    std::string folder, why;
    ASSERT_EQ(plat::instanceFolder(folder, plat::kInstanceName, &why), 1) << why;
    EXPECT_EQ(folder, c.folder);
    EXPECT_EQ(why, c.why);
    for (const std::string& made : {folder, fs::path(folder).parent_path().string()}) {
      struct stat st;
      ASSERT_EQ(lstat(made.c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode)) << made;
      EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    fs::remove_all(fs::path(folder).parent_path());
  }
  EXPECT_FALSE(fs::exists(gone));
  std::error_code ec;
  EXPECT_TRUE(fs::is_empty(shared, ec)) << ec.message();
}

// Where the home folder can't take the runtime folder either, single instance is off and the
// reason says why in one line.
TEST_F(Instance, WithoutAHomeFolderToUseNoFolderIsHad) {
  unsetenv("XDG_RUNTIME_DIR");
  const std::string file = runtime_ + "/file";
  std::ofstream(file) << "not a folder";
  const std::string ownCache = home_ + "/.cache/zolk32";
  struct Case {
    const char* what;
    const char* home;
    bool openCache;  // the program's folder in the cache made open to others first
    std::string why;
  };
  const Case cases[] = {
      {"no HOME", nullptr, false, "no cache folder: neither XDG_CACHE_HOME nor HOME is a full path"},
      {"HOME not a full path", "home", false, "no cache folder: neither XDG_CACHE_HOME nor HOME is a full path"},
      {"HOME a file", file.c_str(), false, "\"" + file + "/.cache\" can`t be made: Not a directory"},
      {"the program's cache folder open to others", home_.c_str(), true,
       "\"" + ownCache + "\" is passed over: others may write in it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setOrUnset("HOME", c.home);
    if (c.openCache) {
      ASSERT_EQ(mkdir((home_ + "/.cache").c_str(), 0700), 0);
      ASSERT_EQ(mkdir(ownCache.c_str(), 0777), 0);
      ASSERT_EQ(chmod(ownCache.c_str(), 0777), 0);
    }
    std::string folder, why;
    EXPECT_EQ(plat::instanceFolder(folder, plat::kInstanceName, &why), 0);
    EXPECT_EQ(why, "no runtime folder of this user's own: " + c.why);
    EXPECT_EQ(why.find('\n'), std::string::npos);
  }
  EXPECT_TRUE(fs::is_empty(ownCache));
}

// The runtime folder is opened by one checked function wherever it is used: one that another
// user owns, that others may use, or that is a link or a file is refused by the slots, the
// server and the sender alike, and nothing is made in it.
TEST_F(Instance, AFolderThatIsNotSafeIsRefusedWhereverItIsOpened) {
  zolktest::OtherUser other;
  std::string skip;
  const bool haveOther = zolktest::otherUser(&other, &skip, "a runtime folder of another user");
  const std::string elsewhere = runtime_ + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  struct Case {
    const char* what;
    std::string said;
  };
  const Case cases[] = {
      {"another user's", haveOther ? "it is user " + std::string(zolktest::kOtherUser) + "'s" : ""},
      {"open to others", "others may use it"},
      {"a link", "it is not a folder"},
      {"a file", "it is not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.said.empty()) continue;
    if (std::string(c.what) == "another user's") {
      ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
      ASSERT_EQ(chown(folder_.c_str(), other.uid, other.gid), 0);
    } else {
      take(folder_, c.what, elsewhere);
    }
    std::string why;
    errno = 0;
    EXPECT_EQ(plat::instanceFolderOpen(folder_, &why), -1);
    EXPECT_EQ(why, c.said);
    Received got;
    plat::HandoverServer server;
    EXPECT_EQ(plat::handoverStart(server, folder_, Received::run, &got), 0);
    EXPECT_EQ(server.why, "\"" + folder_ + "\" can`t be opened: " + c.said);
    EXPECT_NE(plat::handoverSend(folder_, "/open a.fits"), 1);
    plat::Instance inst;
    EXPECT_EQ(plat::instanceAcquire(inst), 1);
    EXPECT_EQ(inst.folder, cached_);
    EXPECT_TRUE(fs::is_empty(elsewhere));
    if (fs::is_directory(fs::symlink_status(folder_))) {
      EXPECT_TRUE(fs::is_empty(folder_));
    }
    plat::instanceRelease(inst);
    fs::remove_all(folder_);
  }
  if (!haveOther) GTEST_SKIP() << skip;
}

// The folder's guard lock is taken only in a regular file of this user's own, never through a
// link or in a FIFO or folder at its name: the slots and the server both refuse such a name, and
// take the lock once it is a file again.
TEST_F(Instance, TheGuardLockIsTakenOnlyInTheUsersOwnFile) {
  std::string folder;
  ASSERT_EQ(plat::instanceFolder(folder), 1);
  const std::string lock = folder + "/lock", elsewhere = runtime_ + "/elsewhere";
  std::ofstream(elsewhere) << "kept";
  struct Case {
    const char* what;
    int (*make)(const std::string& lock, const std::string& elsewhere);
  };
  const Case cases[] = {
      {"a link", [](const std::string& l, const std::string& e) { return symlink(e.c_str(), l.c_str()); }},
      {"a FIFO", [](const std::string& l, const std::string&) { return mkfifo(l.c_str(), 0600); }},
      {"a folder", [](const std::string& l, const std::string&) { return mkdir(l.c_str(), 0700); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.make(lock, elsewhere), 0);
    plat::Instance inst;
    EXPECT_EQ(plat::instanceAcquire(inst), 0);
    EXPECT_EQ(inst.why.rfind("\"" + folder + "\" can`t be locked: ", 0), 0u) << inst.why;
    Received got;
    plat::HandoverServer server;
    EXPECT_EQ(plat::handoverStart(server, folder, Received::run, &got), 0);
    EXPECT_EQ(server.why.rfind("\"" + folder + "\" can`t be locked: ", 0), 0u) << server.why;
    fs::remove(lock);
  }
  std::string kept;
  std::getline(std::ifstream(elsewhere), kept);
  EXPECT_EQ(kept, "kept");
  plat::Instance inst;
  EXPECT_EQ(plat::instanceAcquire(inst), 1);
  struct stat st;
  ASSERT_EQ(lstat(lock.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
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
  Received got;
  plat::HandoverServer server;
  ASSERT_EQ(plat::handoverStart(server, open, Received::run, &got), 1);
  // Opened afterwards: a server never starts in a folder others may use.
  ASSERT_EQ(chmod(open.c_str(), 0711), 0);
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
