#include <gtest/gtest.h>

#include "support_run.h"
#include "support_tmpdir.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Runs zprobe with fixed arguments of this test; the exit code goes into rc.
std::string zprobe(const std::string& args, int* rc = nullptr) {
  return zolktest::runCapture(std::string(ZOLK_ZPROBE) + " " + args + " 2>/dev/null", rc);
}

class SliceProbe : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::vector<double>& v) {
    const std::string path = dir_.file(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(v.data()),
                                                static_cast<std::streamsize>(v.size() * sizeof(double)));
    return path;
  }
  zolktest::TempDir dir_;
};

TEST_F(SliceProbe, StatisticsLines) {
  // The block of the golden example: region x 1..2, y 1..2, background the top row.
  const std::string file = write("golden.f64", {0, 2, 0, 2, 7, 1, 4, 7, 7, 6, 11, 7});
  int rc = -1;
  EXPECT_EQ(zprobe("stats --rule 2 --rect 1,1,3,3 --bg 0,0,4,1 " + file + " 4 3", &rc),
            "result=3\n"
            "Count:\t4\nInterval:\t2\nFlux:\t22\nMax:\t11\nMin:\t1\nRange:\t10\nMedian:\t5\nMode:\t2\nMean:\t5.5\n"
            "FonThrsh:\t3.51\nRMS | \xcf\x83 :\t4.562124351\nDisp:\t17.66666667\nSkew:\t0.3732060605\n"
            "Kurt:\t-1.105731577\nXcen:\t1.76\nYcen:\t1.95\nX \xcf\x83 :\t0.43\nY \xcf\x83 :\t0.21\n"
            "XY \xcf\x83 :\t-0.01\nX Skew:\t-1.23\nY Skew:\t-4.28\nFWHM:\t1.60\nFon:\t1\nFon \xcf\x83 :\t1.253311947\n"
            "GausPrb:\t-\n");
  EXPECT_EQ(rc, 0);

  // The whole block with rule 4: 12 samples over a range of 11, h = 64 * 11 / 12, integer 58;
  // 11 < 12 * 58, so the interval is min(58, 2.2).
  const std::string out = zprobe("stats --rule 4 " + file + " 4 3", &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("Count:\t12\nInterval:\t2.2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Fon:\t-\n"), std::string::npos);
}

TEST_F(SliceProbe, BadInput) {
  int rc = -1;
  zprobe("stats " + write("short.f64", {1, 2, 3}) + " 2 2", &rc);
  EXPECT_EQ(rc, 1);
  zprobe("stats --rule x " + dir_.file("none.f64") + " 2 2", &rc);
  EXPECT_EQ(rc, 2);
  zprobe("stats " + dir_.file("none.f64") + " 2 2", &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(zprobe("stats " + write("nan.f64", {NAN, NAN}) + " 2 1", &rc), "result=1\n");
  EXPECT_EQ(rc, 0);
}

}  // namespace
