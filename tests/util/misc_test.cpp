/*
 * Checks the small helpers of util/misc.h against known answers. The double sort is compared with
 * std::sort, the quadratic B-spline with hand-worked values, and the pointer-array lengths are
 * tested at and past their caps. The tag check is tried on live and unmapped memory.
 */
#include "util/misc.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

TEST(Misc, SortDoublesMatchesStdSort) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> any(-1e6, 1e6);
  std::uniform_int_distribution<int> few(0, 4);
  // Five shapes for each size: random, descending, all equal, few distinct values and alternating
  // signs; the fixed seed keeps runs repeatable.
  for (int n : {0, 1, 2, 3, 31, 32, 33, 34, 100, 1000, 5000}) {
    std::vector<std::vector<double>> inputs(5, std::vector<double>(n));
    for (int i = 0; i < n; ++i) {
      inputs[0][i] = any(rng);
      inputs[1][i] = n - i;           // descending
      inputs[2][i] = 4.25;            // all equal
      inputs[3][i] = few(rng);        // many duplicates
      inputs[4][i] = i % 2 ? i : -i;  // saw
    }
    for (auto& v : inputs) {
      std::vector<double> want = v;
      std::sort(want.begin(), want.end());
      __sortDoubles(v.data(), n);
      EXPECT_EQ(v, want) << "n=" << n;
    }
  }
}

TEST(Misc, SortDoublesStaysInsideWithNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> v(200);
  // Every seventh index from 0 is NaN: 0, 7, ..., 196, which makes 29 values; only their count is
  // checked, not where they end up.
  for (size_t i = 0; i < v.size(); ++i) v[i] = (i % 7 == 0) ? nan : static_cast<double>(200 - i);
  __sortDoubles(v.data(), static_cast<int>(v.size()));  // the sanitizers watch the bounds
  EXPECT_EQ(std::count_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), 29);
}

TEST(Misc, BsplineQuad4) {
  struct Case {
    float t, v0, v1, v2, v3, want;
  };
  // A lone 1 in v1 traces its own weight: 0.75 at t = 0 and 0.5 at t = ±0.5.
  const Case cases[] = {
      {0.0f, 0, 1, 0, 0, 0.75f}, {1.5f, 1, 2, 3, 4, 4.0f},  // the fourth value, exactly
      {7.0f, 1, 2, 3, 4, 4.0f},  {-0.5f, 0, 1, 0, 0, 0.5f},
      {0.5f, 0, 1, 0, 0, 0.5f},                              // continuous where the window steps
      {1.0f, 0, 0, 1, 0, 0.75f}, {0.25f, 3, 3, 3, 3, 3.0f},  // weights sum to one
      {-2.0f, 5, 1, 1, 1, 5.0f},  // left of the window: the first value, never a read before it
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(__bsplineQuad4(c.t, c.v0, c.v1, c.v2, c.v3), c.want) << c.t;
  // Linear data is reproduced between the middle control points.
  EXPECT_FLOAT_EQ(__bsplineQuad4(0.3f, 0, 1, 2, 3), 1.3f);
}

TEST(Misc, PointerArrayLengths) {
  int x;
  struct Case {
    int nonNull;
    int len;
    int len256;
  };
  // __ptrArrayLen counts entries before the first null up to a cap of 0x40000; __ptrArrayLen256
  // stops at 256, so 300 entries give 300 and 256.
  const Case cases[] = {{0, 0, 0},
                        {5, 5, 5},
                        {255, 255, 255},
                        {256, 256, 256},
                        {300, 300, 256},
                        {0x40000, 0x40000, 256},
                        {0x40001, 0x40000, 256}};
  for (const auto& c : cases) {
    // nonNull copies of &x, followed by one null terminator.
    std::vector<const void*> a(static_cast<size_t>(c.nonNull) + 1, &x);
    a.back() = nullptr;
    EXPECT_EQ(__ptrArrayLen(a.data()), c.len) << c.nonNull;
    EXPECT_EQ(__ptrArrayLen256(a.data()), c.len256) << c.nonNull;
  }
  EXPECT_EQ(__ptrArrayLen(nullptr), 0);
  EXPECT_EQ(__ptrArrayLen256(nullptr), 0);
}

TEST(Misc, TagIs) {
  struct Rec {
    char tag[4];
    int other;
  } rec{{'T', 'G', 'W', 'G'}, 1};
  EXPECT_EQ(__tagIs(&rec, __tagWord("TGWG")), 1);
  EXPECT_EQ(__tagIs(&rec, __tagWord("NIWG")), 0);
  EXPECT_EQ(__tagIs(nullptr, __tagWord("TGWG")), 0);
  // A record that can't be read answers 0 rather than faulting.
  const long page = sysconf(_SC_PAGESIZE);
  // One page is mapped, tagged and checked, then unmapped, so the same address can no longer be
  // read and the check must answer 0.
  void* gone = mmap(nullptr, static_cast<size_t>(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(gone, MAP_FAILED);
  std::memcpy(gone, "TGWG", 4);
  EXPECT_EQ(__tagIs(gone, __tagWord("TGWG")), 1);
  ASSERT_EQ(munmap(gone, static_cast<size_t>(page)), 0);
  EXPECT_EQ(__tagIs(gone, __tagWord("TGWG")), 0);
  // __tagWord puts the first character in the lowest byte: 'X' is 0x58 and 'W' is 0x57.
  static_assert(__tagWord("XSRW") == 0x57525358u);
}

}  // namespace
