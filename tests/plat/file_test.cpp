/*
 * Tests the plat file layer: opening with flags, refusing non-regular files, nameless temporary
 * files, offsets past 4 GiB, named temp files, and atomic replace with file identity. Each test
 * works inside its own TempDir, which is deleted with its whole tree when the test ends. The layer
 * returns a descriptor on success and a negative errno (or kPlatFileNotRegular) on failure, so the
 * tests compare against those negative codes directly.
 */
#include "plat/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Creates a unique directory under /tmp on construction and removes it recursively on destruction.
// mkdtemp rewrites the X's in place, which is why the template is a writable local array.
struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/zolk-plat-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

void writeFile(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

// Sizes the buffer from platFileLength and reads from offset 0 with a positional read, so the
// descriptor's current position never matters. A negative length gives an empty buffer.
std::string readAll(int fd) {
  const int64_t len = platFileLength(fd);
  std::string s(static_cast<size_t>(len > 0 ? len : 0), '\0');
  EXPECT_EQ(platFileRead(fd, s.data(), s.size(), 0), len);
  return s;
}

TEST(PlatFile, OpenFlags) {
  TempDir dir;
  const std::string path = dir / "a.raw";
  writeFile(path, "hello");

  int fd = platFileOpen(path.c_str(), kPlatOpenRead | kPlatOpenBinary);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(readAll(fd), "hello");
  // A descriptor opened only for reading must reject writes.
  EXPECT_LT(platFileWrite(fd, "x", 1, 0), 0);  // read-only
  // Descriptors are expected to be close-on-exec and blocking.
  EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(platFileClose(fd), 0);

  // Without kPlatOpenCreate a missing file is not created.
  EXPECT_EQ(platFileOpen((dir / "new.raw").c_str(), kPlatOpenReadWrite), -ENOENT);
  fd = platFileOpen((dir / "new.raw").c_str(), kPlatOpenReadWrite | kPlatOpenCreate, 0600);
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  // No group or other permission bits may survive, whatever the umask.
  EXPECT_EQ(st.st_mode & 0077, 0u);
  platFileClose(fd);

  fd = platFileOpen(path.c_str(), kPlatOpenWrite | kPlatOpenTruncate);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(platFileLength(fd), 0);
  platFileClose(fd);

  EXPECT_EQ(platFileOpen(path.c_str(), 3), -EINVAL);
  // An empty path counts as not found, while a null path counts as an invalid argument.
  EXPECT_EQ(platFileOpen("", kPlatOpenRead), -ENOENT);
  EXPECT_EQ(platFileOpen(nullptr, kPlatOpenRead), -EINVAL);
}

// Nothing but a regular file is opened, and nothing waits: a FIFO without a writer would
// block an ordinary open for reading forever.
TEST(PlatFile, NonRegularFilesAreRefusedWithoutBlocking) {
  TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const char* paths[] = {fifo.c_str(), dir.path.c_str(), "/dev/null"};
  for (const char* p : paths) {
    EXPECT_EQ(platFileOpen(p, kPlatOpenRead), kPlatFileNotRegular) << p;
    EXPECT_EQ(platFileOpen(p, kPlatOpenReadWrite | kPlatOpenCreate), kPlatFileNotRegular) << p;
  }
}

TEST(PlatFile, TemporaryFileVanishesWithItsDescriptor) {
  TempDir dir;
  const std::string path = dir / "scratch";
  // The file never gets a name in the directory, yet reads and writes through its descriptor still
  // work.
  const int fd = platFileOpen(path.c_str(), kPlatOpenReadWrite | kPlatOpenCreate | kPlatOpenTemporary, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(platFileWrite(fd, "data", 4, 0), 4);
  EXPECT_EQ(readAll(fd), "data");
  platFileClose(fd);
}

TEST(PlatFile, PositionsBeyondFourGigabytes) {
  TempDir dir;
  const int fd = platFileOpen((dir / "sparse").c_str(), kPlatOpenReadWrite | kPlatOpenCreate);
  ASSERT_GE(fd, 0);
  // far = 5·2^30 + 3 = 5368709123, past any 32-bit offset. Writing 3 bytes there makes the length
  // 5368709126, and the unwritten gap reads back as zeros.
  const uint64_t far = (5ull << 30) + 3;
  EXPECT_EQ(platFileWrite(fd, "end", 3, far), 3);
  EXPECT_EQ(platFileLength(fd), static_cast<int64_t>(far + 3));
  char buf[8] = {};
  // Eight bytes are asked for but only 3 remain before the end of the file.
  EXPECT_EQ(platFileRead(fd, buf, sizeof buf, far), 3);  // short only at the end
  EXPECT_STREQ(buf, "end");
  EXPECT_EQ(platFileRead(fd, buf, 4, 1ull << 32), 4);
  EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));
  // UINT64_MAX does not fit in a signed 64-bit offset.
  EXPECT_EQ(platFileRead(fd, buf, 1, UINT64_MAX), -EINVAL);
  EXPECT_EQ(platFileSeek(fd, 0, SEEK_END), static_cast<int64_t>(far + 3));
  EXPECT_EQ(platFileSync(fd), 0);
  platFileClose(fd);
  // Descriptor -1 is never valid.
  EXPECT_EQ(platFileLength(-1), -EBADF);
  EXPECT_EQ(platFileSync(-1), -EBADF);
}

