// Integers saved exactly, on the saving road through zprobe save: 64-bit data near 2^62,
// unsigned 64-bit data (BZERO 2^63) and 16-bit data with a BLANK, written by astropy
// (exact_save_peer.py beside this file), saved as FITS, Binary and Text and read back with
// Python's integers. Values that went through doubles beyond 2^53 are said to be rounded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "io/cell/save.h"
#include "support_iocell.h"
#include "support_run.h"
#include "support_tmpdir.h"

using namespace iocelltest;

namespace {

constexpr const char* kPeer = "exact_save_peer.py";

struct Saved {
  int rc = -1;
  std::string out, log;
};

// zprobe save IN OUT FORMAT [args...] (the input as the source), with the program's log.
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

std::string peer(const std::vector<std::string>& args) {
  std::vector<std::string> argv{ZOLK_PYTHON, std::string(ZOLK_SOURCE_DIR) + "/tests/iocell/" + kPeer};
  argv.insert(argv.end(), args.begin(), args.end());
  return zolktest::spawnCapture(argv);
}

}  // namespace

// Every value comes back as the same integer: 64-bit ones that differ by less than a double's
// step there, the lowest and highest 64-bit numbers, unsigned ones from 0 to 2^64 - 1 (FITS keeps
// BZERO 2^63, Binary's side files say it, Text holds the values). Pixels holding the BLANK come
// back undefined: FITS marks them with BLANK, Binary keeps the BLANK in them and its side files'
// range leaves it out, Text writes them as it writes a float NaN.
TEST(ExactSave, IntegersComeBackExactlyAndUndefinedPixelsStayUndefined) {
  zolktest::TempDir dir;
  ASSERT_EQ(peer({"make", dir.path()}), "");
  const char* const sources[] = {"i64", "u64", "i16blank", "i16b999"};
  struct Format {
    const char* name;
    const char* ext;
  };
  const Format formats[] = {{"FITS", ".fits"}, {"Binary", ".raw"}, {"Text", ".txt"}};
  struct Case {
    const char* src;
    Format format;
    std::vector<std::string> args;
  };
  std::vector<Case> cases;
  for (const char* src : sources)
    for (const Format& f : formats) cases.push_back({src, f, {}});
  // Scaled, the values go through doubles: the undefined ones still get the BLANK.
  cases.push_back({"i16b999", formats[1], {"--scale", "2"}});
  for (const Case& c : cases) {
    const std::string trace = std::string(c.src) + " as " + c.format.name + (c.args.empty() ? "" : " scaled");
    SCOPED_TRACE(trace);
    const std::string in = dir.path() + "/" + c.src + ".fits";
    const std::string out = dir.path() + "/" + c.src + (c.args.empty() ? ".saved" : ".scaled") + c.format.ext;
    const Saved s = save(dir.path(), in, out, c.format.name, c.args);
    ASSERT_EQ(s.rc, 0) << s.out << s.log;
    EXPECT_EQ(s.log.find(kMsgOutputRounded), std::string::npos) << s.log;
    EXPECT_EQ(peer({"check", in, out}), "same\n");
  }
  // The same values with NaN where the BLANK stands, as floats: the same text.
  const std::string floats = dir.path() + "/f32nan.saved.txt";
  ASSERT_EQ(save(dir.path(), dir.path() + "/f32nan.fits", floats, "Text").rc, 0);
  const std::vector<std::string> ints = zolktest::splitLines(readBytes(dir.path() + "/i16blank.saved.txt"));
  const std::vector<std::string> nans = zolktest::splitLines(readBytes(floats));
  ASSERT_EQ(ints.size(), nans.size());
  for (size_t i = 0; i < ints.size(); ++i) ASSERT_EQ(ints[i], nans[i]) << "line " << i + 1;
}

// Saved as doubles, or scaled, 64-bit integers go through doubles: beyond 2^53 the save says that
// they were rounded, as the last line of its log (the status line). Data within 2^53 say nothing.
TEST(ExactSave, ValuesRoundedInDoublesAreSaidToBe) {
  zolktest::TempDir dir;
  ASSERT_EQ(peer({"make", dir.path()}), "");
  struct Case {
    const char* src;
    std::vector<std::string> args;
    bool rounded;
  };
  const Case cases[] = {
      {"i64", {"--type", "0x100000"}, true},        // 64-bit floats
      {"u64", {"--scale", "2"}, true},              // BSCALE 0.5
      {"i16blank", {"--type", "0x100000"}, false},  // 16-bit values are exact in doubles
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    const Saved s = save(dir.path(), dir.path() + "/" + c.src + ".fits", dir.path() + "/out.fits", "FITS", c.args);
    ASSERT_EQ(s.rc, 0) << s.out << s.log;
    const std::vector<std::string> lines = zolktest::splitLines(s.log);
    const bool said = !lines.empty() && lines.back() == kMsgOutputRounded;
    EXPECT_EQ(said, c.rounded) << s.log;
  }
}
