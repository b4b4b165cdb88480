// Windows-1251, the program's internal 8-bit text, and UTF-8, the text of the desktop.
// Window titles, the clipboard and keyboard text cross this edge. One byte departs from the
// code page: 0x88 is a sigma (U+03C3), as the toolkit's font draws it, not the euro sign.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// The Unicode code point of a 1251 byte. 0x98 has no character in the code page and
// maps to U+0098 so that every byte survives a round trip.
uint32_t cp1251ToUnicode(uint8_t byte);

// The 1251 byte of a code point, or -1 when the code page has none.
int unicodeToCp1251(uint32_t codePoint);

std::string cp1251ToUtf8(std::string_view text);
// A text of the program as the desktop shows it: its own bytes in the code page, the file names
// it carries (util/name_marks.h) decoded as UTF-8, U+FFFD for what is not.
std::string shownToUtf8(std::string_view text);

// Characters the code page lacks, and malformed UTF-8 sequences, become `replacement`.
std::string utf8ToCp1251(std::string_view text, char replacement = '?');

// Decodes one UTF-8 sequence at text[pos]; advances pos. Returns U+FFFD for a bad sequence.
uint32_t utf8Next(std::string_view text, size_t& pos);

}  // namespace plat
