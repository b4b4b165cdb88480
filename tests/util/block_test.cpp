// The kernel's byte-swap macros before the block header: a file may include both, in either order.
#include <linux/swab.h>

#include "util/block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "support_log.h"

namespace {

uint8_t pattern(size_t i) { return static_cast<uint8_t>(i * 7 + 3); }

void fill(void* p, size_t n, size_t from = 0) {
  auto* b = static_cast<uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = pattern(from + i);
}

// Index of the first byte that differs from the pattern, or n.
size_t firstBad(const void* p, size_t n, size_t from = 0) {
  const auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i] != pattern(from + i)) return i;
  return n;
}

TEST(Block, DataAllocSizesAndResults) {
  zolktest::LogCapture cap;
  DataBlockSized b;
  b.elemSize = 8;
  b.channels = 1;
  EXPECT_EQ(__DataAlloc(&b, 0), kBlockReused);  // nothing asked: nothing made
  EXPECT_EQ(b.base, nullptr);

  // Exactly the limit is allowed and zero-filled.
  EXPECT_EQ(__DataAlloc(&b, 0x4000000 / 8), kBlockNew);
  ASSERT_NE(b.base, nullptr);
  EXPECT_EQ(b.data, b.base);
  EXPECT_GE(b.capacity, 0x4000000u);
  EXPECT_EQ(static_cast<uint8_t*>(b.base)[0x4000000 - 1], 0);

  // A smaller request reuses the block: data back to base, contents kept.
  void* base = b.base;
  static_cast<uint8_t*>(base)[5] = 42;
  b.data = static_cast<uint8_t*>(base) + 64;
  EXPECT_EQ(__DataAlloc(&b, 0), kBlockReused);
  EXPECT_EQ(b.data, static_cast<uint8_t*>(base) + 64);  // n = 0 leaves even data alone
  EXPECT_EQ(__DataAlloc(&b, 10), kBlockReused);
  EXPECT_EQ(b.base, base);
  EXPECT_EQ(b.data, base);
  EXPECT_EQ(static_cast<uint8_t*>(base)[5], 42);
  EXPECT_TRUE(cap.lines().empty());

  // One byte over the limit: refused with one report, the block stays.
  DataBlockSized one;
  one.elemSize = 1;
  one.channels = 1;
  EXPECT_EQ(__DataAlloc(&one, 0x4000001), kBlockTooLarge);
  EXPECT_EQ(one.base, nullptr);
  auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "@ __DataAlloc(): large size");

  // The extra factor multiplies the size: 8 MiB x 8 bytes x (1 + 1) is over the limit.
  b.extra = 1;
  EXPECT_EQ(__DataAlloc(&b, 0x4000000 / 8), kBlockTooLarge);
  EXPECT_EQ(b.base, base);
  b.extra = 0;
  __BlockFreeClear(&b);
}

TEST(Block, OverflowingSizesAreLargeNeverSmall) {
  struct Case {
    uint32_t n, elemSize, channels, extra;
    int reserve;  // __BlockReserve has no extra factor
  };
  // Each of these wraps to a small (or zero) 32-bit byte count.
  const Case cases[] = {
      {0x10000, 0x10000, 1, 0, kBlockTooLarge},
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, kBlockTooLarge},
      {0x400, 0x400, 0x400, 0, kBlockTooLarge},
      {1, 1, 1, 0xFFFFFFFF, kBlockNew},
      {0x8000000, 0x10, 0x10, 0xFFFFFFFF, kBlockTooLarge},
  };
  zolktest::LogCapture cap;
  for (const auto& c : cases) {
    DataBlockSized b;
    b.elemSize = c.elemSize;
    b.channels = c.channels;
    b.extra = c.extra;
    EXPECT_EQ(__DataAlloc(&b, c.n), kBlockTooLarge) << c.n;
    EXPECT_EQ(b.base, nullptr);
    EXPECT_EQ(__BlockReserve(&b, c.n), c.reserve) << c.n;
    __BlockFreeZero20(&b);
  }
  DataBlockE e;
  e.elemSize = 0x20000000;
  EXPECT_EQ(__BlockReserve8(&e, 1), kBlockTooLarge);  // 2^32 bytes
  EXPECT_EQ(e.base, nullptr);
  const auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 5u + 4u + 1u);
  EXPECT_EQ(lines[0], "@ __DataAlloc(): large size");
  EXPECT_EQ(lines[1], "@ Alloc(): large size");
  EXPECT_EQ(lines.back(), "@ Alloc(): large size");
}

