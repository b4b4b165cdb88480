#include "util/misc.h"

#include <sys/uio.h>
#include <unistd.h>

#include <utility>

#include "util/numconv.h"

namespace {

constexpr int kInsertionMax = 32;  // ranges with last - first below this are finished by insertion
constexpr int kPtrArrayMax = 0x40000;
constexpr int kPtrArrayMax256 = 256;

void insertionSort(double* a, int l, int r) {
  for (int i = l + 1; i <= r; ++i) {
    const double v = a[i];
    int j = i - 1;
    while (j >= l && a[j] > v) {
      a[j + 1] = a[j];
      --j;
    }
    a[j + 1] = v;
  }
}

int countNonNull(const void* const* array, int limit) {
  if (!array) return 0;
  int n = 0;
  while (n < limit && array[n]) ++n;
  return n;
}

}  // namespace

void __sortDoubles(double* a, int n) {
  if (!a || n < 2) return;
  // The larger part waits on the stack while the smaller is sorted: at most log2(n) entries.
  // The stack is local rather than static, so the sort is reentrant.
  struct Range {
    int l, r;
  } stack[64];
  int top = 0;
  int l = 0, r = n - 1;
  for (;;) {
    if (r - l < kInsertionMax) {
      insertionSort(a, l, r);
      if (top == 0) return;
      --top;
      l = stack[top].l;
      r = stack[top].r;
      continue;
    }
    std::swap(a[(l + r) / 2], a[l + 1]);
    // Ordered so that a[l] <= a[l+1] <= a[r]: both ends then stop the scans below.
    if (a[l + 1] < a[l]) std::swap(a[l], a[l + 1]);
    if (a[r] < a[l]) std::swap(a[l], a[r]);
    if (a[r] < a[l + 1]) std::swap(a[l + 1], a[r]);
    const double pivot = a[l + 1];
    int i = l + 1, j = r;
    for (;;) {
      do ++i;
      while (a[i] < pivot);
      do --j;
      while (pivot < a[j]);
      if (j < i) break;
      std::swap(a[i], a[j]);
    }
    a[l + 1] = a[j];
    a[j] = pivot;
    if (r - i + 1 >= j - l) {
      stack[top++] = {i, r};
      r = j - 1;
    } else {
      stack[top++] = {l, j - 1};
      l = i;
    }
  }
}

float __bsplineQuad4(float t, float v0, float v1, float v2, float v3) {
  const float v[4] = {v0, v1, v2, v3};
  const int i = satTrunc<int>(static_cast<double>(t + 0.5f));
  if (i > 1) return v3;
  // Positions at -1.5 and below would read before the first value: they take it instead.
  if (i < 0) return v0;
  const float u = (static_cast<float>(i) + 0.5f) - t;
  const float w0 = u * u / 2.0f;
  const float w1 = ((1.0f + u) * (1.0f + u) - 3.0f * u * u) / 2.0f;
  const float w2 = ((2.0f + u) * (2.0f + u) - 3.0f * (1.0f + u) * (1.0f + u) + 3.0f * u * u) / 2.0f;
  return w0 * v[i] + w1 * v[i + 1] + w2 * v[i + 2];
}

int __ptrArrayLen(const void* const* array) { return countNonNull(array, kPtrArrayMax); }

int __ptrArrayLen256(const void* const* array) { return countNonNull(array, kPtrArrayMax256); }

int __tagIs(const void* record, uint32_t tag) {
  if (!record) return 0;
  uint32_t word = 0;
  iovec local{&word, sizeof word};
  iovec remote{const_cast<void*>(record), sizeof word};
  if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != static_cast<ssize_t>(sizeof word)) return 0;
  return word == tag ? 1 : 0;
}