TEST(PlatFile, TempFilesAreNewPrivateAndInTheirFolder) {
  TempDir dir;
  char a[PATH_MAX], b[PATH_MAX];
  const int fa = platFileTemp(dir.path.c_str(), "zod", a, sizeof a);
  // The trailing slash must not change the folder the file is created in.
  const int fb = platFileTemp((dir.path + "/").c_str(), "zod", b, sizeof b);
  ASSERT_GE(fa, 0);
  ASSERT_GE(fb, 0);
  EXPECT_STRNE(a, b);
  for (const char* p : {a, b}) {
    EXPECT_EQ(fs::path(p).parent_path().string(), dir.path);
    const std::string name = fs::path(p).filename().string();
    EXPECT_EQ(name.substr(0, 3), "zod");
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    struct stat st;
    ASSERT_EQ(stat(p, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  platFileClose(fa);
  platFileClose(fb);

  char small[8];
  // "/tmp/zolk-plat-XXXXXX/zod…" cannot fit in 8 bytes. A prefix containing a separator and a
  // missing folder are refused as well.
  EXPECT_EQ(platFileTemp(dir.path.c_str(), "zod", small, sizeof small), -ENAMETOOLONG);
  EXPECT_EQ(platFileTemp(dir.path.c_str(), "../x", a, sizeof a), -EINVAL);
  EXPECT_EQ(platFileTemp((dir / "missing").c_str(), "zod", a, sizeof a), -ENOENT);

  // No folder: the temporary folder, which TMPDIR names when it is an absolute folder.
  const char* old = std::getenv("TMPDIR");
  // TMPDIR is saved so it can be restored at the end, because setenv changes it for the whole
  // process.
  const std::string saved = old ? old : "";
  setenv("TMPDIR", dir.path.c_str(), 1);
  const int fc = platFileTemp(nullptr, "", a, sizeof a);
  ASSERT_GE(fc, 0);
  EXPECT_EQ(fs::path(a).parent_path().string(), dir.path);
  platFileClose(fc);
  // A relative TMPDIR is ignored and the fallback is /tmp.
  setenv("TMPDIR", "relative/dir", 1);
  EXPECT_EQ(platTempDir(a, sizeof a), 0);
  EXPECT_STREQ(a, "/tmp");
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

TEST(PlatFile, ReplaceAndIdentity) {
  TempDir dir;
  // The target and the other file differ only in the case of one letter, so on a case-sensitive
  // filesystem they are two separate files.
  const std::string target = dir / "Data.fts", fresh = dir / "fresh.tmp", other = dir / "data.fts";
  writeFile(target, "old");
  writeFile(fresh, "new");
  writeFile(other, "case");

  PlatFileId idFresh, idTarget, idOther;
  ASSERT_EQ(platFileIdOfPath(fresh.c_str(), &idFresh), 0);
  ASSERT_EQ(platFileIdOfPath(other.c_str(), &idOther), 0);
  ASSERT_EQ(platFileIdOfPath(target.c_str(), &idTarget), 0);
  EXPECT_FALSE(idTarget == idOther);  // names differing in case are two files

  const int reader = platFileOpen(target.c_str(), kPlatOpenRead);
  ASSERT_GE(reader, 0);
  // The replace renames the fresh file over the target. The target then carries the fresh file's
  // identity, while the descriptor opened earlier keeps the old file.
  ASSERT_EQ(platFileReplace(fresh.c_str(), target.c_str()), 0);
  EXPECT_FALSE(fs::exists(fresh));
  ASSERT_EQ(platFileIdOfPath(target.c_str(), &idTarget), 0);
  EXPECT_TRUE(idTarget == idFresh);
  EXPECT_EQ(readAll(reader), "old");  // an open reader keeps the file it opened
  PlatFileId idReader;
  ASSERT_EQ(platFileIdOfFd(reader, &idReader), 0);
  EXPECT_FALSE(idReader == idTarget);
  platFileClose(reader);

  // A hard link shares its target's identity.
  ASSERT_EQ(link(target.c_str(), (dir / "hard").c_str()), 0);
  PlatFileId idHard;
  ASSERT_EQ(platFileIdOfPath((dir / "hard").c_str(), &idHard), 0);
  EXPECT_TRUE(idHard == idTarget);

  // The first replace already moved the fresh file away, so it no longer exists.
  EXPECT_EQ(platFileReplace(fresh.c_str(), target.c_str()), -ENOENT);
  EXPECT_EQ(platFileIdOfPath(fresh.c_str(), &idHard), -ENOENT);
}

}  // namespace
