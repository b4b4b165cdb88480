// The expression calculator of the edit fields, its number scanner and the integer readers
// with base prefixes. A result is a finite number of one kind, a failure has a code and no
// value, and every reader stops within the text.
// fuzz-link: zolk_util
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_target.h"
#include "util/calc.h"

namespace {

std::vector<std::string> seeds() {
  return {
      "7/2.0 + -7%3 * 2(3+4)",
      "1<2+3 == 3 && 2 || 0.5",
      "2*3**2 - 2^10 & 5 | 4",
      "0x1F + 017 + ,5 + 1,5 + 1.5e3",
      "9223372036854775808 - 1e999",
      "5 // comment",
      "5;6#x)",
      "1 <> 2",
      "1/0 + 7 % 0.0 + 1/1e-308",
      "0 ** 0 + (-8) ** 0.5 + (-2) ** 3",
      "1e308*10 + 10**400.5 + 2**1024",
      "~5 + !0.0 + ~2.7 - 5-~3 + --5 + +5",
      "pi * PI + twopi + e + gamma",
      "gamma5 + gamma(5) + sin30 + sin 1 - sin -1 + Sin(1)",
      "sinc(0) + abs(-2.5) + sign(-0.5) + zsign(0) + round(-2.5) + truncate(-2.7) + floor 5 + ceil(1.2)",
      "lg10(1000) + log2(8) + ln(1e-20) + sqrt(-1)",
      "asin(2) + acos(-1.5) + tang(1) + ctang(0) + tangh(1)",
      "j0(1) + j1(1) + y0(0) + y1(-1) + mbes(1000) + i0(3) + exp(1000) + sinh 1000 + cosh 2",
      "(-9223372036854775807-1)/-1 + (-9223372036854775807-1)%-1",
      "abs(-9223372036854775807-1) + ~1e30 + 1e30|0",
      "(0/0.5-1e300*1e300)|0",
      "1<<70 + 1<<-1 + -8>>-1 + -8>>1",
      "1.2.3 + 09 + 0x + 1e+ + 1e-5",
      "((((1))))",
      "-0x7fffffffffffffff",
      "$",
  };
}

// The integer readers as the edit fields call them.
void readIntegers(const char* text) {
  const size_t len = std::strlen(text);
  for (int base : {0, 2, 8, 10, 16, 36, 37, -1}) {
    for (unsigned flags : {0u, 1u, 16u, 17u}) {
      const char* end = nullptr;
      __strToInt64Base(text, &end, base, flags);
      if (end < text || end > text + len) std::abort();
      end = nullptr;
      __strToInt32Base(text, &end, base, flags);
      if (end < text || end > text + len) std::abort();
    }
  }
}

// The scanner with buffers down to the smallest it takes: it fills them no further.
void scanNumbers(const char* text) {
  const size_t len = std::strlen(text);
  for (int cap : {2, 5, kCalcTokenSize}) {
    char buf[kCalcTokenSize + 1];
    buf[cap] = '\x7f';
    const char* end = nullptr;
    __calcParseNumber(text, &end, buf, cap);
    if (end < text || end > text + len || buf[cap] != '\x7f' || !std::memchr(buf, 0, static_cast<size_t>(cap)))
      std::abort();
  }
}

}  // namespace

ZOLK_FUZZ_TARGET(calc, seeds) {
  // One context for every run, as an edit field keeps its own.
  static CalcContext ctx{};
  const auto text = zolkfuzz::cString(data, size);
  if (calc(&ctx, text.get())) {
    const CalcValue& r = ctx.result;
    if (ctx.error || (r.type != kDtInt64 && r.type != kDtFloat64) || (r.type == kDtFloat64 && !std::isfinite(r.f)))
      std::abort();
  } else if (ctx.error == 0 || ctx.result.type != 0) {
    std::abort();
  }
  readIntegers(text.get());
  scanNumbers(text.get());
}
