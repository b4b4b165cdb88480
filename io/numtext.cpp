#include "io/numtext.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

int __numReadReal(const char* text, double* out, bool* inf) {
  if (inf) *inf = false;
  if (!text) return 0;
  const char* p = text;
  bool neg = false;
  if (*p == '+' || *p == '-') {
    neg = *p == '-';
    ++p;
  }
  // from_chars accepts "inf" and "nan"; a file number must start with a digit or a point.
  if (!(std::isdigit(static_cast<unsigned char>(*p)) ||
        (*p == '.' && std::isdigit(static_cast<unsigned char>(p[1])))))
    return 0;
  const char* end = p + std::strlen(p);
  double v = 0;
  auto r = std::from_chars(p, end, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Either an overflow or an underflow: tell them apart by the exponent's sign.
    const char* e = p;
    while (e < r.ptr && *e != 'e' && *e != 'E') ++e;
    const bool under = e < r.ptr && e[1] == '-';
    v = under ? 0.0 : std::numeric_limits<double>::infinity();
    if (!under && inf) *inf = true;
  } else if (r.ec != std::errc()) {
    return 0;
  }
  *out = neg ? -v : v;
  return static_cast<int>(r.ptr - text);
}

int __numReadInt(const char* text, int64_t* out) {
  if (!text) return 0;
  const char* p = text;
  bool neg = false;
  if (*p == '+' || *p == '-') {
    neg = *p == '-';
    ++p;
  }
  if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
  uint64_t v = 0;
  bool big = false;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    const uint64_t d = static_cast<uint64_t>(*p - '0');
    if (v > (UINT64_MAX - d) / 10) big = true;
    else v = v * 10 + d;
    ++p;
  }
  constexpr uint64_t kMaxPos = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (neg) *out = (big || v > kMaxPos + 1) ? std::numeric_limits<int64_t>::min()
                                           : (v == kMaxPos + 1 ? std::numeric_limits<int64_t>::min()
                                                                : -static_cast<int64_t>(v));
  else *out = (big || v > kMaxPos) ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(v);
  return static_cast<int>(p - text);
}

int __numScanInt(const char* text, int32_t* out) {
  if (!text) return 0;
  const char* p = text;
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  int64_t v = 0;
  const int n = __numReadInt(p, &v);
  if (!n) return 0;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  *out = static_cast<int32_t>(v);
  return static_cast<int>(p - text) + n;
}

int __numReadIntAuto(const char* text, int64_t* out) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool neg = false;
  if (*p == '+' || *p == '-') {
    neg = *p == '-';
    ++p;
  }
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) {
    base = 16;
    p += 2;
  } else if (p[0] == '0') {
    base = 8;
  }
  if (!std::isxdigit(static_cast<unsigned char>(*p))) return 0;
  uint64_t v = 0;
  const char* start = p;
  for (;; ++p) {
    int d;
    const unsigned char c = static_cast<unsigned char>(*p);
    if (std::isdigit(c)) d = c - '0';
    else if (std::isxdigit(c)) d = std::tolower(c) - 'a' + 10;
    else break;
    if (d >= base) break;
    if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) v = UINT64_MAX;
    else v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  if (p == start) return 0;
  const uint64_t lim = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (v > lim) v = lim;
  *out = neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  return static_cast<int>(p - text);
}
