// Number reading: the calculator's number scanner and the integer readers with base
// prefixes that the edit fields share.
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "util/calc.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Digit value of a letter or digit (A = 10, either case), or -1.
int digitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

// Appends to the scanner's buffer; false when it is full.
struct NumBuf {
  char* p;
  int used;
  int cap;  // characters that fit before the terminator
  bool put(char c) {
    if (used >= cap) return false;
    p[used++] = c;
    p[used] = 0;
    return true;
  }
};

// Decimal scan from s: digits, one point, one exponent with an optional sign right after it.
int scanDecimal(const char* s, const char** end, NumBuf& b, bool pointSeen) {
  bool expSeen = false;
  bool expDigits = false;
  int code = 5;
  for (;; ++s) {
    const char c = *s;
    if (isDigit(c)) {
      if (!b.put(c)) { code = 6; break; }
      if (expSeen) expDigits = true;
      continue;
    }
    if ((c == '.' || c == ',') && !expSeen) {
      if (pointSeen) { code = 7; break; }
      if (!b.put('.')) { code = 6; break; }
      pointSeen = true;
      continue;
    }
    if (c == 'e' || c == 'E') {
      if (expSeen) { code = 7; break; }
      if (!b.put(c)) { code = 6; break; }
      expSeen = true;
      continue;
    }
    if ((c == '+' || c == '-') && expSeen && (s[-1] == 'e' || s[-1] == 'E')) {
      if (!b.put(c)) { code = 6; break; }
      continue;
    }
    code = (expSeen && !expDigits) ? 8 : 5;
    break;
  }
  *end = s;
  if (!pointSeen && !expSeen) code -= 4;
  return code;
}

template <typename U>
U readUnsigned(const char* text, const char** end, int base, unsigned flags, bool* negative, bool* overflow) {
  const char* s = text;
  *negative = false;
  *overflow = false;
  if (end) *end = text;
  if (base == 1 || base > 36 || base < 0) return 0;
  while (isBlank(*s)) ++s;
  if (*s == '-') {
    *negative = true;
    ++s;
  } else if (*s == '+') {
    ++s;
  }
  // A 0x prefix is no digit: "0x" alone is a text without a number, unlike the C library's
  // readers, which take its 0.
  if ((base == 0 || base == 16) && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s += 2;
    base = 16;
  } else if (base == 0) {
    base = s[0] == '0' ? 8 : 10;
  }
  U acc = 0;
  bool any = false;
  for (;; ++s) {
    int d = digitValue(*s);
    if (d < 0) break;
    if (d >= base) {
      if (!(flags & 16)) break;
      d = base - 1;
    }
    any = true;
    // Past the range the accumulator stops, but the digits are still taken.
    if (!*overflow) {
      if (acc > (static_cast<U>(~U(0)) - static_cast<U>(d)) / static_cast<U>(base))
        *overflow = true;
      else
        acc = static_cast<U>(acc * static_cast<U>(base) + static_cast<U>(d));
    }
  }
  if (!any) return 0;
  if (end) *end = s;
  return acc;
}

template <typename S, typename U>
S readSigned(const char* text, const char** end, int base, unsigned flags) {
  bool negative, overflow;
  const U mag = readUnsigned<U>(text, end, base, flags, &negative, &overflow);
  if (flags & 1) {
    const U v = overflow ? static_cast<U>(~U(0)) : mag;
    return static_cast<S>(negative ? static_cast<U>(0 - v) : v);
  }
  constexpr U kMax = static_cast<U>(~U(0)) >> 1;  // largest positive value
  if (overflow || mag > kMax + (negative ? 1u : 0u)) {
    errno = ERANGE;
    return negative ? static_cast<S>(kMax + 1) : static_cast<S>(kMax);
  }
  return static_cast<S>(negative ? static_cast<U>(0 - mag) : mag);
}

}  // namespace

int __calcParseNumber(const char* text, const char** end, char* buffer, int bufferSize) {
  const char* dummy;
  if (!end) end = &dummy;
  *end = text;
  if (!text || !buffer || bufferSize < 2) return -2;
  NumBuf b{buffer, 0, bufferSize - 1};
  buffer[0] = 0;
  const char* s = text;
  if (*s == '+' || *s == '-') {
    b.put(*s++);
    while (isBlank(*s)) ++s;
  }
  if (*s == '.' || *s == ',') {
    if (!isDigit(s[1])) {
      buffer[0] = 0;
      return -2;
    }
    b.put('.');
    return scanDecimal(s + 1, end, b, true);
  }
  if (!isDigit(*s)) {
    buffer[0] = 0;
    return -2;
  }
  int base = 10;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    b.put(s[0]);
    b.put(s[1]);
    s += 2;
    if (digitValue(*s) < 0 || digitValue(*s) >= 16) {
      buffer[0] = 0;
      return 0;
    }
  } else if (s[0] == '0') {
    base = 8;
  }
  // A point or an exponent letter anywhere later makes it a decimal number.
  if (base != 16 && std::strpbrk(s, ".,eE")) return scanDecimal(s, end, b, false);
  for (;; ++s) {
    const int d = digitValue(*s);
    if (d < 0) {
      *end = s;
      return 1;
    }
    if (d >= base) {
      *end = s;
      return 4;
    }
    if (!b.put(*s)) {
      *end = s;
      return 2;
    }
  }
}

void __calcNumberWarning(int code, const char** text) {
  if (!text) return;
  switch (code) {
    case 2:
    case 6: *text = "very big string"; break;
    case 3: *text = "symbol not digit: here [0,F]"; break;
    case 4: *text = "bad digit found: here OCT: [0,7]; 10: [0,,9]; HEX: [0,F]"; break;
    case 7: *text = "repeating symbol"; break;
    case 8: *text = "bad symbol: here [0,9] [.,eE+-]"; break;
    default: break;
  }
}

const char* __calcTrailingDigits(const char* name) {
  if (!name) return nullptr;
  const size_t n = std::strlen(name);
  if (n < 2 || !isDigit(name[n - 1])) return nullptr;
  size_t i = n - 1;
  while (i > 1 && isDigit(name[i - 1])) --i;
  return name + i;
}

int32_t __strToInt32Base(const char* text, const char** end, int base, unsigned flags) {
  if (!text) {
    if (end) *end = text;
    return 0;
  }
  return readSigned<int32_t, uint32_t>(text, end, base, flags);
}

int64_t __strToInt64Base(const char* text, const char** end, int base, unsigned flags) {
  if (!text) {
    if (end) *end = text;
    return 0;
  }
  return readSigned<int64_t, uint64_t>(text, end, base, flags);
}
