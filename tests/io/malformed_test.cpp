// Malformed input: every reader refuses it with a clear line in the log or reads what is
// sound, never crashes, never leaks (this suite also runs under the sanitizers).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "io/iofile.h"
#include "support_io.h"
#include "support_log.h"

using namespace iotest;

namespace {

std::string le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string le16(uint16_t v) { return std::string{char(v), char(v >> 8)}; }

// A 40-byte-header bitmap with the given fields and pixel bytes.
std::string bmp(int32_t w, int32_t h, uint16_t bits, uint32_t comp, const std::string& extra, const std::string& px) {
  const uint32_t off = 14 + 40 + static_cast<uint32_t>(extra.size());
  return "BM" + le32(off + static_cast<uint32_t>(px.size())) + le32(0) + le32(off) + le32(40) +
         le32(static_cast<uint32_t>(w)) + le32(static_cast<uint32_t>(h)) + le16(1) + le16(bits) + le32(comp) +
         le32(static_cast<uint32_t>(px.size())) + le32(0) + le32(0) + le32(0) + le32(0) + extra + px;
}

struct Case {
  const char* name;
  std::string bytes;
  const char* format;
  int result;      // expected result (2: read)
  const char* log; // a line the log must hold ("" none)
};

}  // namespace

TEST(Malformed, CorpusRefusedCleanly) {
  const std::string simple = "SIMPLE  =                    T";
  const Case cases[] = {
      // A header cut short after its END, without NAXIS: known for FITS, and no image to read.
      {"trunc_header.fits", fitsFile({simple, "BITPIX  =                   16"}, 0).substr(0, 500), "FITS", -7,
       "no image in this FITS file: its primary HDU holds no data and no extension follows"},
      {"huge_naxis.fits",
       fitsFile({simple, "BITPIX  =                   16", "NAXIS   =                    2",
                 "NAXIS1  =           2147483647", "NAXIS2  =           2147483647"},
                5760),
       "FITS", -7, "NAXIS1 = 2147483647: a row of 4294967294 bytes is more than the 64 MiB a row may hold"},
      {"bitpix7.fits", fitsFile({simple, "BITPIX  =                    7", "NAXIS   =                    0"}, 2880),
       "FITS", -7, "invalid fits hdu: BITPIX 7"},
      {"endtime.fits",
       fitsFile({simple, "BITPIX  =                    8", "NAXIS   =                    2",
                 "NAXIS1  =                   10", "ENDTIME = '12:00'", "NAXIS2  =                   10"},
                2880),
       "FITS", 2, ""},
      {"no_end.fits", fitsFile({simple, "BITPIX  =                    8", "NAXIS   =                    0"}, 0, false),
       "FITS", -7, "broken FITS header: the header has no END card"},
      {"garbage.fits", std::string(7000, '\xff'), "FITS", -1, ""},
      {"intmin.bmp", bmp(INT32_MIN, 4, 24, 0, "", std::string(64, 'x')), "BMP", -6, "Not supported size"},
      {"huge_rle.bmp", bmp(16, 0x7ffffff0, 8, 1, std::string(1024, '\0'), "\x02\x01\0\1"), "BMP", -6,
       "Not supported size"},
      {"zero_masks.bmp", bmp(2, 2, 16, 3, le32(0) + le32(0) + le32(0), std::string(8, '\x55')), "BMP", -7, ""},
      {"one_mask.bmp", bmp(2, 2, 32, 3, le32(0xFF) + le32(0) + le32(0), std::string(16, '\x07')), "BMP", 2, ""},
      {"short_pal.bmp", bmp(2, 2, 8, 0, "", "").substr(0, 40), "BMP", -17, ""},
      {"rle_runs.bmp", bmp(4, 2, 8, 1, std::string(1024, '\0'), std::string("\xff\x01\0\2\xff\x10\xff\x10\0\0\xff\x01", 12)),
       "BMP", 2, ""},
      {"depth12.bmp", bmp(2, 2, 12, 0, "", std::string(16, 0)), "BMP", -7, "not supported format (bitsPixel 12"},
      {"bad_comp.bmp", bmp(2, 2, 24, 1, "", std::string(16, 0)), "BMP", -15, "not supported format (bitsPixel 24"},
      {"not.jpg", std::string("\xff\xd8\xff\xe0 garbage", 12), "JPEG", -4, ""},
  };
  for (const Case& c : cases) {
    zolktest::LogCapture log;
    const std::string path = writeFile(c.name, c.bytes);
    Opened o;
    open(path, o, c.format);
    EXPECT_EQ(o.result, c.result) << c.name;
    if (*c.log) {
      EXPECT_NE(log.text().find(c.log), std::string::npos) << c.name << "\n" << log.text();
    }
    for (const auto& s : o.sets) {
      // Whatever was accepted reads within the file.
      std::vector<double> v = values(s);
      EXPECT_LE(static_cast<int64_t>(v.size()) * 1, s.file->length) << c.name;
    }
    if (std::strcmp(c.name, "endtime.fits") == 0 && !o.sets.empty()) {
      // ENDTIME is a card, not the end: NAXIS2 after it still counts.
      EXPECT_EQ(o.sets[0].desc.core.sizeY, 10);
    }
  }
  EXPECT_EQ(__IOFileCount(), 0);
}

TEST(Malformed, TruncatedBmpKeepsCompleteRows) {
  // 24-bit 3 x 4, bottom-up, cut inside the third stored row: two rows remain, top-down.
  std::string px;
  for (int r = 0; r < 4; ++r) px += std::string(9, static_cast<char>(r + 1)) + std::string(3, '\0');
  const std::string path = writeFile("cut.bmp", bmp(3, 4, 24, 0, "", px).substr(0, 54 + 12 * 2 + 5));
  Opened o;
  open(path, o, "BMP");
  ASSERT_EQ(o.sets.size(), 1u);
  EXPECT_EQ(o.sets[0].desc.core.sizeY, 2);
  const auto v = values(o.sets[0]);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0], 6.0);  // the second stored row ends up first
  EXPECT_EQ(v[5], 3.0);
}
