#include "io/numtext.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

#include "util/calc.h"
#include "util/numconv.h"
#include "util/text.h"

namespace {

// The shared integer reader (strtol rules, saturated), leaving errno as it was. The
// characters used, 0 when no digit was read.
int readInt(const char* text, int base, int64_t* out) {
  const int saved = errno;
  const char* end = text;
  const int64_t v = __strToInt64Base(text, &end, base, 0);
  errno = saved;
  if (end == text) return 0;
  *out = v;
  return static_cast<int>(end - text);
}

}  // namespace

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
  if (!(__chrIsDigit(*p) || (*p == '.' && __chrIsDigit(p[1]))))
    return 0;
  // The number's own extent (digits, fraction, exponent): looking past it for every number
  // of a long line would make reading a line quadratic.
  const char* end = p;
  auto digits = [&end] {
    while (__chrIsDigit(*end)) ++end;
  };
  digits();
  if (*end == '.') ++end, digits();
  if (*end == 'e' || *end == 'E') {
    const char* e = end + 1;
    if (*e == '+' || *e == '-') ++e;
    if (__chrIsDigit(*e)) end = e, digits();
  }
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
  const char* p = text + (*text == '+' || *text == '-');
  if (!__chrIsDigit(*p)) return 0;
  return readInt(text, 10, out);
}

int __numScanInt(const char* text, int32_t* out) {
  if (!text) return 0;
  const char* p = text;
  while (*p && __chrIsSpace(*p)) ++p;
  int64_t v = 0;
  const int n = __numReadInt(p, &v);
  if (!n) return 0;
  *out = satNarrow<int32_t>(v);
  return static_cast<int>(p - text) + n;
}

int __numReadIntAuto(const char* text, int64_t* out) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  // Only a sign or a digit may follow: the shared reader would also pass line ends.
  if (*p != '+' && *p != '-' && !__chrIsDigit(*p)) return 0;
  const int n = readInt(p, 0, out);
  return n ? static_cast<int>(p - text) + n : 0;
}
