#include "plat/core/file.h"
#include "plat/core/filewrite.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "support_tmpdir.h"
#include "support_users.h"

namespace fs = std::filesystem;

namespace {

using zolktest::TempDir;

void writeFile(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

std::string readAll(int fd) {
  const int64_t len = plat::fileLength(fd);
  std::string s(static_cast<size_t>(len > 0 ? len : 0), '\0');
  EXPECT_EQ(plat::fileRead(fd, s.data(), s.size(), 0), len);
  return s;
}

TEST(PlatFile, OpenFlags) {
  TempDir dir;
  const std::string path = dir.file("a.raw");
  writeFile(path, "hello");

  int fd = plat::fileOpen(path.c_str(), plat::kOpenRead | plat::kOpenBinary);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(readAll(fd), "hello");
  EXPECT_LT(plat::fileWrite(fd, "x", 1, 0), 0);  // read-only
  EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(plat::fileClose(fd), 0);

  EXPECT_EQ(plat::fileOpen(dir.file("new.raw").c_str(), plat::kOpenReadWrite), -ENOENT);
  fd = plat::fileOpen(dir.file("new.raw").c_str(), plat::kOpenReadWrite | plat::kOpenCreate, 0600);
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
  plat::fileClose(fd);

  fd = plat::fileOpen(path.c_str(), plat::kOpenWrite | plat::kOpenTruncate);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(plat::fileLength(fd), 0);
  plat::fileClose(fd);

  EXPECT_EQ(plat::fileOpen(path.c_str(), 3), -EINVAL);
  EXPECT_EQ(plat::fileOpen("", plat::kOpenRead), -ENOENT);
  EXPECT_EQ(plat::fileOpen(nullptr, plat::kOpenRead), -EINVAL);
}

// Nothing but a regular file is opened, and nothing waits: a FIFO without a writer would
// block an ordinary open for reading forever.
TEST(PlatFile, NonRegularFilesAreRefusedWithoutBlocking) {
  TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const char* paths[] = {fifo.c_str(), dir.c_str(), "/dev/null"};
  for (const char* p : paths) {
    EXPECT_EQ(plat::fileOpen(p, plat::kOpenRead), plat::kFileNotRegular) << p;
    EXPECT_EQ(plat::fileOpen(p, plat::kOpenReadWrite | plat::kOpenCreate), plat::kFileNotRegular) << p;
  }
}

TEST(PlatFile, TemporaryFileVanishesWithItsDescriptor) {
  TempDir dir;
  const std::string path = dir.file("scratch");
  const int fd = plat::fileOpen(path.c_str(), plat::kOpenReadWrite | plat::kOpenCreate | plat::kOpenTemporary, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(plat::fileWrite(fd, "data", 4, 0), 4);
  EXPECT_EQ(readAll(fd), "data");
  plat::fileClose(fd);
}

TEST(PlatFile, PositionsBeyondFourGigabytes) {
  TempDir dir;
  const int fd = plat::fileOpen((dir.file("sparse")).c_str(), plat::kOpenReadWrite | plat::kOpenCreate);
  ASSERT_GE(fd, 0);
  const uint64_t far = (5ull << 30) + 3;
  EXPECT_EQ(plat::fileWrite(fd, "end", 3, far), 3);
  EXPECT_EQ(plat::fileLength(fd), static_cast<int64_t>(far + 3));
  char buf[8] = {};
  EXPECT_EQ(plat::fileRead(fd, buf, sizeof buf, far), 3);  // short only at the end
  EXPECT_STREQ(buf, "end");
  EXPECT_EQ(plat::fileRead(fd, buf, 4, 1ull << 32), 4);
  EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));
  EXPECT_EQ(plat::fileRead(fd, buf, 1, UINT64_MAX), -EINVAL);
  EXPECT_EQ(plat::fileSeek(fd, 0, SEEK_END), static_cast<int64_t>(far + 3));
  EXPECT_EQ(plat::fileSync(fd), 0);
  plat::fileClose(fd);
  EXPECT_EQ(plat::fileLength(-1), -EBADF);
  EXPECT_EQ(plat::fileSync(-1), -EBADF);
}

TEST(PlatFile, TempFilesAreNewPrivateAndInTheirFolder) {
  TempDir dir;
  char a[PATH_MAX], b[PATH_MAX];
  const int fa = plat::fileTemp(dir.c_str(), "zod", a, sizeof a);
  const int fb = plat::fileTemp((dir.path() + "/").c_str(), "zod", b, sizeof b);
  ASSERT_GE(fa, 0);
  ASSERT_GE(fb, 0);
  EXPECT_STRNE(a, b);
  for (const char* p : {a, b}) {
    EXPECT_EQ(fs::path(p).parent_path().string(), dir.path());
    const std::string name = fs::path(p).filename().string();
    EXPECT_EQ(name.substr(0, 3), "zod");
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    struct stat st;
    ASSERT_EQ(stat(p, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  plat::fileClose(fa);
  plat::fileClose(fb);

  char small[8];
  EXPECT_EQ(plat::fileTemp(dir.c_str(), "zod", small, sizeof small), -ENAMETOOLONG);
  EXPECT_EQ(plat::fileTemp(dir.c_str(), "../x", a, sizeof a), -EINVAL);
  EXPECT_EQ(plat::fileTemp((dir.file("missing")).c_str(), "zod", a, sizeof a), -ENOENT);

  // No folder: the temporary folder, which TMPDIR names when it is an absolute folder.
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", dir.c_str(), 1);
  const int fc = plat::fileTemp(nullptr, "", a, sizeof a);
  ASSERT_GE(fc, 0);
  EXPECT_EQ(fs::path(a).parent_path().string(), dir.path());
  plat::fileClose(fc);
  setenv("TMPDIR", "relative/dir", 1);
  EXPECT_EQ(plat::tempDir(a, sizeof a), 0);
  EXPECT_STREQ(a, "/tmp");
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

TEST(PlatFile, ReplaceAndIdentity) {
  TempDir dir;
  const std::string target = dir.file("Data.fts"), other = dir.file("data.fts");
  writeFile(target, "old");
  writeFile(other, "case");

  plat::FileId idFresh, idTarget, idOther;
  ASSERT_EQ(plat::fileIdOfPath(other.c_str(), &idOther), 0);
  ASSERT_EQ(plat::fileIdOfPath(target.c_str(), &idTarget), 0);
  EXPECT_FALSE(idTarget == idOther);  // names differing in case are two files

  plat::WriteTarget to;
  ASSERT_EQ(to.resolve(target.c_str()), 0);
  plat::FileTemp fresh;
  ASSERT_EQ(fresh.make(to), 0);
  ASSERT_EQ(plat::fileWrite(fresh.fd(), "new", 3, 0), 3);
  ASSERT_EQ(plat::fileIdOfFd(fresh.fd(), &idFresh), 0);
  const std::string freshPath = fresh.path();
  const int reader = plat::fileOpen(target.c_str(), plat::kOpenRead);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(plat::fileReplaceTarget(to, &fresh, false), 0);
  EXPECT_FALSE(fs::exists(freshPath));
  ASSERT_EQ(plat::fileIdOfPath(target.c_str(), &idTarget), 0);
  EXPECT_TRUE(idTarget == idFresh);
  EXPECT_EQ(readAll(reader), "old");  // an open reader keeps the file it opened
  plat::FileId idReader;
  ASSERT_EQ(plat::fileIdOfFd(reader, &idReader), 0);
  EXPECT_FALSE(idReader == idTarget);
  plat::fileClose(reader);

  ASSERT_EQ(link(target.c_str(), (dir.file("hard")).c_str()), 0);
  plat::FileId idHard;
  ASSERT_EQ(plat::fileIdOfPath((dir.file("hard")).c_str(), &idHard), 0);
  EXPECT_TRUE(idHard == idTarget);

  EXPECT_EQ(plat::fileReplaceTarget(to, &fresh, false), -EBADF);  // the temporary went with the rename
  EXPECT_EQ(plat::fileIdOfPath(freshPath.c_str(), &idHard), -ENOENT);
}

// The file a write lands in, links followed as the system follows them: relative and absolute
// links, chains, links to folders on the way, "..", a link to a name not there yet, loops.
TEST(PlatFile, WriteTargetFollowsLinksAsTheSystemDoes) {
  TempDir dir;
  const std::string d = dir.path();
  ASSERT_EQ(mkdir(dir.file("real").c_str(), 0700), 0);
  writeFile(dir.file("real/data.fits"), "x");
  ASSERT_EQ(symlink("real/data.fits", dir.file("link.fits").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("real/data.fits").c_str(), dir.file("abs.fits").c_str()), 0);
  ASSERT_EQ(symlink("link.fits", dir.file("chain.fits").c_str()), 0);
  ASSERT_EQ(symlink("real", dir.file("dirlink").c_str()), 0);
  ASSERT_EQ(symlink("../real/new.fits", dir.file("real/dangling.fits").c_str()), 0);
  ASSERT_EQ(symlink("loop2", dir.file("loop1").c_str()), 0);
  ASSERT_EQ(symlink("loop1", dir.file("loop2").c_str()), 0);
  // A folder everybody may write, sticky as /tmp: this user's own link there is followed.
  ASSERT_EQ(mkdir(dir.file("shared").c_str(), 0700), 0);
  ASSERT_EQ(chmod(dir.file("shared").c_str(), 01777), 0);
  ASSERT_EQ(symlink(dir.file("real/data.fits").c_str(), dir.file("shared/mine.fits").c_str()), 0);
  struct Case {
    std::string path;
    int result;
    std::string want;
  };
  const Case cases[] = {
      {d + "/real/data.fits", 0, d + "/real/data.fits"},
      {d + "//real/./data.fits", 0, d + "/real/data.fits"},
      {d + "/real/missing.fits", 0, d + "/real/missing.fits"},
      {d + "/link.fits", 0, d + "/real/data.fits"},
      {d + "/abs.fits", 0, d + "/real/data.fits"},
      {d + "/chain.fits", 0, d + "/real/data.fits"},
      {d + "/dirlink/data.fits", 0, d + "/real/data.fits"},
      {d + "/dirlink/../link.fits", 0, d + "/real/data.fits"},  // ".." of the folder the link leads to
      {d + "/real/dangling.fits", 0, d + "/real/new.fits"},
      {d + "/shared/mine.fits", 0, d + "/real/data.fits"},
      {d + "/loop1", -ELOOP, ""},
      {d + "/missing/x.fits", -ENOENT, ""},
      {d + "/real/data.fits/x.fits", -ENOTDIR, ""},
      // A name ending in '/' is a folder's, as the system takes it: never a file's.
      {d + "/real/new/", -EISDIR, ""},
      {d + "/real/data.fits/", -ENOTDIR, ""},
      {d + "/link.fits/", -ENOTDIR, ""},
      {d + "/real", 0, d + "/real"},  // refused where a file would replace it
      {d + "/real/.", -EISDIR, ""},
      {"", -ENOENT, ""},
  };
  for (const Case& c : cases) {
    std::string got;
    EXPECT_EQ(plat::fileWriteTarget(c.path.c_str(), &got), c.result) << c.path;
    if (c.result == 0) {
      EXPECT_EQ(got, c.want) << c.path;
    }
  }
  // A relative path stays relative.
  ASSERT_EQ(chdir(d.c_str()), 0);
  std::string got;
  ASSERT_EQ(plat::fileWriteTarget("chain.fits", &got), 0);
  EXPECT_EQ(got, "real/data.fits");
  // Above the folder: a name of its own there (the folder's name is unique).
  const std::string above = fs::path(d).filename().string() + "-x";
  ASSERT_EQ(plat::fileWriteTarget(("real/../dirlink/../../" + above).c_str(), &got), 0);
  EXPECT_EQ(got, "../" + above);
}

// In a sticky folder that everybody may write only a link of this user or of the folder's owner
// is followed, on the last name and on every folder on the way; elsewhere any link is.
TEST(PlatFile, WriteTargetRefusesALinkAnotherUserPutInASharedFolder) {
  zolktest::OtherUser other;
  std::string why;
  if (!zolktest::otherUser(&other, &why, "links of another user in a shared folder")) GTEST_SKIP() << why;
  const uid_t third = 65534;  // nobody: neither this user nor any folder's owner
  TempDir dir;
  const std::string d = dir.path();
  ASSERT_EQ(mkdir(dir.file("real").c_str(), 0700), 0);
  writeFile(dir.file("real/data.fits"), "x");
  const std::string target = d + "/real/data.fits";
  // Folders: sticky and open to all, of this user and of the other; open to all without the
  // sticky bit; sticky and closed.
  struct Folder {
    const char* name;
    mode_t mode;
    uid_t owner;
  };
  for (const Folder& f : {Folder{"shared", 01777, 0}, Folder{"theirs", 01777, other.uid}, Folder{"open", 0777, 0},
                          Folder{"sticky", 01755, 0}}) {
    ASSERT_EQ(mkdir(dir.file(f.name).c_str(), 0700), 0);
    ASSERT_EQ(chmod(dir.file(f.name).c_str(), f.mode), 0);
    ASSERT_EQ(chown(dir.file(f.name).c_str(), f.owner, f.owner == 0 ? 0 : other.gid), 0);
  }
  auto plant = [&](const std::string& to, const std::string& at, uid_t owner) {
    ASSERT_EQ(symlink(to.c_str(), dir.file(at).c_str()), 0) << at;
    ASSERT_EQ(lchown(dir.file(at).c_str(), owner, owner == 0 ? 0 : other.gid), 0) << at;
  };
  plant(target, "shared/mine.fits", 0);
  plant(target, "shared/out.fits", other.uid);
  plant(d + "/real", "shared/dir", other.uid);
  plant(d + "/shared/out.fits", "shared/chain.fits", 0);
  plant(target, "theirs/owners.fits", other.uid);
  plant(target, "theirs/third.fits", third);
  plant(target, "open/out.fits", other.uid);
  plant(target, "sticky/out.fits", other.uid);
  struct Case {
    const char* path;
    bool followed;
    const char* link;  // the link refused
  };
  const Case cases[] = {
      {"shared/mine.fits", true, ""},
      {"shared/out.fits", false, "shared/out.fits"},
      {"shared/dir/data.fits", false, "shared/dir"},
      {"shared/chain.fits", false, "shared/out.fits"},
      {"theirs/owners.fits", true, ""},
      {"theirs/third.fits", false, "theirs/third.fits"},
      {"open/out.fits", true, ""},
      {"sticky/out.fits", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string got;
    plat::FileLinkRefusal refused;
    const int r = plat::fileWriteTarget(dir.file(c.path).c_str(), &got, &refused);
    if (c.followed) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(got, target);
      continue;
    }
    EXPECT_EQ(r, plat::kFileLinkRefused);
    EXPECT_EQ(refused.link, dir.file(c.link));
    const std::string folder = fs::path(refused.link).parent_path().string();
    EXPECT_EQ(refused.folder, folder);
    struct stat l, f;
    ASSERT_EQ(lstat(refused.link.c_str(), &l), 0);
    ASSERT_EQ(stat(folder.c_str(), &f), 0);
    EXPECT_EQ(refused.linkOwner, l.st_uid);
    EXPECT_EQ(refused.folderOwner, f.st_uid);
  }
}

// Files the program writes of its own accord are never written through a link, and a FIFO at
// the name does not hold the program up.
TEST(PlatFile, OwnFilesAreNeverOpenedThroughALink) {
  TempDir dir;
  writeFile(dir.file("victim"), "keep");
  ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file("cmdlist.txt").c_str()), 0);
  EXPECT_EQ(plat::fileOpenOwn(dir.file("cmdlist.txt").c_str()), -ELOOP);
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  EXPECT_EQ(plat::fileOpenOwn(dir.file("fifo").c_str()), plat::kFileNotRegular);
  EXPECT_LT(plat::fileOpenOwn(dir.path().c_str()), 0);
  std::ifstream in(dir.file("victim"));
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "keep");

  // A file of its own: opened as it is (the caller cuts it), made when missing.
  writeFile(dir.file("own.txt"), "old");
  int fd = plat::fileOpenOwn(dir.file("own.txt").c_str());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(plat::fileLength(fd), 3);
  EXPECT_EQ(fcntl(fd, F_GETFL) & (O_NONBLOCK | O_ACCMODE), O_WRONLY);
  plat::fileClose(fd);
  fd = plat::fileOpenOwn(dir.file("new.txt").c_str(), 0600);
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0077, 0u);
  plat::fileClose(fd);
}

// A file the program keeps is taken only where it is this user's own with one name: another
// account's file that anybody may write (left in a shared folder) and a second name of somebody's
// file are refused, and keep their content and mode. The name is looked up in the folder a
// descriptor holds when one is given.
TEST(PlatFile, OwnFilesAreOnlyTheUsersOwn) {
  TempDir dir;
  zolktest::OtherUser other;
  std::string skipped;
  const bool withOther = zolktest::otherUser(&other, &skipped, "another account's file at the name");
  struct Case {
    const char* what;
    std::function<void(const std::string&)> plant;
    int want;  // 0: taken
    bool needsOther;
  };
  const Case cases[] = {
      {"this user's own", [](const std::string& p) { writeFile(p, "mine"); }, 0, false},
      {"a second name of this user's file",
       [&](const std::string& p) {
         writeFile(dir.file("elsewhere"), "mine");
         ASSERT_EQ(link(dir.file("elsewhere").c_str(), p.c_str()), 0);
       },
       plat::kFileNotOwn, false},
      {"another account's file anybody may write",
       [&](const std::string& p) {
         writeFile(p, "mine");
         ASSERT_EQ(chown(p.c_str(), other.uid, other.gid), 0);
       },
       plat::kFileNotOwn, true},
  };
  const int folder = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsOther && !withOther) {
      std::printf("%s\n", skipped.c_str());
      continue;
    }
    for (const bool at : {false, true}) {
      const std::string name = "kept" + std::to_string(++n) + ".log", path = dir.file(name);
      c.plant(path);
      ASSERT_EQ(chmod(path.c_str(), 0666), 0);
      const int fd = at ? plat::fileOpenOwnAt(folder, name.c_str()) : plat::fileOpenOwn(path.c_str());
      if (c.want == 0) {
        EXPECT_GE(fd, 0);
      } else {
        EXPECT_EQ(fd, c.want);
      }
      if (fd >= 0) plat::fileClose(fd);
      std::ifstream in(path);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");
      struct stat st;
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0666u);
    }
  }
  close(folder);
}

