// The running program (private Xvfb, SDL's x11 driver) under the limits a shell hands down: a
// soft descriptor limit of 64 with 120 files on its command line (the program raises it, and all
// open); a hard one of 64 too (each file that fails is named in the log, the status line counts
// them, and the sources leave Open File the descriptors its dialog needs); 1, 3 or 5 descriptors
// left (no dialog comes, the status line says why, the hand-over still serves); an address-space
// limit that leaves less than a large picture takes (the open is refused with "not enough memory",
// the program runs on, and a small file still opens).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// The raise is the program's own: the log viewer it starts (the "L" button) gets the soft limit
// the program was given back.
TEST(Limits, TheSoftDescriptorLimitIsRaisedAndEveryFileOfALongLineOpens) {
  zolktest::RunningBoard board;
  const std::vector<std::string> files = smallFiles(board);
  // A viewer that writes down the soft limit it got.
  const std::string viewer = board.folder().file("viewer.sh"), got = board.folder().file("viewer-limit");
  std::ofstream(viewer) << "#!/bin/sh\nulimit -Sn > '" << got << ".tmp' && mv '" << got << ".tmp' '" << got << "'\n";
  ASSERT_EQ(chmod(viewer.c_str(), 0700), 0);
  setenv("ZOLK_VIEWER", viewer.c_str(), 1);
  board.setLimits("-S -n 64");
  const bool started = board.start(ZOLK_ZOLK32, files);
  unsetenv("ZOLK_VIEWER");
  ASSERT_TRUE(started) << "the program did not come up";
  ASSERT_TRUE(board.onX11()) << "the x11 driver was not the one in use";
  const auto [soft, hard] = descriptorLimits(board.pid());
  EXPECT_GT(hard, 64);
  EXPECT_EQ(soft, hard);
  EXPECT_TRUE(zolktest::waitUntil([&] { return count(board.log(), kInput) == kFiles; })) << logText(board);
  for (const std::string& l : board.log()) EXPECT_EQ(l.find("Can`t open"), std::string::npos) << l;
  EXPECT_TRUE(board.running());

  std::string main;
  ASSERT_TRUE(zolktest::waitUntil([&] { return !(main = zolktest::shownWindow(kMainTitle)).empty(); }));
  const zolktest::ScreenBox place = zolktest::windowPlace(main);
  ASSERT_TRUE(zolktest::Input().click(7, place.h - 7, main));  // "L", left of the status line
  std::string limit;
  EXPECT_TRUE(zolktest::waitUntil([&] {
    std::ifstream in(got);
    return static_cast<bool>(std::getline(in, limit));
  })) << "the viewer did not start";
  EXPECT_EQ(limit, "64");
}

TEST(Limits, WithTheHardDescriptorLimitLowEachFailedFileIsNamedCountedAndOpenFileStillShowsItsDialog) {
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

  // The sources left the dialogs their descriptors: Open File shows its dialog, which goes again
  // with Escape, and the program runs on.
  ASSERT_TRUE(zolktest::Input().click(50, 6, main));
  std::string dialog;
  bool said = false;
  EXPECT_TRUE(zolktest::waitUntil([&] {
    const auto now = board.log();
    said = std::any_of(now.begin(), now.end(),
                       [&](const std::string& l) { return l.find("cannot be shown") != l.npos; });
    dialog = zolktest::shownWindow("^Open data$");
    return said || !dialog.empty() || !board.running();
  })) << logText(board);
  ASSERT_FALSE(dialog.empty()) << "no dialog came: " << logText(board);
  zolktest::Input().focus(dialog);
  zolktest::Input().key("Escape");
  EXPECT_TRUE(zolktest::waitUntil([] { return zolktest::shownWindow("^Open data$").empty(); }));
  EXPECT_TRUE(board.running());
}

