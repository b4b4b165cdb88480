/*
 * Tests the C-string helpers: name-list lookup, ASCII-only case folding and character classes
 * under foreign locales, bounded formatting and copying, cleanup of control characters and quotes,
 * backward word steps, colon-separated integer and time parsing, and size formatting. Each test
 * checks return values and buffer contents against literal expectations. The locale test fills its
 * expected table before any LocaleScope is entered, then checks the helpers against it under
 * Turkish and German locales.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

#include "support_locale.h"

namespace {

// Name lists are written with explicit terminators; the literal adds the closing one.
const char kList[] = "open\0*dsp\0DSP\0close\0";

TEST(Text, ListFind) {
  // A hit answers 0 wherever it sits in the list and a miss answers -1; entries starting with '*'
  // are never matched, and the search ignores case.
  EXPECT_EQ(__strListFind("dsp", kList), 0);  // *dsp never matches, DSP does
  EXPECT_EQ(__strListFind("CLOSE", kList), 0);
  EXPECT_EQ(__strListFind("*dsp", kList), -1);
  // Only a whole entry matches, so a prefix such as "clos" misses.
  EXPECT_EQ(__strListFind("clos", kList), -1);
  EXPECT_EQ(__strListFind("open", ""), -1);
  EXPECT_EQ(__strListFind(nullptr, kList), -1);

  // The N variant compares only the first n characters of the name: "closed" cut at 5 is "close".
  EXPECT_EQ(__strListFindN("closed", kList, 5), 0);
  EXPECT_EQ(__strListFindN("*dspx", kList, 4), 0);  // no '*' rule here
  // "clo" ends before 5 characters, so it cannot equal "close".
  EXPECT_EQ(__strListFindN("clo", kList, 5), -1);

  // At most 100 entries are looked at.
  std::string list;
  // Entries x0 to x99 fill the 100 slots that are searched, and "last" becomes the 101st.
  for (int i = 0; i < 100; ++i) list += "x" + std::to_string(i) + '\0';
  list += std::string("last") + '\0';
  // The explicit NUL ends the list; c_str() adds one more after it.
  list += '\0';
  EXPECT_EQ(__strListFind("x99", list.c_str()), 0);
  // "last" lies past the 100-entry limit, so it is not found.
  EXPECT_EQ(__strListFind("last", list.c_str()), -1);
}

// Case and classes are ASCII's whatever the locale: the C library's answers under "C" are the
// oracle, and under tr_TR (where its tolower('I') is 'I') and de_DE the helpers still give them,
// for every byte (one of 0x80 or more is never a letter, digit or blank).
TEST(Text, CaseAndClassesAreAsciiUnderAnyLocale) {
  // Skips the test when a needed locale is not installed.
  ZOLK_SKIP_WITHOUT_LOCALE(zolktest::kLocaleTurkish);
  ZOLK_SKIP_WITHOUT_LOCALE(zolktest::kLocaleGerman);
  struct Classes {
    bool space, digit, alpha, alnum, upper, lower;
    char folded, raised;
    bool operator==(const Classes&) const = default;
  };
  // Built before any LocaleScope, so these are the C library's answers for the starting locale.
  Classes want[256];
  for (int b = 0; b < 256; ++b)
    want[b] = {std::isspace(b) != 0, std::isdigit(b) != 0, std::isalpha(b) != 0, std::isalnum(b) != 0,
               std::isupper(b) != 0, std::islower(b) != 0, static_cast<char>(std::tolower(b)),
               static_cast<char>(std::toupper(b))};
  const char* const pairs[][2] = {{"EXIT", "exit"}, {"Open", "oPEN"}, {"sizex", "SIZEX"}, {"BITPIX", "bitpix"},
                                  {"fits", "FITS"}, {"exit", "exiT2"}, {"I", "j"}, {"i", "H"},
                                  {"\xC4\xB1", "I"}, {"\xC4\xB0", "i"}, {"\xC4\xB0", "\xC4\xB1"}, {"", ""}};
  // Only the sign of a comparison is specified, so results are reduced to -1, 0 or 1.
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  int order[std::size(pairs)];
  for (size_t i = 0; i < std::size(pairs); ++i) order[i] = sign(strcasecmp(pairs[i][0], pairs[i][1]));
  for (const char* name : {zolktest::kLocaleTurkish, zolktest::kLocaleGerman}) {
    SCOPED_TRACE(name);
    zolktest::LocaleScope scope(name);
    ASSERT_TRUE(scope.active());
    for (int b = 0; b < 256; ++b) {
      // Where char is signed, bytes of 128 and above become negative here, and the helpers must
      // still classify them.
      const char c = static_cast<char>(b);
      const Classes got{__chrIsSpace(c), __chrIsDigit(c), __chrIsAlpha(c), __chrIsAlnum(c),
                        __chrIsUpper(c), __chrIsLower(c), __chrLower(c),  __chrUpper(c)};
      EXPECT_TRUE(got == want[b]) << "byte " << b;
    }
    for (size_t i = 0; i < std::size(pairs); ++i) {
      const char* a = pairs[i][0];
      const char* b = pairs[i][1];
      EXPECT_EQ(sign(__strCaseCmp(a, b)), order[i]) << a << " " << b;
      // n = strlen(a) + 1 takes in a's terminator: for "exit" and "exiT2", n = 5 compares the NUL
      // with '2'.
      EXPECT_EQ(sign(__strCaseCmpN(a, b, std::strlen(a) + 1)), order[i]) << a << " " << b;
    }
    // Only the first 7 characters are compared, so "EXITDLG" equals "exitdlg" and the rest is
    // ignored.
    EXPECT_EQ(__strCaseCmpN("EXITDLG off", "exitdlg", 7), 0);
    EXPECT_EQ(__strListFind("FITS", "fts\0fit\0fits\0"), 0);
    // The name's first 7 characters match the second entry; "exitdialog" differs at its fifth.
    EXPECT_EQ(__strListFindN("EXITDLG off", "exitdialog\0exitdlg\0", 7), 0);
  }
  // Re-enters the Turkish locale to show the C library's own fold really differs there.
  zolktest::LocaleScope turkish(zolktest::kLocaleTurkish);
  EXPECT_NE(std::tolower('I'), 'i');  // the locale that breaks a C library fold
}

TEST(Text, BoundedFormattingAndCopies) {
  char buf[64];
  // With size 8 the buffer keeps 7 characters and a terminator, and the return is the count
  // written (7), not the full length (10) as with snprintf.
  EXPECT_EQ(__strPrintf(buf, 8, "%s", "0123456789"), 7);
  EXPECT_STREQ(buf, "0123456");
  EXPECT_EQ(__strPrintf(buf, 11, "%s", "0123456789"), 10);
  EXPECT_STREQ(buf, "0123456789");
  EXPECT_EQ(__strPrintf(buf, 10, "%s", "0123456789"), 9);

  // Written as -2147483647 - 1 because 2147483648 does not fit an int literal; the text has 11
  // characters.
  EXPECT_EQ(__strFromInt(buf, -2147483647 - 1), 11);
  EXPECT_STREQ(buf, "-2147483648");
  EXPECT_EQ(__strFromInt64(buf, INT64_MIN), 20);
  EXPECT_STREQ(buf, "-9223372036854775808");
  // Size 5 leaves room for 4 digits, so 123456 is cut to "1234".
  EXPECT_EQ(__strFromInt64N(buf, 5, 123456), 4);
  EXPECT_STREQ(buf, "1234");

  EXPECT_STREQ(__strCopyMax(buf, "abcdef", 4), "abc");
  std::strcpy(buf, "ab");
  // The size covers the existing text: "ab" plus 2 more characters fill 4 of the 5 bytes.
  EXPECT_STREQ(__strCatMax(buf, "cdef", 5), "abcd");
  EXPECT_STREQ(__strCatMax(buf, "x", 5), "abcd");  // full
  char full[4] = {'a', 'b', 'c', 'd'};             // holds size characters already: untouched
  __strCatMax(full, "x", 4);
  EXPECT_EQ(std::string(full, 4), "abcd");

  // Counting stops at the limit even when the text is longer.
  EXPECT_EQ(__strLenMax("abcdef", 4), 4);
  EXPECT_EQ(__strLenMax("ab", 4), 2);
  char* d = __strDupN("abcdef", 3);
  EXPECT_STREQ(d, "abc");
  __strFree(d);
  // A count of -1 copies the whole text, and so does one past its length.
  d = __strDupN("abc", -1);
  EXPECT_STREQ(d, "abc");
  __strFree(d);
  d = __strDupN("abc", 10);
  EXPECT_STREQ(d, "abc");
  __strFree(d);
  EXPECT_EQ(__strDupN(nullptr, 3), nullptr);
}

TEST(Text, CleanUp) {
  // Counting stops at the first byte that is not printable: the tab counts, 0x01 does not, giving
  // 4.
  EXPECT_EQ(__strPrintableLen("ab\tc\x01z"), 4);
  EXPECT_EQ(__strPrintableLen("ab\x7f"), 2);
  EXPECT_EQ(__strPrintableLen("\xb0\xe0"), 2);  // 8-bit letters are printable

  char t[] = "a\tb\t";
  // Each tab becomes one space, so the length is unchanged.
  __strTabsToSpaces(t);
  EXPECT_STREQ(t, "a b ");

  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"ab''cd", "ab'cd"},  // of a doubled quote one stays
      {"'abc'", "abc'"},    // the last character stays
      {"'a'b'c", "abc"},   {"''''", "''"}, {"none", "none"},
  };
  for (const auto& c : cases) {
    char buf[32];
    std::strcpy(buf, c.in);
    __strRemoveChar(buf, '\'');
    EXPECT_STREQ(buf, c.out) << c.in;
  }
}

TEST(Text, WordSteps) {
  const char* text = "abc  def.,g";
  // A word's length includes the delimiters that follow it.
  EXPECT_EQ(__txtWordLen(text, kTxtWordDelims), 5);      // word and its two blanks
  EXPECT_EQ(__txtWordLen(text + 8, kTxtWordDelims), 2);  // point and comma
  EXPECT_EQ(__txtWordLen(text + 3, kTxtWordDelims), 2);  // a run of blanks is a run of delimiters
  EXPECT_EQ(__txtWordLen(text + 11, kTxtWordDelims), 0);

  struct Case {
    int pos;
    int prev;   // __txtPrevWord
    int start;  // __txtWordStart
  };
  const Case cases[] = {
      {11, 1, 1},  // end of text: "g"
      {10, 2, 0},  // before "g": over ".," ; "g" starts a word
      {8, 3, 0},   // after "def"
      {7, 2, 2},   // inside "def"
      {5, 5, 0},   // at "def": over two blanks and "abc"
      {2, 2, 2},   // inside "abc": to its start
      {0, 0, 0},
  };
  for (const auto& c : cases) {
    // From 10 (the 'g'), the previous-word step crosses ".," for 2; the start is 0 because a
    // delimiter is just before.
    EXPECT_EQ(__txtPrevWord(text + c.pos, c.pos, kTxtWordDelims), c.prev) << c.pos;
    EXPECT_EQ(__txtWordStart(text + c.pos, c.pos, kTxtWordDelims), c.start) << c.pos;
  }
  const char* blanks = "   ";
  // A run of only delimiters is stepped over whole: 3.
  EXPECT_EQ(__txtPrevWord(blanks + 3, 3, kTxtWordDelims), 3);

  // Gives the offset just past the first run of the character, or the whole length if it is
  // absent.
  EXPECT_EQ(__strCharRunLen("ab---cd", '-'), 5);
  EXPECT_EQ(__strCharRunLen("abc", '-'), 3);
  const char* s = "key=value";
  // Points at the character, or at the terminator when it is missing.
  EXPECT_EQ(__strFindCharEnd('=', s), s + 3);
  EXPECT_EQ(__strFindCharEnd('#', s), s + 9);
}

TEST(Text, ColonIntsAndTime) {
  struct Case {
    const char* text;
    int count;
    int32_t right[4];
    int32_t ms;  // -1: no time
  };
  const Case cases[] = {
      {"5", 1, {0, 0, 0, 5}, 5},
      {"1:30", 2, {0, 0, 1, 30}, 1030},
      {"1:2:3:4", 4, {1, 2, 3, 4}, 3723004},
      {"75:00:00:5000", 4, {75, 0, 0, 5000}, 59 * 3600000 + 999},
      {" +1 : -2 ", 2, {0, 0, 1, 2}, 1002},
      {"1::3", 3, {0, 1, 0, 3}, 60003},
      {":7", 2, {0, 0, 0, 7}, 7},
      {"1:2:3:4:5", 4, {1, 2, 3, 4}, 3723004},
      {"12x:3", 1, {0, 0, 0, 12}, 12},
      {"99999999999999", 1, {0, 0, 0, INT32_MAX}, 999},
      {"", 0, {0, 0, 0, 0}, -1},
      {"abc", 0, {0, 0, 0, 0}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Prefilled with 9 to show that unused slots are set to 0.
    int32_t out[4] = {9, 9, 9, 9};
    // Flag 0 right-aligns the fields, so the last one lands in out[3]; parsing stops at the first
    // character that is neither a number, a blank nor a colon.
    EXPECT_EQ(__strParseColonInts(c.text, out, 0), c.count);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.right[i]) << i;
    int32_t ms = -1;
    // Fields read as hours, minutes, seconds and milliseconds from the right: "1:2:3:4" gives
    // 3600000 + 120000 + 3000 + 4 = 3723004. A failed parse leaves ms untouched.
    EXPECT_EQ(__strParseTimeMs(c.text, &ms), c.ms >= 0 ? 1 : 0);
    EXPECT_EQ(ms, c.ms);
  }
  int32_t out[4];
  // Flag 1 left-aligns instead: the fields start at out[0].
  EXPECT_EQ(__strParseColonInts("1:30", out, 1), 2);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 30);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 0);
}

TEST(Text, Size64) {
  struct Case {
    int64_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {1000, "1000"},
      {1001, "1 001 Kb"},
      {2000, "2 Kb"},
      {12345, "12 345 Kb"},
      {999999, "999 999 Kb"},
      {1000000, "1 Mb"},
      {2000999, "2 Mb"},
      {12345678, "12.345 Mb"},
      {INT64_MAX, "9223372036854.775 Mb"},
  };
  for (const auto& c : cases) {
    char buf[kStrSize64Buffer];
    // Above 1000 the value is shown in Kb with groups of three, and from 1000000 in Mb with three
    // decimals dropped when zero: 12345678 gives "12.345 Mb", 2000999 gives "2 Mb".
    EXPECT_EQ(__strSize64(buf, c.value), static_cast<int>(std::strlen(c.text)));
    EXPECT_STREQ(buf, c.text);
  }
}

}  // namespace
