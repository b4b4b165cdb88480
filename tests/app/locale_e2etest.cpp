// The program under the user's locale (private Xvfb, SDL's x11 driver): GTK takes LC_ALL from
// the environment at the first dialog, so each run shows a real message box first. After it,
// under tr_TR (where the C library's tolower('I') is not 'i') and de_DE (a decimal comma):
// a raw file opens with the shape its side file gives in lower-case keys, a number the program
// shows keeps its decimal point, and a second start's "/EXIT" ends the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "area/support_program.h"
#include "support_locale.h"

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

}  // namespace
