#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dconv/support_simd.h"
#include "proc/convolve/convolver.h"
#include "support_log.h"
#include "util/block.h"

namespace {

// The selection is shared by all instances: tests start from the first kernel.
void select(ConvLocal* local, const char* name) {
  while (__convolver_prev(local, 3)) {
  }
  while (std::strcmp(__convolver_kernel_current()->name, name) != 0) ASSERT_EQ(__convolver_next(local, 3), 1) << name;
}

struct Local {
  ConvProcessFn process = nullptr;
  ConvLocal* p;
  Local() : p(__convolver_local_new(&process)) {}
  ~Local() { __convolver_local_free(p); }
};

TEST(Convolver, TableAndStepping) {
  const char* names[] = {"gauss",     "Blur+",     "Blur",          "Blur2+",       "Blur2B",     "Blur3+",
                         "Blur3B",    "Blur3C",    "Blur4C",        "Contrast5+",   "Contrast5-", "Contrast",
                         "ContrastB", "ContrastC", "Edge#",         "Edge-",        "Edge8",      "Embos",
                         "Embos+",    "Embos-",    "Embos oil 3/-", "Embos oil 2/-"};
  ASSERT_EQ(kConvKernelCount, 22);
  for (int k = 0; k < 22; ++k) EXPECT_STREQ(kConvKernels[k].name, names[k]);
  EXPECT_EQ(__convolver_global_init(), 1);
  Local l;
  ASSERT_NE(l.p, nullptr);
  EXPECT_EQ(l.process, __convolver_process);
  EXPECT_STREQ(__convolver_entry_get(l.p), "Convolver");

  select(l.p, "gauss");
  EXPECT_EQ(__convolver_prev(l.p, 3), 0);
  EXPECT_STREQ(__convolver_group_current()->name, "Smooth [Mean]");
  for (int k = 1; k < 22; ++k) {
    ASSERT_EQ(__convolver_next(l.p, 3), 1);
    EXPECT_STREQ(__convolver_kernel_current()->name, names[k]);
    EXPECT_EQ(l.p->kernel, __convolver_kernel_current());
  }
  EXPECT_STREQ(__convolver_group_current()->name, "Edge");
  EXPECT_EQ(__convolver_next(l.p, 3), 0);
  EXPECT_STREQ(__convolver_kernel_current()->name, "Embos oil 2/-");

  select(l.p, "Blur4C");
  ASSERT_EQ(__convolver_next(l.p, 3), 1);
  EXPECT_STREQ(__convolver_kernel_current()->name, "Contrast5+");
  EXPECT_STREQ(__convolver_group_current()->name, "Contrast");
  ASSERT_EQ(__convolver_prev(l.p, 3), 1);
  EXPECT_STREQ(__convolver_kernel_current()->name, "Blur4C");

  // The selection is shared: a second instance sees it.
  Local other;
  EXPECT_STREQ(other.p->kernel->name, "Blur4C");
}

TEST(Convolver, Preparation) {
  Local l;
  struct Case {
    const char* name;
    double coef[9];
  };
  const Case cases[] = {
      {"Blur+", {0, 0.2, 0, 0.2, 0.2, 0.2, 0, 0.2, 0}},
      {"Blur4C", {1 / 16.0, 2 / 16.0, 1 / 16.0, 2 / 16.0, 4 / 16.0, 2 / 16.0, 1 / 16.0, 2 / 16.0, 1 / 16.0}},
      {"Edge-", {5, 0, 5, 0, -20, 0, 5, 0, 5}},
      {"Contrast", {-1, -1, -1, -1, 9, -1, -1, -1, -1}},
      {"ContrastB", {0.2, -0.2, 0.2, -0.2, 1.0, -0.2, 0.2, -0.2, 0.2}},
      {"gauss", {0.0927229, 0.119059, 0.0927229, 0.119059, 0.152874, 0.119059, 0.0927229, 0.119059, 0.0927229}},
  };
  for (const Case& c : cases) {
    select(l.p, c.name);
    EXPECT_EQ(l.p->fn, __convolver_apply3) << c.name;
    for (int k = 0; k < 9; ++k) EXPECT_EQ(l.p->coef[k], c.coef[k]) << c.name << " " << k;
  }
  select(l.p, "Blur");
  EXPECT_EQ(l.p->fn, __convolver_mean3);
  // Only size 3 has functions.
  EXPECT_EQ(__convolver_kernel_apply(&kConvMethods[0], l.p, 5), -2);
  EXPECT_EQ(__convolver_kernel_apply(&kConvMethods[0], l.p, 3), 0);
  EXPECT_EQ(__convolver_kernel_default(&l.process, l.p, 7, 3), 0);  // clamped to method 0, unchanged
  ConvProcessFn other = nullptr;
  EXPECT_EQ(__convolver_kernel_default(&other, l.p, 0, 3), 1);
  EXPECT_EQ(other, __convolver_process);
}

// A source that records the request it was asked for and delivers the image clipped to it.
struct Source {
  std::vector<double> img;
  int32_t W = 0, H = 0;
  CellAreaRequest asked{};
  CellDataBlock blk;
  std::vector<double> buf;
  static CellDataBlock* pull(void* user, CellAreaRequest* r) {
    auto* s = static_cast<Source*>(user);
    s->asked = *r;
    const int32_t x0 = std::max(r->x, 0), y0 = std::max(r->y, 0);
    const int32_t x1 = std::min(r->x + r->width, s->W), y1 = std::min(r->y + r->height, s->H);
    const int32_t w = std::max(x1 - x0, 0), h = std::max(y1 - y0, 0);
    s->buf.assign(static_cast<size_t>(w) * h, 0.0);
    for (int32_t j = 0; j < h; ++j)
      std::memcpy(&s->buf[static_cast<size_t>(j) * w], &s->img[static_cast<size_t>(y0 + j) * s->W + x0],
                  sizeof(double) * w);
    s->blk = CellDataBlock{};
    s->blk.data = s->buf.data();
    s->blk.x0 = x0, s->blk.y0 = y0, s->blk.fullW = w, s->blk.fullH = h;
    return &s->blk;
  }
};

TEST(Convolver, Process) {
  Local l;
  select(l.p, "Edge8");
  Source s;
  s.W = 9, s.H = 7;
  for (int k = 0; k < 63; ++k) s.img.push_back(std::sin(k * 0.7) * 10.0);
  s.img[30] = NAN;
  CellDataBlock dst;
  ConvStageArgs a;
  a.io = {&dst, Source::pull, &s};
  a.local = l.p;

  // At the origin the request is widened only to the right and bottom.
  CellAreaRequest at0{0, 0, 0, 0, 5, 4, 0};
  ASSERT_EQ(__convolver_process(&a, &at0), 0);
  EXPECT_EQ(s.asked.x, 0);
  EXPECT_EQ(s.asked.width, 6);
  EXPECT_EQ(s.asked.height, 5);
  EXPECT_EQ(at0.width, 5);  // the caller's request is left as it was
  EXPECT_EQ(dst.fullW, 6);
  EXPECT_EQ(dst.fullH, 5);
  EXPECT_EQ(dst.ready, 1u);

  CellAreaRequest mid{3, 2, 3, 2, 4, 3, 0};
  ASSERT_EQ(__convolver_process(&a, &mid), 0);
  EXPECT_EQ(s.asked.x, 2);
  EXPECT_EQ(s.asked.y, 1);
  EXPECT_EQ(s.asked.placeX, 2);
  EXPECT_EQ(s.asked.width, 6);
  EXPECT_EQ(s.asked.height, 5);
  ASSERT_EQ(dst.fullW, 6);
  ASSERT_EQ(dst.fullH, 5);
  EXPECT_EQ(dst.x0, 2);
  EXPECT_EQ(dst.y0, 1);
  EXPECT_EQ(dst.request.width, 6);
  EXPECT_EQ(dst.invalidFlag, 0u);
  const auto* d = static_cast<const double*>(dst.data);
  for (int j = 0; j < 5; ++j) {
    for (int i = 0; i < 6; ++i) {
      const int sx = 2 + i, sy = 1 + j;
      double want;
      if (i == 0 || j == 0 || i == 5 || j == 4) {
        want = s.img[sy * 9 + sx];  // border: the source sample
      } else {
        want = 0.0;
        for (int n = 0; n < 9; ++n) want += s.img[(sy + n / 3 - 1) * 9 + sx + n % 3 - 1] * l.p->coef[n];
      }
      const double got = d[j * 6 + i];
      EXPECT_TRUE(got == want || (std::isnan(got) && std::isnan(want))) << i << "," << j;
    }
  }

  // Blocks of fewer than three rows or columns are copied.
  CellAreaRequest thin{4, 6, 4, 6, 3, 1, 0};
  ASSERT_EQ(__convolver_process(&a, &thin), 0);
  ASSERT_EQ(dst.fullW, 5);
  ASSERT_EQ(dst.fullH, 2);  // cut by the image's last row
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 5; ++i) EXPECT_EQ(static_cast<double*>(dst.data)[j * 5 + i], s.img[(5 + j) * 9 + 3 + i]);

