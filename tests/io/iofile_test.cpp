// The shared open-file list.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "io/iofile.h"
#include "support_io.h"

using namespace iotest;

TEST(IOFile, SharingAndWriteAccess) {
  const std::string a = writeFile("shared.dat", std::string(100, 'a'));
  const std::string b = tempDir() + "/./shared.dat";  // another spelling of the same file
  IOFile* s1 = nullptr;
  IOFile* s2 = nullptr;
  IOFile* w = nullptr;
  ASSERT_EQ(__IOCreate(&s1, kIoBinary, a.c_str()), 2);
  ASSERT_EQ(__IOCreate(&s2, kIoBinary, b.c_str()), 2);
  EXPECT_EQ(s1, s2);
  EXPECT_EQ(s1->refs, 2);
  EXPECT_EQ(__IOCreate(&w, kIoBinary | kIoReadWrite, a.c_str()), 2);
  EXPECT_NE(w, s1);
  EXPECT_EQ(__IOFileFind(kIoBinary, a.c_str()), s1);
  EXPECT_EQ(IOFileIsReadOnly(s1), 1);
  EXPECT_EQ(IOFileIsReadOnly(w), 0);
  __IOFileRelease(&s2);
  EXPECT_EQ(s2, nullptr);
  EXPECT_GE(s1->handle, 0);  // one holder left
  __IOFileRelease(&s1);
  __IOFileRelease(&w);

  // Names that differ only in case are two files.
  const std::string upper = writeFile("SHARED.dat", std::string(10, 'b'));
  IOFile* u = nullptr;
  ASSERT_EQ(__IOCreate(&u, kIoBinary, upper.c_str()), 2);
  EXPECT_EQ(u->length, 10);
  __IOFileRelease(&u);
  EXPECT_EQ(__IOFileCount(), 0);
}

TEST(IOFile, EmptyFilesAndRefusals) {
  const std::string e = writeFile("empty.dat", "");
  IOFile* s = nullptr;
  EXPECT_EQ(__IOCreate(&s, kIoBinary, e.c_str()), 1);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(__IOCreate(&s, kIoBinary | kIoCreate | kIoTruncate | kIoReadWrite, (tempDir() + "/new.dat").c_str()), 1);
  EXPECT_NE(s, nullptr);
  __IOFileRelease(&s);
  EXPECT_EQ(__IOCreate(&s, kIoBinary, (tempDir() + "/missing.dat").c_str()), -2);
  // A FIFO and a folder are refused at once, never waited on.
  const std::string fifo = tempDir() + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(__IOCreate(&s, kIoBinary, fifo.c_str()), -2);
  EXPECT_EQ(__IOCreate(&s, kIoBinary, tempDir().c_str()), -2);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(__IOFileCount(), 0);
}

TEST(IOFile, SwitchToTemporaryCopy) {
  std::string data(300000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  const std::string p = writeFile("switch.dat", data);
  IOFile* s = nullptr;
  ASSERT_EQ(__IOCreate(&s, kIoBinary, p.c_str()), 2);
  ASSERT_EQ(__IOSwitchTemp(p.c_str()), 1);
  EXPECT_EQ(s->temporary, 1u);
  EXPECT_NE(std::string(s->path), p);
  // The original may now go; the reader still sees the whole copy.
  ASSERT_EQ(unlink(p.c_str()), 0);
  std::string back(data.size(), '\0');
  EXPECT_EQ(__IOReadAt(s, back.data(), back.size(), 0), static_cast<int64_t>(data.size()));
  EXPECT_EQ(back, data);
  __IOFileRelease(&s);
  EXPECT_EQ(__IOFileCount(), 0);
}
