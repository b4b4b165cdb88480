// Load and faults in the running program (private Xvfb, SDL's x11 driver): two hundred files
// opened by hand-overs and closed by a second start give back their descriptors, and rounds
// of them add no memory; a file cut short under the reader is reported, not a crash; a save
// killed at random points leaves the old file whole and the next save takes its temporary
// file away; a full disk is shown with the system's reason.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support_board.h"
#include "support_input.h"
#include "support_launch.h"
#include "support_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 200;

std::vector<std::string> makeFiles(const std::string& dir, int n) {
  int rc = -1;
  const std::string out = zolktest::spawnCapture(
      {ZOLK_PYTHON, std::string(ZOLK_SOURCE_DIR) + "/tests/iocell/load_files.py", "many", dir, std::to_string(n)}, &rc);
  EXPECT_EQ(rc, 0) << out;
  std::vector<std::string> paths;
  for (const std::string& name : zolktest::splitLines(out)) paths.push_back(dir + "/" + name);
  return paths;
}

size_t countLines(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// Runs the program as a second start with the words: its exit code.
int secondStart(const zolktest::RunningBoard& board, const std::vector<std::string>& words) {
  std::vector<std::string> argv{board.folder().file("program/zolk32")};
  argv.insert(argv.end(), words.begin(), words.end());
  int rc = -1;
  zolktest::spawnCapture(argv, &rc);
  return rc;
}

// The program's log, for a failure's message.
std::string logLines(const zolktest::RunningBoard& board) {
  std::string all;
  for (const std::string& line : board.log()) all += line + "\n";
  return all;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Temporary files in the folder and their sizes.
std::vector<std::pair<std::string, uintmax_t>> temporaries(const std::string& dir) {
  std::vector<std::pair<std::string, uintmax_t>> t;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".tmp") t.emplace_back(e.path().string(), e.file_size(ec));
  return t;
}

constexpr const char* kOld = "the old file\n";


// A second start is answered before its line runs, and lines run in the order they came: waits
// until a line handed over after the close has run.
void closeDone(const zolktest::RunningBoard& board) {
  static int marks = 0;
  const std::string mark = board.folder().file("closed-" + std::to_string(++marks) + ".fits");
  EXPECT_EQ(board.handOver("/open " + mark), 1);
  EXPECT_TRUE(zolktest::waitUntil([&] { return board.logHas("***can`t open " + mark); }));
}

// The program with two hundred small files to open, settled after one file of each kind was
// opened and closed: what the first use of a reader or a view keeps for good is part of the
// start, not of the load. Its descriptors then.
int startWithFiles(zolktest::RunningBoard& board, std::vector<std::string>* files) {
  EXPECT_TRUE(board.start(ZOLK_ZOLK32)) << "the program did not come up";
  EXPECT_TRUE(board.onX11()) << "the x11 driver was not the one in use";
  const std::string dir = board.folder().file("files");
  fs::create_directories(dir);
  *files = makeFiles(dir, kFiles);
  if (files->size() != static_cast<size_t>(kFiles)) return -1;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(board.handOver("/open " + (*files)[static_cast<size_t>(i)]), 1);
  EXPECT_EQ(secondStart(board, {"/allclose"}), 0);
  closeDone(board);
  // Settled: two reads a moment apart agree on the descriptors.
  return zolktest::settled([&] { return board.descriptors(); }, [](int) { return true; }, zolktest::kBoardWaitMs, 300);
}

// Resident memory with the files open and after they were closed, and the descriptors then.
struct LoadRound {
  long openKb = -1, endKb = -1;
  int endFds = -1;
};

// The files opened one after another by hand-overs, then closed by a second start.
LoadRound openAndClose(zolktest::RunningBoard& board, const std::vector<std::string>& files, int startFds) {
  LoadRound r;
  const size_t inputsBefore = countLines(board.log(), "Input: ");
  for (const std::string& f : files)
    if (board.handOver("/open " + f) != 1) {
      ADD_FAILURE() << "not taken: /open " << f;
      break;
    }
  // A line runs after its second start has been answered.
  size_t opened = 0;
  zolktest::waitUntil([&] { return (opened = countLines(board.log(), "Input: ") - inputsBefore) >= files.size(); });
  EXPECT_EQ(opened, files.size());
  r.openKb = board.residentKb();
  EXPECT_EQ(secondStart(board, {"/allclose"}), 0);
  closeDone(board);
  zolktest::waitUntil([&] { return (r.endFds = board.descriptors()) == startFds; });
  r.endKb = board.residentKb();
  EXPECT_TRUE(board.running());
  return r;
}

}  // namespace

