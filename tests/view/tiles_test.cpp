// How an image is cut into power-of-two textures of at most nine tiles.
#include <gtest/gtest.h>

#include "view/imagegeom.h"

namespace {

// Holds the texture set after layout, the count __drawTileLayout returns and its mask of tiles
// that had to be remade.
struct Layout {
  ImageTexSet set;
  int laid = 0;
  uint32_t remake = 0;
};

Layout layOut(int32_t w, int32_t h, int32_t limit, ImageTexSet set = {}) {
  Layout r;
  r.set = set;
  const TileAxis ax = __drawTileAxis(w, limit), ay = __drawTileAxis(h, limit);
  // The tile count is capped at kTexTilesMax: 4096 x 4096 at limit 1024 needs 4 x 4 = 16, and nine
  // are laid.
  r.laid = __drawTileLayout(&r.set, w, h, ax.side, ay.side, std::min(ax.count * ay.count, kTexTilesMax), &r.remake);
  return r;
}

TEST(Tiles, SidesAndCounts) {
  struct Case {
    int32_t w, h, limit;
    int tiles;
    int32_t side0W, side0H;
    float s0, t0;
  };
  // For 640 x 480 the sides round up to 1024 x 512, so s = 640/1024 = 0.625 and t = 480/512 =
  // 0.9375; 3000 x 100 at limit 1024 needs three 1024-wide tiles of height 128.
  const Case cases[] = {
      {640, 480, 2048, 1, 1024, 512, 0.625f, 0.9375f},
      {3000, 100, 1024, 3, 1024, 128, 1.0f, 100.0f / 128.0f},
      {3072, 16, 1024, 3, 1024, 16, 1.0f, 1.0f},
      {1024, 1024, 1024, 1, 1024, 1024, 1.0f, 1.0f},
      {1, 1, 1024, 1, 1, 1, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    const Layout r = layOut(c.w, c.h, c.limit);
    EXPECT_EQ(r.laid, c.tiles) << c.w << "x" << c.h;
    EXPECT_EQ(r.set.tiles[0].allocW, c.side0W) << c.w;
    EXPECT_EQ(r.set.tiles[0].allocH, c.side0H) << c.w;
    EXPECT_EQ(r.set.tiles[0].s, c.s0) << c.w;
    EXPECT_EQ(r.set.tiles[0].t, c.t0) << c.w;
  }
}

TEST(Tiles, TheLastTileOfARowTakesTheRest) {
  const Layout r = layOut(3000, 100, 1024);
  ASSERT_EQ(r.laid, 3);
  const ImageTexTile& last = r.set.tiles[2];
  EXPECT_EQ(last.x, 2048);
  // Two full tiles end at column 2048, leaving 3000 - 2048 = 952 columns in a 1024-wide
  // allocation.
  EXPECT_EQ(last.width, 952);
  EXPECT_EQ(last.allocW, 1024);
  EXPECT_FLOAT_EQ(last.s, 952.0f / 1024.0f);
  // Every column of the image belongs to exactly one tile.
  int covered = 0;
  for (int i = 0; i < r.laid; ++i) covered += r.set.tiles[i].width;
  EXPECT_EQ(covered, 3000);
}

TEST(Tiles, SixteenNeededNineLaidInRows) {
  const Layout r = layOut(4096, 4096, 1024);
  ASSERT_EQ(r.laid, 9);
  // Four tiles a row; the ninth opens the third row.
  const int32_t want[9][2] = {{0, 0}, {1024, 0}, {2048, 0}, {3072, 0}, {0, 1024},
                              {1024, 1024}, {2048, 1024}, {3072, 1024}, {0, 2048}};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(r.set.tiles[i].x, want[i][0]) << i;
    EXPECT_EQ(r.set.tiles[i].y, want[i][1]) << i;
  }
}

TEST(Tiles, ASmallerImageKeepsTheLargerStorage) {
  const Layout big = layOut(3000, 3000, 1024);
  // A first layout makes all nine tiles: bits 0 to 8 set.
  EXPECT_EQ(big.remake, (1u << 9) - 1);
  // The larger set is passed back in as the previous storage, so its 1024 x 1024 tile is reused
  // with nothing remade.
  const Layout small = layOut(300, 200, 1024, big.set);
  ASSERT_EQ(small.laid, 1);
  EXPECT_EQ(small.remake, 0u);
  EXPECT_EQ(small.set.tiles[0].allocW, 1024);
  EXPECT_EQ(small.set.tiles[0].allocH, 1024);
  EXPECT_FLOAT_EQ(small.set.tiles[0].s, 300.0f / 1024.0f);
  // A tile that must grow is made again.
  const Layout wide = layOut(2000, 100, 4096, small.set);
  EXPECT_EQ(wide.remake, 1u);
  EXPECT_EQ(wide.set.tiles[0].allocW, 2048);
}

TEST(Tiles, PowersOfTwo) {
  // 0 gives 1, an exact power of two stays, and one past it doubles: 1025 gives 2048.
  const int32_t cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {640, 1024}, {1024, 1024}, {1025, 2048}};
  for (const auto& c : cases) EXPECT_EQ(__drawPow2Above(c[0]), c[1]) << c[0];
}

}  // namespace
