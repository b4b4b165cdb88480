// The descriptor builder, the declared range and the size fitting of raw data.
#include <gtest/gtest.h>

#include <cstdlib>

#include "io/datafit.h"
#include "io/desc.h"
#include "io/formats/fits.h"
#include "io/settings.h"

namespace {

// A raw data header over `bytes` bytes, optionally with keys.
FrmDataDesc fill(int64_t bytes, RawKeys* keys = nullptr, DataTypeCode type = 0) {
  FitsHeader h;
  __frm_FitsHeaderInit(&h, kKindRaw);
  h.channels = h.layers = h.frames = 0;
  h.hduStart = 0;
  h.endOffset = bytes;
  h.type = type;
  FrmDataDesc d{};
  d.keys = keys;
  __frm_DescFill(&d, &h);
  return d;
}

}  // namespace

TEST(Desc, DefaultsAndDeclaredRange) {
  // No type and no bits: 16-bit signed, the type flag clear.
  FrmDataDesc d = fill(200);
  EXPECT_EQ(d.core.type & kDtElemFullMask, kDtInt16);
  EXPECT_EQ(d.core.bits, 16);
  EXPECT_FALSE(d.setFlags & kSetType);
  EXPECT_EQ(d.kind, 1);

  struct Range {
    DataTypeCode type;
    int bits;
    double min, max, wantMin, wantMax;
  };
  const Range cases[] = {
      {kDtInt8 | kDtUnsigned, 8, 0, 0, 0, 255},   {kDtInt8, 8, 0, 0, 0, 127},
      {kDtFloat32, 32, 0, 0, 0, 1},               {kDtInt16 | kDtUnsigned, 16, -5, -5, 0, 65535},
      {kDtInt16, 16, -5, 10, 0, 10},              {kDtFloat64, 64, 0, 0, 0, 1},
      {kDtInt64, 64, 0, 0, 0, 9.223372036854776e18}, {kDtInt32, 32, -9, -20, 0, 0},
  };
  for (const Range& c : cases) {
    FrmDataDesc r{};
    r.core.type = c.type;
    r.core.bits = c.bits;
    r.declMin = c.min;
    r.declMax = c.max;
    __frm_DescMaxValue(&r);
    EXPECT_EQ(r.declMin, c.wantMin) << c.type;
    EXPECT_EQ(r.declMax, c.wantMax) << c.type;
  }
}

TEST(Desc, CardsAndAxes) {
  HdrCardList l{};
  __hdr_CardAppend(&l, "SIMPLE", "T", nullptr);
  __hdr_CardAppend(&l, "NAXIS1", "12", "width");
  ASSERT_NE(__hdr_Find(&l, "naxis1"), nullptr);
  EXPECT_STREQ(__hdr_Find(&l, "naxis1")->value.c_str(), "12");
  EXPECT_EQ(__hdr_Find(&l, "NAXIS2"), nullptr);
  __hdr_ListFree(&l);
  EXPECT_EQ(l.head, nullptr);

  // NAXIS = 3 with NAXIS3 = 0: SIZEZ stays 1 without its flag.
  FitsHeader h;
  __frm_FitsHeaderInit(&h, kKindFits);
  int32_t axes[3] = {4, 5, 0};
  h.axes = axes;
  h.axisCount = 3;
  FrmDataDesc d{};
  __frm_FitsSizeFromHeader(&h, &d);
  EXPECT_EQ(d.core.sizeX, 4);
  EXPECT_EQ(d.core.sizeY, 5);
  EXPECT_EQ(d.core.sizeZ, 1);
  EXPECT_FALSE(d.setFlags & kSetSizeZ);
}

TEST(DataFit, RawSizesFromLength) {
  struct Case {
    int64_t bytes;
    int x, y, frames;
  };
  const Case cases[] = {
      {131072, 256, 256, 1},  // 16-bit, no keys
      {20, 3, 3, 1},          // 10 elements: floor(sqrt(10)) = 3, 9 <= 10
      {2, 1, 1, 1},
      {1, 0, 0, 1},           // not one element
  };
  for (const Case& c : cases) {
    FrmDataDesc d = fill(c.bytes);
    EXPECT_EQ(d.core.sizeX, c.x) << c.bytes;
    if (c.x) {
      EXPECT_EQ(d.core.sizeY, c.y) << c.bytes;
    }
    EXPECT_EQ(d.core.frames, c.frames) << c.bytes;
  }
}

TEST(DataFit, KeyedSizesAndTypeGuess) {
  // SIZEX=100 SIZEY=100 on 5000 16-bit elements: both scaled by sqrt(0.5).
  RawKeys* k = __rawkeys_Alloc();
  k->sizeX = k->sizeY = 100;
  k->flags = kSetSizeX | kSetSizeY | kSetType;
  k->type = kDtInt16;
  k->bits = 16;
  FrmDataDesc d = fill(10000, k);
  EXPECT_EQ(d.core.sizeX, 70);
  EXPECT_EQ(d.core.sizeY, 70);
  __rawkeys_Free(d.keys);

  struct Guess {
    int bytesPerElem;
    int ieeeExclude;
    DataTypeCode want;
  };
  const Guess guesses[] = {
      {8, 0, kDtFloat64}, {8, 1, kDtInt64}, {4, 0, kDtFloat32}, {4, 1, kDtFloat32},
  };
  for (const Guess& g : guesses) {
    g_ioSettings.ieeeExclude = g.ieeeExclude;
    RawKeys* kk = __rawkeys_Alloc();
    kk->sizeX = 20;
    kk->sizeY = 10;
    kk->flags = kSetSizeX | kSetSizeY;
    FrmDataDesc e = fill(20 * 10 * g.bytesPerElem, kk);
    EXPECT_EQ(e.core.type & kDtElemMask, g.want) << g.bytesPerElem << " " << g.ieeeExclude;
    EXPECT_EQ(e.core.sizeX, 20);
    EXPECT_EQ(e.core.sizeY, 10);
    __rawkeys_Free(e.keys);
  }
  __io_SettingsDefaults();
}

TEST(DataFit, BlocksAndFitChecks) {
  FrmDescCore c{};
  c.sizeX = c.sizeY = 256;
  c.sizeZ = c.channels = c.layers = 1;
  c.bits = 16;
  EXPECT_EQ(__streamfile_BlockCount(&c, 393216), 3);
  c.blockGap = 100;
  EXPECT_EQ(__streamfile_BlockCount(&c, 393216), 2);
  EXPECT_EQ(__streamfile_BlockOffset(&c, 1), 131072 + 100);
  // Layers count in the block for both the count and the offsets.
  c.blockGap = 0;
  c.layers = 2;
  EXPECT_EQ(__streamfile_DataSize(&c), 262144u);
  EXPECT_EQ(__streamfile_BlockCount(&c, 3 * 262144), 3);
  EXPECT_EQ(__streamfile_BlockOffset(&c, 2), 2 * 262144);

  // No divisor is ever zero: a fixed width of 0 and an empty count degrade gracefully.
  FrmSizes s{0, 0, 0};
  __DataFitCheck(0, &s, kSetSizes);
  EXPECT_GE(s.x, 0);
  FrmSizes t{7, 0, 3};
  __DataFitCheck(20, &t, kSetSizeX);
  EXPECT_EQ(t.x, 7);
  EXPECT_EQ(t.y, 2);  // 20 / (7 * 3) = 0 with depth 3, so depth 1: 20 / 7
  EXPECT_EQ(t.z, 1);
}
