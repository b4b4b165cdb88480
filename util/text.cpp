/*
 * Helpers for NUL-terminated text: case-insensitive comparison through __chrLower, lookups in
 * lists of strings ended by an empty string, bounded copy, append and print routines that truncate
 * rather than fail, caret word-motion helpers for a line, and parsers for colon-separated numbers,
 * times and size display. Bounded forms always leave a terminator whenever size is positive.
 */
#include "util/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kListMaxEntries = 100;

// The result is the length stored, capped at size - 1 when vsnprintf fails or the text does not
// fit.
int printfV(char* buffer, int size, const char* fmt, va_list ap) {
  if (!buffer || size <= 0) return 0;
  if (!fmt) {
    buffer[0] = '\0';
    return 0;
  }
  const int r = std::vsnprintf(buffer, static_cast<size_t>(size), fmt, ap);
  if (r < 0 || r >= size) {
    buffer[size - 1] = '\0';
    return size - 1;
  }
  return r;
}

// The terminator is never a delimiter, even though strchr would find it in delims.
bool isDelim(char c, const char* delims) { return c && std::strchr(delims, c); }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

int __strCaseCmp(const char* a, const char* b) { return __strCaseCmpN(a, b, SIZE_MAX); }

// The loop ends at the first difference, at a shared terminator, or after n characters, and the
// result is -1, 0 or 1.
int __strCaseCmpN(const char* a, const char* b, size_t n) {
  for (; n; --n, ++a, ++b) {
    const unsigned char x = static_cast<unsigned char>(__chrLower(*a));
    const unsigned char y = static_cast<unsigned char>(__chrLower(*b));
    if (x != y) return x < y ? -1 : 1;
    if (!x) break;
  }
  return 0;
}

// The list is a series of strings ended by an empty one; at most 100 entries are scanned, entries
// starting with '*' are skipped, and a match gives 0 rather than its position.
int __strListFind(const char* name, const char* list) {
  if (!name || !list) return -1;
  const char* p = list;
  for (int i = 0; i < kListMaxEntries && *p; ++i) {
    if (*p != '*' && __strCaseCmp(p, name) == 0) return 0;
    p += std::strlen(p) + 1;
  }
  return -1;
}

int __strListFindN(const char* text, const char* list, int n) {
  if (!text || !list) return -1;
  // A negative n takes the whole text. An entry matches only when its length equals m exactly, so
  // "ab" with n = 1 matches the entry "a". '*' entries are not skipped here.
  const size_t m = n < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(n));
  const char* p = list;
  for (int i = 0; i < kListMaxEntries && *p; ++i) {
    const size_t len = std::strlen(p);
    if (len == m && __strCaseCmpN(p, text, m) == 0) return 0;
    p += len + 1;
  }
  return -1;
}

int __strPrintf(char* buffer, int size, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int r = printfV(buffer, size, fmt, ap);
  va_end(ap);
  return r;
}

int __strFromInt(char* buffer, int32_t value) { return __strPrintf(buffer, kStrIntBufSize, "%d", value); }

int __strFromInt64(char* buffer, int64_t value) { return __strFromInt64N(buffer, kStrIntBufSize, value); }

int __strFromInt64N(char* buffer, int size, int64_t value) {
  return __strPrintf(buffer, size, "%lld", static_cast<long long>(value));
}

char* __strCopyMax(char* dst, const char* src, int size) {
  if (!dst || size <= 0) return dst;
  // At most size - 1 characters are copied; memmove allows overlap.
  const size_t n = src ? strnlen(src, static_cast<size_t>(size) - 1) : 0;
  if (n) std::memmove(dst, src, n);
  dst[n] = '\0';
  return dst;
}

char* __strCatMax(char* dst, const char* src, int size) {
  if (!dst || size <= 0) return dst;
  // A dst with no terminator within size is returned as it is. Example size 8, dst "abcde", src
  // "xyz": len 5, n 2, giving "abcdexy".
  const size_t len = strnlen(dst, static_cast<size_t>(size));
  if (len >= static_cast<size_t>(size)) return dst;
  const size_t n = src ? strnlen(src, static_cast<size_t>(size) - 1 - len) : 0;
  if (n) std::memmove(dst + len, src, n);
  dst[len + n] = '\0';
  return dst;
}

int __strLenMax(const char* text, int n) {
  if (!text || n <= 0) return 0;
  return static_cast<int>(strnlen(text, static_cast<size_t>(n)));
}

char* __strDupN(const char* text, int n) {
  if (!text) return nullptr;
  // A negative n copies the whole text; the copy is malloc'd and released with __strFree.
  const size_t len = n < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(n));
  char* copy = static_cast<char*>(std::malloc(len + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, len);
  copy[len] = '\0';
  return copy;
}

void __strFree(char* text) { std::free(text); }

char* __strCopy(char* dst, const char* src) {
  if (!dst) return dst;
  if (!src) src = "";
  std::memmove(dst, src, std::strlen(src) + 1);
  return dst;
}

int __strLen(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

int __memFill(void* area, int byte, size_t n) {
  if (area && n) std::memset(area, byte, n);
  return 1;
}

int __strPrintableLen(const char* text) {
  if (!text) return 0;
  int n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p, ++n)
    if ((*p < 32 && *p != '\t') || *p == 127) break;
  return n;
}

void __strTabsToSpaces(char* text) {
  if (!text) return;
  for (; *text; ++text)
    if (*text == '\t') *text = ' ';
}

