#include "io/formats/fits_out.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/writefile.h"

namespace {

constexpr size_t kCard = 80;
constexpr size_t kBlock = 2880;
constexpr size_t kValueEnd = 30;      // columns 11-30 hold a fixed-format value
constexpr size_t kCommentCols = 48;   // after " /"
constexpr size_t kTextCols = 72;      // commentary text after the keyword columns

// The piece of text that fits `cols` columns: cut after the last blank within cols - 1
// columns, else at cols.
size_t pieceLength(const char* text, size_t cols) {
  const size_t len = std::strlen(text);
  if (len <= cols) return len;
  for (size_t i = cols - 1; i > 0; --i)
    if (text[i - 1] == ' ') return i;
  return cols;
}

void padTo(std::string* out, size_t cardStart, size_t column) {
  const size_t at = out->size() - cardStart;
  if (at < column) __fits_PutBlanks(out, column - at);
}

}  // namespace

int __fits_PutBlanks(std::string* out, size_t n) {
  out->append(n, ' ');
  return static_cast<int>(n);
}

uint64_t __fits_PutZeros(IOFileWriter* out, uint64_t n) {
  if (!n || !out->fill(0, n)) return 0;
  return n;
}

int __fits_PutCommentText(std::string* out, const char* text, const char* keyword) {
  int bytes = 0;
  const char* p = text ? text : "";
  do {
    const size_t start = out->size();
    char key[9] = "        ";
    if (keyword) std::memcpy(key, keyword, std::min<size_t>(std::strlen(keyword), 8));
    out->append(key, 8);
    const size_t n = pieceLength(p, kTextCols);
    out->append(p, n);
    padTo(out, start, kCard);
    bytes += static_cast<int>(kCard);
    p += n;
  } while (*p);
  return bytes;
}

int __fits_PutComment(std::string* out, const char* comment) {
  out->append(" /");
  const char* c = comment ? comment : "";
  const size_t n = pieceLength(c, kCommentCols);
  out->append(c, n);
  __fits_PutBlanks(out, kCommentCols - n);
  int bytes = 2 + static_cast<int>(kCommentCols);
  const char* rest = c + n;
  while (*rest == ' ') ++rest;
  if (*rest) bytes += __fits_PutCommentText(out, rest);
  return bytes;
}

int __fits_PutInt(std::string* out, const char* prefix, int64_t value) {
  char num[32];
  const int n = std::snprintf(num, sizeof num, "%lld", static_cast<long long>(value));
  if (n <= 0 || n > 20) return 0;
  out->append(prefix, 10);
  __fits_PutBlanks(out, 20 - static_cast<size_t>(n));
  out->append(num);
  return static_cast<int>(kValueEnd);
}

std::string __fits_RealText(double v) {
  if (!std::isfinite(v)) return {};
  if (v == 0.0) return "0";
  char buf[40];
  // A whole number as the exact integer: a reader may take a value without a point as an
  // integer, and 2^63 must stay 9223372036854775808 (the shortest form, 9223372036854776000,
  // is another integer).
  if (std::fabs(v) < 1e20 && std::trunc(v) == v) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
    if (std::strlen(buf) <= 20) return buf;
  }
  // The fewest significant digits that read back as the same double.
  for (int p = 1; p <= 17; ++p) {
    std::snprintf(buf, sizeof buf, "%.*e", p - 1, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  // buf is [-]d[.ddd]e[+-]xx: its digits without the point, and the power of ten of the first.
  const bool negative = buf[0] == '-';
  std::string digits;
  const char* p = buf + (negative ? 1 : 0);
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  const int exp = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int n = static_cast<int>(digits.size());
  std::string t = negative ? "-" : "";
  // Decimal notation whenever it fits the fixed value field.
  if (exp >= 0 && exp < 20) {
    if (n <= exp + 1)
      t += digits + std::string(static_cast<size_t>(exp + 1 - n), '0');
    else
      t += digits.substr(0, static_cast<size_t>(exp + 1)) + '.' + digits.substr(static_cast<size_t>(exp + 1));
  } else if (exp < 0 && exp > -20) {
    t += "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
  }
  if (t.size() > (negative ? 1u : 0u) && t.size() <= 20) return t;
  t = negative ? "-" : "";
  t += digits[0];
  if (n > 1) t += '.' + digits.substr(1);
  char e[16];
  std::snprintf(e, sizeof e, "E%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
  return t + e;
}

int __fits_PutReal(std::string* out, const char* prefix, double value) {
  const std::string t = __fits_RealText(value);
  if (t.empty() || t.size() > 20) return 0;
  out->append(prefix, 10);
  __fits_PutBlanks(out, 20 - t.size());
  out->append(t);
  return static_cast<int>(kValueEnd);
}

int __fits_PutKeyValue(std::string* out, const char* keyword, const char* value, const char* comment) {
  if (!keyword || !*keyword || !value) return 0;
  const size_t vlen = std::strlen(value);
  if (10 + vlen > kCard) return 0;
  const size_t start = out->size();
  char key[9] = "        ";
  std::memcpy(key, keyword, std::min<size_t>(std::strlen(keyword), 8));
  out->append(key, 8);
  out->append("= ");
  if (vlen <= 20) {
    __fits_PutBlanks(out, 20 - vlen);
    out->append(value);
    __fits_PutComment(out, comment);
    return static_cast<int>(out->size() - start);
  }
  // A longer value goes whole from column 11: cut to 20 columns a string would lose its
  // closing quote and a number its last digits.
  out->append(value);
  const size_t room = kCard - (out->size() - start);
  if (comment && *comment && room > 4) {
    out->append(" / ");
    out->append(comment, std::min(std::strlen(comment), room - 3));
  }
  padTo(out, start, kCard);
  return static_cast<int>(kCard);
}

void __fits_PadHeader(std::string* out) {
  const size_t rest = out->size() % kBlock;
  if (rest) __fits_PutBlanks(out, kBlock - rest);
}
