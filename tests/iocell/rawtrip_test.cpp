// Raw data saved with its side files reads back the same through either of them alone: the
// keys the service file's writer puts (UNSIGNED=0 for a float among them) are keys its reader
// takes. Saved and read by the program's own road (zprobe save and dump), against astropy.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support_iocell.h"
#include "support_run.h"
#include "support_tmpdir.h"

using namespace iocelltest;
namespace fs = std::filesystem;

TEST(RawTrip, EveryBitpixReadsBackFromTheServiceFileAloneAndFromTheScriptAlone) {
  zolktest::TempDir dir;
  const std::string d = dir.path();
  int rc = -1;
  zolktest::runCapture(std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/iocell/rawtrip_peer.py " + d, &rc);
  ASSERT_EQ(rc, 0);
  struct Case {
    int bitpix;
    unsigned type;  // the saved element type
  };
  const Case cases[] = {{8, 0x3000}, {16, 0x4000}, {32, 0x20000}, {64, 0x80000}, {-32, 0x40000}, {-64, 0x100000}};
  const std::string log = d + "/zprobe.log";
  setenv("ZPROBE_LOG", log.c_str(), 1);
  for (const Case& c : cases) {
    const std::string name = "b" + std::to_string(c.bitpix);
    const std::vector<double> want = readDoubles(d + "/" + name + ".f64");
    ASSERT_EQ(want.size(), 35u);
    // "alone" keeps the service file only, "script" the script only.
    for (const std::string kept : {"service", "script"}) {
      SCOPED_TRACE(name + " with the " + kept + " file");
      const std::string raw = d + "/" + name + "_" + kept + ".raw";
      const std::string out = zolktest::zprobe({"save", d + "/" + name + ".fits", raw, "Binary", "--type",
                                                std::to_string(c.type), "--scale", "1", "--zero", "0"},
                                               &rc);
      ASSERT_EQ(rc, 0) << out << readBytes(log);
      const std::string service = d + "/" + name + "_" + kept + ".%ra";
      const std::string script = d + "/" + name + "_" + kept + ".fs";
      ASSERT_TRUE(fs::exists(service));
      ASSERT_TRUE(fs::exists(script));
      EXPECT_NE(readBytes(service).find("BITPIX=" + std::to_string(c.bitpix) + " \n"), std::string::npos);
      fs::remove(kept == "service" ? script : service);
      const std::string dumped = raw + ".f64";
      const std::string said = zolktest::zprobe({"dump", raw, dumped}, &rc);
      ASSERT_EQ(rc, 0) << said << readBytes(log);
      EXPECT_EQ(readDoubles(dumped), want) << said << readBytes(log);
      EXPECT_EQ(readBytes(log).find("$bad script file"), std::string::npos) << readBytes(log);
    }
  }
  unsetenv("ZPROBE_LOG");
}

// Binary vectors keep each row after its row number: saved from an image of five rows, the
// file reads back as five frames of one row each, every one the source's row.
TEST(RawTrip, EveryBitpixSavedAsBinaryVectorsReadsBackRowByRow) {
  zolktest::TempDir dir;
  const std::string d = dir.path();
  int rc = -1;
  zolktest::runCapture(std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/iocell/rawtrip_peer.py " + d, &rc);
  ASSERT_EQ(rc, 0);
  struct Case {
    int bitpix;
    unsigned type;
  };
  const Case cases[] = {{8, 0x3000}, {16, 0x4800}, {32, 0x20000}, {64, 0x80000}, {-32, 0x40800}, {-64, 0x100000}};
  constexpr int kWidth = 7, kRows = 5;
  const std::string log = d + "/zprobe.log";
  setenv("ZPROBE_LOG", log.c_str(), 1);
  for (const Case& c : cases) {
    const std::string name = "b" + std::to_string(c.bitpix);
    SCOPED_TRACE(name);
    const std::vector<double> want = readDoubles(d + "/" + name + ".f64");
    ASSERT_EQ(want.size(), size_t{kWidth * kRows});
    const std::string saved = d + "/" + name + ".bvc";
    const std::string out = zolktest::zprobe({"save", d + "/" + name + ".fits", saved, "Vectors [Binary]", "--type",
                                              std::to_string(c.type), "--scale", "1", "--zero", "0"},
                                             &rc);
    ASSERT_EQ(rc, 0) << out << readBytes(log);
    const std::string opened = zolktest::zprobe({"open", saved}, &rc);
    EXPECT_NE(opened.find("0.sizex=7\n0.sizey=1\n0.sizez=1\n0.frames=5\n"), std::string::npos) << opened;
    for (int k = 0; k < kRows; ++k) {
      const std::string dumped = saved + std::to_string(k) + ".f64";
      const std::string said = zolktest::zprobe({"dump", saved, dumped, "--frame", std::to_string(k)}, &rc);
      ASSERT_EQ(rc, 0) << said << readBytes(log);
      EXPECT_EQ(readDoubles(dumped), std::vector<double>(want.begin() + k * kWidth, want.begin() + (k + 1) * kWidth))
          << "row " << k;
    }
  }
  unsetenv("ZPROBE_LOG");
}