void __strRemoveChar(char* text, char ch) {
  if (!text || !ch) return;
  char* p = text;
  while ((p = std::strchr(p, ch)) != nullptr) {
    if (p[1] == '\0') break;  // the last character stays
    // After a removal p steps past the character shifted into its place, so in "a,,b" with ','
    // only the first comma goes, leaving "a,b".
    std::memmove(p, p + 1, std::strlen(p + 1) + 1);
    ++p;
  }
}

// The result is how far to move left from pos, at most before: first any spaces, then one run of
// characters that are all delimiters or all not. With "ab  " before pos and letters not in delims,
// the result is 4.
int __txtPrevWord(const char* pos, int before, const char* delims) {
  if (!pos || before <= 0) return 0;
  if (!delims) delims = kTxtWordDelims;
  int i = 0;
  while (i < before && pos[-1 - i] == ' ') ++i;
  if (i == before) return i;
  const bool runIsDelim = isDelim(pos[-1 - i], delims);
  while (i < before && isDelim(pos[-1 - i], delims) == runIsDelim) ++i;
  return i;
}

int __txtWordStart(const char* pos, int before, const char* delims) {
  if (!pos || before <= 0) return 0;
  if (!delims) delims = kTxtWordDelims;
  // When pos sits where the delimiter kind changes it is already at a word start, so 0; otherwise
  // it moves back to the start of the run.
  if (*pos && isDelim(*pos, delims) != isDelim(pos[-1], delims)) return 0;
  return __txtPrevWord(pos, before, delims);
}

// A word is counted with the spaces that follow it; a run of delimiters is counted alone.
int __txtWordLen(const char* pos, const char* delims) {
  if (!pos || !*pos) return 0;
  if (!delims) delims = kTxtWordDelims;
  int n = 0;
  if (!isDelim(*pos, delims)) {
    while (pos[n] && !isDelim(pos[n], delims)) ++n;
    while (pos[n] == ' ') ++n;
    return n;
  }
  while (isDelim(pos[n], delims)) ++n;
  return n;
}

int __strCharRunLen(const char* text, char ch) {
  if (!text) return 0;
  // strchrnul gives the first ch or the terminator; the result runs past that first run of ch.
  // Example "aa--b" with '-' gives 4; a character that is not present gives the whole length.
  const char* p = strchrnul(text, ch);
  while (ch && *p == ch) ++p;
  return static_cast<int>(p - text);
}

const char* __strFindCharEnd(char ch, const char* text) { return text ? strchrnul(text, ch) : nullptr; }

// At most four fields are read; a sign is skipped, so "-5" reads as 5. Trace "1:30": 1 is closed
// by ':', then 30 ends the text, so count is 2 and right alignment gives {0, 0, 1, 30}.
int __strParseColonInts(const char* text, int32_t out[4], int leftAlign) {
  int32_t fields[4] = {};
  int count = 0;
  const char* p = text ? text : "";
  while (count < 4) {
    while (isBlank(*p)) ++p;
    if (*p == '+' || *p == '-') ++p;
    bool digits = false;
    int32_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
      digits = true;
      const int d = *p - '0';
      v = v > (INT32_MAX - d) / 10 ? INT32_MAX : v * 10 + d;  // saturate: every caller caps lower
    }
    while (isBlank(*p)) ++p;
    // An empty field, as between "::", counts as 0.
    if (*p == ':') {  // a field, possibly empty, closed by a colon
      fields[count++] = v;
      ++p;
      continue;
    }
    if (digits) fields[count++] = v;
    break;
  }
  if (out) {
    for (int i = 0; i < 4; ++i) out[i] = 0;
    const int at = leftAlign ? 0 : 4 - count;
    for (int i = 0; i < count; ++i) out[at + i] = fields[i];
  }
  return count;
}

int __strParseTimeMs(const char* text, int32_t* ms) {
  int32_t f[4];
  // The fields are right-aligned as hours, minutes, seconds and milliseconds, so "1:30" gives 1 s
  // + 30 ms = 1030; "1:2:3:4" gives 3723004.
  if (__strParseColonInts(text, f, 0) == 0) return 0;
  auto cap = [](int32_t v, int32_t hi) { return v < hi ? v : hi; };
  const int32_t total = cap(f[0], 59) * 3600000 + cap(f[1], 59) * 60000 + cap(f[2], 59) * 1000 + cap(f[3], 999);
  if (ms) *ms = total;
  return 1;
}

int __strSize64(char* buffer, int64_t value) {
  const auto v = static_cast<long long>(value);
  // Up to 1000 the number is printed plainly, including 1000 itself. 1500 gives "1 500 Kb" and
  // 2000 gives "2 Kb"; 2500000 gives "2.500 Mb".
  if (v <= 1000) return __strPrintf(buffer, kStrSize64Buffer, "%lld", v);
  if (v < 1000000) {
    const long long rest = v % 1000;
    if (rest) return __strPrintf(buffer, kStrSize64Buffer, "%lld %03lld Kb", v / 1000, rest);
    return __strPrintf(buffer, kStrSize64Buffer, "%lld Kb", v / 1000);
  }
  const long long thousands = v % 1000000 / 1000;
  if (thousands) return __strPrintf(buffer, kStrSize64Buffer, "%lld.%03lld Mb", v / 1000000, thousands);
  return __strPrintf(buffer, kStrSize64Buffer, "%lld Mb", v / 1000000);
}
