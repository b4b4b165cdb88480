// The typed value of an edit field: the readers of its text (through the calculator) and the
// forms the value is written back in.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gw/edit.h"
#include "gw/wgt.h"
#include "util/calc.h"
#include "util/log.h"
#include "util/numconv.h"
#include "util/text.h"

namespace {

// Calculator state shared by every read in this file, freed by gwEditCalcFree.
CalcContext gCalc{};
// The error of the last gWgtEditValueGet call, reset on each call and read through
// gWgtEditErrorText.
const char* gLastError = nullptr;

// The error text of a final value that is not finite: the calculator's own status text.
constexpr const char* kMsgNotFinite = "infinite or nan";

// file-local: what an edit field shows as 0
constexpr double kTiny = 1e-307;

const char* textOf(const gWgt* w) { return w && w->text.str ? w->text.str.c_str() : nullptr; }

// Digits to the text's end (blanks before it allowed) -> the reader's result, 0 when none read.
bool readBase(const gWgt* w, int base, uint32_t* out) {
  const char* s = textOf(w);
  // Empty text reads nothing; when no digit is read, out is left untouched.
  if (!s || !*s) return false;
  const char* end = nullptr;
  // Base-2 digits read as one 32-bit word: a stray digit counts as 1 and the reading goes on (16),
  // too many digits give all bits set (1).
  const uint32_t v = base == 2 ? static_cast<uint32_t>(__strToInt32Base(s, &end, 2, 17))
                               : static_cast<uint32_t>(__strToInt64Base(s, &end, base, 1));
  if (end == s) return false;
  *out = v;
  return true;
}

template <typename T>
T clampTo(T v, T lo, T hi) {
  // Equal bounds mean the field has no range, so the value passes unclamped; with lo 1 and hi 3, a
  // 5 gives 3.
  if (lo == hi) return v;
  return v < lo ? lo : v > hi ? hi : v;
}

// Colon fields right-aligned into milliseconds: h:m:s:ms.
bool readTimeMs(const char* s, uint64_t* ms) {
  int32_t f[4] = {};
  if (__strParseColonInts(s, f, 0) < 1) return false;
  *ms = ((uint64_t(uint32_t(f[0])) * 60 + uint32_t(f[1])) * 60 + uint32_t(f[2])) * 1000 + uint32_t(f[3]);
  return true;
}

// "1wk 2d 3:04:05", each part optional; the colon fields are h:m:s, m:s or s.
bool readSeconds(const char* s, uint64_t* out) {
  uint64_t total = 0;
  bool any = false;
  for (;;) {
    while (*s == ' ') ++s;
    char* end = nullptr;
    // Reads "<n>wk" (604800 s each) and "<n>d" (86400 s each). A number without either suffix
    // stops the loop without advancing s, so it is read again as a colon field.
    if (!__chrIsDigit(*s)) break;
    const unsigned long long n = std::strtoull(s, &end, 10);
    if (std::strncmp(end, "wk", 2) == 0) {
      total += n * 604800ull;
      s = end + 2;
      any = true;
    } else if (*end == 'd') {
      total += n * 86400ull;
      s = end + 1;
      any = true;
    } else {
      break;
    }
  }
  int32_t f[4] = {};
  const int n = __strParseColonInts(s, f, 0);
  if (n < 1 && !any) return false;
  // Only the last three colon fields count, as h:m:s: "1wk 2d 3:04:05" gives 604800+172800+11045 =
  // 788645.
  total += (uint64_t(uint32_t(f[1])) * 60 + uint32_t(f[2])) * 60 + uint32_t(f[3]);
  *out = total;
  return true;
}

}  // namespace

void gwEditCalcFree() { __calcFree(&gCalc); }

const char* gWgtEditErrorText() { return gLastError; }

int gWgtEditValueGet(gWgt* w, double* out, int useCalc) {
  gLastError = nullptr;
  const char* s = textOf(w);
  if (!s || !out) return 0;
  while (*s && __chrIsSpace(*s)) ++s;
  if (!*s) return 0;
  double v = 0.0;
  if (useCalc) {
    if (!calc(&gCalc, s)) {
      gLastError = gCalc.errorText ? gCalc.errorText : gCalc.note;
      // The calculator leaves no text when the text ends where an operand is due ("2*").
      if (!gLastError) gLastError = kCalcTextNotCorrect;
      return 0;
    }
    // A value that is not finite keeps the field's old value: it is never stored as 0.0.
    if (gCalc.error == kCalcErrNotFinite) {
      gLastError = kMsgNotFinite;
      return 0;
    }
    // The calculator's note is passed on even after a success.
    gLastError = gCalc.note;
    v = gCalc.result.type == kDtFloat64 ? gCalc.result.f : static_cast<double>(gCalc.result.i);
  } else {
    // Without the calculator the text must start with a digit or with '.' and a digit, so a sign
    // is refused. strtod ignores anything after the number, and an infinite result is refused.
    const bool digit = __chrIsDigit(s[0]) || (s[0] == '.' && __chrIsDigit(s[1]));
    if (!digit) return 0;
    char* end = nullptr;
    v = std::strtod(s, &end);
    if (end == s || std::isinf(v)) return 0;
  }
  // Magnitudes below kTiny are stored as exactly 0.
  if (std::fabs(v) < kTiny) v = 0.0;
  *out = v;
  return 1;
}

