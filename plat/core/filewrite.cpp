#include "plat/core/filewrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace plat {

namespace {

// Temporary names beside a target: "." NAME ".zod" XXXXXX ".tmp", within the longest name.
constexpr const char* kTempMark = ".zod";
constexpr size_t kTempRandom = 6;
constexpr const char* kTempSuffix = ".tmp";
constexpr const char* kBackupSuffix = ".bak";
// Fresh names tried before a folder full of look-alikes is given up on.
constexpr int kNameTries = 100;
// A temporary that a sweep took between its making and its lock is made again, this often.
constexpr int kLockTries = 3;
// A backup copied (where links are refused) moves in pieces of this size.
constexpr size_t kBackupPiece = 1 << 20;

constexpr char kAlnum[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// A descriptor that closes itself.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset(int f = -1) {
    if (fd >= 0) close(fd);
    fd = f;
  }
  int release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

void noHook(const char*, const char*) {}
std::atomic<FileTempHook> gTempHook{noHook};

int dupOf(int fd) {
  if (fd < 0) return -EBADF;
  const int d = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  return d >= 0 ? d : -errno;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string joined(const std::string& done, const std::string& name) {
  if (done.empty()) return name;
  return done.back() == '/' ? done + name : done + "/" + name;
}

std::string folderOrHere(const std::string& done) { return done.empty() ? std::string(".") : done; }

// The folder above a prefix that holds no link: its last name taken off.
std::string above(const std::string& done) {
  if (done == "/") return done;
  const size_t slash = done.rfind('/');
  const std::string last = slash == std::string::npos ? done : done.substr(slash + 1);
  // A relative path that climbs above its start keeps climbing.
  if (done.empty() || last == "..") return joined(done, "..");
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : done.substr(0, slash);
}

int openFolder(int at, const char* name) {
  int fd;
  do {
    fd = openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd >= 0 ? fd : -errno;
}

// The outcome of a walk: the folder reached, its path, and the last name (empty when the path
// ends at a folder).
struct Walked {
  Fd dir;
  std::string done;
  std::string name;
};

enum class Last { kFollow, kAsIs, kFolder };

// Walks `rest` from the folder `from` (path `done`) name by name through descriptors, following
// links by the guard of shared folders. kFollow and kAsIs end at a last name (followed or not),
// which need not exist; kFolder ends at a folder.
int walk(int from, std::string done, std::string rest, Last last, Walked* out, FileLinkRefusal* refused) {
  Fd cur(from);
  size_t at = 0;
  int links = 0;
  // The walk ends at a last name in the folder reached.
  const auto end = [&](const std::string& name) {
    out->dir.reset(cur.release());
    out->done = done;
    out->name = name;
    return 0;
  };
  for (;;) {
    while (at < rest.size() && rest[at] == '/') ++at;
    if (at >= rest.size()) break;
    size_t stop = rest.find('/', at);
    if (stop == std::string::npos) stop = rest.size();
    const std::string name = rest.substr(at, stop - at);
    at = stop;
    size_t after = at;
    while (after < rest.size() && rest[after] == '/') ++after;
    const bool isLast = after >= rest.size();
    const bool slashAfter = stop < rest.size();  // "name/": only a folder may follow
    if (name == ".") continue;
    if (name == "..") {
      const int up = openFolder(cur.fd, "..");
      if (up < 0) return up;
      cur.reset(up);
      done = above(done);
      continue;
    }
    int fd;
    do {
      fd = openat(cur.fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      const int e = errno;
      // Only the last name may be missing: the write makes it; "name/" would be a folder.
      if (e == ENOENT && isLast && last != Last::kFolder) return slashAfter ? -EISDIR : end(name);
      return -e;
    }
    Fd held(fd);
    struct stat st;
    if (fstat(held.fd, &st) != 0) return -errno;
    const bool isLink = S_ISLNK(st.st_mode);
    if (isLast && last == Last::kAsIs && !slashAfter) return end(name);
    if (!isLink) {
      if (S_ISDIR(st.st_mode)) {
        if (isLast && last != Last::kFolder) {
          // "name/" asks for a folder, which is never written; a folder at the name is refused
          // where the file would take its place, after what goes beside it.
          return slashAfter ? -EISDIR : end(name);
        }
        cur.reset(held.release());
        done = joined(done, name);
        continue;
      }
      if (!isLast || slashAfter || last == Last::kFolder) return -ENOTDIR;
      return end(name);
    }
    if (++links > kFileLinksMax) return -ELOOP;
    struct stat folder;
    if (fstat(cur.fd, &folder) != 0) return -errno;
    const bool shared = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    if (shared && st.st_uid != geteuid() && st.st_uid != folder.st_uid) {
      if (refused) {
        refused->link = joined(done, name);
        refused->linkOwner = static_cast<uint32_t>(st.st_uid);
        refused->folder = folderOrHere(done);
        refused->folderOwner = static_cast<uint32_t>(folder.st_uid);
      }
      return kFileLinkRefused;
    }
    // The very link looked at: read through its own descriptor.
    char to[PATH_MAX];
    const ssize_t n = readlinkat(held.fd, "", to, sizeof to);
    if (n < 0) return -errno;
    if (n == 0) return -ENOENT;  // as the system takes an empty link
    if (static_cast<size_t>(n) >= sizeof to) return -ENAMETOOLONG;
    // What the link holds takes its place in what is left of the path.
    rest = std::string(to, static_cast<size_t>(n)) + rest.substr(at);
    at = 0;
    if (to[0] == '/') {
      const int root = openFolder(AT_FDCWD, "/");
      if (root < 0) return root;
      cur.reset(root);
      done = "/";
    }
  }
  // The path ends at a folder.
  if (last != Last::kFolder) return -EISDIR;
  out->dir.reset(cur.release());
  out->done = done;
  out->name.clear();
  return 0;
}

int startFolder(const char* path) { return openFolder(AT_FDCWD, path[0] == '/' ? "/" : "."); }

int fillRandom(char* out, size_t n) {
  unsigned char bytes[16];
  if (n > sizeof bytes) return -EINVAL;
  size_t got = 0;
  while (got < n) {
    const ssize_t r = getrandom(bytes + got, n - got, GRND_NONBLOCK);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<size_t>(r);
  }
  if (got < n) {
    // No entropy yet (early boot): the names need only be unlikely, O_EXCL keeps them unique.
    static std::atomic<unsigned> counter{0};
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    unsigned long long v = static_cast<unsigned long long>(ts.tv_nsec) ^ (static_cast<unsigned long long>(getpid()) << 20) ^
                           (static_cast<unsigned long long>(counter.fetch_add(1)) * 0x9E3779B97F4A7C15ull);
    for (size_t i = got; i < n; ++i, v = v * 6364136223846793005ull + 1442695040888963407ull)
      bytes[i] = static_cast<unsigned char>(v >> 33);
  }
  for (size_t i = 0; i < n; ++i) out[i] = kAlnum[bytes[i] % (sizeof kAlnum - 1)];
  return 0;
}

// A new file prefix XXXXXX suffix in the folder: never an old name or a link.
int createIn(int dir, const std::string& prefix, const char* suffix, std::string* name) {
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    char random[kTempRandom];
    fillRandom(random, sizeof random);
    std::string n = prefix + std::string(random, sizeof random) + suffix;
    if (n.size() > NAME_MAX) return -ENAMETOOLONG;
    int fd;
    do {
      fd = openat(dir, n.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      *name = std::move(n);
      return fd;
    }
    if (errno != EEXIST) return -errno;
  }
  return -EEXIST;
}

// The one rule for removing a file this process made: only while the name still holds it.
int removeIfHolds(int dir, const std::string& name, const struct stat& made) {
  struct stat now;
  if (fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return -errno;
  if (!sameFile(now, made)) return -ESTALE;
  return unlinkat(dir, name.c_str(), 0) == 0 ? 0 : -errno;
}

void syncFolder(int dir) {
  // A folder this user may only enter and write can't be opened to flush: its rename stands.
  const int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool isTempName(const char* n) {
  const size_t len = std::strlen(n), mark = std::strlen(kTempMark), suffix = std::strlen(kTempSuffix);
  const size_t tail = kTempRandom + suffix;
  if (len < 2 + mark + tail || n[0] != '.' || std::strncmp(n + len - tail - mark, kTempMark, mark) != 0 ||
      std::strcmp(n + len - suffix, kTempSuffix) != 0)
    return false;
  for (size_t i = 0; i < kTempRandom; ++i)
    if (!std::strchr(kAlnum, n[len - tail + i]) || !n[len - tail + i]) return false;
  return true;
}

// The name itself opened for reading, never through a link and never waiting on a FIFO: a
// descriptor still non-blocking, or a negative errno.
int openNameRead(int dir, const std::string& name) {
  int fd;
  do {
    fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd >= 0 ? fd : -errno;
}

// Copies the open file into the temporary; 0 or a negative errno.
int copyInto(int in, int out) {
  std::vector<char> buf(kBackupPiece);
  uint64_t pos = 0;
  for (;;) {
    const int64_t got = fileRead(in, buf.data(), buf.size(), pos);
    if (got < 0) return static_cast<int>(got);
    if (got == 0) break;
    errno = 0;
    const int64_t put = fileWrite(out, buf.data(), static_cast<uint64_t>(got), pos);
    if (put != got) return put < 0 ? static_cast<int>(put) : -(errno ? errno : EIO);
    pos += static_cast<uint64_t>(got);
  }
  return fileSync(out);
}

// Keeps the old file under NAME.bak: the name itself hard-linked under a fresh name, or, where
// links are refused, copied when it is this user's own; then renamed over an old backup, which
// stays until the new one is complete. A kFileBackup* code, or a negative errno.
int makeBackup(const WriteTarget& target) {
  const std::string& name = target.name();
  const std::string bak = name + kBackupSuffix;
  // The save goes on without it: a name of 252 to 255 bytes has no ".bak" name.
  if (bak.size() > NAME_MAX) return kFileBackupNameTooLong;
  const int dir = target.folder();
  const int fd = openNameRead(dir, name);
  if (fd < 0) return fd == -ELOOP ? kFileBackupNotAFile : fd;
  Fd old(fd);
  struct stat st;
  if (fstat(old.fd, &st) != 0) return -errno;
  if (!S_ISREG(st.st_mode)) return kFileBackupNotAFile;

  std::string made;
  const std::string prefix = fileTempPrefix(name);
  for (int attempt = 0; attempt < kNameTries && made.empty(); ++attempt) {
    char random[kTempRandom];
    fillRandom(random, sizeof random);
    const std::string n = prefix + std::string(random, sizeof random) + kTempSuffix;
    // The name itself, never what a link there points to (linkat does not follow).
    if (linkat(dir, name.c_str(), dir, n.c_str(), 0) != 0) {
      if (errno == EEXIST) continue;
      break;
    }
    struct stat linked;
    if (fstatat(dir, n.c_str(), &linked, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(linked, st)) {
      made = n;
    } else {
      // The name changed between the open and the link: this is not the file checked.
      if (fstatat(dir, n.c_str(), &linked, AT_SYMLINK_NOFOLLOW) == 0) removeIfHolds(dir, n, linked);
      break;
    }
  }
  FileTemp copy;
  if (made.empty()) {
    // A copy of another account's file would be this user's, mode and all: never made.
    if (st.st_uid != geteuid()) return -EPERM;
    const int r = copy.make(target, false);
    if (r < 0) return r;
    const int c = copyInto(old.fd, copy.fd());
    if (c < 0) return c;
    if (fchmod(copy.fd(), st.st_mode & 0777) != 0) return -errno;
    made = copy.name();
  }
  if (renameat(dir, made.c_str(), dir, bak.c_str()) != 0) {
    const int e = errno;
    if (made != copy.name()) removeIfHolds(dir, made, st);
    return -e;
  }
  copy.keep();
  return kFileBackupMade;
}

}  // namespace

unsigned fileUmask() {
  static const unsigned mask = [] {
    FILE* f = std::fopen("/proc/self/status", "re");
    unsigned m = 077;
    if (!f) return m;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned v = 0;
      if (std::sscanf(line, "Umask: %o", &v) == 1) {
        m = v & 0777;
        break;
      }
    }
    std::fclose(f);
    return m;
  }();
  return mask;
}

unsigned fileNewMode() { return 0666 & ~fileUmask(); }

WriteTarget::WriteTarget(WriteTarget&& other) noexcept { *this = std::move(other); }

WriteTarget& WriteTarget::operator=(WriteTarget&& other) noexcept {
  if (this != &other) {
    if (dir_ >= 0) close(dir_);
    dir_ = other.dir_;
    other.dir_ = -1;
    result_ = other.result_;
    other.result_ = -EINVAL;
    asked_ = std::move(other.asked_);
    done_ = std::move(other.done_);
    name_ = std::move(other.name_);
    refused_ = std::move(other.refused_);
  }
  return *this;
}

WriteTarget::~WriteTarget() {
  if (dir_ >= 0) close(dir_);
}

int WriteTarget::start(const char* path, bool followLast) {
  if (dir_ >= 0) close(dir_);
  dir_ = -1;
  refused_ = FileLinkRefusal{};
  name_.clear();
  done_.clear();
  asked_ = path ? path : "";
  if (!path) return result_ = -EINVAL;
  if (!*path) return result_ = -ENOENT;
  const int from = startFolder(path);
  if (from < 0) return result_ = from;
  Walked w;
  int r = walk(from, path[0] == '/' ? "/" : "", path, followLast ? Last::kFollow : Last::kAsIs, &w, &refused_);
  if (r == 0 && joined(w.done, w.name).size() >= PATH_MAX) r = -ENAMETOOLONG;
  if (r != 0) return result_ = r;
  dir_ = w.dir.release();
  done_ = std::move(w.done);
  name_ = std::move(w.name);
  return result_ = 0;
}

int WriteTarget::resolve(const char* path) { return start(path, true); }

int WriteTarget::resolveName(const char* path) { return start(path, false); }

int WriteTarget::beside(const WriteTarget& of, const std::string& name, bool follow) {
  if (dir_ >= 0) close(dir_);
  dir_ = -1;
  refused_ = FileLinkRefusal{};
  asked_ = joined(of.done_, name);
  name_.clear();
  done_.clear();
  if (!of.ok()) return result_ = of.result();
  if (name.empty() || name.find('/') != std::string::npos) return result_ = -EINVAL;
  const int from = dupOf(of.dir_);
  if (from < 0) return result_ = from;
  Walked w;
  const int r = walk(from, of.done_, name, follow ? Last::kFollow : Last::kAsIs, &w, &refused_);
  if (r != 0) return result_ = r;
  dir_ = w.dir.release();
  done_ = std::move(w.done);
  name_ = std::move(w.name);
  return result_ = 0;
}

std::string WriteTarget::path() const { return joined(done_, name_); }

std::string WriteTarget::folderPath() const { return folderOrHere(done_); }

int WriteTarget::look(struct stat* st) const {
  if (dir_ < 0) return ok() ? -EBADF : result_;
  return fstatat(dir_, name_.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

int WriteTarget::identity(FileId* id) const {
  struct stat st;
  if (const int r = look(&st); r != 0) return r;
  id->dev = static_cast<uint64_t>(st.st_dev);
  id->ino = static_cast<uint64_t>(st.st_ino);
  return 0;
}

int WriteTarget::openRead() const {
  if (dir_ < 0) return ok() ? -EBADF : result_;
  const int fd = openNameRead(dir_, name_);
  if (fd < 0) return fd == -ENXIO ? kFileNotRegular : fd;
  return fileKeepRegular(fd);
}

int fileKeepRegular(int fd, struct stat* st) {
  struct stat own;
  struct stat& got = st ? *st : own;
  if (fstat(fd, &got) != 0 || !S_ISREG(got.st_mode)) {
    close(fd);
    return kFileNotRegular;
  }
  const int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

int fileWriteTarget(const char* path, std::string* out, FileLinkRefusal* refused) {
  if (!path || !out) return -EINVAL;
  WriteTarget t;
  const int r = t.resolve(path);
  if (refused && r == kFileLinkRefused) *refused = t.refusal();
  if (r == 0) *out = t.path();
  return r;
}

std::string fileTempPrefix(const std::string& target) {
  std::string name = target;
  const size_t fixed = 1 + std::strlen(kTempMark) + kTempRandom + std::strlen(kTempSuffix);
  if (name.size() + fixed > NAME_MAX) {
    name.resize(NAME_MAX - fixed);
    // Not in the middle of a UTF-8 character: the name stays readable.
    size_t cut = name.size();
    while (cut > 0 && (static_cast<unsigned char>(name[cut - 1]) & 0xC0) == 0x80) --cut;
    if (cut > 0 && (static_cast<unsigned char>(name[cut - 1]) & 0x80)) name.resize(cut - 1);
  }
  return "." + name + kTempMark;
}

int fileTempSweep(const WriteTarget& target) {
  if (!target.ok()) return 0;
  // Every name of the pattern in the folder, whatever target it was for: a killed save of
  // another file leaves its temporary too, and nothing else would ever remove it.
  const int listing = openat(target.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return 0;
  DIR* dir = fdopendir(listing);
  if (!dir) {
    close(listing);
    return 0;
  }
  const int dfd = target.folder();
  int removed = 0;
  while (const dirent* e = readdir(dir)) {
    const char* n = e->d_name;
    if (!isTempName(n)) continue;
    // Only a regular file of ours is opened at all; a link is never followed.
    struct stat before;
    if (fstatat(dfd, n, &before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(before.st_mode) || before.st_uid != geteuid())
      continue;
    const int fd = openat(dfd, n, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held;
    // A running save holds its file locked; a killed one holds nothing.
    if (fstat(fd, &held) == 0 && sameFile(held, before) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        removeIfHolds(dfd, n, held) == 0)
      ++removed;
    close(fd);
  }
  closedir(dir);
  return removed;
}

void fileTempHookSet(FileTempHook hook) { gTempHook.store(hook ? hook : noHook); }

FileTemp::~FileTemp() {
  remove();
  if (dir_ >= 0) close(dir_);
}

int FileTemp::make(const WriteTarget& target, bool sweep) {
  remove();
  if (dir_ >= 0) close(dir_);
  dir_ = -1;
  if (!target.ok()) return target.result() ? target.result() : -EINVAL;
  if (sweep) fileTempSweep(target);
  const int dir = dupOf(target.folder());
  if (dir < 0) return dir;
  dir_ = dir;
  folderPath_ = target.folderPath();
  const std::string prefix = fileTempPrefix(target.name());
  // Made and locked in two steps: a sweep between them may take the file, so the lock is
  // checked to hold the name before the file is used.
  for (int attempt = 0; attempt < kLockTries; ++attempt) {
    std::string name;
    const int fd = createIn(dir_, prefix, kTempSuffix, &name);
    if (fd < 0) return fd;
    // A file system without locks still saves; only its sweep can't tell what is in use.
    const bool busy = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    struct stat mine, named;
    if (!busy && fstat(fd, &mine) == 0 && fstatat(dir_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(mine, named)) {
      fd_ = fd;
      name_ = std::move(name);
      gTempHook.load()(target.path().c_str(), path().c_str());
      return 0;
    }
    close(fd);
  }
  return -EAGAIN;
}

int FileTemp::adopt(const char* path) {
  remove();
  if (dir_ >= 0) close(dir_);
  dir_ = -1;
  WriteTarget t;
  if (const int r = t.resolveName(path); r != 0) return r;
  const int fd = t.openRead();
  if (fd < 0) return fd;
  const int dir = dupOf(t.folder());
  if (dir < 0) {
    close(fd);
    return dir;
  }
  fd_ = fd;
  dir_ = dir;
  folderPath_ = t.folderPath();
  name_ = t.name();
  return 0;
}

std::string FileTemp::path() const { return name_.empty() ? std::string() : joined(folderPath_, name_); }

void FileTemp::keep() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  name_.clear();
}

void FileTemp::remove() {
  if (fd_ < 0) return;
  struct stat made;
  if (fstat(fd_, &made) == 0) removeIfHolds(dir_, name_, made);
  keep();
}

int fileReplaceTarget(const WriteTarget& target, FileTemp* temp, bool backup, FileReplaceReport* report) {
  FileReplaceReport ignored;
  FileReplaceReport& out = report ? *report : ignored;
  out = FileReplaceReport{};
  if (!temp || temp->fd() < 0) return -EBADF;
  if (!target.ok()) {
    temp->remove();
    return target.result();
  }
  // The name itself: what the check resolved to, or what took its place since (a link put
  // there is replaced itself, never followed).
  struct stat old;
  bool exists = false;
  if (const int r = target.look(&old); r == 0) {
    if (S_ISDIR(old.st_mode)) {
      temp->remove();
      return -EISDIR;
    }
    if (!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
      temp->remove();
      return kFileNotRegular;
    }
    exists = true;
  } else if (r != -ENOENT) {
    temp->remove();
    return r;
  }
  // Another account's mode, or a set-id bit, would make this user's file theirs to use.
  const bool own = exists && S_ISREG(old.st_mode) && old.st_uid == geteuid();
  const unsigned mode = own ? (old.st_mode & 0777) : fileNewMode();
  if (fchmod(temp->fd(), static_cast<mode_t>(mode)) != 0) out.modeError = errno;
  if (exists && backup) {
    const int b = makeBackup(target);
    if (b < 0) {
      out.backupError = -b;
      temp->remove();
      return kFileNoBackup;
    }
    out.backup = b;
  }
  if (renameat(temp->folder(), temp->name().c_str(), target.folder(), target.name().c_str()) != 0) {
    const int e = errno;
    temp->remove();
    return -e;
  }
  temp->keep();
  syncFolder(target.folder());
  return 0;
}

int fileMoveToBackup(const WriteTarget& at) {
  if (!at.ok()) return at.result();
  struct stat st;
  if (const int r = at.look(&st); r != 0) return r;
  if (!S_ISREG(st.st_mode)) return kFileNotRegular;
  const std::string bak = at.name() + kBackupSuffix;
  if (renameat(at.folder(), at.name().c_str(), at.folder(), bak.c_str()) != 0) return -errno;
  syncFolder(at.folder());
  return 0;
}

int fileMoveAside(const WriteTarget& at) {
  if (!at.ok()) return kFileAsideNone;
  struct stat st;
  if (at.look(&st) != 0 || !S_ISREG(st.st_mode)) return kFileAsideNone;
  if (fileMoveToBackup(at) == 0) return kFileAsideMoved;
  const int r = removeIfHolds(at.folder(), at.name(), st);
  return r == 0 ? kFileAsideRemoved : r;
}

int fileRemoveMade(const char* path, const FileId& id) {
  WriteTarget t;
  if (const int r = t.resolveName(path); r != 0) return r;
  struct stat made {};
  made.st_dev = static_cast<dev_t>(id.dev);
  made.st_ino = static_cast<ino_t>(id.ino);
  return removeIfHolds(t.folder(), t.name(), made);
}

namespace {

// Opens the folder for temporary files, resolved as a write's folder is.
int tempFolder(const char* dir, std::string* path) {
  char tmp[PATH_MAX];
  if (!dir || !*dir) {
    const int r = tempDir(tmp, sizeof tmp);
    if (r < 0) return r;
    dir = tmp;
  }
  *path = dir;
  const int from = startFolder(dir);
  if (from < 0) return from;
  Walked w;
  const int r = walk(from, dir[0] == '/' ? "/" : "", dir, Last::kFolder, &w, nullptr);
  if (r != 0) return r;
  return w.dir.release();
}

}  // namespace

namespace {

// A new file in the folder for temporary files; with `unnamed`, its name removed at once.
int tempIn(const char* dir, const char* prefix, char* out, size_t outSize, bool unnamed) {
  if (!out || !outSize) return -EINVAL;
  if (!prefix) prefix = "";
  if (std::strchr(prefix, '/')) return -EINVAL;
  std::string folder;
  const int d = tempFolder(dir, &folder);
  if (d < 0) return d == kFileLinkRefused ? -EACCES : d;
  Fd held(d);
  const std::string head = folder.back() == '/' ? folder : folder + "/";
  const size_t size = head.size() + std::strlen(prefix) + kTempRandom + std::strlen(kTempSuffix);
  if (size >= PATH_MAX || size + 1 > outSize) return -ENAMETOOLONG;
  std::string name;
  Fd made(createIn(held.fd, prefix, kTempSuffix, &name));
  if (made.fd < 0) return made.release();
  struct stat st;
  if (unnamed) {
    const int r = fstat(made.fd, &st) == 0 ? removeIfHolds(held.fd, name, st) : -errno;
    if (r != 0) return r;
  }
  const std::string full = head + name;
  std::memcpy(out, full.c_str(), full.size() + 1);
  return made.release();
}

}  // namespace

int fileTemp(const char* dir, const char* prefix, char* out, size_t outSize) {
  return tempIn(dir, prefix, out, outSize, false);
}

int fileTempUnnamed(const char* dir, const char* prefix, char* out, size_t outSize) {
  return tempIn(dir, prefix, out, outSize, true);
}

int fileOpenWrite(const char* path, uint32_t flags, unsigned mode) {
  if (!path) return -EINVAL;
  if (!*path) return -ENOENT;
  int oflags = O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY;
  switch (flags & 3u) {
    case kOpenRead:
      oflags |= O_RDONLY;
      break;
    case kOpenWrite:
      oflags |= O_WRONLY;
      break;
    case kOpenReadWrite:
      oflags |= O_RDWR;
      break;
    default:
      return -EINVAL;
  }
  if (flags & kOpenCreate) oflags |= O_CREAT;
  if (flags & kOpenTruncate) oflags |= O_TRUNC;
  WriteTarget t;
  if (const int r = t.resolve(path); r != 0) return r == kFileLinkRefused ? -EACCES : r;
  // Look before opening: opening a device may already act on it.
  struct stat st;
  if (const int r = t.look(&st); r == 0) {
    if (!S_ISREG(st.st_mode)) return S_ISLNK(st.st_mode) ? -ELOOP : kFileNotRegular;
  } else if (r != -ENOENT || !(flags & kOpenCreate)) {
    return r;
  }
  int fd;
  do {
    fd = openat(t.folder(), t.name().c_str(), oflags, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENXIO ? kFileNotRegular : -errno;
  struct stat opened;
  if (fd = fileKeepRegular(fd, &opened); fd < 0) return fd;
  if (flags & kOpenTemporary) {
    if (const int r = removeIfHolds(t.folder(), t.name(), opened); r != 0) {
      close(fd);
      return r;
    }
  }
  return fd;
}

}  // namespace plat
