// Slice statistics: the 25 values that describe the samples under an average object (counts and
// extremes, moments, histogram and mode, background and threshold, centroid and shape, FWHM and a
// normality indicator), and their text lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/rect.h"

constexpr uint32_t kStatLines = 25;
constexpr double kStatNotComputed = 1.7976931348623157e308;  // skewness, kurtosis not computed
constexpr double kStatExcluded = -1.7976931348623157e308;    // rejected threshold, excluded sample
constexpr uint32_t kStatMaxBins = 0x4000000;

constexpr const char* kStatTitleFull = "Statistic [by full data]";
constexpr const char* kStatTitleHist = "Statistic [by histogram]";
constexpr const char* kStatPaletteNone = "[paret none]";
constexpr const char* kStatValueFormat = "%.5f";
constexpr const char* kStatNoMemory = "***Can`t alloc memory";
constexpr const char* kStatBuffs = "buffs:";

// One channel's values.
struct SliceStatValues {
  uint32_t count;        // n, the number of region samples
  int32_t box[4];        // x, y, width, height of the clipped region box
  double invCount;       // 1/n
  uint32_t bins;         // histogram bins filled
  uint32_t modeBin;      // index of the fullest bin
  double mode;           // centre of the fullest bin
  double interval;       // bin width (1.0 when the output is the sorted samples)
  double range;          // max - min
  double min, max;
  double median;
  double flux;           // sum of the samples
  double mean;
  double raw[3];         // means of x^2, x^3, x^4
  double central[3];     // m2, m3, m4
  double dispersion;
  double sigma;
  double skewness, skewnessErr;
  double kurtosis, kurtosisErr;
  uint32_t bgValid;
  double background, backgroundSigma;
  double threshold;
  double xcen, ycen;
  double xsigma, ysigma;
  double xysigma;        // covariance of x and y
  double fwhm;
  double xskew, yskew;
  uint32_t gaussProb;    // 0..100; 0 means not computed
};

struct SliceStatDesc {
  const char* titleFull;
  const char* titleHist;
  uint32_t lines;
  const char* const* labels;
  const char* palette;
  const char* format;
};

extern const char* const kStatLabels[kStatLines];
extern const SliceStatDesc kSliceStatDesc;

// The statistics area: the header and one values record per channel behind it.
struct SliceStat {
  uint32_t count;       // n of the last run; 0: nothing to show
  uint32_t marker;      // 1 after every average run
  uint32_t channels;
  double invCount;
  uint32_t histogram;   // 1 histogram output, 0 sorted samples
  uint32_t channel;     // shown channel
  SliceStatValues* values;
  const SliceStatDesc* desc;
};

// The 64-bit float samples that the source delivered, at an image position.
struct SliceSamples {
  const double* data = nullptr;
  int32_t x = 0, y = 0;        // image position of the first sample
  uint32_t width = 0, height = 0;
  size_t stride = 0;           // samples per row
  uint32_t exclude = 0;        // exclusion switch: only samples above the value count
  double excludeValue = kStatExcluded;
  uint32_t step = 1;           // samples from one pixel to the next (the channel count)
};

// What the object covers: its region (one rectangle: its bounds) and background rectangles, all
// moved by (dx, dy).
struct SliceArea {
  const IRect* rects = nullptr;
  uint32_t count = 0;
  IRect bounds{};
  int32_t dx = 0, dy = 0;
  const IRect* background = nullptr;
  uint32_t backgroundCount = 0;
};

// The task's histogram settings and its precision switch.
struct SliceStatTask {
  double factor = 1.0;     // multiplies the bin width when above 0
  uint32_t rule = 2;       // bin-width rule 0..5
  uint32_t histogram = 1;  // 1 deliver the histogram, 0 the sorted samples
  uint32_t precision = 0;  // non-zero: the sums and moments in extended precision (long double)
};

// Buffers that live from run to run: gathered samples and the histogram (both grow only).
struct SliceStatWork {
  double* samples = nullptr;
  uint64_t sampleCap = 0;
  double* bins = nullptr;
  uint32_t binCap = 0;
  const double* out = nullptr;  // the output of the last run: histogram, sorted samples or {n}
  uint32_t outCount = 0;
  double* scratch = nullptr;    // the sort's second buffer
  uint64_t scratchCap = 0;
};
void __stat_WorkFree(SliceStatWork* w);

// Sorts n samples (no NaN) ascending; large counts use w's scratch buffer when it can be had.
void __stat_Sort(double* v, uint64_t n, SliceStatWork* w);

// Background level and sigma from the samples of the background rectangles; `extended`
// computes in long double, the values kept in 32-bit floats aside.
void __stat_Background(SliceStatValues* v, const double* samples, uint64_t m, bool extended);

// Moments, median, skewness, kurtosis, Gauss probability and the background threshold over n
// samples sorted ascending (n >= 1); background fields must be set.
void __stat_Moments(SliceStatValues* v, const double* sorted, uint32_t n, bool extended);

// Bin width, histogram counts into w->bins, mode, the histogram threshold and the FWHM. 1, or -1
// when the histogram buffer cannot grow ("***Can`t alloc memory" logged, buffer released).
int __stat_Histogram(SliceStatValues* v, const double* sorted, uint32_t n, const SliceStatTask* task, SliceStatWork* w);

// Centroid and shape of the pixels above the threshold, over the region's rectangles clipped to
// the delivered block (a one-rectangle region: the clipped box).
void __stat_Centroid(SliceStatValues* v, const SliceSamples* src, const SliceArea* area, bool extended);

// The whole run: gathers background and region samples (NaN, the infinities and, with the
// exclusion switch, excluded samples left out), sorts them and fills v and w->out. 3 with output,
// 1 when nothing was gathered (count 0), -1 out of memory.
int __stat_Average(SliceStatValues* v, SliceStatWork* w, const SliceSamples* src, const SliceArea* area,
                   const SliceStatTask* task);

// Text of one line (0..24) as the information page shows it: the value in its format, cut to the
// scratch size of that format, or "-".
void __stat_FormatLine(const SliceStatValues* v, uint32_t line, char* out, size_t cap);
