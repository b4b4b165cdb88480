// Names inside the program's texts: the UTF-8 decoding of a name against Python's codec, the
// marks that set a name apart, and the characters a text with names is walked by.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support_run.h"
#include "support_tmpdir.h"
#include "util/log.h"
#include "util/name_marks.h"

namespace {

std::string hex(const std::string& bytes) {
  std::string out;
  char b[3];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X", c);
    out += b;
  }
  return out;
}

// What the lines leave in the log, as its bytes: the log written to a file of its own.
std::string logged(const std::function<void()>& lines) {
  zolktest::TempDir dir;
  static std::string sPath;
  sPath = dir.file("log.txt");
  __clibReset();
  __clibInit(nullptr, [] { return std::fopen(sPath.c_str(), "w"); });
  lines();
  __clibLog(nullptr);
  __clibReset();
  std::ifstream in(sPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string codes(const std::string& bytes) {
  std::string out;
  char b[12];
  for (size_t pos = 0; pos < bytes.size();) {
    std::snprintf(b, sizeof b, "%X", __utf8Next(bytes, pos));
    out += (out.empty() ? "" : " ") + std::string(b);
  }
  return out;
}

// Cyrillic, accented Latin, CJK, a character outside the BMP, and what is not UTF-8: a lone
// byte, cut sequences, overlong forms, surrogates, code points past U+10FFFD.
TEST(NameMarks, DecodesNamesAsPythonsCodecDoes) {
  const std::vector<std::string> texts = {
      "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82.fits", "donn\xC3\xA9" "es", "\xE6\x95\xB0\xE6\x8D\xAE", "\xF0\x9F\x98\x80x",
      "bad\xFFname", "a\xC3", "\xE6\x95", "\xE6\x95z", "\xF0\x9F\x98", "\xC0\xAF", "\xE0\x80\x80", "\xED\xA0\x80",
      "\xF4\x90\x80\x80", "\x80\xBF", "\xF5\x80", "\xC3\xA9\xFE\xC3",
  };
  std::vector<std::string> argv{ZOLK_PYTHON, std::string(ZOLK_SOURCE_DIR) + "/tests/util/utf8_peer.py"};
  for (const auto& t : texts) argv.push_back(hex(t));
  int rc = -1;
  const std::vector<std::string> want = zolktest::splitLines(zolktest::spawnCapture(argv, &rc));
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(want.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(codes(texts[i]), want[i]) << hex(texts[i]);
}

TEST(NameMarks, ANameIsMarkedAndItsControlBytesCannotEndIt) {
  EXPECT_EQ(__nameMarked("/d/\xD0\xA2.fits"), "\x01/d/\xD0\xA2.fits\x02");
  // A name's own bytes 1 and 2 would pass for marks: they, and every control byte, show as U+FFFD.
  EXPECT_EQ(__nameMarked(std::string("a\x01" "b\x02\n\x7F\xFF", 7)),
            "\x01" "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xFF\x02");
  EXPECT_EQ(__nameMarked(""), "\x01\x02");
  EXPECT_FALSE(__nameMarksIn("25\xB0 \x88"));
  EXPECT_TRUE(__nameMarksIn(__nameMarked("x")));
}

// The program's bytes stay bytes (the degree sign of the code page), a name's bytes are
// decoded; marks go with the character before them, so that counts end at characters.
TEST(NameMarks, TextsAreWalkedByCharacters) {
  const std::string text = "25\xB0 " + __nameMarked("\xD0\xA2\xFF" "e") + "!";
  struct Want {
    size_t pos, end;
    uint32_t code;
    bool name;
  };
  const Want want[] = {{0, 1, '2', false},    {1, 2, '5', false},  {2, 3, 0xB0, false}, {3, 5, ' ', false},
                       {5, 7, 0x422, true},   {7, 8, 0xFFFD, true}, {8, 10, 'e', true},  {10, 11, '!', false}};
  NameTextChars chars(text);
  NameTextChar c;
  for (const Want& w : want) {
    ASSERT_TRUE(chars.next(c));
    EXPECT_EQ(c.pos, w.pos);
    EXPECT_EQ(c.end, w.end);
    EXPECT_EQ(c.code, w.code);
    EXPECT_EQ(c.name, w.name);
  }
  EXPECT_FALSE(chars.next(c));
  // A name whose closing mark was cut off runs to the end; marks alone are no character.
  const std::string cutText("\x01\xE6\x95\xB0\xE6", 5);
  NameTextChars cut(cutText);
  ASSERT_TRUE(cut.next(c));
  EXPECT_EQ(c.code, 0x6570u);
  EXPECT_EQ(c.pos, 0u);
  ASSERT_TRUE(cut.next(c));
  EXPECT_EQ(c.code, 0xFFFDu);
  EXPECT_FALSE(cut.next(c));
  NameTextChars marks("\x01\x02");
  EXPECT_FALSE(marks.next(c));
}

// A part of a text cut inside a name keeps the name's mark in front, so that the part still
// reads the name's bytes as the name's (an edit field's visible part, a copied selection).
TEST(NameMarks, APartCutInsideANameKeepsItsOpeningMark) {
  const std::string text = "a " + __nameMarked("\xD0\xA2\xC3\xA9") + " b";  // the name's bytes are 3..6
  struct Case {
    size_t from, to;
    std::string want;
  };
  const Case cases[] = {
      {0, 10, text},
      {0, 2, "a "},
      {3, 10, "\x01\xD0\xA2\xC3\xA9\x02 b"},
      {5, 7, "\x01\xC3\xA9"},
      {7, 10, "\x01\x02 b"},
      {8, 10, " b"},
      {8, 100, " b"},
      {12, 3, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(__nameTextPart(text, c.from, c.to), c.want) << c.from << ".." << c.to;
  EXPECT_FALSE(__nameOpenAt(text, 2));
  EXPECT_TRUE(__nameOpenAt(text, 3));
  EXPECT_TRUE(__nameOpenAt(text, 7));
  EXPECT_FALSE(__nameOpenAt(text, 8));
  EXPECT_EQ(__nameTextPart("25\xB0 \x88", 1, 4), "5\xB0 ");
}

// Text from inside a file put beside a name: its bytes 1 and 2 cannot open or close a name, so
// the message reads as it did without them, the name as UTF-8 and the rest in the code page.
TEST(NameMarks, OutsideTextCannotPassForAMark) {
  const std::string value("1\x01\xD0x\x02", 5);
  const std::string shown = "\"" + __nameMarked("\xD0\xA2") + "\": BLANK = " + __nameMarksDefused(value) + " 25\xB0";
  EXPECT_EQ(__nameMarksResolved(shown), "\"\xD0\xA2\": BLANK = 1??x? 25\xB0");
}

// Every control byte of a file's text (C0 and DEL) shows as '?': none can pass for a mark or one
// of the program's symbols (0x03, 0x04, 0x09..0x17), end a log line or steer a terminal; nor does
// a byte past ASCII, which would leave the log no longer UTF-8; printable ASCII stays as it is.
TEST(NameMarks, EveryByteOfOutsideTextButPrintableAsciiIsMarked) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string got = __nameMarksDefused(all);
  ASSERT_EQ(got.size(), all.size());
  for (int b = 0; b < 256; ++b) {
    const char want = b < 0x20 || b >= 0x7F ? '?' : static_cast<char>(b);
    EXPECT_EQ(got[static_cast<size_t>(b)], want) << "byte " << b;
  }
}

// A FITS value that holds a line end, a terminal's escapes and a bell, logged as a reader quotes
// it: one line, none of those bytes in the log, and no line of its own that it could forge. A
// name with a C1 control (NEL among them) or a line or paragraph separator is logged with U+FFFD
// in their place: a viewer or a terminal would start a new line at them.
TEST(NameMarks, OutsideTextAndNamesCannotStartALogLineOfTheirOwn) {
  const std::string value = "99999\r\n\x1b[2J\x1b]0;pwned\x07Input: \"FITS\".";
  const struct {
    const char* what;
    std::string utf8;
    bool kept;
  } chars[] = {
      {"U+0085 NEL", "\xC2\x85", false},      {"U+0080", "\xC2\x80", false},
      {"U+009B CSI", "\xC2\x9B", false},      {"U+009F", "\xC2\x9F", false},
      {"U+2028", "\xE2\x80\xA8", false},     {"U+2029", "\xE2\x80\xA9", false},
      {"U+00A0", "\xC2\xA0", true},           {"U+2027", "\xE2\x80\xA7", true},
      {"U+202A", "\xE2\x80\xAA", true},      {"U+007E", "~", true},
  };
  const std::string got = logged([&] {
    __clibLog("\"%s\": BLANK = %s is no stored value", __nameMarked("/d/a.fits").c_str(),
              __nameMarksDefused(value).c_str());
    for (const auto& c : chars) __clibLog("Opening file: \"%s\"", __nameMarked("/d/a" + c.utf8 + "b").c_str());
  });
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = got.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(got.substr(at, end - at));
  ASSERT_EQ(lines.size(), 1 + std::size(chars)) << got;
  EXPECT_EQ(lines[0], "\"/d/a.fits\": BLANK = 99999???[2J?]0;pwned?Input: \"FITS\". is no stored value");
  for (size_t i = 0; i < std::size(chars); ++i) {
    SCOPED_TRACE(chars[i].what);
    EXPECT_EQ(lines[i + 1], "Opening file: \"/d/a" + (chars[i].kept ? chars[i].utf8 : "\xEF\xBF\xBD") + "b\"");
  }
}

// The log is read by a text viewer: a line with a name is UTF-8 there, U+FFFD for what is not.
TEST(NameMarks, TheLogWritesNamesAsUtf8AndTheProgramsBytesAsTheyAre) {
  EXPECT_EQ(__nameMarksResolved("Opening file: \"" + __nameMarked("/d/bad\xFFname \xD0\xA2") + "\" 25\xB0"),
            "Opening file: \"/d/bad\xEF\xBF\xBDname \xD0\xA2\" 25\xB0");
  const std::string got = logged([] {
    __clibLog("Opening file: \"%s\"", __nameMarked("/d/\xE6\x95\xB0\xFF").c_str());
    __clibLog("%s", std::string(600, 'x').c_str());  // longer than the first try's buffer
  });
  EXPECT_EQ(got, "Opening file: \"/d/\xE6\x95\xB0\xEF\xBF\xBD\"\n" + std::string(600, 'x') + "\n");
}

}  // namespace
