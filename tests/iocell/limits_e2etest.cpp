// The running program (private Xvfb, SDL's x11 driver) under the limits a shell hands down: a
// soft descriptor limit of 64 with 120 files on its command line (the program raises it, and all
// open); a hard one of 64 too (each file that fails is named in the log, the status line counts
// them, and Open File says on the screen why no dialog comes); an address-space limit that leaves
// less than a large picture takes (the open is refused with "not enough memory", the program runs
// on, and a small file still opens).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support_board.h"
#include "support_input.h"
#include "support_xvfb.h"

namespace {

constexpr int kFiles = 120;
const std::string kMainTitle = "^ZOLK LAB \\(Test only, v\\. 0\\.35b\\) $";
const std::string kInput = "Input: \"FITS\".";

std::vector<std::string> smallFiles(const zolktest::RunningBoard& board) {
  std::vector<std::string> paths;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%03d.fits", i);
    paths.push_back(board.folder().file(name));
    EXPECT_TRUE(zolktest::writeSmallFits(paths.back()));
  }
  return paths;
}

size_t count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

std::string logText(const zolktest::RunningBoard& board) {
  std::string all;
  for (const std::string& l : board.log()) all += l + "\n";
  return all;
}

// The soft and hard descriptor limits of the process, from /proc.
std::pair<long, long> descriptorLimits(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Max open files", 0) == 0) {
      long soft = -1, hard = -1;
      std::sscanf(line.c_str() + 14, "%ld %ld", &soft, &hard);
      return {soft, hard};
    }
  return {-1, -1};
}

long vmSizeBytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7)) * 1024;
  return -1;
}

}  // namespace

TEST(Limits, TheSoftDescriptorLimitIsRaisedAndEveryFileOfALongLineOpens) {
  zolktest::RunningBoard board;
  const std::vector<std::string> files = smallFiles(board);
  board.setLimits("-S -n 64");
  ASSERT_TRUE(board.start(ZOLK_ZOLK32, files)) << "the program did not come up";
  ASSERT_TRUE(board.onX11()) << "the x11 driver was not the one in use";
  const auto [soft, hard] = descriptorLimits(board.pid());
  EXPECT_GT(hard, 64);
  EXPECT_EQ(soft, hard);
  EXPECT_TRUE(zolktest::waitUntil([&] { return count(board.log(), kInput) == kFiles; })) << logText(board);
  for (const std::string& l : board.log()) EXPECT_EQ(l.find("Can`t open"), std::string::npos) << l;
  EXPECT_TRUE(board.running());
}

TEST(Limits, WithTheHardDescriptorLimitLowEachFailedFileIsNamedCountedAndOpenFileSaysWhy) {
  zolktest::RunningBoard board;
  const std::vector<std::string> files = smallFiles(board);
  board.setLimits("-n 64");
  ASSERT_TRUE(board.start(ZOLK_ZOLK32, files)) << "the program did not come up";
  ASSERT_TRUE(board.onX11()) << "the x11 driver was not the one in use";
  int failed = -1, tried = -1;
  ASSERT_TRUE(zolktest::waitUntil([&] {
    for (const std::string& l : board.log())
      if (std::sscanf(l.c_str(), "%d of %d files not opened: the log names each...", &failed, &tried) == 2) return true;
    return false;
  })) << logText(board);
  EXPECT_EQ(tried, kFiles);
  EXPECT_GT(failed, 1);
  const std::vector<std::string> log = board.log();
  // Every file is either opened or named as failed: the opens and the names add up.
  int named = 0;
  for (const std::string& f : files) {
    const bool said = std::any_of(log.begin(), log.end(), [&](const std::string& l) {
      return l == "Can`t open (" + f + ")" || l.rfind("\"" + f + "\"", 0) == 0;
    });
    named += said;
  }
  EXPECT_EQ(named, failed) << logText(board);
  EXPECT_EQ(count(log, kInput) + static_cast<size_t>(failed), static_cast<size_t>(kFiles));
  std::string main;
  ASSERT_TRUE(zolktest::waitUntil([&] { return !(main = zolktest::shownWindow(kMainTitle)).empty(); }));
  EXPECT_TRUE(zolktest::waitUntil([&] { return zolktest::statusLineRed(main); }));

  // Open File: with no descriptor left no dialog can come, and the status line says why.
  ASSERT_TRUE(zolktest::Input().click(50, 6, main));
  const std::string notShown = "\"Open data\": the file dialog cannot be shown: ";
  bool said = false, shown = false;
  EXPECT_TRUE(zolktest::waitUntil([&] {
    const auto now = board.log();
    said = std::any_of(now.begin(), now.end(), [&](const std::string& l) { return l.rfind(notShown, 0) == 0; });
    shown = !zolktest::shownWindow("^Open data$").empty();
    return said || shown;
  })) << logText(board);
  if (shown) zolktest::Input().key("Escape");
  EXPECT_TRUE(said) << "a dialog came although no descriptor was left";
  EXPECT_TRUE(zolktest::statusLineRed(main));
  EXPECT_TRUE(board.running());
}