int gWgtEditFloatGet(gWgt* w, float* out, int useCalc) {
  double v;
  if (!out || !gWgtEditValueGet(w, &v, useCalc)) return 0;
  // The largest finite float: larger magnitudes are clamped before the conversion.
  constexpr double kMax = 3.4028234663852886e38;
  *out = v > kMax ? float(kMax) : v < -kMax ? float(-kMax) : float(v);
  return 1;
}

int gWgtEditIntGet(gWgt* w, int32_t* out, int useCalc) {
  double v;
  if (!out || !gWgtEditValueGet(w, &v, useCalc)) return 0;
  *out = satTrunc<int32_t>(v < 0.0 ? v - 0.5 : v + 0.5);
  return 1;
}

int gWgtEditUIntGet(gWgt* w, uint32_t* out, int useCalc) {
  double v;
  if (!out || !gWgtEditValueGet(w, &v, useCalc)) return 0;
  *out = v <= 0.0 ? 0u : satTrunc<uint32_t>(v + 0.5);
  return 1;
}

int gWgtEditInt64Get(gWgt* w, int64_t* out, int useCalc) {
  double v;
  if (!out || !gWgtEditValueGet(w, &v, useCalc)) return 0;
  *out = satTrunc<int64_t>(v < 0.0 ? v - 0.5 : v + 0.5);
  return 1;
}

int gWgtEditUInt64Get(gWgt* w, uint64_t* out, int useCalc) {
  double v;
  if (!out || !gWgtEditValueGet(w, &v, useCalc)) return 0;
  *out = v <= 0.0 ? 0u : satTrunc<uint64_t>(v + 0.5);
  return 1;
}

// Hex and binary are read as digits only, never through the calculator.
int gWgtEditHexGet(gWgt* w, uint32_t* out) { return out && readBase(w, 16, out) ? 1 : 0; }
int gWgtEditBinGet(gWgt* w, uint32_t* out) { return out && readBase(w, 2, out) ? 1 : 0; }

int gWgtEditValueRead(gWgt* w, int useCalc) {
  // Nothing is read while the field is pressed, nor for a type beyond the last known one.
  if (!w || !w->text.str || w->pressed || w->valueType > kGwEditTypeLast) return 0;
  gWgtValue& v = w->value;
  const gWgtValue lo = w->lower, hi = w->upper;
  switch (w->valueType) {
    case kGwEditInt: {
      int32_t x;
      if (!gWgtEditIntGet(w, &x, useCalc)) return 0;
      v.i32 = clampTo(x, lo.i32, hi.i32);
      return 1;
    }
    case kGwEditBin:
    case kGwEditHex: {
      uint32_t x;
      if (!(w->valueType == kGwEditBin ? gWgtEditBinGet(w, &x) : gWgtEditHexGet(w, &x))) return 0;
      v.u32 = clampTo(x, lo.u32, hi.u32);
      return 1;
    }
    case kGwEditHexPrefix:
    case kGwEditUInt:
    case kGwEditFlag: {
      uint32_t x;
      if (!gWgtEditUIntGet(w, &x, useCalc)) return 0;
      // A flag takes 0 or 1, with anything above 1 becoming 1, and ignores the bounds.
      v.u32 = w->valueType == kGwEditFlag ? (x > 1 ? 1u : x) : clampTo(x, lo.u32, hi.u32);
      return 1;
    }
    case kGwEditTimeMs: {
      uint64_t ms;
      if (!readTimeMs(w->text.str.c_str(), &ms)) return 0;
      // Milliseconds saturate at UINT32_MAX; time, seconds and time-in-seconds values ignore the
      // bounds.
      v.u32 = ms > UINT32_MAX ? UINT32_MAX : uint32_t(ms);
      return 1;
    }
    case kGwEditInt64: {
      int64_t x;
      if (!gWgtEditInt64Get(w, &x, useCalc)) return 0;
      v.i64 = clampTo(x, lo.i64, hi.i64);
      return 1;
    }
    case kGwEditSeconds: {
      uint64_t s;
      if (!readSeconds(w->text.str.c_str(), &s)) return 0;
      v.u64 = s;
      return 1;
    }
    case kGwEditUInt64: {
      uint64_t x;
      if (!gWgtEditUInt64Get(w, &x, useCalc)) return 0;
      v.u64 = clampTo(x, lo.u64, hi.u64);
      return 1;
    }
    case kGwEditFloat: {
      float x;
      if (!gWgtEditFloatGet(w, &x, useCalc)) return 0;
      v.f32 = clampTo(x, lo.f32, hi.f32);
      return 1;
    }
    case kGwEditTimeSec: {
      uint64_t ms;
      if (!readTimeMs(w->text.str.c_str(), &ms)) return 0;
      // Stored as seconds: 3723004 ms gives 3723.004.
      v.f64 = double(ms) * 0.001;
      return 1;
    }
    case kGwEditAngle:
    case kGwEditPercent:
    case kGwEditDouble: {
      double x;
      if (!gWgtEditValueGet(w, &x, useCalc)) return 0;
      x = clampTo(x, lo.f64, hi.f64);
      // fmod keeps the sign: 370 gives 10, 720 gives 0 and -30 stays -30.
      v.f64 = w->valueType == kGwEditAngle ? std::fmod(x, 360.0) : x;
      return 1;
    }
    default:
      return 0;
  }
}

