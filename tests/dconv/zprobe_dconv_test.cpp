// zprobe's calculator and converter commands, run as a separate program.
#include <gtest/gtest.h>

#include "support_run.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// Runs zprobe with the arguments and splits its output into lines.
std::vector<std::string> zprobe(const std::vector<std::string>& args) {
  return zolktest::splitLines(zolktest::zprobe(args));
}

TEST(Zprobe, Calc) {
  // Each expression's first output line names the result's kind and value, or an error number and
  // message. For example, 7/2 divides integers to 3, while 7/2.0 gives 3.5.
  const std::pair<const char*, const char*> cases[] = {
      {"7/2", "int 3"},
      {"7/2.0", "float 3.5"},
      {"2(3+4)", "int 14"},
      {"1<2+3", "int 4"},
      {"2**10", "float 1024"},
      {"2^10", "int 8"},
      {"0x1F", "int 31"},
      {",5", "float 0.5"},
      {"gamma5", "float 24"},
      {"1/0", "error 2: div zero"},
      {"sqrt(-1)", "error 1: argument of sqrt is < zero"},
  };
  for (const auto& [expr, want] : cases) {
    const auto lines = zprobe({"calc", expr});
    ASSERT_FALSE(lines.empty()) << expr;
    EXPECT_EQ(lines[0], want) << expr;
  }
}

TEST(Zprobe, Conv) {
  // Scale 2 and offset 1 on S16X input map 1 to 3, -1 to -1 and 32767 to 65535; the kernel name
  // drops the source's X.
  EXPECT_EQ(zprobe({"conv", "S16X", "F64", "1", "-1", "32767", "--scale", "2", "--offset", "1"}),
            (std::vector<std::string>{"convert=__DConvS16ToF64", "out=3", "out=-1", "out=65535"}));
  EXPECT_EQ(zprobe({"conv", "F64", "F64X", "1", "--bytes"}),
            (std::vector<std::string>{"convert=__DConvF64ToF64X", "out=1", "bytes=3F F0 00 00 00 00 00 00"}));
  // With validity filtering, NaN becomes 0 before the offset, giving 5, and 2.9 + 5 comes out as
  // 7.
  EXPECT_EQ(zprobe({"conv", "F32", "S16", "nan", "2.9", "--validity", "1", "--offset", "5"}),
            (std::vector<std::string>{"convert=__DConvF32ToS16", "out=5", "out=7"}));
  // Out-of-range values land at the U8 limits 0 and 255, and NaN lands at 0.
  EXPECT_EQ(zprobe({"conv", "F64", "U8", "-1.5", "300", "nan"}),
            (std::vector<std::string>{"convert=__DConvF64ToU8", "out=0", "out=255", "out=0"}));
  // The default source yields the ramp 0, 63, 127 whatever the input, shown in the big-endian
  // bytes of S16X.
  EXPECT_EQ(zprobe({"conv", "0x10000", "S16X", "0", "0", "0", "--bytes"}),
            (std::vector<std::string>{"convert=__DConvDefaultToS16X", "out=0", "bytes=00 00", "out=63",
                                      "bytes=00 3F", "out=127", "bytes=00 7F"}));
}

TEST(Zprobe, Stat) {
  // The same case as Stat.NamedCases, through the command line.
  EXPECT_EQ(zprobe({"stat", "F32", "1", "nan", "3", "--scale", "2", "--offset", "1"}),
            (std::vector<std::string>{"info=__DConvInfoF32", "min=1", "max=7", "sum=11", "sumsq=59", "count=3",
                                      "validity=1"}));
  // The swapped U16 source uses the plain kernel: 1 + 65535 = 65536, and 1 + 65535 squared =
  // 4294836226.
  EXPECT_EQ(zprobe({"stat", "U16X", "1", "65535"}),
            (std::vector<std::string>{"info=__DConvInfoU16", "min=1", "max=65535", "sum=65536",
                                      "sumsq=4294836226", "count=2", "validity=0"}));
}

TEST(Zprobe, DconvSelect) {
  // Prints the codes, the swapped flag and the chosen functions; F64 sources get no dual, and a
  // default destination selects nothing, with both codes reported as 0.
  EXPECT_EQ(zprobe({"dconv-select", "S16X", "F64"}),
            (std::vector<std::string>{"src=0x4800", "dst=0x100000", "swapped=1", "convert=__DConvS16ToF64",
                                      "info=__DConvInfoS16", "dual=__DConvInfoDual16"}));
  EXPECT_EQ(zprobe({"dconv-select", "F64X", "F64"}),
            (std::vector<std::string>{"src=0x100800", "dst=0x100000", "swapped=1", "convert=__DConvF64ToF64",
                                      "info=__DConvInfoF64", "dual=null"}));
  EXPECT_EQ(zprobe({"dconv-select", "S16", "0x10000"}),
            (std::vector<std::string>{"src=0x0", "dst=0x0", "swapped=0", "convert=__DConvNone",
                                      "info=__DConvNone", "dual=__DConvNone"}));
}

}  // namespace
