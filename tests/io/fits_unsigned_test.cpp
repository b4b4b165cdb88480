// Unsigned integers in FITS: the signed type of BITPIX with BZERO = 2^(BITPIX-1) and BSCALE 1
// (signed bytes: BZERO = -128). Such an image is marked as the unsigned (signed) type for
// certain, its default display range is that type's range from 0, and its values are the
// physical ones. Any other BZERO or BSCALE leaves no mark and the stored type's range.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "io/formats/fits.h"
#include "support_io.h"
#include "util/dtype.h"

using namespace iotest;

namespace {

std::string card(const char* key, const std::string& value) {
  std::string c = key;
  c.resize(8, ' ');
  return c + "= " + std::string(20 > value.size() ? 20 - value.size() : 0, ' ') + value;
}

// A 3 x 1 image of the stored big-endian values (each `bytes` wide), padded to a block.
std::string image(int bitpix, const std::string& bzero, const std::string& bscale, const std::vector<int64_t>& stored) {
  const int bytes = (bitpix < 0 ? -bitpix : bitpix) / 8;
  std::string data;
  for (int64_t v : stored)
    for (int b = bytes - 1; b >= 0; --b) data += static_cast<char>((static_cast<uint64_t>(v) >> (8 * b)) & 0xFF);
  data.resize((data.size() + 2879) / 2880 * 2880, '\0');
  return fitsFile({"SIMPLE  =                    T", card("BITPIX", std::to_string(bitpix)), card("NAXIS", "2"),
                   card("NAXIS1", std::to_string(stored.size())), card("NAXIS2", "1"), card("BSCALE", bscale),
                   card("BZERO", bzero)},
                  0) +
         data;
}

}  // namespace

TEST(FitsUnsigned, TheSignFlipOffsetMarksTheTypeAndGivesItsRange) {
  struct Case {
    const char* what;
    int bitpix;
    const char* bzero;
    const char* bscale;
    std::vector<int64_t> stored;
    DataTypeCode type;           // element type and signedness of the stored values
    DataTypeCode mark;           // the type the values are marked as (0: no mark)
    double low, high;            // the default display range
    std::vector<double> values;  // physical values
  };
  constexpr DataTypeCode kU16 = kDtInt16 | kDtUnsigned, kU32 = kDtInt32 | kDtUnsigned, kU8 = kDtInt8 | kDtUnsigned;
  const Case cases[] = {
      {"u16", 16, "32768", "1", {-32768, 0, 32767}, kDtInt16, kU16, 0, 65535, {0, 32768, 65535}},
      {"u16 written as a real", 16, "3.2768E4", "1.0", {-32768, 1, 32767}, kDtInt16, kU16, 0, 65535, {0, 32769, 65535}},
      {"u32", 32, "2147483648", "1", {-2147483648LL, 0, 2147483647}, kDtInt32, kU32, 0, 4294967295.0,
       {0, 2147483648.0, 4294967295.0}},
      {"s8", 8, "-128", "1", {0, 128, 255}, kU8, kDtInt8, 0, 127, {-128, 0, 127}},
      // Not the sign-flip offset: no mark, the stored type's range, scaled as the cards say.
      {"16-bit, BZERO 32767", 16, "32767", "1", {-32768, 0, 32767}, kDtInt16, 0, 0, 32767, {-1, 32767, 65534}},
      {"16-bit, BZERO 32768 and BSCALE 2", 16, "32768", "2", {-1, 0, 1}, kDtInt16, 0, 0, 32767, {32766, 32768, 32770}},
      {"16-bit, BZERO -32768", 16, "-32768", "1", {0, 1, 2}, kDtInt16, 0, 0, 32767, {-32768, -32767, -32766}},
      {"bytes, BZERO 128", 8, "128", "1", {0, 1, 255}, kU8, 0, 0, 255, {128, 129, 383}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Opened o;
    open(writeFile("unsigned" + std::to_string(n++) + ".fits", image(c.bitpix, c.bzero, c.bscale, c.stored)), o,
         "FITS");
    ASSERT_EQ(o.result, 2);
    ASSERT_EQ(o.sets.size(), 1u);
    const FrmDataDesc& d = o.sets[0].desc;
    EXPECT_EQ(d.core.type & (kDtElemMask | kDtUnsigned), c.type);
    EXPECT_EQ(d.verdict & (kDtElemMask | kDtUnsigned), c.mark);
    EXPECT_EQ(d.verdictProb, c.mark ? 100 : 0);
    EXPECT_EQ(d.declMin, c.low);
    EXPECT_EQ(d.declMax, c.high);
    EXPECT_EQ(values(o.sets[0]), c.values);
  }
}
