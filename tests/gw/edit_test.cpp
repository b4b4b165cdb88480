// Edit fields on the null back-end: values read through the calculator and written back in each
// type's form, the number formatter, evaluations that fail, typing with Enter and Escape, the
// clipboard in Windows-1251 between two fields, and the bound on a field's length.
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gw/edit.h"
#include "gw/input.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "plat/clipboard.h"
#include "plat/null/null.h"
#include "support_gw.h"
#include "support_log.h"

namespace {

constexpr uint32_t kEditKind = 6;

class EditFields : public gwtest::NullToolkit {
 protected:
  void SetUp() override {
    NullToolkit::SetUp();
    win_ = openWindow();
    ASSERT_NE(win_, nullptr);
    // Escape is a top-level window's close key, which comes before any field.
    EXPECT_EQ(win_->closeKey, kGwCloseKeyEscape);
    win_->closeKey = 0;
  }
  // Builds a descriptor of the edit kind with width 120 and height -1, then sets its value type;
  // maxLen is written only when non-zero, so 0 keeps the descriptor's default and -1 gives the
  // unbounded field used at the end of this suite.
  gWgt* field(uint32_t type, const char* text = "0", int32_t maxLen = 0) {
    gWgtDesc d = gwtest::desc(kEditKind, 120, -1, text);
    d.valueType = type;
    gWgt* w = gWgtAdd(win_, nullptr, &d, 0);
    if (w && maxLen) w->text.maxLen = maxLen;
    return w;
  }
  // An absent string reads as "", so comparisons against an empty expectation do not dereference
  // null.
  static std::string text(const gWgt* w) { return w->text.str ? w->text.str.c_str() : ""; }
  // A key with the text the desktop typed for it.
  void tap(int scancode, const char* typed = nullptr) {
    // The press carries the typed text and the release carries none; draining afterwards lets the
    // field handle both events before the test looks at it.
    plat::null::key(win_->hwnd, scancode, true, false, typed);
    plat::null::key(win_->hwnd, scancode, false);
    gwtest::drain();
  }
  // Every character goes out as its own tap on the A scancode, carrying that character as typed
  // text, so the text and not the scancode decides what lands in the field.
  void type(const char* s) {
    for (; *s; ++s) {
      const char one[2] = {*s, 0};
      tap(SDL_SCANCODE_A, one);
    }
  }
  // The modifier stays down around the tap, so chord(SDL_SCANCODE_LCTRL, SDL_SCANCODE_A) arrives
  // as Ctrl+A.
  void chord(int mod, int scancode) {
    plat::null::key(win_->hwnd, mod, true);
    tap(scancode);
    plat::null::key(win_->hwnd, mod, false);
    gwtest::drain();
  }
  gwWindow* win_ = nullptr;
};

TEST_F(EditFields, TextsReadIntoEachTypeAndWrittenBack) {
  struct Case {
    uint32_t type;
    const char* in;
    const char* shown;
    int32_t maxLen;
  };
  // Worked rows: "1e12" in type 5 clamps to 2147483647; type 9 turns -1 into 0; 70000 is 0x11170,
  // and the type 8 field with length 12 shows its low four hex digits as 0x1170; type 17 turns 370
  // into 10 with the 0xB0 degree byte; type 6 pads to eight digits with maxLen 8 and to thirty-two
  // with 0.
  const Case cases[] = {
      {5, "2*3", "6", 0},
      {5, "  12.5", "13", 0},
      {5, "-12.5", "-13", 0},
      {5, "1e12", "2147483647", 0},
      {5, "-1e12", "-2147483648", 0},
      {6, "101", "00000101", 8},
      {6, "101", "00000000000000000000000000000101", 0},
      {6, "1021", "00001011", 8},
      {7, "ff", "000000FF", 0},
      {7, "abc", "ABC", 3},
      {8, "0x1234", "0x1234", 12},
      {8, "70000", "0x1170", 12},
      {8, "70000", "0x00011170", 16},
      {9, "-1", "0", 0},
      {9, "5e9", "4294967295", 0},
      {9, "3e9", "3000000000", 0},
      {10, "7", "1", 0},
      {11, "1:02:03:004", "01:02:03:004", 0},
      {12, "-2.5", "-3", 0},
      {12, "1e30", "9223372036854775807", 0},
      {13, "1wk 2d 3:04:05", "1wk 2d 3:04:05", 0},
      {13, "125", "2:05", 0},
      {14, "-4", "0", 0},
      {14, "1e30", "18446744073709551615", 0},
      {15, "0", "0", 0},
      {15, "-1e40", "-3.40282347e+38", 0},
      {15, "1.0/3", "0.333333343", 0},
      {16, "0:0:1:500", "00:00:01:500", 0},
      {17, "370", "10\xB0", 0},
      {17, "-30", "-30\xB0", 0},
      {18, "12.5", "12.5%", 0},
      {19, "1e20", "1e+20", 0},
      {19, "2*pi", "6.28318530718", 0},
      {19, "1e-308", "0", 0},
  };
  for (const Case& c : cases) {
    gWgt* w = field(c.type, c.in, c.maxLen);
    ASSERT_NE(w, nullptr);
    // The 1 turns the calculator on, so expressions such as "2*3" are evaluated; Show then writes
    // the stored value back as text in the type's form.
    EXPECT_EQ(gWgtEditValueRead(w, 1), 1) << c.type << " " << c.in;
    EXPECT_EQ(gWgtEditValueShow(w, nullptr), 1);
    EXPECT_EQ(text(w), c.shown) << c.type << " " << c.in;
  }
}

TEST_F(EditFields, ReadingsThatFailKeepTheOldValue) {
  struct Case {
    uint32_t type;
    const char* in;
    int useCalc;
  };
  // No sign without the calculator; nothing to read (a hexadecimal prefix is no digit); no value
  // type; a nesting the calculator refuses; an overflowing function and product.
  const std::string deep = std::string(10000, '(') + "1" + std::string(10000, ')');
  // The "-3" row needs useCalc 0 to fail, since without the calculator a sign is not read; every
  // other failing row reads with the calculator on.
  const Case cases[] = {{5, "-3", 0},  {5, "   ", 1}, {5, "abc", 1},      {7, "xyz", 0},       {7, "0x", 0},
                        {7, " 0X", 0}, {2, "5", 1},   {5, "i0(1000)", 1}, {19, "1e308*10", 1}, {5, deep.c_str(), 1}};
  for (const Case& c : cases) {
    gWgt* w = field(c.type, c.in);
    ASSERT_NE(w, nullptr);
    // i64 is cleared first so that the whole value is known, and 42 in i32 then acts as the marker
    // that a failed read must leave alone.
    w->value.i64 = 0;
    w->value.i32 = 42;
    EXPECT_EQ(gWgtEditValueRead(w, c.useCalc), 0) << c.in;
    EXPECT_EQ(w->value.i32, 42) << c.in;
  }
  // After the failures above an error text is available.
  EXPECT_NE(gWgtEditErrorText(), nullptr);
  // A pressed field (one being edited) is not read.
  gWgt* w = field(5, "7");
  // Marks the field as being edited, and a read must refuse it even though "7" would parse.
  w->pressed = 1;
  EXPECT_EQ(gWgtEditValueRead(w, 1), 0);
}

TEST_F(EditFields, LimitsClampInTheValuesOwnTypeAndEqualLimitsDoNot) {
  gWgt* i = field(5, "-50");
  i->lower.i32 = -10;
  i->upper.i32 = 10;
  ASSERT_EQ(gWgtEditValueRead(i, 1), 1);
  EXPECT_EQ(i->value.i32, -10);
  gWgt* u = field(9, "3000000000");
  u->lower.u32 = 0;
  // The unsigned comparison keeps 3000000000 as it is instead of clamping it against a negative
  // upper bound.
  u->upper.u32 = 4000000000u;  // negative as a signed word: compared unsigned
  ASSERT_EQ(gWgtEditValueRead(u, 1), 1);
  EXPECT_EQ(u->value.u32, 3000000000u);
  gWgt* a = field(17, "720");
  a->lower.f64 = 0.0;
  // Trace: 720 is first clamped to 400, and the remainder of 400 by 360 then gives 40.
  a->upper.f64 = 400.0;  // clamped before the remainder
  ASSERT_EQ(gWgtEditValueRead(a, 1), 1);
  EXPECT_DOUBLE_EQ(a->value.f64, 40.0);
  // No limits are set here, and -1e9 comes back unchanged.
  gWgt* d = field(19, "-1e9");
  ASSERT_EQ(gWgtEditValueRead(d, 1), 1);
  EXPECT_DOUBLE_EQ(d->value.f64, -1e9);
}

TEST(EditFormat, ShortestOfFixedOrExponentWithATwoDigitExponent) {
  struct Case {
    double v;
    int digits;
    const char* out;
  };
  const Case cases[] = {
      {0.0, 12, "0"},          {1.0, 12, "1"},          {-2.5, 12, "-2.5"},         {100.0, 12, "100"},
      {1e20, 12, "1e+20"},     {1.5e-5, 12, "1.5e-05"}, {0.0001, 12, "0.0001"},     {123456789012.0, 12, "123456789012"},
      {1234567890123.0, 12, "1.23456789012e+12"},       {1e100, 12, "1e+100"},      {-1e-300, 12, "-1e-300"},
      {0.1, 9, "0.100000001"}, {1.0 / 3.0, 11, "0.33333333333"},                    {999999999999.5, 12, "1e+12"},
      {5e-324, 12, "4.94065645841e-324"},               {1e15, 17, "1000000000000000"},
  };
  for (const Case& c : cases) {
    char b[64];
    // Rows asking for 9 digits are first rounded to float, so 0.1 prints as 0.100000001.
    const double v = c.digits == 9 ? double(float(c.v)) : c.v;
    gwFormatSignificant(b, sizeof b, v, c.digits);
    EXPECT_STREQ(b, c.out) << c.v;
    // The same as the C library's %g, less its padding of the exponent to two digits.
    char g[64];
    std::snprintf(g, sizeof g, "%.*g", c.digits, v);
    EXPECT_STREQ(b, g) << c.v;
  }
  // A buffer of four bytes holds three characters and the terminator, so "123" is all that
  // remains.
  char small[4];
  gwFormatSignificant(small, sizeof small, 123456.0, 12);
  EXPECT_STREQ(small, "123");
}

TEST_F(EditFields, TypedTextIsCommittedByEnterAndRestoredByEscape) {
  gWgt* w = field(5, "0");
  ASSERT_NE(w, nullptr);
  // A press starts editing and makes the field the active edit that receives keys.
  ASSERT_EQ(gWgtEditPress(win_, w, 0), 1);
  EXPECT_EQ(gwInput().activeEdit, w);
  chord(SDL_SCANCODE_LCTRL, SDL_SCANCODE_A);  // select all, typing replaces it
  type("2*3");
  EXPECT_EQ(text(w), "2*3") << "the working copy";
  tap(SDL_SCANCODE_RETURN);
  // Enter evaluates the working copy, stores 6, rewrites the text and ends editing.
  EXPECT_EQ(text(w), "6");
  EXPECT_EQ(w->value.i32, 6);
  EXPECT_EQ(gwInput().activeEdit, nullptr);

  ASSERT_EQ(gWgtEditPress(win_, w, 0), 1);
  // Nothing is selected this time, so "99" is inserted into the text, and Escape must bring back
  // "6".
  type("99");
  tap(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(text(w), "6");
  EXPECT_EQ(w->value.i32, 6);
}

TEST_F(EditFields, TheCloseKeyClosesTheWindowBeforeTheFieldSeesIt) {
  // The counter is static because the lambda has no capture and has to convert to a plain function
  // pointer.
  static int closes = 0;
  closes = 0;
  win_->closeKey = kGwCloseKeyEscape;
  win_->onCloseQuery = [](gwWindow*, void*) {
    ++closes;
    return 0;  // refused: the window stays
  };
  gWgt* w = field(0, "keep");
  ASSERT_EQ(gWgtEditPress(win_, w, 0), 1);
  type("x");
  tap(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(gwInput().activeEdit, w) << "the field did not see the key";
  // The caret starts at 0, so the x goes in front of "keep", and the text is unchanged because the
  // field never saw Escape.
  EXPECT_EQ(text(w), "xkeep");
}

TEST_F(EditFields, AFailedEvaluationKeepsTheValueShowsItAgainAndIsLogged) {
  zolktest::LogCapture log;
  gWgt* w = field(5, "7");
  ASSERT_EQ(gWgtEditValueRead(w, 1), 1);
  ASSERT_EQ(gWgtEditPress(win_, w, 0), 1);
  chord(SDL_SCANCODE_LCTRL, SDL_SCANCODE_A);
  type("i0(1000)");
  tap(SDL_SCANCODE_RETURN);
  EXPECT_EQ(w->value.i32, 7);
  EXPECT_EQ(text(w), "7");
  // The expression that failed appears in the captured log.
  EXPECT_NE(log.text().find("i0(1000)"), std::string::npos) << log.text();
}

TEST_F(EditFields, ClipboardCarriesTheDegreeSignAsOneByteBetweenFields) {
  gWgt* a = field(0, "angle 45\xB0 east");
  gWgt* b = field(0, "");
  ASSERT_TRUE(a && b);
  ASSERT_EQ(gWgtEditPress(win_, a, 0), 1);
  chord(SDL_SCANCODE_LCTRL, SDL_SCANCODE_A);
  chord(SDL_SCANCODE_LCTRL, SDL_SCANCODE_C);
  std::string utf8;
  ASSERT_TRUE(plat::clipboardGetUtf8(&utf8));
  EXPECT_EQ(utf8, "angle 45\xC2\xB0 east") << "the desktop holds UTF-8";
  ASSERT_EQ(gWgtEditPress(win_, b, 0), 1);
  chord(SDL_SCANCODE_LCTRL, SDL_SCANCODE_V);
  tap(SDL_SCANCODE_RETURN);
  EXPECT_EQ(text(b), "angle 45\xB0 east");
  // Another program's text: tabs become blanks, the printable prefix only, Cyrillic in 1251.
  ASSERT_TRUE(plat::clipboardSetUtf8("\xD0\x96\tx\x01tail"));
  ASSERT_EQ(gWgtEditPress(win_, b, 0), 1);
  chord(SDL_SCANCODE_LCTRL, SDL_SCANCODE_A);
  chord(SDL_SCANCODE_LCTRL, SDL_SCANCODE_V);
  tap(SDL_SCANCODE_RETURN);
  EXPECT_EQ(text(b), "\xC6 x");
}

TEST_F(EditFields, AWordIsSelectedWithTheBlanksAfterItAndASelectionGrowsToWholeWords) {
  struct Case {
    int caret, selection;  // before
    int wantCaret, wantSelection;
    const char* what;
  };
  //                0123456789A
  const char* s = "abc  def,gh";
  // For example, a caret at 1 in "abc  def,gh" gives caret 0 and selection 5, which is "abc" and
  // its two blanks; a negative selection extends backwards from the caret.
  const Case cases[] = {
      {1, 0, 0, 5, "inside a word: the word and its blanks"},
      {4, 0, 0, 5, "in the blanks after a word: that word"},
      {3, 0, 3, 2, "at a word's end: the run of delimiters there"},
      {6, 0, 5, 3, "a word followed by a comma"},
      {8, 0, 8, 1, "the comma alone"},
      {11, 0, 9, 2, "at the end: the last word"},
      {1, 1, 0, 5, "a selection inside a word grows to the whole word"},
      {7, -2, 5, 3, "so does one made backwards"},
  };
  for (const Case& c : cases) {
    gWgt* w = field(0, s);
    ASSERT_NE(w, nullptr);
    w->text.caret = c.caret;
    w->text.selection = c.selection;
    EXPECT_EQ(gWgtEditSelectWord(w), 1) << c.what;
    EXPECT_EQ(w->text.caret, c.wantCaret) << c.what;
    EXPECT_EQ(w->text.selection, c.wantSelection) << c.what;
  }
}

TEST_F(EditFields, ABackwardSelectionIsDeletedUpToTheCaret) {
  gWgt* w = field(0, "abcdef");
  ASSERT_NE(w, nullptr);
  w->text.caret = 4;
  // The backward selection covers offsets 1 to 3, "bcd", and removing it leaves "aef" with the
  // caret at 1.
  w->text.selection = -3;
  gWgtEditDeleteSelection(w);
  EXPECT_EQ(text(w), "aef");
  EXPECT_EQ(w->text.caret, 1);
  EXPECT_EQ(w->text.selection, 0);
  // Cancel brings back the text the field had before the deletion.
  gWgtEditCancel(w);
  EXPECT_EQ(text(w), "abcdef");
}

TEST_F(EditFields, AFieldTakesNoMoreThanItsMaximumLength) {
  gWgt* w = field(0, "abc", 5);
  ASSERT_EQ(gWgtEditPress(win_, w, 0), 1);
  type("defgh");
  tap(SDL_SCANCODE_RETURN);
  // Three bytes of "abc" leave room for two of the five typed letters, "de", which are inserted at
  // the caret in front of "abc".
  EXPECT_EQ(text(w), "deabc") << "the caret stood at the start";
  // No maximum: still bounded, a megabyte of clipboard text is cut there.
  gWgt* u = field(0, "", -1);
  // The clipboard holds 100 bytes more than the unbounded cap.
  ASSERT_TRUE(plat::clipboardSetUtf8(std::string(kGwEditMaxLenUnbounded + 100, '7')));
  ASSERT_EQ(gWgtEditPress(win_, u, 0), 1);
  chord(SDL_SCANCODE_LCTRL, SDL_SCANCODE_V);
  // A second paste into the full field must not push it past the cap.
  chord(SDL_SCANCODE_LCTRL, SDL_SCANCODE_V);
  tap(SDL_SCANCODE_RETURN);
  EXPECT_EQ(text(u).size(), size_t(kGwEditMaxLenUnbounded));
}

}  // namespace