TEST(Limits, AnOpenThatWouldNotFitInMemoryIsRefusedAndTheProgramGoesOn) {
  zolktest::RunningBoard board;
  // A 14000 x 14000 float image whose data are a hole in the file: no disk for them.
  const std::string big = board.folder().file("big.fits");
  {
    std::string header;
    for (std::string card : {"SIMPLE  =                    T", "BITPIX  =                  -32",
                             "NAXIS   =                    2", "NAXIS1  =                14000",
                             "NAXIS2  =                14000", "END"})
      header += card.append(80 - card.size(), ' ');
    header.resize(2880, ' ');
    std::ofstream(big, std::ios::binary) << header;
    const off_t data = off_t{14000} * 14000 * 4;
    ASSERT_EQ(truncate(big.c_str(), 2880 + (data + 2879) / 2880 * 2880), 0);
  }
  const std::string small = board.folder().file("small.fits");
  ASSERT_TRUE(zolktest::writeSmallFits(small));
  // Started under an address-space limit, as ulimit -v starts it; once up, the limit is lowered
  // to leave 250 MiB: more than a small picture and the driver take, less than the big one.
  board.setLimits("-v 4000000");
  ASSERT_TRUE(board.start(ZOLK_ZOLK32)) << "the program did not come up";
  ASSERT_TRUE(board.onX11()) << "the x11 driver was not the one in use";
  const long used = vmSizeBytes(board.pid());
  ASSERT_GT(used, 0);
  const rlimit limit{static_cast<rlim_t>(used) + (rlim_t{250} << 20), static_cast<rlim_t>(used) + (rlim_t{250} << 20)};
  ASSERT_EQ(prlimit(board.pid(), RLIMIT_AS, &limit, nullptr), 0);
  std::string main;
  ASSERT_TRUE(zolktest::waitUntil([&] { return !(main = zolktest::shownWindow(kMainTitle)).empty(); }));

  ASSERT_EQ(board.handOver("/open " + big), 1);
  const std::string refused = "\"" + big + "\": not enough memory: ";
  EXPECT_TRUE(zolktest::waitUntil([&] {
    const auto log = board.log();
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(refused, 0) == 0; });
  })) << logText(board);
  EXPECT_TRUE(zolktest::waitUntil([&] { return zolktest::statusLineRed(main); }));
  EXPECT_EQ(count(board.log(), kInput), 0u) << "the big file opened";
  EXPECT_TRUE(board.running());

  ASSERT_EQ(board.handOver("/open " + small), 1);
  EXPECT_TRUE(zolktest::waitUntil([&] { return count(board.log(), kInput) == 1; })) << logText(board);
  EXPECT_TRUE(zolktest::waitUntil([&] { return !zolktest::statusLineRed(main); }));
  EXPECT_TRUE(board.running());
}
