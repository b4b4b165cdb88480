// The saving road through zprobe save (the real opening and saving code in a process of its
// own): round trips read by astropy and fitsverify, the backup, a read-only folder, a kill in
// the middle of a save, a file-size limit, the large-file question, raw data with its side
// files, text output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support_iocell.h"
#include "support_run.h"
#include "support_tmpdir.h"
#include "support_users.h"
#include "support_wait.h"

using namespace iocelltest;
namespace fs = std::filesystem;

namespace {

struct Saved {
  int rc = -1;
  std::string out;  // zprobe's standard output
  std::string log;  // the program's log
};

// zprobe save IN OUT FORMAT [args...], with its log in a file of the folder.
Saved save(const std::string& dir, const std::string& in, const std::string& out, const char* format,
           const std::vector<std::string>& more = {}) {
  const std::string logPath = dir + "/zprobe.log";
  setenv("ZPROBE_LOG", logPath.c_str(), 1);
  std::vector<std::string> argv{ZOLK_ZPROBE, "save", in, out, format};
  argv.insert(argv.end(), more.begin(), more.end());
  Saved s;
  s.out = zolktest::spawnCapture(argv, &s.rc);
  unsetenv("ZPROBE_LOG");
  s.log = readBytes(logPath);
  return s;
}

std::vector<std::string> temporaries(const std::string& dir) {
  std::vector<std::string> t;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".tmp") t.push_back(e.path().filename());
  return t;
}

// A raw file of side x side doubles with its service file; its path.
std::string rawSquare(const std::string& dir, const std::string& name, int side) {
  FILE* f = std::fopen((dir + "/" + name + ".%dat").c_str(), "w");
  std::fprintf(f, "  %d  %d\n  0  0\n  BITPIX=-64\n", side, side);
  std::fclose(f);
  const std::string src = dir + "/" + name + ".dat";
  f = std::fopen(src.c_str(), "wb");
  std::vector<double> row(static_cast<size_t>(side));
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) row[static_cast<size_t>(x)] = x * 0.5 + y;
    std::fwrite(row.data(), 8, row.size(), f);
  }
  std::fclose(f);
  return src;
}

struct Limited {
  int rc = -1;   // exit code, -1 when a signal ended it
  int sig = 0;   // the signal that ended it
  std::string out, err;
};

// Runs zprobe under a file-size limit (as `ulimit -f` does), with the signal at its default:
// what the program does about the limit is its own.
Limited zprobeLimited(const std::vector<std::string>& args, rlim_t bytes, const std::string& dir) {
  const std::string outPath = dir + "/limited.out", errPath = dir + "/limited.err";
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_DFL);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    const rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    std::vector<std::string> all{ZOLK_ZPROBE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Limited l;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status)) l.rc = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) l.sig = WTERMSIG(status);
  }
  l.out = readBytes(outPath);
  l.err = readBytes(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return l;
}

std::string verify(const std::string& path) {
  return zolktest::runCapture("fitsverify -q " + path + " 2>&1");
}

bool writeText(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  return static_cast<bool>(f);
}

