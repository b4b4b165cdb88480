#include "util/xstr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "support_log.h"

namespace {

inline constexpr auto kOpen = xstrStatic("Open");
constexpr XStr kOpenStr = kOpen.str();  // usable in constant data

std::string tagOf(XStr s) { return std::string(s.head()->tag, 4); }

using Var = XStrVar;

TEST(XStr, StaticStringLayoutAndQueries) {
  XStr s = kOpen;
  EXPECT_EQ(s, kOpenStr);
  EXPECT_EQ(reinterpret_cast<const char*>(&kOpen) + 16, s.c_str());
  EXPECT_EQ(tagOf(s), "XSRO");
  EXPECT_EQ(s.head()->refs, 0);
  EXPECT_EQ(s.head()->len, 0);
  EXPECT_EQ(s.head()->cap, 0);
  EXPECT_EQ(__xstrLen(s), 4);  // counted, the length word is 0
  EXPECT_EQ(__xstrIs(s), 1);
  EXPECT_EQ(__xstrIsRO(s), 1);
  EXPECT_EQ(__xstrIsRW(s), 0);
  __xstrRelease(s);  // never freed
  EXPECT_STREQ(s.c_str(), "Open");
}

TEST(XStr, PlainTextIsNeverReadAsAString) {
  // A text preceded by bytes that look like a heap string's header.
  alignas(16) char buf[32] = {};
  const XStrHead fake{5, 99, 99, {'X', 'S', 'R', 'W'}};
  std::memcpy(buf, &fake, sizeof fake);
  std::strcpy(buf + 16, "abc");
  const char* text = buf + 16;
  EXPECT_EQ(__xstrLen(text), 3u);
  EXPECT_EQ(__xstrIs(text), 0);
  EXPECT_EQ(__xstrIsRW(text), 0);
  EXPECT_EQ(__xstrIsRO(text), 0);
  EXPECT_EQ(__xstrLen(static_cast<const char*>(nullptr)), 0u);
  EXPECT_EQ(__xstrLen(XStr()), 0);
  EXPECT_EQ(__xstrIs(XStr()), 0);
  Var v;
  ASSERT_EQ(__xstrSet(&v.s, "x"), 1);
  EXPECT_EQ(__xstrShare(&v.s, text), 0);  // a plain text cannot be shared
  EXPECT_EQ(v.s, nullptr);
}

TEST(XStr, AllocAndDup) {
  zolktest::LogCapture cap;
  const Var a(__xstrAlloc(0));
  ASSERT_TRUE(a.s);
  EXPECT_EQ(tagOf(a.s), "XSRW");
  EXPECT_EQ(a.s.head()->refs, 1);
  EXPECT_EQ(a.s.head()->len, 0);
  EXPECT_EQ(a.s.head()->cap, 1);  // capacity is the size asked for
  EXPECT_STREQ(a.s.c_str(), "");

  const Var d(__xstrDup("hello"));
  ASSERT_TRUE(d.s);
  EXPECT_STREQ(d.s.c_str(), "hello");
  EXPECT_EQ(__xstrLen(d.s), 5);
  EXPECT_EQ(d.s.head()->cap, 6);
  EXPECT_EQ(__xstrDup(""), nullptr);
  EXPECT_EQ(__xstrDup(static_cast<const char*>(nullptr)), nullptr);
  EXPECT_TRUE(cap.lines().empty());

  const Var m(__xstrAlloc(kXStrMaxSize));
  EXPECT_TRUE(m.s);
  EXPECT_EQ(__xstrAlloc(kXStrMaxSize + 1), nullptr);
  EXPECT_EQ(__xstrAlloc(SIZE_MAX), nullptr);
  const auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "@ __xstrAlloc(): large size");
}

