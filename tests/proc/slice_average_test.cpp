// The statistics' sort: the radix sort of large sample sets against the library sort, over
// signs, zeros of both signs, infinities, subnormals and repeated values; the room a run takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "proc/slice/slice_stat.h"

namespace {

TEST(SliceSort, AgreesWithTheLibrarySort) {
  std::mt19937_64 rng(11);
  std::normal_distribution<double> wide(0.0, 1e6);
  std::uniform_int_distribution<int> pick(0, 9);
  const double specials[] = {0.0, -0.0, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), DBL_MIN / 8, -DBL_MIN / 8, DBL_MAX,
                             -DBL_MAX, 1.0, -1.0};
  SliceStatWork w;
  for (size_t n : {size_t(0), size_t(1), size_t(100), size_t(4095), size_t(4096), size_t(100000)}) {
    SCOPED_TRACE(n);
    std::vector<double> v(n);
    for (double& x : v) x = pick(rng) < 3 ? specials[pick(rng)] : wide(rng);
    std::vector<double> want = v;
    std::sort(want.begin(), want.end());
    __stat_Sort(v.data(), v.size(), &w);
    EXPECT_EQ(v, want);
    // The radix sort orders zeros by sign: -0.0 before +0.0.
    for (size_t i = 1; i < v.size(); ++i) {
      if (n >= 4096 && v[i - 1] == 0.0 && v[i] == 0.0) {
        EXPECT_FALSE(!std::signbit(v[i - 1]) && std::signbit(v[i])) << i;
      }
    }
  }
  // Values that differ only in their low bits, and all equal: no pass or every pass moves.
  std::vector<double> v(50000);
  for (size_t i = 0; i < v.size(); ++i) v[i] = 1000.0 + double((i * 7919) % 50000) * 1e-12;
  std::vector<double> want = v;
  std::sort(want.begin(), want.end());
  __stat_Sort(v.data(), v.size(), &w);
  EXPECT_EQ(v, want);
  std::vector<double> same(9000, 3.5);
  __stat_Sort(same.data(), same.size(), &w);
  EXPECT_EQ(same, std::vector<double>(9000, 3.5));
  __stat_WorkFree(&w);
}

// A source may hand over its whole image: a run needs room for the region's and the
// background's samples, not for the block (here far beyond the largest buffer).
TEST(SliceAverage, NeedsRoomForTheAreaOnly) {
  std::vector<double> row(200);
  for (size_t i = 0; i < row.size(); ++i) row[i] = double(i % 7);
  SliceSamples src;
  src.data = row.data();
  src.width = src.height = 1000000;
  src.stride = 1000000;
  const IRect region{10, 0, 60, 1}, bg{100, 0, 200, 1};
  SliceArea area;
  area.rects = &region;
  area.count = 1;
  area.bounds = region;
  area.background = &bg;
  area.backgroundCount = 1;
  SliceStatTask task;
  SliceStatValues v;
  SliceStatWork w;
  ASSERT_EQ(__stat_Average(&v, &w, &src, &area, &task), 3);
  EXPECT_EQ(v.count, 50u);
  EXPECT_EQ(v.bgValid, 1u);
  EXPECT_LE(w.sampleCap, 100u);
  __stat_WorkFree(&w);
}

}  // namespace
