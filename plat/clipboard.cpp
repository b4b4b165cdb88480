#include "plat/clipboard.h"

#include "plat/backend.h"
#include "plat/cp1251.h"

namespace plat {

namespace {

// The program's texts end their lines with CR LF; the desktop's with LF alone.
std::string toDesktopLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

// A pasted text may end its lines either way; it comes in with the program's CR LF.
std::string toProgramLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace

bool clipboardSetUtf8(std::string_view utf8) {
  if (!detail::started()) return false;
  return detail::ops().clipSet(std::string(utf8));
}

bool clipboardGetUtf8(std::string* utf8) {
  if (!detail::started() || !utf8) return false;
  return detail::ops().clipGet(utf8);
}

bool clipboardSetText(std::string_view text1251) { return clipboardSetUtf8(shownToUtf8(toDesktopLines(text1251))); }

bool clipboardGetText(std::string* text1251) {
  std::string utf8;
  if (!text1251 || !clipboardGetUtf8(&utf8)) return false;
  *text1251 = toProgramLines(utf8ToCp1251(utf8));
  return true;
}

bool clipboardHasText() { return detail::started() && detail::ops().clipHas(); }

}  // namespace plat
