// Hostile input: names that point at FIFOs and devices, endless lines, files that declare far
// more than they hold, truncated FITS data. Each case ends at once with a refusal or with the
// part that is really there (a watchdog ends the run if a reader blocks).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "fuzz/jpeg_make.h"
#include "io/formats/readers.h"
#include "io/iocodes.h"
#include "io/iofile.h"
#include "io/request.h"
#include "io/textline.h"
#include "support_io.h"
#include "support_log.h"

using namespace iotest;

namespace {

// Ends the test program when a reader blocks instead of refusing.
struct Watchdog {
  explicit Watchdog(unsigned seconds) {
    std::signal(SIGALRM, SIG_DFL);
    alarm(seconds);
  }
  ~Watchdog() { alarm(0); }
};

std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string le16(uint16_t v) { return {char(v), char(v >> 8)}; }

// An 8-bit RLE bitmap of w x h with a zero palette of 256 entries and the given codes.
std::string rle8(int32_t w, int32_t h, const std::string& codes) {
  const uint32_t off = 14 + 40 + 1024;
  return "BM" + le32(off + static_cast<uint32_t>(codes.size())) + le32(0) + le32(off) + le32(40) +
         le32(static_cast<uint32_t>(w)) + le32(static_cast<uint32_t>(h)) + le16(1) + le16(8) + le32(1) +
         le32(static_cast<uint32_t>(codes.size())) + le32(0) + le32(0) + le32(0) + le32(0) + std::string(1024, '\0') +
         codes;
}

// A small progressive JPEG whose frame header then declares another size.
std::string progressiveJpeg(uint16_t width, uint16_t height) {
  std::string s = zolkfuzz::jpegMake(16, 16, 3, true);
  const size_t sof = s.find("\xff\xc2");
  if (sof != std::string::npos) {
    s[sof + 5] = static_cast<char>(height >> 8), s[sof + 6] = static_cast<char>(height);
    s[sof + 7] = static_cast<char>(width >> 8), s[sof + 8] = static_cast<char>(width);
  }
  return s;
}

std::string axis(const char* key, int n) {
  const std::string v = std::to_string(n);
  return std::string(key) + std::string(20 - v.size(), ' ') + v;
}

}  // namespace

TEST(Hostile, FifosAndDevicesAreRefusedAtOnce) {
  Watchdog dog(20);
  const std::string fifo = tempDir() + "/hostile-fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = tempDir() + "/hostile-zero";
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  for (const std::string& target : {fifo, zero}) {
    for (const char* format : {"FITS", "BMP", "JPEG", "Text", "DSV", "Binary"}) {
      Opened o;
      open(target, o, format);
      EXPECT_EQ(o.result, kIoNoAccess) << format << " " << target;
      EXPECT_TRUE(o.sets.empty());
    }
  }
  // A DSV naming a FIFO as its data file, and side files that are FIFOs beside raw data.
  {
    Opened o;
    open(writeFile("fifo.dsv", "File Name: hostile-fifo\nData Format: 4 4\n"), o, "DSV");
    EXPECT_EQ(o.result, kIoNoAccess);
  }
  writeFile("sided.raw", std::string(32, '\0'));
  ASSERT_EQ(mkfifo((tempDir() + "/sided.%raw").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((tempDir() + "/sided.fs").c_str(), 0600), 0);
  zolktest::LogCapture log;
  Opened raw;
  open(tempDir() + "/sided.raw", raw, "Binary");
  ASSERT_EQ(raw.sets.size(), 1u);
  EXPECT_EQ(raw.sets[0].desc.keys, nullptr);  // no description was read from the FIFOs
  // ... and the log says why.
  for (const char* side : {"sided.fs", "sided.%raw"})
    EXPECT_NE(log.text().find("$\"" + tempDir() + "/" + side + "\" is not a regular file: skipped"), std::string::npos)
        << log.text();
  EXPECT_EQ(__IOFileCount(), 1);
}

TEST(Hostile, EndlessLinesAreCut) {
  Watchdog dog(20);
  const std::string endless(kIoLineMax + 10, '7');
  const std::string control = "1 2 3\n4 5 6\x01" + std::string(4096, '8');
  struct Case {
    const char* name;
    std::string bytes;
    const char* format;
    int result;
    const char* log;
  };
  const Case cases[] = {
      {"endless.txt", endless, "Text", kIoBadArgument, "$bad file: row 1, "},
      {"endless2.txt", "SIZEX=4\n1 2 3 4\n" + endless, "Text", kIoBadArgument, "$bad file: row 3, "},
      {"control.txt", control, "Text", kIoBadArgument, "$bad file: row 2, "},
      {"endless.dsv", endless + "\nFile Name: x.raw\n", "DSV", kIoBadArgument, "$bad dsv file: "},
  };
  for (const Case& c : cases) {
    zolktest::LogCapture log;
    Opened o;
    open(writeFile(c.name, c.bytes), o, c.format);
    EXPECT_EQ(o.result, c.result) << c.name;
    EXPECT_NE(log.text().find(c.log), std::string::npos) << c.name << "\n" << log.text();
  }
  // A line just under the cap reads all its numbers, each found without looking past it.
  std::string row;
  while (row.size() + 2 < kIoLineMax - 16) row += "1 ";
  const int ones = static_cast<int>(row.size() / 2);
  row += "2.5e1";
  std::vector<double> out(static_cast<size_t>(ones) + 2);
  int overflow = 0;
  const int n = __text_RowValues(row.c_str(), 0, static_cast<int>(out.size()), out.data(), &overflow);
  ASSERT_EQ(n, ones + 1);
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[static_cast<size_t>(n - 1)], 25.0);
}

