#include "zolk32/wire.h"

#include "app/hooks.h"

#if ZOLK_IOCELL
#include "io/cell/install.h"
#endif

void ZolkWireProc();  // wire_proc.cpp

void ZolkWireServices() {
  ZolkWireProc();
#if ZOLK_IOCELL
  IOCellInstall();
#endif
}