namespace {

// The descriptors the program holds, by number.
std::vector<int> descriptorsOf(pid_t pid) {
  std::vector<int> fds;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
    fds.push_back(std::atoi(e.path().filename().c_str()));
  std::sort(fds.begin(), fds.end());
  return fds;
}

// Lowers the program's soft descriptor limit until `count` numbers below it are free, as sources
// that held the rest would leave it; false when the limit could not be set.
bool leaveFree(pid_t pid, int count) {
  // Counted once they no longer change: the start's own work may still open and close some.
  const std::vector<int> fds = zolktest::settled([&] { return descriptorsOf(pid); },
                                                 [](const std::vector<int>& f) { return !f.empty(); });
  long limit = count;
  for (int fd : fds)
    if (fd < limit) ++limit;
  rlimit r{};
  if (prlimit(pid, RLIMIT_NOFILE, nullptr, &r) != 0) return false;
  r.rlim_cur = static_cast<rlim_t>(limit);
  return prlimit(pid, RLIMIT_NOFILE, &r, nullptr) == 0;
}

bool logHasPrefix(const zolktest::RunningBoard& board, const std::string& prefix) {
  const auto log = board.log();
  return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

}  // namespace

// GTK ends the process when it runs out of descriptors. With 1, 3 or 5 left, Open File and Save
// As show no dialog and the status line says why; a second start's "/open" is still handed over
// and refused with its reason rather than take the dialogs' last descriptors; once the limit
// leaves room again the same line opens the file.
TEST(Limits, WithOneThreeOrFiveDescriptorsFreeNoDialogComesAndTheHandOverStillServes) {
  for (const int free : {1, 3, 5}) {
    SCOPED_TRACE(std::to_string(free) + " free");
    zolktest::RunningBoard board;
    const std::string first = board.folder().file("first.fits"), second = board.folder().file("second.fits");
    ASSERT_TRUE(zolktest::writeSmallFits(first));
    ASSERT_TRUE(zolktest::writeSmallFits(second));
    ASSERT_TRUE(board.start(ZOLK_ZOLK32, {first})) << "the program did not come up";
    ASSERT_TRUE(board.onX11()) << "the x11 driver was not the one in use";
    std::string main;
    ASSERT_TRUE(zolktest::waitUntil([&] { return !(main = zolktest::shownWindow(kMainTitle)).empty(); }));
    ASSERT_TRUE(zolktest::waitUntil([&] { return count(board.log(), kInput) == 1; })) << logText(board);
    ASSERT_TRUE(leaveFree(board.pid(), free));

    const std::string why =
        "too many open files: " + std::to_string(free) + " free of the 32 descriptors a dialog needs";
    ASSERT_TRUE(zolktest::Input().click(50, 6, main));
    EXPECT_TRUE(zolktest::waitUntil([&] {
      return board.logHas("\"Open data\": the file dialog cannot be shown: " + why) || !board.running();
    })) << logText(board);
    EXPECT_TRUE(zolktest::shownWindow("^Open data$").empty());
    EXPECT_TRUE(zolktest::waitUntil([&] { return zolktest::statusLineRed(main); }));

    zolktest::Input().focus(main);
    zolktest::Input().key("ctrl+s", zolktest::toWindow(main));
    zolktest::Input().keyUp("ctrl+s");
    EXPECT_TRUE(zolktest::waitUntil([&] {
      return board.logHas("\"Save As\": the file dialog cannot be shown: " + why) || !board.running();
    })) << logText(board);
    EXPECT_TRUE(zolktest::shownWindow("^Save As$").empty());
    ASSERT_TRUE(board.running());

    // The hand-over takes one of the few for its peer; the open would take the last ones.
    const auto refused = board.secondStart({"/open", second}, zolktest::kBoardWaitMs);
    EXPECT_EQ(refused.code, 0) << refused.errors;
    EXPECT_TRUE(zolktest::waitUntil([&] {
      return logHasPrefix(board,
                          "\"" + second + "\": too many open files: the last 32 descriptors are kept for the dialogs");
    })) << logText(board);
    EXPECT_EQ(count(board.log(), kInput), 1u);

    rlimit r{};
    ASSERT_EQ(prlimit(board.pid(), RLIMIT_NOFILE, nullptr, &r), 0);
    r.rlim_cur = r.rlim_max;
    ASSERT_EQ(prlimit(board.pid(), RLIMIT_NOFILE, &r, nullptr), 0);
    const auto opened = board.secondStart({"/open", second}, zolktest::kBoardWaitMs);
    EXPECT_EQ(opened.code, 0) << opened.errors;
    EXPECT_TRUE(zolktest::waitUntil([&] { return count(board.log(), kInput) == 2; })) << logText(board);
    EXPECT_TRUE(board.running());
  }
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
