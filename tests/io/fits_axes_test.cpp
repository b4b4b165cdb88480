// The shape of a FITS image of one axis or of more than three: every value the data unit holds
// is read in its place, and the padding of the last block is never read as rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support_io.h"
#include "support_log.h"

using namespace iotest;

TEST(FitsAxes, OneAxisIsOneRowAndAxesPastTheThirdMultiplyTheDepth) {
  formatsReady();
  ASSERT_EQ(run(std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/io/fits_axes_peer.py " + tempDir()), 0);
  const struct {
    const char* name;
    int x, y, z;
  } cases[] = {
      {"line", 64, 1, 1},
      {"naxis4", 64, 48, 2},      // 64 x 48 x 1 x 2
      {"naxis4full", 16, 12, 6},  // 16 x 12 x 2 x 3
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    open(tempDir() + "/" + c.name + ".fits", o, "FITS");
    ASSERT_EQ(o.sets.size(), 1u);
    const FrmDescCore& core = o.sets[0].desc.core;
    EXPECT_EQ(core.dataOffset, 2880);
    EXPECT_EQ(core.sizeX, c.x);
    EXPECT_EQ(core.sizeY, c.y);
    EXPECT_EQ(core.sizeZ, c.z);
    const std::vector<double> want = readF64(tempDir() + "/" + c.name + ".f64");
    EXPECT_EQ(values(o.sets[0]), want);
  }
}

// NAXIS counts the axes: an NAXISn card past it names no axis, and the block's padding after
// the data is never read as more planes or rows. The log names the cards.
TEST(FitsAxes, CardsPastNaxisAreNoAxes) {
  formatsReady();
  const struct {
    const char* name;
    int x, y, z;
    const char* said;
    std::initializer_list<std::string> axes;  // after SIMPLE and BITPIX = 16
  } cases[] = {
      {"naxis3past",
       2,
       2,
       1,
       "invalid fits hdu: NAXIS3 keyword past NAXIS = 2, not an axis",
       {"NAXIS   =                    2", "NAXIS1  =                    2", "NAXIS2  =                    2",
        "NAXIS3  =                    5"}},
      {"naxis2past",
       4,
       1,
       1,
       "invalid fits hdu: NAXIS2 keyword past NAXIS = 1, not an axis",
       {"NAXIS   =                    1", "NAXIS1  =                    4", "NAXIS2  =                    3"}},
      {"twopast",
       2,
       2,
       1,
       "invalid fits hdu: NAXIS3 and 1 more NAXISn keywords past NAXIS = 2, not axes",
       {"NAXIS   =                    2", "NAXIS1  =                    2", "NAXIS2  =                    2",
        "NAXIS3  =                    5", "NAXIS4  =                    2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> list{"SIMPLE  =                    T", "BITPIX  =                   16"};
    list.insert(list.end(), c.axes.begin(), c.axes.end());
    std::string header;
    for (std::string card : list) header += card.append(80 - card.size(), ' ');
    header += std::string("END").append(77, ' ');
    header.append(2880 - header.size(), ' ');
    // One block of data: its padding holds values too, which must stay unread.
    const std::string path = writeFile(std::string(c.name) + ".fits", header + std::string(2880, '\x01'));
    zolktest::LogCapture log;
    Opened o;
    open(path, o, "FITS");
    ASSERT_EQ(o.sets.size(), 1u) << log.text();
    const FrmDescCore& core = o.sets[0].desc.core;
    EXPECT_EQ(core.sizeX, c.x);
    EXPECT_EQ(core.sizeY, c.y);
    EXPECT_EQ(core.sizeZ, c.z);
    EXPECT_EQ(values(o.sets[0]), std::vector<double>(static_cast<size_t>(c.x * c.y), 257.0));
    const std::vector<std::string> lines = log.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.said), lines.end()) << log.text();
  }
}