TEST(Block, ReserveVariants) {
  DataBlockSized s;
  s.elemSize = 2;
  s.channels = 3;
  EXPECT_EQ(__BlockReserve(&s, 10), kBlockNew);  // 60 bytes, zero-filled
  EXPECT_GE(s.capacity, 60u);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(static_cast<uint8_t*>(s.base)[i], 0);
  EXPECT_EQ(__BlockReserve(&s, 5), kBlockReused);
  EXPECT_EQ(__BlockReserve(&s, 11), kBlockNew);
  __BlockFreeZero20(&s);

  DataBlockE e;
  e.elemSize = 4;
  EXPECT_EQ(__BlockReserve8(&e, 3), kBlockNew);  // 3 x 8 x 4
  EXPECT_GE(e.capacity, 96u);
  EXPECT_EQ(__BlockReserve8(&e, 3), kBlockReused);
  __BlockFreeZero20(&e);

  // Zero-filled and always a new block.
  DataBlock z;
  EXPECT_EQ(__BlockAllocZero(&z, 0), kBlockReused);
  EXPECT_EQ(z.base, nullptr);
  ASSERT_EQ(__BlockAllocZero(&z, 32), kBlockNew);
  std::memset(z.base, 0xAB, 32);
  ASSERT_EQ(__BlockAllocZero(&z, 16), kBlockNew);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<uint8_t*>(z.base)[i], 0);
  zolktest::LogCapture cap;
  EXPECT_EQ(__BlockAllocZero(&z, 0x4000001), kBlockTooLarge);
  EXPECT_EQ(cap.lines(), std::vector<std::string>{"@ Alloc(): large size"});
  __BlockFreeZero16(&z);
  EXPECT_EQ(z.base, nullptr);
  EXPECT_EQ(z.capacity, 0u);
}

