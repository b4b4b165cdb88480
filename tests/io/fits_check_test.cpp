// What the check of a scanned FITS header says in the log, and when it finds the header
// incomplete: the NAXISn lines, the default range it falls back to, missing scaling cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "io/desc.h"
#include "io/formats/fits.h"
#include "support_io.h"
#include "support_log.h"

using namespace iotest;

namespace {

bool hasLine(const std::vector<std::string>& lines, const std::string& want) {
  return std::find(lines.begin(), lines.end(), want) != lines.end();
}

}  // namespace

TEST(FitsCheck, LogLinesAndCompleteness) {
  constexpr uint32_t kScaling = kFitsSeenBscale | kFitsSeenBzero;
  constexpr uint32_t kRange = kFitsSeenDatamin | kFitsSeenDatamax;
  struct Case {
    const char* what;
    int32_t naxis;
    std::vector<int32_t> axes;
    uint32_t seen;
    int incomplete;
    std::vector<std::string> said;     // lines that must be there
    std::vector<std::string> notSaid;  // lines that must not
    int32_t x, y, z;  // an axis that is not positive leaves its size to the data's length
  };
  const std::string defMax = "\t Set default MAX    \t32767", defMin = "\t Set default MIN    \t0";
  const Case cases[] = {
      {"complete", 2, {8, 4}, kScaling | kRange, 0, {"\t NAXIS1   \t8", "\t NAXIS2   \t4"}, {defMax, defMin}, 8, 4, 1},
      {"an axis not given", 2, {-1, 4}, kScaling | kRange, 1, {"\t NAXIS1   \t - not defined", "\t NAXIS2   \t4"}, {}, 4,
       8, 1},
      {"an axis of 0", 2, {8, 0}, kScaling | kRange, 1, {"\t NAXIS1   \t8", "\t NAXIS2   \t 0: invalid value"}, {}, 8, 4,
       1},
      {"NAXIS against the axes", 3, {8, 4}, kScaling | kRange, 1,
       {"invalid fits hdu: NAXIS keyword value 3 != 2 NAXISn keyword"}, {}, 8, 4, 1},
      {"three axes", 3, {4, 2, 4}, kScaling | kRange, 1, {"\t NAXIS3   \t4"}, {}, 4, 2, 4},
      {"no range", 2, {8, 4}, kScaling, 0, {defMax, defMin}, {}, 8, 4, 1},
      {"no BSCALE", 2, {8, 4}, kFitsSeenBzero | kRange, 1, {}, {defMax}, 8, 4, 1},
      {"no BZERO", 2, {8, 4}, kFitsSeenBscale | kRange, 1, {}, {defMax}, 8, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FitsHeader h;
    __frm_FitsHeaderInit(&h, 2);
    h.type = kDtInt16;
    h.bits = 16;
    std::vector<int32_t> axes = c.axes;
    h.naxis = c.naxis;
    h.axes = axes.data();
    h.axisCount = static_cast<int32_t>(axes.size());
    h.seenCards = c.seen;
    h.dataMin = 0.0, h.dataMax = 100.0;
    h.bscale = 2.0, h.bzero = 5.0;
    FrmDataDesc d{};
    d.core.dataOffset = 2880;
    d.core.available = 2880 + 64;  // 32 samples
    zolktest::LogCapture log;
    EXPECT_EQ(__frm_FitsHeaderCheck(&h, &d) != 0, c.incomplete != 0);
    const std::vector<std::string> lines = log.lines();
    for (const std::string& l : c.said) EXPECT_TRUE(hasLine(lines, l)) << l << "\n" << log.text();
    for (const std::string& l : c.notSaid) EXPECT_FALSE(hasLine(lines, l)) << l;
    EXPECT_EQ(d.core.sizeX, c.x);
    EXPECT_EQ(d.core.sizeY, c.y);
    if (c.z) {
      EXPECT_EQ(d.core.sizeZ, c.z);
    }
    EXPECT_EQ(d.core.type & kDtSwapped, kDtSwapped);  // big-endian unless the byte order was given
    // Scale and zero come from their cards, else stay 1 and 0.
    EXPECT_EQ(d.core.scale, (c.seen & kFitsSeenBscale) ? 2.0 : 1.0);
    EXPECT_EQ(d.core.zero, (c.seen & kFitsSeenBzero) ? 5.0 : 0.0);
    if (!(c.seen & kRange)) {
      EXPECT_EQ(d.declMax, 32767.0);
      EXPECT_EQ(d.declMin, 0.0);
      EXPECT_EQ(d.setFlags & (kSetMin | kSetMax), 0u);
    }
    h.axes = nullptr;
  }
}

// The incomplete header still opens, and the open says so once.
TEST(FitsCheck, AnIncompleteHeaderOpensAndSaysSo) {
  formatsReady();
  const std::string bare = writeFile(
      "bare.fits", fitsFile({"SIMPLE  =                    T", "BITPIX  =                   16",
                             "NAXIS   =                    2", "NAXIS1  =                    3",
                             "NAXIS2  =                    5"},
                            2880));
  zolktest::LogCapture log;
  Opened o;
  open(bare, o, "FITS");
  ASSERT_EQ(o.result, 2);
  ASSERT_EQ(o.sets.size(), 1u);
  EXPECT_EQ(o.sets[0].desc.core.scale, 1.0);
  EXPECT_EQ(o.sets[0].desc.core.zero, 0.0);
  const std::vector<std::string> lines = log.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Fits header is not completely filled..."), 1) << log.text();
  EXPECT_TRUE(hasLine(lines, "\t NAXIS1   \t3"));
  EXPECT_TRUE(hasLine(lines, "\t NAXIS2   \t5"));
}