TEST(Faults, TwoHundredFilesOpenedAndClosedGiveBackTheirDescriptors) {
  zolktest::RunningBoard board;
  std::vector<std::string> files;
  const int startFds = startWithFiles(board, &files);
  ASSERT_GT(startFds, 0);
  EXPECT_EQ(openAndClose(board, files, startFds).endFds, startFds);
}

// Every round must come back within a tenth of the start, and the third must not end much above
// the first: rounds of the same files differ by up to ~2.5 MB of allocator noise here, so the
// bound is steady growth, not a single round. Each file used to leave its slice panel (built into
// whatever window was current) and its two draw cells behind, and the freed heap was not given
// back: 7 to 9 MB a round.
TEST(Faults, RoundsOfTwoHundredFilesOpenedAndClosedKeepNoMoreMemory) {
  zolktest::RunningBoard board;
  std::vector<std::string> files;
  const int startFds = startWithFiles(board, &files);
  ASSERT_GT(startFds, 0);
  const long startKb = board.residentKb();
  std::vector<LoadRound> rounds;
  for (int i = 0; i < 3; ++i) rounds.push_back(openAndClose(board, files, startFds));
  std::string said = "resident kB: " + std::to_string(startKb) + " at the start";
  for (const LoadRound& r : rounds)
    said += "; " + std::to_string(r.openKb) + " open, " + std::to_string(r.endKb) + " closed";
  std::printf("%s\n", said.c_str());
  constexpr long kTwoRoundsKb = 6144;
  for (const LoadRound& r : rounds) EXPECT_LE(r.endKb, startKb + startKb / 10) << said;
  EXPECT_LE(rounds[2].endKb, rounds[0].endKb + kTwoRoundsKb) << said;
  EXPECT_EQ(rounds[2].endFds, startFds);
}

TEST(Faults, AFileCutShortUnderTheReaderIsReportedNotACrash) {
  zolktest::RunningBoard board;
  ASSERT_TRUE(board.start(ZOLK_ZOLK32)) << "the program did not come up";
  ASSERT_TRUE(board.onX11()) << "the x11 driver was not the one in use";
  const std::string path = board.folder().file("big.fits");
  int rc = -1;
  zolktest::spawnCapture({ZOLK_PYTHON, std::string(ZOLK_SOURCE_DIR) + "/tests/iocell/load_files.py", "big", path, "2048"},
                         &rc);
  ASSERT_EQ(rc, 0);
  const auto size = static_cast<long long>(fs::file_size(path));
  ASSERT_EQ(board.handOver("/open " + path), 1);
  ASSERT_TRUE(zolktest::waitUntil([&] { return board.logHas("Input: \"FITS\"."); }));
  // Cut to its header and three rows; saved then, its rows are read from the file again.
  const long long cut = 2880 + 2048 * 4 * 3;
  ASSERT_EQ(truncate(path.c_str(), cut), 0);
  const std::string target = board.folder().file("copy.fits");
  ASSERT_TRUE(zolktest::saveAs(target));
  const std::string shrunk = "***\"" + path + "\": the file is shorter than when it was opened (" + std::to_string(cut) +
                             " of " + std::to_string(size) + " bytes)...";
  EXPECT_TRUE(zolktest::waitUntil([&] { return board.logHas(shrunk); }));
  EXPECT_TRUE(zolktest::waitUntil([&] { return board.logHas("\"" + target + "\" - processing error..."); }));
  EXPECT_FALSE(fs::exists(target));
  // Opened again, it is what is left of it.
  ASSERT_EQ(board.handOver("/open " + path), 1);
  EXPECT_TRUE(zolktest::waitUntil(
      [&] { return board.logHas("\"" + path + "\": Fits data are shorter than NAXISn declare: 3 of 2048 rows read"); }))
      << logLines(board);
  EXPECT_TRUE(board.running());
}

