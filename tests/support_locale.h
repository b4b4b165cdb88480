// Test helper: the C library's locale of the process, as GTK leaves the program's after its
// first dialog (LC_ALL from the environment, LC_NUMERIC put back to "C"). The locales the tests
// name are made by scripts/test.sh with localedef when it runs as root; a test that needs one the
// system lacks is skipped, saying which.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>

namespace zolktest {

// Dotless and dotted i: the C library's tolower('I') is not 'i'.
constexpr const char* kLocaleTurkish = "tr_TR.UTF-8";
// A decimal comma.
constexpr const char* kLocaleGerman = "de_DE.UTF-8";
// Encodings other than UTF-8: the C library's translated texts come in ISO-8859-9 or EUC-JP.
constexpr const char* kLocaleTurkishLatin5 = "tr_TR.ISO-8859-9";
constexpr const char* kLocaleJapaneseEuc = "ja_JP.EUC-JP";

inline bool localeInstalled(const char* name) {
  locale_t l = newlocale(LC_ALL_MASK, name, nullptr);
  if (!l) return false;
  freelocale(l);
  return true;
}

// LC_ALL set to a locale for a scope, LC_NUMERIC kept "C" as the program keeps it; "C" again at
// the end of the scope.
class LocaleScope {
 public:
  explicit LocaleScope(const char* name) : active_(std::setlocale(LC_ALL, name) != nullptr) {
    std::setlocale(LC_NUMERIC, "C");
  }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;
  ~LocaleScope() { std::setlocale(LC_ALL, "C"); }
  bool active() const { return active_; }

 private:
  bool active_;
};

}  // namespace zolktest

// Skips the test when the system lacks the locale.
#define ZOLK_SKIP_WITHOUT_LOCALE(name)                                                                       \
  if (!zolktest::localeInstalled(name))                                                                     \
  GTEST_SKIP() << "the locale " << (name) << " is missing: scripts/test.sh makes it with localedef as root"
