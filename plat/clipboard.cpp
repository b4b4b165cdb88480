#include "plat/clipboard.h"

#include "plat/backend.h"
#include "plat/cp1251.h"

namespace plat {

bool clipboardSetUtf8(std::string_view utf8) {
  if (!detail::started()) return false;
  return detail::ops().clipSet(std::string(utf8));
}

bool clipboardGetUtf8(std::string* utf8) {
  if (!detail::started() || !utf8) return false;
  return detail::ops().clipGet(utf8);
}

bool clipboardSetText(std::string_view text1251) { return clipboardSetUtf8(shownToUtf8(text1251)); }

bool clipboardGetText(std::string* text1251) {
  std::string utf8;
  if (!text1251 || !clipboardGetUtf8(&utf8)) return false;
  *text1251 = utf8ToCp1251(utf8);
  return true;
}

bool clipboardHasText() { return detail::started() && detail::ops().clipHas(); }

}  // namespace plat
