/*
 * Exercises the file helpers in a fresh temporary directory per test. It covers existence checks
 * that accept only regular files, backup renaming with its length and path-limit rules,
 * temporary-name creation with its choice of folder and prefix, and reversing the row order of a
 * raw file in place. Inputs are built with the local writeFile and readFile helpers and results
 * are checked on disk. Log output is captured where a failure must log exactly one line.
 */
#include "util/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support_log.h"
#include "support_tmpdir.h"
#include "util/path.h"

namespace fs = std::filesystem;

namespace {

// Writes the data byte-for-byte, truncating any existing file. The stream closes at the end of the
// statement, so the data is on disk before the next line runs.
void writeFile(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

// Reads the whole file in binary mode; a missing file gives an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(File, Exists) {
  zolktest::TempDir dir;
  writeFile(dir.file("a.fts"), "x");
  // The FIFO is a name that exists but is not a regular file, and opening it for reading would
  // block.
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  EXPECT_EQ(__fileExists(dir.file("a.fts").c_str()), 1);
  EXPECT_EQ(__fileExists(dir.file("missing").c_str()), 0);
  EXPECT_EQ(__fileExists(dir.c_str()), 0);  // a folder is no file
  EXPECT_EQ(__fileExists(dir.file("fifo").c_str()), 0);  // and a FIFO is never waited on
  EXPECT_EQ(__fileExists(""), 0);
  EXPECT_EQ(__fileExists(nullptr), 0);
}

TEST(File, MakeBakReplacesOldBackupInOneStep) {
  zolktest::TempDir dir;
  const std::string target = dir.file("data.fts");
  writeFile(target, "new");
  writeFile(target + ".bak", "old");
  // With length 0 the whole name is used. The rename replaces the existing .bak directly, so the
  // target vanishes and the backup holds the new content.
  EXPECT_EQ(__fileMakeBak(target.c_str(), 0), 1);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(readFile(target + ".bak"), "new");

  // A failing rename leaves the old backup alone.
  EXPECT_EQ(__fileMakeBak(target.c_str(), -1), 0);
  EXPECT_EQ(readFile(target + ".bak"), "new");

  // The length argument bounds the name.
  writeFile(dir.file("ab"), "2");
  const std::string longer = dir.file("abc");
  // A length one short of the string cuts "abc" to "ab", so the existing file ab is the one that
  // gets backed up.
  EXPECT_EQ(__fileMakeBak(longer.c_str(), static_cast<int>(longer.size()) - 1), 1);
  EXPECT_EQ(readFile(dir.file("ab.bak")), "2");
}

TEST(File, MakeBakHasNoShortLimitButRefusesPastThePathLimit) {
  zolktest::TempDir dir;
  // 256 characters and more are fine: only the system's path limit counts.
  std::string folder = dir.path() + "/" + std::string(200, 'd');
  fs::create_directory(folder);
  std::string path = folder + "/";
  // Pads the file name so the whole path is exactly 256 characters.
  path += std::string(256 - path.size(), 'f');
  ASSERT_EQ(path.size(), 256u);
  writeFile(path, "v");
  EXPECT_EQ(__fileMakeBak(path.c_str(), 0), 1);
  EXPECT_EQ(readFile(path + ".bak"), "v");

  zolktest::LogCapture cap;
  const std::string tooLong(kPathMax - 4, 'z');  // + ".bak" would need kPathMax characters
  EXPECT_EQ(__fileMakeBak(tooLong.c_str(), 0), 0);
  ASSERT_EQ(cap.lines().size(), 1u);
  // The message quotes the full name with .bak appended, so the expected line is built from
  // tooLong.
  EXPECT_EQ(cap.lines()[0], "***error make path: (" + tooLong + ".bak) is big...");
}

TEST(File, TempName) {
  zolktest::TempDir dir;
  char buf[kPathMax];

  // Folder from the path, prefix from the model name held in the buffer.
  std::strcpy(buf, "/elsewhere/mydata.fts");
  // buf is both input and output. Its file-name part supplies the three-character prefix, the
  // target's folder supplies the directory, and on success buf holds the path of the created file.
  ASSERT_EQ(__fileTempName(buf, dir.file("target.fts").c_str(), "zod"), 1);
  fs::path made = buf;
  EXPECT_EQ(made.parent_path().string(), dir.path());
  EXPECT_EQ(made.filename().string().substr(0, 3), "myd");
  struct stat st;
  ASSERT_EQ(stat(buf, &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // The file is actually created, as a regular file with mode 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // An empty buffer takes the given prefix; a second call never returns the same name.
  buf[0] = '\0';
  // A trailing slash names the folder itself as the target.
  ASSERT_EQ(__fileTempName(buf, (dir.path() + "/").c_str(), "zod"), 1);
  const std::string first = buf;
  EXPECT_EQ(fs::path(first).filename().string().substr(0, 3), "zod");
  buf[0] = '\0';
  ASSERT_EQ(__fileTempName(buf, (dir.path() + "/").c_str(), "zod"), 1);
  EXPECT_NE(first, buf);

  // A path without a folder means the temporary folder.
  const char* old = std::getenv("TMPDIR");
  // TMPDIR is saved and restored so the change does not leak into later tests.
  const std::string saved = old ? old : "";
  setenv("TMPDIR", dir.c_str(), 1);
  buf[0] = '\0';
  EXPECT_EQ(__fileTempName(buf, "plain.fts", "zot"), 1);
  EXPECT_EQ(fs::path(buf).parent_path().string(), dir.path());
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");

  // A missing folder makes the call fail, and buf keeps its previous text.
  std::strcpy(buf, "keep");
  EXPECT_EQ(__fileTempName(buf, dir.file("missing/x.fts").c_str(), "zod"), 0);
  EXPECT_STREQ(buf, "keep");
}

TEST(File, MakeTempFileName) {
  zolktest::TempDir dir;
  zolktest::LogCapture cap;
  // The third argument is the model name that supplies the prefix. The returned name is
  // heap-allocated and released with std::free.
  char* name = MakeTempFileName(dir.file("t.fts").c_str(), "zod", "model.raw");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(fs::path(name).parent_path().string(), dir.path());
  EXPECT_EQ(fs::path(name).filename().string().substr(0, 3), "mod");
  std::free(name);

  // With a missing folder the call returns null and logs exactly one line.
  EXPECT_EQ(MakeTempFileName(dir.file("none/t.fts").c_str(), "zod", nullptr), nullptr);
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0], "@ MakeTempFileName(): expection");
}

// Rows of 3 16-bit elements numbered by row.
std::vector<uint16_t> rowsOf(int rows) {
  std::vector<uint16_t> v;
  // Element e of row r holds r*100+e, so row 2 is 200, 201, 202 and any row swap shows in the
  // values.
  for (int r = 0; r < rows; ++r)
    for (int e = 0; e < 3; ++e) v.push_back(static_cast<uint16_t>(r * 100 + e));
  return v;
}

TEST(File, FlipRowsReversesTheRows) {
  zolktest::TempDir dir;
  const std::string path = dir.file("rows.raw");
  // Row counts 1 to 6 cover a single row and both odd counts, where the middle row stays in place,
  // and even counts.
  for (int rows = 1; rows <= 6; ++rows) {
    SCOPED_TRACE(rows);
    const auto data = rowsOf(rows);
    writeFile(path, std::string(reinterpret_cast<const char*>(data.data()), data.size() * 2));
    const int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Three unsigned 16-bit elements per row make 6-byte rows. A return of 1 means the flip
    // succeeded.
    EXPECT_EQ(__fileFlipRows(fd, 3, static_cast<uint32_t>(rows), kDtInt16 | kDtUnsigned), 1);
    close(fd);
    const std::string got = readFile(path);
    ASSERT_EQ(got.size(), data.size() * 2);
    std::vector<uint16_t> flipped(data.size());
    std::memcpy(flipped.data(), got.data(), got.size());
    // Row r must now hold what row rows-1-r held; with 4 rows the first row reads 300, 301, 302.
    for (int r = 0; r < rows; ++r)
      for (int e = 0; e < 3; ++e) EXPECT_EQ(flipped[r * 3 + e], (rows - 1 - r) * 100 + e);
  }
}

TEST(File, FlipRowsFailures) {
  zolktest::TempDir dir;
  const std::string path = dir.file("rows.raw");
  const auto data = rowsOf(4);
  const std::string bytes(reinterpret_cast<const char*>(data.data()), data.size() * 2);
  writeFile(path, bytes);

  zolktest::LogCapture cap;
  // A bad descriptor fails at the first seek and logs one line.
  EXPECT_EQ(__fileShift(-1, 3, 4, kDtInt16), 0);
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0], "_lseek failed");

  int fd = open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // Each rejected argument set returns 0 without writing, as the unchanged file after close shows.
  EXPECT_EQ(__fileShift(fd, 3, 4, 0), 0);                     // no element size
  EXPECT_EQ(__fileShift(fd, 0, 4, kDtInt16), 0);              // no elements
  EXPECT_EQ(__fileShift(fd, 3, 0, kDtInt16), 0);              // no rows
  EXPECT_EQ(__fileShift(fd, 0x2000001, 4, kDtInt16), 0);      // a row above 64 MB
  EXPECT_EQ(__fileShift(fd, 0x80000000u, 4, kDtFloat64), 0);  // and no wrap-around to a small one
  EXPECT_EQ(__fileShift(fd, 3, 8, kDtInt16), 0);              // the last row is not there
  close(fd);
  EXPECT_EQ(readFile(path), bytes);

  // A write that fails is its own negative code, never success.
  fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // The read-only descriptor lets seeks and reads succeed, so only the write fails and the file
  // stays byte-for-byte unchanged.
  EXPECT_EQ(__fileShift(fd, 3, 4, kDtInt16), kFileFlipShortWrite);
  close(fd);
  EXPECT_EQ(readFile(path), bytes);
}

}  // namespace
