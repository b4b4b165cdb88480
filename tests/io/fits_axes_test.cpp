// The shape of a FITS image of one axis or of more than three: every value the data unit holds
// is read in its place, and the padding of the last block is never read as rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support_io.h"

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