int gwFormatSignificant(char* buf, int size, double v, int digits) {
  if (!buf || size < 1) return 0;
  digits = digits < 1 ? 1 : digits > 17 ? 17 : digits;
  if (!std::isfinite(v)) return __strPrintf(buf, size, "%s", std::isnan(v) ? "nan" : v < 0 ? "-inf" : "inf");
  // The correctly rounded digits and the exponent come from the exponent form.
  char e[40];
  // Rounding is left to the exponent form: 1234.5 with 3 digits gives "1.23e+03", so the digits
  // are 123 and the exponent is 3.
  std::snprintf(e, sizeof e, "%.*e", digits - 1, v);
  const char* p = e;
  const bool neg = *p == '-';
  if (neg) ++p;
  char mant[20];
  int n = 0;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') mant[n++] = *p;
  const int exp = std::atoi(p + 1);
  while (n > 1 && mant[n - 1] == '0') --n;  // trailing zeros go
  char out[64];
  int o = 0;
  if (neg) out[o++] = '-';
  // The exponent form is used when the exponent is below -4 or at least digits: 1234.5 with 3
  // digits stays "1.23e+03".
  if (exp < -4 || exp >= digits) {
    out[o++] = mant[0];
    if (n > 1) {
      out[o++] = '.';
      for (int i = 1; i < n; ++i) out[o++] = mant[i];
    }
    o += std::snprintf(out + o, sizeof out - size_t(o), "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
  } else if (exp < 0) {
    // 0.00123 with 3 digits has exponent -3, so two zeros go before "123", giving "0.00123".
    out[o++] = '0';
    out[o++] = '.';
    for (int i = 0; i < -exp - 1; ++i) out[o++] = '0';
    for (int i = 0; i < n; ++i) out[o++] = mant[i];
  } else {
    // Digits are padded with zeros up to the exponent: 100 with 3 digits keeps only "1" after
    // trailing zeros go, then prints "100"; 12.5 gives "12.5".
    for (int i = 0; i <= exp; ++i) out[o++] = i < n ? mant[i] : '0';
    if (n > exp + 1) {
      out[o++] = '.';
      for (int i = exp + 1; i < n; ++i) out[o++] = mant[i];
    }
  }
  out[o] = '\0';
  return __strPrintf(buf, size, "%s", out);
}

// The text of the value in its type's form -> its length, 0 for types without a value.
static int gwEditValueFormat(const gWgt* w, char* b, int size) {
  // The buffer must hold at least a digit and the terminator.
  if (!w || !b || size < 2) return 0;
  const gWgtValue& v = w->value;
  const int32_t maxLen = w->text.maxLen;
  b[0] = '\0';
  switch (w->valueType) {
    case kGwEditInt:
      return __strPrintf(b, size, "%d", v.i32);
    case kGwEditBin: {
      // Eight bits when maxLen is below 9, otherwise 32: 5 gives "00000101".
      const int bits = maxLen < 9 ? 8 : 32;
      int n = 0;
      for (int i = bits - 1; i >= 0 && n < size - 1; --i) b[n++] = (v.u32 >> i) & 1u ? '1' : '0';
      b[n] = '\0';
      return n;
    }
    case kGwEditHex: {
      // maxLen sets the minimum number of hex digits; more are printed when needed, so 0x1A3 with
      // 2 digits is still "1A3".
      const int digits = maxLen < 2 ? 1 : maxLen < 3 ? 2 : maxLen < 4 ? 3 : maxLen < 5 ? 4 : 8;
      return __strPrintf(b, size, "%.*X", digits, v.u32);
    }
    case kGwEditHexPrefix: {
      // Below a maxLen of 16, only the low 16 bits are shown.
      if (maxLen < 16) {
        const int digits = maxLen < 5 ? 1 : maxLen < 8 ? 2 : maxLen < 13 ? 3 : 4;
        return __strPrintf(b, size, "0x%.*X", digits, v.u32 & 0xFFFFu);
      }
      return __strPrintf(b, size, "0x%.8X", v.u32);
    }
    case kGwEditUInt:
    case kGwEditFlag:
      return __strPrintf(b, size, "%u", v.u32);
    case kGwEditTimeMs: {
      const uint32_t ms = v.u32;
      // Hours do not wrap: 3723004 gives "01:02:03:004".
      return __strPrintf(b, size, "%.2u:%.2u:%.2u:%.3u", ms / 3600000u, ms / 60000u % 60u, ms / 1000u % 60u,
                         ms % 1000u);
    }
    case kGwEditInt64:
      return __strPrintf(b, size, "%" PRId64, v.i64);
    case kGwEditSeconds: {
      // 788645 gives "1wk 2d 3:04:05". Without hours, days or weeks, total minutes are shown: 125
      // gives "2:05".
      const uint64_t s = v.u64, weeks = s / 604800u, days = s / 86400u % 7u;
      const uint64_t hours = s / 3600u % 24u, minutes = s / 60u % 60u, seconds = s % 60u;
      int n = 0;
      if (weeks) n += __strPrintf(b + n, size - n, "%" PRIu64 "wk ", weeks);
      if (days || weeks) n += __strPrintf(b + n, size - n, "%" PRIu64 "d ", days);
      if (hours || days || weeks)
        n += __strPrintf(b + n, size - n, "%" PRIu64 ":%02" PRIu64 ":%02" PRIu64, hours, minutes, seconds);
      else
        n += __strPrintf(b + n, size - n, "%" PRIu64 ":%02" PRIu64, s / 60u, seconds);
      return n;
    }
    case kGwEditUInt64:
      return __strPrintf(b, size, "%" PRIu64, v.u64);
    case kGwEditFloat:
      return gwFormatSignificant(b, size, double(v.f32), 9);
    case kGwEditTimeSec: {
      // Non-finite and non-positive values show as zero time.
      const double s = std::isfinite(v.f64) && v.f64 > 0.0 ? v.f64 : 0.0;
      const uint64_t whole = satTrunc<uint64_t>(s);
      const uint32_t ms = satTrunc<uint32_t>((s - std::floor(s)) * 1000.0);
      return __strPrintf(b, size, "%.2" PRIu64 ":%.2u:%.2u:%.3u", whole / 3600u, uint32_t(whole / 60u % 60u),
                         uint32_t(whole % 60u), ms);
    }
    case kGwEditAngle:
    case kGwEditPercent: {
      // One byte is held back so the degree or percent sign still fits before the terminator.
      int n = gwFormatSignificant(b, size - 1, v.f64, 11);
      b[n++] = w->valueType == kGwEditAngle ? char(kGwDegreeSign) : '%';
      b[n] = '\0';
      return n;
    }
    case kGwEditDouble:
      return gwFormatSignificant(b, size, v.f64, 12);
    default:
      return 0;
  }
}

int gwEditValueCommit(gWgt* w) {
  const int read = gWgtEditValueRead(w, 1);
  // What the user typed is replaced by the old value below: the log keeps why.
  if (!read && w && w->valueType && w->valueType <= kGwEditTypeLast && !w->pressed && gLastError && w->text.str)
    __clibLog("Edit field \"%.64s\": %s", w->text.str.c_str(), gLastError);
  // A failed read on a field with no value type returns 0; otherwise the stored value is shown
  // again, which is the old one when the read failed.
  if (!read && !w->valueType) return 0;
  return gWgtEditValueShow(w, nullptr);
}

int gWgtEditValueShow(gWgt* w, char* buffer) {
  char local[64];
  char* b = buffer ? buffer : local;
  // Formatting is bounded by the local buffer's 64 bytes even when a buffer is given, so a given
  // buffer must hold 64 bytes.
  if (!(w = gWgtValid(w)) || !gwEditValueFormat(w, b, sizeof local)) return 0;
  gWgtSetText(w, b);
  return 1;
}
