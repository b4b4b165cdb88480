// The 25 statistics lines: labels, formats and the rules that show "-" instead of a value.
#include <cstddef>
#include <cstdio>

#include "proc/slice/slice_stat.h"

namespace {

// How a line's value becomes text: Count prints the record's count with "%u", Real uses "%.10g",
// Fixed2 uses "%.2f", and Gauss prints "Ok (n%)" from gaussProb.
enum class Fmt { Count, Real, Fixed2, Gauss };
// When "-" replaces the value. NotComputed compares the line's own double with kStatNotComputed.
// NoCentroid tests xcen and ycen. NoBackground tests bgValid. Zero tests gaussProb.
enum class Dash { Never, NotComputed, NoCentroid, NoBackground, Zero };

struct StatLine {
  Fmt fmt;
  size_t offset;  // of the double in the values record (unused for Count and Gauss)
  Dash dash;
};

#define STAT_AT(f) offsetof(SliceStatValues, f)
// Indexed by line number in the same order as kStatLabels. The Count and Gauss entries read their
// fields by name, so their offset of 0 is never used.
constexpr StatLine kLines[kStatLines] = {
    {Fmt::Count, 0, Dash::Never},
    {Fmt::Real, STAT_AT(interval), Dash::Never},
    {Fmt::Real, STAT_AT(flux), Dash::Never},
    {Fmt::Real, STAT_AT(max), Dash::Never},
    {Fmt::Real, STAT_AT(min), Dash::Never},
    {Fmt::Real, STAT_AT(range), Dash::Never},
    {Fmt::Real, STAT_AT(median), Dash::Never},
    {Fmt::Real, STAT_AT(mode), Dash::Never},
    {Fmt::Real, STAT_AT(mean), Dash::Never},
    {Fmt::Fixed2, STAT_AT(threshold), Dash::Never},
    {Fmt::Real, STAT_AT(sigma), Dash::Never},
    {Fmt::Real, STAT_AT(dispersion), Dash::Never},
    {Fmt::Real, STAT_AT(skewness), Dash::NotComputed},
    {Fmt::Real, STAT_AT(kurtosis), Dash::NotComputed},
    {Fmt::Fixed2, STAT_AT(xcen), Dash::NoCentroid},
    {Fmt::Fixed2, STAT_AT(ycen), Dash::NoCentroid},
    {Fmt::Fixed2, STAT_AT(xsigma), Dash::NoCentroid},
    {Fmt::Fixed2, STAT_AT(ysigma), Dash::NoCentroid},
    {Fmt::Fixed2, STAT_AT(xysigma), Dash::NoCentroid},
    {Fmt::Fixed2, STAT_AT(xskew), Dash::NoCentroid},
    {Fmt::Fixed2, STAT_AT(yskew), Dash::NoCentroid},
    {Fmt::Fixed2, STAT_AT(fwhm), Dash::Never},
    {Fmt::Real, STAT_AT(background), Dash::NoBackground},
    {Fmt::Real, STAT_AT(backgroundSigma), Dash::NoBackground},
    {Fmt::Gauss, 0, Dash::Zero},
};
#undef STAT_AT

// Scratch sizes of the formats; a longer text is cut at the scratch's end.
constexpr size_t kScratchCount = 11;
constexpr size_t kScratchReal = 18;
constexpr size_t kScratchGauss = 12;

// Reads the double that lies offset bytes into the record, so offset must come from STAT_AT of a
// double field.
double valueAt(const SliceStatValues* v, size_t offset) {
  return *reinterpret_cast<const double*>(reinterpret_cast<const char*>(v) + offset);
}

bool dashed(const SliceStatValues* v, const StatLine& l) {
  switch (l.dash) {
    case Dash::NotComputed:
      return valueAt(v, l.offset) == kStatNotComputed;
    case Dash::NoCentroid:
      // The negated comparisons also dash a NaN centroid, since NaN >= 0 is false. An xcen of -1
      // dashes all seven lines from Xcen to Y Skew.
      return !(v->xcen >= 0) || !(v->ycen >= 0);
    case Dash::NoBackground:
      return !v->bgValid;
    case Dash::Zero:
      return v->gaussProb == 0;
    case Dash::Never:
      break;
  }
  return false;
}

}  // namespace

// The byte 0x88 is drawn as a sigma by the toolkit's font.
const char* const kStatLabels[kStatLines] = {
    "Count:", "Interval:", "Flux:",    "Max:",     "Min:",      "Range:",  "Median:", "Mode:",     "Mean:",
    "FonThrsh:", "RMS | \x88 :", "Disp:", "Skew:", "Kurt:",    "Xcen:",   "Ycen:",   "X \x88 :", "Y \x88 :",
    "XY \x88 :", "X Skew:", "Y Skew:", "FWHM:", "Fon:", "Fon \x88 :", "GausPrb:"};

const SliceStatDesc kSliceStatDesc{kStatTitleFull, kStatTitleHist, kStatLines, kStatLabels, kStatPaletteNone,
                                   kStatValueFormat};

// A null out or a cap of 0 writes nothing. A line index past the table leaves out as the empty
// string.
void __stat_FormatLine(const SliceStatValues* v, uint32_t line, char* out, size_t cap) {
  if (!out || cap == 0) return;
  out[0] = 0;
  if (line >= kStatLines) return;
  const StatLine& l = kLines[line];
  // Sized for the longest format. Count text is cut at 10 characters, Gauss text at 11, and Real
  // and Fixed2 text at 17.
  char scratch[kScratchReal];
  if (dashed(v, l)) {
    std::snprintf(scratch, sizeof scratch, "-");
  } else {
    switch (l.fmt) {
      case Fmt::Count:
        std::snprintf(scratch, kScratchCount, "%u", v->count);
        break;
      case Fmt::Real:
        // Ten significant digits still fit: -1.234567891e-100 is exactly 17 characters.
        std::snprintf(scratch, kScratchReal, "%.10g", valueAt(v, l.offset));
        break;
      case Fmt::Fixed2:
        std::snprintf(scratch, kScratchReal, "%.2f", valueAt(v, l.offset));
        break;
      case Fmt::Gauss:
        // The probability is truncated toward zero, so 87.9 prints as "Ok (87%)".
        std::snprintf(scratch, kScratchGauss, "Ok (%d%%)", static_cast<int>(v->gaussProb));
        break;
    }
  }
  // Copied again so the text is cut to cap - 1 characters when out is smaller than the scratch.
  std::snprintf(out, cap, "%s", scratch);
}
