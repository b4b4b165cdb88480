// The program under the user's locale (private Xvfb, SDL's x11 driver): GTK takes LC_ALL from
// the environment at the first dialog, so each run shows a real message box first. After it,
// under tr_TR (where the C library's tolower('I') is not 'i') and de_DE (a decimal comma):
// a raw file opens with the shape its side file gives in lower-case keys, a number the program
// shows keeps its decimal point, and a second start's "/EXIT" ends the program. The system's
// reasons stay the C locale's: a full disk reads on the status line as under the C locale, and the
// log stays UTF-8, under de_DE.UTF-8, tr_TR.ISO-8859-9 and ja_JP.EUC-JP.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "area/support_program.h"
#include "support_board.h"
#include "support_locale.h"
#include "support_run.h"

namespace {

const std::string kAskBinary = "^Cannot detect the type of file\\.\\.\\. Open as binary\\?$";
// A bound for each step against hangs, not a timing expectation: a step that fails leaves time for
// the others within the test's limit.
constexpr int kStepMs = areatest::kWaitMs / 4;
constexpr int kW = 128, kH = 40;  // taller than the cross-hair, which the box would take in

class Locale : public areatest::ProgramTest, public testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ZOLK_SKIP_WITHOUT_LOCALE(GetParam());
    areatest::ProgramTest::SetUp();
    setenv("LC_ALL", GetParam(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
  }
  void TearDown() override {
    areatest::ProgramTest::TearDown();
    unsetenv("LC_ALL");
  }

  // The opening of a file no reader takes ends in a question box, which Escape answers (pressed
  // again now and then while the box stands: on a busy machine a key can go astray while the
  // focus moves). True once the box came and went.
  bool showAndDismissABox() {
    const std::string odd = dir_.file("not a table.txt");
    std::ofstream(odd, std::ios::binary) << "not a table\x01\n";
    if (secondStart({"/open", odd}) != 0) return false;
    if (!waitFor([] { return !zolktest::shownWindow(kAskBinary).empty(); })) return false;
    return waitFor([] {
      const std::string id = zolktest::shownWindow(kAskBinary);
      if (id.empty()) return true;
      zolktest::Input().focus(id);
      zolktest::Input().key("Escape");
      return zolktest::waitUntil([] { return zolktest::shownWindow(kAskBinary).empty(); }, 3000);
    });
  }
  // kW x kH 16-bit values, a ramp that differs from the canvas everywhere, and its script file
  // with the keys in lower case.
  std::string rawWithSideFile() {
    const std::string data = dir_.file("shape.raw");
    std::ofstream out(data, std::ios::binary);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint16_t v = static_cast<uint16_t>(1000 + x * 20 + y * 50);
        out.put(static_cast<char>(v & 0xFF)).put(static_cast<char>(v >> 8));
      }
    std::ofstream(dir_.file("shape.fs")) << "SELECT ( URL = \"shape.raw\" )\n{\n  sizex=" << kW << "; sizey=" << kH
                                         << "; bitpix=16;\n}\n";
    return data;
  }
  // A FITS file whose BSCALE of 0 the program reports with the BZERO it would give every value.
  std::string fitsScaledByZero() {
    std::string header;
    for (const char* card : {"SIMPLE  =                    T", "BITPIX  =                   16",
                             "NAXIS   =                    2", "NAXIS1  =                    8",
                             "NAXIS2  =                    8", "BSCALE  =                  0.0",
                             "BZERO   =                  1.5", "END"})
      header += std::string(card) + std::string(80 - std::strlen(card), ' ');
    header.resize(2880, ' ');
    const std::string path = dir_.file("scale.fits");
    std::ofstream(path, std::ios::binary) << header << std::string(2880, '\x01');
    return path;
  }
};

TEST_P(Locale, AfterADialogSideFileKeysNumbersAndExitHoldAsUnderTheCLocale) {
  start({});
  ASSERT_GT(waitWindow("^ZOLK LAB").w, 0) << "the board did not come up";
  ASSERT_TRUE(waitLog("platform: SDL x11")) << logText();
  ASSERT_TRUE(showAndDismissABox()) << "the question box did not come and go";

  // The shape the side file gives, not a guess.
  ASSERT_EQ(secondStart({"/open", rawWithSideFile()}), 0);
  ASSERT_TRUE(neutralView());
  int where[4];
  EXPECT_TRUE(boxOfSize(kW, kH, where)) << box() << "\n" << logText();
  EXPECT_EQ(logText().find(" is not a key and value it takes: "), std::string::npos) << logText();

  // A number the program says keeps its point.
  const std::string scaled = fitsScaledByZero();
  ASSERT_EQ(secondStart({"/open", scaled}), 0);
  const std::string said = "\"" + scaled + "\": BSCALE = 0 would make every value 1.5: the stored values are read unscaled";
  EXPECT_TRUE(waitFor([&] { return logText().find(said) != std::string::npos; }, kStepMs)) << logText();

  ASSERT_EQ(secondStart({"/EXIT"}), 0);
  EXPECT_EQ(proc_.wait(kStepMs), 0) << "a second start's /EXIT did not end the program";
}

