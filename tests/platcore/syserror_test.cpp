// The system's reason for an error as the program words it: the C library's English whatever
// locale the process runs in (GTK puts it in the user's at the first dialog), where strerror
// answers in the user's language and encoding.
#include "plat/core/syserror.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "support_locale.h"

namespace {

TEST(SysError, ReasonsAreTheCLocalesInEveryLocale) {
  const struct {
    int err;
    const char* want;
  } reasons[] = {
      {ENOSPC, "No space left on device"}, {ENOENT, "No such file or directory"}, {EACCES, "Permission denied"},
      {ENOTDIR, "Not a directory"},        {EFBIG, "File too large"},             {99999, "Unknown error 99999"},
  };
  for (const char* locale : {"C", zolktest::kLocaleGerman, zolktest::kLocaleTurkish, zolktest::kLocaleTurkishLatin5,
                             zolktest::kLocaleJapaneseEuc}) {
    SCOPED_TRACE(locale);
    if (!zolktest::localeInstalled(locale)) {
      std::printf("not run under %s: the locale is missing (scripts/test.sh makes it as root)\n", locale);
      continue;
    }
    const zolktest::LocaleScope scope(locale);
    ASSERT_TRUE(scope.active());
    for (const auto& r : reasons) {
      errno = EINTR;
      EXPECT_STREQ(plat::sysErrorText(r.err), r.want);
      EXPECT_EQ(errno, EINTR);  // a caller may still read its own
    }
  }
}

// What the test above stands against: under the user's locale the C library's own answer is a
// translation (libc-l10n), in the locale's encoding.
TEST(SysError, TheCLibrarysAnswerIsTranslated) {
  ZOLK_SKIP_WITHOUT_LOCALE(zolktest::kLocaleGerman);
  const zolktest::LocaleScope scope(zolktest::kLocaleGerman);
  EXPECT_STRNE(std::strerror(ENOSPC), "No space left on device")
      << "the C library has no German texts: install libc-l10n (scripts/packages.txt)";
}

}  // namespace
