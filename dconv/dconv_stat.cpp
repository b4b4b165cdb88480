// Statistics of a block: minimum, maximum, sum and sum of squares of the scaled values,
// added to a record that the owner carries from block to block.
//
// Order of the partial results, which fixes the last bits: element i of a call goes to lane
// i % 4; every lane keeps its own sum, sum of squares, minimum and maximum (starting from the
// record's); at the end lanes combine as (0 with 2) and (1 with 3), and then those two. A
// minimum of two takes the first only when it is smaller, a maximum only when it is larger.
#include <cfloat>
#include <cmath>

#include "dconv/dconv.h"
#include "dconv/dconv_kernels.h"

namespace dconv {
namespace {

constexpr double kMax = DBL_MAX;
constexpr double kSquareFloor = 1.49166814624e-154;  // smaller values add nothing to the squares
constexpr double k2p512 = 1.3407807929942597e154;     // from here on the square alone overflows

enum class Squares { Plain, Guarded };

// The running lanes: A holds lanes 0 and 1, B lanes 2 and 3.
template <Squares Q>
struct StatSink {
  __m128d sA, sB, qA, qB, mnA, mnB, mxA, mxB;
  int tail = 0;

  StatSink(double min, double max)
      : sA(_mm_setzero_pd()), sB(_mm_setzero_pd()), qA(_mm_setzero_pd()), qB(_mm_setzero_pd()),
        mnA(_mm_set1_pd(min)), mnB(_mm_set1_pd(min)), mxA(_mm_set1_pd(max)), mxB(_mm_set1_pd(max)) {}

  DCONV_INLINE static __m128d squares(__m128d q, __m128d v) {
    if constexpr (Q == Squares::Plain) {
      return _mm_add_pd(q, _mm_mul_pd(v, v));
    } else {
      const __m128d mx = _mm_set1_pd(kMax);
      const __m128d a = _mm_andnot_pd(_mm_set1_pd(-0.0), v);
      const __m128d take = _mm_and_pd(_mm_cmplt_pd(q, mx), _mm_cmpge_pd(a, _mm_set1_pd(kSquareFloor)));
      const __m128d t = _mm_add_pd(q, _mm_mul_pd(v, v));
      const __m128d sat = _mm_or_pd(_mm_cmpge_pd(a, _mm_set1_pd(k2p512)), _mm_cmpge_pd(t, mx));
      return blendPd(q, blendPd(t, mx, sat), take);
    }
  }

  static double squares(double q, double v) {
    if constexpr (Q == Squares::Plain) {
      return q + v * v;
    } else {
      const double a = std::fabs(v);
      if (!(q < kMax && a >= kSquareFloor)) return q;
      if (a >= k2p512) return kMax;
      const double t = q + v * v;
      return t >= kMax ? kMax : t;
    }
  }

  DCONV_INLINE void quad(__m128d a, __m128d b) {
    sA = _mm_add_pd(sA, a);
    sB = _mm_add_pd(sB, b);
    qA = squares(qA, a);
    qB = squares(qB, b);
    mnA = _mm_min_pd(a, mnA);  // a < min ? a : min, as the element rule
    mnB = _mm_min_pd(b, mnB);
    mxA = _mm_max_pd(a, mxA);
    mxB = _mm_max_pd(b, mxB);
  }

  // Only the last up to three elements of a call come here, into lanes 0, 1, 2.
  void one(double v) {
    alignas(16) double s[4], q[4], mn[4], mx[4];
    _mm_store_pd(s, sA), _mm_store_pd(s + 2, sB);
    _mm_store_pd(q, qA), _mm_store_pd(q + 2, qB);
    _mm_store_pd(mn, mnA), _mm_store_pd(mn + 2, mnB);
    _mm_store_pd(mx, mxA), _mm_store_pd(mx + 2, mxB);
    const int k = tail++;
    s[k] += v;
    q[k] = squares(q[k], v);
    mn[k] = v < mn[k] ? v : mn[k];
    mx[k] = v > mx[k] ? v : mx[k];
    sA = _mm_load_pd(s), sB = _mm_load_pd(s + 2);
    qA = _mm_load_pd(q), qB = _mm_load_pd(q + 2);
    mnA = _mm_load_pd(mn), mnB = _mm_load_pd(mn + 2);
    mxA = _mm_load_pd(mx), mxB = _mm_load_pd(mx + 2);
  }

