#include "zolk32/wire.h"

#include "app/hooks.h"

#if ZOLK_IO
#include "io/iofile.h"
#include "io/registry.h"
#endif

void ZolkWireServices() {
#if ZOLK_IO
  gAppHooks.io.formatInit = IOFormatInit;
  gAppHooks.io.formatExit = IOFormatExit;
  gAppHooks.io.closeAll = __IOCloseAll;
#endif
}
