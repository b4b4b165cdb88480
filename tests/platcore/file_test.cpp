#include "plat/core/file.h"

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

#include "support_tmpdir.h"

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
  const std::string target = dir.file("Data.fts"), fresh = dir.file("fresh.tmp"), other = dir.file("data.fts");
  writeFile(target, "old");
  writeFile(fresh, "new");
  writeFile(other, "case");

  plat::FileId idFresh, idTarget, idOther;
  ASSERT_EQ(plat::fileIdOfPath(fresh.c_str(), &idFresh), 0);
  ASSERT_EQ(plat::fileIdOfPath(other.c_str(), &idOther), 0);
  ASSERT_EQ(plat::fileIdOfPath(target.c_str(), &idTarget), 0);
  EXPECT_FALSE(idTarget == idOther);  // names differing in case are two files

  const int reader = plat::fileOpen(target.c_str(), plat::kOpenRead);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(plat::fileReplace(fresh.c_str(), target.c_str()), 0);
  EXPECT_FALSE(fs::exists(fresh));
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

  EXPECT_EQ(plat::fileReplace(fresh.c_str(), target.c_str()), -ENOENT);
  EXPECT_EQ(plat::fileIdOfPath(fresh.c_str(), &idHard), -ENOENT);
}

}  // namespace
