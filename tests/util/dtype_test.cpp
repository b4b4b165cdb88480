/*
 * Table-driven checks of the data-type code helpers: element size, merging a requested type into
 * an existing code, the type and kind names, the text width and digit count used for printing, and
 * top-bit extraction. The codes are raw hexadecimal bit combinations, so each case pins the result
 * for one exact combination.
 */
#include <gtest/gtest.h>

#include <string>

#include "util/dtype.h"

namespace {

TEST(Dtype, ElemSize) {
  const std::pair<DataTypeCode, uint32_t> cases[] = {
      {0x5000, 2}, {0x100800, 8}, {0, 0},      {0x2000, 1},  {0x8000, 3},   {0x10000, 3},
      {0x20000, 4}, {0x40000, 4}, {0x80000, 8}, {0x300000, 8}, {0x200000, 16}};
  // A zero code gives size 0. The hex manipulator prints the failing code in hexadecimal in the
  // message.
  for (auto [code, size] : cases) EXPECT_EQ(__dtypeElemSize(code), size) << std::hex << code;
}

TEST(Dtype, Merge) {
  struct Case {
    DataTypeCode code, mask, value, want;
  };
  // The request is a mask and a value. The cases with a zero mask show what the merge does on its
  // own, e.g. 0x8400000 becomes 0x500000 and 0x2800 becomes 0x2000.
  const Case cases[] = {
      {0x3000, 0x1000, 0, 0x2000},           // unsigned cleared
      {0x40000, 0x1000, 0, 0x40000},         // floats are never unsigned
      {0x2000, 0x1fe000, 0x140000, 0x100000},  // the highest requested type wins
      {0x8400000, 0, 0, 0x500000},           // spectral kind dropped, default type
      {0x100000, 0, 0, 0x100000},            // nothing asked
      {0x2800, 0, 0, 0x2000},                // bytes are never swapped
      {0x8100000, 0x1fe000, 0x100000, 0x8100000},  // spectrum kept with 64-bit floats
      {0x4000, 0x4000, 0x4000, 0x4000},       // asked type already present
      {0x4000, 0x1800, 0x1800, 0x5800},       // unsigned and swapped taken from the request
      {0x401000, 0x1fe000, 0x40000, 0x440000},  // new float type drops unsigned
  };
  for (const auto& c : cases) {
    DataTypeCode code = c.code;
    DtypeRequest req{c.mask, c.value};
    // __dtypeMerge edits the code in place through the pointer, so each case copies it first.
    __dtypeMerge(&code, &req);
    EXPECT_EQ(code, c.want) << std::hex << c.code << " " << c.mask << " " << c.value;
  }
}

TEST(Dtype, Names) {
  // buf is reused across cases without being cleared. The last type case, 0x400000, must therefore
  // overwrite the previous "32Bits IEEE-754" with an empty string.
  char buf[kDtypeNameSize];
  struct Case {
    DataTypeCode code;
    int bits;
    const char* want;
  };
  const Case cases[] = {{0x2000, 8, "8Bits  intenger"},
                        {0x5000, 16, "16Bits unsigned"},
                        {0x40000, 32, "32Bits IEEE-754"},
                        {0x400000, 8, ""}};
  for (const Case& c : cases) {
    __dtypeName(c.code, c.bits, buf);
    EXPECT_STREQ(buf, c.want) << std::hex << c.code;
  }

  // 0x100000 has no kind name and must yield an empty string even though the buffer held a name
  // before.
  const std::pair<DataTypeCode, const char*> kinds[] = {
      {0x600000, "PIXELCOMPLEX"}, {0x400000, "PIXEL"},       {0x2400000, "SPECTROGRAM"},
      {0x4800000, "CURVEWAVE"},   {0x8000000, "SPECTR"},     {0x100000, ""},
      {0x21200000, "VERTEXTFURIE"}};
  for (auto [code, name] : kinds) {
    __dtypeKindName(code, buf);
    EXPECT_STREQ(buf, name) << std::hex << code;
  }
}

TEST(Dtype, TextWidth) {
  struct Case {
    DataTypeCode code;
    int flag, width, digits;
  };
  // Width and digit count come from one call. A flag of 1 changes the 0x40000 result from 24/20 to
  // 18/8. Every code except 0x100000 and 0x40000 gives a negative digit count, and a zero code
  // gives 20/-20.
  const Case cases[] = {{0x100000, 0, 24, 20}, {0x40000, 0, 24, 20}, {0x40000, 1, 18, 8},  {0x3000, 0, 3, -3},
                        {0x2000, 0, 4, -3},    {0x5000, 0, 5, -5},   {0x4000, 0, 6, -5},   {0x8000, 0, 7, -7},
                        {0x10000, 0, 8, -8},   {0x21000, 0, 10, -10}, {0x20000, 0, 11, -10}, {0x81000, 0, 20, -20},
                        {0x80000, 0, 20, -19}, {0, 0, 20, -20}};
  for (const auto& c : cases) {
    // digits is an out-parameter. Starting it at 0 makes a case that leaves it untouched fail.
    int digits = 0;
    EXPECT_EQ(__dtypeTextWidth(c.code, &digits, c.flag), c.width) << std::hex << c.code;
    EXPECT_EQ(digits, c.digits) << std::hex << c.code;
  }
}

TEST(Dtype, TopBit) {
  // The highest set type bit is kept: 0x140000 gives 0x100000 and 0x6000 gives 0x4000, while
  // 0x1800 has no such bit and gives 0.
  EXPECT_EQ(__dtypeTopBit(0x140000), 0x100000u);
  EXPECT_EQ(__dtypeTopBit(0x6000), 0x4000u);
  EXPECT_EQ(__dtypeTopBit(0x1800), 0u);
}

}  // namespace
