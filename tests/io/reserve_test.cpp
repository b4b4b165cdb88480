// What an open reserves for its first picture, counted before any of it is reserved: the blocks
// of doubles (each at most 64 MiB), the bitmap and the textures.
#include <gtest/gtest.h>

#include <cstdint>

#include "io/reserve.h"
#include "util/block.h"

TEST(OpenReserve, APictureCountsItsBlocksBitmapAndTexturesWithEachBlockCapped) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  // Four blocks of doubles a sample (input, convertor twice, bitmap convertor), six bytes a
  // pixel of bitmap and eight of textures: 46 bytes a pixel while the blocks are below the cap.
  struct Case {
    int64_t w, h;
    int32_t channels;
    uint64_t want;
  };
  constexpr uint64_t kCapPixels = kBlockMaxBytes / 8;  // what one block of doubles holds
  const Case cases[] = {
      {4, 4, 1, 16 * 46},
      {1000, 1000, 1, 1000000ull * 46},
      // Three channels: the blocks take three doubles a pixel.
      {100, 100, 3, 10000ull * (4 * 24 + 14)},
      // Past one block: every block is capped, and the picture is what one block holds.
      {14000, 14000, 1, 4 * kBlockMaxBytes + kCapPixels * 14},
      {2897, 2897, 1, 4 * kBlockMaxBytes + kCapPixels * 14},
      {2896, 2896, 1, 2896ull * 2896 * 46},
      {1 << 30, 1 << 30, 1, 4 * kBlockMaxBytes + kCapPixels * 14},
      // Sizes below 1 count as 1.
      {0, -5, 0, 46},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ioOpenReserveBytes(c.w, c.h, c.channels), c.want) << c.w << " x " << c.h << " x " << c.channels;
  EXPECT_EQ(ioOpenReserveBytes(14000, 14000, 1) / kMiB, 368u);
}
