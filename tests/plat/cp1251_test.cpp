#include <gtest/gtest.h>

#include "support_run.h"

#include <cstdio>
#include <string>

#include "plat/cp1251.h"

namespace {

std::string runPeer() {
  return zolktest::runCapture(std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/plat/cp1251_peer.py");
}

// Python's codec is the oracle for every byte the code page defines, but the program's sigma.
TEST(PlatCp1251, MatchesPythonCodec) {
  const std::string out = runPeer();
  ASSERT_FALSE(out.empty());
  size_t pos = 0;
  for (int b = 0; b < 256; ++b) {
    const size_t sp = out.find(' ', pos);
    const unsigned want = std::stoul(out.substr(pos, sp - pos), nullptr, 16);
    pos = sp + 1;
    if (want == 0xFFFD) {
      EXPECT_EQ(b, 0x98);  // the one hole of the code page
      continue;
    }
    if (b == 0x88) {
      EXPECT_EQ(plat::cp1251ToUnicode(0x88), 0x03C3u) << "the sigma, not the euro sign";
      EXPECT_EQ(plat::unicodeToCp1251(want), -1) << "the euro sign has no byte";
      continue;
    }
    EXPECT_EQ(plat::cp1251ToUnicode(static_cast<uint8_t>(b)), want) << "byte " << b;
    EXPECT_EQ(plat::unicodeToCp1251(want), b) << "byte " << b;
  }
}

TEST(PlatCp1251, EveryByteRoundTrips) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(plat::utf8ToCp1251(plat::cp1251ToUtf8(all)), all);
}

TEST(PlatCp1251, Conversions) {
  struct Case {
    std::string cp, utf8;
  };
  const Case cases[] = {
      {"\xB0", "\xC2\xB0"},                        // degree sign
      {"25\xB0" "C", "25\xC2\xB0" "C"},
      {"\xCF\xF0\xE8\xE2\xE5\xF2", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},  // "Привет"
      {"\xA8\xB8", "\xD0\x81\xD1\x91"},            // Ё ё
      {"\x88\xB9", "\xCF\x83\xE2\x84\x96"},        // σ № (the statistics' sigma, the font's glyph)
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plat::cp1251ToUtf8(c.cp), c.utf8);
    EXPECT_EQ(plat::utf8ToCp1251(c.utf8), c.cp);
  }
}

TEST(PlatCp1251, UnmappedAndMalformedBecomeReplacement) {
  struct Case {
    std::string utf8, cp;
  };
  const Case cases[] = {
      {"\xE4\xB8\xAD", "?"},           // a CJK character
      {"\xF0\x9F\x98\x80x", "?x"},     // outside the BMP
      {"a\xC2", "a?"},                 // truncated sequence
      {"\xC0\xAF", "?"},               // an overlong slash is no slash
      {"\x80z", "?z"},                 // stray continuation byte
      {"\xED\xA0\x80", "?"},           // surrogate
      {"\xE2\x82x", "?x"},             // broken sequence keeps the next character
      {"\xE2\x82\xAC", "?"},           // the euro sign: its Windows-1251 byte is the sigma here
  };
  for (const auto& c : cases) EXPECT_EQ(plat::utf8ToCp1251(c.utf8), c.cp) << c.utf8;
  EXPECT_EQ(plat::utf8ToCp1251("\xE4\xB8\xAD", '_'), "_");
}

}  // namespace