  // Failures: no input, input that misses the origin, a block too large to reserve.
  ConvStageArgs none = a;
  none.io.chainRun = [](void*, CellAreaRequest*) -> CellDataBlock* { return nullptr; };
  CellAreaRequest r{1, 1, 1, 1, 3, 3, 0};
  EXPECT_EQ(__convolver_process(&none, &r), -2);
  static CellDataBlock later;
  later = CellDataBlock{};
  later.x0 = 50;
  later.fullW = later.fullH = 1;
  ConvStageArgs miss = a;
  miss.io.chainRun = [](void*, CellAreaRequest*) { return &later; };
  EXPECT_EQ(__convolver_process(&miss, &r), -1);
  zolktest::LogCapture log;
  // (The block claims more samples than it holds; nothing is read when the reservation fails.)
  static double few[4];
  static CellDataBlock big;
  big = CellDataBlock{};
  big.data = few;
  big.fullW = 4096, big.fullH = 3000;
  ConvStageArgs large = a;
  large.io.chainRun = [](void*, CellAreaRequest*) { return &big; };
  CellAreaRequest all{0, 0, 0, 0, 4096, 3000, 0};
  EXPECT_EQ(__convolver_process(&large, &all), -7);
  EXPECT_NE(log.text().find("large size"), std::string::npos);
  __BlockFreeClear(&dst);
}

