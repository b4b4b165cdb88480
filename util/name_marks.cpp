#include "util/name_marks.h"

#include <algorithm>

namespace {

bool isControl(uint8_t b) { return b < 0x20 || b == 0x7F; }

}  // namespace

std::string __nameMarked(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out.push_back(kNameMarkOpen);
  for (char c : name) {
    if (isControl(static_cast<uint8_t>(c)))
      __utf8Append(out, kUnicodeReplacement);
    else
      out.push_back(c);
  }
  out.push_back(kNameMarkClose);
  return out;
}

bool __nameMarksIn(std::string_view text) { return text.find(kNameMarkOpen) != std::string_view::npos; }

uint32_t __utf8Next(std::string_view s, size_t& pos) {
  const uint8_t b0 = static_cast<uint8_t>(s[pos++]);
  if (b0 < 0x80) return b0;
  // The lead byte tells the length and the range of the second byte (which rules out overlong
  // forms, surrogates and code points past U+10FFFF); later bytes are 0x80..0xBF.
  int extra;
  uint32_t cp;
  uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2, cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3, cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return kUnicodeReplacement;
  }
  for (int i = 0; i < extra; ++i) {
    if (pos >= s.size()) return kUnicodeReplacement;
    const uint8_t b = static_cast<uint8_t>(s[pos]);
    if (b < lo || b > hi) return kUnicodeReplacement;  // the byte starts the next character
    cp = (cp << 6) | (b & 0x3F);
    ++pos;
    lo = 0x80, hi = 0xBF;
  }
  return cp;
}

void __utf8Append(std::string& out, uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kUnicodeReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void NameTextChars::skipMarks() {
  while (pos_ < text_.size()) {
    if (text_[pos_] == kNameMarkOpen) {
      inName_ = true;
    } else if (text_[pos_] == kNameMarkClose) {
      inName_ = false;
    } else {
      break;
    }
    ++pos_;
  }
}

bool NameTextChars::next(NameTextChar& c) {
  const size_t from = pos_;
  skipMarks();  // only marks in front of the first character are left here
  if (pos_ >= text_.size()) return false;
  c.pos = from;
  c.name = inName_;
  c.code = inName_ ? __utf8Next(text_, pos_) : static_cast<uint8_t>(text_[pos_++]);
  skipMarks();
  c.end = pos_;
  return true;
}

namespace {

// Characters that end a line or steer a terminal where the text is read (C1 controls, NEL among
// them, and the line and paragraph separators): a name cannot start a line of its own with them.
bool breaksLine(uint32_t code) { return (code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029; }

}  // namespace

std::string __nameMarksResolved(std::string_view text) {
  if (!__nameMarksIn(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  NameTextChars chars(text);
  NameTextChar c;
  while (chars.next(c)) {
    if (c.name)
      __utf8Append(out, breaksLine(c.code) ? kUnicodeReplacement : c.code);
    else
      out.push_back(static_cast<char>(c.code));
  }
  return out;
}

bool __nameOpenAt(std::string_view text, size_t pos) {
  const size_t mark = text.substr(0, pos).find_last_of("\x01\x02");
  return mark != std::string_view::npos && text[mark] == kNameMarkOpen;
}

std::string __nameTextPart(std::string_view text, size_t from, size_t to) {
  from = std::min(from, text.size());
  to = std::clamp(to, from, text.size());
  std::string out;
  out.reserve(to - from + 1);
  if (__nameOpenAt(text, from)) out.push_back(kNameMarkOpen);
  out.append(text.substr(from, to - from));
  return out;
}

std::string __nameMarksDefused(std::string_view text) {
  std::string out(text);
  // A file's own texts (FITS cards, side-file items) are printable ASCII; any other byte would be
  // drawn in the interface's encoding and would leave the log no longer UTF-8.
  for (char& c : out)
    if (isControl(static_cast<uint8_t>(c)) || static_cast<uint8_t>(c) >= 0x80) c = kOutsideControlMark;
  return out;
}
