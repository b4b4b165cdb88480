// Hostile input: names that point at FIFOs and devices, endless lines, files that declare far
// more than they hold, truncated FITS data. Each case ends at once with a refusal or with the
// part that is really there (a watchdog ends the run if a reader blocks).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "fuzz/bombs_make.h"
#include "io/formats/readers.h"
#include "io/iocodes.h"
#include "io/iofile.h"
#include "io/request.h"
#include "io/textline.h"
#include "support_io.h"
#include "support_log.h"
#include "util/name_marks.h"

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

// An 8-bit RLE bitmap of w x h with a zero palette of 256 entries and the given codes.
std::string rle8(int32_t w, int32_t h, const std::string& codes) { return zolkfuzz::bmpRle(w, h, 8, codes); }

// A small progressive JPEG whose frame header then declares another size.
std::string progressiveJpeg(uint16_t width, uint16_t height) {
  return zolkfuzz::jpegDeclare(zolkfuzz::jpegMake(16, 16, 3, true), width, height);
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

// Padding (segments the decoder skips, a gap before the pixels, bytes after the last code)
// buys no pixels: only coded data that can give pixels count.
TEST(Hostile, PaddingBuysNoPixels) {
  Watchdog dog(120);
  for (const zolkfuzz::Bomb& b : zolkfuzz::paddedBombs()) {
    zolktest::LogCapture log;
    Opened o;
    open(writeFile(b.name, b.bytes), o, b.format);
    EXPECT_EQ(o.result, kIoBadSize) << b.name;
    EXPECT_TRUE(o.sets.empty()) << b.name;
    EXPECT_NE(log.text().find("Not supported size [16384 x 16384] of the data"), std::string::npos) << b.name << "\n"
                                                                                                    << log.text();
  }
  EXPECT_EQ(__IOFileCount(), 0);

  // Sound files just above the free size open, padded or not: a smooth progressive JPEG
  // behind five large segments, and an RLE bitmap of full runs after a gap.
  const std::string eob("\0\1", 2);
  const std::string smooth = zolkfuzz::jpegMakeScans(4608, 4096, 1, true, 75, {}, true);
  std::string runs;
  for (int y = 0; y < 4096; ++y) {
    for (int k = 0; k < 17; ++k) runs += std::string{'\xff', static_cast<char>(1 + (y + k) % 200)};
    runs += std::string("\x11\x05\0\0", 4);
  }
  struct Case {
    const char* name;
    std::string bytes;
    const char* format;
  };
  const Case sound[] = {
      {"smooth_padded.jpg", zolkfuzz::jpegPadded(smooth, 5), "JPEG"},
      {"runs_gap.bmp", zolkfuzz::bmpRle(4352, 4096, 8, runs + eob, 256, size_t{1} << 20), "BMP"},
  };
  for (const Case& c : sound) {
    Opened o;
    open(writeFile(c.name, c.bytes), o, c.format);
    ASSERT_EQ(o.sets.size(), 1u) << c.name;
    EXPECT_EQ(o.sets[0].desc.core.sizeY, 4096) << c.name;
    EXPECT_GT(int64_t{o.sets[0].desc.core.sizeX} * o.sets[0].desc.core.sizeY, int64_t{1} << 24) << c.name;
  }
}

// A progressive JPEG may repeat a scan at will, and each costs a walk over every block of the
// image: the reading ends after a number of scans that the coded data bound.
TEST(Hostile, RepeatedScansEndEarly) {
  Watchdog dog(120);
  for (const zolkfuzz::Bomb& b : zolkfuzz::scanBombs()) {
    zolktest::LogCapture log;
    Opened o;
    __cell_input_RefusalTake(nullptr, 0);
    open(writeFile(b.name, b.bytes), o, b.format);
    EXPECT_EQ(o.result, kJpegLibraryFailed) << b.name;
    EXPECT_TRUE(o.sets.empty()) << b.name;
    // The reason is the refusal that the open shows on the status line.
    char said[kIoRefusalMax] = "";
    EXPECT_TRUE(__cell_input_RefusalTake(said, sizeof said)) << b.name;
    EXPECT_NE(std::string(said).find(b.name), std::string::npos) << said;
    const std::string text = log.text();
    if (std::string(b.name) == "scans_repeated.jpg") {
      // Bits coded again: the library calls it inconsistent, and the reading stops there.
      EXPECT_NE(std::string(said).find("Inconsistent progression sequence for component 0 coefficient 1"),
                std::string::npos)
          << said;
      continue;
    }
    // Every bit of a band coded at once, then again: consistent to the library. The line tells
    // after how many scans the reading stopped.
    const size_t at = text.find(" scans are more than ");
    ASSERT_NE(at, std::string::npos) << text;
    const size_t from = text.rfind(' ', at - 1) + 1;
    EXPECT_LT(std::stoi(text.substr(from, at - from)), 100) << text;
  }
  // A long but sound progression opens: the DC, then each AC coefficient in a scan of its own.
  std::vector<jpeg_scan_info> scans = {{1, {0, 0, 0, 0}, 0, 0, 0, 0}};
  for (int k = 1; k < 64; ++k) scans.push_back({1, {0, 0, 0, 0}, k, k, 0, 0});
  Opened o;
  open(writeFile("scans64.jpg", zolkfuzz::jpegMakeScans(2048, 2048, 1, false, 90, scans)), o, "JPEG");
  ASSERT_EQ(o.sets.size(), 1u);
  EXPECT_EQ(o.sets[0].desc.core.sizeY, 2048);
}

namespace {
std::string g_status;
void keepStatus(const char* text) { g_status += std::string(text) + "\n"; }
}  // namespace

TEST(Hostile, TruncatedFitsKeepsItsRowWidth) {
  // The lines also reach the status line once the graph installed it.
  g_status.clear();
  __cell_input_StatusHookSet(keepStatus);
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
  __cell_input_StatusHookSet(__cell_input_StatusStandIn());
  for (const Case& c : cases) EXPECT_NE(g_status.find(c.log), std::string::npos) << g_status;
  // No byte of data after the header: refused with that reason, not left to other readers.
  std::string header;
  for (const std::string& card : cases[0].cards) header += card + std::string(80 - card.size(), ' ');
  header += "END" + std::string(77, ' ');
  header.resize(2880, ' ');
  const std::string path = writeFile("headeronly.fits", header);
  Opened o;
  __cell_input_RefusalTake(nullptr, 0);
  open(path, o, "FITS");
  EXPECT_TRUE(o.sets.empty());
  char said[kIoRefusalMax] = "";
  EXPECT_TRUE(__cell_input_RefusalTake(said, sizeof said));
  EXPECT_EQ(std::string(said),
            "\"" + __nameMarked(path) + "\": Fits data are shorter than one row of NAXIS1: not read");
}

// A bitmap or a JPEG whose headers were read and that cannot be shown (bit fields of no colour
// included, which would show every pixel black), or whose headers the file's end cuts short, is
// refused with the reason, which the open puts on the status line instead of asking to open it
// as raw data;
// a file the JPEG reader does not know is left to the others. A JPEG cut inside its coded
// data opens, and the decoder's word on it goes to the status line too.
TEST(Hostile, KnownBitmapsAndJpegsThatCannotBeReadSayWhy) {
  using zolkfuzz::le16;
  using zolkfuzz::le32;
  // A 24-bit 4 x 2 bitmap with its pixel data at `offset`, followed by `pixels` bytes.
  auto bmp24 = [](int32_t w, uint32_t offset, size_t pixels) {
    return "BM" + le32(offset + static_cast<uint32_t>(pixels)) + le32(0) + le32(offset) + le32(40) +
           le32(static_cast<uint32_t>(w)) + le32(2) + le16(1) + le16(24) + le32(0) + le32(0) + le32(0) + le32(0) +
           le32(0) + le32(0) + std::string(pixels, '\x40');
  };
  // A 4 x 2 bitmap of `bits` (16 or 32) with bit fields whose three masks are 0.
  auto noMasks = [](int bits) {
    const uint32_t off = 14 + 40 + 12, bytes = 4 * 2 * static_cast<uint32_t>(bits) / 8;
    return "BM" + le32(off + bytes) + le32(0) + le32(off) + le32(40) + le32(4) + le32(2) + le16(1) +
           le16(static_cast<uint16_t>(bits)) + le32(3) + le32(bytes) + le32(0) + le32(0) + le32(0) + le32(0) + le32(0) +
           le32(0) + le32(0) + std::string(bytes, '\xFF');
  };
  const std::string jpeg = zolkfuzz::jpegMake(64, 48, 3, false, 90);
  const size_t sos = jpeg.find("\xFF\xDA");
  ASSERT_NE(sos, std::string::npos);
  const struct {
    const char* name;
    std::string bytes;
    const char* format;
    const char* said;  // the refusal after the quoted path, null when none is due
  } cases[] = {
      {"offset.bmp", bmp24(4, 100000, 32), "BMP",
       "Corrupt file: its pixel data would begin at byte 100000, past its end"},
      {"width0.bmp", bmp24(0, 54, 32), "BMP", "Not supported size [0 x 2] of the data"},
      {"nopixels.bmp", bmp24(4, 54, 0), "BMP", "no whole row of its 4 x 2 pixels is in the file"},
      {"absolute.bmp", zolkfuzz::bmpRle(8, 4, 8, std::string("\0\xC8\1\1", 4)), "BMP",
       "no whole row of its 8 x 4 pixels is in the file"},
      {"nomasks16.bmp", noMasks(16), "BMP", "its bit fields give no colour: the red, green and blue masks are all 0"},
      {"rle24.bmp", bmp24(4, 54, 24).replace(30, 4, le32(1)), "BMP",
       "not supported format (bitsPixel 24, compression  0x1)"},
      {"nomasks32.bmp", noMasks(32), "BMP", "its bit fields give no colour: the red, green and blue masks are all 0"},
      {"cutinfo.bmp", bmp24(4, 54, 32).substr(0, 30), "BMP", "the file ends inside the headers of its bitmap"},
      {"cutmasks.bmp", noMasks(16).substr(0, 60), "BMP", "the file ends inside the headers of its bitmap"},
      {"cutpalette.bmp", zolkfuzz::bmpRle(8, 4, 8, "").substr(0, 100), "BMP",
       "the file ends inside the headers of its bitmap"},
      {"cutfile.bmp", std::string("BM\x10", 3), "BMP", nullptr},  // not even the file header: no bitmap known
      {"noscan.jpg", jpeg.substr(0, sos), "JPEG", "Invalid JPEG file structure: missing SOS marker"},
      {"noimage.jpg", std::string("\xFF\xD8\xFF\xD9", 4), "JPEG", "JPEG datastream contains no image"},
      {"cmyk.jpg", zolkfuzz::jpegMake(16, 8, 4, false), "JPEG",
       "a CMYK JPEG is not read: only grey and colour (RGB, YCbCr) pictures are"},
      {"fits.jpg", fitsFile({"SIMPLE  =                    T"}, 0), "JPEG", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = writeFile(c.name, c.bytes);
    Opened o;
    __cell_input_RefusalTake(nullptr, 0);
    open(path, o, c.format);
    EXPECT_TRUE(o.sets.empty());
    char said[kIoRefusalMax] = "";
    EXPECT_EQ(__cell_input_RefusalTake(said, sizeof said), c.said != nullptr) << said;
    if (c.said) {
      EXPECT_EQ(std::string(said), "\"" + __nameMarked(path) + "\": " + c.said);
    }
  }
  zolktest::LogCapture log;
  const std::string cut = writeFile("cut.jpg", jpeg.substr(0, jpeg.size() * 9 / 10));
  Opened o;
  __cell_input_RefusalTake(nullptr, 0);
  open(cut, o, "JPEG");
  ASSERT_EQ(o.sets.size(), 1u);
  EXPECT_EQ(o.sets[0].desc.core.sizeY, 48);
  EXPECT_FALSE(__cell_input_RefusalTake(nullptr, 0));
  EXPECT_NE(log.text().find("\"" + cut + "\": Premature end of JPEG file"), std::string::npos) << log.text();
}

// Bytes 1 and 2 from inside a file, quoted on the status line or in a refusal beside the file's
// name, cannot open or close a name: the text after them would read as a name's UTF-8, and a
// name could be made to look like another. They show as '?', and the file's name stays the only
// one the text carries. FITS values are the one place such bytes get that far: text tables and
// side files with control characters are no text to the readers.
TEST(Hostile, BytesOfAFileCannotPassForTheMarksOfAName) {
  const std::string forged("A\x01\xC0\x02" "B", 5), shown = "A???B";
  const std::string primary0 = "SIMPLE  =                    T", bitpix = "BITPIX  =                   16";
  const std::string xtension = fitsFile({primary0, bitpix, axis("NAXIS   = ", 0)}, 0) +
                               fitsFile({"XTENSION= '" + forged + "'", bitpix, axis("NAXIS   = ", 0)}, 0);
  const struct {
    const char* name;
    std::string bytes;
    bool refused;
    std::string said;  // after the quoted path
  } cases[] = {
      {"blank.fits",
       fitsFile({primary0, bitpix, axis("NAXIS   = ", 1), axis("NAXIS1  = ", 4), "BLANK   = " + forged}, 8), false,
       "BLANK = " + shown + " is no stored value of BITPIX 16: no pixel is taken as undefined"},
      {"bitpix.fits", fitsFile({primary0, "BITPIX  = " + forged, axis("NAXIS   = ", 0)}, 0), true,
       "broken FITS header: BITPIX = " + shown + " is not one of 8, 16, 32, 64, -32, -64"},
      {"xtension.fits", xtension, true,
       "no image in this FITS file: its primary HDU holds no data and the extension after it is of the kind " + shown +
           ", which is not read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = writeFile(c.name, c.bytes);
    g_status.clear();
    __cell_input_StatusHookSet(keepStatus);
    __cell_input_RefusalTake(nullptr, 0);
    Opened o;
    open(path, o, "FITS");
    __cell_input_StatusHookSet(__cell_input_StatusStandIn());
    char refusal[kIoRefusalMax] = "";
    __cell_input_RefusalTake(refusal, sizeof refusal);
    const std::string want = "\"" + __nameMarked(path) + "\": " + c.said;
    if (c.refused)
      EXPECT_EQ(std::string(refusal), want);
    else
      EXPECT_EQ(g_status, want + "\n");
  }
}
