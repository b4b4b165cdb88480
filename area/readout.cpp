// Cursor read-outs: the coordinate and value texts, and the last numbers the area wrote, kept
// even while its pages do not exist so that a page built later starts from them.
#include "area/readout.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "area/page.h"

namespace {

constexpr int kCoordDigits = 14;
constexpr int kValueDigits = 10;

}  // namespace

// The C runtime's significant-digit form: fixed when the exponent allows, an integral number
// ending in a point.
static void __drawDigitsText(double x, int digits, char* out, size_t size) {
  if (!out || size == 0) return;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", digits, x);
  if (std::isfinite(x) && !std::strchr(buf, '.')) {
    // The point goes before the exponent, or at the end of an integral number.
    char* e = std::strchr(buf, 'e');
    const size_t at = e ? static_cast<size_t>(e - buf) : std::strlen(buf);
    std::memmove(buf + at + 1, buf + at, std::strlen(buf) - at + 1);
    buf[at] = '.';
  }
  std::snprintf(out, size, "%s", buf);
}

void __drawCoordText(double x, uint32_t rounding, uint32_t flags, char* out, size_t size) {
  if (!out || size == 0) return;
  // The lowest double stands for no sample, as it does for the value.
  if (x == -DBL_MAX) {
    out[0] = 0;
    return;
  }
  // The 1-based rule numbers pixels and samples; an axis of values shows them as they are.
  if (rounding && !(flags & kAxisValues))
    x = (flags & (kAxisWhole | kAxisRangeSet)) ? std::nearbyint(x) : std::floor(x) + 1.0;
  __drawDigitsText(x, kCoordDigits, out, size);
  const size_t n = std::strlen(out);
  if (n && out[n - 1] == '.') out[n - 1] = 0;
}

void __drawValueText(double v, uint32_t rounding, char* out, size_t size) {
  if (!out || size == 0) return;
  if (v == -DBL_MAX) {
    out[0] = 0;
    return;
  }
  if (rounding) v = std::trunc(v);
  __drawDigitsText(v, kValueDigits, out, size);
}

void __drawCoordUpdateXY(CellDrawArea* a, const DrawCursor* cur) {
  if (!a || !cur) return;
  if (cur->x != a->lastX) {
    a->lastX = cur->x;
    __drawCoordShow(a, 0);
  }
  if (cur->y != a->lastY) {
    a->lastY = cur->y;
    __drawCoordShow(a, 1);
  }
}

void __drawValueUpdate(CellDrawArea* a, const DrawCursor* cur) {
  if (!a || !cur) return;
  if (cur->value != a->lastValue) {
    a->lastValue = cur->value;
    __drawValueFormat(a);
  }
}

void __drawCoordUpdate(CellDrawArea* a, const DrawCursor* cur) {
  __drawCoordUpdateXY(a, cur);
  __drawValueUpdate(a, cur);
}
