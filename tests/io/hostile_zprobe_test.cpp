// A write of decoded rows that falls short, in a probe run under a file size limit.
#include <gtest/gtest.h>

#include <string>

#include "fuzz/bombs_make.h"
#include "support_io.h"
#include "support_run.h"

using namespace iotest;

// A write of the decoded rows that falls short (a full disk, a size limit) keeps the rows
// written as the image, down to none (an empty data set).
TEST(Hostile, ShortWriteKeepsTheRowsWritten) {
  std::string rle;
  for (int y = 0; y < 64; ++y) rle += std::string("\x40\x05\0\0", 4);
  struct Case {
    const char* name;
    std::string bytes;
    const char* format;
    int blocks;  // the file size limit, in the shell's blocks of 512 bytes
    int rows;    // of 64: rows of 64 bytes (gray) or 64 floats
  };
  const Case cases[] = {
      {"short_gray.jpg", zolkfuzz::jpegMake(64, 64, 1, false), "JPEG", 2, 16},
      {"short_rgb.jpg", zolkfuzz::jpegMake(64, 64, 3, false), "JPEG", 2, 4},
      {"short_none.jpg", zolkfuzz::jpegMake(64, 64, 1, false), "JPEG", 0, 0},
      {"short_rle.bmp", zolkfuzz::bmpRle(64, 64, 8, rle), "BMP", 2, 4},
  };
  const std::string dir = tempDir() + "/shortwrite";
  ASSERT_EQ(run("mkdir -p " + dir), 0);
  for (const Case& c : cases) {
    const std::string path = writeFile(c.name, c.bytes);
    const std::string out = zolktest::runCapture("TMPDIR=" + dir + " sh -c \"trap '' XFSZ; ulimit -f " +
                                                 std::to_string(c.blocks) + "; exec " + ZOLK_ZPROBE + " read " + path +
                                                 " --format " + c.format + "\" 2>/dev/null");
    SCOPED_TRACE(out);
    EXPECT_NE(out.find("result=2\n"), std::string::npos) << c.name;
    EXPECT_NE(out.find("sizey=" + std::to_string(c.rows) + "\n"), std::string::npos) << c.name;
    if (c.rows) {
      EXPECT_NE(out.find("sizex=64\n"), std::string::npos) << c.name;
    }
  }
}
