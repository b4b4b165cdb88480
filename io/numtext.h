// Numbers read from files: locale-independent, never hex floats, never a decimal comma.
#pragma once

#include <cstdint>

// Reads a decimal real at text (a leading '+' or '-' allowed; no leading blanks). Returns
// the characters used, 0 when no number starts there. Infinities and NaN spelled out are
// no numbers; a value that overflows gives +-infinity and is reported through *inf.
int __numReadReal(const char* text, double* out, bool* inf = nullptr);

// Reads a decimal integer (sign allowed, no leading blanks) as 64 bits, saturated.
// Returns the characters used, 0 when no digit starts there.
int __numReadInt(const char* text, int64_t* out);

// Like the C library's "%d" scan: skips white space first; the value is clamped to 32 bits.
// Returns the characters used including the blanks, 0 when no number follows.
int __numScanInt(const char* text, int32_t* out);

// strtol with base 0 (decimal, 0x hexadecimal, leading-0 octal) without locale, saturated
// at 64 bits; skips leading blanks and tabs. Returns the characters used, 0 when none.
int __numReadIntAuto(const char* text, int64_t* out);
