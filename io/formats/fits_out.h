// FITS output cards: 80 columns each, appended to the header text a writer builds.
#pragma once

#include <cstdint>
#include <string>

class IOFileWriter;

// n blanks: n, or 0 for none.
int __fits_PutBlanks(std::string* out, size_t n);
// n zero bytes to the file: n, or 0 for none or when the write fails.
uint64_t __fits_PutZeros(IOFileWriter* out, uint64_t n);

// The comment field of columns 31-80 (" /" and 48 columns); a longer comment goes on in
// commentary cards. Bytes appended: 50 plus those cards.
int __fits_PutComment(std::string* out, const char* comment);
// Commentary cards (keyword, or 8 blanks without one, then up to 72 columns of text), cut
// after a blank where the text is longer. Bytes appended, a multiple of 80.
int __fits_PutCommentText(std::string* out, const char* text, const char* keyword = nullptr);
// "NAME    = " and the number right-justified to column 30: 30, or 0 when it does not fit.
int __fits_PutInt(std::string* out, const char* prefix, int64_t value);
// The same for a real in its shortest exact form; 0 for a value that is not finite or whose
// form takes more than 20 columns.
int __fits_PutReal(std::string* out, const char* prefix, double value);
// A card of a keyword and a value text: right-justified to column 30 when the value takes at
// most 20 columns, else from column 11. Then the comment field, or as much of the comment as
// the card still holds. The bytes appended (80), or 0 for an empty keyword or a value that
// does not fit.
int __fits_PutKeyValue(std::string* out, const char* keyword, const char* value, const char* comment);
// The shortest text that reads back as the same double: in decimal notation when that takes at
// most 20 columns ("1000", "0.25", "-250000000000000000"), else with an exponent ("1.5E-300").
std::string __fits_RealText(double value);
// Blanks up to the next multiple of 2880 bytes.
void __fits_PadHeader(std::string* out);