// A request too wide for 32 bits after widening is cut at the top of the range (a request can
// only grow here, so the lower limit never applies).
TEST(Convolver, WideningSaturates) {
  Local l;
  select(l.p, "Edge8");
  static CellAreaRequest asked;
  CellDataBlock dst;
  ConvStageArgs a;
  a.io = {&dst, [](void*, CellAreaRequest* r) -> CellDataBlock* { return asked = *r, nullptr; }, nullptr};
  a.local = l.p;
  CellAreaRequest wide{3, 2, 3, 2, INT32_MAX - 1, INT32_MAX, 0};
  EXPECT_EQ(__convolver_process(&a, &wide), -2);
  EXPECT_EQ(asked.x, 2);
  EXPECT_EQ(asked.width, INT32_MAX);
  EXPECT_EQ(asked.height, INT32_MAX);
}

// Every vector level on the same data: each kernel gives the nine-term sums in row order bit
// for bit (not-a-number where a product is one), in blocks small and large enough to be
// written past the caches, with non-finite samples in some rows and none in others.
class ConvolveLevels : public zolktest::SimdLevels {};
ZOLK_SIMD_LEVEL_SUITE(ConvolveLevels);

TEST_P(ConvolveLevels, EveryKernelGivesTheNineTermSums) {
  Local l;
  for (const auto& [W, H] : {std::pair<int32_t, int32_t>{37, 29}, {1100, 1000}}) {
    std::vector<double> img(static_cast<size_t>(W) * H);
    std::mt19937_64 rng(W);
    std::uniform_real_distribution<double> d(-10.0, 10.0);
    for (double& v : img) v = d(rng);
    const double specials[] = {NAN, INFINITY, -INFINITY, 1e300, -0.0};
    for (int k = 0; k < 5; ++k) img[static_cast<size_t>(3 + 5 * k) * W + 7 * k + 2] = specials[k];
    std::vector<double> got(img.size()), want(img.size());
    while (__convolver_prev(l.p, 3)) {
    }
    for (int kernel = 0; kernel < kConvKernelCount; ++kernel, __convolver_next(l.p, 3)) {
      const bool mean = l.p->fn == __convolver_mean3;
      const double* k = l.p->coef;
      l.p->fn(img.data(), got.data(), W, H, W, l.p);
      for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
          double v = img[static_cast<size_t>(y) * W + x];
          if (x > 0 && y > 0 && x < W - 1 && y < H - 1) {
            v = 0.0;
            for (int n = 0; n < 9; ++n) {
              const double p = img[static_cast<size_t>(y + n / 3 - 1) * W + x + n % 3 - 1];
              v += mean ? p : p * k[n];
            }
            if (mean) v *= 0.1111111111111111;
          }
          want[static_cast<size_t>(y) * W + x] = v;
        }
      }
      size_t bad = 0;
      for (size_t i = 0; i < got.size(); ++i)
        if (std::memcmp(&got[i], &want[i], 8) != 0 && !(std::isnan(got[i]) && std::isnan(want[i]))) ++bad;
      EXPECT_EQ(bad, 0u) << __convolver_kernel_current()->name << " " << W << "x" << H;
    }
  }
}

}  // namespace
