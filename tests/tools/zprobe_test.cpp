#include <gtest/gtest.h>

#include "support_run.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using zolktest::zprobe;

TEST(Zprobe, UtilCommands) {
  struct Case {
    std::vector<std::string> args;
    const char* out;
  };
  const Case cases[] = {
      {{"dtype", "name", "0x2000", "8"}, "8Bits  intenger\n"},
      {{"dtype", "name", "0x5000"}, "16Bits unsigned\n"},
      {{"dtype", "name", "0x100000"}, "64Bits IEEE-754\n"},
      {{"dtype", "kind", "0x600000"}, "PIXELCOMPLEX\n"},
      {{"dtype", "merge", "0x3000", "0x1000", "0"}, "0x2000\n"},
      {{"dtype", "size", "0x8000"}, "3\n"},
      {{"size64", "1001"}, "1 001 Kb\n"},
      {{"size64", "12345678"}, "12.345 Mb\n"},
      {{"size64", "2000000"}, "2 Mb\n"},
      {{"timems", "75:00:00:5000"}, "212400999\n"},
      {{"extmark", "a.fts", "%"}, "path=a.%fts\next_len=4\n"},
  };
  for (const auto& c : cases) {
    int rc = -1;
    EXPECT_EQ(zprobe(c.args, &rc), c.out) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(rc, 0);
  }
}

TEST(Zprobe, CpuPrintsTheProcessorLines) {
  int rc = -1;
  const std::string out = zprobe({"cpu"}, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(out.rfind("Vendor Name: ", 0), 0u) << out;
  EXPECT_NE(out.find("\nCPU Model: "), std::string::npos);
  EXPECT_NE(out.find("\nSupport for MMX: "), std::string::npos);
#if defined(__x86_64__)
  EXPECT_NE(out.find("\nSupport for SSE2: Y\n"), std::string::npos) << out;
#endif
  EXPECT_NE(out.find("\nSupport for 3DNOW: "), std::string::npos);
}

TEST(Zprobe, LogBudgetFile) {
  int rc = -1;
  std::string path = zprobe({"log-budget", "101", "--name", "x", "--code", "-2"}, &rc);
  ASSERT_EQ(rc, 0);
  ASSERT_FALSE(path.empty());
  path.pop_back();  // newline
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::remove(path.c_str());
  ASSERT_EQ(lines.size(), 100u);
  for (int i = 0; i < 99; ++i) EXPECT_EQ(lines[i], "@ x(): error") << i;
  EXPECT_EQ(lines[99], "@! x(): error");
}

}  // namespace