TEST(Block, AllocEnsureAndOverLimit) {
  zolktest::LogCapture cap;
  DataBlock b;
  ASSERT_EQ(__BlockAlloc(&b, 100), 1);
  void* first = b.base;
  EXPECT_EQ(b.data, first);
  EXPECT_GE(b.capacity, 100u);
  EXPECT_EQ(__BlockAlloc(&b, 0x4000001), 0);  // refused: the old block stays
  EXPECT_EQ(b.base, first);
  EXPECT_EQ(b.data, first);

  b.data = static_cast<uint8_t*>(first) + 10;
  EXPECT_EQ(__BlockEnsure(&b, 50), 1);  // large enough: data back to base
  EXPECT_EQ(b.base, first);
  EXPECT_EQ(b.data, first);
  EXPECT_EQ(__BlockEnsure(&b, 0x4000001), 0);
  EXPECT_EQ(b.base, first);
  ASSERT_EQ(__BlockEnsure(&b, 1000), 1);  // replaced, zero-filled
  EXPECT_GE(b.capacity, 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(static_cast<uint8_t*>(b.data)[i], 0) << i;
  EXPECT_EQ(cap.lines(), (std::vector<std::string>{"@ Alloc(): large size", "@ Alloc(): large size"}));
  __BlockFreeClear(&b);
}

TEST(Block, GrowKeepsWhatIsInUse) {
  // Count 0: nothing to keep, behaves as a plain allocation.
  DataBlockE e;
  e.elemSize = 4;
  ASSERT_EQ(__BlockGrow(&e, 64, 2), 1);
  EXPECT_EQ(e.data, e.base);
  EXPECT_GE(e.capacity, 64u);
  // Around the threshold of the non-temporal copy, with odd sizes: every byte arrives.
  for (uint32_t count : {275455u, 275456u, 275457u, 13u}) {
    DataBlockE g;
    g.elemSize = 1;
    ASSERT_EQ(__BlockAlloc(&g, count), 1);
    fill(g.data, count);
    g.count = count;
    ASSERT_EQ(__BlockGrow(&g, count + 1000, 1), 1);
    EXPECT_EQ(firstBad(g.data, count), count) << count;
    __BlockFreeZero20(&g);
  }
  // A grow that is smaller than what is in use keeps what fits.
  e.count = 16;  // 16 x 2 x 4 = 128 bytes claimed, only 64 in the block
  fill(e.base, 64);
  ASSERT_EQ(__BlockGrow(&e, 32, 2), 1);
  EXPECT_EQ(firstBad(e.data, 32), 32u);
  // ...and never reads past the old block when the count claims more than it holds.
  ASSERT_EQ(__BlockGrow(&e, 256, 2), 1);
  EXPECT_EQ(firstBad(e.data, 32), 32u);
  __BlockFreeZero20(&e);
}

TEST(Block, GrowMaskKeepsDataAndMask) {
  DataBlockMask m;
  m.elemSize = 8;
  ASSERT_EQ(__BlockGrowMask(&m, 900, 4), 1);
  // An empty record is laid out for a width of 4: 900 / 33 = 27 elements.
  EXPECT_EQ(m.mask, static_cast<uint8_t*>(m.base) + 27 * 32);
  m.count = 27;
  fill(m.data, 27 * 32);
  fill(m.mask, 27, 5000);
  ASSERT_EQ(__BlockGrowMask(&m, 2000, 4), 1);  // 60 elements
  EXPECT_EQ(m.data, m.base);
  EXPECT_EQ(m.mask, static_cast<uint8_t*>(m.base) + 60 * 32);
  EXPECT_EQ(firstBad(m.data, 27 * 32), 27u * 32);
  EXPECT_EQ(firstBad(m.mask, 27, 5000), 27u);
  zolktest::LogCapture cap;
  void* base = m.base;
  EXPECT_EQ(__BlockGrowMask(&m, 0x4000001, 4), 0);
  EXPECT_EQ(m.base, base);
  EXPECT_EQ(cap.lines().size(), 1u);
  __BlockFreeZero24(&m);
  EXPECT_EQ(m.mask, nullptr);
  EXPECT_EQ(m.elemSize, 0u);
}

TEST(Block, Grow3KeepsEveryArea) {
  DataBlock3 t;
  t.elemSize = 4;
  ASSERT_EQ(__BlockGrow3(&t, 400, 2), 1);  // unit 8: 400 / (16 + 4) = 20 elements
  auto* base = static_cast<uint8_t*>(t.base);
  EXPECT_EQ(t.area2, base + 160);
  EXPECT_EQ(t.area3, base + 320);
  t.count = 20;
  fill(t.data, 160, 0);
  fill(t.area2, 160, 1000);
  fill(t.area3, 80, 2000);
  ASSERT_EQ(__BlockGrow3(&t, 1000, 2), 1);  // 50 elements
  base = static_cast<uint8_t*>(t.base);
  EXPECT_EQ(t.data, base);
  EXPECT_EQ(t.area2, base + 400);
  EXPECT_EQ(t.area3, base + 800);
  EXPECT_EQ(firstBad(t.data, 160, 0), 160u);
  EXPECT_EQ(firstBad(t.area2, 160, 1000), 160u);
  EXPECT_EQ(firstBad(t.area3, 80, 2000), 80u);
  // A unit too large for any element: no element fits, nothing is copied, nothing overflows.
  t.elemSize = 0xFFFFFFFF;
  ASSERT_EQ(__BlockGrow3(&t, 64, 0xFFFFFFFF), 1);
  EXPECT_EQ(t.area2, t.base);
  __BlockFreeZero28(&t);
  EXPECT_EQ(t.area3, nullptr);
}

TEST(Block, FreeFamilyKeepsWhatItShould) {
  DataBlock b;
  ASSERT_EQ(__BlockAlloc(&b, 10), 1);
  b.count = 7;
  __BlockFreeClear(&b);
  EXPECT_EQ(b.count, 7u);
  EXPECT_EQ(b.base, nullptr);
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.capacity, 0u);

  ASSERT_EQ(__BlockAlloc(&b, 10), 1);
  void* data = b.data;
  __BlockFreeBase(&b);
  EXPECT_EQ(b.count, 7u);
  EXPECT_EQ(b.data, data);  // left for the owner to reset
  EXPECT_EQ(b.base, nullptr);
  EXPECT_EQ(b.capacity, 0u);
  __BlockFree(&b);  // no base: nothing

  DataBlockE e;
  e.elemSize = 3;
  e.count = 2;
  ASSERT_EQ(__BlockAlloc(&e, 10), 1);
  __BlockFreeZero20(&e);
  EXPECT_EQ(e.elemSize, 0u);
  EXPECT_EQ(e.count, 0u);
}

