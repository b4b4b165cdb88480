// The shared open-file list.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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

// A record that writes gets a real copy of its file: the whole file, read in pieces of the
// copy buffer, with what the record wrote committed first; the copy's name is gone at once.
TEST(IOFile, CreateTempCopiesAWritingRecord) {
  std::string data(300000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13 + (i >> 17));
  // A length that is no multiple of the piece, and the piece boundaries themselves.
  for (size_t size : {size_t{300000}, size_t{0x20000}, size_t{1}}) {
    const std::string p = writeFile("copy.dat", data.substr(0, size));
    IOFile* w = nullptr;
    ASSERT_EQ(__IOCreate(&w, kIoBinary | kIoReadWrite, p.c_str()), 2) << size;
    ASSERT_EQ(__IOSeek(w, 0, SEEK_SET), 0);
    ASSERT_EQ(__IOWrite(w, "Z", 1), 1);
    std::string want = data.substr(0, size);
    want[0] = 'Z';
    const int before = w->handle;
    ASSERT_EQ(__IOCreateTemp(w), 1) << size;
    EXPECT_EQ(w->temporary, 1u);
    EXPECT_EQ(w->flags, kIoBinary | kIoTemporary | kIoCreate | kIoReadWrite);
    EXPECT_NE(w->handle, before);
    EXPECT_EQ(w->pos, 0);
    const std::string name = w->path;
    EXPECT_EQ(name.rfind(tempDir() + "/zod", 0), 0u) << name;
    EXPECT_NE(access(name.c_str(), F_OK), 0) << "the copy's name stays behind";
    // The file may now be written anew: the record reads its copy.
    writeFile("copy.dat", std::string(7, 'x'));
    std::string back(size, '\0');
    EXPECT_EQ(__IOReadAt(w, back.data(), back.size(), 0), static_cast<int64_t>(size));
    EXPECT_EQ(back, want) << size;
    // A record switched once has nothing more to do.
    const std::string kept = w->path;
    EXPECT_EQ(__IOSwitchTemp(p.c_str()), 1);
    EXPECT_EQ(std::string(w->path), kept);
    __IOFileRelease(&w);
  }
  // Closed records and records without a path are left alone.
  IOFile closed{};
  closed.handle = -1;
  EXPECT_EQ(__IOCreateTemp(&closed), 1);
  EXPECT_EQ(__IOFileCount(), 0);
}

// A copy that cannot be made or comes out short leaves the record as it was and no file behind.
TEST(IOFile, CreateTempFailuresLeaveTheRecord) {
  const std::string dir = tempDir() + "/gone";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const std::string p = dir + "/a.dat";
  {
    FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("0123456789", f);
    std::fclose(f);
  }
  IOFile* w = nullptr;
  ASSERT_EQ(__IOCreate(&w, kIoBinary | kIoReadWrite, p.c_str()), 2);
  // The file shrank behind the record's back: the copy would hold less than the record knows.
  ASSERT_EQ(truncate(p.c_str(), 4), 0);
  const int handle = w->handle;
  const std::string path = w->path;
  EXPECT_EQ(__IOCreateTemp(w), 0);
  EXPECT_EQ(w->handle, handle);
  EXPECT_EQ(std::string(w->path), path);
  EXPECT_EQ(w->temporary, 0u);
  EXPECT_EQ(w->flags, kIoBinary | kIoReadWrite);
  // Only the data file is left in its folder.
  int entries = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++entries;
    closedir(d);
  }
  EXPECT_EQ(entries, 1);
  // No folder to make the copy in.
  ASSERT_EQ(unlink(p.c_str()), 0);
  ASSERT_EQ(rmdir(dir.c_str()), 0);
  EXPECT_EQ(__IOCreateTemp(w), 0);
  EXPECT_EQ(w->handle, handle);
  EXPECT_EQ(std::string(w->path), path);
  __IOFileRelease(&w);
  EXPECT_EQ(__IOFileCount(), 0);
}