// Runs fn in a child process that has a tmpfs of `bytes` mounted at dir, in a mount namespace
// of its own (the mount ends with it, whatever happens): as root, or through a user namespace.
// The child's exit code (fn's result); kNoSmallDisk when no such mount can be made here.
constexpr int kNoSmallDisk = 77;
int withSmallDisk(const std::string& dir, uint64_t bytes, const std::function<int()>& fn) {
  const pid_t pid = fork();
  if (pid == 0) {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(kNoSmallDisk);
    if (uid != 0 && !(writeText("/proc/self/setgroups", "deny") &&
                      writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                      writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")))
      _exit(kNoSmallDisk);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(kNoSmallDisk);
    const std::string size = "size=" + std::to_string(bytes);
    if (mount("zolktest", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) != 0) _exit(kNoSmallDisk);
    _exit(fn());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// What side files say about the data they describe: width, height and BITPIX.
struct Described {
  bool present = false;
  int w = 0, h = 0, bitpix = 0;
};

int keyValue(const std::string& text, const char* key) {
  std::smatch m;
  const std::regex re(std::string("\\b") + key + "=\\s*(-?\\d+)");
  return std::regex_search(text, m, re) ? std::stoi(m[1]) : 0;
}

Described servisSays(const std::string& path) {
  Described d;
  std::ifstream f(path);
  if (!f) return d;
  d.present = true;
  f >> d.w >> d.h;
  const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  d.bitpix = keyValue(text, "BITPIX");
  return d;
}

// The script's block for the data file name.
Described scriptSays(const std::string& path, const std::string& data) {
  Described d;
  const std::string text = readBytes(path);
  const size_t at = text.find("URL = \"" + data + "\"");
  if (at == std::string::npos) return d;
  const std::string block = text.substr(at, text.find('}', at) - at);
  d.present = true;
  d.w = keyValue(block, "SIZEX");
  d.h = keyValue(block, "SIZEY");
  d.bitpix = keyValue(block, "BITPIX");
  return d;
}

class SaveTest : public ::testing::Test {
 protected:
  zolktest::TempDir dir;
  std::string peer(const std::string& args) {
    int rc = -1;
    const std::string out = zolktest::runCapture(
        std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/iocell/save_peer.py " + args, &rc);
    EXPECT_EQ(rc, 0) << args << ": " << out;
    return out;
  }
};

}  // namespace

TEST_F(SaveTest, EverySourceSavedAsFitsReadsBackTheSame) {
  const std::string d = dir.path();
  peer("make " + d);
  const char* sources[] = {"i16.fits", "u16.fits", "i32.fits", "u64.fits", "f32.fits",    "f64.fits",
                           "s16.fits", "le16.dat", "pic.bmp",  "pic.jpg",  "cards26.fits"};
  std::string pairs, want;
  for (const char* src : sources) {
    const std::string out = d + "/out_" + src + ".fits";
    const Saved s = save(d, d + "/" + src, out, "FITS");
    ASSERT_EQ(s.rc, 0) << src << "\n" << s.log;
    EXPECT_NE(verify(out).find("verification OK"), std::string::npos) << src << ": " << verify(out);
    pairs += " " + d + "/" + src + " " + out;
    // Every header here fits one block, the 26 value cards of cards26 included.
    want += std::string(src) + " same " + (std::string(src) == "cards26.fits" ? "12" : "1961") + " offset 2880\n";
  }
  EXPECT_EQ(peer("check" + pairs), want);
}

// A text holds the values themselves: a scaled source (BSCALE 2 and BZERO -100; BSCALE 0.1)
// is written in its physical values, not in the stored numbers its BSCALE and BZERO would
// need, and its side files scale nothing. numpy reads the text as the source's values, and the
// program reads it back as it read the source.
TEST_F(SaveTest, EverySourceSavedAsTextHoldsItsValues) {
  const std::string d = dir.path();
  peer("make " + d);
  const char* sources[] = {"i16.fits", "u16.fits", "i32.fits", "f64.fits", "s16.fits", "s2.fits", "le16.dat"};
  std::string pairs, want;
  setenv("ZPROBE_LOG", (d + "/dump.log").c_str(), 1);
  for (const char* src : sources) {
    SCOPED_TRACE(src);
    const std::string in = d + "/" + src, out = d + "/text_" + std::string(src) + ".txt";
    const Saved s = save(d, in, out, "Text");
    ASSERT_EQ(s.rc, 0) << s.log;
    pairs += " " + in + " " + out;
    want += std::string(src) + " equal 1961\n";
    const std::string script = readBytes(d + "/text_" + std::string(src) + ".fs");
    EXPECT_NE(script.find("BSCALE=1.000000000000000E+00\n  BZERO=0.000000000000000E+00\n"), std::string::npos)
        << script;
    int rc = -1;
    zolktest::zprobe({"dump", in, in + ".f64"}, &rc);
    ASSERT_EQ(rc, 0);
    zolktest::zprobe({"dump", out, out + ".f64"}, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(readBytes(out + ".f64") == readBytes(in + ".f64")) << "the program reads the text otherwise";
  }
  unsetenv("ZPROBE_LOG");
  EXPECT_EQ(peer("text" + pairs), want);
}

TEST_F(SaveTest, BackupKeepsThePreviousFile) {
  const std::string d = dir.path();
  peer("make " + d);
  const std::string target = d + "/a.fits";
  ASSERT_EQ(save(d, d + "/i16.fits", target, "FITS", {"--set", "backupData=1"}).rc, 0);
  const std::string first = readBytes(target);
  ASSERT_EQ(save(d, d + "/f32.fits", target, "FITS", {"--set", "backupData=1"}).rc, 0);
  EXPECT_EQ(readBytes(target + ".bak"), first);
  const std::string second = readBytes(target);
  ASSERT_EQ(save(d, d + "/i32.fits", target, "FITS", {"--set", "backupData=1"}).rc, 0);
  EXPECT_EQ(readBytes(target + ".bak"), second);
  // The default deletes: no backup is made.
  ASSERT_EQ(save(d, d + "/i16.fits", d + "/b.fits", "FITS").rc, 0);
  ASSERT_EQ(save(d, d + "/f32.fits", d + "/b.fits", "FITS").rc, 0);
  EXPECT_FALSE(fs::exists(d + "/b.fits.bak"));
  EXPECT_TRUE(temporaries(d).empty());
  // A backup asked for and not made (a folder holds its name): the old file stays as it was,
  // and the save says why.
  fs::create_directory(target + ".bak.tmpdir");
  fs::remove(target + ".bak");
  fs::rename(target + ".bak.tmpdir", target + ".bak");
  const std::string third = readBytes(target);
  const Saved s = save(d, d + "/i16.fits", target, "FITS", {"--set", "backupData=1"});
  EXPECT_EQ(s.rc, 1);
  EXPECT_TRUE(readBytes(target) == third) << "the old file was replaced";
  EXPECT_NE(s.log.find("***can`t save: \"" + target + "\" (the old file`s backup can`t be made)..."), std::string::npos)
      << s.log;
  EXPECT_TRUE(temporaries(d).empty());
}

TEST_F(SaveTest, ReadOnlyFolderKeepsTheOldFileAndSaysSo) {
  const std::string d = dir.path();
  peer("make " + d);
  const std::string ro = d + "/ro";
  ASSERT_EQ(mkdir(ro.c_str(), 0755), 0);
  const std::string target = ro + "/old.fits";
  ASSERT_EQ(save(d, d + "/i16.fits", target, "FITS").rc, 0);
  const std::string before = readBytes(target);
  ASSERT_EQ(chmod(ro.c_str(), 0555), 0);
  ASSERT_EQ(chmod(d.c_str(), 0755), 0);
  Saved s;
  if (geteuid() == 0) {
    // The superuser writes anywhere: the save runs as nobody, for whom the folder is read-only.
    const std::string logPath = d + "/nobody.log";
    const std::string cmd = "ZPROBE_LOG=" + logPath + " setpriv --reuid=65534 --regid=65534 --clear-groups " +
                            ZOLK_ZPROBE + " save " + d + "/f32.fits " + target + " FITS";
    chmod(d.c_str(), 0777);
    s.out = zolktest::runCapture(cmd, &s.rc);
    s.log = readBytes(logPath);
  } else {
    s = save(d, d + "/f32.fits", target, "FITS");
  }
  chmod(ro.c_str(), 0755);
  EXPECT_NE(s.rc, 0);
  EXPECT_NE(s.out.find("written=0"), std::string::npos) << s.out;
  EXPECT_EQ(readBytes(target), before);
  EXPECT_TRUE(temporaries(ro).empty());
  EXPECT_NE(s.log.find("\"" + target + "\" - processing error..."), std::string::npos) << s.log;
  // And why, in the words of the system, as the last line: the one the status line keeps.
  EXPECT_NE(s.log.find("@ MakeTempFileName(): expection\n"), std::string::npos) << s.log;
  const std::string why = "***can`t save: \"" + target + "\" (Permission denied)...\n";
  ASSERT_GE(s.log.size(), why.size());
  EXPECT_EQ(s.log.substr(s.log.size() - why.size()), why) << s.log;
}

TEST_F(SaveTest, KillInTheMiddleLeavesTheOldFile) {
  const std::string d = dir.path();
  // 2048 x 2048 doubles as text: a save that takes a while.
  const std::string src = d + "/big.dat";
  ASSERT_EQ(truncate((src).c_str(), 0) == 0 || true, true);
  {
    std::string svc = "  2048  2048\n  0  0\n  BITPIX=-64\n";
    FILE* f = std::fopen((d + "/big.%dat").c_str(), "w");
    std::fputs(svc.c_str(), f);
    std::fclose(f);
    f = std::fopen(src.c_str(), "w");
    std::fclose(f);
    ASSERT_EQ(truncate(src.c_str(), 2048LL * 2048 * 8), 0);
  }
  const std::string target = d + "/out.txt";
  FILE* f = std::fopen(target.c_str(), "w");
  std::fputs("the old file\n", f);
  std::fclose(f);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("ZPROBE_LOG", (d + "/kill.log").c_str(), 1);
    execl(ZOLK_ZPROBE, ZOLK_ZPROBE, "save", src.c_str(), target.c_str(), "Text", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  // Killed once its temporary file holds data.
  const bool midway = zolktest::waitUntil(
      [&] {
        for (const std::string& t : temporaries(d))
          if (fs::file_size(d + "/" + t) > 0) return true;
        return false;
      },
      20000, 1);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(midway);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the save ended before the kill";
  EXPECT_EQ(readBytes(target), "the old file\n");
  EXPECT_LE(temporaries(d).size(), 1u);
  // The next save of that target takes away what the killed one left.
  const std::string small = rawSquare(d, "small", 4);
  ASSERT_EQ(save(d, small, target, "Text").rc, 0);
  EXPECT_TRUE(temporaries(d).empty());
  EXPECT_EQ(readBytes(target).substr(0, 6), "0\n0.5\n");
}

// Under a file-size limit the save is not killed: it fails with the system's reason, removes
// its temporary file and leaves the old file as it was. zprobe's dump does the same.
TEST_F(SaveTest, AFileSizeLimitFailsTheSaveWithItsReason) {
  const std::string d = dir.path();
  const std::string src = rawSquare(d, "sq", 256);  // 512 KiB of doubles
  const rlim_t limit = 64 * 1024;
  for (const char* format : {"FITS", "Text", "Binary"}) {
    SCOPED_TRACE(format);
    const std::string target = d + "/out." + format;
    std::FILE* f = std::fopen(target.c_str(), "w");
    std::fputs("the old file\n", f);
    std::fclose(f);
    const std::string logPath = d + "/limit.log";
    setenv("ZPROBE_LOG", logPath.c_str(), 1);
    const Limited l = zprobeLimited({"save", src, target, format}, limit, d);
    unsetenv("ZPROBE_LOG");
    EXPECT_EQ(l.sig, 0) << "killed by signal " << l.sig;
    EXPECT_EQ(l.rc, 1);
    EXPECT_EQ(l.out, "written=0\n");
    const std::string log = readBytes(logPath);
    EXPECT_NE(log.find("***can`t save: \"" + target + "\" (File too large)..."), std::string::npos) << log;
    EXPECT_EQ(readBytes(target), "the old file\n");
    EXPECT_TRUE(temporaries(d).empty());
  }
  const std::string dumped = d + "/dump.f64";
  std::FILE* f = std::fopen(dumped.c_str(), "w");
  std::fputs("the old dump\n", f);
  std::fclose(f);
  const Limited l = zprobeLimited({"dump", src, dumped}, limit, d);
  EXPECT_EQ(l.sig, 0) << "killed by signal " << l.sig;
  EXPECT_EQ(l.rc, 1);
  EXPECT_NE(l.err.find("zprobe: cannot write '" + dumped + "': File too large"), std::string::npos) << l.err;
  EXPECT_EQ(readBytes(dumped), "the old dump\n");
  EXPECT_TRUE(temporaries(d).empty());
}

// On a real disk that fills up during the save (a small tmpfs, with "Backup data" on): 256 x 256
// doubles saved as raw data over 3 x 2 16-bit values, with room for the data and none, one or
// both of their side files. Whatever the room, the data file and the side files beside it
// describe the same data, as a reopening sees them: never the new data with the old sizes.
TEST_F(SaveTest, AFullDiskLeavesNoNewDataBesideOldSideFiles) {
  const std::string d = dir.path();
  const std::string src = rawSquare(d, "sq", 256);
  const std::string newBytes = readBytes(src);
  const std::string oldBytes("\x01\x00\x02\x00\x03\x00\x04\x00\x05\x00\x06\x00", 12);
  const std::string mnt = d + "/disk";
  ASSERT_EQ(mkdir(mnt.c_str(), 0700), 0);
  const int first = 124, last = 134;  // free pages: the data take 128, each side file one
  const int rc = withSmallDisk(mnt, 4 << 20, [&] {
    for (int pages = first; pages <= last; ++pages) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(mnt)) fs::remove_all(e.path(), ec);
      if (!writeText(mnt + "/t.raw", oldBytes) || !writeText(mnt + "/t.%ra", "  3  2\n  0  0\n  BITPIX=16\n") ||
          !writeText(mnt + "/t.fs", "SELECT ( URL = \"t.raw\" )\n{\n  SIZEX=3\n  SIZEY=2\n  BITPIX=16\n}\n"))
        return 2;
      struct statvfs st;
      const int fill = open((mnt + "/fill").c_str(), O_WRONLY | O_CREAT, 0600);
      if (fill < 0 || statvfs(mnt.c_str(), &st) != 0) return 3;
      const off_t room = static_cast<off_t>(st.f_bavail) * static_cast<off_t>(st.f_bsize) - off_t{pages} * 4096;
      if (room <= 0 || posix_fallocate(fill, 0, room) != 0) return 4;
      close(fill);
      const Saved s = save(d, src, mnt + "/t.raw", "Binary", {"--set", "backupData=1"});
      fs::remove(mnt + "/fill");
      // What the save left, kept where the test can read it after the disk is gone.
      const std::string snap = d + "/left" + std::to_string(pages);
      fs::create_directory(snap);
      fs::copy(mnt, snap, fs::copy_options::recursive);
      if (!writeText(snap + "/said", s.log)) return 5;
    }
    return 0;
  });
  if (rc == kNoSmallDisk) GTEST_SKIP() << "no small tmpfs can be mounted here (needs root or user namespaces)";
  ASSERT_EQ(rc, 0);

  int stopped = 0, saved = 0;
  for (int pages = first; pages <= last; ++pages) {
    SCOPED_TRACE(std::to_string(pages) + " pages free");
    const std::string snap = d + "/left" + std::to_string(pages);
    const std::string data = readBytes(snap + "/t.raw");
    ASSERT_TRUE(data == oldBytes || data == newBytes) << data.size() << " bytes";
    const bool isNew = data == newBytes;
    // The user's old data are never lost: replaced, they are in the backup asked for.
    if (isNew) {
      EXPECT_EQ(readBytes(snap + "/t.raw.bak"), oldBytes);
    }
    const Described want = isNew ? Described{true, 256, 256, -64} : Described{true, 3, 2, 16};
    for (const Described& side : {servisSays(snap + "/t.%ra"), scriptSays(snap + "/t.fs", "t.raw")}) {
      if (!side.present) continue;  // gone is allowed; wrong is not
      EXPECT_EQ(side.w, want.w);
      EXPECT_EQ(side.h, want.h);
      EXPECT_EQ(side.bitpix, want.bitpix);
    }
    // As a reopening sees it.
    const std::string opened = zolktest::zprobe({"open", snap + "/t.raw"});
    if (!isNew || fs::exists(snap + "/t.%ra") || fs::exists(snap + "/t.fs")) {
      EXPECT_NE(opened.find("0.sizex=" + std::to_string(want.w) + "\n0.sizey=" + std::to_string(want.h) + "\n"),
                std::string::npos)
          << opened;
    }
    // The last line of the log (the status line's) says what became of the save.
    std::string said = readBytes(snap + "/said");
    if (!said.empty() && said.back() == '\n') said.pop_back();
    said = said.substr(said.rfind('\n') == std::string::npos ? 0 : said.rfind('\n') + 1);
    if (isNew) {
      ++saved;
      EXPECT_EQ(said, "Output: \"" + mnt + "/t.raw\"");
    } else if (said.find("its side file") != std::string::npos) {
      ++stopped;
      EXPECT_NE(said.find("***can`t save: \"" + mnt + "/t.raw\": its side file \"" + mnt), std::string::npos) << said;
      EXPECT_NE(said.find("can`t be written (No space left on device)..."), std::string::npos) << said;
    }
    EXPECT_TRUE(temporaries(snap).empty());
  }
  // The room that held the data and not their side files was among those tried.
  EXPECT_GE(stopped, 1);
  EXPECT_GE(saved, 1);
}

// Side files this save does not write, or cannot write anew, that described the old data move
// aside to their ".bak" names, and the status line says so; a script whose blocks are all of
// other files stays.
TEST_F(SaveTest, OldSideFilesThatNoLongerDescribeTheDataMoveAside) {
  const std::string d = dir.path();
  peer("make " + d);
  const auto lastLine = [](std::string log) {
    if (!log.empty() && log.back() == '\n') log.pop_back();
    return log.substr(log.rfind('\n') == std::string::npos ? 0 : log.rfind('\n') + 1);
  };
  // With the old format a FITS save writes no service file: the old one goes.
  const std::string oldServis = "  3  2\n  0  0\n  BITPIX=16\n";
  writeText(d + "/b.%fi", oldServis);
  Saved s = save(d, d + "/i16.fits", d + "/b.fits", "FITS", {"--set", "serviceOldFormat=1"});
  EXPECT_NE(s.out.find("written=1"), std::string::npos) << s.out;
  EXPECT_FALSE(fs::exists(d + "/b.%fi"));
  EXPECT_EQ(readBytes(d + "/b.%fi.bak"), oldServis);
  EXPECT_EQ(lastLine(s.log), "Output: \"" + d + "/b.fits\"; a side file of the old data \"" + d + "/b.%fi\" was moved to \"" +
                                 d + "/b.%fi.bak\"");

  // A script the writer can't rewrite (a control character) that has a block for these data.
  const std::string badScript = "SELECT ( URL = \"c.raw\" )\n{\n  SIZEX=3\n}\n\x01\n";
  writeText(d + "/c.fs", badScript);
  s = save(d, d + "/i16.fits", d + "/c.raw", "Binary");
  EXPECT_NE(s.out.find("written=1"), std::string::npos) << s.out;
  EXPECT_FALSE(fs::exists(d + "/c.fs"));
  EXPECT_EQ(readBytes(d + "/c.fs.bak"), badScript);
  EXPECT_EQ(lastLine(s.log), "***saved: \"" + d + "/c.raw\", but not its side file \"" + d + "/c.fs\" (the old one moved to \"" +
                                 d + "/c.fs.bak\")...");
  // Reopened, the data have the sizes of their service file, not those of the old block.
  const std::string opened = zolktest::zprobe({"open", d + "/c.raw"});
  EXPECT_NE(opened.find("0.sizex=53\n0.sizey=37\n"), std::string::npos) << opened;

  // One whose blocks are all of other files is no description of these data: it stays.
  const std::string otherScript = "SELECT ( URL = \"other.raw\" )\n{\n  SIZEX=3\n}\n\x01\n";
  writeText(d + "/e.fs", otherScript);
  s = save(d, d + "/i16.fits", d + "/e.raw", "Binary");
  EXPECT_EQ(readBytes(d + "/e.fs"), otherScript);
  EXPECT_FALSE(fs::exists(d + "/e.fs.bak"));
  EXPECT_EQ(lastLine(s.log), "***saved: \"" + d + "/e.raw\", but not its side file \"" + d + "/e.fs\"...");
}

TEST_F(SaveTest, LargeFileQuestionAndItsCancel) {
  const std::string d = dir.path();
  for (const int side : {3000, 2000}) {
    const std::string src = d + "/sq" + std::to_string(side) + ".dat";
    FILE* f = std::fopen((d + "/sq" + std::to_string(side) + ".%dat").c_str(), "w");
    std::fprintf(f, "  %d  %d\n  0  0\n  BITPIX=-64\n", side, side);
    std::fclose(f);
    f = std::fopen(src.c_str(), "w");
    std::fclose(f);
    ASSERT_EQ(truncate(src.c_str(), static_cast<off_t>(side) * side * 8), 0);
    const std::string target = d + "/sq" + std::to_string(side) + ".fits";
    const Saved s = save(d, src, target, "FITS", {"--answer", "cancel"});
    if (side == 3000) {
      EXPECT_NE(s.out.find("written=0"), std::string::npos);
      EXPECT_NE(s.out.find("asked=Output Warning (Large file size)...|Expected file size (" + target + ") 72 Mb"),
                std::string::npos)
          << s.out;
      EXPECT_NE(s.log.find("Output: user has cancelled"), std::string::npos);
      EXPECT_FALSE(fs::exists(target));
    } else {
      EXPECT_NE(s.out.find("written=1"), std::string::npos);
      EXPECT_EQ(s.out.find("asked="), std::string::npos);
      EXPECT_TRUE(fs::exists(target));
    }
    EXPECT_TRUE(temporaries(d).empty());
  }
}

TEST_F(SaveTest, RawDataWithSideFilesAndText) {
  const std::string d = dir.path();
  peer("make " + d);
  // Another file's block in the script stays as it is.
  const std::string other = "SELECT ( URL = \"other.raw\" )\n{\n  BITPIX=8\n}\n";
  FILE* f = std::fopen((d + "/saved.fs").c_str(), "w");
  std::fputs(other.c_str(), f);
  std::fclose(f);
  const std::string target = d + "/saved.raw";
  ASSERT_EQ(save(d, d + "/i16.fits", target, "Binary").rc, 0);
  EXPECT_TRUE(fs::exists(d + "/saved.%ra"));  // the DOS setting cuts the extension
  const std::string script = readBytes(d + "/saved.fs");
  EXPECT_EQ(script.substr(0, other.size()), other);
  EXPECT_NE(script.find("SELECT ( URL = \"saved.raw\" )"), std::string::npos);
  // Reopened, it has the sizes and type of the source.
  int rc = -1;
  const std::string opened = zolktest::zprobe({"open", target}, &rc);
  EXPECT_NE(opened.find("0.sizex=53\n0.sizey=37\n"), std::string::npos) << opened;
  EXPECT_NE(opened.find("0.type=0x404800\n"), std::string::npos) << opened;

  // Text output of a 2 x 2 int16 image -1, 2, 3, 4.
  const std::string small = d + "/small.dat";
  f = std::fopen(small.c_str(), "wb");
  const int16_t v[4] = {-1, 2, 3, 4};
  std::fwrite(v, 2, 4, f);
  std::fclose(f);
  f = std::fopen((d + "/small.%dat").c_str(), "w");
  std::fputs("  2  2\n  0  0\n  BITPIX=16\n", f);
  std::fclose(f);
  ASSERT_EQ(save(d, small, d + "/small.txt", "Text").rc, 0);
  EXPECT_EQ(readBytes(d + "/small.txt"), "-1\n2\n3\n4\n");
}

// Data written but a side file not: the save stands and says which side file is missing, as the
// last line (the one the status line keeps). A save through a symbolic link writes the file the
// link points to and keeps the link.
TEST_F(SaveTest, HalfFailedSavesSayWhatIsMissingAndLinksAreKept) {
  const std::string d = dir.path();
  peer("make " + d);
  const std::string target = d + "/a.fits";
  ASSERT_EQ(mkdir((d + "/a.%fi").c_str(), 0755), 0);  // a folder where the service file goes
  const Saved s = save(d, d + "/i16.fits", target, "FITS");
  EXPECT_NE(s.out.find("written=1"), std::string::npos) << s.out;
  EXPECT_TRUE(fs::exists(target));
  EXPECT_TRUE(fs::exists(d + "/a.fs"));
  const std::string why = "***saved: \"" + target + "\", but not its side file \"" + d + "/a.%fi\"...\n";
  ASSERT_GE(s.log.size(), why.size());
  EXPECT_EQ(s.log.substr(s.log.size() - why.size()), why) << s.log;
  EXPECT_EQ(s.log.find("Output: \"" + target + "\""), std::string::npos) << s.log;

  ASSERT_EQ(mkdir((d + "/real").c_str(), 0755), 0);
  const std::string real = d + "/real/data.fits", link = d + "/link.fits";
  ASSERT_EQ(save(d, d + "/i16.fits", real, "FITS").rc, 0);
  const std::string before = readBytes(real);
  ASSERT_EQ(symlink("real/data.fits", link.c_str()), 0);
  ASSERT_EQ(save(d, d + "/f32.fits", link, "FITS").rc, 0);
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(readBytes(real), before);
  EXPECT_EQ(readBytes(link), readBytes(real));
  EXPECT_TRUE(temporaries(d).empty());
  EXPECT_TRUE(temporaries(d + "/real").empty());
}

// In a sticky folder that everybody may write (as /tmp), a link that another user put there at
// the name of the data file or of a side file is not followed: nothing is written anywhere and
// the last line (the status line's) says why. A link of this user or of the folder's owner is
// followed: the file it leads to is written and the link stays.
TEST_F(SaveTest, ALinkThatAnotherUserPutInASharedFolderIsNotFollowed) {
  zolktest::OtherUser other;
  std::string why;
  if (!zolktest::otherUser(&other, &why, "saves through links of another user in a shared folder")) GTEST_SKIP() << why;
  const std::string d = dir.path();
  peer("make " + d);
  // The shared folders: this user's, and the other's; the folder the other user chose.
  for (const auto& [name, owner] : {std::pair{"shared", uid_t{0}}, std::pair{"theirs", other.uid}}) {
    ASSERT_EQ(mkdir((d + "/" + name).c_str(), 0700), 0);
    ASSERT_EQ(chmod((d + "/" + name).c_str(), 01777), 0);
    ASSERT_EQ(chown((d + "/" + name).c_str(), owner, owner ? other.gid : 0), 0);
  }
  const std::string chosen = d + "/chosen";
  ASSERT_EQ(mkdir(chosen.c_str(), 0755), 0);
  ASSERT_EQ(chown(chosen.c_str(), other.uid, other.gid), 0);
  struct Case {
    const char* name;    // saved as FOLDER/NAME.fits
    const char* folder;
    const char* linked;  // which of its names is the link: ".fits", the script ".fs" or the service file ".%fi"
    bool others;         // the link is the other user's (else this user's)
    bool followed;
  };
  const Case cases[] = {
      {"data", "shared", ".fits", true, false},
      {"script", "shared", ".fs", true, false},
      {"servis", "shared", ".%fi", true, false},
      {"mine", "shared", ".fits", false, true},
      {"myscript", "shared", ".fs", false, true},
      {"owners", "theirs", ".fits", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = d + "/" + c.folder + "/" + c.name;
    const std::string link = base + c.linked, target = chosen + "/" + c.name + ".target";
    ASSERT_TRUE(writeText(target, "their own file"));
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const uid_t owner = c.others ? other.uid : 0;
    ASSERT_EQ(lchown(link.c_str(), owner, owner ? other.gid : 0), 0);
    const Saved s = save(d, d + "/i16.fits", base + ".fits", "FITS");
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));  // the link stays a link either way
    EXPECT_TRUE(temporaries(d + "/" + c.folder).empty());
    EXPECT_TRUE(temporaries(chosen).empty());
    if (c.followed) {
      EXPECT_EQ(s.rc, 0) << s.log;
      const std::string wrote = readBytes(target);
      // The data, or the script with a block for them after what it held.
      if (std::string(c.linked) == ".fits") {
        EXPECT_EQ(wrote.rfind("SIMPLE", 0), 0u) << wrote;
      } else {
        EXPECT_NE(wrote.find("SELECT ( URL = \"" + std::string(c.name) + ".fits\" )"), std::string::npos) << wrote;
      }
      continue;
    }
    EXPECT_NE(s.rc, 0);
    EXPECT_NE(s.out.find("written=0"), std::string::npos) << s.out;
    EXPECT_EQ(readBytes(target), "their own file");
    for (const char* name : {".fits", ".fs", ".%fi"}) {
      if (name != std::string(c.linked)) {
        EXPECT_FALSE(fs::exists(base + name)) << name;
      }
    }
    const std::string folder = d + "/" + c.folder;
    EXPECT_NE(s.log.find("***link not followed: \"" + link + "\" of user " + zolktest::kOtherUser + ", in \"" + folder +
                         "\", a sticky folder of user root that everybody may write...\n"),
              std::string::npos)
        << s.log;
    const std::string reason = "a link that another user put in a shared folder is not followed";
    const std::string last = std::string(c.linked) == ".fits"
                                 ? "***can`t save: \"" + base + ".fits\" (" + reason + ")...\n"
                                 : "***can`t save: \"" + base + ".fits\": its side file \"" + link +
                                       "\" can`t be written (" + reason + ")...\n";
    ASSERT_GE(s.log.size(), last.size());
    EXPECT_EQ(s.log.substr(s.log.size() - last.size()), last) << s.log;
  }
}