TEST(Block, CopiesMoveEveryByte) {
  const size_t sizes[] = {0, 1, 7, 8, 63, 64, 65, 1000, 275455, 275456, 275461};
  std::vector<uint8_t> src(275461 + 32), dst(275461 + 64);
  fill(src.data(), src.size());
  for (size_t n : sizes) {
    for (size_t off : {0, 1, 5, 15}) {
      for (int nt = 0; nt < 2; ++nt) {
        std::fill(dst.begin(), dst.end(), 0xEE);
        if (nt)
          __BlockCopyNT(dst.data() + off, src.data() + 3, n);
        else
          __BlockCopy(dst.data() + off, src.data() + 3, n);
        ASSERT_EQ(firstBad(dst.data() + off, n, 3), n) << n << " " << off << " " << nt;
        ASSERT_EQ(dst[off + n], 0xEE) << n;  // nothing written past the count
        if (off) {
          ASSERT_EQ(dst[off - 1], 0xEE) << n;
        }
      }
    }
  }
}

TEST(Block, Swab16) {
  uint8_t six[] = {1, 2, 3, 4, 5, 6};
  __BlockSwap16(six, 6);
  EXPECT_EQ(std::vector<uint8_t>(six, six + 6), (std::vector<uint8_t>{2, 1, 4, 3, 6, 5}));
  uint8_t seven[] = {1, 2, 3, 4, 5, 6, 7};
  __BlockSwap16(seven, 7);
  EXPECT_EQ(std::vector<uint8_t>(seven, seven + 7), (std::vector<uint8_t>{2, 1, 4, 3, 6, 5, 7}));
  uint8_t one[] = {9, 8};
  __BlockSwap16(one, 1);
  EXPECT_EQ(one[0], 9);
  __BlockSwap16(nullptr, 4);
}

TEST(Block, SinCosExactAtQuarterTurns) {
  struct Case {
    double deg, s, c;
  };
  const Case cases[] = {{0, 0, 1}, {180, 0, -1}, {-180, 0, -1}, {90, 1, 0}, {-270, 1, 0}, {-90, -1, 0}, {270, -1, 0}};
  for (const auto& k : cases) {
    double s = 7, c = 7;
    __sincosExact(&s, &c, k.deg);
    EXPECT_EQ(s, k.s) << k.deg;  // exact, not merely near
    EXPECT_EQ(c, k.c) << k.deg;
  }
  double s, c;
  __sincosExact(&s, &c, 30);
  EXPECT_EQ(s, std::sin(30 * 0.017453292519943295));
  EXPECT_EQ(c, std::cos(30 * 0.017453292519943295));
  __sincosExact(&s, &c, 360);  // only the listed angles are exact
  EXPECT_NE(s, 0.0);
}

// A destination of `count` elements of `per` doubles over a zero-filled block with `extra`.
struct Dest {
  DataBlockSized b;
  Dest(uint32_t per, uint32_t count, uint32_t extra = 0) {
    b.elemSize = per;
    b.extra = extra;
    EXPECT_EQ(__BlockAllocZero(&b, uint64_t{count} * per * 8 * (1 + extra)), kBlockNew);
    b.count = count;
    for (uint32_t i = 0; i < count * per * (1 + extra); ++i) at(i) = 99;
  }
  ~Dest() { __BlockFreeZero16(&b); }
  double& at(size_t i) { return static_cast<double*>(b.data)[i]; }
};

