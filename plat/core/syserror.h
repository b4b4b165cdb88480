// The system's reason for an error number, as the program shows and logs it.
#pragma once

namespace plat {

// The C library's words for an error number in its own (C locale) English, whatever locale GTK
// put the process in: a translation would come in the locale's encoding, which neither the
// program's code page nor the log's UTF-8 reads right. Never null; errno is left as it was.
const char* sysErrorText(int err);

}  // namespace plat