TEST(XStr, SetAndClear) {
  Var v;
  EXPECT_EQ(__xstrSet(&v.s, "abc"), 1);
  XStr first = v.s;
  EXPECT_EQ(__xstrSet(&v.s, ""), 0);  // empty text: refused, unchanged
  EXPECT_EQ(v.s, first);
  EXPECT_STREQ(v.s.c_str(), "abc");
  EXPECT_EQ(__xstrSet(&v.s, kOpen), 1);  // a static string's text is copied
  EXPECT_EQ(__xstrIsRW(v.s), 1);
  EXPECT_STREQ(v.s.c_str(), "Open");
  EXPECT_EQ(__xstrSet(&v.s, static_cast<const char*>(nullptr)), 1);
  EXPECT_EQ(v.s, nullptr);
  ASSERT_EQ(__xstrSet(&v.s, "x"), 1);
  __xstrClear(&v.s);
  EXPECT_EQ(v.s, nullptr);
  __xstrClear(&v.s);
  __xstrClear(nullptr);
}

TEST(XStr, AssignLimitsAndNull) {
  Var v;
  EXPECT_EQ(__xstrAssign(&v.s, static_cast<const char*>(nullptr)), 1);
  ASSERT_TRUE(v.s);
  EXPECT_EQ(__xstrIsRW(v.s), 1);
  EXPECT_STREQ(v.s.c_str(), "");

  std::string big(0x100000, 'a');
  EXPECT_EQ(__xstrAssign(&v.s, big.c_str()), 1);
  EXPECT_EQ(__xstrLen(v.s), 0x100000);
  ASSERT_EQ(__xstrAssign(&v.s, "kept"), 1);
  big.push_back('b');
  EXPECT_EQ(__xstrAssign(&v.s, big.c_str()), 0);
  EXPECT_STREQ(v.s.c_str(), "kept");
  EXPECT_EQ(__xstrLen(v.s), 4);

  // Over a static string: a heap string is made, the static one stays.
  XStr w = kOpen;
  EXPECT_EQ(__xstrAssign(&w, "door"), 1);
  EXPECT_EQ(__xstrIsRW(w), 1);
  EXPECT_STREQ(kOpen.text, "Open");
  __xstrClear(&w);

  // Assigning a variable's own text (or a tail of it) to itself.
  ASSERT_EQ(__xstrAssign(&v.s, "abcdef"), 1);
  EXPECT_EQ(__xstrAssign(&v.s, v.s.c_str() + 2), 1);
  EXPECT_STREQ(v.s.c_str(), "cdef");
  EXPECT_EQ(__xstrLen(v.s), 4);
}

TEST(XStr, ReserveClampsAndKeepsText) {
  struct Case {
    size_t ask;
    int32_t cap;
  };
  const Case cases[] = {
      {0, 1}, {1, 1}, {40, 40}, {kXStrMaxSize, 0x100001}, {kXStrMaxSize + 1, 0x100001}, {SIZE_MAX, 0x100001}};
  for (const auto& c : cases) {
    Var v;
    EXPECT_EQ(__xstrReserve(&v.s, c.ask), 1) << c.ask;
    ASSERT_TRUE(v.s);
    EXPECT_EQ(v.s.head()->cap, c.cap) << c.ask;
    EXPECT_EQ(v.s.head()->len, 0);
  }
  // A unique string grows in place: text and length survive, the new room is zero.
  Var v;
  ASSERT_EQ(__xstrSet(&v.s, "abc"), 1);
  EXPECT_EQ(__xstrReserve(&v.s, 100), 1);
  EXPECT_EQ(v.s.head()->cap, 100);
  EXPECT_STREQ(v.s.c_str(), "abc");
  EXPECT_EQ(__xstrLen(v.s), 3);
  for (int i = 4; i < 100; ++i) EXPECT_EQ(v.s.data()[i], 0) << i;
  EXPECT_EQ(__xstrReserve(&v.s, 10), 1);  // never shrinks
  EXPECT_EQ(v.s.head()->cap, 100);
}