  struct Result {
    double sum, sumSq, min, max;
  };

  Result finish() const {
    alignas(16) double s[2], q[2], mn[2], mx[2];
    _mm_store_pd(s, _mm_add_pd(sA, sB));
    __m128d qq = _mm_add_pd(qA, qB);
    if constexpr (Q == Squares::Guarded) qq = _mm_min_pd(qq, _mm_set1_pd(kMax));
    _mm_store_pd(q, qq);
    _mm_store_pd(mn, _mm_min_pd(mnA, mnB));
    _mm_store_pd(mx, _mm_max_pd(mxA, mxB));
    Result r;
    r.sum = s[0] + s[1];
    r.sumSq = q[0] + q[1];
    if constexpr (Q == Squares::Guarded) r.sumSq = r.sumSq < kMax ? r.sumSq : kMax;
    r.min = mn[0] < mn[1] ? mn[0] : mn[1];
    r.max = mx[0] > mx[1] ? mx[0] : mx[1];
    return r;
  }
};

// Integer readings add plainly.
template <class R>
void mergePlain(DConvStatSet& set, const R& r) {
  set.min = r.min;
  set.max = r.max;
  set.sum += r.sum;
  set.sumSq += r.sumSq;
}

// Float readings: non-finite extremes become 0, sums saturate at the largest double and a
// saturated sum stays as it is.
template <class R>
void mergeSaturating(DConvStatSet& set, const R& r) {
  set.min = std::isfinite(r.min) ? r.min : 0.0;
  set.max = std::isfinite(r.max) ? r.max : 0.0;
  if (std::isfinite(r.sum) && set.sum != kMax && set.sum != -kMax) {
    const double t = set.sum + r.sum;
    if (r.sum > 0 && t >= kMax)
      set.sum = kMax;
    else if (r.sum < 0 && t <= -kMax)
      set.sum = -kMax;
    else
      set.sum = t;
  }
  if (std::isfinite(r.sumSq) && set.sumSq != kMax) {
    const double t = set.sumSq + r.sumSq;
    set.sumSq = (r.sumSq > 0 && t >= kMax) ? kMax : t;
  }
}

template <Src S, bool Filter, class Sink>
DCONV_INLINE bool readAny(const void* src, int n, const DConvParam* p, const ReadArgs& a, Sink& sink) {
  const auto* s = static_cast<const uint8_t*>(src);
  if (kSrcSize<S> > 1 && p->swapped) return readRun<S, true, Filter>(s, n, a, sink);
  return readRun<S, false, Filter>(s, n, a, sink);
}

template <Src S>
void infoInt(const void* src, int n, DConvParam* p, void* out) {
  auto* st = static_cast<DConvStat*>(out);
  if (n <= 0 || !src || !p || !st) return;
  DConvStatSet& set = st->set[0];
  StatSink<Squares::Plain> sink(set.min, set.max);
  readAny<S, false>(src, n, p, ReadArgs{p->scale, p->offset, 0.0}, sink);
  mergePlain(set, sink.finish());
  st->count += static_cast<uint32_t>(n);
}

template <Src S>
void infoFloat(const void* src, int n, DConvParam* p, void* out) {
  auto* st = static_cast<DConvStat*>(out);
  if (n <= 0 || !src || !p || !st) return;
  DConvStatSet& set = st->set[0];
  constexpr Squares kQ = S == Src::F64 ? Squares::Guarded : Squares::Plain;
  StatSink<kQ> sink(set.min, set.max);
  // A rejected element counts as the raw value 0.
  const bool bad = readAny<S, true>(src, n, p, ReadArgs{p->scale, p->offset, 0.0 * p->scale + p->offset}, sink);
  mergeSaturating(set, sink.finish());
  st->count += static_cast<uint32_t>(n);
  if (bad) p->validity = 1;
}

// Both readings of an integer width: signed into set 1, unsigned into set 2.
template <Src SS, Src US>
void infoDual(const void* src, int n, DConvParam* p, void* out) {
  auto* st = static_cast<DConvStat*>(out);
  if (n <= 0 || !src || !p || !st) return;
  const ReadArgs a{p->scale, p->offset, 0.0};
  StatSink<Squares::Plain> s1(st->set[1].min, st->set[1].max);
  readAny<SS, false>(src, n, p, a, s1);
  StatSink<Squares::Plain> s2(st->set[2].min, st->set[2].max);
  readAny<US, false>(src, n, p, a, s2);
  if constexpr (SS == Src::S64) {
    mergeSaturating(st->set[1], s1.finish());
    mergeSaturating(st->set[2], s2.finish());
  } else {
    mergePlain(st->set[1], s1.finish());
    mergePlain(st->set[2], s2.finish());
  }
  st->count += static_cast<uint32_t>(n);
}

// The statistics of the ramp that the default converter writes, up to top.
void infoRamp(DConvStatSet& set, int n, double top) {
  if (n == 1) {
    set.min = top;
    set.max = top;
    set.sum += top;
    set.sumSq += top * top;
    return;
  }
  StatSink<Squares::Plain> sink(set.min, set.max);
  rampRun(n, top / (n - 1), sink);
  mergePlain(set, sink.finish());
}

}  // namespace
}  // namespace dconv