TEST(Faults, ASaveKilledAtRandomPointsLeavesTheOldFileWhole) {
  zolktest::TempDir dir;
  setenv("ZPROBE_LOG", dir.file("zprobe.log").c_str(), 1);
  const std::string src = dir.file("big.fits");
  int rc = -1;
  zolktest::spawnCapture({ZOLK_PYTHON, std::string(ZOLK_SOURCE_DIR) + "/tests/iocell/load_files.py", "big", src, "2048"},
                         &rc);
  ASSERT_EQ(rc, 0);
  const std::string target = dir.file("out.fits");
  // The size of a whole save, from one that runs to its end.
  {
    const std::string once = dir.file("once.fits");
    ASSERT_EQ(zolktest::spawnCapture({ZOLK_ZPROBE, "save", src, once, "FITS"}).find("written=1") != std::string::npos, true);
  }
  const uintmax_t whole = fs::file_size(dir.file("once.fits"));
  std::mt19937 rng(20261213);
  int midway = 0;
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::ofstream(target, std::ios::binary) << kOld;
    const size_t before = temporaries(dir.path()).size();
    // Killed once the new file holds a random share of its bytes.
    const uintmax_t at = whole * (5 + rng() % 90) / 100;
    zolktest::Launched save({ZOLK_ZPROBE, "save", src, target, "FITS"});
    ASSERT_GT(save.pid(), 0);
    bool reached = false;
    while (!reached && !save.ended()) {
      for (const auto& t : temporaries(dir.path())) reached = reached || t.second >= at;
      if (!reached) usleep(200);  // the pause of a fast poll, to catch the save midway
    }
    if (reached) {
      save.kill();
      midway += save.killedBy(SIGKILL);
    }
    const std::string now = readAll(target);
    // The old file, or the whole new one when the save ended first: never a mix.
    EXPECT_TRUE(now == kOld || (now.size() == whole && now.rfind("SIMPLE  =", 0) == 0)) << now.size();
    EXPECT_LE(temporaries(dir.path()).size(), before + 1);
  }
  EXPECT_GE(midway, 15) << "the kills should land in the middle of the saves";
  // The next save takes away what the killed ones left and ends whole.
  EXPECT_NE(zolktest::spawnCapture({ZOLK_ZPROBE, "save", src, target, "FITS"}).find("written=1"), std::string::npos);
  EXPECT_EQ(fs::file_size(target), whole);
  EXPECT_TRUE(temporaries(dir.path()).empty());
  unsetenv("ZPROBE_LOG");
}

