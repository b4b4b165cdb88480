// Opens that fail, in the running program under a private Xvfb (SDL's x11 driver): a path
// that is not there, a folder, a FITS file without an image or with no data after its header, a
// picture too large to read, a bitmap whose pixels lie past its end and a JPEG of no image each
// turn the status line to the error colour with the reason the log gives, and none of them is
// offered to be opened as binary.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support_board.h"
#include "support_run.h"
#include "support_xvfb.h"

namespace {

const std::string kMainTitle = "^ZOLK LAB \\(Test only, v\\. 0\\.35b\\) $";

std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string le16(uint16_t v) { return {char(v), char(v >> 8)}; }

size_t count(const std::vector<std::string>& lines, const std::string& line) {
  size_t n = 0;
  for (const std::string& l : lines) n += l == line;
  return n;
}

}  // namespace

TEST(Refusals, FailedOpensShowTheirReasonOnTheStatusLineAndAskNothing) {
  zolktest::RunningBoard board;
  ASSERT_TRUE(board.start(ZOLK_ZOLK32)) << "the program did not come up";
  ASSERT_TRUE(board.onX11()) << "the x11 driver was not the one in use";
  const std::string dir = board.folder().file("files");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  int rc = -1;
  zolktest::spawnCapture({ZOLK_PYTHON, std::string(ZOLK_SOURCE_DIR) + "/tests/io/fits_kinds_peer.py", dir}, &rc);
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(mkdir((dir + "/folder.fits").c_str(), 0700), 0);
  // An 8-bit RLE bitmap of 16384 x 16384 that ends at once.
  const uint32_t off = 14 + 40 + 1024;
  {
    const std::string bomb = "BM" + le32(off + 2) + le32(0) + le32(off) + le32(40) + le32(16384) + le32(16384) +
                             le16(1) + le16(8) + le32(1) + le32(2) + le32(0) + le32(0) + le32(0) + le32(0) +
                             std::string(1024, '\0') + std::string("\0\1", 2);
    FILE* f = std::fopen((dir + "/bomb.bmp").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bomb.data(), 1, bomb.size(), f);
    std::fclose(f);
  }
  // A 24-bit bitmap whose pixel data would begin past its end, and a JPEG of no image.
  {
    const std::string offset = "BM" + le32(100032) + le32(0) + le32(100000) + le32(40) + le32(4) + le32(2) + le16(1) +
                               le16(24) + le32(0) + le32(0) + le32(0) + le32(0) + le32(0) + le32(0) +
                               std::string(32, '\x40');
    const std::string noImage("\xFF\xD8\xFF\xD9", 4);
    // A FITS header of 64 x 48 16-bit values that ends the file.
    std::string headerOnly;
    for (std::string card :
         {"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
          "NAXIS1  =                   64", "NAXIS2  =                   48", "END"})
      headerOnly += card.append(80 - card.size(), ' ');
    headerOnly.resize(2880, ' ');
    for (const auto& [name, bytes] : {std::pair{"/offset.bmp", offset}, std::pair{"/noimage.jpg", noImage},
                                      std::pair{"/headeronly.fits", headerOnly}}) {
      FILE* f = std::fopen((dir + name).c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  std::string main;
  ASSERT_TRUE(zolktest::waitUntil([&] { return !(main = zolktest::shownWindow(kMainTitle)).empty(); }));
  const std::string good = dir + "/imagetable.fits";
  struct Case {
    std::string path;
    std::string said;
  };
  const Case cases[] = {
      {dir + "/missing.fits", "***can`t open " + dir + "/missing.fits"},
      {dir + "/folder.fits", "Can`t open (" + dir + "/folder.fits)"},
      {dir + "/bintable.fits", "\"" + dir +
                                   "/bintable.fits\": no image in this FITS file: its primary HDU holds no data and "
                                   "the extension after it is a table (BINTABLE)"},
      {dir + "/bomb.bmp", "\"" + dir + "/bomb.bmp\": Not supported size [16384 x 16384] of the data"},
      {dir + "/offset.bmp",
       "\"" + dir + "/offset.bmp\": Corrupt file: its pixel data would begin at byte 100000, past its end"},
      {dir + "/noimage.jpg", "\"" + dir + "/noimage.jpg\": JPEG datastream contains no image"},
      {dir + "/headeronly.fits",
       "\"" + dir + "/headeronly.fits\": Fits data are shorter than one row of NAXIS1: not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A file that opens first: the line says "Ready" in its plain colour.
    const size_t inputs = count(board.log(), "Input: \"FITS\".");
    ASSERT_EQ(board.handOver("/open " + good), 1);
    ASSERT_TRUE(zolktest::waitUntil([&] { return count(board.log(), "Input: \"FITS\".") > inputs; }));
    ASSERT_TRUE(zolktest::waitUntil([&] { return !zolktest::statusLineRed(main); }));
    ASSERT_EQ(board.handOver("/open " + c.path), 1);
    EXPECT_TRUE(zolktest::waitUntil([&] { return board.logHas(c.said); })) << c.said;
    EXPECT_TRUE(zolktest::waitUntil([&] { return zolktest::statusLineRed(main); }));
    EXPECT_TRUE(zolktest::shownWindow("^Cannot detect the type of file").empty());
    for (const std::string& l : board.log()) EXPECT_EQ(l.find("user abort"), std::string::npos) << l;
  }
  EXPECT_TRUE(board.running());
}
