// Text from inside a file as the running program quotes it (private Xvfb, SDL's x11 driver): a
// FITS value with a line end, a terminal's escapes and a bell leaves one log line without them,
// and the status line shows a '?' for each, as it shows a value with '?' in their places.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "area/support_program.h"
#include "support_board.h"

namespace {

class OutsideText : public areatest::ProgramTest {
 protected:
  // A 4 x 4 FITS image of BITPIX 16 whose BLANK card holds the value as it stands.
  void writeFits(const std::string& path, const std::string& blankValue) {
    std::string header;
    for (const std::string& card : {std::string("SIMPLE  =                    T"),
                                    std::string("BITPIX  =                   16"),
                                    std::string("NAXIS   =                    2"),
                                    std::string("NAXIS1  =                    4"),
                                    std::string("NAXIS2  =                    4"), "BLANK   = " + blankValue,
                                    std::string("END")})
      header += card + std::string(80 - card.size(), ' ');
    header.resize(2880, ' ');
    std::ofstream(path, std::ios::binary) << header << std::string(2880, '\x01');
  }
  // The status line after the program, started afresh, opened the file: once it shows something
  // else than at the start, and has settled.
  std::string statusAfterOpening(const std::string& path) {
    start({});
    std::string board;
    if (waitWindow("^ZOLK LAB", areatest::kWaitMs / 4, &board).w == 0) return "no board";
    if (!waitLog("platform: SDL x11")) return "not on x11";
    const std::string before = zolktest::statusLinePixels(board);
    if (secondStart({"/open", path}) != 0) return "not opened";
    // The reader's line first: the status line takes the same text at once after it.
    if (!waitLog("BLANK = ")) return "no BLANK said";
    std::string after;
    waitFor([&] { return (after = zolktest::statusLinePixels(board)) != before; });
    stop();
    return after;
  }
};

TEST_F(OutsideText, ControlBytesOfAFitsValueShowAndLogAsMarks) {
  const std::string path = dir_.file("b.fits");
  // Past the control bytes: a NEL, a byte that is no UTF-8 and a line separator.
  const std::string forged = "99999\r\n\x1b[2J\x1b]0;pwned\x07Input: \"FITS\".\xC2\x85\xFF\xE2\x80\xA8";
  const std::string marked = "99999???[2J?]0;pwned?Input: \"FITS\".??????";
  writeFits(path, forged);
  const std::string shownForged = statusAfterOpening(path);
  const std::string log = logText();
  const std::string said = "\"" + path + "\": BLANK = " + marked +
                           " is no stored value of BITPIX 16: no pixel is taken as undefined";
  std::vector<std::string> quoting;
  for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1)
    if (log.substr(at, end - at).find("BLANK") != std::string::npos) quoting.push_back(log.substr(at, end - at));
  EXPECT_EQ(quoting, std::vector<std::string>{said}) << log;
  const auto raw = std::find_if(log.begin(), log.end(), [](char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    return (b < 0x20 && b != '\n' && b != '\t') || b == 0x7F;
  });
  EXPECT_EQ(raw, log.end()) << "a control byte in the log at " << (raw - log.begin());

  // The same value with '?' in their places shows the same on the status line.
  writeFits(path, marked);
  const std::string shownMarked = statusAfterOpening(path);
  ASSERT_GT(shownMarked.size(), 100u) << shownMarked;
  EXPECT_TRUE(shownForged == shownMarked) << "the status line shows the control bytes otherwise than '?'";
}

}  // namespace