TEST(Hostile, DeclaredSizesAreWeighedAgainstTheFile) {
  Watchdog dog(20);
  const std::string endOfBitmap("\0\1", 2);
  const std::string delta = std::string("\0\2\xff\xff", 4) + endOfBitmap;
  struct Case {
    const char* name;
    std::string bytes;
    const char* format;
  };
  const Case cases[] = {
      {"eob.bmp", rle8(16384, 16384, endOfBitmap), "BMP"},
      {"delta.bmp", rle8(16384, 16384, delta + delta + delta), "BMP"},
      {"bomb.jpg", progressiveJpeg(16384, 16384), "JPEG"},
  };
  for (const Case& c : cases) {
    zolktest::LogCapture log;
    Opened o;
    open(writeFile(c.name, c.bytes), o, c.format);
    EXPECT_EQ(o.result, kIoBadSize) << c.name;
    EXPECT_NE(log.text().find("Not supported size [16384 x 16384] of the data"), std::string::npos) << log.text();
  }
  // Below the limits the same shapes open: a small RLE image padded by end-of-bitmap, and a
  // progressive JPEG of a size its file can hold.
  Opened small;
  open(writeFile("eob_small.bmp", rle8(64, 64, std::string("\3\7", 2) + endOfBitmap)), small, "BMP");
  ASSERT_EQ(small.sets.size(), 1u);
  EXPECT_EQ(small.sets[0].desc.core.sizeY, 64);
  Opened jpeg;
  open(writeFile("prog.jpg", progressiveJpeg(16, 16)), jpeg, "JPEG");
  ASSERT_EQ(jpeg.sets.size(), 1u);
  EXPECT_EQ(jpeg.sets[0].desc.core.sizeX, 16);
  EXPECT_EQ(__IOFileCount(), 2);
}

namespace {
std::string g_status;
void keepStatus(const char* text) { g_status += std::string(text) + "\n"; }
}  // namespace

TEST(Hostile, TruncatedFitsKeepsItsRowWidth) {
  // The lines also reach the status line once the graph installed it.
  g_status.clear();
  __cell_input_SetStatusHook(keepStatus);
  const std::string simple = "SIMPLE  =                    T";
  struct Case {
    const char* name;
    std::vector<std::string> cards;
    size_t data;
    int result;
    int x, y, z, declaredY;
    const char* log;
  };
  const Case cases[] = {
      // 100 x 100 16-bit, one block of data: 14 whole rows of 200 bytes.
      {"cut.fits", {simple, "BITPIX  =                   16", "NAXIS   =                    2", axis("NAXIS1  = ", 100),
                    axis("NAXIS2  = ", 100)},
       2880, kIoDone, 100, 14, 1, 100, "Fits data are shorter than NAXISn declare: 14 of 100 rows read"},
      // A cube of four 10 x 10 planes with two and a half planes present: two whole planes.
      {"cube.fits", {simple, "BITPIX  =                   16", "NAXIS   =                    3", axis("NAXIS1  = ", 10),
                     axis("NAXIS2  = ", 10), axis("NAXIS3  = ", 4)},
       500, kIoDone, 10, 10, 2, 10, "Fits data are shorter than NAXISn declare: 20 of 40 rows read"},
      // Not one row of 200 bytes: refused.
      {"norow.fits", {simple, "BITPIX  =                   16", "NAXIS   =                    2", axis("NAXIS1  = ", 100),
                      axis("NAXIS2  = ", 100)},
       100, kIoUnsupported, 0, 0, 0, 0, "Fits data are shorter than one row of NAXIS1: not read"},
  };
  for (const Case& c : cases) {
    std::string header;
    for (const std::string& card : c.cards) header += card + std::string(80 - card.size(), ' ');
    header += "END" + std::string(77, ' ');
    header.resize(2880, ' ');
    Opened o;
    open(writeFile(c.name, header + std::string(c.data, '\x01')), o, "FITS");
    EXPECT_EQ(o.result, c.result) << c.name;
    if (c.result != kIoDone) {
      EXPECT_TRUE(o.sets.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(o.sets.size(), 1u) << c.name;
    const FrmDescCore& core = o.sets[0].desc.core;
    EXPECT_EQ(core.sizeX, c.x) << c.name;
    EXPECT_EQ(core.sizeY, c.y) << c.name;
    EXPECT_EQ(core.sizeZ, c.z) << c.name;
    EXPECT_EQ(o.sets[0].desc.hdrY, c.declaredY) << c.name;  // the header's own sizes stay
  }
  __cell_input_SetStatusHook(nullptr);
  for (const Case& c : cases) EXPECT_NE(g_status.find(c.log), std::string::npos) << g_status;
}
