/*
 * These tests run the zprobe tool through zolktest::zprobe, which returns what the tool printed to
 * standard output and stores its exit code in the int it is given. They cover the small utility
 * commands, the processor report, the log-budget file, the help text and the dump command. For
 * dump they check that out-of-range numbers and failed writes leave no output file, and which
 * permission bits a written dump gets. The exit code always starts at -1, so a call that never set
 * it fails the check.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support_run.h"
#include "support_tmpdir.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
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
  // Each row pairs the arguments with the exact text the tool must print, trailing newline
  // included; any difference in spacing or letters fails the row.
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
    // The failure message names the first two arguments so a failing row can be found in the
    // table.
    EXPECT_EQ(zprobe(c.args, &rc), c.out) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(rc, 0);
  }
}

TEST(Zprobe, CpuPrintsTheProcessorLines) {
  int rc = -1;
  const std::string out = zprobe({"cpu"}, &rc);
  EXPECT_EQ(rc, 0);
  // rfind from position 0 succeeds only when the output begins with the vendor line; the other
  // lines are looked for after a newline.
  EXPECT_EQ(out.rfind("Vendor Name: ", 0), 0u) << out;
  EXPECT_NE(out.find("\nCPU Model: "), std::string::npos);
  EXPECT_NE(out.find("\nSupport for MMX: "), std::string::npos);
#if defined(__x86_64__)
  // Every x86-64 processor has SSE2, so only there can the answer be required to be Y.
  EXPECT_NE(out.find("\nSupport for SSE2: Y\n"), std::string::npos) << out;
#endif
  EXPECT_NE(out.find("\nSupport for 3DNOW: "), std::string::npos);
}

TEST(Zprobe, LogBudgetFile) {
  int rc = -1;
  // The tool prints the path of the file it wrote; asking for 101 lines yields 100, and only the
  // last carries the "@!" mark.
  std::string path = zprobe({"log-budget", "101", "--name", "x", "--code", "-2"}, &rc);
  ASSERT_EQ(rc, 0);
  ASSERT_FALSE(path.empty());
  path.pop_back();  // newline
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The file is removed before the size assertion, so a failing ASSERT still leaves no file
  // behind.
  std::remove(path.c_str());
  ASSERT_EQ(lines.size(), 100u);
  for (int i = 0; i < 99; ++i) EXPECT_EQ(lines[i], "@ x(): error") << i;
  EXPECT_EQ(lines[99], "@! x(): error");
}

// Numbers that do not fit are errors, never wrapped into valid ones; a dump that cannot be
// written completely says so and leaves no file.
TEST(Zprobe, RangesAndFailedWrites) {
  zolktest::TempDir dir;
  const std::string raw = dir.file("d.raw");
  {
    std::FILE* f = std::fopen(raw.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // 512 bytes read as 256 values, so a successful dump prints values=256 and writes 256 doubles
    // of 8 bytes each.
    const std::string bytes(512, '\x01');
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  const std::string out = dir.file("out.f64");
  struct Case {
    std::vector<std::string> args;
    int rc;
    const char* stdoutHas;  // "" when nothing may be printed
  };
  // 4294967296 is 2^32, one past the 32-bit range, and -1 is below it; bad arguments give exit
  // code 2, failed writes give 1.
  const Case cases[] = {
      {{"dump", raw, out, "--frame", "4294967296"}, 2, ""},
      {{"dump", raw, out, "--frame", "-1"}, 2, ""},
      {{"dump", raw, out, "--hdu", "99999999999"}, 2, ""},
      {{"dump", raw, "/dev/full"}, 1, ""},
      {{"dump", raw, dir.file("missing/out.f64")}, 1, ""},
      {{"dump", raw, out, "--frame", "0"}, 0, "values=256\n"},
  };
  for (const Case& c : cases) {
    int rc = -1;
    const std::string printed = zolktest::zprobe(c.args, &rc);
    EXPECT_EQ(rc, c.rc) << c.args[2] << " " << (c.args.size() > 4 ? c.args[4] : "");
    // An empty expected text means only that no values= report may appear.
    if (*c.stdoutHas) {
      EXPECT_EQ(printed, c.stdoutHas);
    } else {
      EXPECT_EQ(printed.find("values="), std::string::npos) << printed;
    }
  }
  struct stat st;
  // /dev/full must still be a character device after the dump tried to write to it.
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));  // a device is never replaced
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
  // Only the finished dump is left in the folder: no temporary beside it.
  std::vector<std::string> names;
  // The listing is sorted because directory_iterator gives no order.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"d.raw", "out.f64"}));
  EXPECT_EQ(std::filesystem::file_size(out), 256u * 8);
}

// The usage text on request; a dump's file gets the mode a save gives: 0666 less the umask
// when new, the old file's mode when it replaces one.
TEST(Zprobe, HelpAndTheModesOfDumps) {
  // All three spellings must print the same usage text with exit code 0.
  for (const char* ask : {"--help", "-h", "help"}) {
    int rc = -1;
    const std::string out = zolktest::zprobe({ask}, &rc);
    EXPECT_EQ(rc, 0) << ask;
    EXPECT_EQ(out.rfind("usage: zprobe COMMAND [ARGS]\n", 0), 0u) << ask << ": " << out;
    EXPECT_NE(out.find("\n  zprobe dump FILE OUT.f64"), std::string::npos) << out;
  }
  int rc = -1;
  // An unknown option prints nothing on standard output and exits with 2.
  EXPECT_EQ(zolktest::zprobe({"--nonsense"}, &rc), "");
  EXPECT_EQ(rc, 2);

  zolktest::TempDir dir;
  const std::string raw = dir.file("d.raw");
  {
    // The temporary stream is flushed and closed at the end of the statement, before the file is
    // read.
    std::ofstream(raw, std::ios::binary) << std::string(512, '\x02');
  }
  struct Case {
    mode_t mask;
    mode_t old;  // 0: a new file
    mode_t want;
  };
  // Worked example: 0666 with umask 022 gives 0644, with 077 gives 0600; an existing 0644 file
  // keeps 0644 even under 077.
  const Case cases[] = {{022, 0, 0644}, {002, 0, 0664}, {077, 0, 0600}, {077, 0644, 0644}, {022, 0640, 0640}};
  int i = 0;
  for (const Case& c : cases) {
    const std::string out = dir.file("m" + std::to_string(i++) + ".f64");
    if (c.old) {
      std::ofstream(out) << "old";
      // chmod sets the old file's bits exactly, regardless of the current umask.
      ASSERT_EQ(chmod(out.c_str(), c.old), 0);
    }
    // The umask is set only around the call and restored at once, so later cases and tests keep
    // the old one.
    const mode_t was = umask(c.mask);
    const std::string printed = zolktest::zprobe({"dump", raw, out}, &rc);
    umask(was);
    ASSERT_EQ(rc, 0) << printed;
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    // Masking with 07777 drops the file-type bits and leaves the permission bits.
    EXPECT_EQ(st.st_mode & 07777, c.want) << std::oct << "umask " << c.mask << ", old " << c.old;
    // A replaced file holds only the dump, not the old three bytes.
    EXPECT_EQ(st.st_size, 256 * 8);
  }
}

}  // namespace
