/*
 * Checks the work-buffer helpers. ImageBufferAlloc and BitmapBufferAlloc shape a CellDataBlock.
 * They return 2 when they reserve storage and 4 when the storage held is large enough and kept at
 * the same base. When refused, they return a negative value, zero width and height and log a line.
 * BitmapGlobalAlloc hands out zeroed memory that std::free releases, and __cellBlockFreeZero
 * clears both blocks of a pair. The value-snapping helpers are checked on named cases.
 */
#include "flow/workbuf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "support_log.h"

namespace {

// What a reservation says about the block it prepared.
struct Shape {
  // The shape fields a reservation must fill, compared by expectShape.
  uint32_t type, elemBytes, pitch, channels;
  int32_t width, height;
};
void expectShape(const CellDataBlock& b, const Shape& s, const char* what) {
  EXPECT_EQ(b.type, s.type) << what;
  EXPECT_EQ(b.elemBytes, s.elemBytes) << what;
  EXPECT_EQ(b.pitch, s.pitch) << what;
  EXPECT_EQ(b.channels, s.channels) << what;
  EXPECT_EQ(b.width, s.width) << what;
  EXPECT_EQ(b.height, s.height) << what;
}

TEST(WorkBuf, ImageBufferAlloc) {
  CellDataBlock b;
  b.type = 0x402000;  // kind bits survive, element bits are replaced
  b.ready = 1;
  // 10 by 4 doubles in one channel: 8 bytes each, pitch 10 × 8 = 80, and at least 80 × 4 = 320
  // bytes.
  ASSERT_EQ(ImageBufferAlloc(&b, 10, 4, 1), 2);
  EXPECT_EQ(b.ready, 0u);
  expectShape(b, {0x500000u, 8u, 80u, 1u, 10, 4}, "doubles");
  ASSERT_NE(b.data, nullptr);
  EXPECT_GE(b.capacity, 320u);
  std::memset(b.data, 0xab, 320);  // the whole block is writable

  void* before = b.base;
  // A smaller request fits in the 320 bytes already held, so the base is kept and 4 is returned.
  EXPECT_EQ(ImageBufferAlloc(&b, 3, 3, 1), 4);
  EXPECT_EQ(b.base, before);
  EXPECT_EQ(ImageBufferAlloc(&b, 0, 9, 1), 4);  // no samples

  // Three channels of 5 doubles give a pitch of 120 and need 480 bytes, more than is held, so
  // storage is reserved again.
  ASSERT_EQ(ImageBufferAlloc(&b, 5, 4, 3), 2);
  EXPECT_EQ(b.pitch, 120u);
  EXPECT_GE(b.capacity, 480u);
  // No channels counts as one: the block is never reserved empty and then written.
  ASSERT_GE(ImageBufferAlloc(&b, 7, 2, 0), 2);
  // 7 doubles in one channel: pitch 56 and 56 × 2 = 112 bytes.
  EXPECT_EQ(b.pitch, 56u);
  EXPECT_GE(b.capacity, 112u);

  zolktest::LogCapture log;
  const struct {
    int32_t w, h, ch;
  } refused[] = {{4096, 4096, 1}, {-1, 5, 1}, {5, -1, 1}, {0x7fffffff, 0x7fffffff, 1}, {1024, 1024, 9}};
  for (const auto& r : refused) {
    EXPECT_EQ(ImageBufferAlloc(&b, r.w, r.h, r.ch), -1) << r.w << "x" << r.h;
    EXPECT_EQ(b.width, 0);
    EXPECT_EQ(b.height, 0);
  }
  EXPECT_NE(log.text().find("@ Alloc(): large size"), std::string::npos);
  __BlockFreeClear(&b);
}

TEST(WorkBuf, BitmapBufferAlloc) {
  CellDataBlock b;
  const int32_t size[2] = {5, 3};
  // Flag 0 gives 1-byte samples in 3 channels, pitch 5 × 3 = 15 and 15 × 3 rows = 45 bytes; flag 1
  // doubles the sample size, giving pitch 30 and 90 bytes.
  ASSERT_EQ(BitmapBufferAlloc(&b, size, 0), 2);
  expectShape(b, {0x403200u, 1u, 15u, 3u, 5, 3}, "8-bit");
  EXPECT_EQ(b.rowSamples, 15u);
  EXPECT_EQ(b.capacity, 45u);
  ASSERT_EQ(BitmapBufferAlloc(&b, size, 1), 2);
  EXPECT_EQ(b.type, 0x405200u);
  EXPECT_EQ(b.elemBytes, 2u);
  EXPECT_EQ(b.pitch, 30u);
  EXPECT_EQ(b.capacity, 90u);
  const int32_t smaller[2] = {2, 2};
  void* before = b.base;
  // 2 by 2 fits in the 90 bytes held: 4 is returned, the base is kept and data points at it.
  EXPECT_EQ(BitmapBufferAlloc(&b, smaller, 0), 4);
  EXPECT_EQ(b.base, before);
  EXPECT_EQ(b.data, b.base);

  zolktest::LogCapture log;
  const int32_t huge[2] = {100000, 100000}, negative[2] = {-3, 4};
  // Too large and negative sizes both fail and log the message checked below.
  EXPECT_LT(BitmapBufferAlloc(&b, huge, 1), 0);
  EXPECT_EQ(b.width, 0);
  EXPECT_EQ(b.height, 0);
  EXPECT_LT(BitmapBufferAlloc(&b, negative, 0), 0);
  EXPECT_NE(log.text().find("Can't alloc memory for buff..."), std::string::npos);
  __BlockFreeClear(&b);
}

TEST(WorkBuf, BitmapGlobalAlloc) {
  // Rows padded to 4 bytes: width 5 gives rows of 16 bytes, 32 when wide.
  const int32_t size[2] = {5, 2};
  for (uint32_t wide : {0u, 1u}) {
    auto* p = static_cast<uint8_t*>(BitmapGlobalAlloc(size, wide));
    ASSERT_NE(p, nullptr);
    // Every byte of both padded rows must be zero.
    const size_t bytes = wide ? 64 : 32;
    for (size_t i = 0; i < bytes; ++i) EXPECT_EQ(p[i], 0) << i;
    std::free(p);
  }
  const int32_t bad[2] = {-1, 2};
  // A negative width gets no memory.
  EXPECT_EQ(BitmapGlobalAlloc(bad, 0), nullptr);
}

TEST(WorkBuf, CellBlockFree) {
  CellBlockPair pair;
  ASSERT_EQ(ImageBufferAlloc(&pair.block, 4, 4, 1), 2);
  ASSERT_EQ(ImageBufferAlloc(&pair.second, 4, 4, 1), 2);
  pair.block.fullW = 9;
  // Frees both blocks and zeroes the block's size fields, fullW included.
  __cellBlockFreeZero(&pair);
  EXPECT_EQ(pair.block.base, nullptr);
  EXPECT_EQ(pair.second.base, nullptr);
  EXPECT_EQ(pair.block.fullW, 0);
  EXPECT_EQ(pair.block.width, 0);
}

TEST(WorkBuf, ValueSnapDecimals) {
  struct Case {
    double in, out;
  };
  const Case cases[] = {
      {0.12345, 0.12345}, {2.5, 2.5}, {-0.12345, -0.1234}, {1e300, 1e300}, {0.0, 0.0},
  };
  for (const Case& c : cases) {
    double v = c.in;
    ValueSnapDecimals(&v);
    EXPECT_DOUBLE_EQ(v, c.out) << c.in;
  }
  double x = 0.1 + 0.2;  // 0.30000000000000004: the remainder is dropped
  ValueSnapDecimals(&x);
  EXPECT_EQ(x, 0.3);
  double a = 12.5;
  AngleNormalize(&a);
  EXPECT_EQ(a, 12.5);
  // NaN and the infinities pass through unchanged.
  for (double odd : {NAN, INFINITY, -INFINITY}) {
    double v = odd;
    ValueSnapDecimals(&v);
    EXPECT_TRUE(std::isnan(odd) ? std::isnan(v) : v == odd);
  }
  float f = -0.125f;
  // The float version snaps -0.125 to -0.12 but leaves 0.125 as it is.
  ValueSnapDecimalsF32(&f);
  EXPECT_FLOAT_EQ(f, -0.12f);
  float g = 0.125f;
  ValueSnapDecimalsF32(&g);
  EXPECT_EQ(g, 0.125f);
}

}  // namespace