TEST(Block, DataCopyScaledStridesAndPairs) {
  const double in[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  auto f = [](double x) { return (x - 1) * 2; };
  struct Case {
    uint32_t perDst, perSrc;
    bool complex;
    std::vector<double> want;  // two destination elements
  };
  const Case cases[] = {
      {1, 1, false, {f(1), f(2)}},
      {1, 1, true, {f(1), f(3)}},
      {1, 2, false, {f(1), f(3)}},
      {1, 2, true, {f(1), f(5)}},
      {2, 1, false, {f(1), 0, f(2), 0}},
      {2, 1, true, {f(1), f(2), f(3), f(4)}},
      {2, 2, false, {f(1), f(2), f(3), f(4)}},
      {2, 2, true, {f(1), f(4), f(5), f(8)}},
      {3, 1, false, {99, 99, 99, 99, 99, 99}},  // other element sizes do nothing
  };
  for (const auto& k : cases) {
    Dest d(k.perDst, 2);
    DataSeries src;
    src.count = src.count2 = 2;
    src.data = in;
    src.perElem = k.perSrc;
    src.type = kDtFloat64 | (k.complex ? kDtComplex : 0);
    __DataCopyScaled(&d.b, &src, 1.0, 2.0);
    for (size_t i = 0; i < k.want.size(); ++i)
      EXPECT_EQ(d.at(i), k.want[i]) << k.perDst << "/" << k.perSrc << "/" << k.complex << " at " << i;
  }
}

TEST(Block, DataCopyScaledClearsRowsAndNonFinite) {
  const double big = std::numeric_limits<double>::max();
  const double in[3] = {big, std::nan(""), 3};
  DataSeries src;
  src.count = src.count2 = 3;
  src.data = in;
  src.perElem = 1;
  src.type = kDtFloat64;
  {
    // Overflow to infinity and not-a-number both become 0.0.
    Dest d(1, 3);
    __DataCopyScaled(&d.b, &src, 0.0, 2.0);
    EXPECT_EQ(d.at(0), 0.0);
    EXPECT_EQ(d.at(1), 0.0);
    EXPECT_EQ(d.at(2), 6.0);
  }
  {
    // Rows beyond the source are cleared, a row being (1 + extra) elements wide.
    src.count = src.count2 = 1;
    Dest d(1, 4, 1);  // 4 elements, a block of 8 doubles
    __DataCopyScaled(&d.b, &src, 0.0, 0.5);
    const double want[8] = {big * 0.5, 0, 0, 0, 0, 0, 0, 99};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d.at(i), want[i]) << i;
  }
}

TEST(Block, AlignedAllocAlignsAndRealloc) {
  for (size_t align : {0, 1, 2, 4, 8, 16, 32, 64, 4096}) {
    void* p = __alignedAlloc(100, align);
    ASSERT_NE(p, nullptr);
    const size_t want = align < 4 ? 4 : align;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % want, 0u) << align;
    std::memset(p, 1, 100);  // the whole size is usable
    __alignedFree(p);
  }
  EXPECT_EQ(__alignedAlloc(16, 24), nullptr);  // not a power of two
  __alignedFree(nullptr);

  auto* z = static_cast<uint8_t*>(__alignedRealloc(nullptr, 64, 32));
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(z) % 32, 0u);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(z[i], 0);
  fill(z, 64);
  auto* g = static_cast<uint8_t*>(__alignedRealloc(z, 200, 32));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(firstBad(g, 64), 64u);
  for (int i = 64; i < 200; ++i) ASSERT_EQ(g[i], 0) << i;
  auto* s = static_cast<uint8_t*>(__alignedRealloc(g, 10, 64));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % 64, 0u);
  EXPECT_EQ(firstBad(s, 10), 10u);
  // A block that cannot be had leaves the old one valid.
  EXPECT_EQ(__alignedRealloc(s, SIZE_MAX - 8, 32), nullptr);
  EXPECT_EQ(firstBad(s, 10), 10u);
  __alignedFree(s);
}

}  // namespace
