// The probe program's view of the registry and of a raw file: the filter entries as the
// registry gives them, and a file's descriptor and values, through the probe's headless commands.
#include <gtest/gtest.h>

#include <string>

#include "support_io.h"

using namespace iotest;

TEST(Peers, ZprobeFiltersReadDump) {
  const std::string out = tempDir() + "/zp.txt";
  ASSERT_EQ(run(std::string(ZOLK_ZPROBE) + " filters open >" + out), 0);
  const std::string open = readFile(out);
  EXPECT_NE(open.find("entries=10\n1.name=FITS\n1.pattern=*.fts;*.fit;*.fits;*.mt\n"), std::string::npos);
  const char* names[] = {"FITS", "200 [FITS]", "DSV", "JPEG", "BMP", "Vectors [Binary]", "[*.*]  Vectors [Binary]",
                         "Text", "Binary", "[*.*]  Binary", "[*.*] All", "All Formats"};
  for (int i = 0; i < 12; ++i)
    EXPECT_NE(open.find(std::to_string(i + 1) + ".name=" + names[i] + "\n"), std::string::npos) << names[i];
  EXPECT_EQ(open.find("13.name"), std::string::npos);
  ASSERT_EQ(run(std::string(ZOLK_ZPROBE) + " filters save >" + out), 0);
  const std::string save = readFile(out);
  const char* saves[] = {"FITS", "200 [FITS]", "Vectors [Binary]", "[*.*]  Vectors [Binary]", "Text", "Binary",
                         "[*.*]  Binary"};
  for (int i = 0; i < 7; ++i)
    EXPECT_NE(save.find(std::to_string(i + 1) + ".name=" + saves[i] + "\n"), std::string::npos) << saves[i];
  EXPECT_EQ(save.find("8.name"), std::string::npos);

  // A 16-bit raw file read through the probe: 256 x 256, values as stored.
  std::string raw(131072, '\0');
  for (size_t i = 0; i < raw.size(); i += 2) raw[i] = static_cast<char>(i / 2 % 251);
  const std::string file = writeFile("probe.raw", raw);
  ASSERT_EQ(run(std::string(ZOLK_ZPROBE) + " read " + file + " >" + out + " 2>/dev/null"), 0);
  const std::string r = readFile(out);
  for (const char* kv : {"format=Binary\n", "sizex=256\n", "sizey=256\n", "sizez=1\n", "frames=1\n", "type=0x404000\n",
                         "bits=16\n", "offset=0\n", "scale=1\n", "zero=0\n", "min=0\n", "max=32767\n", "kind=1\n"})
    EXPECT_NE(r.find(kv), std::string::npos) << kv;
  const std::string f64 = tempDir() + "/probe.f64";
  ASSERT_EQ(run(std::string(ZOLK_ZPROBE) + " dump " + file + " " + f64 + " >/dev/null 2>&1"), 0);
  const auto v = readF64(f64);
  ASSERT_EQ(v.size(), 65536u);
  EXPECT_EQ(v[1], 1.0);
  EXPECT_EQ(v[300], 300 % 251);
}
