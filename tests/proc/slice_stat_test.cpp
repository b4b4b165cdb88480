/*
 * Tests the slice statistics routine, which reads a strided block of doubles and a region made of
 * rectangles, with optional background rectangles. `__stat_Average` fills a `SliceStatValues` and
 * a `SliceStatWork` output buffer, and `__stat_FormatLine` turns each of the `kStatLines` values
 * into the text shown for it. A hand-worked golden block fixes every line and the histogram. Other
 * cases check the text rules, degenerate areas, NaN, infinite and excluded samples, the
 * extended-precision switch, rectangles that reach past the block, and agreement with two Python
 * peers. Each run's work buffer is released with `__stat_WorkFree`, either directly or through
 * `StatRun`'s destructor.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "proc/slice/slice_stat.h"
#include "support_run.h"
#include "support_tmpdir.h"

namespace {

// Formats every stat line into a 64-byte buffer in order, so element i is the text of line i. The
// tests compare these strings rather than raw fields, so the formatting rules are checked as well.
std::vector<std::string> lines(const SliceStatValues& v) {
  std::vector<std::string> out;
  char text[64];
  for (uint32_t i = 0; i < kStatLines; ++i) {
    __stat_FormatLine(&v, i, text, sizeof text);
    out.push_back(text);
  }
  return out;
}

// The golden example, worked by hand.
//   block 4 x 3:      0  2  0  2      background: row 0 -> {0, 2, 0, 2}
//                     7  1  4  7      region: x 1..2, y 1..2 -> {1, 4, 6, 11}
//                     7  6 11  7
// Background: mean 1, s1 = (8 - 4) / 3 > 0, window [1 - 2sd, 1 + 4sd] keeps all four; level 1,
//   sigma f(4) * sqrt(4/3) = 1.0854 * 1.1547005 = 1.253311947; threshold 1 + 2 * 1.2533 = 3.51.
// Moments: n 4, flux 22, mean 5.5, median 5, range 10; deviations -4.5 -1.5 0.5 5.5 give
//   m2 13.25, m3 18, m4 332.5625; sum of squares 53, dispersion 53/3 = 17.66666667,
//   sigma f(4) * sqrt(53/3) = 4.562124351; skew 18 / 13.25^1.5 = 0.3732060605;
//   kurt 332.5625 / 13.25^2 - 3 = -1.105731577 (|kurt| >= 1: no Gauss probability).
// Histogram, rule 2: h = 10 * sqrt(1/4) = 5, integer part 5; 10 < 4 * 5, width min(5, 2) = 2;
//   6 bins with upper edges 3 5 7 9 11 13 -> 1 1 1 0 0 1; mode bin 0, mode 2.
// FWHM: level (1 + 11) / 2 = 6, two samples reach it: 2 * sqrt(2 / pi) = 1.60.
// Centroid above 3.5066: weights 4-L at (1,0), 6-L at (0,1), 11-L at (1,1) of the box at (1,1):
//   mx 0.76209, my 0.95292, Xcen 1.76, Ycen 1.95, sigmas sqrt(m(1-m)) 0.43 and 0.21,
//   XY (11-L)/W - mx*my = -0.01, skews m(1-m)(1-2m)/sigma^3 = -1.23 and -4.28.
TEST(SliceStat, GoldenExample) {
  // The block is row-major with stride equal to width, and row 0 is the background row. Rectangles
  // read as left, top, right, bottom, with right and bottom exclusive, so region {1,1,3,3} picks 1
  // 4 from row 1 and 6 11 from row 2, as the worked example needs.
  const std::vector<double> block{0, 2, 0, 2, 7, 1, 4, 7, 7, 6, 11, 7};
  SliceSamples src;
  src.data = block.data();
  src.width = 4;
  src.height = 3;
  src.stride = 4;
  // Here bounds equals the single rectangle. With several rectangles the caller supplies their
  // union, as `AgreesWithNumpy` builds it.
  const IRect region{1, 1, 3, 3}, bg{0, 0, 4, 1};
  SliceArea area;
  area.rects = &region;
  area.count = 1;
  area.bounds = region;
  area.background = &bg;
  area.backgroundCount = 1;
  SliceStatTask task;
  SliceStatValues v;
  SliceStatWork work;
  // A run that finds samples returns 3 in every test here. An area with no usable sample returns 1
  // instead.
  ASSERT_EQ(__stat_Average(&v, &work, &src, &area, &task), 3);
  // The 25 strings follow the label order, Count through GausPrb. Moment lines show ten
  // significant digits and centroid lines two decimals. GausPrb is "-" because |kurt| is at least
  // 1.
  const std::vector<std::string> want{
      "4",     "2",    "22",          "11",   "1",    "10",   "5",          "2",  "5.5",
      "3.51",  "4.562124351", "17.66666667", "0.3732060605", "-1.105731577", "1.76", "1.95", "0.43",
      "0.21",  "-0.01", "-1.23",      "-4.28", "1.60", "1",    "1.253311947", "-"};
  EXPECT_EQ(lines(v), want);
  // With the histogram on, the work buffer holds the bin counts. From min 1 in steps of 2 the bins
  // are [1,3) [3,5) [5,7) [7,9) [9,11) [11,13), so 1, 4, 6 and 11 fall in bins 0, 1, 2 and 5.
  ASSERT_EQ(work.outCount, 6u);
  EXPECT_EQ(std::vector<double>(work.out, work.out + 6), (std::vector<double>{1, 1, 1, 0, 0, 1}));
  EXPECT_EQ(v.bins, 6u);
  // box[0] is the left column 1 that the worked centroid offsets are measured from, and box[3]
  // equals 2, the number of region rows.
  EXPECT_EQ(v.box[0], 1);
  EXPECT_EQ(v.box[3], 2);
  // Releases the buffer that `__stat_Average` allocated. The other tests leave this to `StatRun`'s
  // destructor.
  __stat_WorkFree(&work);
}

// The descriptor's 25 lines match the 25 strings that `lines()` produces, and its format is the
// five-decimal one.
TEST(SliceStat, LabelsAndDescriptor) {
  EXPECT_STREQ(kStatLabels[0], "Count:");
  EXPECT_STREQ(kStatLabels[9], "FonThrsh:");
  EXPECT_STREQ(kStatLabels[10], "RMS | \x88 :");
  EXPECT_STREQ(kStatLabels[16], "X \x88 :");
  EXPECT_STREQ(kStatLabels[18], "XY \x88 :");
  EXPECT_STREQ(kStatLabels[23], "Fon \x88 :");
  EXPECT_STREQ(kStatLabels[24], "GausPrb:");
  EXPECT_EQ(kSliceStatDesc.lines, 25u);
  EXPECT_STREQ(kSliceStatDesc.titleFull, "Statistic [by full data]");
  EXPECT_STREQ(kSliceStatDesc.titleHist, "Statistic [by histogram]");
  EXPECT_STREQ(kSliceStatDesc.palette, "[paret none]");
  EXPECT_STREQ(kSliceStatDesc.format, "%.5f");
}

// Exercises `__stat_FormatLine` alone on a zero-initialised value set, with only the fields under
// test changed.
TEST(SliceStat, TextRules) {
  SliceStatValues v{};
  // `kStatNotComputed` makes the Skew and Kurt lines, indices 12 and 13, read "-".
  v.skewness = v.kurtosis = kStatNotComputed;
  v.threshold = 1e20;        // "%.2f" gives 24 characters: cut to 17
  // Near the smallest doubles the flux prints in exponent form. "-1.234567891e-300" is 17
  // characters, the same length the threshold is cut to.
  v.flux = -1.234567891e-300;
  v.xcen = -0.5;             // below 0: the centroid lines read "-"
  v.ycen = 3;
  v.gaussProb = 57;
  // With `bgValid` 0, the Fon and Fon sigma lines, indices 22 and 23, read "-", whatever the
  // background fields hold.
  v.bgValid = 0;
  auto l = lines(v);
  EXPECT_EQ(l[9], "10000000000000000");
  EXPECT_EQ(l[2], "-1.234567891e-300");
  EXPECT_EQ(l[12], "-");
  EXPECT_EQ(l[13], "-");
  for (int i = 14; i <= 20; ++i) EXPECT_EQ(l[i], "-") << i;
  EXPECT_EQ(l[22], "-");
  EXPECT_EQ(l[23], "-");
  EXPECT_EQ(l[24], "Ok (57%)");
  // A NaN xcen also blanks the centroid lines. An xcen of 0 is still shown, and Ycen then prints
  // ycen 1 as "1.00".
  v.xcen = NAN;
  v.ycen = 1;
  EXPECT_EQ(lines(v)[15], "-");
  v.xcen = 0;
  EXPECT_EQ(lines(v)[15], "1.00");
  // The largest `uint32_t` prints in full, as an unsigned number.
  v.count = 4294967295u;
  EXPECT_EQ(lines(v)[0], "4294967295");
}

// Holds one run's output: zero-initialised values, the work buffer (freed when the object leaves
// scope) and the return code of `__stat_Average`.
struct StatRun {
  SliceStatValues v{};
  SliceStatWork w;
  int result = 0;
  ~StatRun() { __stat_WorkFree(&w); }
};

// Wraps a row-major block into `SliceSamples` with stride equal to width and height = size /
// width. It builds a one-rectangle area, adds one background rectangle only when one is passed,
// then runs the statistics into r. The exclusion switch and value pass straight through.
void runOn(StatRun& r, const std::vector<double>& block, uint32_t width, const IRect& rect, const SliceStatTask& task,
           uint32_t exclude = 0, double excludeValue = kStatExcluded, const IRect* background = nullptr) {
  SliceSamples src;
  src.data = block.data();
  src.width = width;
  src.height = static_cast<uint32_t>(block.size() / width);
  src.stride = width;
  src.exclude = exclude;
  src.excludeValue = excludeValue;
  SliceArea area;
  area.rects = &rect;
  area.count = 1;
  area.bounds = rect;
  area.background = background;
  area.backgroundCount = background ? 1 : 0;
  r.result = __stat_Average(&r.v, &r.w, &src, &area, &task);
}

TEST(SliceStat, EdgeCases) {
  SliceStatTask task;
  {
    StatRun r;  // one sample
    // A 2 x 2 block {3 5 / 7 9}, of which rect {1,0,2,1} takes only the 5.
    runOn(r, {3, 5, 7, 9}, 2, IRect{1, 0, 2, 1}, task);
    ASSERT_EQ(r.result, 3);
    auto l = lines(r.v);
    EXPECT_EQ(l[0], "1");
    EXPECT_EQ(l[6], "5");
    EXPECT_EQ(l[8], "5");
    EXPECT_EQ(l[9], "4.00");  // min - 1
    // One sample has no skewness or kurtosis.
    EXPECT_EQ(l[12], "-");
    EXPECT_EQ(l[13], "-");
    // The histogram is one bin holding the single sample.
    ASSERT_EQ(r.w.outCount, 1u);
    EXPECT_EQ(r.w.out[0], 1);
  }
  {
    StatRun r;  // a constant area: one output sample holding n, centroid at the box centre
    // Rect {1,1,5,4} covers 4 columns by 3 rows, which is 12 samples. With zero range the centroid
    // is the box centre, 1 + 4/2 = 3 and 1 + 3/2 = 2.5, and the threshold is the value minus 1, as
    // with one sample.
    runOn(r, std::vector<double>(30, 2.5), 6, IRect{1, 1, 5, 4}, task);
    ASSERT_EQ(r.result, 3);
    EXPECT_EQ(r.v.count, 12u);
    EXPECT_EQ(r.v.interval, 1.0);
    ASSERT_EQ(r.w.outCount, 1u);
    EXPECT_EQ(r.w.out[0], 12);
    EXPECT_EQ(r.v.xcen, 3.0);
    EXPECT_EQ(r.v.ycen, 2.5);
    EXPECT_EQ(r.v.threshold, 1.5);
  }
  {
    StatRun r;  // rule 4, factor 2: 1000 samples over a range of 10 -> h = 1.28 -> 1 -> interval 1
    std::vector<double> b(1000);
    // 1000 evenly spaced samples from 0 to 10. At interval 1 the range of 10 spans 11 bins.
    for (int i = 0; i < 1000; ++i) b[i] = 10.0 * i / 999;
    SliceStatTask t;
    t.rule = 4;
    t.factor = 2;
    runOn(r, b, 100, IRect{0, 0, 100, 10}, t);
    ASSERT_EQ(r.result, 3);
    EXPECT_EQ(r.v.interval, 1.0);
    EXPECT_EQ(r.v.bins, 11u);
    // Histogram switch off: the sorted samples, shown with interval 1.
    StatRun s;
    // With the histogram off, the work buffer holds all samples sorted, so the last one is the
    // maximum 10, and the interval reads 1.
    t.histogram = 0;
    t.rule = 2;
    runOn(s, b, 100, IRect{0, 0, 100, 10}, t);
    EXPECT_EQ(s.v.interval, 1.0);
    ASSERT_EQ(s.w.outCount, 1000u);
    EXPECT_EQ(s.w.out[999], 10.0);
  }
  {
    StatRun r;  // the region wholly outside the block: nothing
    // A region that misses the block has no samples: result 1 and count 0.
    runOn(r, {1, 2, 3, 4}, 2, IRect{5, 5, 8, 8}, task);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.v.count, 0u);
  }
}

TEST(SliceStat, NaNAndExcludedSamplesStayOutOfTheSort) {
  // Two NaNs leave 7 values. With exclusion off, `kStatExcluded` counts as an ordinary value and
  // ends up as the minimum.
  std::vector<double> b{1, NAN, 3, -7, 2, NAN, 5, kStatExcluded, 4};
  SliceStatTask task;
  StatRun plain;
  runOn(plain, b, 3, IRect{0, 0, 3, 3}, task);
  ASSERT_EQ(plain.result, 3);
  EXPECT_EQ(plain.v.count, 7u);  // NaN is no value
  EXPECT_EQ(plain.v.min, kStatExcluded);
  StatRun excl;
  // With exclusion on at 1.5, the samples under it drop out: 1, -7 and the `kStatExcluded` entry.
  // That leaves 2 3 4 5, whose median is (3 + 4) / 2 = 3.5.
  runOn(excl, b, 3, IRect{0, 0, 3, 3}, task, 1, 1.5);
  ASSERT_EQ(excl.result, 3);
  EXPECT_EQ(excl.v.count, 4u);  // 2 3 4 5
  EXPECT_EQ(excl.v.min, 2);
  EXPECT_EQ(excl.v.median, 3.5);
  // An all-NaN area has no samples and returns 1, like an empty region.
  std::vector<double> all(16, NAN);
  StatRun none;
  runOn(none, all, 4, IRect{0, 0, 4, 4}, task);
  EXPECT_EQ(none.result, 1);
  // The infinities are no samples either: left out as NaN is, the rest keeps its statistics and
  // its histogram.
  b[0] = INFINITY;
  b[3] = -INFINITY;
  StatRun inf;
  runOn(inf, b, 3, IRect{0, 0, 3, 3}, task);
  ASSERT_EQ(inf.result, 3);
  EXPECT_EQ(inf.v.count, 5u);  // 3 2 5 excluded 4
  EXPECT_EQ(inf.v.min, kStatExcluded);
  EXPECT_EQ(inf.v.max, 5);
  EXPECT_GT(inf.w.outCount, 0u);
}

// The task's precision switch: the sums and moments in extended precision. Samples 1e8 + 1..4,
// whose squares doubles cannot hold apart, show their dispersion 5/3 and the background sigma of
// 1e8 + {1, 1, 3, 3}, f(4) * sqrt(4/3), only then.
TEST(SliceStat, ThePrecisionSwitchComputesInExtendedPrecision) {
  // Row 0 is the background, 1e8 + {1,1,3,3}, and row 1 is the region, 1e8 + {1,2,3,4}. Deviations
  // from the mean 2.5 are -1.5 -0.5 0.5 1.5, whose squares sum to 5, giving dispersion 5/3 and
  // flux 4e8 + 10.
  std::vector<double> b{1, 1, 3, 3, 1, 2, 3, 4};
  for (double& v : b) v += 1e8;
  const IRect region{0, 1, 4, 2}, bg{0, 0, 4, 1};
  std::vector<std::string> shown[2];
  for (uint32_t precision : {0u, 1u}) {
    SliceStatTask task;
    task.precision = precision;
    StatRun r;
    runOn(r, b, 4, region, task, 0, kStatExcluded, &bg);
    ASSERT_EQ(r.result, 3);
    shown[precision] = lines(r.v);
  }
  const std::vector<std::string>& l = shown[1];
  EXPECT_EQ(l[0], "4");
  EXPECT_EQ(l[2], "400000010");
  EXPECT_EQ(l[8], "100000002.5");
  EXPECT_EQ(l[11], "1.666666667");
  char sigma[32];
  // The expected RMS is built the same way as the stat, from the f(4) factor 1.0854 and sqrt(5/3),
  // printed with ten significant digits.
  std::snprintf(sigma, sizeof sigma, "%.10g", 1.0854f * std::sqrt(5.0 / 3));
  EXPECT_EQ(l[10], sigma);
  // The background level is 1e8 + 2, the mean of its row. Its deviations match the golden
  // background, so its sigma text matches too.
  EXPECT_EQ(l[22], "100000002");
  EXPECT_EQ(l[23], "1.253311947");
  // Doubles lose it: the lines differ in their shown digits.
  EXPECT_NE(shown[0][11], l[11]);
  EXPECT_NE(shown[0][23], l[23]);
}

// A box with infinities and a NaN, as zprobe stats gives its statistics: the samples taken are
// the finite ones, against numpy's NaN-aware functions over them (slice_box_peer.py).
TEST(SliceStat, ZprobeLeavesTheInfinitiesOutOfABox) {
  zolktest::TempDir tmp;
  const std::string file = tmp.path() + "/box.f64";
  std::vector<double> v(10 * 10);
  // The values are 100 plus a multiple of 0.5 that varies with the index. Three infinities and one
  // NaN leave 96 finite samples of the 100.
  for (size_t i = 0; i < v.size(); ++i) v[i] = 100.0 + static_cast<double>((i * 37) % 53) * 0.5;
  v[0] = INFINITY;
  v[45] = -INFINITY;
  v[46] = INFINITY;
  v[77] = NAN;
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(double)));
  }
  int rc = -1;
  // `zprobe stats` prints "result=3" and then one "label<TAB>value" line per stat, so the output
  // has kStatLines + 1 lines.
  const std::string stats = zolktest::zprobe({"stats", file, "10", "10"}, &rc);
  ASSERT_EQ(rc, 0) << stats;
  const std::vector<std::string> got = zolktest::splitLines(stats);
  ASSERT_EQ(got.size(), 1u + kStatLines) << stats;
  EXPECT_EQ(got[0], "result=3");
  // The Python peer prints count, min, max, flux, mean and median of the finite samples, separated
  // by whitespace.
  const std::string said = zolktest::runCapture(std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR +
                                                    "/tests/proc/slice_box_peer.py " + file + " 10 10",
                                                &rc);
  ASSERT_EQ(rc, 0) << said;
  double count = 0, mn = 0, mx = 0, flux = 0, mean = 0, median = 0;
  ASSERT_EQ(std::sscanf(said.c_str(), "%lf %lf %lf %lf %lf %lf", &count, &mn, &mx, &flux, &mean, &median), 6) << said;
  // Returns the number after the tab on the line that starts with label + tab. A missing label
  // records a failure and yields 0.
  auto line = [&](const char* label) {
    for (const std::string& l : got)
      if (l.rfind(std::string(label) + "\t", 0) == 0) return std::strtod(l.c_str() + std::strlen(label) + 1, nullptr);
    ADD_FAILURE() << "no " << label << " in\n" << stats;
    return 0.0;
  };
  EXPECT_EQ(line("Count:"), count);
  EXPECT_EQ(count, 96);
  EXPECT_EQ(line("Min:"), mn);
  EXPECT_EQ(line("Max:"), mx);
  // Flux and mean allow a relative 1e-9, since the two sides may sum in different orders. Count,
  // min, max and median must match exactly.
  EXPECT_NEAR(line("Flux:"), flux, 1e-9 * std::fabs(flux));
  EXPECT_NEAR(line("Mean:"), mean, 1e-9 * std::fabs(mean));
  EXPECT_EQ(line("Median:"), median);
  // No line may print an infinity.
  for (const std::string& l : got) EXPECT_EQ(l.find("inf"), std::string::npos) << l;
}

TEST(SliceStat, CentroidStaysInsideTheDeliveredBlock) {
  // A region of several rectangles that reach far beyond the block it was cut from: only the
  // block's pixels count, and nothing outside it is read.
  std::vector<double> block(5 * 4, 0.0);
  block[2 * 5 + 3] = 10;  // (3, 2)
  block[1 * 5 + 1] = 4;   // (1, 1)
  // The first rectangle covers rows 0 and 1, the second columns 0 to 3 of row 2, and the third row
  // 3, which counts 5 + 5 + 4 + 5 = 19 block pixels.
  const IRect rects[] = {{-100, -50, 300, 2}, {-100, 2, 4, 3}, {-7, 3, 900, 80}};
  SliceSamples src;
  src.data = block.data();
  src.width = 5;
  src.height = 4;
  src.stride = 5;
  SliceArea area;
  area.rects = rects;
  area.count = 3;
  // The union of the three rectangles, far larger than the block.
  area.bounds = IRect{-100, -50, 900, 80};
  SliceStatTask task;
  StatRun r;
  r.result = __stat_Average(&r.v, &r.w, &src, &area, &task);
  ASSERT_EQ(r.result, 3);
  EXPECT_EQ(r.v.count, 19u);  // (4, 2) lies in none of the rectangles
  EXPECT_EQ(r.v.box[0], 0);
  EXPECT_EQ(r.v.box[2], 5);
  // Weighted by the height above the threshold, between the two bright pixels.
  const double t = r.v.threshold;
  // Below 4, both bright pixels carry positive weight. The expected centroid is their mean
  // position weighted by value minus threshold.
  ASSERT_LT(t, 4);
  const double w1 = 10 - t, w2 = 4 - t;
  EXPECT_NEAR(r.v.xcen, (3 * w1 + 1 * w2) / (w1 + w2), 1e-12);
  EXPECT_NEAR(r.v.ycen, (2 * w1 + 1 * w2) / (w1 + w2), 1e-12);
}

// numpy as the oracle (slice_stat_peer.py): the same statistics from the same samples, computed
// independently.
struct PeerCase {
  uint32_t w, h;
  int32_t ox, oy;
  SliceStatTask task;
  uint32_t exclude;
  double excludeValue;
  std::vector<double> block;
  std::vector<IRect> rects;
  std::vector<IRect> bg;
};

std::vector<PeerCase> peerCases() {
  // A fixed seed gives the same blocks on every run.
  std::mt19937_64 rng(42);
  std::vector<PeerCase> cases;
  auto fill = [&](PeerCase& c, auto dist) {
    c.block.resize(size_t{c.w} * c.h);
    for (double& v : c.block) v = dist(rng);
  };
  auto make = [&](uint32_t w, uint32_t h, uint32_t rule, double factor, uint32_t hist) {
    // Aggregate order here is factor, rule, histogram for the task, then no exclusion with the
    // default exclude value, and empty vectors.
    PeerCase c{w, h, 0, 0, SliceStatTask{factor, rule, hist}, 0, kStatExcluded, {}, {}, {}};
    return c;
  };
  {
    PeerCase c = make(64, 48, 2, 1.0, 1);
    fill(c, std::normal_distribution<double>(100, 15));
    c.rects = {{0, 0, 64, 48}};
    cases.push_back(c);
  }
  {
    // The origin (10, 20) shifts the rectangles, so the plus centred near image (35, 40) covers
    // the bump added at block (24, 19).
    PeerCase c = make(50, 40, 0, 1.0, 1);  // a plus-shaped region, a background and an image origin
    c.ox = 10, c.oy = 20;
    fill(c, std::normal_distribution<double>(20, 4));
    for (uint32_t y = 15; y < 25; ++y)
      for (uint32_t x = 20; x < 30; ++x) c.block[y * 50 + x] += 60 * std::exp(-((x - 24.0) * (x - 24.0) + (y - 19.0) * (y - 19.0)) / 8);
    c.rects = {{25, 30, 45, 35}, {15, 35, 55, 45}, {25, 45, 45, 50}};
    c.bg = {{10, 20, 60, 25}, {10, 55, 20, 60}};
    cases.push_back(c);
  }
  {
    // Histogram off: the peer's interval and bins are compared with no histogram counts.
    PeerCase c = make(40, 30, 3, 0.5, 0);
    fill(c, std::exponential_distribution<double>(0.2));
    c.rects = {{2, 3, 38, 29}};
    cases.push_back(c);
  }
  {
    PeerCase c = make(9, 9, 1, 1.0, 1);
    fill(c, std::uniform_real_distribution<double>(-5, 5));
    c.rects = {{0, 0, 9, 9}};
    cases.push_back(c);
  }
  {
    PeerCase c = make(30, 30, 4, 2.5, 1);
    fill(c, std::normal_distribution<double>(1.5, 0.3));
    c.rects = {{0, 0, 30, 30}};
    cases.push_back(c);
  }
  {
    PeerCase c = make(32, 32, 5, 1.0, 1);  // NaN samples and the exclusion switch
    fill(c, std::uniform_real_distribution<double>(0, 100));
    // Every 37th sample is NaN. Exclusion at 20 also drops the samples below it.
    for (size_t i = 0; i < c.block.size(); i += 37) c.block[i] = NAN;
    c.exclude = 1;
    c.excludeValue = 20;
    c.rects = {{0, 0, 32, 32}};
    cases.push_back(c);
  }
  {
    PeerCase c = make(40, 40, 9, -1.0, 1);
    fill(c, std::lognormal_distribution<double>(0, 1));
    c.rects = {{0, 0, 40, 40}};
    cases.push_back(c);
  }
  for (uint32_t n : {19u, 20u}) {  // the last count of the sigmas' bias table and the first of its formula
    PeerCase c = make(n, 2, 2, 1.0, 1);
    fill(c, std::normal_distribution<double>(10, 2));
    c.rects = {{0, 1, static_cast<int32_t>(n), 2}};
    c.bg = {{0, 0, static_cast<int32_t>(n), 1}};
    cases.push_back(c);
  }
  {
    PeerCase c = make(200, 100, 2, 1.0, 1);  // large and near-normal: a Gauss probability
    fill(c, std::normal_distribution<double>(0, 1));
    c.rects = {{0, 0, 200, 100}};
    c.bg = {{0, 0, 200, 10}};
    cases.push_back(c);
  }
  {
    PeerCase c = make(30, 20, 2, 1.0, 1);  // infinities in the region, its background and its bright part
    fill(c, std::normal_distribution<double>(50, 10));
    // Every 23rd sample from index 3 becomes infinite, its sign set by the index's parity, so all
    // three areas meet both signs.
    for (size_t i = 3; i < c.block.size(); i += 23) c.block[i] = (i & 1) ? INFINITY : -INFINITY;
    c.block[5 * 30 + 5] = NAN;
    c.rects = {{0, 2, 30, 20}};
    c.bg = {{0, 0, 30, 2}};
    cases.push_back(c);
  }
  return cases;
}

// Splits a line on whitespace into key=value pairs. Tokens without '=' are ignored, and a repeated
// key keeps its last value.
std::map<std::string, std::string> parseLine(const std::string& line) {
  std::map<std::string, std::string> kv;
  std::istringstream in(line);
  std::string tok;
  while (in >> tok) {
    const size_t eq = tok.find('=');
    if (eq != std::string::npos) kv[tok.substr(0, eq)] = tok.substr(eq + 1);
  }
  return kv;
}

void writeFile(const std::string& path, const void* data, size_t bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
}

// Each case's block, rectangles and background go to raw binary files, described by one manifest
// line. The peer answers with one key=value line per case, in manifest order.
TEST(SliceStat, AgreesWithNumpy) {
  zolktest::TempDir tmp;
  const std::string& dir = tmp.path();
  const auto cases = peerCases();
  std::ofstream manifest(dir + "/cases.txt");
  for (size_t i = 0; i < cases.size(); ++i) {
    const PeerCase& c = cases[i];
    const std::string base = dir + "/case" + std::to_string(i);
    writeFile(base + ".f64", c.block.data(), c.block.size() * sizeof(double));
    writeFile(base + ".rects", c.rects.data(), c.rects.size() * sizeof(IRect));
    // A case without background writes an empty file.
    writeFile(base + ".bg", c.bg.data(), c.bg.size() * sizeof(IRect));
    char exclv[64];
    // Seventeen significant digits let the peer read back exactly the same double.
    std::snprintf(exclv, sizeof exclv, "%.17g", c.excludeValue);
    manifest << i << ' ' << c.w << ' ' << c.h << ' ' << c.ox << ' ' << c.oy << ' ' << c.task.rule << ' '
             << c.task.factor << ' ' << c.task.histogram << ' ' << c.exclude << ' ' << exclv << ' ' << base
             << ".f64 " << base << ".rects " << base << ".bg\n";
  }
  manifest.close();
  const std::string cmd =
      std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/proc/slice_stat_peer.py " + dir + "/cases.txt";
  int rc = -1;
  const std::string text = zolktest::runCapture(cmd, &rc);
  std::vector<std::map<std::string, std::string>> peer;
  for (const std::string& line : zolktest::splitLines(text)) peer.push_back(parseLine(line));
  ASSERT_EQ(rc, 0) << cmd;
  ASSERT_EQ(peer.size(), cases.size());

  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const PeerCase& c = cases[i];
    auto& want = peer[i];
    auto num = [&](const char* key) { return std::strtod(want.at(key).c_str(), nullptr); };
    // The tolerance scales with max(1, |want|), so values near zero are held to an absolute bound.
    auto rel = [&](const char* key, double got, double tol) {
      const double w = num(key);
      EXPECT_NEAR(got, w, tol * std::max(1.0, std::fabs(w))) << key;
    };
    SliceSamples src;
    src.data = c.block.data();
    src.x = c.ox;
    src.y = c.oy;
    src.width = c.w;
    src.height = c.h;
    src.stride = c.w;
    src.exclude = c.exclude;
    src.excludeValue = c.excludeValue;
    SliceArea area;
    area.rects = c.rects.data();
    area.count = static_cast<uint32_t>(c.rects.size());
    // The union of all region rectangles, starting from the first one.
    area.bounds = c.rects[0];
    for (const IRect& r : c.rects) {
      area.bounds.left = std::min(area.bounds.left, r.left);
      area.bounds.top = std::min(area.bounds.top, r.top);
      area.bounds.right = std::max(area.bounds.right, r.right);
      area.bounds.bottom = std::max(area.bounds.bottom, r.bottom);
    }
    area.background = c.bg.data();
    area.backgroundCount = static_cast<uint32_t>(c.bg.size());
    StatRun r;
    r.result = __stat_Average(&r.v, &r.w, &src, &area, &c.task);
    ASSERT_EQ(r.result, 3);
    const SliceStatValues& v = r.v;
    EXPECT_EQ(v.count, static_cast<uint32_t>(num("count")));
    EXPECT_EQ(v.min, num("min"));
    EXPECT_EQ(v.max, num("max"));
    EXPECT_EQ(v.median, num("median"));
    rel("flux", v.flux, 1e-12);
    rel("mean", v.mean, 1e-12);
    rel("m2", v.central[0], 1e-8);
    rel("m3", v.central[1], 1e-6);
    rel("m4", v.central[2], 1e-8);
    rel("dispersion", v.dispersion, 1e-9);
    rel("sigma", v.sigma, 1e-9);
    rel("skewness", v.skewness, 1e-7);
    rel("kurtosis", v.kurtosis, 1e-7);
    // The Gauss probability may differ by up to one percentage point.
    EXPECT_NEAR(v.gaussProb, num("gauss"), 1.0);
    EXPECT_EQ(v.bgValid, static_cast<uint32_t>(num("bgValid")));
    rel("background", v.background, 1e-10);
    rel("backgroundSigma", v.backgroundSigma, 1e-9);
    rel("interval", c.task.histogram ? v.interval : num("interval"), 1e-6);
    EXPECT_EQ(v.bins, static_cast<uint32_t>(num("bins")));
    EXPECT_EQ(v.modeBin, static_cast<uint32_t>(num("modeBin")));
    rel("mode", v.mode, 1e-9);
    rel("threshold", v.threshold, 1e-9);
    rel("fwhm", v.fwhm, 1e-6);
    rel("xcen", v.xcen, 1e-9);
    rel("ycen", v.ycen, 1e-9);
    rel("xsigma", v.xsigma, 1e-7);
    rel("ysigma", v.ysigma, 1e-7);
    rel("xysigma", v.xysigma, 1e-7);
    rel("xskew", v.xskew, 1e-6);
    rel("yskew", v.yskew, 1e-6);
    if (c.task.histogram) {
      std::string got;
      // The bin counts joined by commas as integers, the form the peer prints under "hist".
      for (uint32_t k = 0; k < r.w.outCount; ++k) got += (k ? "," : "") + std::to_string(static_cast<long>(r.w.out[k]));
      EXPECT_EQ(got, want.at("hist"));
    } else {
      EXPECT_EQ(v.interval, 1.0);
      ASSERT_EQ(r.w.outCount, v.count);
      // With the histogram off, the buffer holds every counted sample in ascending order.
      EXPECT_TRUE(std::is_sorted(r.w.out, r.w.out + r.w.outCount));
    }
  }
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
