// Statistics of a block: minimum, maximum, sum and sum of squares of the scaled values, at
// the vector level in use (every level gives the same bits; dconv_stat.inc).
#include <cmath>
#include <limits>

#include "dconv/dconv_levels.h"

#define ZOLK_SIMD_BODY "dconv/dconv_stat.inc"
#define ZOLK_SIMD_MEMBERS
#define ZOLK_SIMD_NO_AVX512
namespace dconv {
#include "dconv/simd_levels.inc"
}  // namespace dconv

#define DCONV_DEFINE_INFO(F) \
  void F(const void* src, int count, DConvParam* param, void* out) { DCONV_PICK(F)(src, count, param, out); }
DCONV_INFO_FUNCTIONS(DCONV_DEFINE_INFO)

namespace {

// How a statistics function adds a block to its record, and which sets it fills.
struct StatKind {
  enum Merge { None, Plain, Saturating } merge = None;
  int first = 0, last = -1;
};

StatKind statKind(DConvFn fn) {
  using K = StatKind;
  for (DConvFn f : {__DConvInfoS8, __DConvInfoU8, __DConvInfoS16, __DConvInfoU16, __DConvInfoS32, __DConvInfoU32,
                    __DConvInfoS64, __DConvInfoU64})
    if (fn == f) return {K::Plain, 0, 0};
  if (fn == __DConvInfoF32 || fn == __DConvInfoF64) return {K::Saturating, 0, 0};
  if (fn == __DConvInfoDual8 || fn == __DConvInfoDual16 || fn == __DConvInfoDual32) return {K::Plain, 1, 2};
  if (fn == __DConvInfoDual64) return {K::Saturating, 1, 2};
  return {};
}

// Sums start at -0.0, which every addend leaves as it is: the part holds the block's own sums.
DConvStat partStart(double min, double max) {
  DConvStat st{};
  for (DConvStatSet& s : st.set) s = DConvStatSet{min, max, 0.0, 0.0, -0.0, -0.0, 0};
  return st;
}

struct Sums {
  double sum, sumSq, min, max;
};

}  // namespace

bool __DConvStatGathers(DConvFn fn) { return statKind(fn).merge != StatKind::None; }

bool __DConvStatGather(DConvFn fn, const void* src, int count, const DConvParam& param, DConvStatPart* part) {
  const StatKind k = statKind(fn);
  if (k.merge == StatKind::None || !part) return false;
  DConvParam p = param;
  p.validity = 0;
  DConvStat st = partStart(DBL_MAX, -DBL_MAX);
  fn(src, count, &p, &st);
  if (k.merge == StatKind::Saturating) {
    // These readings store 0 for an infinite extreme. A pass from the opposite ends (where
    // only an infinity gets past) tells such a 0 from a met one.
    bool zero = false;
    for (int s = k.first; s <= k.last; ++s) zero |= st.set[s].min == 0.0 || st.set[s].max == 0.0;
    if (zero) {
      DConvParam q = param;
      DConvStat ends = partStart(-DBL_MAX, DBL_MAX);
      fn(src, count, &q, &ends);
      constexpr double kInf = std::numeric_limits<double>::infinity();
      for (int s = k.first; s <= k.last; ++s) {
        if (st.set[s].min == 0.0 && ends.set[s].min == 0.0) st.set[s].min = -kInf;
        if (st.set[s].max == 0.0 && ends.set[s].max == 0.0) st.set[s].max = kInf;
      }
    }
  }
  part->stat = st;
  part->validity = p.validity;
  return true;
}

void __DConvStatAdd(DConvFn fn, const DConvStatPart& part, DConvParam* param, DConvStat* st) {
  const StatKind k = statKind(fn);
  if (k.merge == StatKind::None || !st) return;
  for (int s = k.first; s <= k.last; ++s) {
    const DConvStatSet& p = part.stat.set[s];
    DConvStatSet& into = st->set[s];
    // The running extremes are where the function's lanes start; a met value replaces them
    // only when it is beyond them.
    const Sums r{p.sum, p.sumSq, p.min < into.min ? p.min : into.min, p.max > into.max ? p.max : into.max};
    if (k.merge == StatKind::Plain)
      dconv::lv_sse2::mergePlain(into, r);
    else
      dconv::lv_sse2::mergeSaturating(into, r);
  }
  st->count += part.stat.count;
  if (part.validity && param) param->validity = 1;
}