INSTANTIATE_TEST_SUITE_P(UserLocales, Locale, testing::Values(zolktest::kLocaleTurkish, zolktest::kLocaleGerman),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

// Whether the file is UTF-8 through and through, as Python's codec reads it; else where not.
testing::AssertionResult validUtf8(const std::string& path) {
  int rc = -1;
  const std::string said =
      zolktest::spawnCapture({ZOLK_PYTHON, std::string(ZOLK_SOURCE_DIR) + "/tests/app/utf8_valid.py", path}, &rc);
  if (rc == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << said;
}

// A save that finds the disk full (a tmpfs of one page, in a mount namespace of the program's
// own) after the first dialog of the run (the save dialog itself): under de_DE.UTF-8,
// tr_TR.ISO-8859-9 and ja_JP.EUC-JP the status line shows the system's reason pixel for pixel as
// under the C locale, and the log has it in the C locale's English and stays UTF-8.
class FullDisk : public areatest::ProgramTest {
 protected:
  void SetUp() override {
    areatest::ProgramTest::SetUp();
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    disk_ = dir_.file("disk");
    std::filesystem::create_directories(disk_);
    // Root makes a mount namespace of its own; another user through a user namespace.
    unshare_ = {"unshare"};
    if (geteuid() != 0) unshare_.insert(unshare_.end(), {"--user", "--map-root-user"});
    unshare_.insert(unshare_.end(), {"--mount", "--propagation", "private", "/bin/sh", "-c",
                                     "mount -t tmpfs -o size=4096 zolktest \"$0\" && exec \"$@\"", disk_});
  }
  void TearDown() override {
    areatest::ProgramTest::TearDown();
    unsetenv("LC_ALL");
  }
  // Whether a small tmpfs can be mounted here at all.
  bool smallDiskPossible() {
    std::vector<std::string> probe = unshare_;
    probe.push_back("/bin/true");
    zolktest::LaunchOptions o;
    o.searchPath = true;
    o.err = zolktest::Stream::null();
    return zolktest::runToEnd(probe, o, areatest::kWaitMs) == 0;
  }
  // A 64 x 64 picture of 16 bits, made by astropy: more than the disk holds.
  std::string picture() {
    const std::string path = dir_.file("big.fits");
    const testing::AssertionResult made = makeFits({"--grid", "64x64", path, "(x * 7 + y).astype(np.int16)"});
    EXPECT_TRUE(made);
    return made ? path : "";
  }
  // The program under the locale, on the small disk, saving the picture there: the status line
  // once it shows the failure, and the log's line of it.
  std::string statusOfAFullSave(const char* locale, const std::string& source, std::string* said) {
    setenv("LC_ALL", locale, 1);
    std::vector<std::string> argv = unshare_;
    argv.insert(argv.end(), {program_.string(), source});
    std::error_code ec;
    std::filesystem::remove(log(), ec);
    zolktest::LaunchOptions o;
    o.searchPath = true;
    o.out = zolktest::Stream::null();
    o.err = zolktest::Stream::null();
    proc_ = zolktest::Launched(argv, o);
    std::string board;
    if (waitWindow("^ZOLK LAB", areatest::kWaitMs / 4, &board).w == 0) return "no board";
    if (!waitLog("platform: SDL x11") || !waitLog("Input: \"FITS\".")) return "not opened on x11";
    const std::string before = zolktest::statusLinePixels(board);
    const std::string target = disk_ + "/out.fits";
    if (!zolktest::saveAs(target)) return "the save dialog did not come or go";
    const std::string failed = "***can`t save: \"" + target;
    if (!waitLog(failed)) return "no failure said";
    std::string after;
    waitFor([&] { return (after = zolktest::statusLinePixels(board)) != before; });
    const std::string text = logText();
    const size_t at = text.rfind(failed);
    *said = text.substr(at, text.find('\n', at) - at);
    EXPECT_TRUE(validUtf8(log().string())) << locale << ":\n" << text;
    stop();
    return after;
  }
  std::string disk_;
  std::vector<std::string> unshare_;
};

TEST_F(FullDisk, TheReasonReadsInEveryLocaleAsUnderTheCLocale) {
  if (!smallDiskPossible()) GTEST_SKIP() << "no small tmpfs can be mounted here (needs root or user namespaces)";
  const std::string source = picture();
  std::string saidC;
  const std::string shownC = statusOfAFullSave("C", source, &saidC);
  ASSERT_GT(shownC.size(), 100u) << shownC;
  EXPECT_NE(saidC.find("(No space left on device)..."), std::string::npos) << saidC;
  for (const char* locale :
       {zolktest::kLocaleGerman, zolktest::kLocaleTurkishLatin5, zolktest::kLocaleJapaneseEuc}) {
    SCOPED_TRACE(locale);
    if (!zolktest::localeInstalled(locale)) {
      std::printf("not run under %s: the locale is missing (scripts/test.sh makes it as root)\n", locale);
      continue;
    }
    std::string said;
    const std::string shown = statusOfAFullSave(locale, source, &said);
    EXPECT_EQ(said, saidC);
    EXPECT_TRUE(shown == shownC) << "the status line reads otherwise than under the C locale";
  }
}

}  // namespace
