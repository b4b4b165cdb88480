/*
 * Table-driven checks of the path helpers. They cover splitting a path into folder, name and
 * extension, marking or changing an extension in place, and making a path absolute. They also
 * cover the PathStr record, which keeps a path with its name offset. Each helper shown here that
 * would build a result longer than its buffer refuses it whole and logs "***error make path:
 * (result) is big...", which the LogCapture of those tests collects.
 */
#include "util/path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "support_locale.h"
#include "support_log.h"

namespace {

// One row per path with the expected answer of every split helper; lengths are in bytes and the
// extension length counts its dot.
struct SplitCase {
  const char* path;
  int nameLen;  // name + extension
  int baseLen;  // name without extension
  int extLen;
  int nameOffset;  // -1 without a name
  const char* dir;
};

// A leading dot belongs to the name, so ".profile" has no extension, and only the last dot counts,
// so "a.b.c" keeps "a.b". A trailing dot is a one-byte extension, ".." is a name of its own, and
// dots in the folder are ignored.
const SplitCase kSplit[] = {
    {"/home/u/a.fts", 5, 1, 4, 8, "/home/u/"},
    {"a.fts", 5, 1, 4, 0, ""},
    {"/home/u/", 0, 0, 0, -1, "/home/u/"},
    {"/a.fits", 6, 1, 5, 1, "/"},
    {"dir/.profile", 8, 8, 0, 4, "dir/"},
    {"dir/.profile.bak", 12, 8, 4, 4, "dir/"},
    {"a.b.c", 5, 3, 2, 0, ""},
    {"a.", 2, 1, 1, 0, ""},
    {"/x/..", 2, 2, 0, 3, "/x/"},
    {"/data.d/file", 4, 4, 0, 8, "/data.d/"},
    {"", 0, 0, 0, -1, ""},
};

TEST(Path, SplitTable) {
  for (const auto& c : kSplit) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(__pathNameLen(c.path), c.nameLen);
    // Preset to -7 so that a zero answer proves the function wrote it.
    int ext = -7;
    EXPECT_EQ(__pathSplitLens(c.path, &ext), c.baseLen);
    EXPECT_EQ(ext, c.extLen);
    int len = -7;
    EXPECT_EQ(__pathNameOffset(c.path, &len), c.nameOffset);
    EXPECT_EQ(len, c.nameOffset < 0 ? 0 : c.nameLen);

    // Starts as "garbage" so that an empty folder part must overwrite it with "".
    char buf[kPathMax] = "garbage";
    const int dirLen = __pathDirPart(buf, c.path);
    EXPECT_STREQ(buf, c.dir);
    EXPECT_EQ(dirLen, static_cast<int>(std::strlen(c.dir)));
    // The folder's length is where the file name starts.
    if (c.nameOffset >= 0) {
      EXPECT_EQ(dirLen, c.nameOffset);
    }

    // The one-argument form cuts the path in place down to its folder.
    std::strcpy(buf, c.path);
    EXPECT_EQ(__pathDirPart(buf), dirLen);
    EXPECT_STREQ(buf, c.dir);
    // Without a buffer the call only tells whether there is a folder part: 1 or 0.
    EXPECT_EQ(__pathDirPart(nullptr, c.path), dirLen ? 1 : 0);
  }
  EXPECT_EQ(__pathDirPart(nullptr, nullptr), 0);
  EXPECT_EQ(__pathNameOffset(nullptr, nullptr), -1);
}

TEST(Path, ExtMark) {
  struct Case {
    const char* in;
    char mark;
    const char* out;
    int extLen;
  };
  // The mark goes right after the last dot of the name, with a dot added when the name has none.
  // The result is the old extension's length with its dot, or 1 for the added dot alone.
  const Case cases[] = {
      {"a.fts", '%', "a.%fts", 4},       {"/d/a", '%', "/d/a.%", 1},
      {"dir.x/a", '%', "dir.x/a.%", 1},  {"d/.profile", '#', "d/.profile.#", 1},
      {"x.tar.gz", '%', "x.tar.%gz", 3},
  };
  for (const auto& c : cases) {
    char buf[kPathMax];
    std::strcpy(buf, c.in);
    EXPECT_EQ(__pathExtMark(buf, c.mark), c.extLen) << c.in;
    EXPECT_STREQ(buf, c.out);
  }
}

TEST(Path, ChangeExt) {
  struct Case {
    const char* in;
    const char* ext;
    const char* out;
  };
  // Only the last extension is replaced and dots in the folder are left alone; an empty or null
  // extension removes the old one along with its dot.
  const Case cases[] = {{"a.fts", ".txt", "a.txt"},
                        {"/d/a", ".fits", "/d/a.fits"},
                        {"d.d/a.b.c", "", "d.d/a.b"},
                        {"a.fts", nullptr, "a"}};
  for (const auto& c : cases) {
    char buf[kPathMax];
    std::strcpy(buf, c.in);
    EXPECT_EQ(__pathChangeExt(buf, c.ext), buf) << c.in;
    EXPECT_STREQ(buf, c.out);
  }
}

