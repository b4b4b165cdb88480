// The last block of a FITS data unit is padded to 2880 bytes: that padding is not data the
// header fails to describe, and blocks after the data unit belong to whatever follows it.
#include <gtest/gtest.h>

#include <string>

#include "support_io.h"
#include "support_log.h"

using namespace iotest;

namespace {

std::string header(int naxis1, int naxis2) {
  auto axis = [](int n, const char* key) {
    return std::string(key) + std::string(20 - std::to_string(n).size(), ' ') + std::to_string(n);
  };
  return fitsFile({"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
                   axis(naxis1, "NAXIS1  = "), axis(naxis2, "NAXIS2  = "), "BSCALE  =                  1.0",
                   "BZERO   =                  0.0"},
                  0);
}

}  // namespace

TEST(FitsPadding, PaddingAndTrailingBlocksAreNotExcess) {
  formatsReady();
  struct Case {
    const char* name;
    size_t dataBytes;
  };
  // 3 x 5 samples of 2 bytes: 30 bytes of data, padded to one block; then blocks after the
  // data unit, which leave the sizes to the header and the data start where it is.
  const Case cases[] = {{"padded.fits", 2880}, {"trailing.fits", 3 * 2880}};
  for (const Case& c : cases) {
    zolktest::LogCapture log;
    const std::string path = writeFile(c.name, header(3, 5) + std::string(c.dataBytes, '\0'));
    Opened o;
    open(path, o, "FITS");
    ASSERT_EQ(o.result, 2) << c.name;
    ASSERT_EQ(o.sets.size(), 1u) << c.name;
    EXPECT_EQ(o.sets[0].desc.core.dataOffset, 2880) << c.name;
    EXPECT_EQ(o.sets[0].desc.core.sizeX, 3) << c.name;
    EXPECT_EQ(o.sets[0].desc.core.sizeY, 5) << c.name;
    EXPECT_EQ(log.text().find("Fits header is not completely filled..."), std::string::npos) << c.name << log.text();
  }
}