TEST(Faults, TheRunningProgramKilledWhileSavingLeavesTheOldFileAndSavesAfterwards) {
  zolktest::RunningBoard board;
  const std::string src = board.folder().file("big.fits");
  int rc = -1;
  zolktest::spawnCapture({ZOLK_PYTHON, std::string(ZOLK_SOURCE_DIR) + "/tests/iocell/load_files.py", "big", src, "2048"},
                         &rc);
  ASSERT_EQ(rc, 0);
  const uintmax_t data = uintmax_t{2048} * 2048 * 4;
  // A whole new file: a FITS header and the float data, in blocks of 2880 bytes.
  auto whole = [&](const std::string& bytes) {
    return bytes.rfind("SIMPLE  =", 0) == 0 && bytes.size() % 2880 == 0 && bytes.size() >= data;
  };
  const std::string out = board.folder().file("saved");
  fs::create_directories(out);
  const std::string target = out + "/out.fits";
  std::mt19937 rng(20261214);
  // Each start costs seconds: the random points are many in the headless test above, and
  // ZOLK_KILL_RUNS asks for more runs here (the long check takes 20).
  const char* asked = std::getenv("ZOLK_KILL_RUNS");
  const int runs = asked ? std::max(1, std::atoi(asked)) : 2;
  int midway = 0;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ASSERT_TRUE(board.start(ZOLK_ZOLK32, {src})) << "the program did not come up";
    ASSERT_TRUE(board.onX11()) << "the x11 driver was not the one in use";
    ASSERT_TRUE(zolktest::waitUntil([&] { return board.logHas("Input: \"FITS\"."); }));
    std::ofstream(target, std::ios::binary) << kOld;
    const size_t before = temporaries(out).size();
    const uintmax_t at = data * (5 + rng() % 90) / 100;
    ASSERT_TRUE(zolktest::saveAs(target));
    bool reached = false;
    // A fast poll, to catch the save midway.
    zolktest::waitUntil(
        [&] {
          for (const auto& t : temporaries(out)) reached = reached || t.second >= at;
          return reached || readAll(target) != kOld;
        },
        zolktest::kBoardWaitMs, 1);
    board.kill(SIGKILL);
    const std::string now = readAll(target);
    midway += reached && now == kOld;
    EXPECT_TRUE(now == kOld || whole(now)) << now.size();
    EXPECT_LE(temporaries(out).size(), before + 1);
  }
  std::printf("%d of %d saves killed midway\n", midway, runs);
  // The next start saves over it and takes away what the killed ones left.
  ASSERT_TRUE(board.start(ZOLK_ZOLK32, {src}));
  ASSERT_TRUE(zolktest::waitUntil([&] { return board.logHas("Input: \"FITS\"."); }));
  ASSERT_TRUE(zolktest::saveAs(target));
  EXPECT_TRUE(zolktest::waitUntil([&] { return board.logHas("Output: \"" + target + "\""); }));
  const std::string saved = readAll(target);
  EXPECT_TRUE(whole(saved)) << saved.size() << " bytes: " << saved.substr(0, 30);
  EXPECT_TRUE(temporaries(out).empty());
}

TEST(Faults, AFullDiskDuringASaveKeepsTheOldFileAndShowsTheFailure) {
  zolktest::RunningBoard board;
  const std::string src = board.folder().file("big.fits");
  int rc = -1;
  zolktest::spawnCapture({ZOLK_PYTHON, std::string(ZOLK_SOURCE_DIR) + "/tests/iocell/load_files.py", "big", src, "1024"},
                         &rc);
  ASSERT_EQ(rc, 0);
  // The disk is full after 1 MiB: past the size limit the kernel sends SIGXFSZ, which stops a
  // process at its default; the program ignores it, and the write fails with EFBIG instead.
  struct sigaction dfl {}, old {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGXFSZ, &dfl, &old);
  const bool started = board.start(ZOLK_ZOLK32, {src});
  sigaction(SIGXFSZ, &old, nullptr);
  ASSERT_TRUE(started) << "the program did not come up";
  ASSERT_TRUE(board.onX11()) << "the x11 driver was not the one in use";
  ASSERT_TRUE(zolktest::waitUntil([&] { return board.logHas("Input: \"FITS\"."); }));
  const rlimit limit{1 << 20, 1 << 20};
  ASSERT_EQ(prlimit(board.pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
  // A new name, so that no question whether to replace it comes between (a file that was
  // there is kept by the same temporary-file path that the killed saves above prove).
  const std::string target = board.folder().file("out.fits");
  ASSERT_TRUE(zolktest::saveAs(target));
  const std::string failed = "\"" + target + "\" - processing error...";
  EXPECT_TRUE(zolktest::waitUntil([&] { return board.logHas(failed); }));
  // The reason follows, and the status line keeps it.
  const std::string why = "***can`t save: \"" + target + "\" (File too large)...";
  EXPECT_TRUE(zolktest::waitUntil([&] { return board.logHas(why); })) << [&] {
    std::string all;
    for (const std::string& l : board.log()) all += l + "\n";
    return all;
  }();
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(temporaries(board.folder().path()).empty());
  EXPECT_TRUE(board.running());
}
