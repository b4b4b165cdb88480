// Under LeakSanitizer, what the platform's libraries allocate while a KeptByLibrary stands is not
// taken for a leak of ours: their configuration read at start (fontconfig), the connection the
// video start opens (D-Bus), what GTK keeps from its start and its first dialogs. Only the call
// into the library stands inside one; a block of ours that such a call hands back (a pattern,
// a file name) is allocated by a later call and stays checked. Elsewhere it is nothing.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace plat {

class KeptByLibrary {
 public:
#if defined(__SANITIZE_ADDRESS__)
  KeptByLibrary() { __lsan_disable(); }
  ~KeptByLibrary() { __lsan_enable(); }
#else
  KeptByLibrary() {}
#endif
  KeptByLibrary(const KeptByLibrary&) = delete;
  KeptByLibrary& operator=(const KeptByLibrary&) = delete;
};

}  // namespace plat