// The folder for what the program keeps between runs: in $XDG_STATE_HOME, else in
// ~/.local/state, made 0700 with the folders on the way; one that is not this user's alone, or is
// no folder, is refused with why.
TEST(PlatFile, TheStateFolderIsTheUsersOwn) {
  TempDir dir;
  struct Env {
    const char* name;
    std::string saved;
    bool had;
  } env[] = {{"XDG_STATE_HOME", "", false}, {"HOME", "", false}};
  for (Env& e : env)
    if (const char* v = std::getenv(e.name)) e.saved = v, e.had = true;
  struct Case {
    const char* what;
    const char* xdg;  // nullptr: unset
    std::function<void()> plant;
    std::string want;  // the folder
    int code;          // 0: opened
  };
  const std::string d = dir.path();
  const Case cases[] = {
      {"XDG_STATE_HOME, made with its parents", "/xdg/deep", [] {}, d + "/xdg/deep/zolk32", 0},
      {"no XDG_STATE_HOME", nullptr, [] {}, d + "/home/.local/state/zolk32", 0},
      {"a relative XDG_STATE_HOME is not taken", "relative/state", [] {}, d + "/home/.local/state/zolk32", 0},
      {"a folder others may write",
       "/open",
       [&] {
         fs::create_directories(d + "/open/zolk32");
         ASSERT_EQ(chmod((d + "/open/zolk32").c_str(), 0777), 0);
       },
       d + "/open/zolk32", plat::kFileNotOwn},
      {"a file", "/file", [&] { fs::create_directories(d + "/file"), writeFile(d + "/file/zolk32", "x"); },
       d + "/file/zolk32", -ENOTDIR},
      {"a link to a folder",
       "/link",
       [&] {
         fs::create_directories(d + "/link");
         fs::create_directories(d + "/real");
         ASSERT_EQ(symlink((d + "/real").c_str(), (d + "/link/zolk32").c_str()), 0);
       },
       d + "/link/zolk32", -ENOTDIR},
  };
  setenv("HOME", (d + "/home").c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.xdg) {
      setenv("XDG_STATE_HOME", c.xdg[0] == '/' ? (d + c.xdg).c_str() : c.xdg, 1);
    } else {
      unsetenv("XDG_STATE_HOME");
    }
    c.plant();
    std::string path;
    const int fd = plat::fileStateFolder("zolk32", &path);
    EXPECT_EQ(path, c.want);
    if (c.code) {
      EXPECT_EQ(fd, c.code);
      continue;
    }
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    close(fd);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(fs::path(c.want).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);  // the folder on the way, made for it
  }
  EXPECT_EQ(plat::fileStateFolder("a/b", nullptr), -EINVAL);
  for (const Env& e : env) {
    if (e.had) {
      setenv(e.name, e.saved.c_str(), 1);
    } else {
      unsetenv(e.name);
    }
  }
}

}  // namespace