// A result that does not fit is refused whole: logged, buffer untouched, NULL - with or
// without an old extension.
TEST(Path, TooLongResultIsRefusedNotCut) {
  zolktest::LogCapture cap;
  const std::string noExt(255, 'p');  // + ".fits" reaches 260 characters
  char small[260];
  std::strcpy(small, noExt.c_str());
  // 255 + 5 = 260 characters need 261 bytes with the terminator, one more than small holds.
  EXPECT_EQ(__pathChangeExt(small, ".fits", sizeof small), nullptr);
  EXPECT_EQ(std::string(small), noExt);

  const std::string stem(kPathMax - 6, 'q');
  const std::string withExt = stem + ".fts";  // kPathMax - 2 characters
  char big[kPathMax];
  std::strcpy(big, withExt.c_str());
  // (kPathMax - 6) + 6 = kPathMax characters leave no room for the terminator.
  EXPECT_EQ(__pathChangeExt(big, ".fitsx", sizeof big), nullptr);
  EXPECT_EQ(std::string(big), withExt);
  EXPECT_EQ(__pathExtMark(big, '%'), 4);  // exactly kPathMax - 1 characters still fit
  // A second mark would reach kPathMax characters, so it is refused with answer 0 and the text is
  // kept.
  EXPECT_EQ(__pathExtMark(big, '%'), 0);
  EXPECT_EQ(std::string(big), stem + ".%fts");

  auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "***error make path: (" + noExt + ".fits) is big...");
  EXPECT_EQ(lines[1], "***error make path: (" + stem + ".fitsx) is big...");
  // The refused result is logged as built, so the second mark shows up as ".%%fts".
  EXPECT_EQ(lines[2], "***error make path: (" + stem + ".%%fts) is big...");
}

TEST(Path, HasDriveAndName) {
  // Returns the length of an absolute path that ends in a name, and 0 otherwise.
  EXPECT_EQ(__pathHasDriveAndName("/home/u/a.fts"), 13);
  EXPECT_EQ(__pathHasDriveAndName("/a"), 2);
  EXPECT_EQ(__pathHasDriveAndName("/home/u/"), 0);
  EXPECT_EQ(__pathHasDriveAndName("home/a.fts"), 0);
  EXPECT_EQ(__pathHasDriveAndName(""), 0);
  EXPECT_EQ(__pathHasDriveAndName(nullptr), 0);
}

TEST(Path, Full) {
  char out[kPathMax];
  // Absolute with a name: copied as given.
  EXPECT_EQ(__pathFull(out, "/x/../y/a.fts", kPathMax), 13);
  EXPECT_STREQ(out, "/x/../y/a.fts");

  const std::string cwd = std::filesystem::current_path().string();
  struct Case {
    const char* in;
    std::string want;
  };
  // A relative path is joined to the current folder, "." and ".." are resolved, and the answer is
  // the length written.
  const Case cases[] = {
      {"a.fts", cwd + "/a.fts"},
      {"./sub/../b.fts", cwd + "/b.fts"},
      {"/x/./y/", "/x/y/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(__pathFull(out, c.in, kPathMax), static_cast<int>(c.want.size())) << c.in;
    EXPECT_EQ(std::string(out), c.want);
  }
  EXPECT_EQ(__pathFull(out, "", kPathMax), 0);
  EXPECT_EQ(__pathFull(out, nullptr, kPathMax), 0);

  zolktest::LogCapture cap;
  EXPECT_EQ(__pathFull(out, "/abc/def.fts", 12), 0);  // needs 13 bytes
  // A refused path leaves out as an empty string.
  EXPECT_STREQ(out, "");
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0], "***error make path: (/abc/def.fts) is big...");
}

TEST(Path, PathStr) {
  PathStr rec;
  // -1 for null and -3 for empty, both leaving the record as it was; 0 when the path is stored; 3
  // when it equals the stored one except for letter case, with the stored text kept.
  EXPECT_EQ(__pathStrSet(&rec, nullptr), -1);
  EXPECT_EQ(__pathStrSet(&rec, ""), -3);
  EXPECT_FALSE(rec.text);

  EXPECT_EQ(__pathStrSet(&rec, "/data/Run1.fts"), 0);
  EXPECT_STREQ(rec.text.c_str(), "/data/Run1.fts");
  // nameOffset is the byte where the name starts, since "/data/" is 6 bytes; a path without a name
  // sets it to 0.
  EXPECT_EQ(rec.nameOffset, 6u);

  // The same path in other letter case: nothing changes.
  EXPECT_EQ(__pathStrSet(&rec, "/DATA/run1.FTS"), 3);
  EXPECT_STREQ(rec.text.c_str(), "/data/Run1.fts");

  EXPECT_EQ(__pathStrSet(&rec, ""), -3);  // an empty path can't be made; the old one stays
  EXPECT_STREQ(rec.text.c_str(), "/data/Run1.fts");

  EXPECT_EQ(__pathStrSet(&rec, "/data/"), 0);  // no name part
  EXPECT_EQ(rec.nameOffset, 0u);

  __pathStrClear(&rec);
  EXPECT_FALSE(rec.text);
  EXPECT_EQ(rec.nameOffset, 0u);
  // A second clear on an already empty record is allowed.
  __pathStrClear(&rec);
}

}  // namespace

// The same path in other letter case under a Turkish locale, as GTK leaves the program after its
// first dialog: the C library's tolower('I') is not 'i' there.
TEST(Path, PathStrComparesCaseAsAsciiUnderATurkishLocale) {
  ZOLK_SKIP_WITHOUT_LOCALE(zolktest::kLocaleTurkish);
  zolktest::LocaleScope turkish(zolktest::kLocaleTurkish);
  ASSERT_TRUE(turkish.active());
  PathStr rec;
  EXPECT_EQ(__pathStrSet(&rec, "/data/Fits/IMAGE.FITS"), 0);
  EXPECT_EQ(__pathStrSet(&rec, "/data/fits/image.fits"), 3);
  EXPECT_STREQ(rec.text.c_str(), "/data/Fits/IMAGE.FITS");
  EXPECT_EQ(__pathStrSet(&rec, "/data/fits/\xC4\xB1mage.fits"), 0);  // a dotless i is another letter
  __pathStrClear(&rec);
}