TEST(XStr, ReserveOnASharedStringMakesAPrivateCopyWithItsText) {
  Var a, b;
  ASSERT_EQ(__xstrSet(&a.s, "abc"), 1);
  ASSERT_EQ(__xstrShare(&b.s, a.s), 1);
  EXPECT_EQ(__xstrReserve(&b.s, 100), 1);
  EXPECT_NE(b.s, a.s);
  EXPECT_STREQ(b.s.c_str(), "abc");
  EXPECT_EQ(__xstrLen(b.s), 3);
  EXPECT_EQ(b.s.head()->cap, 100);
  EXPECT_EQ(b.s.head()->refs, 1);
  for (int i = 4; i < 100; ++i) EXPECT_EQ(b.s.data()[i], 0) << i;
  // The other holder keeps its string, one reference less.
  EXPECT_STREQ(a.s.c_str(), "abc");
  EXPECT_EQ(a.s.head()->refs, 1);
  // The copy is private: writing into it leaves the other alone.
  EXPECT_EQ(__xstrCatSz(b.s, "def"), 1);
  EXPECT_STREQ(a.s.c_str(), "abc");

  // Room enough: the shared string stays shared, text and all.
  ASSERT_EQ(__xstrShare(&b.s, a.s), 1);
  EXPECT_EQ(__xstrReserve(&b.s, 2), 1);
  EXPECT_EQ(b.s, a.s);
  EXPECT_STREQ(b.s.c_str(), "abc");
}

TEST(XStr, AVariableReleasesItsStringAndHandsItOn) {
  Var a;
  ASSERT_EQ(__xstrSet(&a.s, "abc"), 1);
  {
    Var b;
    ASSERT_EQ(__xstrShare(&b.s, a.s), 1);
    EXPECT_EQ(a.s.head()->refs, 2);
  }
  EXPECT_EQ(a.s.head()->refs, 1);
  Var moved(std::move(a));
  EXPECT_EQ(a.s, nullptr);
  EXPECT_STREQ(moved.s.c_str(), "abc");
  Var other(__xstrDup("xyz"));
  other = std::move(moved);
  EXPECT_STREQ(other.s.c_str(), "abc");
  EXPECT_EQ(other.s.head()->refs, 1);
  Var fixed(kOpen);  // a static string is held, never released
  EXPECT_EQ(fixed.s, kOpenStr);
}

TEST(XStr, SharedHoldersSeeInPlaceWritesUntilOneOutgrowsTheBlock) {
  Var a, b, c;
  ASSERT_EQ(__xstrSet(&a.s, "abcdef"), 1);
  EXPECT_EQ(__xstrShare(&b.s, a.s), 1);
  EXPECT_EQ(__xstrShare(&c.s, a.s), 1);
  EXPECT_EQ(a.s.head()->refs, 3);
  EXPECT_EQ(b.s, a.s);

  // Room enough: written in place, every holder sees it.
  EXPECT_EQ(__xstrAssign(&b.s, "xyz"), 1);
  EXPECT_EQ(b.s, a.s);
  EXPECT_STREQ(a.s.c_str(), "xyz");
  EXPECT_EQ(__xstrLen(c.s), 3);

  // Too small and shared: the writer gets its own copy, the others keep the old text.
  EXPECT_EQ(__xstrAssign(&b.s, "a longer text"), 1);
  EXPECT_NE(b.s, a.s);
  EXPECT_STREQ(b.s.c_str(), "a longer text");
  EXPECT_STREQ(a.s.c_str(), "xyz");
  EXPECT_EQ(a.s.head()->refs, 2);
  EXPECT_EQ(b.s.head()->refs, 1);

  // Release with count 3 leaves 2.
  EXPECT_EQ(__xstrShare(&b.s, a.s), 1);
  EXPECT_EQ(a.s.head()->refs, 3);
  __xstrClear(&b.s);
  EXPECT_EQ(a.s.head()->refs, 2);

  // Sharing a string into the variable that holds it keeps it alive.
  __xstrClear(&c.s);
  ASSERT_EQ(a.s.head()->refs, 1);
  EXPECT_EQ(__xstrShare(&a.s, a.s), 1);
  EXPECT_EQ(a.s.head()->refs, 1);
  EXPECT_STREQ(a.s.c_str(), "xyz");

  // Static strings are stored as they are; NULL empties the variable.
  EXPECT_EQ(__xstrShare(&b.s, kOpen), 1);
  EXPECT_EQ(b.s, XStr(kOpen));
  EXPECT_EQ(__xstrShare(&b.s, XStr()), 1);
  EXPECT_EQ(b.s, nullptr);
  EXPECT_EQ(__xstrShare(&b.s, static_cast<const char*>(nullptr)), 1);
}

