// Text helpers shared across the system: look-ups in name lists, bounded formatting and
// copying, clean-up of texts from outside, the word steps of the edit fields, and numbers
// as text (time of day, sizes). Sizes of buffers count the terminator.
#pragma once

#include <cstddef>
#include <cstdint>

// Case and classes of characters are ASCII's, whatever locale the process runs under: GTK
// sets the environment's for the whole process at its first dialog, and under tr_TR the C
// library's tolower('I') is not 'i'. A byte of 0x80 or more is never a letter, digit or blank.
constexpr bool __chrIsUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool __chrIsLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr char __chrLower(char c) { return __chrIsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char __chrUpper(char c) { return __chrIsLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr bool __chrIsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool __chrIsAlpha(char c) { return __chrIsUpper(c) || __chrIsLower(c); }
constexpr bool __chrIsAlnum(char c) { return __chrIsAlpha(c) || __chrIsDigit(c); }
// Blank, tab, line feed, vertical tab, form feed, carriage return (the C locale's set).
constexpr bool __chrIsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// strcasecmp and strncasecmp with the fold above: below, at or above 0 as the folded texts
// compare byte by byte (unsigned).
int __strCaseCmp(const char* a, const char* b);
int __strCaseCmpN(const char* a, const char* b, size_t n);

// Name lists: terminated texts one after another, ended by an empty text.
// 0 when an entry equals the name without regard to case, else -1. Entries starting with
// '*' never match; at most 100 entries are examined.
int __strListFind(const char* name, const char* list);
// The same for the first n characters of text (no '*' rule).
int __strListFindN(const char* text, const char* list, int n);

// Formatted text into buffer; when it does not fit (or formatting fails) the text is cut at
// size - 1 characters and size - 1 is returned, else the character count. The format is
// always the program's own, never a text from outside.
int __strPrintf(char* buffer, int size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

constexpr int kStrIntBufSize = 50;
// "%d" / 64-bit "%lld" into a kStrIntBufSize buffer, with the rule of __strPrintf.
int __strFromInt(char* buffer, int32_t value);
int __strFromInt64(char* buffer, int64_t value);
int __strFromInt64N(char* buffer, int size, int64_t value);

// At most size - 1 characters, terminated; returns dst.
char* __strCopyMax(char* dst, const char* src, int size);
// Unchanged when dst already holds size characters or more; else appends at most
// size - 1 - its length characters and terminates. Returns dst.
char* __strCatMax(char* dst, const char* src, int size);
int __strLenMax(const char* text, int n);
// Heap copy (release with __strFree) of the first n characters (n < 0 or beyond the
// text: all of it); null on failure.
char* __strDupN(const char* text, int n);
void __strFree(char* text);
// Plain copy: dst must hold src (path buffers hold kPathMax bytes). Returns dst.
char* __strCopy(char* dst, const char* src);
int __strLen(const char* text);
int __memFill(void* area, int byte, size_t n);

// Characters before the first control character (below 32 except tab) or DEL.
int __strPrintableLen(const char* text);
void __strTabsToSpaces(char* text);
// Removes ch in place; after each removal the search resumes one character on, so of a
// doubled character one stays, and an occurrence that is the last character stays.
void __strRemoveChar(char* text, char ch);

// The delimiters of the edit fields' word steps.
constexpr const char* kTxtWordDelims = " .,:-+*()/";
// Steps left from pos (before characters available) over blanks, then over one run of
// word characters or of delimiters; returns the characters passed.
int __txtPrevWord(const char* pos, int before, const char* delims);
// 0 when the characters at pos and before it differ in class; else as __txtPrevWord.
int __txtWordStart(const char* pos, int before, const char* delims);
// 0 at the end; a run of word characters plus the blanks after it; else the run of
// delimiters (at least 1).
int __txtWordLen(const char* pos, const char* delims);
// Characters before the first ch plus the run of ch there.
int __strCharRunLen(const char* text, char ch);
// The first ch in text, or its terminator.
const char* __strFindCharEnd(char ch, const char* text);
inline char* __strFindCharEnd(char ch, char* text) {
  return const_cast<char*>(__strFindCharEnd(ch, static_cast<const char*>(text)));
}

// Up to four colon-separated decimal integers (blanks and a sign before a number skipped,
// the value kept positive; an empty field before a colon is 0) into out[0..3], the rest 0.
// Fewer than four are right-aligned (the last one read lands in out[3]) unless leftAlign
// is set. Returns the count read.
int __strParseColonInts(const char* text, int32_t out[4], int leftAlign);
// hours:minutes:seconds:milliseconds, right-aligned, capped at 59/59/59/999, into ms.
// 1, or 0 when no field was read (ms untouched).
int __strParseTimeMs(const char* text, int32_t* ms);

// Size text: up to 1000 "1000"; below a million "12 345 Kb" / "2 Kb"; above "12.345 Mb" /
// "2 Mb". buffer holds at least kStrSize64Buffer bytes: the text is cut to 29 characters.
constexpr int kStrSize64Buffer = 30;
int __strSize64(char* buffer, int64_t value);