using dconv::Src;

void __DConvInfoS8(const void* s, int n, DConvParam* p, void* o) { dconv::infoInt<Src::S8>(s, n, p, o); }
void __DConvInfoU8(const void* s, int n, DConvParam* p, void* o) { dconv::infoInt<Src::U8>(s, n, p, o); }
void __DConvInfoS16(const void* s, int n, DConvParam* p, void* o) { dconv::infoInt<Src::S16>(s, n, p, o); }
void __DConvInfoU16(const void* s, int n, DConvParam* p, void* o) { dconv::infoInt<Src::U16>(s, n, p, o); }
void __DConvInfoS32(const void* s, int n, DConvParam* p, void* o) { dconv::infoInt<Src::S32>(s, n, p, o); }
void __DConvInfoU32(const void* s, int n, DConvParam* p, void* o) { dconv::infoInt<Src::U32>(s, n, p, o); }
void __DConvInfoS64(const void* s, int n, DConvParam* p, void* o) { dconv::infoInt<Src::S64>(s, n, p, o); }
void __DConvInfoU64(const void* s, int n, DConvParam* p, void* o) { dconv::infoInt<Src::U64>(s, n, p, o); }
void __DConvInfoF32(const void* s, int n, DConvParam* p, void* o) { dconv::infoFloat<Src::F32>(s, n, p, o); }
void __DConvInfoF64(const void* s, int n, DConvParam* p, void* o) { dconv::infoFloat<Src::F64>(s, n, p, o); }
void __DConvInfoDual8(const void* s, int n, DConvParam* p, void* o) { dconv::infoDual<Src::S8, Src::U8>(s, n, p, o); }
void __DConvInfoDual16(const void* s, int n, DConvParam* p, void* o) {
  dconv::infoDual<Src::S16, Src::U16>(s, n, p, o);
}
void __DConvInfoDual32(const void* s, int n, DConvParam* p, void* o) {
  dconv::infoDual<Src::S32, Src::U32>(s, n, p, o);
}
void __DConvInfoDual64(const void* s, int n, DConvParam* p, void* o) {
  dconv::infoDual<Src::S64, Src::U64>(s, n, p, o);
}

void __DConvInfoDefault(const void*, int n, DConvParam*, void* out) {
  auto* st = static_cast<DConvStat*>(out);
  if (n <= 0 || !st) return;
  dconv::infoRamp(st->set[0], n, 127.0);
  st->count += static_cast<uint32_t>(n);
}

void __DConvInfoDualDefault(const void*, int n, DConvParam*, void* out) {
  auto* st = static_cast<DConvStat*>(out);
  if (!st) return;
  if (n > 0) {
    dconv::infoRamp(st->set[1], n, 255.0);
    st->count += static_cast<uint32_t>(n);
  }
  // Both readings of unknown data agree.
  st->set[2] = st->set[1];
}