TEST(XStr, InPlaceWriters) {
  Var d;
  ASSERT_EQ(__xstrReserve(&d.s, 8), 1);
  const Var held(__xstrDup("abc"));
  const XStr src = held.s;

  EXPECT_EQ(__xstrCopy(d.s, kOpen), 1);  // a static source's length is its character count
  EXPECT_STREQ(d.s.c_str(), "Open");
  EXPECT_EQ(__xstrLen(d.s), 4);
  EXPECT_EQ(__xstrCat(d.s, src), 1);
  EXPECT_STREQ(d.s.c_str(), "Openabc");
  EXPECT_EQ(__xstrLen(d.s), 7);
  EXPECT_EQ(__xstrCatSz(d.s, "!"), 0);  // would need 9 bytes of 8: refused, untouched
  EXPECT_STREQ(d.s.c_str(), "Openabc");
  EXPECT_EQ(__xstrCopy(d.s, src), 1);
  EXPECT_EQ(__xstrCatSz(d.s, "de"), 1);
  EXPECT_STREQ(d.s.c_str(), "abcde");
  EXPECT_EQ(__xstrLen(d.s), 5);
  EXPECT_EQ(__xstrCat(d.s, XStr()), 1);
  EXPECT_EQ(__xstrCatSz(d.s, nullptr), 1);
  EXPECT_EQ(__xstrLen(d.s), 5);

  EXPECT_EQ(__xstrSetBuf(d.s, "zz\0q", 4), 1);
  EXPECT_EQ(__xstrLen(d.s), 4);
  EXPECT_EQ(std::memcmp(d.s.c_str(), "zz\0q\0", 5), 0);
  EXPECT_EQ(__xstrSetBuf(d.s, "12345678", 8), 0);  // no room for the terminator

  // Writers refuse anything that is not a heap string.
  XStr ro = kOpen;
  EXPECT_EQ(__xstrCopy(ro, src), 0);
  EXPECT_EQ(__xstrCatSz(ro, "x"), 0);
  EXPECT_EQ(__xstrCopyN(XStr(), "x", 2), 0);
  EXPECT_STREQ(kOpen.text, "Open");
}

TEST(XStr, CopyNLengthIsWhatWasCopied) {
  struct Case {
    const char* text;
    size_t n;
    int ret;
    const char* want;
  };
  const Case cases[] = {
      {"hello", 3, 1, "he"}, {"hello", 6, 1, "hello"},       {"hello", 100, 1, "hello"},      {"hello", 1, 1, ""},
      {nullptr, 5, 1, ""},   {"0123456789", 100, 0, "keep"}, {"0123456789", 8, 1, "0123456"},
  };
  for (const auto& c : cases) {
    Var d;
    ASSERT_EQ(__xstrReserve(&d.s, 8), 1);
    ASSERT_EQ(__xstrAssign(&d.s, "keep"), 1);
    EXPECT_EQ(__xstrCopyN(d.s, c.text, c.n), c.ret) << c.n;
    EXPECT_STREQ(d.s.c_str(), c.want) << c.n;
    EXPECT_EQ(__xstrLen(d.s), static_cast<int32_t>(std::strlen(c.want))) << c.n;
  }
  Var d;
  ASSERT_EQ(__xstrAssign(&d.s, "keep"), 1);
  EXPECT_EQ(__xstrCopyN(d.s, "x", 0), 1);  // no room for a terminator: nothing written
  EXPECT_STREQ(d.s.c_str(), "keep");
}

}  // namespace
