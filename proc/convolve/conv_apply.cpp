// The 3x3 kernel functions. Each output sample is the sum of its nine products taken in
// row order from 0.0, so that results are reproducible bit for bit; rows are processed
// several samples at a time without changing that order per sample.
#include <cstring>

#include "proc/convolve/convolver.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr double kMean9 = 0.1111111111111111;

// Border samples have no full neighbourhood: they keep the source sample.
void copyBorder(const double* src, double* dst, int32_t w, int32_t h, int64_t srcRow) {
  for (int32_t j = 0; j < h; ++j) {
    const double* s = src + j * srcRow;
    double* d = dst + int64_t{j} * w;
    if (j == 0 || j == h - 1) {
      std::memcpy(d, s, sizeof(double) * w);
    } else {
      d[0] = s[0];
      d[w - 1] = s[w - 1];
    }
  }
}

template <bool kMean>
void interiorRow(const double* a, const double* b, const double* c, double* d, int32_t w, const double* k) {
  int32_t i = 1;
#if defined(__SSE2__)
  if (kMean) {
    const __m128d f = _mm_set1_pd(kMean9);
    for (; i + 1 <= w - 2; i += 2) {
      __m128d s = _mm_setzero_pd();
      s = _mm_add_pd(s, _mm_loadu_pd(a + i - 1));
      s = _mm_add_pd(s, _mm_loadu_pd(a + i));
      s = _mm_add_pd(s, _mm_loadu_pd(a + i + 1));
      s = _mm_add_pd(s, _mm_loadu_pd(b + i - 1));
      s = _mm_add_pd(s, _mm_loadu_pd(b + i));
      s = _mm_add_pd(s, _mm_loadu_pd(b + i + 1));
      s = _mm_add_pd(s, _mm_loadu_pd(c + i - 1));
      s = _mm_add_pd(s, _mm_loadu_pd(c + i));
      s = _mm_add_pd(s, _mm_loadu_pd(c + i + 1));
      _mm_storeu_pd(d + i, _mm_mul_pd(s, f));
    }
  } else {
    __m128d kk[9];
    for (int n = 0; n < 9; ++n) kk[n] = _mm_set1_pd(k[n]);
    for (; i + 1 <= w - 2; i += 2) {
      __m128d s = _mm_setzero_pd();
      s = _mm_add_pd(s, _mm_mul_pd(_mm_loadu_pd(a + i - 1), kk[0]));
      s = _mm_add_pd(s, _mm_mul_pd(_mm_loadu_pd(a + i), kk[1]));
      s = _mm_add_pd(s, _mm_mul_pd(_mm_loadu_pd(a + i + 1), kk[2]));
      s = _mm_add_pd(s, _mm_mul_pd(_mm_loadu_pd(b + i - 1), kk[3]));
      s = _mm_add_pd(s, _mm_mul_pd(_mm_loadu_pd(b + i), kk[4]));
      s = _mm_add_pd(s, _mm_mul_pd(_mm_loadu_pd(b + i + 1), kk[5]));
      s = _mm_add_pd(s, _mm_mul_pd(_mm_loadu_pd(c + i - 1), kk[6]));
      s = _mm_add_pd(s, _mm_mul_pd(_mm_loadu_pd(c + i), kk[7]));
      s = _mm_add_pd(s, _mm_mul_pd(_mm_loadu_pd(c + i + 1), kk[8]));
      _mm_storeu_pd(d + i, s);
    }
  }
#endif
  for (; i <= w - 2; ++i) {
    double s = 0.0;
    if (kMean) {
      s += a[i - 1], s += a[i], s += a[i + 1];
      s += b[i - 1], s += b[i], s += b[i + 1];
      s += c[i - 1], s += c[i], s += c[i + 1];
      d[i] = s * kMean9;
    } else {
      s += a[i - 1] * k[0], s += a[i] * k[1], s += a[i + 1] * k[2];
      s += b[i - 1] * k[3], s += b[i] * k[4], s += b[i + 1] * k[5];
      s += c[i - 1] * k[6], s += c[i] * k[7], s += c[i + 1] * k[8];
      d[i] = s;
    }
  }
}

template <bool kMean>
int apply(const double* src, double* dst, int32_t w, int32_t h, int64_t srcRow, const double* k) {
  if (w <= 0 || h <= 0 || !src || !dst) return 0;
  copyBorder(src, dst, w, h, srcRow);
  for (int32_t j = 1; j <= h - 2; ++j) {
    const double* b = src + j * srcRow;
    interiorRow<kMean>(b - srcRow, b, b + srcRow, dst + int64_t{j} * w, w, k);
  }
  return 0;
}

}  // namespace

int __convolver_mean3(const double* src, double* dst, int32_t w, int32_t h, int64_t srcRow, ConvLocal*) {
  return apply<true>(src, dst, w, h, srcRow, nullptr);
}

int __convolver_apply3(const double* src, double* dst, int32_t w, int32_t h, int64_t srcRow, ConvLocal* local) {
  if (!local || !local->coef) {
    // Without prepared coefficients every sample keeps its source value.
    for (int32_t j = 0; w > 0 && j < h && src && dst; ++j)
      std::memcpy(dst + int64_t{j} * w, src + j * srcRow, sizeof(double) * w);
    return 0;
  }
  return apply<false>(src, dst, w, h, srcRow, local->coef);
}
