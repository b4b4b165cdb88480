#include "plat/core/syserror.h"

#include <locale.h>
#include <string.h>

#include <cerrno>
#include <cstdio>

namespace plat {

const char* sysErrorText(int err) {
  const int saved = errno;
  // Made once and kept for the whole run: strerror_l's answer may point into it.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const char* text = c ? strerror_l(err, c) : nullptr;
  if (!text) {
    // No locale object (no memory for it): the number at least, never a translation.
    thread_local char number[32];
    std::snprintf(number, sizeof number, "error %d", err);
    text = number;
  }
  errno = saved;
  return text;
}

}  // namespace plat
