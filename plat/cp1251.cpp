/*
 * Converts between the program's code page and Unicode or UTF-8. The lower half maps to itself,
 * 0xC0-0xFF map by offset onto the Cyrillic block, and 0x80-0xBF go through kHigh in both
 * directions. utf8Next decodes one sequence at a time for utf8ToCp1251. shownToUtf8 walks texts
 * that carry marked names character by character, so names keep their code points while other
 * bytes go through the table.
 */
#include "plat/cp1251.h"
#include "util/name_marks.h"


namespace plat {
namespace {

// Upper half of the code page; 0xC0-0xFF are the contiguous Cyrillic letters U+0410-U+044F.
// 0x88 is the program's sigma (the toolkit's font draws it so; the statistics labels use it)
// rather than Windows-1251's euro sign.
constexpr uint16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x03C3, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
};

// Every value cp1251ToUnicode yields is below U+10000, so three bytes are the longest form needed
// here.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

uint32_t cp1251ToUnicode(uint8_t byte) {
  if (byte < 0x80) return byte;
  // 0xC1 gives U+0411.
  if (byte >= 0xC0) return 0x0410u + (byte - 0xC0u);
  return kHigh[byte - 0x80];
}

int unicodeToCp1251(uint32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(0xC0 + (cp - 0x0410));
  // A linear scan of the table; U+0098 maps back to 0x98, so every byte round-trips.
  for (int i = 0; i < 64; ++i)
    if (kHigh[i] == cp) return 0x80 + i;
  return -1;
}

std::string cp1251ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) appendUtf8(out, cp1251ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

std::string shownToUtf8(std::string_view text) {
  if (!__nameMarksIn(text)) return cp1251ToUtf8(text);
  std::string out;
  out.reserve(text.size() * 2);
  NameTextChars chars(text);
  NameTextChar c;
  while (chars.next(c)) __utf8Append(out, c.name ? c.code : cp1251ToUnicode(static_cast<uint8_t>(c.code)));
  return out;
}

uint32_t utf8Next(std::string_view s, size_t& pos) {
  // The caller must ensure pos < s.size(); it is not checked here.
  const uint8_t b0 = static_cast<uint8_t>(s[pos++]);
  if (b0 < 0x80) return b0;
  int extra;
  uint32_t cp;
  uint32_t min;
  // D0 96 gives lead bits 0x10, then (0x10 << 6) | 0x16 = U+0416; C0 80 decodes to 0, below min,
  // so overlong forms become U+FFFD.
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0xFFFD;
  }
  for (int i = 0; i < extra; ++i) {
    if (pos >= s.size()) return 0xFFFD;
    const uint8_t b = static_cast<uint8_t>(s[pos]);
    // pos is not advanced, so the next call starts at this byte.
    if ((b & 0xC0) != 0x80) return 0xFFFD;  // leave the stray byte for the next call
    cp = (cp << 6) | (b & 0x3F);
    ++pos;
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

std::string utf8ToCp1251(std::string_view text, char replacement) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    // U+FFFD has no byte in the table, so each malformed sequence becomes one replacement
    // character.
    const int b = unicodeToCp1251(utf8Next(text, pos));
    out.push_back(b < 0 ? replacement : static_cast<char>(b));
  }
  return out;
}

}  // namespace plat
